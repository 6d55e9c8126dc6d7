// The viewer's side of the page view: building it, handing its pointer
// events to the mark-up handlers, and the page counter.
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

void PdfViewer::_build_canvas() {
    view = new PageView(services.timers, root);
    _build_document_area();
    PageCanvas* canvas = view->canvas();
    canvas->on_press = [this](QPointF at, QPoint view_pos) { _on_canvas_click(at, view_pos); };
    canvas->on_double_click = [this](QPointF at, QPoint view_pos) {
        _on_canvas_double_click(at, view_pos);
    };
    canvas->on_right_press = [this](QPoint view_pos) { _on_canvas_right_click(view_pos); };
    canvas->on_drag = [this](QPointF at, QPoint view_pos) { _on_canvas_drag(at, view_pos); };
    canvas->on_release = [this](QPointF, QPoint) { _on_canvas_release(); };
    canvas->on_hover = [this](QPoint view_pos) { _on_hover(view_pos); };
    // The pages move: the note being typed is finished first, keeping its
    // text, and the mark-ups are drawn at the pages' new places.
    QObject::connect(view, &PageView::about_to_relayout, root, [this] {
        if (_editor) commit_editor();
    });
    QObject::connect(view, &PageView::laid_out, root, [this] { _draw_annotations(); });
    QObject::connect(view, &PageView::page_changed, root, [this] { _update_page_label(); });
    view->show_message(_empty_headline, _empty_detail);
}

void PdfViewer::relayout() {
    if (!doc) {
        show_empty_state(_empty_headline, _empty_detail);
        return;
    }
    if (page_sizes.empty()) {
        // The document is open (its title, saving and moving stay
        // available), but there is no page to lay out.
        _clear_annotation_items();
        view->show_message(QStringLiteral("This PDF has no pages"),
                           QStringLiteral("Open another with Ctrl+O"));
        return;
    }
    view->relayout();
}

void PdfViewer::_update_page_label() {
    if (!page_label || !view) return;
    const int count = static_cast<int>(view->layout().size());
    if (count == 0) {
        page_label->clear();
        return;
    }
    page_label->setText(QStringLiteral("Page %1 of %2").arg(view->current_page()).arg(count));
    page_label->setToolTip(QStringLiteral("Go to a page (Ctrl+G)"));
    page_label->setCursor(Qt::IBeamCursor);
    if (_counter_clicks) page_label->installEventFilter(_counter_clicks.get());
}

}  // namespace lumbrel

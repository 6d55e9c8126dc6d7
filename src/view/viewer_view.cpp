// The viewer's side of the page view: building it, its pointer events
// (text selection, links and panning here, the rest to the mark-up editor),
// and the page counter.
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "find/text_selection.h"
#include "markup/markup_editor.h"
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
        _markup_editor->clear_marks();
        view->show_message(QStringLiteral("This PDF has no pages"),
                           QStringLiteral("Open another with Ctrl+O"));
        return;
    }
    view->relayout();
}

void PdfViewer::_on_canvas_click(QPointF at, QPoint view_pos) {
    if (!doc) {
        _empty_click();
        return;
    }
    if (_start_text_selection(at)) return;
    if (_markup_editor->press_on_mark(at, view_pos)) return;
    // With no tool armed, a click on a link follows it.
    if (!_markup_editor->tool()) {
        if (const std::optional<PageLink> link = _link_at(at)) {
            follow_link(*link);
            return;
        }
    }
    if (_markup_editor->press_on_page(at)) return;
    _pan_last = view_pos;
}

void PdfViewer::_on_canvas_double_click(QPointF at, QPoint view_pos) {
    if (_markup_editor->double_click(view_pos)) return;
    _on_canvas_click(at, view_pos);  // no double-click action here: an ordinary press
}

void PdfViewer::_on_canvas_right_click(QPoint view_pos) {
    if (selection->contains(view->canvas()->mapToScene(view_pos))) {
        _show_copy_menu(view_pos);
        return;
    }
    _markup_editor->right_press(view_pos);
}

void PdfViewer::_on_canvas_drag(QPointF at, QPoint view_pos) {
    if (selection->dragging()) {
        if (const std::optional<PagePoint> on = view->page_at(at)) selection->extend(*on);
        return;
    }
    if (_markup_editor->drag(at) || !_pan_last) return;
    const QPoint moved = *_pan_last - view_pos;
    _pan_last = view_pos;
    view->pan_by(moved.x(), moved.y());
}

void PdfViewer::_on_canvas_release() {
    _pan_last.reset();
    selection->end_drag();
    _markup_editor->release();
}

// Over a mark, or with a tool armed, the editor has the pointer; elsewhere
// a link shows the pointing hand and its web or mail address.
void PdfViewer::_on_hover(QPoint view_pos) {
    if (!doc) return;  // the empty state keeps its pointing hand
    if (_markup_editor->hover(view_pos)) return;
    const std::optional<PageLink> link = _link_at(view->canvas()->mapToScene(view_pos));
    if (link) view->canvas()->viewport()->setCursor(Qt::PointingHandCursor);
    const QString address = link ? link->uri : QString();
    if (address != _hovered_address) {
        _hovered_address = address;
        set_status(address, 0);
    }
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

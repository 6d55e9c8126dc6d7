// The continuous page view: one column of pages on the page canvas, laid out
// for the view's width or a fixed zoom, rendered only near the view and a
// moment after the view stops changing.
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "view/page_canvas.h"

namespace lumbrel {

void PdfViewer::_build_canvas() {
    canvas_wrap = new QFrame(root);
    canvas_wrap->setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(PAGE_BG)));
    auto* wrap_layout = new QVBoxLayout(canvas_wrap);
    wrap_layout->setContentsMargins(0, 0, 0, 0);
    canvas = new PageCanvas(canvas_wrap);
    wrap_layout->addWidget(canvas);
    _column->addWidget(canvas_wrap, 1);
    vbar = canvas->verticalScrollBar();
    hbar = canvas->horizontalScrollBar();

    canvas->on_resize = [this](int width) { _on_resize(width); };
    canvas->on_wheel = [this](int delta, Qt::KeyboardModifiers mods) {
        if (mods & Qt::ControlModifier) _on_ctrl_wheel(delta);
        else if (mods & Qt::ShiftModifier) _on_shift_wheel(delta);
        else _on_wheel(delta);
    };
    canvas->on_press = [this](QPointF at, QPoint view_pos) { _on_canvas_click(at, view_pos); };
    canvas->on_double_click = [this](QPointF at, QPoint view_pos) {
        _on_canvas_double_click(at, view_pos);
    };
    canvas->on_right_press = [this](QPoint view_pos) { _on_canvas_right_click(view_pos); };
    canvas->on_drag = [this](QPointF at, QPoint view_pos) { _on_canvas_drag(at, view_pos); };
    canvas->on_release = [this](QPointF, QPoint) { _on_canvas_release(); };
    canvas->on_hover = [this](QPoint view_pos) { _on_hover(view_pos); };
    QObject::connect(vbar, &QScrollBar::valueChanged, root, [this] { _on_yscroll(); });
    QObject::connect(vbar, &QScrollBar::rangeChanged, root, [this] { _on_yscroll(); });
}

void PdfViewer::_clear_canvas() {
    _clear_annotation_items();
    canvas->scene()->clear();
    items.clear();
    layout.clear();
    images.clear();
}

// Two centred lines on the page view's background: the empty state, and the
// notice for a document without pages.
void PdfViewer::_show_canvas_message(const QString& headline, const QString& detail) {
    _clear_canvas();
    // A scene rectangle smaller than the view pins the scene's origin to the
    // view's top-left corner and leaves nothing to scroll.
    canvas->setSceneRect(0, 0, 1, 1);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int w = std::max(400, canvas->view_width());
    const int h = std::max(300, canvas->view_height());
    auto centred = [this](const QString& text, const char* colour, int points, QPointF centre) {
        auto* item = canvas->scene()->addSimpleText(text, QFont(QString::fromLatin1(UI_FONT), points));
        item->setBrush(QColor(QString::fromLatin1(colour)));
        const QRectF box = item->boundingRect();
        item->setPos(centre.x() - box.width() / 2, centre.y() - box.height() / 2);
    };
    centred(headline, "#D8DEE6", 18, QPointF(w / 2, h / 2 - 18));
    centred(detail, "#9AA5B4", 11, QPointF(w / 2, h / 2 + 16));
}

void PdfViewer::relayout() {
    if (!doc) {
        show_empty_state(_empty_headline, _empty_detail);
        return;
    }
    if (page_sizes.empty()) {
        // The document is open (its title, saving and moving stay
        // available), but there is no page to lay out.
        _show_canvas_message(QStringLiteral("This PDF has no pages"),
                             QStringLiteral("Open another with Ctrl+O"));
        if (page_label) page_label->clear();
        return;
    }
    if (fit_width) scale = fit_scale(canvas->view_width(), page_sizes);
    // The layout clears the whole canvas, the note editor's window with it:
    // the note being typed is finished first, keeping its text.
    if (_editor) commit_editor();
    _clear_canvas();
    const PageLayout laid = layout_pages(page_sizes, canvas->view_width(), scale);
    QGraphicsScene* scene = canvas->scene();
    const QPen outline(QColor(QStringLiteral("#2b2d31")), 0);
    items.reserve(laid.pages.size());
    for (const PageRect& r : laid.pages) {
        auto* rect = scene->addRect(r.x, r.y, r.width, r.height, outline, QBrush(Qt::white));
        auto* image = scene->addPixmap(QPixmap());
        image->setPos(r.x, r.y);
        items.emplace_back(rect, image);
    }
    layout = laid.pages;
    canvas->setSceneRect(0, 0, laid.region_width, laid.region_height);
    canvas->setHorizontalScrollBarPolicy(laid.show_hbar ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
    _render_visible();
    _draw_annotations();
    _update_page_label();
}

void PdfViewer::_schedule_render(int delay_ms) {
    services.timers->cancel(_render_job);
    _render_job = services.timers->schedule(delay_ms, [this] { _render_visible(); });
}

std::pair<int, int> PdfViewer::_visible_range() const {
    return visible_range(layout, canvas->view_top(), canvas->view_height());
}

QImage PdfViewer::_render_page(int index) const {
    const PageRect& r = layout[index];
    const double dpr = canvas->devicePixelRatioF();
    double w = std::round(r.width * dpr), h = std::round(r.height * dpr);
    if (w * h > static_cast<double>(MAX_BITMAP_PIXELS)) {
        const double shrink = std::sqrt(static_cast<double>(MAX_BITMAP_PIXELS) / (w * h));
        w = std::floor(w * shrink);
        h = std::floor(h * shrink);
    }
    return doc->render(index, QSize(std::max(1, int(w)), std::max(1, int(h))));
}

void PdfViewer::_render_visible() {
    // A render now makes the pending one pointless.
    services.timers->cancel(_render_job);
    _render_job = 0;
    // Before the window first shows, the canvas has no real width yet; its
    // first size change lays out and renders again, so a render now would
    // only be thrown away.
    if (!doc || layout.empty() || !canvas->isVisible()) return;
    const auto [first, last] =
        wanted_range(_visible_range(), static_cast<int>(layout.size()));
    for (auto it = images.begin(); it != images.end();) {
        if (it->first < first || it->first > last) {
            items[it->first].second->setPixmap(QPixmap());
            it = images.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        if (images.count(i)) continue;
        QImage bitmap = _render_page(i);
        if (bitmap.isNull()) continue;  // stays white; the next render tries again
        QPixmap pixmap = QPixmap::fromImage(std::move(bitmap));
        // Logical size = the page's size on the canvas, whatever the
        // bitmap's resolution (screen scale, or a cap on huge pages).
        pixmap.setDevicePixelRatio(static_cast<double>(pixmap.width()) / layout[i].width);
        items[i].second->setPixmap(pixmap);
        images[i] = pixmap;
    }
}

void PdfViewer::_update_page_label() {
    if (!page_label) return;
    if (layout.empty()) {
        page_label->clear();
        return;
    }
    const int current = current_page(layout, canvas->view_top(), canvas->view_height());
    page_label->setText(QStringLiteral("Page %1 of %2").arg(current).arg(layout.size()));
}

void PdfViewer::_on_resize(int width) {
    if (std::abs(width - _last_canvas_width) > 2) {
        _last_canvas_width = width;
        relayout();
    } else {
        _schedule_render();
    }
}

void PdfViewer::_on_yscroll() {
    _update_page_label();
    _schedule_render();
}

void PdfViewer::scroll_units(int units) {
    vbar->setValue(vbar->value() + static_cast<int>(std::lround(units * canvas->view_height() / 10.0)));
    _schedule_render();
}

void PdfViewer::scroll_pages(int pages) {
    vbar->setValue(vbar->value() + static_cast<int>(std::lround(pages * canvas->view_height() * 0.9)));
    _schedule_render();
}

void PdfViewer::scroll_to_top() {
    vbar->setValue(vbar->minimum());
    _schedule_render();
}

void PdfViewer::scroll_to_end() {
    vbar->setValue(vbar->maximum());
    _schedule_render();
}

void PdfViewer::_on_wheel(int delta) { scroll_units(delta > 0 ? -3 : 3); }

void PdfViewer::_on_shift_wheel(int delta) {
    // The bitmaps cover whole pages, so a sideways scroll needs no render.
    const int unit = static_cast<int>(std::lround(canvas->view_width() / 10.0));
    hbar->setValue(hbar->value() + (delta > 0 ? -unit : unit));
}

void PdfViewer::_on_ctrl_wheel(int delta) { zoom(delta > 0 ? 1.15 : 1.0 / 1.15); }

void PdfViewer::zoom(double factor) {
    if (!doc) return;
    const int region_h = static_cast<int>(canvas->sceneRect().height());
    const double anchor = region_h > 0 ? canvas->view_top() / region_h : 0.0;
    fit_width = false;
    scale = clamp_scale(scale * factor, page_sizes);
    relayout();
    vbar->setValue(static_cast<int>(std::lround(anchor * canvas->sceneRect().height())));
    _schedule_render();
}

void PdfViewer::reset_zoom() {
    fit_width = true;
    relayout();
}

void PdfViewer::pan_by(int dx, int dy) {
    hbar->setValue(hbar->value() + dx);
    vbar->setValue(vbar->value() + dy);
    _schedule_render();
}

}  // namespace lumbrel

#include "find/text_selection.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr double SELECTION_Z = -0.4;  // over the page and the find marks, under the mark-ups
const QColor SELECTION_COLOUR(51, 120, 215, 90);

}  // namespace

TextSelection::TextSelection(PageView* view) : QObject(view), view_(view) {
    connect(view_, &PageView::laid_out, this, [this] { draw(); });
}

TextSelection::~TextSelection() {
    clear_marks();
}

void TextSelection::set_document(std::shared_ptr<const PageText> text) {
    text_ = std::move(text);
    clear();
}

void TextSelection::begin(const PagePoint& at) {
    clear();
    from_ = at;
    dragging_ = true;
}

void TextSelection::extend(const PagePoint& at) {
    if (!from_ || !text_) return;
    // The engine reads the text between the points in reading order; a
    // point dragged onto another page stays at this page's edge.
    QPointF to(at.x, at.y);
    if (at.page != from_->page) {
        const QSizeF size = view_->page_sizes().at(from_->page);
        to = at.page > from_->page ? QPointF(size.width(), size.height()) : QPointF(0, 0);
    }
    // While the engine is busy drawing, the selection stays as it was; the
    // next move of the pointer asks again.
    if (std::optional<TextSpan> span =
            text_->selection(from_->page, QPointF(from_->x, from_->y), to)) {
        span_ = std::move(*span);
        draw();
    }
}

void TextSelection::clear() {
    from_.reset();
    dragging_ = false;
    span_ = TextSpan{};
    clear_marks();
}

bool TextSelection::contains(QPointF canvas_pos) const {
    return marks_.contains(canvas_pos);
}

void TextSelection::clear_marks() {
    marks_.clear();
}

void TextSelection::draw() {
    clear_marks();
    if (!from_ || from_->page >= static_cast<int>(view_->layout().size())) return;
    const PageRect& r = view_->layout()[from_->page];
    const double scale = view_->scale();
    for (const QRectF& box : span_.boxes) {
        marks_.add(view_->canvas()->scene(),
                   QRectF(r.x + box.x() * scale, r.y + box.y() * scale, box.width() * scale,
                          box.height() * scale),
                   SELECTION_COLOUR, SELECTION_Z);
    }
}

}  // namespace lumbrel

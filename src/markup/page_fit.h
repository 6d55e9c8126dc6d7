#pragma once
// Keeping a mark-up on the page it is shown on. The page view draws a
// record over its own page only as far as the page reaches, and the PDF
// clips it there: a mark moved or sized past its page's edge is brought
// back so that what the user sees is what the file gets.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "markup/fonts.h"
#include "markup/markup_record.h"

namespace lumbrel {

// The area a record covers on its page, in points from the page's top-left
// corner. A note covers its wrapping width and its lines (broken in its
// face from `fonts`); an ink stroke the bounds of its points; a shape its
// box (lines and arrows may run up or left, so the box is normalised).
QRectF record_box(const MarkupRecord& record, const FontRegistry& fonts);

// Moves every coordinate of the record by `by` points.
void shift_record(MarkupRecord& record, QPointF by);

// The smallest shift that brings `box` back inside a page of `page` points,
// `margin` points from the edge it crossed. None (0, 0) when the box lies
// on the page already. A box larger than the page is aligned `margin`
// points from the page's top or left edge.
QPointF shift_into_page(const QRectF& box, const QSizeF& page, double margin);

// After a resize: a shape's far sides, or a note's wrapping width, cut back
// to end `margin` points inside the page, never below the smallest size a
// handle allows. True when anything was cut.
bool fit_size_into_page(MarkupRecord& record, const QSizeF& page, double margin);

}  // namespace lumbrel

#pragma once
// The first page of a long document, read before its whole page tree is
// checked. The check reads every page object (a second or more at tens of
// thousands of pages) and the engine walks the tree again as it loads; the
// first page need wait for neither. QPDF reads the cross-reference table,
// follows the first branch of the tree down to page 1, and copies that page
// alone into a document of its own for the engine to draw. The page count
// is the one the tree's root states, and every page is taken to be the
// first page's size until the check has read them all.
//
// Only a document that looks plain gets a first look: one without a form
// (its fields are drawn by the engine's copy of the whole document), whose
// first page has no annotation without an appearance, and whose tree is
// sound down to page 1. Anything else opens the ordinary way.
//
// Pure code: no widgets, no engine calls. Never throws.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <optional>

namespace lumbrel {

// Below this many pages the whole check takes a few tens of milliseconds:
// a first look would save nothing.
inline constexpr int FIRST_LOOK_MIN_PAGES = 500;

struct FirstLook {
    int page_count = 0;  // as the tree's root counts them
    QSizeF first_size;   // page 1 in points as shown, its /UserUnit applied
    // Page 1 alone, with what it inherits written into it, its annotations
    // kept for their appearance only (no links into the rest).
    QByteArray first_page;
};

// The first look at `data`, opened with `password`; none when the
// document is short, is not plain as above, or does not open.
std::optional<FirstLook> first_look(const QByteArray& data, const QString& password);

}  // namespace lumbrel

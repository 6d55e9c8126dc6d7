#pragma once
// Breaking a note's text into lines, shared by the page view and the PDF
// composer so that both break a note at the same words.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "markup/fonts.h"
#include "markup/markup_record.h"

namespace lumbrel {

// The width in points of one line of text as some face sets it; none when it
// cannot be measured.
using LineWidth = std::function<std::optional<double>(const QString& line)>;

// The lines of a text, never empty, wrapped at `width_pt` points with the
// measure `width_of`.
//
// Every line feed starts a paragraph, and every paragraph gives at least one
// line. Words are separated by single spaces; a word joins the current line
// unless the line (one space between, white space at either end trimmed)
// would be wider than `width_pt`. A word is never broken: one wider than the
// width stands alone on its line. Runs of spaces count as one and never start
// or end a line.
//
// When the measure fails, the text is split at its line feeds only.
QStringList wrap_lines(const QString& text, double width_pt, const LineWidth& width_of);

// The lines of a note: its text wrapped at its width with the widths of the
// face the PDF sets it in (pdf_font_name of its family, bold and italic, at
// its size, characters the face lacks measured in the fallback that shows
// them). The page view draws these lines, so both break at the same words.
QStringList note_lines(const MarkupRecord& note, const FontRegistry& fonts);

// The width in points of a line set in the standard PDF font Helvetica at
// `size` points, as the PDF drawing library (libharu) measures it, with no
// font files at hand: characters the standard fonts lack count as wide as
// Helvetica's "?", or one em for East Asian characters. None when the
// library cannot be used.
std::optional<double> helvetica_width(const QString& line, double size);

// `text` wrapped at `width_pt` with helvetica_width at `size`.
QStringList wrap_lines(const QString& text, double size, double width_pt);

}  // namespace lumbrel

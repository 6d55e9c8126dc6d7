#pragma once
// Breaking a note's text into lines, shared by the page view and the PDF
// composer so that both break a note at the same words.

#include <QString>
#include <QStringList>
#include <optional>

namespace lumbrel {

// The width in points of a line of text set in the standard PDF font
// Helvetica at `size` points, as the PDF drawing library (libharu) measures
// it. Characters the standard fonts lack count as wide as Helvetica's "?",
// or one em for East Asian characters. None when the library cannot be used.
std::optional<double> helvetica_width(const QString& line, double size);

// The lines of a note, never empty. `text` is the note's text, `size` its
// type size in points, `width_pt` its wrapping width in points.
//
// Every line feed starts a paragraph, and every paragraph gives at least one
// line. Words are separated by single spaces; a word joins the current line
// unless the line (one space between, white space at either end trimmed)
// would be wider than `width_pt` in Helvetica at `size` points, whatever the
// note's family, so that screen and PDF agree. A word is never broken: one
// wider than the width stands alone on its line. Runs of spaces count as one
// and never start or end a line.
//
// When the PDF drawing library cannot be used, the text is split at its line
// feeds only.
QStringList wrap_lines(const QString& text, double size, double width_pt);

}  // namespace lumbrel

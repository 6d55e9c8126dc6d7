#pragma once
// The faces the page view sets notes in. A note is shown in the face the PDF
// sets it in, or in one with the same widths, so that its lines fill the
// same room on screen as in the file: Liberation Sans, Serif and Mono (or
// Arial, Times New Roman and Courier New where those are what the system
// has) for the standard fonts Helvetica, Times and Courier; the registered
// TrueType files themselves for a registered family, with Carlito standing
// in for Calibri and Liberation Sans for Arial where the files do not load.

#include <QFont>
#include <QString>
#include <QStringList>

#include "markup/fonts.h"
#include "markup/markup_record.h"

namespace lumbrel {

// The families to ask the window system for, best first, for a PDF font
// name (a standard name such as "Times-Bold", or a registered one). The
// registered files are added to the application's fonts on first use.
QStringList screen_families(const FontRegistry& fonts, const QString& pdf_font_name);

// A note's screen font at `pixel_size`: its PDF face (pdf_font_name of its
// family, bold, italic) through screen_families, with its style switches,
// and without kerning, which the PDF text does not use either.
QFont screen_font(const FontRegistry& fonts, const MarkupRecord& note, int pixel_size);

}  // namespace lumbrel

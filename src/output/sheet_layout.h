#pragma once
// A printout as a PDF of its own: the chosen pages of a document, each on a
// sheet of paper, placed as the printer places a page's picture (turned a
// quarter turn clockwise when its orientation differs from the paper's,
// shrunk to the printable area but never enlarged, centred), and kept as
// the document draws them: text stays text, and vectors stay vectors.

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "printing/print_pages.h"

namespace lumbrel {

// A sheet of paper and the part of it a printer prints on, in points; the
// printable area from the sheet's top-left corner.
struct Sheet {
    QSizeF size{612, 792};
    QRectF printable{0, 0, 612, 792};
};

// What laying out gave: the new document, or the reason there is none.
struct SheetLayout {
    QByteArray bytes;
    QString error;  // empty on success
    int pages = 0;  // sheets written
};

// Pages `first` to `last` (from 0, inclusive; clamped to the document) of
// `pdf`, opened with `password`, each on a sheet, in a document named
// `title`. The pages' annotations are drawn into them as they show on
// screen; the result is not encrypted.
SheetLayout pages_on_sheets(const QByteArray& pdf, const QString& password, int first, int last,
                            const Sheet& sheet, const QString& title);

// The sheet as the printing layer gives it, and back.
inline Sheet sheet_from(const SheetPoints& points) {
    Sheet sheet;
    sheet.size = QSizeF(points.width, points.height);
    sheet.printable = QRectF(points.printable_left, points.printable_top, points.printable_width,
                             points.printable_height);
    return sheet;
}
inline SheetPoints sheet_points(const Sheet& sheet) {
    return SheetPoints{sheet.size.width(),    sheet.size.height(),     sheet.printable.left(),
                       sheet.printable.top(), sheet.printable.width(), sheet.printable.height()};
}

}  // namespace lumbrel

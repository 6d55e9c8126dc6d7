/*
 * Prints chosen pages of a PDF onto sheets in a new PDF, in memory. The document is opened with
 * the password, its annotations are drawn into the pages, and the page range is clamped. Each page
 * becomes a form XObject. Its shown box is passed to place_page, and placing turns that placement
 * into a matrix on a new sheet page. Any std::exception, including a non-password error rethrown
 * by opened, leaves an empty result with an error.
 */
#include "output/sheet_layout.h"

#include <algorithm>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

#include "app/constants.h"
#include "printing/print_placement.h"

namespace lumbrel {

namespace {

// Placement works in whole device pixels: hundredths of a point keep the
// centring as fine as any printer.
constexpr int PLACEMENT_UNITS_PER_INCH = 7200;
// 7200 / 72 = 100 units per point, so a 612-point width is 61200 units.
constexpr double UNITS_PER_POINT = PLACEMENT_UNITS_PER_INCH / 72.0;

// Tries the password's UTF-8 bytes, then its Latin-1 bytes, each with a new QPDF. Returns null
// when both are refused as passwords; any other engine error propagates.
std::unique_ptr<QPDF> opened(const QByteArray& pdf, const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    const QByteArray latin1 = password.toLatin1();
    for (const QByteArray& attempt : {utf8, latin1}) {
        auto doc = std::make_unique<QPDF>();
        doc->setSuppressWarnings(true);
        try {
            doc->processMemoryFile("document", pdf.constData(), static_cast<size_t>(pdf.size()),
                                   attempt.constData());
            return doc;
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password) throw;
        }
    }
    return nullptr;
}

// The matrix (a b c d e f) that puts `shown`, the page as it shows, at
// `placement` on the sheet: its corner at the placement's, shrunk by its
// factor, turned a quarter turn clockwise when the placement says so.
QPDFMatrix placing(const QPDFObjectHandle::Rectangle& shown, const PagePlacement& placement,
                   const Sheet& sheet) {
    const double f = placement.factor;
    const double left = sheet.printable.left() + placement.x / UNITS_PER_POINT;
    const double top = sheet.printable.top() + placement.y / UNITS_PER_POINT;
    // PDF space grows upward, so the placement's top is turned into a bottom. Example: sheet 792
    // high, top 28, placed height 700 gives bottom 64.
    const double bottom = sheet.size.height() - (top + placement.height / UNITS_PER_POINT);
    if (!placement.rotate)
        return QPDFMatrix(f, 0, 0, f, left - f * shown.llx, bottom - f * shown.lly);
    // Clockwise: the page's left edge becomes the top, its top the right.
    const double width = shown.urx - shown.llx;
    // Maps y = lly to x = left and x = llx to y = bottom + f·width, so the page's right edge lands
    // at bottom.
    return QPDFMatrix(0, -f, f, 0, left - f * shown.lly, bottom + f * (width + shown.llx));
}

}  // namespace

SheetLayout pages_on_sheets(const QByteArray& pdf, const QString& password, int first, int last,
                            const Sheet& sheet, const QString& title) {
    SheetLayout result;
    try {
        const std::unique_ptr<QPDF> in = opened(pdf, password);
        if (!in) {
            result.error = QStringLiteral(
                "The PDF engine could not open the document: a password is needed or was wrong.");
            return result;
        }
        QPDFPageDocumentHelper in_pages(*in);
        // What shows on screen is printed: form fields, stamps and the like.
        in_pages.flattenAnnotations();
        const std::vector<QPDFPageObjectHelper> pages = in_pages.getAllPages();
        last = std::min(last, static_cast<int>(pages.size()) - 1);
        // An empty document gives last = -1; no sheet is written, yet a document with no pages is
        // still returned without an error.
        first = std::max(first, 0);

        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper out_pages(out);
        PrintableArea area;
        area.width = static_cast<int>(sheet.printable.width() * UNITS_PER_POINT);
        area.height = static_cast<int>(sheet.printable.height() * UNITS_PER_POINT);
        // A 7200 dpi area makes one unit a hundredth of a point.
        area.dpi_x = area.dpi_y = PLACEMENT_UNITS_PER_INCH;
        for (int index = first; index <= last; ++index) {
            QPDFPageObjectHelper page = pages[static_cast<size_t>(index)];
            QPDFObjectHandle form = page.getFormXObjectForPage();
            QPDFMatrix to_shown;
            // The form's /Matrix, when present, maps its /BBox to the page as it shows; otherwise
            // the identity is used.
            if (QPDFObjectHandle matrix = form.getDict().getKey("/Matrix"); matrix.isMatrix())
                to_shown = QPDFMatrix(matrix.getArrayAsMatrix());
            const QPDFObjectHandle::Rectangle shown =
                to_shown.transformRectangle(form.getDict().getKey("/BBox").getArrayAsRectangle());
            const PagePlacement placement =
                place_page(shown.urx - shown.llx, shown.ury - shown.lly, area);
            // q and Q save and restore the graphics state around the cm matrix and the drawing of
            // the form named /Page.
            const std::string content =
                "q " + placing(shown, placement, sheet).unparse() + " cm /Page Do Q\n";
            QPDFObjectHandle sheet_page = QPDFObjectHandle::parse(
                "<< /Type /Page /MediaBox [0 0 " + std::to_string(sheet.size.width()) + " " +
                std::to_string(sheet.size.height()) + "] >>");
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            // Copies the form and everything it refers to into the new document.
            xobjects.replaceKey("/Page", out.copyForeignObject(form));
            resources.replaceKey("/XObject", xobjects);
            sheet_page.replaceKey("/Resources", resources);
            sheet_page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, content));
            out_pages.addPage(QPDFPageObjectHelper(out.makeIndirectObject(sheet_page)), false);
            ++result.pages;
        }
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(APP_NAME));
        out.getTrailer().replaceKey("/Info", out.makeIndirectObject(info));
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setCompressStreams(true);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        result.bytes = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                                  static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception&) {
        // Drops any bytes or count already set, so an error never comes with a partial result.
        result = SheetLayout{};
        result.error = QStringLiteral(
            "The PDF engine could not open the document: it is not a PDF file or it is damaged.");
    }
    return result;
}

}  // namespace lumbrel

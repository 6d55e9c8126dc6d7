#include "output/composer.h"

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "output/overlay_canvas.h"

namespace lumbrel {

namespace {

// The page as the viewer shows it: the crop box within the media box, in
// the page's own (unrotated) coordinates, turned by quarter turns clockwise.
// Worked out as the rendering engine does, so that it matches the viewer's
// page sizes (view/page_info).
struct ShownArea {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    int turns = 0;

    bool empty() const { return left >= right || bottom >= top; }
    double width() const { return turns % 2 == 0 ? right - left : top - bottom; }
    double height() const { return turns % 2 == 0 ? top - bottom : right - left; }
};

double number_or_zero(QPDFObjectHandle obj) {
    double value = 0;
    return obj.getValueAsNumber(value) && std::isfinite(value) ? value : 0;
}

// A page box, normalised; empty unless it is an array of four entries.
ShownArea page_box(QPDFPageObjectHelper& page, const std::string& key) {
    ShownArea box;
    QPDFObjectHandle array = page.getAttribute(key, false);
    if (!array.isArray() || array.getArrayNItems() != 4) return box;
    box.left = number_or_zero(array.getArrayItem(0));
    box.bottom = number_or_zero(array.getArrayItem(1));
    box.right = number_or_zero(array.getArrayItem(2));
    box.top = number_or_zero(array.getArrayItem(3));
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    return box;
}

int quarter_turns(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    long long degrees = 0;
    if (rotate.isInteger()) {
        degrees = rotate.getIntValue();
    } else if (rotate.isReal()) {
        const double value = number_or_zero(rotate);
        degrees = std::fabs(value) < 1e15 ? static_cast<long long>(value) : 0;
    }
    const int turns = static_cast<int>((degrees / 90) % 4);
    return turns < 0 ? turns + 4 : turns;
}

ShownArea shown_area(QPDFPageObjectHelper& page) {
    ShownArea media = page_box(page, "/MediaBox");
    if (media.empty()) media = ShownArea{0, 0, 612, 792, 0};
    ShownArea shown = page_box(page, "/CropBox");
    if (shown.empty()) {
        shown = media;
    } else {
        shown.left = std::max(shown.left, media.left);
        shown.bottom = std::max(shown.bottom, media.bottom);
        shown.right = std::min(shown.right, media.right);
        shown.top = std::min(shown.top, media.top);
    }
    shown.turns = quarter_turns(page);
    return shown;
}

// libharu writes a ToUnicode map for its UTF-8 fonts that readers reject
// ("begincidrange" where a "beginbfrange" belongs), so text set in them
// could not be searched or copied. Its codes are the characters' own 16-bit
// values: the right map says exactly that.
std::string identity_to_unicode() {
    std::string ranges;
    int count = 0;
    std::string block;
    auto hex4 = [](unsigned v) {
        return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toStdString();
    };
    for (unsigned high = 0; high < 256; ++high) {
        if (high >= 0xD8 && high <= 0xDF) continue;  // surrogates are no characters
        const unsigned first = high << 8;
        block += "<" + hex4(first) + "> <" + hex4(first | 0xFF) + "> <" + hex4(first) + ">\n";
        if (++count == 100) {
            ranges += "100 beginbfrange\n" + block + "endbfrange\n";
            block.clear();
            count = 0;
        }
    }
    if (count > 0) ranges += std::to_string(count) + " beginbfrange\n" + block + "endbfrange\n";
    return "/CIDInit /ProcSet findresource begin\n"
           "12 dict begin\n"
           "begincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n"
           "/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           ranges +
           "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
}

void mend_to_unicode_maps(QPDF& overlay) {
    std::string map;
    for (QPDFObjectHandle obj : overlay.getAllObjects()) {
        if (!obj.isDictionary() || !obj.getKey("/Subtype").isNameAndEquals("/Type0")) continue;
        QPDFObjectHandle to_unicode = obj.getKey("/ToUnicode");
        if (!to_unicode.isStream()) continue;
        if (map.empty()) map = identity_to_unicode();
        to_unicode.replaceStreamData(map, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
}

// Opens the document, decrypting it with the password. The password is
// tried as UTF-8 (what newer encryption expects) and, when that fails and it
// differs, as Latin-1 (close to what older encryption expects).
std::unique_ptr<QPDF> open_document(const QByteArray& data, const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    const QByteArray latin1 = password.toLatin1();
    std::vector<QByteArray> attempts = {utf8};
    if (latin1 != utf8 && QString::fromLatin1(latin1) == password) attempts.push_back(latin1);
    for (size_t i = 0;; ++i) {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        try {
            pdf->processMemoryFile("document", data.constData(), static_cast<size_t>(data.size()),
                                   attempts[i].constData());
            return pdf;
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password) throw;
            if (i + 1 == attempts.size()) throw ComposeError(LOCKED_TEXT);
        }
    }
}

// Puts the overlay (a page of the size of `area` as shown) on top of the
// page's own content. QPDF turns it against the page's rotation, so that it
// stands upright as the page is shown, and centres it on the shown area,
// which it exactly covers.
void place_overlay(QPDF& out, QPDFPageObjectHelper& page, QPDFPageObjectHelper& overlay_page,
                   const ShownArea& area) {
    QPDFObjectHandle page_dict = page.getObjectHandle();
    // The rotation as the viewer took it, written plainly, so that every
    // reader turns the page the way the marks were placed (values that are
    // not a multiple of 90 are read differently by different readers).
    QPDFObjectHandle rotate = page_dict.getKey("/Rotate");
    if (!(rotate.isInteger() && rotate.getIntValue() == area.turns * 90) &&
        !(rotate.isNull() && area.turns == 0)) {
        page_dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(area.turns * 90));
    }

    // Likewise the crop box: a reader that does not cut it to the media box
    // would show more of the page than the viewer did.
    const ShownArea media = page_box(page, "/MediaBox");
    const ShownArea crop = page_box(page, "/CropBox");
    if (!crop.empty() && !media.empty() &&
        (crop.left < media.left || crop.bottom < media.bottom || crop.right > media.right ||
         crop.top > media.top)) {
        page_dict.replaceKey("/CropBox",
                             QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                 area.left, area.bottom, area.right, area.top)));
    }

    QPDFObjectHandle form = out.copyForeignObject(overlay_page.getFormXObjectForPage());

    // Resources may be shared between pages: give this page its own copy
    // before adding to it.
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    resources =
        resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    page_dict.replaceKey("/Resources", resources);
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    int suffix = 0;
    const std::string name = resources.getUniqueResourceName("/Fx", suffix);
    xobjects.replaceKey(name, form);

    const QPDFObjectHandle::Rectangle rect(area.left, area.bottom, area.right, area.top);
    const std::string placement = page.placeFormXObject(form, name, rect, true, false, false);
    // The page's own content may leave the graphics state changed: wrap it.
    page.addPageContents(QPDFObjectHandle::newStream(&out, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&out, "\nQ\n" + placement), false);
}

QByteArray compose(const QByteArray& data, const QString& password,
                   const std::vector<const MarkupRecord*>& marks, const FontRegistry& fonts) {
    std::unique_ptr<QPDF> source = open_document(data, password);
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source).getAllPages();

    std::vector<std::vector<const MarkupRecord*>> marks_by_page(pages.size());
    for (const MarkupRecord* mark : marks) {
        if (mark->page >= 0 && static_cast<size_t>(mark->page) < pages.size()) {
            marks_by_page[static_cast<size_t>(mark->page)].push_back(mark);
        }
    }

    // One overlay document, one page for each marked page: fonts used on
    // several pages are embedded once.
    OverlayCanvas canvas(fonts);
    std::vector<std::pair<size_t, ShownArea>> overlaid;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (marks_by_page[i].empty()) continue;
        const ShownArea area = shown_area(pages[i]);
        if (area.empty()) continue;  // nothing of the page is shown
        canvas.begin_page(area.width(), area.height());
        for (const MarkupRecord* mark : marks_by_page[i]) {
            draw_on_pdf(canvas, *mark, 0, area.height());
        }
        overlaid.emplace_back(i, area);
    }
    const QByteArray overlay_bytes = canvas.finish();

    // Copies of streams are read from their source when the output is
    // written: the overlay and the source stay alive until then.
    QPDF overlay;
    overlay.setSuppressWarnings(true);
    overlay.processMemoryFile("overlay", overlay_bytes.constData(),
                              static_cast<size_t>(overlay_bytes.size()));
    mend_to_unicode_maps(overlay);
    std::vector<QPDFPageObjectHelper> overlay_pages = QPDFPageDocumentHelper(overlay).getAllPages();
    if (overlay_pages.size() != overlaid.size()) {
        throw ComposeError("The overlay drawing came out with the wrong number of pages.");
    }

    // A new document of the source's pages: the document-level parts stay
    // behind, and it is never encrypted.
    QPDF out;
    out.setSuppressWarnings(true);
    out.emptyPDF();
    QPDFPageDocumentHelper out_doc(out);
    for (QPDFPageObjectHelper& page : pages) out_doc.addPage(page, false);
    std::vector<QPDFPageObjectHelper> out_pages = out_doc.getAllPages();
    for (size_t k = 0; k < overlaid.size(); ++k) {
        place_overlay(out, out_pages[overlaid[k].first], overlay_pages[k], overlaid[k].second);
    }

    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.setMinimumPDFVersion(source->getPDFVersion());
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

}  // namespace

ComposedPdf composed_pdf(const QByteArray& data, const QString& password,
                         const std::vector<MarkupRecord>& annotations, const FontRegistry& fonts) {
    std::vector<const MarkupRecord*> marks;
    for (const MarkupRecord& record : annotations) {
        if (counts_as_mark(record)) marks.push_back(&record);
    }
    ComposedPdf result;
    if (marks.empty()) {
        result.bytes = data;
        return result;
    }
    try {
        result.bytes = compose(data, password, marks, fonts);
        return result;
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    } catch (...) {
        result.error = QStringLiteral("An unknown error stopped the composition.");
    }
    if (result.error.isEmpty())
        result.error = QStringLiteral("An unknown error stopped the composition.");
    result.bytes = data;
    result.warning = compose_warning(OutputAction::Save, result.error);
    return result;
}

QString compose_warning(OutputAction action, const QString& error) {
    const char* done = "saved";
    switch (action) {
        case OutputAction::Save:
            done = "saved";
            break;
        case OutputAction::Move:
            done = "moved";
            break;
        case OutputAction::Print:
            done = "printed";
            break;
    }
    return QStringLiteral("Could not add your mark-ups to the PDF, so it was %1 without them.\n\n%2")
        .arg(QLatin1String(done), error);
}

}  // namespace lumbrel

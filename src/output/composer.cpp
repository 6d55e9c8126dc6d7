#include "output/composer.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "output/page_placement.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "output/appended_update.h"
#include "output/content_ending.h"
#include "output/editable_marks.h"
#include "output/overlay_canvas.h"

namespace lumbrel {

namespace {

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

// The password given does not open the document.
class PasswordNeeded : public ComposeError {
  public:
    using ComposeError::ComposeError;
};

// The document as read for composing.
struct Opened {
    std::unique_ptr<QPDF> pdf;
    // A document whose attachments alone are encrypted, read as it stands:
    // its copy is the file with the changes written after it
    // (appended_update.h). A rewrite would need the key to keep the
    // attachments, and without it cannot keep them at all; with it, the
    // writer encrypts every stream and string, and the pages of the copy
    // would need the password their file does not.
    bool appended = false;
    bool keyed = false;  // opened with the password
    int highest = 0;
    std::map<QPDFObjGen, std::string> before;
};

// Gets a document whose attachments alone are encrypted ready for an
// update. False when QPDF found something to repair: an update goes after
// the file's own bytes, which must then be read as they stand.
bool prepare_update(Opened& opened) {
    opened.highest = highest_object_number(*opened.pdf);
    opened.before = object_snapshot(*opened.pdf);
    if (opened.pdf->anyWarnings()) return false;
    opened.appended = true;
    return true;
}

// Opens the document, decrypting it with the password. The password is
// tried as UTF-8 (what newer encryption expects) and, when that fails and it
// differs, as Latin-1 (close to what older encryption expects). A document
// whose attachments alone are encrypted needs none.
Opened open_document(const QByteArray& data, const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    const QByteArray latin1 = password.toLatin1();
    std::vector<QByteArray> attempts = {utf8};
    if (latin1 != utf8 && QString::fromLatin1(latin1) == password) attempts.push_back(latin1);
    for (size_t i = 0;; ++i) {
        Opened opened;
        opened.pdf = std::make_unique<QPDF>();
        opened.pdf->setSuppressWarnings(true);
        try {
            opened.pdf->processMemoryFile("document", data.constData(),
                                          static_cast<size_t>(data.size()),
                                          attempts[i].constData());
            opened.keyed = true;
            // With the key, a file in need of repair is still written anew.
            if (qpdf_pages::encrypts_attachments_only(*opened.pdf) && !prepare_update(opened))
                opened.before.clear();
            return opened;
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password) throw;
            if (i + 1 < attempts.size()) continue;
        }
        opened.pdf = std::make_unique<QPDF>();
        if (!qpdf_pages::open_attachments_only_encrypted(*opened.pdf, data) ||
            !prepare_update(opened))
            throw PasswordNeeded(LOCKED_TEXT);
        return opened;
    }
}

// The overlay of a page as the viewer shows it, and how it is drawn.
struct Overlaid : MarkPlacement {
    size_t page = 0;  // index in the document
};

// The page's own content streams as a reader runs them, joined. Empty when
// they cannot be read: then a reader draws nothing of them either.
std::string page_content(QPDFPageObjectHelper& page) {
    std::string content;
    try {
        Pl_String pipe("page content", nullptr, content);
        page.pipeContents(&pipe);
    } catch (const std::exception&) {
        content.clear();
    }
    return content;
}

// Puts the overlay on top of the page's own content, in place, and gives
// the name of the form that draws it. The page's content is wrapped in
// q … Q in streams of its own and closed off first, so that neither a
// changed graphics state nor an unfinished object at its end reaches the
// marks. The marks are one piece: the form, drawn by the last content
// stream alone (mark_invocation), which nothing else uses; opening the
// copy here takes that piece out again (editable_marks.h).
std::string place_overlay(QPDF& doc, QPDFPageObjectHelper& page, QPDFPageObjectHelper& overlay_page,
                          const Overlaid& overlaid) {
    const ShownArea& area = overlaid.area;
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

    QPDFObjectHandle form = doc.copyForeignObject(overlay_page.getFormXObjectForPage(false));

    // Resources may be shared between pages: give this page its own copy
    // before adding to it.
    QPDFObjectHandle own_resources = page.getAttribute("/Resources", false);
    if (!own_resources.isDictionary()) own_resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle resources = own_resources.shallowCopy();
    page_dict.replaceKey("/Resources", resources);
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    int suffix = 0;
    const std::string name = resources.getUniqueResourceName("/Fx", suffix);
    xobjects.replaceKey(name, form);
    QPDFObjectHandle marks = QPDFObjectHandle::newStream(&doc, mark_invocation(overlaid, name));

    const std::string content = page_content(page);
    const ContentEnding ending = content_ending(content);
    if (ending.kind == ContentEnding::Kind::Unfinished) {
        // Nothing written after it could end what is open (an inline image
        // runs to its end marker, a string to its parenthesis): the page's
        // content becomes a drawing of its own, which ends where its stream
        // ends, and the page draws it and then the marks.
        QPDFObjectHandle own = QPDFObjectHandle::newStream(&doc, content);
        QPDFObjectHandle dict = own.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        const ShownArea box = media.empty() ? ShownArea{0, 0, 612, 792, 0} : media;
        dict.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                     box.left, box.bottom, box.right, box.top)));
        dict.replaceKey("/Resources", own_resources);
        const std::string own_name = resources.getUniqueResourceName("/Fx", suffix);
        xobjects.replaceKey(own_name, own);
        QPDFObjectHandle contents = QPDFObjectHandle::newArray();
        contents.appendItem(QPDFObjectHandle::newStream(&doc, "q " + own_name + " Do Q\n"));
        contents.appendItem(marks);
        page_dict.replaceKey("/Contents", contents);
        return name;
    }
    page.addPageContents(QPDFObjectHandle::newStream(&doc, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&doc, "\n" + ending.closers + "\nQ\n"), false);
    page.addPageContents(marks, false);
    return name;
}

// Passes the writer's progress on.
class WriterReport : public QPDFWriter::ProgressReporter {
  public:
    explicit WriterReport(const ComposeReport& report) : report_(report) {}
    void reportProgress(int percent) override { report_(percent); }

  private:
    const ComposeReport& report_;
};

QByteArray written(QPDF& doc, const ComposeReport& report = {}) {
    // The writer keeps the document's encryption, with its passwords and
    // permissions, as it keeps everything else.
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    if (report) writer.registerProgressReporter(std::make_shared<WriterReport>(report));
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

QByteArray written(Opened& opened, const QByteArray& data, const ComposeReport& report) {
    if (!opened.appended) return written(*opened.pdf, report);
    try {
        return appended_update(data, *opened.pdf, changed_since(*opened.pdf, opened.before),
                               opened.highest);
    } catch (const std::runtime_error&) {
        // Without the key nothing else keeps the attachments.
        if (!opened.keyed) throw PasswordNeeded(LOCKED_TEXT);
    }
    return written(*opened.pdf, report);
}

QByteArray compose(const QByteArray& data, const QString& password,
                   const std::vector<const MarkupRecord*>& marks, const FontRegistry& fonts,
                   std::vector<int>* unmarked, const ComposeReport& report) {
    Opened opened = open_document(data, password);
    std::unique_ptr<QPDF>& doc = opened.pdf;
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*doc).getAllPages();
    // A page tree too damaged to follow: there is nowhere to put the marks,
    // and a rewrite would carry the damage on.
    if (pages.empty()) throw ComposeError("No page of this document can be read.");

    std::vector<std::vector<const MarkupRecord*>> marks_by_page(pages.size());
    for (const MarkupRecord* mark : marks) {
        if (mark->page >= 0 && static_cast<size_t>(mark->page) < pages.size()) {
            marks_by_page[static_cast<size_t>(mark->page)].push_back(mark);
        }
    }

    // One overlay document, one page for each marked page: fonts used on
    // several pages are embedded once.
    OverlayCanvas canvas(fonts);
    std::vector<Overlaid> overlaid;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (marks_by_page[i].empty()) continue;
        const std::optional<MarkPlacement> placement = mark_placement(pages[i]);
        if (!placement) {
            unmarked->push_back(static_cast<int>(i));
            continue;
        }
        Overlaid o;
        static_cast<MarkPlacement&>(o) = *placement;
        o.page = i;
        const double width = o.area.width() * o.unit;
        const double height = o.area.height() * o.unit;
        canvas.begin_page(width, height, o.scale);
        for (const MarkupRecord* mark : marks_by_page[i]) draw_on_pdf(canvas, *mark, 0, height);
        overlaid.push_back(o);
    }
    // No page could take its marks.
    if (overlaid.empty()) return opened.appended ? data : written(*doc);
    const QByteArray overlay_bytes = canvas.finish();

    // Copies of streams are read from their source when the output is
    // written: the overlay stays alive until then.
    QPDF overlay;
    overlay.setSuppressWarnings(true);
    overlay.processMemoryFile("overlay", overlay_bytes.constData(),
                              static_cast<size_t>(overlay_bytes.size()));
    mend_to_unicode_maps(overlay);
    std::vector<QPDFPageObjectHelper> overlay_pages = QPDFPageDocumentHelper(overlay).getAllPages();
    if (overlay_pages.size() != overlaid.size()) {
        throw ComposeError("The overlay drawing came out with the wrong number of pages.");
    }
    for (size_t k = 0; k < overlaid.size(); ++k) {
        QPDFPageObjectHelper& page = pages[overlaid[k].page];
        const std::string form = place_overlay(*doc, page, overlay_pages[k], overlaid[k]);
        record_page_marks(*doc, page, marks_by_page[overlaid[k].page], form);
    }
    return written(opened, data, report);
}

}  // namespace

ComposedPdf composed_pdf(const QByteArray& data, const QString& password,
                         const std::vector<MarkupRecord>& annotations, const FontRegistry& fonts,
                         const ComposeReport& report) {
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
        result.bytes = compose(data, password, marks, fonts, &result.unmarked_pages, report);
        return result;
    } catch (const PasswordNeeded& e) {
        result.error = QString::fromUtf8(e.what());
        result.needs_password = true;
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    } catch (...) {
        result.error = QStringLiteral("An unknown error stopped the composition.");
    }
    if (result.error.isEmpty())
        result.error = QStringLiteral("An unknown error stopped the composition.");
    result.bytes = data;
    result.unmarked_pages.clear();
    result.warning = compose_warning(OutputAction::Save, result.error);
    return result;
}

}  // namespace lumbrel

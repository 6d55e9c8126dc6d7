/*
 * Builds small PDF documents in memory with qpdf for tests and saves them to disk. Each builder
 * starts from an empty QPDF, assembles page dictionaries by hand, makes them indirect objects,
 * hangs annotations or form fields on them, and appends them through QPDFPageDocumentHelper. The
 * result is serialized either by pdf_bytes or by a local QPDFWriter set the same way, with a
 * static file ID so that the ID does not change between runs. encrypt re-reads finished bytes and
 * writes them again under a password, and write_file stores any of these results. Helpers in the
 * anonymous namespaces supply numbers, boxes, a font, appearance streams and widget dictionaries.
 */
#include "pdf_fixtures.h"

#ifndef POINTERHOLDER_TRANSITION
// Selects qpdf's std::shared_ptr based interface, which getBufferSharedPointer below relies on; it
// must come before the qpdf headers to take effect, and a value set by the build wins.
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace lumbrel::fixtures {

namespace {

// A number as it appears in the file: integers stay integers, other values
// get at most four decimals.
QPDFObjectHandle number(double value) {
    // The range check keeps the cast to long long exact; NaN fails the floor test and infinity
    // fails the range test, so both become reals. For example 612.0 becomes the integer 612, while
    // 0.8 * 612 = 489.6 stays a real.
    if (std::floor(value) == value && std::fabs(value) < 1e9) {
        return QPDFObjectHandle::newInteger(static_cast<long long>(value));
    }
    // Four decimal places with trailing zeroes trimmed, so 0.5 is written as 0.5, not 0.5000.
    return QPDFObjectHandle::newReal(value, 4, true);
}

// Corners in PDF order, lower-left then upper-right, as used by /MediaBox, /CropBox, /Rect and
// /BBox.
QPDFObjectHandle box(double x0, double y0, double x1, double y1) {
    return QPDFObjectHandle::newArray({number(x0), number(y0), number(x1), number(y1)});
}

// Decimal text for a content stream.
std::string num_text(double value) {
    // Always four fixed decimals with no trimming, so 612 becomes 612.0000; content stream
    // operators accept this form.
    return QString::number(value, 'f', 4).toStdString();
}

std::string colour_text(const QColor& colour) {
    return num_text(colour.redF()) + " " + num_text(colour.greenF()) + " " +
           num_text(colour.blueF());
}

// One of the standard Type1 fonts, so no font file is embedded; it is indirect so that /DR and
// appearance resources can share the same object.
QPDFObjectHandle helvetica(QPDF& pdf) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
}

}  // namespace

// Shared serializer for the builders: the whole file is written to qpdf's memory buffer and then
// copied into the QByteArray.
QByteArray pdf_bytes(QPDF& pdf) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// One page per spec, in the order given; an empty vector yields a document with no pages.
QByteArray make_pdf(const std::vector<PageSpec>& pages) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFPageDocumentHelper doc(pdf);
    for (const PageSpec& spec : pages) {
        const double x0 = spec.origin_x;
        const double y0 = spec.origin_y;
        const double w = spec.width;
        const double h = spec.height;
        // White over the whole media box, then the coloured rectangle inside
        // a 10 % margin.
        const std::string content = "1 1 1 rg " + num_text(x0) + " " + num_text(y0) + " " +
                                    num_text(w) + " " + num_text(h) + " re f\n" +
                                    colour_text(spec.fill) + " rg " + num_text(x0 + 0.1 * w) + " " +
                                    num_text(y0 + 0.1 * h) + " " + num_text(0.8 * w) + " " +
                                    num_text(0.8 * h) + " re f\n" + spec.content_tail;
        // For a 612 by 792 page at the origin the coloured rectangle starts at 61.2, 79.2 and
        // measures 489.6 by 633.6, leaving the white margin around it.
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", box(x0, y0, x0 + w, y0 + h));
        // The crop rectangle is turned into corners: QRectF(10, 20, 100, 50) becomes [10 20 110
        // 70].
        if (spec.crop) {
            const QRectF& c = *spec.crop;
            page.replaceKey("/CropBox", box(c.x(), c.y(), c.x() + c.width(), c.y() + c.height()));
        }
        // /Rotate and /UserUnit are written only when they differ from the values a reader assumes
        // when they are absent, 0 and 1.
        if (spec.rotate != 0) {
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(spec.rotate));
        }
        if (spec.user_unit != 1) page.replaceKey("/UserUnit", number(spec.user_unit));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", pdf.newStream(content));
        // The page must be indirect to live in the page tree; false appends it after the pages
        // already added.
        doc.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    return pdf_bytes(pdf);
}

// Each string must parse as a dictionary; its /Type and /P are overwritten. object_streams lets a
// test get the annotations packed into object streams or written as plain objects.
QByteArray annotated_pdf(const std::vector<std::string>& annotations, bool object_streams) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", box(0, 0, 612, 792));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", pdf.newStream("1 1 1 rg 0 0 612 792 re f\n"));
    // Made indirect before the loop so each annotation's /P points at the same page object that is
    // later added to the tree.
    page = pdf.makeIndirectObject(page);
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (const std::string& text : annotations) {
        QPDFObjectHandle annot = QPDFObjectHandle::parse(text);
        annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        annot.replaceKey("/P", page);
        annots.appendItem(pdf.makeIndirectObject(annot));
    }
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    // The only difference from pdf_bytes, which leaves the object stream mode at qpdf's default.
    writer.setObjectStreamMode(object_streams ? qpdf_o_generate : qpdf_o_disable);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// Seven annotations that carry no appearance streams of their own; /F 4 is the Print flag, while
// the circle has /F 2, the Hidden flag.
QByteArray bare_annotations_pdf() {
    const QByteArray bare = annotated_pdf({
        "<< /Subtype /Line /Rect [96 696 304 704] /L [100 700 300 700] /C [1 0 0] "
        "/BS << /W 4 >> /F 4 >>",
        "<< /Subtype /Ink /Rect [96 596 304 644] /InkList [[100 600 200 640 300 600]] "
        "/C [0 0 1] /Border [0 0 4] /F 4 >>",
        "<< /Subtype /Square /Rect [100 400 200 500] /C [1 0 1] /IC [0 1 0] /BS << /W 6 >> "
        "/F 4 >>",
        "<< /Subtype /Highlight /Rect [100 300 300 320] "
        "/QuadPoints [100 320 300 320 100 300 300 300] /C [1 1 0] /F 4 >>",
        "<< /Subtype /StrikeOut /Rect [400 700 550 730] "
        "/QuadPoints [400 730 550 730 400 700 550 700] /C [0 0.5 0] /F 4 >>",
        "<< /Subtype /Circle /Rect [400 400 500 500] /C [0 1 1] /IC [0 1 1] /F 2 >>",
        "<< /Subtype /Square /Rect [400 100 500 200] /C [1 0 0] /IC [1 0 0] /F 4 >>",
    });
    // The last one gets its own appearance.
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // annotated_pdf returns only bytes, so the document is parsed again to reach the last
    // annotation's object.
    pdf.processMemoryFile("bare", bare.constData(), static_cast<size_t>(bare.size()));
    // Index 6 is the last entry of the list above, the red square at 400 100 500 200.
    QPDFObjectHandle own = QPDFPageDocumentHelper(pdf)
                               .getAllPages()
                               .front()
                               .getObjectHandle()
                               .getKey("/Annots")
                               .getArrayItem(6);
    // A grey fill whose /BBox equals the annotation's /Rect, so the form draws exactly over the
    // annotation area and replaces the red fill the bare entries would get.
    QPDFObjectHandle form = pdf.newStream("0.5 g 400 100 100 100 re f\n");
    form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", box(400, 100, 500, 200));
    own.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", form}}));
    return pdf_bytes(pdf);
}

// A negative count is clamped to zero, giving a document with no pages; each page comes from a
// default PageSpec.
QByteArray make_pages(int count) {
    return make_pdf(std::vector<PageSpec>(static_cast<size_t>(std::max(count, 0))));
}

QByteArray encrypt(const QByteArray& pdf, const QString& user_password,
                   const QString& owner_password) {
    QPDF in;
    in.setSuppressWarnings(true);
    // Malformed input makes qpdf throw; make_fixture reports such errors through its
    // std::exception handler.
    in.processMemoryFile("fixture", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFWriter writer(in);
    writer.setOutputMemory();
    writer.setStaticID(true);
    // toStdString gives UTF-8 bytes, which qpdf uses as the password text.
    const std::string user = user_password.toStdString();
    const std::string owner = owner_password.toStdString();
    // Revision 6 (AES-256) with every permission allowed, full printing, and the metadata
    // encrypted too.
    writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, true, true, true, true,
                                     true, qpdf_r3p_full, true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// One text field whose widget is merged into the field dictionary, so the same object appears both
// in the page's /Annots and in the form's /Fields.
QByteArray make_form_pdf(bool with_appearance, bool need_appearances) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFObjectHandle font = helvetica(pdf);

    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", box(0, 0, 612, 792));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", pdf.newStream("1 1 1 rg 0 0 612 792 re f\n"));
    page = pdf.makeIndirectObject(page);

    // One text field merged with its widget, in the upper part of the page.
    const double x0 = 72, y0 = 600, x1 = 372, y1 = 640;
    QPDFObjectHandle field = QPDFObjectHandle::newDictionary();
    field.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    field.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    field.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
    field.replaceKey("/T", QPDFObjectHandle::newUnicodeString("greeting"));
    field.replaceKey("/V", QPDFObjectHandle::newUnicodeString("Hello form"));
    field.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 12 Tf 0 g"));
    field.replaceKey("/Rect", box(x0, y0, x1, y1));
    field.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    field.replaceKey("/P", page);
    if (with_appearance) {
        // Text drawn two points in and fourteen up inside a box of 300 by 40 points, the field's
        // /Rect size worked out from x1 - x0 and y1 - y0.
        QPDFObjectHandle ap = pdf.newStream(
            "/Tx BMC\nq\nBT\n/Helv 12 Tf 0 g\n2 14 Td\n(Hello form) Tj\nET\nQ\nEMC\n");
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/Helv", font}}));
        QPDFObjectHandle dict = ap.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", box(0, 0, x1 - x0, y1 - y0));
        dict.replaceKey("/Resources", resources);
        field.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", ap}}));
    }
    field = pdf.makeIndirectObject(field);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({field}));

    QPDFObjectHandle acroform = QPDFObjectHandle::newDictionary();
    acroform.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
    // A font size of 0 in a default appearance asks the viewer to size the text automatically.
    acroform.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    acroform.replaceKey("/DR",
                        QPDFObjectHandle::newDictionary(
                            {{"/Font", QPDFObjectHandle::newDictionary({{"/Helv", font}})}}));
    // With the flag set a viewer is asked to rebuild appearances, which together with
    // with_appearance gives four combinations to test.
    if (need_appearances) {
        acroform.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    }
    pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroform));

    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return pdf_bytes(pdf);
}

namespace {

// A form appearance of `w` by `h` points drawing `content`.
QPDFObjectHandle appearance(QPDF& pdf, double w, double h, const std::string& content) {
    QPDFObjectHandle ap = pdf.newStream(content);
    QPDFObjectHandle dict = ap.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", box(0, 0, w, h));
    return ap;
}

// A widget dictionary on `page` at (x0, y0)-(x1, y1).
QPDFObjectHandle widget(QPDFObjectHandle page, double x0, double y0, double x1, double y1) {
    QPDFObjectHandle w = QPDFObjectHandle::newDictionary();
    w.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    w.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    w.replaceKey("/Rect", box(x0, y0, x1, y1));
    // /F 4 is the Print flag, so widgets are both shown and printed.
    w.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    w.replaceKey("/P", page);
    return w;
}

// The on and off appearances of a button of `size` points.
QPDFObjectHandle button_looks(QPDF& pdf, const std::string& on, double size) {
    QPDFObjectHandle normal = QPDFObjectHandle::newDictionary();
    normal.replaceKey("/" + on, appearance(pdf, size, size, "0 g 4 4 10 10 re f\n"));
    normal.replaceKey("/Off", appearance(pdf, size, size, "0 G 0.5 0.5 17 17 re S\n"));
    return QPDFObjectHandle::newDictionary({{"/N", normal}});
}

// Returns the field already indirect, so it can be listed in /Annots and /Fields and still be
// changed afterwards through the handle.
QPDFObjectHandle text_field(QPDF& pdf, QPDFObjectHandle page, const char* name, double x0,
                            double y0, double x1, double y1, const char* da = "/Helv 12 Tf 0 g") {
    QPDFObjectHandle f = widget(page, x0, y0, x1, y1);
    f.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
    f.replaceKey("/T", QPDFObjectHandle::newUnicodeString(name));
    f.replaceKey("/DA", QPDFObjectHandle::newString(da));
    return pdf.makeIndirectObject(f);
}

// Unicode strings, as used for /Opt entries.
QPDFObjectHandle strings(const std::vector<std::string>& items) {
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    for (const std::string& item : items) list.appendItem(QPDFObjectHandle::newUnicodeString(item));
    return list;
}

}  // namespace

QByteArray make_fillable_form_pdf(bool with_scripts) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFObjectHandle font = helvetica(pdf);
    std::vector<QPDFObjectHandle> pages;
    // Two blank letter-size pages; the first holds every field except city, which goes on the
    // second.
    for (int i = 0; i < 2; ++i) {
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", box(0, 0, 612, 792));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", pdf.newStream("1 1 1 rg 0 0 612 792 re f\n"));
        pages.push_back(pdf.makeIndirectObject(page));
    }
    QPDFObjectHandle p1 = pages[0];

    QPDFObjectHandle name = text_field(pdf, p1, "name", 72, 700, 372, 724);
    name.replaceKey("/TU", QPDFObjectHandle::newUnicodeString("Your name"));
    // Auto-sized text, at most five characters (/MaxLen), centred because /Q is 1.
    QPDFObjectHandle code = text_field(pdf, p1, "code", 72, 650, 200, 674, "/Helv 0 Tf 0 g");
    code.replaceKey("/MaxLen", QPDFObjectHandle::newInteger(5));
    code.replaceKey("/Q", QPDFObjectHandle::newInteger(1));
    QPDFObjectHandle ref = text_field(pdf, p1, "ref", 220, 650, 372, 674);
    // Field flag bit 1, ReadOnly, so the value R-1 cannot be edited.
    ref.replaceKey("/Ff", QPDFObjectHandle::newInteger(1));
    ref.replaceKey("/V", QPDFObjectHandle::newUnicodeString("R-1"));
    QPDFObjectHandle notes = text_field(pdf, p1, "notes", 72, 540, 372, 630);
    // Bit 13, Multiline.
    notes.replaceKey("/Ff", QPDFObjectHandle::newInteger(1 << 12));

    QPDFObjectHandle agree = widget(p1, 72, 500, 90, 518);
    agree.replaceKey("/FT", QPDFObjectHandle::newName("/Btn"));
    agree.replaceKey("/T", QPDFObjectHandle::newUnicodeString("agree"));
    // /V and /AS of /Off mean the check box starts unchecked; its on state is /Yes.
    agree.replaceKey("/V", QPDFObjectHandle::newName("/Off"));
    agree.replaceKey("/AS", QPDFObjectHandle::newName("/Off"));
    agree.replaceKey("/AP", button_looks(pdf, "Yes", 18));
    agree = pdf.makeIndirectObject(agree);

    QPDFObjectHandle size = QPDFObjectHandle::newDictionary();
    size.replaceKey("/FT", QPDFObjectHandle::newName("/Btn"));
    size.replaceKey("/T", QPDFObjectHandle::newUnicodeString("size"));
    // Bit 16, Radio; this parent field has no widget of its own, only the two kids below.
    size.replaceKey("/Ff", QPDFObjectHandle::newInteger(1 << 15));
    size.replaceKey("/V", QPDFObjectHandle::newName("/Off"));
    size = pdf.makeIndirectObject(size);
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    std::vector<QPDFObjectHandle> radios;
    // Two radio buttons with on states /S and /L, 18 point squares at x 72 and x 120 on the same
    // row.
    for (const auto& [state, x] : {std::pair<std::string, double>{"S", 72}, {"L", 120}}) {
        QPDFObjectHandle kid = widget(p1, x, 460, x + 18, 478);
        kid.replaceKey("/Parent", size);
        kid.replaceKey("/AS", QPDFObjectHandle::newName("/Off"));
        kid.replaceKey("/AP", button_looks(pdf, state, 18));
        kid = pdf.makeIndirectObject(kid);
        kids.appendItem(kid);
        radios.push_back(kid);
    }
    // The kids go into the page's /Annots while the parent goes into /Fields, so the two lists
    // differ at this point.
    size.replaceKey("/Kids", kids);

    // Built as a text field for its widget and /DA, then changed to a choice field; bit 18 makes
    // it a combo box.
    QPDFObjectHandle colour = text_field(pdf, p1, "colour", 72, 400, 200, 420);
    colour.replaceKey("/FT", QPDFObjectHandle::newName("/Ch"));
    colour.replaceKey("/Ff", QPDFObjectHandle::newInteger(1 << 17));
    colour.replaceKey("/Opt", strings({"Red", "Green", "Blue"}));
    colour.replaceKey("/V", QPDFObjectHandle::newUnicodeString("Red"));
    // Without the combo flag this choice field is a list box; each /Opt entry is a pair of export
    // value and displayed text.
    QPDFObjectHandle fruit = text_field(pdf, p1, "fruit", 220, 340, 372, 420);
    fruit.replaceKey("/FT", QPDFObjectHandle::newName("/Ch"));
    fruit.replaceKey(
        "/Opt", QPDFObjectHandle::newArray({strings({"a", "Apple"}), strings({"b", "Banana"})}));

    QPDFObjectHandle city = text_field(pdf, pages[1], "city", 72, 700, 372, 724);

    p1.replaceKey("/Annots", QPDFObjectHandle::newArray({name, code, ref, notes, agree, radios[0],
                                                         radios[1], colour, fruit}));
    pages[1].replaceKey("/Annots", QPDFObjectHandle::newArray({city}));

    QPDFObjectHandle acroform = QPDFObjectHandle::newDictionary();
    acroform.replaceKey("/Fields", QPDFObjectHandle::newArray(
                                       {name, code, ref, notes, agree, size, colour, fruit, city}));
    acroform.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    acroform.replaceKey("/DR",
                        QPDFObjectHandle::newDictionary(
                            {{"/Font", QPDFObjectHandle::newDictionary({{"/Helv", font}})}}));
    // Adds a calculate action to name that sets its value to 2, and lists name in /CO, the
    // calculation order.
    if (with_scripts) {
        QPDFObjectHandle script = QPDFObjectHandle::newDictionary();
        script.replaceKey("/S", QPDFObjectHandle::newName("/JavaScript"));
        script.replaceKey("/JS", QPDFObjectHandle::newString("event.value = 1 + 1;"));
        name.replaceKey("/AA", QPDFObjectHandle::newDictionary({{"/C", script}}));
        acroform.replaceKey("/CO", QPDFObjectHandle::newArray({name}));
    }
    pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroform));
    // Pages are added after the form is attached, in order, so the first page is the one with most
    // fields.
    for (QPDFObjectHandle& page : pages)
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return pdf_bytes(pdf);
}

// Replaces any existing file; returns false when it cannot be opened, when fewer bytes are written
// than given, or when flushing fails.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (file.write(bytes) != bytes.size()) return false;
    return file.flush();
}

}  // namespace lumbrel::fixtures

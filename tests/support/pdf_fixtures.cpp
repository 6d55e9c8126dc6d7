#include "pdf_fixtures.h"

#ifndef POINTERHOLDER_TRANSITION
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
    if (std::floor(value) == value && std::fabs(value) < 1e9) {
        return QPDFObjectHandle::newInteger(static_cast<long long>(value));
    }
    return QPDFObjectHandle::newReal(value, 4, true);
}

QPDFObjectHandle box(double x0, double y0, double x1, double y1) {
    return QPDFObjectHandle::newArray({number(x0), number(y0), number(x1), number(y1)});
}

// Decimal text for a content stream.
std::string num_text(double value) {
    return QString::number(value, 'f', 4).toStdString();
}

std::string colour_text(const QColor& colour) {
    return num_text(colour.redF()) + " " + num_text(colour.greenF()) + " " +
           num_text(colour.blueF());
}

QPDFObjectHandle helvetica(QPDF& pdf) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
}

}  // namespace

QByteArray pdf_bytes(QPDF& pdf) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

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
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", box(x0, y0, x0 + w, y0 + h));
        if (spec.crop) {
            const QRectF& c = *spec.crop;
            page.replaceKey("/CropBox", box(c.x(), c.y(), c.x() + c.width(), c.y() + c.height()));
        }
        if (spec.rotate != 0) {
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(spec.rotate));
        }
        if (spec.user_unit != 1) page.replaceKey("/UserUnit", number(spec.user_unit));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", pdf.newStream(content));
        doc.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    return pdf_bytes(pdf);
}

QByteArray make_pages(int count) {
    return make_pdf(std::vector<PageSpec>(static_cast<size_t>(std::max(count, 0))));
}

QByteArray encrypt(const QByteArray& pdf, const QString& user_password,
                   const QString& owner_password) {
    QPDF in;
    in.setSuppressWarnings(true);
    in.processMemoryFile("fixture", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFWriter writer(in);
    writer.setOutputMemory();
    writer.setStaticID(true);
    const std::string user = user_password.toStdString();
    const std::string owner = owner_password.toStdString();
    writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, true, true, true, true,
                                     true, qpdf_r3p_full, true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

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
    acroform.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    acroform.replaceKey("/DR",
                        QPDFObjectHandle::newDictionary(
                            {{"/Font", QPDFObjectHandle::newDictionary({{"/Helv", font}})}}));
    if (need_appearances) {
        acroform.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    }
    pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroform));

    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return pdf_bytes(pdf);
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (file.write(bytes) != bytes.size()) return false;
    return file.flush();
}

}  // namespace lumbrel::fixtures

// Changes written after a document's own bytes: the file's bytes stay a
// prefix of the result, changed and new objects are found there by every
// reader, whether the file ends with a cross-reference table or stream.

#include <gtest/gtest.h>

#include "output/appended_update.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QImage>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>

#include "external_tools.h"
#include "pdf_fixtures.h"
#include "view/checked_open.h"

namespace lumbrel {
namespace {

using tools::PdfFile;
using tools::run;

// Two plain pages, written with or without object streams (and so ending
// with a cross-reference stream or a table).
QByteArray two_pages(bool object_streams) {
    const QByteArray plain = fixtures::make_pages(2);
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("plain", plain.constData(), static_cast<size_t>(plain.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(object_streams ? qpdf_o_generate : qpdf_o_disable);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// The second page's own content, then a red square over (100, 100)-(200, 200)
// in points from its bottom-left corner, drawn by a new stream; the first
// page turned a quarter.
QByteArray updated(const QByteArray& source) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("source", source.constData(), static_cast<size_t>(source.size()));
    const int highest = highest_object_number(pdf);
    const auto before = object_snapshot(pdf);
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    pages[0].getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    pages[1].addPageContents(QPDFObjectHandle::newStream(&pdf, "q 1 0 0 rg 100 100 100 100 re f Q"),
                             false);
    return appended_update(source, pdf, changed_since(pdf, before), highest);
}

TEST(AppendedUpdate, ReadersFindTheChangesAfterTheFile) {
    for (const bool object_streams : {false, true}) {
        SCOPED_TRACE(object_streams ? "cross-reference stream" : "cross-reference table");
        const QByteArray source = two_pages(object_streams);
        ASSERT_EQ(source.contains("/ObjStm"), object_streams);
        const QByteArray result = updated(source);
        EXPECT_TRUE(result.startsWith(source));
        // The update's own section is of the file's kind.
        const QByteArray update = result.mid(source.size());
        EXPECT_EQ(update.contains("\nxref\n"), !object_streams);
        EXPECT_EQ(update.contains("/XRef"), object_streams);

        PdfFile file(result);
        const tools::ToolRun check =
            run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()});
        EXPECT_EQ(check.exit_code, 0) << check.out.toStdString() << check.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run(QStringLiteral("pdfinfo"),
                                          {QStringLiteral("-f"), QStringLiteral("1"),
                                           QStringLiteral("-l"), QStringLiteral("2"), file.path()})
                                          .out)
                        .contains(QRegularExpression(QStringLiteral("Page +1 rot: +90\\n"))));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("2"),
             QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), file.path(), file.scratch(QStringLiteral("page"))});
        const QImage page(file.scratch(QStringLiteral("page.png")));
        ASSERT_FALSE(page.isNull());
        const int h = page.height();
        EXPECT_EQ(QColor(page.pixel(150, h - 150)), QColor(Qt::red));
        EXPECT_NE(QColor(page.pixel(50, h - 50)), QColor(Qt::red));
        EXPECT_NE(QColor(page.pixel(250, h - 250)), QColor(Qt::red));

        // The rendering engine reads it so too.
        const CheckedOpen opened = open_checked(result, QString());
        ASSERT_TRUE(opened.document);
        EXPECT_EQ(opened.document->sizes, (std::vector<QSizeF>{{792, 612}, {612, 792}}));
        EXPECT_FALSE(opened.document->repaired);

        // A second update goes after the first.
        const QByteArray twice = updated(result);
        EXPECT_TRUE(twice.startsWith(result));
        PdfFile again(twice);
        EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), again.path()}).exit_code,
                  0);
    }
}

// Bytes whose offsets cannot be trusted get no update.
TEST(AppendedUpdate, RefusesFilesItCannotFollow) {
    const QByteArray source = two_pages(false);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray no_startxref = source;
    no_startxref.replace("startxref", "startxreF");
    for (const Case& c : {Case{"something before the header", "junk\n" + source},
                          Case{"no startxref", no_startxref}}) {
        SCOPED_TRACE(c.name);
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("c", c.bytes.constData(), static_cast<size_t>(c.bytes.size()));
        EXPECT_THROW(appended_update(c.bytes, pdf, {}, highest_object_number(pdf)),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace lumbrel

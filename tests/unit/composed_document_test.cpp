// A marked copy is the whole document plus the marks: everything around
// the pages is kept, a protected document stays protected, and the marks
// show at their place and size on pages whose own content is broken, that
// have a /UserUnit, or that are too small for the drawing library. Each
// copy is looked at with real readers: qpdf, pdfinfo and pdftoppm.

#include <gtest/gtest.h>

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "document_fixtures.h"
#include "external_tools.h"
#include "markup/fonts.h"
#include "markup/markup_record.h"
#include "output/composer.h"
#include "output/page_count_check.h"
#include "pdf_fixtures.h"
#include "view/checked_open.h"

namespace lumbrel {
namespace {

using fixtures::PageSpec;
using tools::PdfFile;
using tools::qpdf_check;
using tools::run;
using tools::ToolRun;
using tools::with_password;

QJsonObject qpdf_json(const QByteArray& pdf, const QString& password = {}) {
    PdfFile file(pdf);
    const ToolRun json = run(QStringLiteral("qpdf"),
                             with_password({QStringLiteral("--json"), file.path()}, password));
    EXPECT_EQ(json.exit_code, 0) << json.err.toStdString();
    return QJsonDocument::fromJson(json.out).object();
}

QString pdfinfo_field(const QByteArray& pdf, const QString& field, const QString& password = {}) {
    PdfFile file(pdf);
    QStringList args = {file.path()};
    if (!password.isEmpty()) args = {QStringLiteral("-upw"), password, file.path()};
    for (const QString& line :
         QString::fromUtf8(run(QStringLiteral("pdfinfo"), args).out).split('\n')) {
        if (line.startsWith(field + QLatin1Char(':'))) return line.mid(field.size() + 1).trimmed();
    }
    return QString();
}

// Page `page` (from 0) by pdftoppm at `dpi`, the page as shown.
QImage render(const QByteArray& pdf, int page, double dpi, const QString& password = {}) {
    PdfFile file(pdf);
    const QString n = QString::number(page + 1);
    QStringList args = {QStringLiteral("-png"),
                        QStringLiteral("-singlefile"),
                        QStringLiteral("-cropbox"),
                        QStringLiteral("-r"),
                        QString::number(dpi),
                        QStringLiteral("-f"),
                        n,
                        QStringLiteral("-l"),
                        n};
    if (!password.isEmpty())
        args << QStringLiteral("-opw") << password << QStringLiteral("-upw") << password;
    const QString prefix = file.scratch(QStringLiteral("page"));
    args << file.path() << prefix;
    run(QStringLiteral("pdftoppm"), args);
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool close_to(QRgb pixel, const QColor& colour, int tolerance = 40) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

const QColor BLUE(0, 0, 255);

// An opaque filled box over `box` (points from the page's top-left corner):
// its colour shows as it is, whatever lies under it.
MarkupRecord filled_box(int page, QRectF box, const char* fill = "#0000FF") {
    MarkupRecord r;
    r.kind = MarkKind::Rect;
    r.page = page;
    r.x = box.x();
    r.y = box.y();
    r.w = box.width();
    r.h = box.height();
    r.colour = QString::fromLatin1(fill);  // its outline in the same colour,
    r.line = 0.01;                         // and too thin to spill over on tiny pages
    r.fill = QString::fromLatin1(fill);
    return r;
}

ComposedPdf compose(const QByteArray& pdf, const std::vector<MarkupRecord>& marks,
                    const QString& password = {}) {
    return composed_pdf(pdf, password, marks, FontRegistry());
}

// ---- Everything around the pages -----------------------------------------

// Titles of the outline, depth first.
void outline_titles(const QJsonArray& items, QStringList* titles) {
    for (const QJsonValue& item : items) {
        titles->append(item.toObject().value(QStringLiteral("title")).toString());
        outline_titles(item.toObject().value(QStringLiteral("kids")).toArray(), titles);
    }
}

struct DocumentParts {
    QStringList outline;
    QStringList fields;       // full name = value
    QStringList attachments;  // names
    QStringList labels;       // index: label dictionary
    bool need_appearances = false;
};

DocumentParts parts_of(const QByteArray& pdf, const QString& password = {}) {
    const QJsonObject json = qpdf_json(pdf, password);
    DocumentParts parts;
    outline_titles(json.value(QStringLiteral("outlines")).toArray(), &parts.outline);
    const QJsonObject acroform = json.value(QStringLiteral("acroform")).toObject();
    parts.need_appearances = acroform.value(QStringLiteral("needappearances")).toBool();
    for (const QJsonValue& field : acroform.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = field.toObject();
        // qpdf marks text values "u:".
        QString value = f.value(QStringLiteral("value")).toVariant().toString();
        if (value.startsWith(QStringLiteral("u:"))) value = value.mid(2);
        parts.fields << f.value(QStringLiteral("fullname")).toString() + QStringLiteral(" = ") +
                            value;
    }
    parts.attachments = json.value(QStringLiteral("attachments")).toObject().keys();
    for (const QJsonValue& label : json.value(QStringLiteral("pagelabels")).toArray()) {
        const QJsonObject l = label.toObject();
        parts.labels << QString::number(l.value(QStringLiteral("index")).toInt()) +
                            QStringLiteral(": ") +
                            QString::fromUtf8(
                                QJsonDocument(l.value(QStringLiteral("label")).toObject())
                                    .toJson(QJsonDocument::Compact));
    }
    return parts;
}

// Where every link and outline entry of the document goes: the page number
// (from 1) of each destination, named ones looked up; 0 for one that is
// not a page of the document.
std::vector<int> destinations(const QByteArray& pdf) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    auto page_of = [&](QPDFObjectHandle dest) {
        if (dest.isString()) {
            QPDFObjectHandle names = doc.getRoot().getKey("/Names").getKey("/Dests");
            QPDFObjectHandle found;
            if (!names.isDictionary() ||
                !QPDFNameTreeObjectHelper(names, doc).findObject(dest.getUTF8Value(), found))
                return 0;
            dest = found.isDictionary() ? found.getKey("/D") : found;
        }
        if (!dest.isArray() || dest.getArrayNItems() < 1) return 0;
        const QPDFObjectHandle target = dest.getArrayItem(0);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (target.isIndirect() && pages[i].getObjectHandle().getObjGen() == target.getObjGen())
                return static_cast<int>(i + 1);
        }
        return 0;
    };
    std::vector<int> found;
    for (QPDFPageObjectHelper& page : pages) {
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle annot = annots.getArrayItem(i);
            if (annot.getKey("/Subtype").isNameAndEquals("/Link"))
                found.push_back(page_of(annot.getKey("/Dest")));
        }
    }
    QPDFObjectHandle item = doc.getRoot().getKey("/Outlines").getKey("/First");
    for (int guard = 0; item.isDictionary() && guard < 100; ++guard) {
        found.push_back(page_of(item.getKey("/Dest")));
        item = item.getKey("/Next");
    }
    return found;
}

TEST(ComposedDocument, KeepsEverythingAroundThePages) {
    const QByteArray source = fixtures::rich_document();
    const ComposedPdf result = compose(
        source, {filled_box(0, QRectF(100, 300, 120, 40)), filled_box(2, QRectF(50, 50, 60, 30))});
    ASSERT_FALSE(result.failed()) << result.error.toStdString();
    const QByteArray& copy = result.bytes;
    EXPECT_EQ(qpdf_check(copy), 0);

    const DocumentParts before = parts_of(source);
    const DocumentParts after = parts_of(copy);
    EXPECT_EQ(before.outline,
              (QStringList{QStringLiteral("Chapter two"), QStringLiteral("Appendix")}));
    EXPECT_EQ(after.outline, before.outline);
    EXPECT_EQ(before.fields, QStringList{QStringLiteral("city = Lisbon")});
    EXPECT_EQ(after.fields, before.fields);
    EXPECT_EQ(before.attachments, QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(after.attachments, before.attachments);
    EXPECT_EQ(before.labels.size(), 2);
    EXPECT_EQ(after.labels, before.labels);

    // Links on page 1 to page 3 and to the named destination on page 2,
    // the outline to page 2 and page 4: all still land on their pages.
    EXPECT_EQ(destinations(source), (std::vector<int>{3, 2, 2, 4}));
    EXPECT_EQ(destinations(copy), destinations(source));

    EXPECT_EQ(pdfinfo_field(copy, QStringLiteral("Title")), QStringLiteral("Quarterly report"));
    EXPECT_EQ(pdfinfo_field(copy, QStringLiteral("Author")), QStringLiteral("Ana Lima"));
    EXPECT_EQ(pdfinfo_field(copy, QStringLiteral("Metadata Stream")), QStringLiteral("yes"));
    EXPECT_EQ(pdfinfo_field(copy, QStringLiteral("Pages")), QStringLiteral("4"));
    PdfFile file(copy);
    const ToolRun attachment =
        run(QStringLiteral("qpdf"), {QStringLiteral("--show-attachment=notes.txt"), file.path()});
    EXPECT_EQ(attachment.out, QByteArray("attached notes"));
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("copy", copy.constData(), static_cast<size_t>(copy.size()));
    EXPECT_EQ(doc.getRoot().getKey("/Lang").getUTF8Value(), "en-GB");
    EXPECT_TRUE(doc.getRoot().getKey("/OpenAction").isArray());
    EXPECT_TRUE(doc.getRoot().getKey("/PageMode").isNameAndEquals("/UseOutlines"));

    // The marks are there, on their pages; the form field still shows.
    const QImage first = render(copy, 0, 72);
    EXPECT_TRUE(close_to(first.pixel(160, 320), BLUE));
    const QImage third = render(copy, 2, 72);
    EXPECT_TRUE(close_to(third.pixel(80, 65), BLUE));
}

TEST(ComposedDocument, KeepsAFormFillableWithOrWithoutAppearances) {
    for (bool appearance : {true, false}) {
        SCOPED_TRACE(appearance ? "with appearance" : "without appearance");
        const QByteArray source = fixtures::make_form_pdf(appearance, !appearance);
        const ComposedPdf result = compose(source, {filled_box(0, QRectF(72, 400, 100, 30))});
        ASSERT_FALSE(result.failed()) << result.error.toStdString();
        EXPECT_EQ(qpdf_check(result.bytes), 0);
        const DocumentParts before = parts_of(source);
        const DocumentParts after = parts_of(result.bytes);
        EXPECT_EQ(after.fields, QStringList{QStringLiteral("greeting = Hello form")});
        EXPECT_EQ(after.fields, before.fields);
        EXPECT_EQ(after.need_appearances, before.need_appearances);
    }
}

// ---- Protection --------------------------------------------------------------

struct ProtectionCase {
    const char* name;
    QByteArray (*encrypt)(const QByteArray&, const QString&, const QString&);
    QString user_password;
    QString opened_with;
};

void PrintTo(const ProtectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposedProtection : public ::testing::TestWithParam<ProtectionCase> {};

// The copy needs the same password, keeps the same permissions, and opens
// in other readers with it.
TEST_P(ComposedProtection, CopyStaysProtectedWithTheSamePassword) {
    const ProtectionCase& c = GetParam();
    const QByteArray source =
        c.encrypt(fixtures::make_pages(2), c.user_password, QStringLiteral("owner-secret"));
    const ComposedPdf result =
        compose(source, {filled_box(1, QRectF(100, 100, 100, 40))}, c.opened_with);
    ASSERT_FALSE(result.failed()) << result.error.toStdString();
    EXPECT_EQ(qpdf_check(result.bytes, c.opened_with), 0);

    PdfFile before(source);
    PdfFile after(result.bytes);
    // --requires-password: 0 when a password is needed, 2 when not.
    EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--requires-password"), after.path()})
                  .exit_code,
              run(QStringLiteral("qpdf"), {QStringLiteral("--requires-password"), before.path()})
                  .exit_code);
    const QStringList show = {QStringLiteral("--show-encryption")};
    const ToolRun source_encryption = run(
        QStringLiteral("qpdf"), with_password(show + QStringList{before.path()}, c.opened_with));
    const ToolRun copy_encryption =
        run(QStringLiteral("qpdf"), with_password(show + QStringList{after.path()}, c.opened_with));
    EXPECT_EQ(copy_encryption.out, source_encryption.out);
    EXPECT_TRUE(copy_encryption.out.contains("R = ")) << copy_encryption.out.toStdString();

    EXPECT_EQ(pdf_page_count(result.bytes, c.opened_with), std::optional<std::size_t>(2));
    const QImage page = render(result.bytes, 1, 72, c.opened_with);
    EXPECT_TRUE(close_to(page.pixel(150, 120), BLUE));
}

QByteArray r6(const QByteArray& pdf, const QString& user, const QString& owner) {
    return fixtures::encrypt(pdf, user, owner);
}

QByteArray r4(const QByteArray& pdf, const QString& user, const QString& owner) {
    return fixtures::encrypt_r4(pdf, user, owner);
}

INSTANTIATE_TEST_SUITE_P(
    ComposedDocument, ComposedProtection,
    ::testing::Values(ProtectionCase{"aes256_r6_user_password", r6, QStringLiteral("secret"),
                                     QStringLiteral("secret")},
                      ProtectionCase{"aes128_r4_user_password", r4, QStringLiteral("secret"),
                                     QStringLiteral("secret")},
                      ProtectionCase{"r6_opened_with_owner_password", r6, QStringLiteral("secret"),
                                     QStringLiteral("owner-secret")},
                      ProtectionCase{"r6_permissions_only", r6, QString(), QString()},
                      ProtectionCase{"r4_permissions_only", r4, QString(), QString()}),
    [](const ::testing::TestParamInfo<ProtectionCase>& info) {
        return std::string(info.param.name);
    });

// The pages of a file whose attachments alone are encrypted show without
// a password, and take the marks without it too, whatever password is
// given: the copy is the file with the marks written after it, so the
// attachment keeps its encrypted bytes, its object number and its
// password, and the pages still need none. Opened again, the copy gives
// the marks back to edit, and keeps the attachment so too.
TEST(ComposedDocument, AttachmentsOnlyEncryptionNeedsNoPassword) {
    const QByteArray source = fixtures::attachments_only_encrypted(QStringLiteral("files-pw"));
    const CheckedOpen opened = open_checked(source, QString());
    ASSERT_TRUE(opened.document) << "the pages open without a password";
    EXPECT_EQ(opened.document->sizes.size(), 1u);

    auto attachment_of = [](const QByteArray& pdf, const QString& password) {
        PdfFile file(pdf);
        QStringList args = {QStringLiteral("--show-attachment=secret.txt"), file.path()};
        if (!password.isEmpty()) args.prepend(QStringLiteral("--password=") + password);
        return run(QStringLiteral("qpdf"), args);
    };
    const ToolRun original = attachment_of(source, QStringLiteral("files-pw"));
    ASSERT_EQ(original.exit_code, 0);
    ASSERT_EQ(fixtures::decrypted_attachment(source, QStringLiteral("files-pw")),
              std::string(fixtures::SECRET_ATTACHMENT_TEXT));

    const std::vector<MarkupRecord> marks = {filled_box(0, QRectF(100, 100, 100, 40))};
    for (const QString& password :
         {QString(), QStringLiteral("nope"), QStringLiteral("files-pw")}) {
        SCOPED_TRACE(password.toStdString());
        const ComposedPdf result = compose(source, marks, password);
        ASSERT_FALSE(result.failed()) << result.error.toStdString();
        EXPECT_FALSE(result.needs_password);
        EXPECT_TRUE(result.bytes.startsWith(source));
        EXPECT_GT(result.bytes.size(), source.size());
        EXPECT_EQ(qpdf_check(result.bytes, QStringLiteral("files-pw")), 0);
        // The attachment is still there, still encrypted with its password.
        EXPECT_EQ(attachment_of(result.bytes, QStringLiteral("files-pw")).out, original.out);
        EXPECT_EQ(fixtures::decrypted_attachment(result.bytes, QStringLiteral("files-pw")),
                  std::string(fixtures::SECRET_ATTACHMENT_TEXT));
        EXPECT_NE(fixtures::decrypted_attachment(result.bytes, QStringLiteral("nope")),
                  std::string(fixtures::SECRET_ATTACHMENT_TEXT));
        // The marks show without the password.
        const QImage page = render(result.bytes, 0, 72);
        EXPECT_TRUE(close_to(page.pixel(150, 120), BLUE));
        EXPECT_FALSE(close_to(page.pixel(50, 50), BLUE));
        // The copy opens here again, without a password, and gives its
        // marks back to edit; what is left keeps the attachment.
        const CheckedOpen again =
            open_checked(result.bytes, QString(), EngineFallback::Refuse, MarkTaking::TakeBack);
        ASSERT_TRUE(again.document);
        EXPECT_EQ(again.document->sizes, opened.document->sizes);
        ASSERT_EQ(again.document->editable_marks.size(), 1u);
        EXPECT_EQ(again.document->editable_marks[0].x, marks[0].x);
        EXPECT_EQ(again.document->pages_with_fixed_marks, 0);
        const QByteArray& taken = again.document->bytes;
        EXPECT_TRUE(taken.startsWith(result.bytes));
        EXPECT_FALSE(close_to(render(taken, 0, 72).pixel(150, 120), BLUE));
        EXPECT_EQ(fixtures::decrypted_attachment(taken, QStringLiteral("files-pw")),
                  std::string(fixtures::SECRET_ATTACHMENT_TEXT));
    }
}

// ---- Marks that show, at their size ------------------------------------------

struct MarkPageCase {
    const char* name;
    PageSpec page;
    bool clean;  // the source passes qpdf --check without warnings
};

void PrintTo(const MarkPageCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposedMarks : public ::testing::TestWithParam<MarkPageCase> {};

// Each page of the table sits next to a letter page. A filled box over the
// middle of the page as the viewer shows it (sizes from the checked
// opening, /UserUnit applied) must be found there in pdftoppm's rendering,
// at its size, and the letter page's mark too.
TEST_P(ComposedMarks, ShowAtTheirPlaceAndSize) {
    const MarkPageCase& c = GetParam();
    PageSpec letter;
    letter.fill = QColor(230, 230, 230);
    const QByteArray source = fixtures::make_pdf({letter, c.page});
    const CheckedOpen opened = open_checked(source, QString());
    ASSERT_TRUE(opened.document);
    const QSizeF shown = opened.document->sizes.at(1);
    EXPECT_NEAR(shown.width(), c.page.width * c.page.user_unit, 0.01);
    EXPECT_NEAR(shown.height(), c.page.height * c.page.user_unit, 0.01);

    // The mark covers the middle half of the page across and down.
    const QRectF mark(shown.width() * 0.25, shown.height() * 0.25, shown.width() * 0.5,
                      shown.height() * 0.5);
    const ComposedPdf result =
        compose(source, {filled_box(0, QRectF(100, 100, 50, 50)), filled_box(1, mark)});
    ASSERT_FALSE(result.failed()) << result.error.toStdString();
    EXPECT_TRUE(result.unmarked_pages.empty());
    if (c.clean)
        EXPECT_EQ(qpdf_check(result.bytes), 0);
    else
        EXPECT_NE(qpdf_check(result.bytes), 2);

    EXPECT_TRUE(close_to(render(result.bytes, 0, 72).pixel(125, 125), BLUE));
    // Rendered at least 120 pixels across its narrow side (at most 3000
    // along the other), whatever the page's size; poppler may or may not
    // take the unit in, so the rendering is measured in fractions of the
    // page.
    const double dpi = 72 * std::min(120 / std::min(c.page.width, c.page.height),
                                     3000 / std::max(c.page.width, c.page.height));
    const QImage image = render(result.bytes, 1, dpi);
    ASSERT_FALSE(image.isNull());
    auto at = [&](double fx, double fy) {
        return image.pixel(std::min(image.width() - 1, int(fx * image.width())),
                           std::min(image.height() - 1, int(fy * image.height())));
    };
    for (double f : {0.3, 0.5, 0.7}) {
        EXPECT_TRUE(close_to(at(f, 0.5), BLUE)) << "across at " << f;
        EXPECT_TRUE(close_to(at(0.5, f), BLUE)) << "down at " << f;
    }
    for (double f : {0.15, 0.85}) {
        EXPECT_FALSE(close_to(at(f, 0.5), BLUE)) << "across at " << f;
        EXPECT_FALSE(close_to(at(0.5, f), BLUE)) << "down at " << f;
    }
}

PageSpec sized(double w, double h, double unit = 1) {
    PageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.user_unit = unit;
    spec.fill = QColor(230, 230, 230);
    return spec;
}

PageSpec ending_with(const std::string& tail) {
    PageSpec spec = sized(300, 400);
    spec.content_tail = tail;
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    ComposedDocument, ComposedMarks,
    ::testing::Values(
        MarkPageCase{"content_ends_inside_an_array", ending_with("[ (unfinished) 1 2"), false},
        MarkPageCase{"content_ends_inside_a_dictionary", ending_with("<< /Key /Value /Other"),
                     false},
        MarkPageCase{"content_ends_inside_nested_objects", ending_with("[ << /A [ 1 2"), false},
        MarkPageCase{"content_ends_inside_an_inline_image",
                     ending_with("q 10 0 0 10 20 20 cm BI /W 4 /H 4 /CS /G /BPC 8 ID \x01\x02\x03"),
                     false},
        MarkPageCase{"content_ends_inside_an_inline_image_dictionary",
                     ending_with("BI /W 4 /H 4 /CS"), false},
        MarkPageCase{"content_ends_inside_a_string", ending_with("BT (never (closed) ET"), false},
        MarkPageCase{"content_leaves_the_state_changed", ending_with("q 0 0 1 0 k 3 0 0 3 0 0 cm"),
                     true},
        MarkPageCase{"user_unit_1", sized(300, 400, 1), true},
        MarkPageCase{"user_unit_1_5", sized(300, 400, 1.5), true},
        MarkPageCase{"user_unit_2", sized(300, 400, 2), true},
        MarkPageCase{"one_point_page", sized(1, 1), true},
        MarkPageCase{"two_point_page", sized(2, 2), true},
        MarkPageCase{"three_point_page", sized(3, 3), true},
        MarkPageCase{"one_by_two_hundred_points", sized(1, 200), true},
        MarkPageCase{"large_page_with_user_unit", sized(10000, 8000, 2), true}),
    [](const ::testing::TestParamInfo<MarkPageCase>& info) {
        return std::string(info.param.name);
    });

// A page no drawing can fit (far longer than it is wide) keeps its content
// and goes without its marks; every other page has its own, and the
// warning names the page.
TEST(ComposedDocument, APageTooLongToDrawOnIsLeftAsItWas) {
    PageSpec letter;
    letter.fill = QColor(230, 230, 230);
    const QByteArray source = fixtures::make_pdf({letter, sized(2, 14400), letter});
    const ComposedPdf result = compose(
        source, {filled_box(0, QRectF(100, 100, 50, 50)), filled_box(1, QRectF(0, 10, 2, 100)),
                 filled_box(2, QRectF(100, 100, 50, 50))});
    ASSERT_FALSE(result.failed()) << result.error.toStdString();
    EXPECT_EQ(result.unmarked_pages, std::vector<int>{1});
    EXPECT_EQ(qpdf_check(result.bytes), 0);
    EXPECT_TRUE(close_to(render(result.bytes, 0, 72).pixel(125, 125), BLUE));
    EXPECT_TRUE(close_to(render(result.bytes, 2, 72).pixel(125, 125), BLUE));
    EXPECT_EQ(
        unmarked_pages_warning(OutputAction::Print, result.unmarked_pages),
        QStringLiteral("Your mark-ups on page 2 could not be drawn there: the page is too small "
                       "or too long to draw on. The PDF was printed without them; every other "
                       "page has its mark-ups."));
    EXPECT_EQ(
        unmarked_pages_warning(OutputAction::Save, {1, 4, 6}),
        QStringLiteral("Your mark-ups on pages 2, 5 and 7 could not be drawn there: the page is "
                       "too small or too long to draw on. The PDF was saved without them; every "
                       "other page has its mark-ups."));
}

// ---- What the engine is given --------------------------------------------------

// A grey image in a one-channel ICC space draws in the engine's copy, which
// both the page view and print use; the document's bytes stay as they were.
TEST(EngineCopy, GreyImagesWithOneChannelProfilesDraw) {
    for (bool indirect : {false, true}) {
        SCOPED_TRACE(indirect ? "colour space by reference" : "colour space in the image");
        const QByteArray source = fixtures::grey_icc_image(indirect);
        CheckedOpen opened = open_checked(source, QString());
        ASSERT_TRUE(opened.document);
        EXPECT_EQ(opened.document->bytes, source);
        EXPECT_NE(opened.document->engine->bytes(), source);
        const QImage page = opened.document->engine->render(0, QSize(612, 792));
        // The image covers (100, 100)-(300, 300) from the bottom-left.
        const QRgb middle = page.pixel(200, 792 - 200);
        EXPECT_LT(qGray(middle), 120) << "grey " << qGray(middle);
        EXPECT_GT(qGray(page.pixel(50, 50)), 240);
        // The profile is still in the document itself.
        EXPECT_TRUE(source.contains("/ICCBased"));
    }
}

}  // namespace
}  // namespace lumbrel

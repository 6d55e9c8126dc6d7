// A copy the program writes keeps its marks as the program's own page data
// besides burning them in: opening it here gives them back to edit, saving
// it again draws each mark once, and a page another program changed since
// keeps its marks burned in. Copies are looked at with qpdf and pdftoppm.

#include <gtest/gtest.h>

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_document.h"
#include "engine_fixture.h"
#include "external_tools.h"
#include "markup/fonts.h"
#include "markup/markup_record.h"
#include "output/composer.h"
#include "output/editable_marks.h"
#include "pdf_fixtures.h"
#include "view/checked_open.h"

namespace lumbrel {
namespace {

using fixtures::PageSpec;
using tools::PdfFile;
using tools::qpdf_check;
using tools::run;
using tools::with_password;

// Page `page` (from 0) by pdftoppm at 72 dpi, the page as shown.
QImage render(const QByteArray& pdf, int page, const QString& password = {}) {
    PdfFile file(pdf);
    const QString n = QString::number(page + 1);
    QStringList args = {QStringLiteral("-png"),
                        QStringLiteral("-singlefile"),
                        QStringLiteral("-cropbox"),
                        QStringLiteral("-r"),
                        QStringLiteral("72"),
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

// Whether the middle of a box given in fractions of the page shows blue:
// the marks are opaque blue boxes, the pages red or white.
bool blue_at(const QImage& image, QRectF fractions) {
    if (image.isNull()) return false;
    const QPointF middle = fractions.center();
    const QRgb pixel = image.pixel(std::min(image.width() - 1, int(middle.x() * image.width())),
                                   std::min(image.height() - 1, int(middle.y() * image.height())));
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// An opaque blue box over `fractions` of a page of `shown` size (points).
MarkupRecord blue_box(int page, QSizeF shown, QRectF fractions) {
    MarkupRecord r;
    r.kind = MarkKind::Rect;
    r.page = page;
    r.x = fractions.x() * shown.width();
    r.y = fractions.y() * shown.height();
    r.w = fractions.width() * shown.width();
    r.h = fractions.height() * shown.height();
    r.colour = QStringLiteral("#0000FF");
    r.fill = QStringLiteral("#0000FF");
    r.line = 0.5;
    return r;
}

MarkupRecord note(int page, const QString& text) {
    MarkupRecord r;
    r.kind = MarkKind::Text;
    r.page = page;
    r.x = 72;
    r.y = 90;
    r.text = text;
    r.bold = true;
    return r;
}

MarkupRecord ink(int page) {
    MarkupRecord r;
    r.kind = MarkKind::Ink;
    r.page = page;
    r.colour = QStringLiteral("#008000");
    r.points = {QPointF(100, 300), QPointF(140.25, 320.5), QPointF(180, 290)};
    return r;
}

QByteArray compose(const QByteArray& pdf, const std::vector<MarkupRecord>& marks,
                   const QString& password = {}) {
    const ComposedPdf composed = composed_pdf(pdf, password, marks, FontRegistry());
    EXPECT_FALSE(composed.failed()) << composed.error.toStdString();
    return composed.bytes;
}

// The copy opened as the window opens a file.
CheckedDocument open_here(const QByteArray& pdf, const QString& password = {}) {
    CheckedOpen opened = open_checked(pdf, password, EngineFallback::Refuse, MarkTaking::TakeBack);
    EXPECT_TRUE(opened.document);
    return opened.document ? std::move(*opened.document) : CheckedDocument{};
}

std::vector<QSizeF> shown_sizes(const QByteArray& pdf, const QString& password = {}) {
    const CheckedOpen opened = open_checked(pdf, password);
    EXPECT_TRUE(opened.document);
    return opened.document ? opened.document->sizes : std::vector<QSizeF>{};
}

// The document changed with QPDF, as another program would change it.
QByteArray changed(const QByteArray& pdf, const std::function<void(QPDF&)>& change) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()));
    change(doc);
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// The document written anew by QPDF with its objects packed into object
// streams, its page dictionaries among them.
QByteArray packed(const QByteArray& pdf) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

QPDFObjectHandle page_dict(QPDF& doc, int page) {
    return QPDFPageDocumentHelper(doc)
        .getAllPages()
        .at(static_cast<size_t>(page))
        .getObjectHandle();
}

// The program's entry on each page, and each page's count of content
// streams.
struct PageData {
    std::vector<bool> entries;
    std::vector<int> content_streams;
};

PageData page_data(const QByteArray& pdf, const QString& password = {}) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    const std::string pw = password.toStdString();
    doc.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()), pw.c_str());
    PageData data;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        QPDFObjectHandle pieces = dict.getKey("/PieceInfo");
        data.entries.push_back(pieces.isDictionary() && pieces.hasKey(MARKS_PIECE_KEY));
        QPDFObjectHandle contents = dict.getKey("/Contents");
        data.content_streams.push_back(contents.isArray() ? contents.getArrayNItems() : 1);
    }
    return data;
}

// ---- Round trip ------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    PageSpec page;
    QString password;
    bool clean = true;  // the page's own content is sound
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class EditableRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

const QRectF FIRST_PLACE(0.1, 0.15, 0.25, 0.2);
const QRectF SECOND_PLACE(0.6, 0.6, 0.25, 0.2);

// Marks on the table's page and on a letter page: burned into the first
// copy, they come back as the same records; one moved and saved again,
// each shows once, at its new place only, and the page's content does not
// grow with each round.
TEST_P(EditableRoundTrip, MarksComeBackAndAreDrawnOnceWhenSavedAgain) {
    const RoundTripCase& c = GetParam();
    PageSpec letter;
    letter.fill = QColor(230, 230, 230);
    QByteArray source = fixtures::make_pdf({c.page, letter});
    if (!c.password.isEmpty()) source = fixtures::encrypt(source, c.password);
    const std::vector<QSizeF> sizes = shown_sizes(source, c.password);
    ASSERT_EQ(sizes.size(), 2u);

    const std::vector<MarkupRecord> marks = {blue_box(0, sizes[0], FIRST_PLACE),
                                             note(1, QStringLiteral("Kept editable")), ink(1)};
    const QByteArray first = compose(source, marks, c.password);
    if (c.clean)
        EXPECT_EQ(qpdf_check(first, c.password), 0);
    else
        EXPECT_NE(qpdf_check(first, c.password), 2);
    // Other readers show the marks burned in.
    EXPECT_TRUE(blue_at(render(first, 0, c.password), FIRST_PLACE));
    EXPECT_EQ(page_data(first, c.password).entries, (std::vector<bool>{true, true}));

    // Opened here: the same records, and the document kept without them.
    const CheckedDocument opened = open_here(first, c.password);
    EXPECT_EQ(opened.editable_marks, marks);
    EXPECT_EQ(opened.pages_with_fixed_marks, 0);
    EXPECT_FALSE(blue_at(render(opened.bytes, 0, c.password), FIRST_PLACE));
    EXPECT_EQ(page_data(opened.bytes, c.password).entries, (std::vector<bool>{false, false}));
    if (!c.password.isEmpty()) {
        EXPECT_TRUE(open_checked(opened.bytes, QString()).needs_password);
    }

    // Moved and saved again: drawn at its new place alone.
    std::vector<MarkupRecord> moved = opened.editable_marks;
    moved[0].x = SECOND_PLACE.x() * sizes[0].width();
    moved[0].y = SECOND_PLACE.y() * sizes[0].height();
    const QByteArray second = compose(opened.bytes, moved, c.password);
    if (c.clean)
        EXPECT_EQ(qpdf_check(second, c.password), 0);
    else
        EXPECT_NE(qpdf_check(second, c.password), 2);
    const QImage page = render(second, 0, c.password);
    EXPECT_TRUE(blue_at(page, SECOND_PLACE));
    EXPECT_FALSE(blue_at(page, FIRST_PLACE));
    if (!c.password.isEmpty()) {
        EXPECT_TRUE(open_checked(second, QString()).needs_password);
    }

    const CheckedDocument again = open_here(second, c.password);
    EXPECT_EQ(again.editable_marks, moved);
    EXPECT_EQ(again.pages_with_fixed_marks, 0);
    EXPECT_EQ(page_data(again.bytes, c.password).content_streams,
              page_data(opened.bytes, c.password).content_streams);
}

PageSpec page_with(std::function<void(PageSpec&)> set) {
    PageSpec spec;
    spec.fill = QColor(220, 40, 40);
    set(spec);
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    EditableCopies, EditableRoundTrip,
    ::testing::Values(
        RoundTripCase{"plain", PageSpec{}, QString()},
        RoundTripCase{"rotated_90", page_with([](PageSpec& p) { p.rotate = 90; }), QString()},
        RoundTripCase{"rotated_270", page_with([](PageSpec& p) { p.rotate = -90; }), QString()},
        RoundTripCase{"cropped", page_with([](PageSpec& p) { p.crop = QRectF(50, 80, 400, 500); }),
                      QString()},
        RoundTripCase{"cropped_and_rotated", page_with([](PageSpec& p) {
                          p.crop = QRectF(50, 80, 400, 500);
                          p.rotate = 180;
                      }),
                      QString()},
        RoundTripCase{"user_unit_2", page_with([](PageSpec& p) {
                          p.width = 300;
                          p.height = 400;
                          p.user_unit = 2;
                      }),
                      QString()},
        RoundTripCase{"encrypted", PageSpec{}, QStringLiteral("user-pw")},
        RoundTripCase{"content_ends_inside_an_array",
                      page_with([](PageSpec& p) { p.content_tail = "[ (unfinished) 1 2"; }),
                      QString(), false},
        RoundTripCase{"content_ends_inside_an_inline_image", page_with([](PageSpec& p) {
                          p.content_tail =
                              "q 10 0 0 10 20 20 cm BI /W 4 /H 4 /CS /G /BPC 8 ID "
                              "\x01\x02\x03";
                      }),
                      QString(), false}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
        return std::string(info.param.name);
    });

// The engine process's opening (the window's road) gives the records back
// and keeps the document, and the copy it shows, without the marks.
TEST(EditableCopies, TheEngineOpeningGivesTheMarksBack) {
    const QByteArray source = fixtures::make_pages(2);
    const std::vector<QSizeF> sizes = shown_sizes(source);
    // Records come back page by page.
    const std::vector<MarkupRecord> marks = {note(0, QStringLiteral("On the first page")),
                                             blue_box(1, sizes[1], FIRST_PLACE)};
    const QByteArray copy = compose(source, marks);

    auto launcher = testing::test_engine_launcher();
    EngineOpening opening = EngineDocument::open(std::make_shared<EngineDocument>(launcher), copy,
                                                 QString(), MarkTaking::TakeBack);
    ASSERT_TRUE(opening.document);
    EXPECT_EQ(opening.document->editable_marks, marks);
    EXPECT_EQ(opening.document->pages_with_fixed_marks, 0);
    EXPECT_FALSE(blue_at(render(opening.document->bytes, 1), FIRST_PLACE));
    EXPECT_FALSE(blue_at(render(opening.document->shown_bytes, 1), FIRST_PLACE));
    const QImage drawn =
        opening.document->engine->render_part(1, QSize(612, 792), QRect(0, 0, 612, 792));
    EXPECT_FALSE(blue_at(drawn.convertToFormat(QImage::Format_RGB32), FIRST_PLACE));
    opening.document->engine->close();

    // A printout opens the copy as it is: the marks burned in.
    EngineOpening printed =
        EngineDocument::open(std::make_shared<EngineDocument>(launcher), copy, QString());
    ASSERT_TRUE(printed.document);
    EXPECT_TRUE(printed.document->editable_marks.empty());
    EXPECT_EQ(printed.document->bytes, copy);
    printed.document->engine->close();
}

// ---- Copies changed afterwards ---------------------------------------------

// Three letter pages, a box on each at a place of its own, and a note on
// the middle one; and a one-page document with a box of its own.
QRectF place_of(int page) {
    return QRectF(0.1 + 0.25 * page, 0.1, 0.15, 0.15);
}

std::vector<MarkupRecord> three_page_marks() {
    const QSizeF letter(612, 792);
    return {blue_box(0, letter, place_of(0)), blue_box(1, letter, place_of(1)),
            note(1, QStringLiteral("Middle page")), blue_box(2, letter, place_of(2))};
}

const QRectF OTHER_PLACE(0.4, 0.7, 0.2, 0.1);

QByteArray three_page_copy() {
    return compose(fixtures::make_pages(3), three_page_marks());
}

QByteArray other_copy() {
    return compose(fixtures::make_pages(1), {blue_box(0, QSizeF(612, 792), OTHER_PLACE)});
}

QByteArray qpdf_pages(const std::vector<std::pair<QByteArray, QString>>& parts) {
    QTemporaryDir dir;
    QStringList args = {QStringLiteral("--empty"), QStringLiteral("--pages")};
    // The same bytes are the same file: qpdf then shares what the pages it
    // takes twice have in common.
    std::map<QByteArray, QString> paths;
    for (const auto& [bytes, range] : parts) {
        QString& path = paths[bytes];
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("part%1.pdf").arg(paths.size()));
            fixtures::write_file(path, bytes);
        }
        args << path << range;
    }
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    args << QStringLiteral("--") << out;
    const tools::ToolRun result = run(QStringLiteral("qpdf"), args);
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where each page of the changed document came from: the three-page copy
// (its page) or the other copy (page -1), and whether another program
// changed the page.
struct Origin {
    int page;
    bool changed = false;
};

struct ChangeCase {
    const char* name;
    std::function<QByteArray()> make;
    std::vector<Origin> pages;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedCopy : public ::testing::TestWithParam<ChangeCase> {};

// Pages still as the marks were drawn for them give their marks back, on
// the page they are on now; a page changed since keeps its marks burned in
// and is counted; no mark is ever drawn twice, neither in the document as
// opened nor in the copy saved from it.
TEST_P(ChangedCopy, ChangedPagesKeepTheirMarksBurnedIn) {
    const ChangeCase& c = GetParam();
    const QByteArray document = c.make();
    ASSERT_FALSE(document.isEmpty());
    const CheckedDocument opened = open_here(document);
    ASSERT_EQ(opened.sizes.size(), c.pages.size());

    std::vector<MarkupRecord> expected;
    int changed_pages = 0;
    const std::vector<MarkupRecord> three = three_page_marks();
    for (size_t i = 0; i < c.pages.size(); ++i) {
        const Origin& from = c.pages[i];
        if (from.changed) {
            ++changed_pages;
            continue;
        }
        if (from.page < 0) {
            expected.push_back(blue_box(static_cast<int>(i), QSizeF(612, 792), OTHER_PLACE));
            continue;
        }
        for (MarkupRecord r : three) {
            if (r.page != from.page) continue;
            r.page = static_cast<int>(i);
            expected.push_back(r);
        }
    }
    EXPECT_EQ(opened.editable_marks, expected);
    EXPECT_EQ(opened.pages_with_fixed_marks, changed_pages);
    EXPECT_EQ(page_data(opened.bytes).entries, std::vector<bool>(c.pages.size(), false));
    EXPECT_EQ(qpdf_check(opened.bytes), 0);

    // Saved again from what was opened: every mark shows once.
    const QByteArray saved = compose(opened.bytes, opened.editable_marks);
    EXPECT_EQ(qpdf_check(saved), 0);
    for (size_t i = 0; i < c.pages.size(); ++i) {
        const Origin& from = c.pages[i];
        const QRectF place = from.page < 0 ? OTHER_PLACE : place_of(from.page);
        // Burned in on a changed page, as an editable record elsewhere.
        EXPECT_EQ(blue_at(render(opened.bytes, static_cast<int>(i)), place), from.changed)
            << "page " << i;
        EXPECT_TRUE(blue_at(render(saved, static_cast<int>(i)), place)) << "page " << i;
    }
    const CheckedDocument reopened = open_here(saved);
    EXPECT_EQ(reopened.editable_marks, expected);
    EXPECT_EQ(reopened.pages_with_fixed_marks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EditableCopies, ChangedCopy,
    ::testing::Values(
        ChangeCase{"pages_reordered",
                   [] {
                       return qpdf_pages({{three_page_copy(), QStringLiteral("3,1,2")}});
                   },
                   {{2}, {0}, {1}}},
        ChangeCase{"written_anew_with_object_streams",
                   [] {
                       const QByteArray copy = packed(three_page_copy());
                       EXPECT_FALSE(copy.contains("/PieceInfo"));
                       return copy;
                   },
                   {{0}, {1}, {2}}},
        ChangeCase{"one_page_content_replaced",
                   [] {
                       return changed(three_page_copy(), [](QPDF& doc) {
                           // The page's own drawing (inside the program's
                           // wrap) is replaced by a small green square.
                           QPDFObjectHandle contents = page_dict(doc, 1).getKey("/Contents");
                           contents.getArrayItem(1).replaceStreamData("0 0.6 0 rg 20 20 50 50 re f",
                                                                      QPDFObjectHandle::newNull(),
                                                                      QPDFObjectHandle::newNull());
                       });
                   },
                   {{0}, {1, true}, {2}}},
        ChangeCase{"one_page_stamped_on_top",
                   [] {
                       return changed(three_page_copy(), [](QPDF& doc) {
                           QPDFPageObjectHelper(page_dict(doc, 2))
                               .addPageContents(
                                   QPDFObjectHandle::newStream(&doc, "0 0.6 0 rg 20 20 50 50 re f"),
                                   false);
                       });
                   },
                   {{0}, {1}, {2, true}}},
        ChangeCase{"one_page_made_larger",
                   [] {
                       // The page's unit doubles its size: the marks, drawn
                       // for the page as it was, grow with it.
                       return changed(three_page_copy(), [](QPDF& doc) {
                           page_dict(doc, 0).replaceKey("/UserUnit",
                                                        QPDFObjectHandle::newReal(2.0, 1));
                       });
                   },
                   {{0, true}, {1}, {2}}},
        ChangeCase{"merged_with_another_copy",
                   [] {
                       return qpdf_pages({{three_page_copy(), QStringLiteral("1-z")},
                                          {other_copy(), QStringLiteral("1")}});
                   },
                   {{0}, {1}, {2}, {-1}}},
        ChangeCase{"merged_with_itself",
                   [] {
                       const QByteArray copy = three_page_copy();
                       return qpdf_pages({{copy, QStringLiteral("2-3,1-2")}});
                   },
                   {{1}, {2}, {0}, {1}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- The program's data damaged ---------------------------------------------

struct DamageCase {
    const char* name;
    // Changes the first page's entry (its /Private dictionary given) or the
    // page itself.
    std::function<void(QPDF&, QPDFObjectHandle page, QPDFObjectHandle own)> damage;
    bool marks_still_drawn = true;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedMarkData : public ::testing::TestWithParam<DamageCase> {};

void set_marks_text(QPDF& doc, QPDFObjectHandle own, const std::string& text) {
    own.replaceKey("/Marks", QPDFObjectHandle::newStream(&doc, text));
}

// Whatever is wrong with the program's data of a page, its marks stay as
// they are, burned in, the page is counted, and the entry goes; the other
// page's marks come back.
TEST_P(DamagedMarkData, MarksStayBurnedInAndAreCounted) {
    const DamageCase& c = GetParam();
    const QSizeF letter(612, 792);
    const MarkupRecord second = blue_box(1, letter, SECOND_PLACE);
    const QByteArray copy =
        compose(fixtures::make_pages(2), {blue_box(0, letter, FIRST_PLACE), second});
    const QByteArray damaged = changed(copy, [&](QPDF& doc) {
        QPDFObjectHandle page = page_dict(doc, 0);
        c.damage(doc, page, page.getKey("/PieceInfo").getKey(MARKS_PIECE_KEY).getKey("/Private"));
    });

    const CheckedDocument opened = open_here(damaged);
    EXPECT_EQ(opened.editable_marks, std::vector<MarkupRecord>{second});
    EXPECT_EQ(opened.pages_with_fixed_marks, 1);
    EXPECT_EQ(page_data(opened.bytes).entries, (std::vector<bool>{false, false}));
    EXPECT_EQ(blue_at(render(opened.bytes, 0), FIRST_PLACE), c.marks_still_drawn);
    EXPECT_FALSE(blue_at(render(opened.bytes, 1), SECOND_PLACE));
    EXPECT_NE(qpdf_check(opened.bytes), 2);
}

INSTANTIATE_TEST_SUITE_P(
    EditableCopies, DamagedMarkData,
    ::testing::Values(
        DamageCase{"records_not_json",
                   [](QPDF& doc, QPDFObjectHandle, QPDFObjectHandle own) {
                       set_marks_text(doc, own, "these are not the marks");
                   }},
        DamageCase{"records_json_of_the_wrong_shape",
                   [](QPDF& doc, QPDFObjectHandle, QPDFObjectHandle own) {
                       set_marks_text(doc, own, R"({"kind": "rect", "page": 0})");
                   }},
        DamageCase{"record_without_its_position",
                   [](QPDF& doc, QPDFObjectHandle, QPDFObjectHandle own) {
                       set_marks_text(doc, own, R"([{"kind": "rect", "page": 0}])");
                   }},
        DamageCase{"records_past_the_size_limit",
                   [](QPDF& doc, QPDFObjectHandle, QPDFObjectHandle own) {
                       set_marks_text(doc, own, std::string(33u * 1024 * 1024, ' ') + "[]");
                   }},
        DamageCase{"records_not_a_stream",
                   [](QPDF&, QPDFObjectHandle, QPDFObjectHandle own) {
                       own.replaceKey("/Marks", QPDFObjectHandle::newString("[]"));
                   }},
        DamageCase{"form_name_missing",
                   [](QPDF&, QPDFObjectHandle, QPDFObjectHandle own) { own.removeKey("/Form"); }},
        DamageCase{"form_name_of_another_form",
                   [](QPDF&, QPDFObjectHandle, QPDFObjectHandle own) {
                       own.replaceKey("/Form", QPDFObjectHandle::newName("/Fx99"));
                   }},
        DamageCase{"form_gone_from_the_page",
                   [](QPDF&, QPDFObjectHandle page, QPDFObjectHandle own) {
                       page.getKey("/Resources")
                           .getKey("/XObject")
                           .removeKey(own.getKey("/Form").getName());
                   },
                   false},
        DamageCase{"hash_of_other_content",
                   [](QPDF&, QPDFObjectHandle, QPDFObjectHandle own) {
                       own.replaceKey("/ContentHash",
                                      QPDFObjectHandle::newString(std::string(64, '0')));
                   }},
        DamageCase{"hash_not_hexadecimal",
                   [](QPDF&, QPDFObjectHandle, QPDFObjectHandle own) {
                       own.replaceKey("/ContentHash", QPDFObjectHandle::newString("zebracorn"));
                   }},
        DamageCase{"unknown_version",
                   [](QPDF&, QPDFObjectHandle, QPDFObjectHandle own) {
                       own.replaceKey("/Version", QPDFObjectHandle::newInteger(2));
                   }},
        DamageCase{"private_data_missing",
                   [](QPDF&, QPDFObjectHandle page, QPDFObjectHandle) {
                       page.getKey("/PieceInfo").getKey(MARKS_PIECE_KEY).removeKey("/Private");
                   }},
        DamageCase{"entry_not_a_dictionary",
                   [](QPDF&, QPDFObjectHandle page, QPDFObjectHandle) {
                       page.getKey("/PieceInfo")
                           .replaceKey(MARKS_PIECE_KEY, QPDFObjectHandle::newInteger(5));
                   }},
        DamageCase{"contents_joined_into_one_stream",
                   [](QPDF&, QPDFObjectHandle page, QPDFObjectHandle) {
                       QPDFPageObjectHelper(page).coalesceContentStreams();
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Opening without taking the marks back (a printout) leaves the copy as it
// was written, entries and all.
TEST(EditableCopies, APrintoutOpensTheCopyAsItIs) {
    const QByteArray copy =
        compose(fixtures::make_pages(1), {blue_box(0, QSizeF(612, 792), FIRST_PLACE)});
    const CheckedOpen opened = open_checked(copy, QString());
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(opened.document->bytes, copy);
    EXPECT_TRUE(opened.document->editable_marks.empty());
    EXPECT_TRUE(blue_at(render(opened.document->engine->bytes(), 0), FIRST_PLACE));
}

}  // namespace
}  // namespace lumbrel

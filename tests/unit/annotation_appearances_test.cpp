// Annotations that carry only their geometry are drawn: the engine's copy
// of the document gives each an appearance stream drawn from its points,
// colours and border, so that the engine, and every printout composed from
// that copy, shows them. The document's own bytes, and copies made from
// them, never gain one; documents without such annotations are not
// rewritten; hostile geometry stays undrawn.

#include <gtest/gtest.h>

#include "view/annotation_appearances.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QColor>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "document_fixtures.h"
#include "engine/engine_document.h"
#include "engine_fixture.h"
#include "external_tools.h"
#include "markup/fonts.h"
#include "output/appended_update.h"
#include "output/composer.h"
#include "pdf_fixtures.h"
#include "view/engine_copy.h"
#include "view/page_tree_check.h"

namespace lumbrel {
namespace {

using testing::test_engine_launcher;
using tools::PdfFile;
using tools::run;

// Page 1 of `pdf` at 72 dpi by pdftoppm: one pixel a point.
QImage pdftoppm_page(const QByteArray& pdf) {
    PdfFile file(pdf);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), file.path(), file.scratch(QStringLiteral("page"))});
    return QImage(file.scratch(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
}

bool close_to(QRgb pixel, const QColor& colour, int tolerance = 48) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

struct Spot {
    const char* what;
    double x, y;  // PDF space on a letter page, points
    QColor colour;
};

// Where bare_annotations_pdf() must show what, when its annotations are
// drawn.
const std::vector<Spot>& drawn_spots() {
    static const std::vector<Spot> spots = {
        {"line", 200, 700, QColor(255, 0, 0)},
        {"line's start", 102, 700, QColor(255, 0, 0)},
        {"ink, its first stretch", 150, 620, QColor(0, 0, 255)},
        {"ink, its turn", 200, 639, QColor(0, 0, 255)},
        {"square inside", 150, 450, QColor(0, 255, 0)},
        {"square border", 102, 450, QColor(255, 0, 255)},
        {"highlight", 200, 310, QColor(255, 255, 0)},
        {"strike-out", 475, 715.5, QColor(0, 128, 0)},
        {"own appearance, kept", 450, 150, QColor(128, 128, 128)},
    };
    return spots;
}

// Where nothing may show: beside each drawing, and the hidden circle.
const std::vector<Spot>& blank_spots() {
    static const std::vector<Spot> spots = {
        {"above the line", 200, 712, Qt::white},
        {"beyond the line's end", 320, 700, Qt::white},
        {"under the ink's turn", 200, 600, Qt::white},
        {"above the ink's turn", 200, 655, Qt::white},
        {"outside the square", 90, 450, Qt::white},
        {"above the highlight", 200, 330, Qt::white},
        {"above the strike-out", 475, 726, Qt::white},
        {"hidden circle", 450, 450, Qt::white},
        {"bare page", 50, 50, Qt::white},
    };
    return spots;
}

void expect_spots(const QImage& page, const std::vector<Spot>& spots) {
    ASSERT_EQ(page.size(), QSize(612, 792));
    for (const Spot& spot : spots) {
        const QRgb pixel = page.pixel(static_cast<int>(spot.x), static_cast<int>(792 - spot.y));
        EXPECT_TRUE(close_to(pixel, spot.colour))
            << spot.what << ": " << QColor(pixel).name().toStdString() << " where "
            << spot.colour.name().toStdString() << " belongs";
    }
}

// The engine's copy of `pdf`, as opening makes it after the document check.
std::optional<QByteArray> engine_copy_of(const QByteArray& pdf) {
    const DocumentCheck check = check_document(pdf, QString());
    return engine_copy(pdf, QString(), check.info.has_form_fields, check.info.has_bare_annotations);
}

OpenedDocument open_in_engine(const QByteArray& pdf) {
    EngineOpening opened = EngineDocument::open(
        std::make_shared<EngineDocument>(test_engine_launcher()), pdf, QString());
    EXPECT_TRUE(opened.document.has_value());
    return opened.document ? std::move(*opened.document) : OpenedDocument{};
}

const char* const BARE_KINDS[] = {"/Line",     "/Ink",       "/Square",    "/Circle",   "/Polygon",
                                  "/PolyLine", "/Highlight", "/Underline", "/StrikeOut"};

// The annotations of the first page of `pdf` that are of the kinds drawn
// here and carry an appearance stream.
int with_appearance(const QByteArray& pdf) {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("doc", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFObjectHandle annots =
        QPDFPageDocumentHelper(doc).getAllPages().front().getObjectHandle().getKey("/Annots");
    int count = 0;
    for (int i = 0; i < annots.getArrayNItems(); ++i) {
        QPDFObjectHandle annot = annots.getArrayItem(i);
        for (const char* kind : BARE_KINDS) {
            if (annot.getKey("/Subtype").isNameAndEquals(kind) &&
                annot.getKey("/AP").getKey("/N").isStream())
                ++count;
        }
    }
    return count;
}

TEST(AnnotationAppearances, TheEngineDrawsThemWhereTheirGeometryIs) {
    const QByteArray source = fixtures::bare_annotations_pdf();
    ASSERT_EQ(with_appearance(source), 1);  // the one with its own
    const OpenedDocument opened = open_in_engine(source);
    ASSERT_TRUE(opened.engine);
    // The document's bytes stay the file's; the engine shows its own copy.
    EXPECT_EQ(opened.bytes, source);
    EXPECT_NE(opened.shown_bytes, source);
    EXPECT_EQ(with_appearance(opened.shown_bytes), 6);  // all but the hidden one

    struct Rendering {
        const char* by;
        QImage page;
    };
    for (const Rendering& r :
         {Rendering{"the engine", opened.engine->render_part(0, QSize(612, 792), QRect())},
          Rendering{"pdftoppm", pdftoppm_page(opened.shown_bytes)}}) {
        SCOPED_TRACE(r.by);
        expect_spots(r.page, drawn_spots());
        expect_spots(r.page, blank_spots());
    }

    // Each appearance keeps the annotation's rectangle and covers it.
    QPDF shown;
    shown.setSuppressWarnings(true);
    shown.processMemoryFile("shown", opened.shown_bytes.constData(),
                            static_cast<size_t>(opened.shown_bytes.size()));
    QPDF own;
    own.setSuppressWarnings(true);
    own.processMemoryFile("own", source.constData(), static_cast<size_t>(source.size()));
    QPDFObjectHandle shown_annots =
        QPDFPageDocumentHelper(shown).getAllPages().front().getObjectHandle().getKey("/Annots");
    QPDFObjectHandle own_annots =
        QPDFPageDocumentHelper(own).getAllPages().front().getObjectHandle().getKey("/Annots");
    ASSERT_EQ(shown_annots.getArrayNItems(), own_annots.getArrayNItems());
    for (int i = 0; i < shown_annots.getArrayNItems(); ++i) {
        QPDFObjectHandle annot = shown_annots.getArrayItem(i);
        const QPDFObjectHandle::Rectangle rect = annot.getKey("/Rect").getArrayAsRectangle();
        const QPDFObjectHandle::Rectangle was =
            own_annots.getArrayItem(i).getKey("/Rect").getArrayAsRectangle();
        EXPECT_EQ(rect.llx, was.llx);
        EXPECT_EQ(rect.ury, was.ury);
        QPDFObjectHandle form = annot.getKey("/AP").getKey("/N");
        if (!form.isStream()) continue;
        const QPDFObjectHandle::Rectangle bbox =
            form.getDict().getKey("/BBox").getArrayAsRectangle();
        EXPECT_LE(bbox.llx, rect.llx);
        EXPECT_LE(bbox.lly, rect.lly);
        EXPECT_GE(bbox.urx, rect.urx);
        EXPECT_GE(bbox.ury, rect.ury);
    }
}

// A printout is composed from the engine's copy, so it shows them with the
// marks; a saved copy is composed from the document's own bytes, and gains
// no appearance stream.
TEST(AnnotationAppearances, PrintoutsShowThemSavedCopiesGainNone) {
    const QByteArray source = fixtures::bare_annotations_pdf();
    const OpenedDocument opened = open_in_engine(source);
    ASSERT_TRUE(opened.engine);
    MarkupRecord mark;
    mark.kind = MarkKind::Rect;
    mark.page = 0;
    mark.x = 500;  // points from the top-left corner: (500, 20)-(560, 60)
    mark.y = 20;
    mark.w = 60;
    mark.h = 40;
    mark.colour = QStringLiteral("#0000FF");
    mark.fill = QStringLiteral("#0000FF");

    const ComposedPdf printout =
        composed_pdf(opened.shown_bytes, QString(), {mark}, FontRegistry());
    ASSERT_FALSE(printout.failed()) << printout.error.toStdString();
    const QImage printed = pdftoppm_page(printout.bytes);
    expect_spots(printed, drawn_spots());
    expect_spots(printed, blank_spots());
    EXPECT_TRUE(close_to(printed.pixel(530, 40), QColor(0, 0, 255)));

    const ComposedPdf saved = composed_pdf(opened.bytes, QString(), {mark}, FontRegistry());
    ASSERT_FALSE(saved.failed()) << saved.error.toStdString();
    EXPECT_EQ(with_appearance(saved.bytes), 1);
}

// Each kind follows its annotation's colours, opacity, border and line
// endings.
TEST(AnnotationAppearances, ColoursOpacityAndBordersFollowTheAnnotation) {
    struct Case {
        const char* name;
        std::string annotation;
        std::vector<Spot> spots;
    };
    const std::vector<Case> cases = {
        {"half-opaque black square",
         "<< /Subtype /Square /Rect [100 100 200 200] /C [] /IC [0 0 0] /CA 0.5 >>",
         {{"inside", 150, 150, QColor(128, 128, 128)}}},
        {"circle",
         "<< /Subtype /Circle /Rect [100 100 200 200] /IC [0 0 1] /C [0 0 1] >>",
         {{"centre", 150, 150, QColor(0, 0, 255)},
          {"rectangle's corner", 104, 104, Qt::white},
          {"beside", 90, 150, Qt::white}}},
        {"polygon",
         "<< /Subtype /Polygon /Rect [100 100 300 300] /Vertices [100 100 300 100 100 300] "
         "/IC [1 0 0] /C [1 0 0] >>",
         {{"inside", 150, 150, QColor(255, 0, 0)}, {"outside", 250, 250, Qt::white}}},
        {"grey polyline",
         "<< /Subtype /PolyLine /Rect [96 96 304 204] /Vertices [100 100 200 200 300 100] "
         "/C [0.5] /BS << /W 4 >> >>",
         {{"on it", 150, 150, QColor(128, 128, 128)}, {"under its top", 200, 150, Qt::white}}},
        {"dashed line",
         "<< /Subtype /Line /Rect [100 96 300 104] /L [100 100 300 100] /C [1 0 0] "
         "/BS << /W 4 /S /D /D [10 10] >> >>",
         {{"a dash", 105, 100, QColor(255, 0, 0)},
          {"a gap", 115, 100, Qt::white},
          {"the next dash", 125, 100, QColor(255, 0, 0)}}},
        {"line with endings",
         "<< /Subtype /Line /Rect [80 80 320 120] /L [100 100 300 100] /C [1 0 0] "
         "/BS << /W 2 >> /LE [/Square /OpenArrow] /IC [0 0 1] >>",
         {{"the open arrow's arm", 295, 103, QColor(255, 0, 0)},
          {"beside the line", 250, 103, Qt::white},
          {"inside the square ending", 97, 103, QColor(0, 0, 255)},
          {"the square ending's border", 94, 100, QColor(255, 0, 0)}}},
        {"underline in CMYK black",
         "<< /Subtype /Underline /Rect [100 100 300 128] "
         "/QuadPoints [100 128 300 128 100 100 300 100] /C [0 0 0 1] >>",
         {{"under the text", 200, 101.5, QColor(0, 0, 0)}, {"over the text", 200, 120, Qt::white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> copy =
            engine_copy_of(fixtures::annotated_pdf({c.annotation}));
        ASSERT_TRUE(copy.has_value());
        expect_spots(pdftoppm_page(*copy), c.spots);
    }
}

// Most documents hold no such annotation, and are given to the engine as
// they are: no rewrite at opening.
TEST(AnnotationAppearances, DocumentsWithoutThemAreNotRewritten) {
    const std::string link =
        "<< /Subtype /Link /Rect [100 100 200 120] /A << /S /URI /URI (https://example.org) >> >>";
    const std::string hidden =
        "<< /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 90 90]] /F 2 >>";
    struct Case {
        const char* name;
        QByteArray pdf;
        bool looked_at;  // the bytes show a sign that calls for a closer look
    };
    for (const Case& c :
         {Case{"plain pages", fixtures::make_pages(3), false},
          Case{"links", fixtures::annotated_pdf({link}), false},
          Case{"links in object streams", fixtures::annotated_pdf({link}, true), true},
          Case{"a hidden ink stroke", fixtures::annotated_pdf({hidden}), true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(may_hold_bare_annotations(c.pdf), c.looked_at);
        EXPECT_FALSE(check_document(c.pdf, QString()).info.has_bare_annotations);
        EXPECT_FALSE(engine_copy_of(c.pdf).has_value());
    }
    // Hidden in object streams, they are still found.
    const QByteArray compressed =
        fixtures::annotated_pdf({"<< /Subtype /Line /Rect [96 696 304 704] /L [100 700 300 700] /C "
                                 "[1 0 0] /BS << /W 4 >> >>"},
                                true);
    ASSERT_FALSE(compressed.contains("/Line"));
    EXPECT_TRUE(check_document(compressed, QString()).info.has_bare_annotations);
    const std::optional<QByteArray> copy = engine_copy_of(compressed);
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(close_to(pdftoppm_page(*copy).pixel(200, 92), QColor(255, 0, 0)));
}

// Geometry that cannot be read, or that would take without end to draw,
// stays undrawn; nothing throws.
TEST(AnnotationAppearances, UnreadableOrOversizedGeometryStaysUndrawn) {
    std::string many_points = "[";
    for (int i = 0; i <= MAX_POINTS_PER_ANNOTATION; ++i) many_points += "1 2 ";
    many_points += "]";
    const std::vector<std::string> undrawable = {
        "<< /Subtype /Line /Rect [0 0 100 100] /L [10 10 90] >>",
        "<< /Subtype /Line /Rect [0 0 100 100] /L [10 10 (90) 90] >>",
        "<< /Subtype /Line /Rect [0 0 100 100] /L [10 10 10000000 90] >>",
        "<< /Subtype /Line /Rect [0 0 100 100] /L [10 10 90 90] /C [] >>",
        "<< /Subtype /Line /Rect [0 0 100 100] /L [10 10 90 90] /BS << /W 0 >> >>",
        "<< /Subtype /Line /Rect [100 100 100 300] /L [100 100 100 300] >>",
        "<< /Subtype /Line /L [10 10 90 90] >>",
        "<< /Subtype /Ink /Rect [0 0 100 100] /InkList [" + many_points + "] >>",
        "<< /Subtype /Ink /Rect [0 0 100 100] /InkList [[1 2] /Oops] >>",
        "<< /Subtype /Polygon /Rect [0 0 100 100] /Vertices " + many_points + " >>",
        "<< /Subtype /Square /Rect [0 0 100 100] /C [] >>",
        "<< /Subtype /Circle /Rect [0 0 100 100] /C [1 0] >>",
        "<< /Subtype /Highlight /Rect [0 0 100 100] /QuadPoints [0 10 10 10 0 0] >>",
        "<< /Subtype /Underline /Rect [0 0 100 100] /QuadPoints /None >>",
        "<< /Subtype /StrikeOut /Rect [0 0 100 100] /QuadPoints [5 5 5 5 5 5 5 5] >>",
    };
    const QByteArray pdf = fixtures::annotated_pdf(undrawable);
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("doc", pdf.constData(), static_cast<size_t>(pdf.size()));
    EXPECT_EQ(draw_bare_annotations(doc), 0);
    EXPECT_FALSE(engine_copy_of(pdf).has_value());
}

// However many there are, and however many points they have, at most so
// many are drawn.
TEST(AnnotationAppearances, TheirNumberIsCapped) {
    constexpr int points = 9000;
    std::string stroke = "[";
    for (int i = 0; i < points; ++i) stroke += std::to_string(i % 600) + " 100 ";
    stroke += "]";
    struct Case {
        const char* name;
        std::vector<std::string> annotations;
        int drawn;
    };
    for (const Case& c :
         {Case{"many lines",
               std::vector<std::string>(
                   MAX_ANNOTATIONS_DRAWN + 10,
                   "<< /Subtype /Line /Rect [0 0 10 10] /L [0 0 10 10] /C [1 0 0] >>"),
               MAX_ANNOTATIONS_DRAWN},
          Case{"many long ink strokes",
               std::vector<std::string>(
                   MAX_POINTS_DRAWN / points + 5,
                   "<< /Subtype /Ink /Rect [0 0 612 200] /InkList [" + stroke + "] >>"),
               MAX_POINTS_DRAWN / points}}) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = fixtures::annotated_pdf(c.annotations);
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("doc", pdf.constData(), static_cast<size_t>(pdf.size()));
        EXPECT_EQ(draw_bare_annotations(doc), c.drawn);
    }
}

// A document whose attachments alone are encrypted shows its pages without
// the password: its annotations are drawn too, in an update after its own
// bytes, and the attachment is kept as it is.
TEST(AnnotationAppearances, DrawnOnPagesShownWithoutThePassword) {
    const QByteArray locked = fixtures::attachments_only_encrypted(QStringLiteral("files-pw"));
    // The locked document with a blue line added, in the page's white top
    // margin,, as another program would
    // add it: after the file's own bytes.
    QPDF doc;
    ASSERT_TRUE(qpdf_pages::open_attachments_only_encrypted(doc, locked));
    const int highest = highest_object_number(doc);
    const auto before = object_snapshot(doc);
    QPDFObjectHandle page = QPDFPageDocumentHelper(doc).getAllPages().front().getObjectHandle();
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Line /Rect [96 756 304 764] /L [100 760 300 760] /C [0 0 1] "
        "/BS << /W 4 >> >>")));
    page.replaceKey("/Annots", annots);
    const QByteArray source = appended_update(locked, doc, changed_since(doc, before), highest);

    const OpenedDocument opened = open_in_engine(source);
    ASSERT_TRUE(opened.engine);
    EXPECT_EQ(opened.bytes, source);
    EXPECT_TRUE(opened.shown_bytes.startsWith(source));
    EXPECT_GT(opened.shown_bytes.size(), source.size());
    const QImage page_image = opened.engine->render_part(0, QSize(612, 792), QRect());
    ASSERT_EQ(page_image.size(), QSize(612, 792));
    EXPECT_TRUE(close_to(page_image.pixel(200, 32), QColor(0, 0, 255)));
    EXPECT_TRUE(close_to(page_image.pixel(200, 20), Qt::white));
    EXPECT_EQ(fixtures::decrypted_attachment(opened.shown_bytes, QStringLiteral("files-pw")),
              std::string(fixtures::SECRET_ATTACHMENT_TEXT));
}

}  // namespace
}  // namespace lumbrel

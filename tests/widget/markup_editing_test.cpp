// Working on mark-ups with the mouse and the keys: the press order, the hit
// test, placing, signature strokes, moving, the resize handles, the in-place
// note editor and deleting; then the style and colour controls of the
// toolbar with the background pop-up.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QFocusEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/constants.h"
#include "app/popups.h"
#include "app/settings.h"
#include "markup/style_display.h"
#include "output/composer.h"
#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

const QString NOTE_MOVED = QStringLiteral("Note moved");
const QString BOX_MOVED = QStringLiteral("Box moved");
const QString NOTE_PULLED_BACK = QStringLiteral("Note moved off the page - dragged back");
const QString SIGNED =
    QStringLiteral("Signature added \u2014 draw again for another stroke, right-click to delete");
const QString STORED = QStringLiteral(
    "Drag to move it, pull the side handle to widen, the corner handle for bigger type");
const QString SHAPE_PLACED = QStringLiteral("Drag it to move, pull the corner handle to size it");
const QString DATE_PLACED =
    QStringLiteral("Date added - drag to move it, double-click to change it");
const QColor LIT = QColor(QStringLiteral("#F0DFC2"));

QColor background_of(QWidget* w) {
    return w->grab().toImage().pixelColor(3, 3);
}

void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Keys as the keyboard sends them: to whatever has the focus.
void type(const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
}
void key(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
}

// The font of the text drawn for note `index`.
QFont text_font(const PdfViewer& v, int index) {
    for (QGraphicsItem* item : items_of(v, index))
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) return text->font();
    return QFont();
}

// Picks an entry of a drop-down list: open it, move to the entry, Return.
void choose_in(QComboBox* box, const QString& entry) {
    box->showPopup();
    QAbstractItemView* list = box->view();
    const QModelIndex index = box->model()->index(box->findText(entry), 0);
    QVERIFY(index.isValid());
    list->setCurrentIndex(index);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), entry);
}

QLabel* label_with_text(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

}  // namespace

class MarkupEditingTest : public QObject {
    Q_OBJECT
  private:
    // A document of `pages` letter pages in a page canvas 1000 pixels wide,
    // laid out at `scale`.
    void start_doc(ViewerHarness& h, int pages = 2, double scale = 1) {
        h.start_letter_pages(pages);
        QVERIFY(h.viewer->doc);
        set_scale(*h.viewer, scale);
        activate(h.window.get());
    }

    static void click(PdfViewer& v, QPointF at) {
        canvas_press(v, at);
        canvas_release(v, at);
    }

    // The centre of a handle of the selected record.
    static QPointF handle_centre(const PdfViewer& v, const QString& kind) {
        for (QGraphicsItem* item : v._anno_items) {
            auto it = v._item_meta.find(item);
            if (it != v._item_meta.end() && it->second.role == QLatin1String("handle") &&
                it->second.handle == kind)
                return item->sceneBoundingRect().center();
        }
        return QPointF(-1000, -1000);
    }

    static QWidget* fill_popup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fill_popup") && w->isVisible()) return w;
        return nullptr;
    }

    static SettingsRecord saved_settings(const ViewerHarness& h) {
        return load_settings(h.env.services.settings_paths);
    }

  private slots:
    // --- the press ---

    void without_a_document_a_press_offers_the_open_dialog() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        canvas_press(v, QPointF(200, 200));
        canvas_release(v, QPointF(200, 200));
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        QVERIFY(v.markups.empty());
    }

    // Where a press finds a mark: a note and a highlighter bar on their
    // whole box, a filled box on its fill, an empty box, circle, tick,
    // cross, star, line or stroke only within a few pixels of its line.
    void the_hit_test() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        MarkupRecord filled = shape_record("rect", 0, 400, 100, 100, 60);
        filled.fill = QStringLiteral("#FFD24D");
        MarkupRecord filled_circle = shape_record("ellipse", 0, 400, 200, 100, 60);
        filled_circle.fill = QStringLiteral("#BBD5F0");
        MarkupRecord clear_bar = shape_record("highlight", 0, 100, 700, 100, 22);
        clear_bar.fill.clear();
        v.markups.reset({
            note_record(0, 100, 100, QStringLiteral("Hello")),  // 0: box 240 x 12
            shape_record("line", 0, 100, 300, 150, 0),          // 1: level line
            shape_record("arrow", 0, 400, 400, -100, -50),      // 2: points back
            shape_record("rect", 0, 100, 500, 100, 100),        // 3
            shape_record("rect", 0, 150, 550, 100, 100),        // 4: over 3
            ink_record(0, {{400, 600}, {500, 650}}, 3),         // 5: 3 px wide
            shape_record("rect", 5, 400, 600, 100, 100),        // 6: no layout
            shape_record("highlight", 0, 350, 700, 100, 2),     // 7: thin
            filled,                                             // 8
            filled_circle,                                      // 9
            shape_record("ellipse", 0, 100, 150, 100, 60),      // 10: empty
            shape_record("star", 0, 250, 150, 100, 100),        // 11
            shape_record("check", 0, 100, 380, 100, 100),       // 12
            clear_bar,                                          // 13: no colour
        });
        v._draw_annotations();
        auto at = [&](double x, double y) {
            const QPointF c = canvas_point(v, 0, x, y);
            return v._annotation_at(c.x(), c.y());
        };
        struct Case {
            const char* what;
            double x, y;
            std::optional<int> found;
        };
        const Case cases[] = {
            {"inside a note", 150, 105, 0},
            {"4 px left of the note", 96, 105, 0},
            {"5 px left of the note", 95, 105, std::nullopt},
            {"4 px below the note", 200, 116, 0},
            {"5 px below the note", 200, 117, std::nullopt},
            {"4 px right of the note", 344, 105, 0},
            {"7 px above a level line", 150, 293, 1},
            {"8 px above a level line", 150, 292, std::nullopt},
            {"7 px below a level line", 150, 307, 1},
            {"8 px below a level line", 150, 308, std::nullopt},
            {"4 px beyond a line's end", 254, 300, 1},
            {"5 px beyond a line's end", 255, 300, std::nullopt},
            {"beside an arrow pointing back", 350, 380, 2},
            {"inside its box, away from it", 310, 395, std::nullopt},
            {"4 px beyond its start", 403.5, 401.75, 2},
            {"5.6 px beyond its start", 405, 402.5, std::nullopt},
            {"on the later box's edge, inside the earlier", 150, 575, 4},
            {"on the earlier box's edge, inside the later", 200, 575, 3},
            {"inside both empty boxes", 175, 575, std::nullopt},
            {"4 px outside an empty box's edge", 96, 520, 3},
            {"4 px inside an empty box's edge", 104, 520, 3},
            {"7 px inside an empty box's edge", 107, 520, std::nullopt},
            {"on an ink stroke", 450, 625, 5},
            {"5 px off an ink stroke's line", 450, 630.6, 5},
            {"7 px off an ink stroke's line", 450, 632.8, std::nullopt},
            {"a record whose page is not laid out", 450, 650, std::nullopt},
            {"7 px above a thin bar's middle", 400, 694, 7},
            {"8 px above a thin bar's middle", 400, 693, std::nullopt},
            {"inside a filled box", 450, 130, 8},
            {"inside a filled circle", 450, 230, 9},
            {"the corner of a filled circle's box", 402, 202, std::nullopt},
            {"inside an empty circle", 150, 180, std::nullopt},
            {"on an empty circle's line", 100, 180, 10},
            {"the empty corner of a star's square", 255, 245, std::nullopt},
            {"inside a star", 300, 200, std::nullopt},
            {"on a star's tip", 300, 152, 11},
            {"inside a tick's bend", 150, 440, std::nullopt},
            {"on a tick's line", 138, 466, 12},
            {"anywhere on a bar without colour", 150, 711, 13},
        };
        for (const Case& c : cases) {
            const std::optional<int> got = at(c.x, c.y);
            QVERIFY2(got == c.found,
                     qPrintable(QStringLiteral("%1: %2")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(got ? QString::number(*got) : QStringLiteral("none"))));
        }
        // The note being edited still has its box.
        v.edit_annotation(0);
        QCOMPARE(at(150, 105), std::optional<int>(0));
    }

    // A press inside an empty shape reaches the page: with a tool armed it
    // places the new mark there, without one it selects nothing. A press on
    // the shape's line, or on a filled shape, selects the shape either way.
    void presses_reach_what_they_aim_at_data() {
        QTest::addColumn<QString>("tool");
        QTest::newRow("no tool") << QString();
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("box") << QStringLiteral("rect");
        QTest::newRow("sign") << QStringLiteral("ink");
    }

    void presses_reach_what_they_aim_at() {
        QFETCH(QString, tool);
        struct Case {
            const char* what;
            MarkupRecord mark;
            QPointF inside;   // points: empty space the shape encloses
            QPointF on_line;  // points: on what it paints
        };
        MarkupRecord filled = shape_record("rect", 0, 100, 100, 200, 100);
        filled.fill = QStringLiteral("#FFD24D");
        MarkupRecord clear_bar = shape_record("highlight", 0, 100, 100, 200, 22);
        clear_bar.fill.clear();
        const Case cases[] = {
            {"an empty box", shape_record("rect", 0, 100, 100, 200, 100), {200, 150}, {100, 150}},
            {"an empty circle", shape_record("ellipse", 0, 100, 100, 200, 100), {200, 150},
             {300, 150}},
            {"a star", shape_record("star", 0, 100, 100, 200, 200), {200, 200}, {200, 101}},
            {"a star's empty corner", shape_record("star", 0, 100, 100, 200, 200), {110, 290},
             {200, 101}},
            {"a cross", shape_record("cross", 0, 100, 100, 200, 200), {200, 120}, {200, 200}},
            {"a filled box", filled, {0, 0}, {200, 150}},
            {"a bar without colour", clear_bar, {0, 0}, {200, 111}},
        };
        for (const Case& c : cases) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            v.markups.reset({c.mark});
            v._draw_annotations();
            if (!tool.isEmpty()) v.choose_tool(tool);
            if (!c.inside.isNull()) {
                click(v, canvas_point(v, 0, c.inside.x(), c.inside.y()));
                QVERIFY2(!v.markups.selected() || *v.markups.selected() != 0, c.what);
                if (tool.isEmpty()) {
                    QVERIFY2(v.markups.size() == 1, c.what);
                } else {
                    // The tool's new mark stands where the press was.
                    QVERIFY2(v.markups.size() == 2, c.what);
                    const MarkupRecord& placed = v.markups[1];
                    QCOMPARE(placed.kind, tool == QLatin1String("ink") ? QStringLiteral("ink")
                                          : tool == QLatin1String("rect") ? QStringLiteral("rect")
                                                                          : QStringLiteral("text"));
                    const QPointF where = placed.kind == QLatin1String("ink")
                                              ? placed.points.front()
                                              : QPointF(placed.x, placed.y);
                    QCOMPARE(where, c.inside);
                    if (tool == QLatin1String("text")) QVERIFY(v._editor);
                    v.commit_editor(true);
                    v.markups.reset({c.mark});
                    v._draw_annotations();
                }
            }
            click(v, canvas_point(v, 0, c.on_line.x(), c.on_line.y()));
            QVERIFY2(v.markups.selected() == std::optional<int>(0), c.what);
            QVERIFY2(v.markups.size() == 1, c.what);
        }
    }

    void a_press_near_a_mark_up_moves_it_whatever_the_tool() {
        for (const char* tool : {"rect", "ink", "text"}) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            v.markups.reset({shape_record("ellipse", 0, 100, 100, 100, 60),
                             note_record(0, 300, 100, QStringLiteral("Note"))});
            v._draw_annotations();
            v.choose_tool(QString::fromLatin1(tool));
            // Within 4 px of the circle's line, off the line itself.
            canvas_press(v, canvas_point(v, 0, 96, 130));
            QVERIFY2(v._drag && v._drag->index == 0, tool);
            canvas_move(v, canvas_point(v, 0, 106, 150));
            canvas_release(v, canvas_point(v, 0, 106, 150));
            QCOMPARE(v.markups.size(), size_t(2));
            QCOMPARE(v.markups[0].x, 110.0);
            QCOMPARE(v.markups[0].y, 120.0);
            QCOMPARE(v.markups.selected(), std::optional<int>(0));
            // Within 4 px of the note's box.
            click(v, canvas_point(v, 0, 296, 105));
            QCOMPARE(v.markups.selected(), std::optional<int>(1));
            QCOMPARE(v.markups.size(), size_t(2));
            QVERIFY(!v._editor);
            // 6 px off: the tool acts.
            click(v, canvas_point(v, 0, 294, 105));
            QVERIFY2(v.markups.size() == 3, tool);
            QCOMPARE(v.tool, std::optional<QString>(QString::fromLatin1(tool)));
        }
    }

    void a_press_on_empty_space_clears_the_selection_and_pans() {
        ViewerHarness h;
        start_doc(h, 3, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({shape_record("rect", 0, 100, 100)});
        v.markups.select(0);
        v._draw_annotations();
        QVERIFY(!items_of(v, 0, QStringLiteral("handle")).empty());
        const QPointF from = canvas_point(v, 0, 400, 500);
        canvas_press(v, from);
        QVERIFY(!v.markups.selected());
        QVERIFY(items_of(v, 0, QStringLiteral("handle")).empty());
        const int before = v.view->vbar()->value();
        canvas_move(v, from - QPointF(0, 100));
        canvas_release(v, from - QPointF(0, 100));
        QCOMPARE(v.view->vbar()->value(), before + 100);
        QCOMPARE(v.markups.size(), size_t(1));

        // With a tool armed, dragging on empty space neither pans nor draws.
        v.choose_tool(QStringLiteral("rect"));
        v.view->vbar()->setValue(0);
        canvas_drag(v, canvas_point(v, 0, 400, 300), canvas_point(v, 0, 400, 200));
        QCOMPARE(v.view->vbar()->value(), 0);
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(v.markups[1].y, 300.0);
        // A press beside the pages with a tool armed places nothing; it
        // still clears the selection.
        QCOMPARE(v.markups.selected(), std::optional<int>(1));
        click(v, QPointF(v.view->layout()[0].x - 5, 300));
        QCOMPARE(v.markups.size(), size_t(2));
        QVERIFY(!v.markups.selected());
    }

    // --- placing ---

    void placing_notes_dates_and_shapes() {
        ViewerHarness h;
        start_doc(h, 2, 2);
        PdfViewer& v = *h.viewer;
        v.text_colour = QStringLiteral("#C00000");
        v.fill_colour = QStringLiteral("#BBD5F0");
        v.text_size = 14;
        v.font_family = QStringLiteral("Courier");
        v.text_italic = true;
        struct Case {
            const char* tool;
            const char* kind;
            double h;  // the new shape's height
        };
        const Case cases[] = {{"rect", "rect", 90},   {"ellipse", "ellipse", 90},
                              {"line", "line", 0},    {"arrow", "arrow", 0},
                              {"check", "check", 90}, {"cross", "cross", 90},
                              {"star", "star", 90},   {"highlight", "highlight", 22}};
        for (const Case& c : cases) {
            v.markups.reset();
            v.markups.select(std::nullopt);
            v._draw_annotations();
            v.tool.reset();
            v.choose_tool(QString::fromLatin1(c.tool));
            click(v, canvas_point(v, 1, 100.5, 30));
            QCOMPARE(v.markups.size(), size_t(1));
            const MarkupRecord& r = v.markups[0];
            QCOMPARE(r.kind, QString::fromLatin1(c.kind));
            QCOMPARE(r.page, 1);
            QCOMPARE(r.x, 100.5);
            QCOMPARE(r.y, 30.0);
            QCOMPARE(r.w, 150.0);
            QCOMPARE(r.h, c.h);
            QCOMPARE(r.line, 1.5);
            QCOMPARE(r.colour, QStringLiteral("#C00000"));
            QCOMPARE(r.fill, QStringLiteral("#BBD5F0"));
            QCOMPARE(r.size, 14.0);
            QCOMPARE(r.font, QStringLiteral("Courier"));
            QVERIFY(r.italic && !r.bold && !r.underline);
            QCOMPARE(v.markups.selected(), std::optional<int>(0));
            QCOMPARE(v.status->text(), SHAPE_PLACED);
            QCOMPARE(v.tool, std::optional<QString>(QString::fromLatin1(c.tool)));
        }
        // A highlighter without a background takes the highlighter yellow.
        v.fill_colour.clear();
        click(v, canvas_point(v, 1, 10, 300));
        QCOMPARE(v.markups.records().back().fill, QStringLiteral("#FFF06A"));
        QCOMPARE(v.markups.records().back().h, 22.0);

        // A date: today's, selected, the tool still armed; a second click
        // places a second one.
        v.choose_tool(QStringLiteral("date"));
        v.markups.reset();
        v.markups.select(std::nullopt);
        v._draw_annotations();
        click(v, canvas_point(v, 0, 40, 50));
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v.markups[0].kind, QStringLiteral("text"));
        QCOMPARE(v.markups[0].text, QStringLiteral("Mar 05, 2027"));
        QCOMPARE(v.markups[0].width, 240.0);
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        QCOMPARE(v.status->text(), DATE_PLACED);
        QVERIFY(!v._editor);
        QCOMPARE(v.tool, std::optional<QString>(QStringLiteral("date")));
        click(v, canvas_point(v, 0, 40, 300));
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(v.markups[1].text, QStringLiteral("Mar 05, 2027"));
        QCOMPARE(v.markups.selected(), std::optional<int>(1));

        // A note: empty, its editor open at once.
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 300, 400));
        QCOMPARE(v.markups.size(), size_t(3));
        const MarkupRecord& typed = v.markups[2];
        QCOMPARE(typed.kind, QStringLiteral("text"));
        QCOMPARE(typed.text, QString());
        QCOMPARE(typed.width, 240.0);
        QCOMPARE(typed.x, 300.0);
        QCOMPARE(typed.y, 400.0);
        QVERIFY(v._editor);
        QCOMPARE(v._editor_index, std::optional<int>(2));
        QVERIFY(!v.markups.selected());
    }

    // --- signature strokes ---

    void each_press_and_drag_with_sign_is_one_stroke() {
        ViewerHarness h;
        start_doc(h, 2, 1.5);
        PdfViewer& v = *h.viewer;
        v.text_colour = QStringLiteral("#0000C0");
        v.pen_size = 3;
        v.choose_tool(QStringLiteral("ink"));
        const QPointF start = canvas_point(v, 0, 100, 100);
        canvas_press(v, start);
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v._ink, std::optional<int>(0));
        QCOMPARE(v._ink_page, std::optional<int>(0));
        const std::vector<QPointF> path{start + QPointF(0, 90), start + QPointF(90, 90),
                                        start + QPointF(90, 0)};
        for (const QPointF& p : path) canvas_move(v, p);
        // Drawn live: straight segments max(1, round(3 × 1.5)) = 4 px wide,
        // not yet mark-ups of their own.
        int live = 0;
        for (QGraphicsItem* item : v._anno_items)
            if (auto* segment = dynamic_cast<QGraphicsLineItem*>(item)) {
                ++live;
                QCOMPARE(segment->pen().width(), 4);
                QCOMPARE(segment->pen().color(), QColor(QStringLiteral("#0000C0")));
                QVERIFY(!v._item_meta.count(item));
            }
        QCOMPARE(live, 3);
        canvas_release(v, path.back());
        QVERIFY(!v._ink && !v._ink_page && !v._ink_last);
        const MarkupRecord& r = v.markups[0];
        QCOMPARE(r.kind, QStringLiteral("ink"));
        QCOMPARE(r.page, 0);
        QCOMPARE(r.colour, QStringLiteral("#0000C0"));
        QCOMPARE(r.line, 3.0);
        QCOMPARE(r.points, (std::vector<QPointF>{{100, 100}, {100, 160}, {160, 160}, {160, 100}}));
        QCOMPARE(v.status->text(), SIGNED);
        QCOMPARE(v.tool, std::optional<QString>(QStringLiteral("ink")));
        QCOMPARE(items_of(v, 0).size(), size_t(1));

        // The next press starts the next stroke, also inside the bend of the
        // first one, away from its line.
        canvas_drag(v, canvas_point(v, 0, 130, 120), canvas_point(v, 0, 190, 120), 2);
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(v.markups[0].points.size(), size_t(4));
        QCOMPARE(v.markups[1].points,
                 (std::vector<QPointF>{{130, 120}, {160, 120}, {190, 120}}));

        // A press outside every page makes nothing.
        click(v, QPointF(v.view->layout()[0].x - 5, v.view->layout()[0].y + 10));
        QCOMPARE(v.markups.size(), size_t(2));
    }

    void a_stroke_keeps_only_points_on_its_page() {
        ViewerHarness h;
        start_doc(h, 2, 1);
        PdfViewer& v = *h.viewer;
        v.view->vbar()->setValue(600);
        v.choose_tool(QStringLiteral("ink"));
        const PageRect p0 = v.view->layout()[0];
        const double bottom = p0.y + p0.height;
        canvas_press(v, QPointF(p0.x + 100, bottom - 20));
        canvas_move(v, QPointF(p0.x + 110, bottom - 10));
        canvas_move(v, QPointF(p0.x + 120, bottom + 7));   // the gap
        canvas_move(v, QPointF(p0.x + 130, bottom + 30));  // the next page
        canvas_move(v, QPointF(p0.x + 140, bottom - 5));   // back
        canvas_release(v, QPointF(p0.x + 140, bottom - 5));
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v.markups[0].points,
                 (std::vector<QPointF>{{100, 772}, {110, 782}, {140, 787}}));
    }

    void a_stroke_is_selected_recoloured_moved_and_deleted_through_its_items() {
        ViewerHarness h;
        start_doc(h, 1, 2);
        PdfViewer& v = *h.viewer;
        v.markups.reset({ink_record(0, {{100, 100}, {150, 100}, {200, 100}}, 3)});
        v._draw_annotations();
        // Moving a stroke shifts all its points.
        canvas_drag(v, canvas_point(v, 0, 150, 100), canvas_point(v, 0, 160, 120));
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        QCOMPARE(v.markups[0].points,
                 (std::vector<QPointF>{{110, 120}, {160, 120}, {210, 120}}));
        QCOMPARE(v.status->text(), QStringLiteral("Signature moved"));
        QVERIFY(!v._drag);
        // Selected, it shows the frame around it.
        const std::vector<QGraphicsItem*> drawn = items_of(v, 0);
        const auto frame = std::find_if(drawn.begin(), drawn.end(), [](QGraphicsItem* item) {
            return dynamic_cast<QGraphicsRectItem*>(item) != nullptr;
        });
        QVERIFY(frame != drawn.end());
        const QRectF bounds =
            QRectF(canvas_point(v, 0, 110, 120), canvas_point(v, 0, 210, 120)).adjusted(0, -1, 0, 1);
        QVERIFY((*frame)->sceneBoundingRect().contains(bounds));
        QCOMPARE(dynamic_cast<QGraphicsRectItem*>(*frame)->pen().color(),
                 QColor(QString::fromLatin1(TAN)));
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#008000")));
        v.pick_colour();
        QCOMPARE(QColor(v.markups[0].colour), QColor(QStringLiteral("#008000")));
        // Caught within about 4 px of its line (6 px wide at scale 2).
        canvas_press(v, canvas_point(v, 0, 160, 120) + QPointF(0, 5), Qt::RightButton);
        QVERIFY(v.markups.empty());
        QCOMPARE(v.status->text(), QStringLiteral("Signature removed"));
    }

    void a_right_click_during_a_move_or_stroke_ends_it() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({shape_record("rect", 0, 100, 100), shape_record("ellipse", 0, 300, 300)});
        v._draw_annotations();
        const QPointF edge = canvas_point(v, 0, 300, 345);  // the circle's leftmost point
        canvas_press(v, edge);
        QCOMPARE(v._drag->index, 1);
        // The earlier box goes: the move follows its record down by one.
        canvas_press(v, canvas_point(v, 0, 100, 130), Qt::RightButton);
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v._drag->index, 0);
        canvas_move(v, edge + QPointF(10, 0));
        QCOMPARE(v.markups[0].x, 310.0);
        // The moved record itself goes: the move ends there.
        canvas_press(v, edge + QPointF(10, 0), Qt::RightButton);
        QVERIFY(v.markups.empty());
        QVERIFY(!v._drag);
        canvas_move(v, edge + QPointF(20, 0));
        canvas_release(v, edge + QPointF(20, 0));
        QCOMPARE(v.status->text(), QStringLiteral("Circle removed"));
        // A stroke deleted while it is drawn.
        v.choose_tool(QStringLiteral("ink"));
        canvas_press(v, canvas_point(v, 0, 50, 50));
        canvas_press(v, canvas_point(v, 0, 50, 50), Qt::RightButton);
        QVERIFY(v.markups.empty());
        QVERIFY(!v._ink && !v._ink_page && !v._ink_last);
        canvas_move(v, canvas_point(v, 0, 60, 60));
        canvas_release(v, canvas_point(v, 0, 60, 60));
        QVERIFY(v.markups.empty());
    }

    // --- moving ---

    void moving_adds_the_pointer_movement_divided_by_the_scale() {
        ViewerHarness h;
        start_doc(h, 2, 2);
        PdfViewer& v = *h.viewer;
        v.markups.reset({shape_record("rect", 0, 100, 100), note_record(0, 100, 300, QStringLiteral("Note"))});
        v._draw_annotations();
        const QPointF edge = canvas_point(v, 0, 100, 150);
        canvas_press(v, edge);
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        canvas_move(v, edge + QPointF(15, -7));
        QCOMPARE(v.markups[0].x, 107.5);
        QCOMPARE(v.markups[0].y, 96.5);
        canvas_move(v, edge + QPointF(40, -20));
        canvas_release(v, edge + QPointF(40, -20));
        QCOMPARE(v.markups[0].x, 120.0);
        QCOMPARE(v.markups[0].y, 90.0);
        QCOMPARE(v.markups[0].page, 0);
        QCOMPARE(v.status->text(), BOX_MOVED);
        // The frame follows: the record is drawn where it now is.
        QCOMPARE(items_of(v, 0).front()->sceneBoundingRect().center(),
                 v._note_box(v.markups[0])->center());
        // A press and release without motion is a move too.
        v.set_status(QString());
        click(v, canvas_point(v, 0, 110, 305));
        QCOMPARE(v.markups.selected(), std::optional<int>(1));
        QCOMPARE(v.status->text(), NOTE_MOVED);
        QCOMPARE(v.markups[1].x, 100.0);
    }

    // A mark belongs to the page its corner is dropped on, and a mark moved
    // past any edge of its page comes back inside that page.
    void a_move_changes_page_or_is_pulled_back_inside() {
        ViewerHarness h;
        start_doc(h, 2, 1);
        PdfViewer& v = *h.viewer;
        const double gap = v.view->layout()[1].y - (v.view->layout()[0].y + v.view->layout()[0].height);
        QVERIFY(gap > 6);
        const QString to_page_2 = QStringLiteral("Note moved to page 2");
        const QString to_page_1 = QStringLiteral("Note moved to page 1");
        struct Case {
            const char* what;
            int page;
            QPointF from;     // the note's corner, points (the note is 240 x 12)
            QPointF by;       // pointer movement, canvas pixels
            int ends_on;
            QPointF ends_at;  // the note's corner afterwards, points
            QString status;
        };
        const Case cases[] = {
            {"above its page, in the gap", 1, {50, 10}, {0, -16}, 1, {50, 4}, NOTE_PULLED_BACK},
            {"left of its page, beside the column", 0, {20, 300}, {-60, 0}, 0, {4, 300}, NOTE_PULLED_BACK},
            {"above and left", 1, {20, 3}, {-30, -8}, 1, {4, 4}, NOTE_PULLED_BACK},
            {"onto the next page", 0, {50, 780}, {0, 40}, 1, {50, 28 - gap}, to_page_2},
            {"onto the previous page", 1, {50, 10}, {0, -100}, 0, {50, 702 + gap}, to_page_1},
            {"beyond the right edge", 0, {300, 300}, {350, 0}, 0, {612 - 4 - 240, 300}, NOTE_PULLED_BACK},
            {"its box over the right edge", 0, {300, 300}, {100, 0}, 0, {368, 300}, NOTE_PULLED_BACK},
            {"below the last page", 1, {50, 700}, {0, 200}, 1, {50, 792 - 4 - 12}, NOTE_PULLED_BACK},
            {"inside its page", 0, {20, 300}, {30, 30}, 0, {50, 330}, NOTE_MOVED},
        };
        for (const Case& c : cases) {
            v.markups.reset({note_record(c.page, c.from.x(), c.from.y(), QStringLiteral("Moved"))});
            v._draw_annotations();
            const QPointF grip = canvas_point(v, c.page, c.from.x() + 5, c.from.y() + 5);
            v.view->vbar()->setValue(static_cast<int>(grip.y()) - 300);
            canvas_drag(v, grip, grip + c.by);
            const MarkupRecord& r = v.markups[0];
            QVERIFY2(r.page == c.ends_on, c.what);
            QVERIFY2(QPointF(r.x, r.y) == c.ends_at,
                     qPrintable(QStringLiteral("%1: %2, %3")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(r.x)
                                    .arg(r.y)));
            QVERIFY2(v.status->text() == c.status, c.what);
            QVERIFY(!v._drag);
            // The whole move is one step, and the note is drawn where it is.
            QVERIFY(v.markups.is_modified());
            QCOMPARE(items_of(v, 0).front()->sceneBoundingRect().center(), v._note_box(r)->center());
            v.undo();
            QCOMPARE(v.markups[0].page, c.page);
            QCOMPARE(QPointF(v.markups[0].x, v.markups[0].y), c.from);
            QVERIFY(!v.markups.is_modified());
        }
    }

    // --- handles ---

    void resizing_a_note_with_its_handles() {
        ViewerHarness h;
        start_doc(h, 1, 2);
        PdfViewer& v = *h.viewer;
        struct Case {
            const char* what;
            const char* handle;
            double dx;  // pointer movement, points
            double width;
            double size;
        };
        const Case cases[] = {
            {"wider", "width", 30, 270, 10},
            {"narrower, never below 40", "width", -500, 40, 10},
            {"30 points right: 10 sizes up", "size", 30, 240, 20},
            {"a fraction of a size", "size", 1.5, 240, 10.5},
            {"300 points right stops at 96", "size", 300, 240, 96},
            {"100 points left stops at 5", "size", -100, 240, 5},
        };
        for (const Case& c : cases) {
            v.markups.reset({note_record(0, 50, 50, QStringLiteral("Resize me"), 10)});
            v.markups.select(0);
            v._draw_annotations();
            const QPointF grip = handle_centre(v, QString::fromLatin1(c.handle));
            canvas_press(v, grip);
            QVERIFY(v._handle);
            QCOMPARE(v._handle->kind, QString::fromLatin1(c.handle));
            // Only horizontal movement counts for the note's handles.
            canvas_move(v, grip + QPointF(c.dx * 2, 40));
            canvas_release(v, grip + QPointF(c.dx * 2, 40));
            const MarkupRecord& r = v.markups[0];
            QVERIFY2(r.width == c.width && r.size == c.size,
                     qPrintable(QStringLiteral("%1: %2, %3")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(r.width)
                                    .arg(r.size)));
            QCOMPARE(QPointF(r.x, r.y), QPointF(50, 50));
            QVERIFY(!v._handle);
            QCOMPARE(v.status->text(), QStringLiteral("Text box %1pt wide, %2pt type")
                                           .arg(std::nearbyint(c.width))
                                           .arg(std::nearbyint(c.size)));
        }
        // Halves round to the even neighbour in the message.
        v.markups.reset({note_record(0, 50, 50, QStringLiteral("Resize me"), 12.5)});
        v.markups.edit(0).width = 250.4;
        v.markups.select(0);
        v._draw_annotations();
        click(v, handle_centre(v, QStringLiteral("size")));
        QCOMPARE(v.status->text(), QStringLiteral("Text box 250pt wide, 12pt type"));
        QCOMPARE(v.markups[0].size, 12.5);
    }

    void resizing_shapes_with_their_handles() {
        ViewerHarness h;
        start_doc(h, 1, 2);
        PdfViewer& v = *h.viewer;
        struct Case {
            const char* what;
            const char* kind;
            const char* handle;
            double start_h;
            QPointF by;  // points
            double w, h;
        };
        const Case cases[] = {
            {"a box's corner", "rect", "box", 90, {20, 10}, 170, 100},
            {"up and left stops at 8 by 8", "rect", "box", 90, {-400, -400}, 8, 8},
            {"the top-right corner: width only", "star", "wide", 90, {-40, 30}, 110, 90},
            {"narrow stops at 8", "ellipse", "wide", 90, {-400, 0}, 8, 90},
            // A line's or arrow's end goes round its start in every direction.
            {"a line's end down and right", "line", "box", 0, {10, 25}, 160, 25},
            {"a line's end up and right", "line", "box", 30, {0, -60}, 150, -30},
            {"an arrow's end up and left", "arrow", "box", 0, {-230, -60}, -80, -60},
            {"an arrow's end down and left", "arrow", "box", 0, {-200, 40}, -50, 40},
            {"never within 8 points of the start", "line", "box", 0, {-146, 3}, 6.4, 4.8},
            {"past the page's left edge: back along the line", "arrow", "box", 0, {-300, -60},
             -96, -38.4},
            {"a highlighter's corner", "highlight", "box", 22, {0, -30}, 150, 8},
        };
        for (const Case& c : cases) {
            v.markups.reset({shape_record(c.kind, 0, 100, 100, 150, c.start_h)});
            v.markups.select(0);
            v._draw_annotations();
            const QPointF grip = handle_centre(v, QString::fromLatin1(c.handle));
            canvas_drag(v, grip, grip + c.by * 2);
            const MarkupRecord& r = v.markups[0];
            QVERIFY2(std::abs(r.w - c.w) < 1e-9 && std::abs(r.h - c.h) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2 x %3")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(r.w)
                                    .arg(r.h)));
            QCOMPARE(QPointF(r.x, r.y), QPointF(100, 100));
            QCOMPARE(v.status->text(), QStringLiteral("%1 x %2 pt")
                                           .arg(std::nearbyint(std::abs(c.w)))
                                           .arg(std::nearbyint(std::abs(c.h))));
            // The end handle sits at the end, wherever it points, and the
            // line is drawn there: a line's own end, an arrow's tip.
            const QPointF end = canvas_point(v, 0, r.x + r.w, r.y + r.h);
            QVERIFY(QLineF(handle_centre(v, QStringLiteral("box")), end).length() < 1e-6);
            for (QGraphicsItem* item : items_of(v, 0)) {
                if (c.kind == QLatin1String("line"))
                    if (auto* line = dynamic_cast<QGraphicsLineItem*>(item))
                        QVERIFY(QLineF(line->line().p2(), end).length() < 1e-6);
                if (c.kind == QLatin1String("arrow"))
                    if (auto* head = dynamic_cast<QGraphicsPolygonItem*>(item))
                        QVERIFY(QLineF(head->polygon().front(), end).length() < 1e-6);
            }
        }
        v.markups.reset({shape_record("rect", 0, 100, 100, 10.5, 11.5)});
        v.markups.select(0);
        v._draw_annotations();
        click(v, handle_centre(v, QStringLiteral("box")));
        QCOMPARE(v.status->text(), QStringLiteral("10 x 12 pt"));
    }

    // --- the note editor ---

    void the_editor_sits_on_the_note_in_its_look() {
        ViewerHarness h;
        start_doc(h, 3, 1.3);
        PdfViewer& v = *h.viewer;
        v.text_colour = QStringLiteral("#C00000");
        v.text_size = 8;
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 60, 80));
        QVERIFY(v._editor);
        NoteEditor* editor = v._editor;
        QCOMPARE(v._editor_window->scenePos(), canvas_point(v, 0, 60, 80));
        QCOMPARE(editor->width(), 312);
        QCOMPARE(editor->font().pixelSize(), 10);
        QCOMPARE(editor->palette().color(QPalette::Text), QColor(QStringLiteral("#C00000")));
        QCOMPARE(editor->grab().toImage().pixelColor(editor->width() - 6, editor->height() / 2),
                 QColor(QStringLiteral("#FFFFF0")));
        type(QStringLiteral("Typed"));
        QCOMPARE(editor->text(), QStringLiteral("Typed"));
        QCOMPARE(editor->cursorPosition(), 5);
        // It scrolls with the page.
        const QPoint before = view_point(v, v._editor_window->scenePos());
        v.view->vbar()->setValue(v.view->vbar()->value() + 50);
        QCOMPARE(view_point(v, v._editor_window->scenePos()), before - QPoint(0, 50));
        key(Qt::Key_Return);

        // Narrow notes get an editor 120 px wide; small type at least 6 px.
        set_scale(v, 0.5);
        v.markups.edit(0).width = 100;
        v.edit_annotation(0);
        QCOMPARE(v._editor->width(), 120);
        QCOMPARE(v._editor->font().pixelSize(), 6);
        QCOMPARE(v._editor->text(), QStringLiteral("Typed"));
        QCOMPARE(v._editor->cursorPosition(), 5);
        set_scale(v, 1.3);
        QVERIFY(!v._editor);
        v.markups.edit(0).width = 101;
        v.edit_annotation(0);
        QCOMPARE(v._editor->width(), 131);
    }

    // Shift+Return starts a new line and the editor grows with its text;
    // Return stores the note with its line feeds, which it shows and the
    // PDF keeps.
    void notes_of_several_lines() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 60, 80));
        NoteEditor* editor = v._editor;
        QVERIFY(editor);
        const int one_line = editor->height();
        type(QStringLiteral("Pay by Friday"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(v._editor);
        type(QStringLiteral("Ref 4471"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        type(QStringLiteral("Thanks"));
        QVERIFY(editor->height() > one_line);
        QCOMPARE(editor->text(), QStringLiteral("Pay by Friday\nRef 4471\nThanks"));
        // Ctrl+Z in the editor is the editor's own.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(v._editor);
        QVERIFY(!editor->text().endsWith(QStringLiteral("Thanks")));
        type(QStringLiteral("Thanks"));
        key(Qt::Key_Return);
        QVERIFY(!v._editor);
        QCOMPARE(v.markups[0].text, QStringLiteral("Pay by Friday\nRef 4471\nThanks"));
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("Pay by Friday\nRef 4471\nThanks")});
        QCOMPARE(v._note_box(v.markups[0])->height(), 3 * 8 * 1.2);
        // Opened again, the editor shows the lines, as tall as they are.
        v.edit_annotation(0);
        QCOMPARE(v._editor->text(), QStringLiteral("Pay by Friday\nRef 4471\nThanks"));
        QVERIFY(v._editor->height() > one_line);
        key(Qt::Key_Return);
        // The PDF has them on three lines.
        const ComposedPdf out =
            composed_pdf(v.data, QString(), v.markups.records(), *h.env.services.fonts);
        QVERIFY(!out.failed());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        QVERIFY(fixtures::write_file(file, out.bytes));
        const QStringList read = run_tool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), file, QStringLiteral("-")})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList lines;
        for (const QString& line : read)
            if (!line.trimmed().isEmpty()) lines << line.trimmed();
        QCOMPARE(lines, (QStringList{QStringLiteral("Pay by Friday"), QStringLiteral("Ref 4471"),
                                     QStringLiteral("Thanks")}));
    }

    void return_stores_the_trimmed_text_and_selects_the_note() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 60, 80));
        type(QStringLiteral("  Pay by Friday  "));
        key(Qt::Key_Return);
        QVERIFY(!v._editor);
        QVERIFY(!v._editor_index);
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v.markups[0].text, QStringLiteral("Pay by Friday"));
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        QCOMPARE(v.status->text(), STORED);
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("Pay by Friday")});
        QCOMPARE(v.tool, std::optional<QString>(QStringLiteral("text")));
        // Spaces only: the note goes.
        click(v, canvas_point(v, 0, 60, 300));
        type(QStringLiteral("   "));
        key(Qt::Key_Return);
        QCOMPARE(v.markups.size(), size_t(1));
        QVERIFY(!v.markups.selected());
    }

    void editing_an_existing_note_and_emptying_or_cancelling_it() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({note_record(0, 40, 40, QStringLiteral("First")),
                         note_record(0, 40, 200, QStringLiteral("Second")),
                         note_record(0, 40, 400, QStringLiteral("Third"))});
        v._draw_annotations();
        // Double-click, change, Return.
        canvas_double_click(v, canvas_point(v, 0, 45, 204));
        QCOMPARE(v._editor_index, std::optional<int>(1));
        QVERIFY(!h.canvas_texts().contains(QStringLiteral("Second")));
        type(QStringLiteral(" half"));
        key(Qt::Key_Return);
        QCOMPARE(v.markups[1].text, QStringLiteral("Second half"));
        // Erased and confirmed: removed.
        canvas_double_click(v, canvas_point(v, 0, 45, 204));
        v._editor->selectAll();
        key(Qt::Key_Backspace);
        key(Qt::Key_Return);
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(v.markups[1].text, QStringLiteral("Third"));
        QVERIFY(!v.markups.selected());
        // Escape while re-editing puts the text back as it was, and the tool
        // goes too.
        v.choose_tool(QStringLiteral("rect"));
        canvas_double_click(v, canvas_point(v, 0, 45, 44));
        QVERIFY(v._editor);
        v._editor->selectAll();
        type(QStringLiteral("Scribble"));
        key(Qt::Key_Escape);
        QVERIFY(!v._editor);
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(v.markups[0].text, QStringLiteral("First"));
        QCOMPARE(v.markups[1].text, QStringLiteral("Third"));
        QVERIFY(h.canvas_texts().contains(QStringLiteral("First")));
        QVERIFY(!v.tool);
        // Escape in a new note's editor: only that empty note goes.
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 300, 600));
        QVERIFY(v._editor);
        QCOMPARE(v.markups.size(), size_t(3));
        type(QStringLiteral("Never mind"));
        key(Qt::Key_Escape);
        QCOMPARE(v.markups.size(), size_t(2));
        // Each stored edit is one step: back to the three notes as they came.
        v.undo();
        QCOMPARE(v.markups.size(), size_t(3));
        QCOMPARE(v.markups[1].text, QStringLiteral("Second half"));
        v.undo();
        QCOMPARE(v.markups[1].text, QStringLiteral("Second"));
        QVERIFY(!v.markups.is_modified());
    }

    void losing_the_focus_closes_the_editor() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 60, 80));
        type(QStringLiteral("Kept"));
        // A field that has nothing to do with the note's look.
        auto* elsewhere = new QLineEdit(h.window.get());
        elsewhere->show();
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QVERIFY(elsewhere->hasFocus());
        QVERIFY(!v._editor);
        QCOMPARE(v.markups[0].text, QStringLiteral("Kept"));
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        // Choosing a tool closes it, keeping the text.
        v.edit_annotation(0);
        type(QStringLiteral(" too"));
        v.choose_tool(QStringLiteral("text"));
        QVERIFY(!v._editor);
        QVERIFY(!v.tool);
        QCOMPARE(v.markups[0].text, QStringLiteral("Kept too"));
        // So does a press on empty page space with no tool armed.
        v.edit_annotation(0);
        type(QStringLiteral("!"));
        click(v, canvas_point(v, 0, 400, 600));
        QVERIFY(!v._editor);
        QCOMPARE(v.markups[0].text, QStringLiteral("Kept too!"));
        // Laying the pages out again finishes the note first, keeping its text.
        v.edit_annotation(0);
        type(QStringLiteral("?"));
        v.view->zoom(1.25);
        QVERIFY(!v._editor);
        QCOMPARE(v.markups[0].text, QStringLiteral("Kept too!?"));
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("Kept too!?")});
    }

    void positions_after_a_removed_note_shift_by_one() {
        // An empty note is being edited at position 1 when an operation
        // names a record: the note goes, and the operation still applies to
        // the record it named.
        struct Case {
            const char* what;
            std::function<void(ViewerHarness&)> act;
            QStringList left;  // texts of the records left, "" for the box
            std::optional<QString> selected;
        };
        const Case cases[] = {
            {"right-click on a later mark-up",
             [](ViewerHarness& h) {
                 canvas_press(*h.viewer, canvas_point(*h.viewer, 0, 45, 404), Qt::RightButton);
             },
             {"A", ""},
             std::nullopt},
            {"right-click on an earlier mark-up",
             [](ViewerHarness& h) {
                 canvas_press(*h.viewer, canvas_point(*h.viewer, 0, 45, 44), Qt::RightButton);
             },
             {"C", ""},
             std::nullopt},
            {"a move of a later mark-up",
             [](ViewerHarness& h) {
                 canvas_drag(*h.viewer, canvas_point(*h.viewer, 0, 45, 404),
                             canvas_point(*h.viewer, 0, 55, 404));
             },
             {"A", "C", ""},
             QStringLiteral("C")},
            {"a double-click on a later note",
             [](ViewerHarness& h) {
                 canvas_double_click(*h.viewer, canvas_point(*h.viewer, 0, 45, 404));
             },
             {"A", "C", ""},
             QStringLiteral("C")},
            {"deleting the removed note itself",
             [](ViewerHarness& h) { h.viewer->delete_annotation(1); },
             {"A", "C", ""},
             std::nullopt},
            {"a handle of a later box",
             [](ViewerHarness& h) {
                 PdfViewer& v = *h.viewer;
                 v.markups.select(3);
                 v._draw_annotations();
                 canvas_drag(v, canvas_point(v, 0, 550, 690), canvas_point(v, 0, 560, 700));
                 QCOMPARE(QSizeF(v.markups.records().back().w, v.markups.records().back().h), QSizeF(160, 100));
             },
             {"A", "C", ""},
             std::nullopt},
        };
        for (const Case& c : cases) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            v.markups.reset({note_record(0, 40, 40, QStringLiteral("A")),
                             note_record(0, 40, 200, QStringLiteral("B")),
                             note_record(0, 40, 400, QStringLiteral("C")), shape_record("rect", 0, 400, 600)});
            v._draw_annotations();
            v.edit_annotation(1);
            v._editor->clear();
            c.act(h);
            QStringList left;
            for (const MarkupRecord& r : v.markups.records()) left << r.text;
            QVERIFY2(left == c.left, qPrintable(QStringLiteral("%1: %2").arg(
                                         QString::fromLatin1(c.what), left.join(','))));
            const std::optional<QString> selected =
                v.markups.selected() ? std::optional<QString>(v.markups[*v.markups.selected()].text) : std::nullopt;
            QVERIFY2(selected == c.selected, c.what);
        }
    }

    // --- the keyboard on the selection ---

    // Delete removes the selected mark, the arrows nudge it 1 point (10 with
    // Shift), Ctrl+D duplicates it 10 points down and right; each press is
    // one step that undo takes back.
    void keys_for_the_selected_mark_data() {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("moved");  // points; (0, 0): see `count`
        QTest::addColumn<int>("count");      // records afterwards
        QTest::addColumn<QString>("status");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("left") << int(Qt::Key_Left) << none << QPointF(-1, 0) << 2 << "Box moved";
        QTest::newRow("right") << int(Qt::Key_Right) << none << QPointF(1, 0) << 2 << "Box moved";
        QTest::newRow("up") << int(Qt::Key_Up) << none << QPointF(0, -1) << 2 << "Box moved";
        QTest::newRow("down") << int(Qt::Key_Down) << none << QPointF(0, 1) << 2 << "Box moved";
        QTest::newRow("shift left") << int(Qt::Key_Left) << shift << QPointF(-10, 0) << 2
                                    << "Box moved";
        QTest::newRow("shift down") << int(Qt::Key_Down) << shift << QPointF(0, 10) << 2
                                    << "Box moved";
        QTest::newRow("ctrl d") << int(Qt::Key_D) << ctrl << QPointF() << 3 << "Box duplicated";
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << QPointF() << 1 << "Box removed";
    }

    void keys_for_the_selected_mark() {
        QFETCH(int, keys);
        QFETCH(int, modifiers);
        QFETCH(QPointF, moved);
        QFETCH(int, count);
        QFETCH(QString, status);
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({note_record(0, 40, 40, QStringLiteral("Earlier")),
                         shape_record("rect", 0, 100, 200, 150, 90)});
        v._draw_annotations();
        click(v, canvas_point(v, 0, 100, 250));  // selects the box, the pages have the keyboard
        QCOMPARE(v.markups.selected(), std::optional<int>(1));
        const int scrolled = v.view->vbar()->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(v.markups.size(), size_t(count));
        QCOMPARE(v.status->text(), status);
        QCOMPARE(v.view->vbar()->value(), scrolled);  // the view stays put
        if (count == 2) {
            QCOMPARE(QPointF(v.markups[1].x, v.markups[1].y), QPointF(100, 200) + moved);
            QCOMPARE(v.markups.selected(), std::optional<int>(1));
        } else if (count == 3) {
            const MarkupRecord& copy = v.markups[2];
            QCOMPARE(QRectF(copy.x, copy.y, copy.w, copy.h), QRectF(110, 210, 150, 90));
            QCOMPARE(copy.kind, QStringLiteral("rect"));
            QCOMPARE(v.markups.selected(), std::optional<int>(2));
        }
        // One step, taken back whole.
        v.undo();
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(QPointF(v.markups[1].x, v.markups[1].y), QPointF(100, 200));
        QVERIFY(!v.markups.is_modified());
    }

    void the_keys_move_marks_only_when_one_is_selected_and_nothing_is_typed() {
        ViewerHarness h;
        start_doc(h, 3, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({note_record(0, 40, 40, QStringLiteral("Note")),
                         shape_record("rect", 0, 2, 300, 150, 90)});
        v._draw_annotations();
        // Nothing selected: the arrows scroll.
        v.view->canvas()->setFocus();
        QTest::keyClick(v.view->canvas(), Qt::Key_Down);
        QVERIFY(v.view->vbar()->value() > 0);
        QCOMPARE(v.markups[0].y, 40.0);
        QTest::keyClick(v.view->canvas(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(v.markups.size(), size_t(2));
        // A nudge stops at the edge of the page.
        v.view->vbar()->setValue(0);
        click(v, canvas_point(v, 0, 2, 340));
        QCOMPARE(v.markups.selected(), std::optional<int>(1));
        QTest::keyClick(v.view->canvas(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(v.markups[1].x, 0.0);
        QTest::keyClick(v.view->canvas(), Qt::Key_Left);
        QCOMPARE(v.markups[1].x, 0.0);
        QCOMPARE(v.status->text(), QStringLiteral("Box is at the edge of the page"));
        // A note being typed keeps its arrows and its Delete.
        canvas_double_click(v, canvas_point(v, 0, 45, 44));
        QVERIFY(v._editor);
        type(QStringLiteral("s"));
        key(Qt::Key_Left);
        key(Qt::Key_Delete);
        key(Qt::Key_Return);
        QCOMPARE(v.markups[0].text, QStringLiteral("Note"));
        QCOMPARE(v.markups[0].y, 40.0);
        QCOMPARE(v.markups.size(), size_t(2));
        // A duplicated note is a note, and goes with Delete.
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        QTest::keyClick(v.view->canvas(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(v.markups.size(), size_t(3));
        QCOMPARE(v.markups[2].text, QStringLiteral("Note"));
        QCOMPARE(QPointF(v.markups[2].x, v.markups[2].y), QPointF(50, 50));
        QCOMPARE(v.status->text(), QStringLiteral("Note duplicated"));
        QTest::keyClick(v.view->canvas(), Qt::Key_Delete);
        QCOMPARE(v.markups.size(), size_t(2));
        QCOMPARE(v.status->text(), QStringLiteral("Note removed"));
        // In a box of the toolbar the arrows are the box's.
        click(v, canvas_point(v, 0, 45, 44));
        v.bar->cbo_size->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(v.markups[0].x, 40.0);
    }

    // --- style controls ---

    void the_size_box_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("size");
        QTest::newRow("a fraction is cut off") << "12.7" << 12;
        QTest::newRow("too large") << "200" << 96;
        QTest::newRow("too small") << "3" << 5;
        QTest::newRow("negative") << "-4" << 5;
        QTest::newRow("spaces around it") << " 7 " << 7;
        QTest::newRow("an exponent") << "1e1" << 10;
        QTest::newRow("letters keep the size") << "abc" << 8;
        QTest::newRow("infinity keeps the size") << "inf" << 8;
        QTest::newRow("empty keeps the size") << "" << 8;
    }

    void the_size_box() {
        QFETCH(QString, typed);
        QFETCH(int, size);
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({note_record(0, 40, 40, QStringLiteral("Sized"), 20), shape_record("rect", 0, 40, 200)});
        v.markups.edit(1).size = 30;
        v.markups.select(0);
        v._draw_annotations();
        QLineEdit* box = v.bar->cbo_size->lineEdit();
        box->setFocus();
        box->selectAll();
        key(Qt::Key_Backspace);
        type(typed);
        key(Qt::Key_Return);
        QCOMPARE(v.text_size, size);
        QCOMPARE(v.bar->cbo_size->currentText(), QString::number(size));
        QCOMPARE(v.markups[0].size, double(size));
        // Only the listed sizes stay in the list.
        QCOMPARE(v.bar->cbo_size->count(), 15);
        // The selected shape carries its size unchanged.
        v.markups.select(1);
        v.on_size_change();
        QCOMPARE(v.markups[1].size, 30.0);
    }

    // Only what the user changed is applied: leaving the size box without
    // a change leaves a note sized with its handle as it is; a size typed
    // there is applied when the box is left.
    void leaving_the_size_box_applies_only_a_change() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({note_record(0, 40, 40, QStringLiteral("Grown"), 10)});
        v.markups.select(0);
        v._draw_annotations();
        canvas_drag(v, handle_centre(v, QStringLiteral("size")),
                    handle_centre(v, QStringLiteral("size")) + QPointF(30, 0));
        QCOMPARE(v.markups[0].size, 20.0);
        QCOMPARE(v.bar->cbo_size->currentText(), QStringLiteral("8"));
        const QString last_step = v.markups.undo_text();
        v.bar->cbo_size->lineEdit()->setFocus();
        v.bar->cbo_font->setFocus();
        QCOMPARE(v.markups[0].size, 20.0);
        QCOMPARE(v.markups.undo_text(), last_step);
        QCOMPARE(v.bar->cbo_size->currentText(), QStringLiteral("8"));
        // Text that is no size, left behind: nothing changes either.
        v.bar->cbo_size->lineEdit()->setFocus();
        v.bar->cbo_size->lineEdit()->selectAll();
        type(QStringLiteral("big"));

        v.bar->cbo_font->setFocus();
        QCOMPARE(v.markups[0].size, 20.0);
        QCOMPARE(v.bar->cbo_size->currentText(), QStringLiteral("8"));
        // A size typed and left behind is applied, to the size only.
        v.bar->cbo_size->lineEdit()->setFocus();
        v.bar->cbo_size->lineEdit()->selectAll();
        type(QStringLiteral("14"));
        v.bar->cbo_font->setFocus();
        QCOMPARE(v.markups[0].size, 14.0);
        QCOMPARE(v.text_size, 14);
        QCOMPARE(v.markups[0].font, QString());
        v.undo();
        QCOMPARE(v.markups[0].size, 20.0);
    }

    // The viewer goes while its window is still shown, with the focus in
    // the size box (on the box or on its text field) and a size typed
    // there, as at the end of many a test: the window is left with nothing
    // that calls into the viewer, so that the focus moving on and the
    // window going afterwards reach nothing of it.
    void the_viewer_goes_before_its_shown_window() {
        for (const bool on_the_text_field : {false, true}) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            QComboBox* box = h.viewer->bar->cbo_size;
            if (on_the_text_field)
                box->lineEdit()->setFocus();
            else
                box->setFocus();
            box->lineEdit()->selectAll();
            type(QStringLiteral("14"));
            h.viewer.reset();
            QVERIFY(h.window->isVisible());
            QVERIFY(h.window->findChildren<QObject*>().isEmpty());
            QWidget elsewhere;
            elsewhere.show();
            QApplication::setActiveWindow(&elsewhere);
            QCoreApplication::processEvents();
            h.window.reset();
            QCoreApplication::processEvents();
        }
    }

    // B, I and U each change their own field of the selected note, and the
    // font box only the family.
    void b_i_u_and_the_font_change_only_their_own_field() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.text_italic = true;
        v.choose_tool(QStringLiteral("date"));
        click(v, canvas_point(v, 0, 40, 40));
        QVERIFY(v.markups[0].italic);
        v.choose_tool(QStringLiteral("rect"));
        click(v, canvas_point(v, 0, 300, 300));
        v.choose_tool(std::nullopt);
        QTest::mouseClick(v.bar->btn_italic,
                          Qt::LeftButton);  // the box is selected: a shape keeps its style
        QVERIFY(!v.text_italic);
        QVERIFY(v.markups[1].italic);
        click(v, canvas_point(v, 0, 45, 44));
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        QVERIFY(v.markups[0].italic);  // selecting changes nothing
        QTest::mouseClick(v.bar->btn_bold, Qt::LeftButton);
        const MarkupRecord& r = v.markups[0];
        QVERIFY(r.bold && r.italic && !r.underline);  // bold, and still italic
        QCOMPARE(background_of(v.bar->btn_bold), LIT);
        QCOMPARE(background_of(v.bar->btn_italic), QColor(QString::fromLatin1(TOOLBAR_BG)));
        QTest::mouseClick(v.bar->btn_underline, Qt::LeftButton);
        QVERIFY(r.bold && r.italic && r.underline);
        QCOMPARE(background_of(v.bar->btn_underline), LIT);
        QVERIFY(text_font(v, 0).bold());
        QVERIFY(text_font(v, 0).italic());
        QVERIFY(text_font(v, 0).underline());
        QTest::mouseClick(v.bar->btn_italic, Qt::LeftButton);  // on again in the toolbar
        QVERIFY(r.bold && r.italic && r.underline);
        QTest::mouseClick(v.bar->btn_italic, Qt::LeftButton);  // and off: the note follows
        QVERIFY(r.bold && !r.italic && r.underline);
        // The font box sets the family and leaves the size and the switches.
        v.markups.edit(0).size = 20;
        choose_in(v.bar->cbo_font, QStringLiteral("Times"));
        QCOMPARE(v.font_family, QStringLiteral("Times"));
        QCOMPARE(r.font, QStringLiteral("Times"));
        QCOMPARE(r.size, 20.0);
        QVERIFY(r.bold && !r.italic && r.underline);
        QCOMPARE(QFontInfo(text_font(v, 0)).family(), QStringLiteral("Liberation Serif"));
    }

    // Every style control works on the note being typed: the editor stays
    // open, the note takes the style, and the keyboard goes back to it. The
    // natural order (place, choose, type) works.
    void each_style_control_with_the_editor_open_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("text colour") << "colour";
        QTest::newRow("background") << "fill";
        QTest::newRow("font") << "font";
        QTest::newRow("size by Return") << "size";
        QTest::newRow("size from the list") << "size list";
        QTest::newRow("bold") << "bold";
        QTest::newRow("italic") << "italic";
        QTest::newRow("underline") << "underline";
    }

    void each_style_control_with_the_editor_open() {
        QFETCH(QString, control);
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 40, 40));
        QVERIFY(v._editor);
        NoteEditor* editor = v._editor;
        QVERIFY(editor->hasFocus());
        // Moving the focus to a style control keeps the empty note open.
        auto focus_on = [&](QWidget* w) {
            w->setFocus(Qt::MouseFocusReason);
            QVERIFY(v._editor);
            QCOMPARE(v.markups.size(), size_t(1));
        };
        if (control == QLatin1String("colour")) {
            h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#0000ff")));
            // The chooser is a modal window of its own: the main window
            // loses the keyboard while it is up, and gets it back after.
            QDialog chooser(h.window.get());
            QTimer::singleShot(100, &chooser, [&chooser] { chooser.accept(); });
            chooser.exec();
            QVERIFY(v._editor);
            activate(h.window.get());
            QTest::mouseClick(v.bar->btn_colour, Qt::LeftButton);
        } else if (control == QLatin1String("fill")) {
            QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
            QVERIFY(fill_popup());
            QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("#FFD24D")),
                              Qt::LeftButton);
        } else if (control == QLatin1String("font")) {
            focus_on(v.bar->cbo_font);
            choose_in(v.bar->cbo_font, QStringLiteral("Courier"));
        } else if (control == QLatin1String("size")) {
            QTest::mouseClick(v.bar->cbo_size->lineEdit(), Qt::LeftButton);
            QVERIFY(v._editor);
            v.bar->cbo_size->lineEdit()->selectAll();
            type(QStringLiteral("14"));
            key(Qt::Key_Return);
        } else if (control == QLatin1String("size list")) {
            focus_on(v.bar->cbo_size);
            choose_in(v.bar->cbo_size, QStringLiteral("14"));
        } else {
            QPushButton* button = control == QLatin1String("bold")     ? v.bar->btn_bold
                                  : control == QLatin1String("italic") ? v.bar->btn_italic
                                                                       : v.bar->btn_underline;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(v._editor);
        QCOMPARE(v._editor.data(), editor);
        QVERIFY(editor->hasFocus());
        const MarkupRecord& r = v.markups[0];
        const QFont font = editor->font();
        if (control == QLatin1String("colour")) {
            QCOMPARE(QColor(r.colour), QColor(Qt::blue));
            QCOMPARE(editor->palette().color(QPalette::Text), QColor(Qt::blue));
        } else if (control == QLatin1String("fill")) {
            QCOMPARE(QColor(r.fill), QColor(QStringLiteral("#FFD24D")));
        } else if (control == QLatin1String("font")) {
            QCOMPARE(r.font, QStringLiteral("Courier"));
            QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Mono"));
        } else if (control.startsWith(QLatin1String("size"))) {
            QCOMPARE(r.size, 14.0);
            QCOMPARE(font.pixelSize(), 14);
        } else if (control == QLatin1String("bold")) {
            QVERIFY(r.bold && font.bold());
        } else if (control == QLatin1String("italic")) {
            QVERIFY(r.italic && font.italic());
        } else {
            QVERIFY(r.underline && font.underline());
        }
        // The typing goes on in the note, which keeps its new look.
        type(QStringLiteral("Styled"));
        key(Qt::Key_Return);
        QVERIFY(!v._editor);
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v.markups[0].text, QStringLiteral("Styled"));
    }

    void the_pen_box_changes_only_later_strokes() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.choose_tool(QStringLiteral("ink"));
        canvas_drag(v, canvas_point(v, 0, 40, 40), canvas_point(v, 0, 80, 40));
        v.markups.select(0);
        choose_in(v.bar->cbo_pen, QStringLiteral("2"));
        QCOMPARE(v.pen_size, 2);
        QCOMPARE(v.markups[0].line, 1.0);
        canvas_drag(v, canvas_point(v, 0, 40, 140), canvas_point(v, 0, 80, 140));
        QCOMPARE(v.markups[1].line, 2.0);
    }

    // --- colours ---

    void the_text_colour_chooser() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({shape_record("rect", 0, 40, 40)});
        v.markups.select(0);
        v._draw_annotations();
        // Cancelled: nothing changes.
        QTest::mouseClick(v.bar->btn_colour, Qt::LeftButton);
        QCOMPARE(h.env.dialogs.colour_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.colour_requests[0].title, QStringLiteral("Line and text colour"));
        QCOMPARE(h.env.dialogs.colour_requests[0].detail, QStringLiteral("#000000"));
        QCOMPARE(v.text_colour, QStringLiteral("#000000"));
        QVERIFY(!saved_settings(h).contains("text_colour"));
        // Chosen from the label: the selected box takes it, and so do later mark-ups.
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#c00000")));
        QTest::mouseClick(label_with_text(v.bar, QStringLiteral("Text Colour")), Qt::LeftButton);
        QCOMPARE(QColor(v.text_colour), QColor(QStringLiteral("#C00000")));
        QCOMPARE(QColor(v.markups[0].colour), QColor(QStringLiteral("#C00000")));
        QCOMPARE(dynamic_cast<QGraphicsRectItem*>(items_of(v, 0)[0])->pen().color(),
                 QColor(QStringLiteral("#C00000")));
        QCOMPARE(QString::fromStdString(saved_settings(h)["text_colour"].get<std::string>()),
                 v.text_colour);
        QCOMPARE(background_of(v.bar->btn_colour), QColor(QStringLiteral("#C00000")));
        h.env.dialogs.colour_answers.push_back(std::nullopt);
        QTest::mouseClick(v.bar->btn_colour, Qt::LeftButton);
        QCOMPARE(h.env.dialogs.colour_requests.back().detail, QStringLiteral("#c00000"));
    }

    void the_background_pop_up() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        QWidget* popup = fill_popup();
        QVERIFY(popup);
        QCOMPARE(v._fill_pop.data(), popup);
        QCOMPARE(v.status->text(), QStringLiteral("Choose a background colour\u2026"));
        QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        // Under the swatch (or, in a window too narrow for it, the "»" button
        // that offers it), 2 px down, as far as the screen allows.
        QCOMPARE(popup->pos(),
                 popup_position_for(v.bar->anchor_for(v.bar->btn_fill), popup->size(), QPoint(0, 2)));
        QVERIFY(available_area_of(popup).contains(popup->frameGeometry()));
        // Title, then the twelve colours in two rows of six, then the two text rows.
        QLabel* title = label_with_text(popup, QStringLiteral("Background colour"));
        QVERIFY(title);
        QList<QPushButton*> buttons = popup->findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(), [&](QPushButton* a, QPushButton* b) {
            const QPoint pa = a->mapTo(popup, QPoint()), pb = b->mapTo(popup, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QCOMPARE(buttons.size(), 14);
        const QStringList colours{"#FFF06A", "#FFD24D", "#FFB3B3", "#FF6A6A", "#B7E3B0", "#8FD08A",
                                  "#BBD5F0", "#7FB1E8", "#D9C2F0", "#000000", "#BFBFBF", "#FFFFFF"};
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(buttons[i]->mapTo(popup, QPoint()).y(),
                     buttons[i < 6 ? 0 : 6]->mapTo(popup, QPoint()).y());
            QVERIFY(buttons[i]->mapTo(popup, QPoint()).y() > title->mapTo(popup, QPoint()).y());
            QCOMPARE(background_of(buttons[i]), QColor(colours[i]));
            QCOMPARE(buttons[i]->cursor().shape(), Qt::PointingHandCursor);
        }
        QVERIFY(buttons[6]->mapTo(popup, QPoint()).y() > buttons[0]->mapTo(popup, QPoint()).y());
        QCOMPARE(buttons[12]->text(), QStringLiteral("More colours\u2026"));
        QCOMPARE(buttons[13]->text(), QStringLiteral("  Transparent  (no background)"));
        QVERIFY(!buttons[13]->icon().isNull());

        // A colour with nothing selected: only later mark-ups take it.
        v.markups.reset({shape_record("rect", 0, 40, 40)});
        v._draw_annotations();
        QTest::mouseClick(buttons[7], Qt::LeftButton);
        QVERIFY(!fill_popup());
        QVERIFY(!v._fill_pop);
        QCOMPARE(QColor(v.fill_colour), QColor(QStringLiteral("#7FB1E8")));
        QCOMPARE(v.markups[0].fill, QString());
        QCOMPARE(QString::fromStdString(saved_settings(h)["fill_colour"].get<std::string>()),
                 v.fill_colour);
        QCOMPARE(v._fill_img.toImage().pixelColor(10, 10), QColor(QStringLiteral("#7FB1E8")));
        v.choose_tool(QStringLiteral("highlight"));
        click(v, canvas_point(v, 0, 300, 300));
        QCOMPARE(QColor(v.markups[1].fill), QColor(QStringLiteral("#7FB1E8")));

        // Transparent with the highlighter selected: invisible, still found.
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("transparent")),
                          Qt::LeftButton);
        QCOMPARE(v.fill_colour, QString());
        QCOMPARE(v.markups[1].fill, QString());
        QCOMPARE(QString::fromStdString(saved_settings(h)["fill_colour"].get<std::string>()),
                 QString());
        QCOMPARE(v._fill_img.toImage().pixelColor(0, 0), QColor(198, 203, 210));
        const QPointF middle = v._note_box(v.markups[1])->center();
        QCOMPARE(v._annotation_at(middle.x(), middle.y()), std::optional<int>(1));

        // More colours…: the chooser starts at the light blue when there is
        // no background, at the background otherwise.
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#123456")));
        QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("more_colours")),
                          Qt::LeftButton);
        QVERIFY(!fill_popup());
        QCOMPARE(h.env.dialogs.colour_requests.back().title, QStringLiteral("Background colour"));
        QCOMPARE(h.env.dialogs.colour_requests.back().detail, QStringLiteral("#bbd5f0"));
        QCOMPARE(QColor(v.markups[1].fill), QColor(QStringLiteral("#123456")));
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("more_colours")),
                          Qt::LeftButton);
        QCOMPARE(h.env.dialogs.colour_requests.back().detail, QStringLiteral("#123456"));
        QCOMPARE(QColor(v.fill_colour), QColor(QStringLiteral("#123456")));  // cancelled
    }

    void the_background_pop_up_closes() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        QLabel* label = label_with_text(v.bar, QStringLiteral("Background Colour"));
        QVERIFY(label);
        // A second click on the swatch or on the label.
        for (QWidget* opener :
             {static_cast<QWidget*>(v.bar->btn_fill.data()), static_cast<QWidget*>(label)}) {
            QTest::mouseClick(opener, Qt::LeftButton);
            QVERIFY(fill_popup());
            h.env.timers.advance(1);
            QTest::mouseClick(opener, Qt::LeftButton);
            QVERIFY(!fill_popup());
            QVERIFY(!v._fill_pop && !v._fill_dismiss_id);
            h.env.timers.advance(10);
            QVERIFY(!fill_popup());
        }
        // Escape while it has the focus closes it, and only it: the armed
        // tool stays.
        v.choose_tool(QStringLiteral("ink"));
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        QWidget* popup = fill_popup();
        QApplication::setActiveWindow(popup);  // as a click into it does
        QVERIFY(popup->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        QVERIFY(!fill_popup());
        QCOMPARE(v.tool, std::optional<QString>(QStringLiteral("ink")));
        activate(h.window.get());
        v.choose_tool(QStringLiteral("ink"));

        // A press anywhere in the window from 1 ms after it opened closes it,
        // and still does what it does where it lands.
        v.choose_tool(QStringLiteral("rect"));
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        canvas_press(v, canvas_point(v, 0, 100, 100));  // not yet: the pop-up stays
        canvas_release(v, canvas_point(v, 0, 100, 100));
        QVERIFY(fill_popup());
        QCOMPARE(v.markups.size(), size_t(1));
        h.env.timers.advance(1);
        QVERIFY(v._fill_dismiss_id);
        // A press inside the pop-up is not a press in the window.
        QTest::mouseClick(label_with_text(fill_popup(), QStringLiteral("Background colour")),
                          Qt::LeftButton);
        QVERIFY(fill_popup());
        canvas_press(v, canvas_point(v, 0, 300, 300));
        canvas_release(v, canvas_point(v, 0, 300, 300));
        QVERIFY(!fill_popup());
        QCOMPARE(v.markups.size(), size_t(2));
        // On the text colour swatch it opens the text colour chooser.
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        h.env.timers.advance(1);
        QTest::mouseClick(v.bar->btn_colour, Qt::LeftButton);
        QVERIFY(!fill_popup());
        QCOMPARE(h.env.dialogs.colour_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.colour_requests[0].title, QStringLiteral("Line and text colour"));
        // Closed before its handler was armed: nothing is left behind.
        QTest::mouseClick(v.bar->btn_fill, Qt::LeftButton);
        v._close_fill_pop();
        v._close_fill_pop();
        h.env.timers.advance(1);
        QVERIFY(!v._fill_dismiss_id);
    }

    void swatch_images() {
        const QImage checker = make_checker();
        QCOMPARE(checker.size(), QSize(20, 20));
        const QColor grey(198, 203, 210);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(checker.pixelColor(x, y),
                         ((x / 5 + y / 5) % 2 == 0) ? grey : QColor(Qt::white));
        const QImage solid = solid_swatch(QColor(QStringLiteral("#123456")));
        QCOMPARE(solid.size(), QSize(20, 20));
        QCOMPARE(solid.pixelColor(0, 0), QColor(QStringLiteral("#123456")));
        QCOMPARE(solid.pixelColor(19, 19), QColor(QStringLiteral("#123456")));
        QCOMPARE(make_checker(8, 2).pixelColor(2, 0), QColor(Qt::white));
        // A colour text that cannot be read shows white.
        ViewerHarness h;
        h.start();
        h.viewer->fill_colour = QStringLiteral("#12345");
        h.viewer->_paint_swatches();
        QCOMPARE(h.viewer->_fill_img.toImage().pixelColor(0, 0), QColor(Qt::white));
    }

    void every_start_has_black_text_and_no_background() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#C00000")));
        h.viewer->pick_colour();
        h.viewer->_choose_fill(QStringLiteral("#FFD24D"));
        QCOMPARE(
            QString::fromStdString(saved_settings(h)["text_colour"].get<std::string>()).toUpper(),
            QStringLiteral("#C00000"));
        QCOMPARE(QString::fromStdString(saved_settings(h)["fill_colour"].get<std::string>()),
                 QStringLiteral("#FFD24D"));
        h.stop();
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(1)));
        PdfViewer& v = *h.viewer;
        QCOMPARE(v.text_colour, QStringLiteral("#000000"));
        QCOMPARE(v.fill_colour, QString());
        QCOMPARE(v._fill_img.toImage().pixelColor(0, 0), QColor(198, 203, 210));
        v.choose_tool(QStringLiteral("highlight"));
        click(v, canvas_point(v, 0, 100, 100));
        QCOMPARE(v.markups[0].fill, QStringLiteral("#FFF06A"));
        QCOMPARE(v.markups[0].colour, QStringLiteral("#000000"));
    }

    // --- a whole session ---

    void a_session_of_mark_ups() {
        ViewerHarness h;
        start_doc(h, 2, 1);
        PdfViewer& v = *h.viewer;
        // A note.
        QTest::mouseClick(v.bar->btn_text, Qt::LeftButton);
        click(v, canvas_point(v, 0, 50, 60));
        type(QStringLiteral("Please sign below"));
        key(Qt::Key_Return);
        QCOMPARE(v.markups.size(), size_t(1));
        QCOMPARE(v.markups[0].text, QStringLiteral("Please sign below"));
        // A date and a box.
        QTest::mouseClick(v.bar->btn_date, Qt::LeftButton);
        click(v, canvas_point(v, 0, 400, 60));
        QCOMPARE(v.markups[1].text, QStringLiteral("Mar 05, 2027"));
        v.choose_tool(QStringLiteral("rect"));
        click(v, canvas_point(v, 0, 50, 300));
        QCOMPARE(v.markups[2].kind, QStringLiteral("rect"));
        QCOMPARE(
            QRectF(v.markups[2].x, v.markups[2].y, v.markups[2].w, v.markups[2].h),
            QRectF(50, 300, 150, 90));
        // Two strokes.
        QTest::mouseClick(v.bar->btn_sign, Qt::LeftButton);
        canvas_drag(v, canvas_point(v, 0, 300, 500), canvas_point(v, 0, 380, 520));
        canvas_drag(v, canvas_point(v, 0, 300, 540), canvas_point(v, 0, 380, 540));
        QCOMPARE(v.markups.size(), size_t(5));
        QCOMPARE(v.markups[3].kind, QStringLiteral("ink"));
        QCOMPARE(v.markups[4].kind, QStringLiteral("ink"));
        QTest::keyClick(h.window.get(), Qt::Key_Escape);
        QVERIFY(!v.tool);
        // Move the box, then resize it.
        canvas_drag(v, canvas_point(v, 0, 50, 340), canvas_point(v, 0, 70, 360));
        QCOMPARE(QPointF(v.markups[2].x, v.markups[2].y), QPointF(70, 320));
        canvas_drag(v, handle_centre(v, QStringLiteral("box")),
                    handle_centre(v, QStringLiteral("box")) + QPointF(50, 10));
        QCOMPARE(QSizeF(v.markups[2].w, v.markups[2].h), QSizeF(200, 100));
        QCOMPARE(v.status->text(), QStringLiteral("200 x 100 pt"));
        // Restyle and recolour the note.
        click(v, canvas_point(v, 0, 55, 64));
        QCOMPARE(v.markups.selected(), std::optional<int>(0));
        QTest::mouseClick(v.bar->btn_bold, Qt::LeftButton);
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#1F4E9A")));
        QTest::mouseClick(v.bar->btn_colour, Qt::LeftButton);
        QVERIFY(v.markups[0].bold);
        QCOMPARE(QColor(v.markups[0].colour), QColor(QStringLiteral("#1F4E9A")));
        QCOMPARE(v.markups[2].colour, QStringLiteral("#000000"));
        // Delete the date.
        canvas_press(v, canvas_point(v, 0, 405, 64), Qt::RightButton);
        QCOMPARE(v.markups.size(), size_t(4));
        QStringList kinds;
        for (const MarkupRecord& r : v.markups.records()) kinds << r.kind;
        QCOMPARE(kinds, (QStringList{"text", "rect", "ink", "ink"}));
        QCOMPARE(v.status->text(), QStringLiteral("Note removed"));
    }
};

QTEST_MAIN(MarkupEditingTest)
#include "markup_editing_test.moc"

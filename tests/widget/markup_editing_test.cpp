// Working on mark-ups with the mouse and the keys: the press order, the hit
// test, placing, signature strokes, moving, the resize handles, the in-place
// note editor and deleting; then the style and colour controls of the
// toolbar with the background pop-up.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "app/constants.h"
#include "app/popups.h"
#include "app/settings.h"
#include "markup/style_display.h"
#include "pdf_fixtures.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

const QString MOVED = QStringLiteral("Text moved");
const QString PULLED_BACK = QStringLiteral("Text moved off the page - dragged back");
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
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(pages)));
        h.set_canvas_width(1000, 900);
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

    void the_hit_test() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.markups.reset({
            note_record(0, 100, 100, QStringLiteral("Hello")),  // 0: box 240 x 12
            shape_record("line", 0, 100, 300, 150, 0),          // 1: level line
            shape_record("arrow", 0, 400, 400, -100, -50),      // 2: points back
            shape_record("rect", 0, 100, 500, 100, 100),        // 3
            shape_record("rect", 0, 150, 550, 100, 100),        // 4: over 3
            ink_record(0, {{400, 600}, {500, 650}}, 3),            // 5: no box
            shape_record("rect", 5, 400, 600, 100, 100),        // 6: no layout
            shape_record("highlight", 0, 350, 700, 100, 2),     // 7: thin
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
            {"inside an arrow's box pointing back", 350, 380, 2},
            {"4 px beyond its start", 404, 404, 2},
            {"where two boxes overlap, the later", 175, 575, 4},
            {"the earlier alone", 120, 520, 3},
            {"on an ink stroke", 450, 625, std::nullopt},
            {"a record whose page is not laid out", 450, 650, std::nullopt},
            {"7 px above a thin bar's middle", 400, 694, 7},
            {"8 px above a thin bar's middle", 400, 693, std::nullopt},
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

    void a_press_near_a_mark_up_moves_it_whatever_the_tool() {
        for (const char* tool : {"rect", "ink", "text"}) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            v.markups.reset({shape_record("ellipse", 0, 100, 100, 100, 60),
                             note_record(0, 300, 100, QStringLiteral("Note"))});
            v._draw_annotations();
            v.choose_tool(QString::fromLatin1(tool));
            // Within 4 px of the circle's box, off the circle itself.
            canvas_press(v, canvas_point(v, 0, 97, 97));
            QVERIFY2(v._drag && v._drag->index == 0, tool);
            canvas_move(v, canvas_point(v, 0, 107, 117));
            canvas_release(v, canvas_point(v, 0, 107, 117));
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
        QCOMPARE(v.status->text(), MOVED);
        QVERIFY(!v._drag);
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#008000")));
        v.pick_colour();
        QCOMPARE(QColor(v.markups[0].colour), QColor(QStringLiteral("#008000")));
        canvas_press(v, canvas_point(v, 0, 160, 120), Qt::RightButton);
        QVERIFY(v.markups.empty());
        QCOMPARE(v.status->text(), QStringLiteral("Text removed"));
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
        QCOMPARE(v.status->text(), QStringLiteral("Text removed"));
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
        QCOMPARE(v.status->text(), MOVED);
        // The frame follows: the record is drawn where it now is.
        QCOMPARE(items_of(v, 0).front()->sceneBoundingRect().center(),
                 v._note_box(v.markups[0])->center());
        // A press and release without motion is a move too.
        v.set_status(QString());
        click(v, canvas_point(v, 0, 110, 305));
        QCOMPARE(v.markups.selected(), std::optional<int>(1));
        QCOMPARE(v.status->text(), MOVED);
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
        const QString to_page_2 = QStringLiteral("Moved to page 2");
        const QString to_page_1 = QStringLiteral("Moved to page 1");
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
            {"above its page, in the gap", 1, {50, 10}, {0, -16}, 1, {50, 4}, PULLED_BACK},
            {"left of its page, beside the column", 0, {20, 300}, {-60, 0}, 0, {4, 300}, PULLED_BACK},
            {"above and left", 1, {20, 3}, {-30, -8}, 1, {4, 4}, PULLED_BACK},
            {"onto the next page", 0, {50, 780}, {0, 40}, 1, {50, 28 - gap}, to_page_2},
            {"onto the previous page", 1, {50, 10}, {0, -100}, 0, {50, 702 + gap}, to_page_1},
            {"beyond the right edge", 0, {300, 300}, {350, 0}, 0, {612 - 4 - 240, 300}, PULLED_BACK},
            {"its box over the right edge", 0, {300, 300}, {100, 0}, 0, {368, 300}, PULLED_BACK},
            {"below the last page", 1, {50, 700}, {0, 200}, 1, {50, 792 - 4 - 12}, PULLED_BACK},
            {"inside its page", 0, {20, 300}, {30, 30}, 0, {50, 330}, MOVED},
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
            {"a line's end down", "line", "box", 0, {10, 25}, 160, 25},
            {"a line's end up stops level", "line", "box", 30, {0, -60}, 150, 0},
            {"an arrow's end left stops at 8", "arrow", "box", 0, {-300, 0}, 8, 0},
            {"a highlighter's corner", "highlight", "box", 22, {0, -30}, 150, 8},
        };
        for (const Case& c : cases) {
            v.markups.reset({shape_record(c.kind, 0, 100, 100, 150, c.start_h)});
            v.markups.select(0);
            v._draw_annotations();
            const QPointF grip = handle_centre(v, QString::fromLatin1(c.handle));
            canvas_drag(v, grip, grip + c.by * 2);
            const MarkupRecord& r = v.markups[0];
            QVERIFY2(r.w == c.w && r.h == c.h, qPrintable(QStringLiteral("%1: %2 x %3")
                                                              .arg(QString::fromLatin1(c.what))
                                                              .arg(r.w)
                                                              .arg(r.h)));
            QCOMPARE(QPointF(r.x, r.y), QPointF(100, 100));
            QCOMPARE(v.status->text(), QStringLiteral("%1 x %2 pt").arg(c.w).arg(c.h));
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
        QLineEdit* editor = v._editor;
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
        QTest::mouseClick(v.bar->cbo_size->lineEdit(), Qt::LeftButton);
        QVERIFY(v.bar->cbo_size->lineEdit()->hasFocus());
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

    void leaving_the_size_box_pushes_the_style_onto_the_selected_note() {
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
        v.bar->cbo_size->lineEdit()->setFocus();
        v.bar->cbo_font->setFocus();
        QCOMPARE(v.markups[0].size, 8.0);
        QCOMPARE(v.markups[0].font, QStringLiteral("Helvetica"));
    }

    void bold_italic_underline_and_the_font_write_the_whole_style() {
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
        QVERIFY(r.bold && !r.italic && !r.underline);
        QCOMPARE(background_of(v.bar->btn_bold), LIT);
        QCOMPARE(background_of(v.bar->btn_italic), QColor(QString::fromLatin1(TOOLBAR_BG)));
        QTest::mouseClick(v.bar->btn_underline, Qt::LeftButton);
        QVERIFY(r.bold && !r.italic && r.underline);
        QCOMPARE(background_of(v.bar->btn_underline), LIT);
        QVERIFY(text_font(v, 0).bold());
        QVERIFY(text_font(v, 0).underline());
        // The font box sets the family and leaves the size.
        v.markups.edit(0).size = 20;
        choose_in(v.bar->cbo_font, QStringLiteral("Times"));
        QCOMPARE(v.font_family, QStringLiteral("Times"));
        QCOMPARE(r.font, QStringLiteral("Times"));
        QCOMPARE(r.size, 20.0);
        QCOMPARE(text_font(v, 0).family(), QStringLiteral("Times"));
    }

    void the_style_reaches_the_note_being_typed() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.choose_tool(QStringLiteral("text"));
        click(v, canvas_point(v, 0, 40, 40));
        type(QStringLiteral("Bold"));
        QTest::mouseClick(v.bar->btn_bold, Qt::LeftButton);
        QVERIFY(v._editor);
        QVERIFY(v.markups[0].bold);
        QVERIFY(v._editor->font().bold());
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#0000ff")));
        QTest::mouseClick(v.bar->btn_colour, Qt::LeftButton);
        QVERIFY(v._editor);
        QCOMPARE(QColor(v.markups[0].colour), QColor(Qt::blue));
        QCOMPARE(v._editor->palette().color(QPalette::Text), QColor(Qt::blue));
        key(Qt::Key_Return);
        QCOMPARE(v.markups[0].text, QStringLiteral("Bold"));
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
        QCOMPARE(v.status->text(), QStringLiteral("Text removed"));
    }
};

QTEST_MAIN(MarkupEditingTest)
#include "markup_editing_test.moc"

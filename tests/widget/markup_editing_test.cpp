// Working on mark-ups with the mouse and the keys: the press order, the hit
// test, placing, signature strokes, moving, the resize handles, the in-place
// note editor and deleting; then the style and colour controls of the
// toolbar with the background pop-up.
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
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

// The status texts the editor shows after a note move, a box move, a note pulled back inside its
// page, a stroke, a stored note, a placed shape and a placed date. The tests compare the strip's
// text with these strings exactly, so any change of wording in the viewer has to be made here as
// well.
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
// The background a toolbar switch shows while it is on. The tests compare it with a pixel taken
// from the button's own rendering, so it must match exactly, with no tolerance.
const QColor LIT = QColor(QStringLiteral("#F0DFC2"));

QColor background_of(QWidget* w) {
    return w->grab().toImage().pixelColor(3, 3);
}

// Raises the window and waits until the window system reports it active. Without this, focus
// changes and key clicks sent afterwards may not reach its widgets. If the window never becomes
// active, the calling test fails here.
void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Keys as the keyboard sends them: to whatever has the focus.
void type(const QString& text) {
    // Sends the text to whichever widget holds the focus at the moment of the call. The test
    // therefore follows the focus wherever the viewer moves it, for example into a note editor
    // that has just opened or back to it after a toolbar control.
    QTest::keyClicks(QApplication::focusWidget(), text);
}
void key(Qt::Key k) {
    // The single-key counterpart of type. It presses and releases one key at the widget that has
    // the focus now.
    QTest::keyClick(QApplication::focusWidget(), k);
}

// The font of the text drawn for note `index`.
QFont text_font(const PdfViewer& v, int index) {
    // Walks the items drawn for record `index` and returns the font of the first simple text item
    // found. A record drawn without a text item gives a default QFont, whose bold, italic and
    // underline checks then fail.
    for (QGraphicsItem* item : items_of(v, index))
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) return text->font();
    return QFont();
}

// Picks an entry of a drop-down list: open it, move to the entry, Return.
void choose_in(QComboBox* box, const QString& entry) {
    // Drives the combo box the way the keyboard would: it opens the pop-up list, makes the
    // matching row current and confirms with Return. Picking the text directly with setCurrentText
    // would skip the activation path that the viewer listens to.
    box->showPopup();
    QAbstractItemView* list = box->view();
    const QModelIndex index = box->model()->index(box->findText(entry), 0);
    // findText returns -1 for an entry that is not in the list, which gives an invalid model
    // index, so a misspelt entry fails here rather than choosing the wrong row.
    QVERIFY(index.isValid());
    list->setCurrentIndex(index);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), entry);
}

// What the page canvas shows, as pixels of its viewport.
QImage canvas_shot(const PdfViewer& v) {
    // Grabs only the canvas viewport, so pixel coordinates in the image are viewport coordinates,
    // the same ones view_point returns for a scene point.
    return v.parts().view->canvas()->viewport()->grab().toImage();
}

// The colour the page canvas shows at a canvas point.
QColor canvas_pixel(const PdfViewer& v, QPointF at) {
    // Maps the scene point to viewport pixels and reads it from a fresh grab. Each call grabs
    // again, so the colour reflects what is drawn at that moment, after any redraw.
    return canvas_shot(v).pixelColor(view_point(v, at));
}

// Whether every line of the editor's text lies inside its field, the
// letters' full height included.
bool lines_fit(NoteEditor* editor) {
    // The limits come from the editor font's own ascent and descent, not from each line's metrics.
    // A line passes only if the tallest letters and deepest descenders of the face fit between the
    // viewport's top edge and its height.
    const QFontMetricsF face(editor->font());
    const double bottom = editor->viewport()->height();
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QRectF box = editor->document()->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The baseline in viewport terms is the block's top, plus the line's offset within its
            // block, plus the line's ascent. For example, a baseline at 20 with a face ascent of
            // 15 and a descent of 4 needs 5 ≥ 0 on top and 24 within the viewport height at the
            // bottom.
            const double baseline = box.top() + line.y() + line.ascent();
            if (baseline - face.ascent() < 0 || baseline + face.descent() > bottom) return false;
        }
    }
    return true;
}

// Returns the first label anywhere below root whose text matches exactly, or nullptr. findChildren
// searches recursively, so labels inside nested containers of the toolbar or pop-up are found too.
QLabel* label_with_text(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

}  // namespace

// Each test slot builds its own ViewerHarness, so the viewer, window, recorded dialogs, timers and
// settings start fresh. Most slots drive the canvas through the harness's press, move and release
// helpers at page coordinates mapped with canvas_point.
class MarkupEditingTest : public QObject {
    Q_OBJECT
  private:
    // A document of `pages` letter pages in a page canvas 1000 pixels wide,
    // laid out at `scale`.
    void start_doc(ViewerHarness& h, int pages = 2, double scale = 1) {
        // The document is made of US letter pages, 612 by 792 points, which the edge and pull-back
        // cases below rely on. The scale is applied once the session exists, and the window is
        // activated last so that key clicks reach it.
        h.start_letter_pages(pages);
        QVERIFY(h.viewer->session());
        set_scale(*h.viewer, scale);
        activate(h.window.get());
    }

    // A press and release at one canvas point with no move between them. It can select a mark or
    // place one, but never moves anything.
    static void click(PdfViewer& v, QPointF at) {
        canvas_press(v, at);
        canvas_release(v, at);
    }

    // The centre of a handle of the selected record.
    static QPointF handle_centre(const PdfViewer& v, HandleKind kind) {
        // Looks through every item the editor drew and uses the item metadata to find the handle
        // of the requested kind. Only the selected record shows handles, so the first match
        // belongs to it.
        for (QGraphicsItem* item : v.parts().editor->items()) {
            auto it = v.parts().editor->item_meta().find(item);
            if (it != v.parts().editor->item_meta().end() && it->second.role == ItemRole::Handle &&
                it->second.handle == kind)
                return item->sceneBoundingRect().center();
        }
        // Returned when no handle of that kind is drawn. It is a point far off the pages, so a
        // test that presses there finds nothing to grab and its later checks fail.
        return QPointF(-1000, -1000);
    }

    // The background pop-up is its own top-level window, so it is found among the application's
    // top-level widgets by its object name, and only while it is visible. nullptr means it is
    // closed or hidden.
    static QWidget* fill_popup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fill_popup") && w->isVisible()) return w;
        return nullptr;
    }

    // Reads the settings back from the files the viewer writes. A test therefore sees what was
    // persisted, not the editor's in-memory style.
    static SettingsRecord saved_settings(const ViewerHarness& h) {
        return load_settings(h.env.services.settings_paths);
    }

  private slots:
    // --- the press ---

    void without_a_document_a_press_offers_the_open_dialog() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        // With no document open, a press on the canvas has nothing to mark, so it asks for a file
        // instead. Exactly one open request must be recorded.
        canvas_press(v, QPointF(200, 200));
        canvas_release(v, QPointF(200, 200));
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        QVERIFY(!v.session());  // still no document, so nothing to mark
    }

    // Where a press finds a mark: a note and a highlighter bar on their
    // whole box, a filled box on its fill, an empty box, circle, tick,
    // cross, star, line or stroke only within a few pixels of its line.
    void the_hit_test() {
        ViewerHarness h;
        // One page at scale 1. Page points and canvas pixels then differ only by the page's
        // offset, so every "px" in the case names below is also one point.
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        // Filled shapes are found anywhere on their fill, and empty ones only near their line.
        // Records 8 and 9 get a fill. Record 13 has its fill cleared so the highlighter bar is
        // drawn without colour, yet it is still found over its whole box.
        MarkupRecord filled = shape_record(MarkKind::Rect, 0, 400, 100, 100, 60);
        filled.fill = QStringLiteral("#FFD24D");
        MarkupRecord filled_circle = shape_record(MarkKind::Ellipse, 0, 400, 200, 100, 60);
        filled_circle.fill = QStringLiteral("#BBD5F0");
        MarkupRecord clear_bar = shape_record(MarkKind::Highlight, 0, 100, 700, 100, 22);
        clear_bar.fill.clear();
        // The trailing numbers are each record's position, which mark_at returns. Record 4 lies
        // over record 3, and record 6 sits on page 5 of a one-page document, so it has no layout
        // and can never be found.
        v.session()->markups().reset({
            note_record(0, 100, 100, QStringLiteral("Hello")),       // 0: box 240 x 12
            shape_record(MarkKind::Line, 0, 100, 300, 150, 0),       // 1: level line
            shape_record(MarkKind::Arrow, 0, 400, 400, -100, -50),   // 2: points back
            shape_record(MarkKind::Rect, 0, 100, 500, 100, 100),     // 3
            shape_record(MarkKind::Rect, 0, 150, 550, 100, 100),     // 4: over 3
            ink_record(0, {{400, 600}, {500, 650}}, 3),              // 5: 3 px wide
            shape_record(MarkKind::Rect, 5, 400, 600, 100, 100),     // 6: no layout
            shape_record(MarkKind::Highlight, 0, 350, 700, 100, 2),  // 7: thin
            filled,                                                  // 8
            filled_circle,                                           // 9
            shape_record(MarkKind::Ellipse, 0, 100, 150, 100, 60),   // 10: empty
            shape_record(MarkKind::Star, 0, 250, 150, 100, 100),     // 11
            shape_record(MarkKind::Check, 0, 100, 380, 100, 100),    // 12
            clear_bar,                                               // 13: no colour
        });
        // The records were replaced behind the editor's back, so the scene has to be redrawn
        // before mark_at can see them.
        v.parts().editor->redraw();
        // Converts page-0 points to canvas coordinates and asks the editor which record a press
        // there would find, if any.
        auto at = [&](double x, double y) {
            const QPointF c = canvas_point(v, 0, x, y);
            return v.parts().editor->mark_at(c.x(), c.y());
        };
        // `found` is the index mark_at must return, or nullopt where the press must fall through
        // to the page.
        struct Case {
            const char* what;
            double x, y;
            std::optional<int> found;
        };
        // Reading the thresholds off these cases: a note's box is found up to 4 px outside it, and
        // a line up to 7 px to either side and 4 px past its end. An empty box's edge counts from
        // 4 px outside to less than 7 px inside. The note's box spans x 100–340 and y 100–112, so
        // 96 and 116 are 4 px out, while 95 and 117 are 5 px out.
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
        // The sloped cases measure perpendicular distance. The ink stroke drops 1 for every 2
        // across, so 5.6 and 7.8 px straight down from it are 5.6 × 2/√5 ≈ 5.0 and 7.8 × 2/√5 ≈
        // 7.0 px from its line. The arrow's start is passed by √(3.5² + 1.75²) ≈ 3.9 px and by
        // √(5² + 2.5²) ≈ 5.6 px.
        for (const Case& c : cases) {
            const std::optional<int> got = at(c.x, c.y);
            // The failure message names the case and what was actually found, with "none" for
            // nullopt, so a single run reports which threshold moved.
            QVERIFY2(got == c.found,
                     qPrintable(QStringLiteral("%1: %2")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(got ? QString::number(*got) : QStringLiteral("none"))));
        }
        // The note being edited still has its box.
        v.parts().editor->edit_mark(0);
        // Opening the editor on note 0 must not take the note out of the hit test: the same point
        // inside it still finds record 0.
        QCOMPARE(at(150, 105), std::optional<int>(0));
    }

    // A press inside an empty shape reaches the page: with a tool armed it
    // places the new mark there, without one it selects nothing. A press on
    // the shape's line, or on a filled shape, selects the shape either way.
    void presses_reach_what_they_aim_at_data() {
        // An empty optional runs every case with no tool armed. The other rows repeat the cases
        // with the text, box and sign tools.
        QTest::addColumn<std::optional<Tool>>("tool");
        QTest::newRow("no tool") << std::optional<Tool>();
        QTest::newRow("text") << std::optional<Tool>(Tool::Text);
        QTest::newRow("box") << std::optional<Tool>(Tool::Rect);
        QTest::newRow("sign") << std::optional<Tool>(Tool::Ink);
    }

    void presses_reach_what_they_aim_at() {
        QFETCH(std::optional<Tool>, tool);
        // Each case gives a point of empty space inside the shape and a point on what the shape
        // paints, both in page points. At scale 1 they map straight to canvas pixels.
        struct Case {
            const char* what;
            MarkupRecord mark;
            QPointF inside;   // points: empty space the shape encloses
            QPointF on_line;  // points: on what it paints
        };
        // A filled box and a colourless bar have no empty inside. Their cases give (0, 0) for
        // `inside`, which isNull treats as absent, so only the press on what they paint is tried.
        MarkupRecord filled = shape_record(MarkKind::Rect, 0, 100, 100, 200, 100);
        filled.fill = QStringLiteral("#FFD24D");
        MarkupRecord clear_bar = shape_record(MarkKind::Highlight, 0, 100, 100, 200, 22);
        clear_bar.fill.clear();
        const Case cases[] = {
            {"an empty box",
             shape_record(MarkKind::Rect, 0, 100, 100, 200, 100),
             {200, 150},
             {100, 150}},
            {"an empty circle",
             shape_record(MarkKind::Ellipse, 0, 100, 100, 200, 100),
             {200, 150},
             {300, 150}},
            {"a star", shape_record(MarkKind::Star, 0, 100, 100, 200, 200), {200, 200}, {200, 101}},
            {"a star's empty corner",
             shape_record(MarkKind::Star, 0, 100, 100, 200, 200),
             {110, 290},
             {200, 101}},
            {"a cross",
             shape_record(MarkKind::Cross, 0, 100, 100, 200, 200),
             {200, 120},
             {200, 200}},
            {"a filled box", filled, {0, 0}, {200, 150}},
            {"a bar without colour", clear_bar, {0, 0}, {200, 111}},
        };
        for (const Case& c : cases) {
            // A fresh harness per case, so the records, the selection and the armed tool of one
            // case never leak into the next.
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            v.session()->markups().reset({c.mark});
            v.parts().editor->redraw();
            if (tool) v.parts().editor->choose_tool(tool);
            // With no tool armed, the press inside must leave a single record and select nothing
            // of the shape. With a tool armed, it must add exactly one record placed at the
            // pressed point.
            if (!c.inside.isNull()) {
                click(v, canvas_point(v, 0, c.inside.x(), c.inside.y()));
                QVERIFY2(
                    !v.session()->markups().selected() || *v.session()->markups().selected() != 0,
                    c.what);
                if (!tool) {
                    QVERIFY2(v.session()->markups().size() == 1, c.what);
                } else {
                    // The tool's new mark stands where the press was.
                    QVERIFY2(v.session()->markups().size() == 2, c.what);
                    const MarkupRecord& placed = v.session()->markups()[1];
                    // The expected kind follows the tool: Ink for sign, Rect for box, and Text
                    // otherwise. An ink record's position is its first point, and every other
                    // record's is its corner. At scale 1 the pressed canvas point maps back to
                    // exactly the `inside` point.
                    QCOMPARE(placed.kind, tool == Tool::Ink    ? MarkKind::Ink
                                          : tool == Tool::Rect ? MarkKind::Rect
                                                               : MarkKind::Text);
                    const QPointF where = placed.kind == MarkKind::Ink
                                              ? placed.points.front()
                                              : QPointF(placed.x, placed.y);
                    QCOMPARE(where, c.inside);
                    // The text tool opens the editor on its new note. cancel_note closes that
                    // editor before the records are put back to the single shape and redrawn, so
                    // the press on the line below starts from the same state as in the no-tool
                    // run.
                    if (tool == Tool::Text) QVERIFY(v.parts().editor->note_editor());
                    v.parts().editor->cancel_note();
                    v.session()->markups().reset({c.mark});
                    v.parts().editor->redraw();
                }
            }
            // Whatever tool is armed, the press on the painted part must select record 0 and place
            // nothing.
            click(v, canvas_point(v, 0, c.on_line.x(), c.on_line.y()));
            QVERIFY2(v.session()->markups().selected() == std::optional<int>(0), c.what);
            QVERIFY2(v.session()->markups().size() == 1, c.what);
        }
    }

    void a_press_near_a_mark_up_moves_it_whatever_the_tool() {
        // The same steps run with the box, sign and text tools armed, to show that nearness to a
        // mark wins over the tool.
        for (const auto& [name, tool] : {std::pair{"rect", Tool::Rect}, std::pair{"ink", Tool::Ink},
                                         std::pair{"text", Tool::Text}}) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            // The circle sits at (100, 100) and is 100 by 60, so its leftmost point is (100, 130).
            // The note's box starts at (300, 100).
            v.session()->markups().reset({shape_record(MarkKind::Ellipse, 0, 100, 100, 100, 60),
                                          note_record(0, 300, 100, QStringLiteral("Note"))});
            v.parts().editor->redraw();
            v.parts().editor->choose_tool(tool);
            // Within 4 px of the circle's line, off the line itself.
            canvas_press(v, canvas_point(v, 0, 96, 130));
            // The press alone starts a drag of record 0, before any movement, so the armed tool
            // places nothing.
            QVERIFY2(v.parts().editor->drag_state() && v.parts().editor->drag_state()->index == 0,
                     name);
            // The pointer moves (10, 20) px from the press. At scale 1 that takes the circle's
            // corner from (100, 100) to (110, 120), and the record count stays at 2.
            canvas_move(v, canvas_point(v, 0, 106, 150));
            canvas_release(v, canvas_point(v, 0, 106, 150));
            QCOMPARE(v.session()->markups().size(), size_t(2));
            QCOMPARE(v.session()->markups()[0].x, 110.0);
            QCOMPARE(v.session()->markups()[0].y, 120.0);
            QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
            // Within 4 px of the note's box.
            click(v, canvas_point(v, 0, 296, 105));
            // A single click near the note only selects it. It opens no editor, even with the text
            // tool armed.
            QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));
            QCOMPARE(v.session()->markups().size(), size_t(2));
            QVERIFY(!v.parts().editor->note_editor());
            // 6 px off: the tool acts.
            click(v, canvas_point(v, 0, 294, 105));
            QVERIFY2(v.session()->markups().size() == 3, name);
            // The tool stays armed after it has placed its mark.
            QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(tool));
        }
    }

    void a_press_on_empty_space_clears_the_selection_and_pans() {
        // Three pages give the view room to scroll, so a pan shows up as a change of the scroll
        // value.
        ViewerHarness h;
        start_doc(h, 3, 1);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({shape_record(MarkKind::Rect, 0, 100, 100)});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        // The selected record shows handles. The press alone clears the selection and removes
        // them, before any release arrives.
        QVERIFY(!items_of(v, 0, ItemRole::Handle).empty());
        const QPointF from = canvas_point(v, 0, 400, 500);
        canvas_press(v, from);
        QVERIFY(!v.session()->markups().selected());
        QVERIFY(items_of(v, 0, ItemRole::Handle).empty());
        // Dragging the page 100 px upward scrolls down by exactly 100 px, the pointer's distance.
        // No record is added by the pan.
        const int before = v.parts().view->vbar()->value();
        canvas_move(v, from - QPointF(0, 100));
        canvas_release(v, from - QPointF(0, 100));
        QCOMPARE(v.parts().view->vbar()->value(), before + 100);
        QCOMPARE(v.session()->markups().size(), size_t(1));

        // With a tool armed, dragging on empty space neither pans nor draws.
        v.parts().editor->choose_tool(Tool::Rect);
        // The scroll is set back to 0, so any pan during the armed drag would show as a non-zero
        // value.
        v.parts().view->vbar()->setValue(0);
        canvas_drag(v, canvas_point(v, 0, 400, 300), canvas_point(v, 0, 400, 200));
        QCOMPARE(v.parts().view->vbar()->value(), 0);
        // The drag from y 300 to y 200 placed one box at the press point, y 300, not at the
        // release point. The new box is selected, as the next check uses.
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.session()->markups()[1].y, 300.0);
        // A press beside the pages with a tool armed places nothing; it
        // still clears the selection.
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));
        // A point 5 px left of page 0's left edge. It lies on no page, so the armed tool has
        // nothing to place on.
        click(v, QPointF(v.parts().view->layout()[0].x - 5, 300));
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QVERIFY(!v.session()->markups().selected());
    }

    // --- placing ---

    void placing_notes_dates_and_shapes() {
        ViewerHarness h;
        // Scale 2, so each page point is two canvas pixels. The half point 100.5 therefore maps to
        // a whole pixel and comes back exact.
        start_doc(h, 2, 2);
        PdfViewer& v = *h.viewer;
        // Each style field is set in its own restyle call. Placed shapes copy all of them, text
        // size, font and italic included, as the checks below show.
        restyle(v, [](MarkupStyle& s) { s.text_colour = QStringLiteral("#C00000"); });
        restyle(v, [](MarkupStyle& s) { s.fill_colour = QStringLiteral("#BBD5F0"); });
        restyle(v, [](MarkupStyle& s) { s.text_size = 14; });
        restyle(v, [](MarkupStyle& s) { s.font_family = QStringLiteral("Courier"); });
        restyle(v, [](MarkupStyle& s) { s.italic = true; });
        struct Case {
            Tool tool;
            MarkKind kind;
            double h;  // the new shape's height
        };
        const Case cases[] = {
            {Tool::Rect, MarkKind::Rect, 90},   {Tool::Ellipse, MarkKind::Ellipse, 90},
            {Tool::Line, MarkKind::Line, 0},    {Tool::Arrow, MarkKind::Arrow, 0},
            {Tool::Check, MarkKind::Check, 90}, {Tool::Cross, MarkKind::Cross, 90},
            {Tool::Star, MarkKind::Star, 90},   {Tool::Highlight, MarkKind::Highlight, 22}};
        for (const Case& c : cases) {
            // Each case starts with no records and no selection. The tool is cleared before the
            // case's tool is chosen, because choosing the tool that is already armed disarms it,
            // as the editor tests further down show.
            v.session()->markups().reset();
            v.session()->markups().select(std::nullopt);
            v.parts().editor->redraw();
            v.parts().editor->choose_tool(std::nullopt);
            v.parts().editor->choose_tool(c.tool);
            click(v, canvas_point(v, 1, 100.5, 30));
            QCOMPARE(v.session()->markups().size(), size_t(1));
            const MarkupRecord& r = v.session()->markups()[0];
            QCOMPARE(r.kind, c.kind);
            QCOMPARE(r.page, 1);
            QCOMPARE(r.x, 100.5);
            QCOMPARE(r.y, 30.0);
            // Every placed shape is 150 points wide. The height depends on the kind: 90 for boxes,
            // circles, ticks, crosses and stars, 0 for lines and arrows, 22 for the highlighter.
            // The stroke width comes out as 1.5 whatever the pen box holds.
            QCOMPARE(r.w, 150.0);
            QCOMPARE(r.h, c.h);
            QCOMPARE(r.line, 1.5);
            QCOMPARE(r.colour, QStringLiteral("#C00000"));
            QCOMPARE(r.fill, QStringLiteral("#BBD5F0"));
            QCOMPARE(r.size, 14.0);
            QCOMPARE(r.font, QStringLiteral("Courier"));
            QVERIFY(r.italic && !r.bold && !r.underline);
            QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
            QCOMPARE(v.parts().status_strip->status()->text(), SHAPE_PLACED);
            QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(c.tool));
        }
        // A highlighter without a background takes the highlighter yellow.
        restyle(v, [](MarkupStyle& s) { s.fill_colour.clear(); });
        // The highlighter is still armed and the style now has no background. The next bar
        // therefore falls back to the highlighter colour instead of staying empty, at the usual
        // 22-point height.
        click(v, canvas_point(v, 1, 10, 300));
        QCOMPARE(v.session()->markups().records().back().fill, QStringLiteral("#FFF06A"));
        QCOMPARE(v.session()->markups().records().back().h, 22.0);

        // A date: today's, selected, the tool still armed; a second click
        // places a second one.
        v.parts().editor->choose_tool(Tool::Date);
        // A date is a Text record with fixed text and the 240-point note width. Unlike a note, it
        // opens no editor and leaves the tool armed, so each click places another date and selects
        // it.
        v.session()->markups().reset();
        v.session()->markups().select(std::nullopt);
        v.parts().editor->redraw();
        click(v, canvas_point(v, 0, 40, 50));
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].kind, MarkKind::Text);
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Mar 05, 2027"));
        QCOMPARE(v.session()->markups()[0].width, 240.0);
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        QCOMPARE(v.parts().status_strip->status()->text(), DATE_PLACED);
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(Tool::Date));
        click(v, canvas_point(v, 0, 40, 300));
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Mar 05, 2027"));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));

        // A note: empty, its editor open at once.
        v.parts().editor->choose_tool(Tool::Text);
        // The text tool places an empty Text record at the pressed corner with the 240-point
        // width. It opens the editor on index 2 at once and leaves nothing selected while the note
        // is typed.
        click(v, canvas_point(v, 0, 300, 400));
        QCOMPARE(v.session()->markups().size(), size_t(3));
        const MarkupRecord& typed = v.session()->markups()[2];
        QCOMPARE(typed.kind, MarkKind::Text);
        QCOMPARE(typed.text, QString());
        QCOMPARE(typed.width, 240.0);
        QCOMPARE(typed.x, 300.0);
        QCOMPARE(typed.y, 400.0);
        QVERIFY(v.parts().editor->note_editor());
        QCOMPARE(v.parts().editor->note_index(), std::optional<int>(2));
        QVERIFY(!v.session()->markups().selected());
    }

    // --- signature strokes ---

    void each_press_and_drag_with_sign_is_one_stroke() {
        ViewerHarness h;
        // Scale 1.5, so the moves of 90 px below are 60 points each.
        start_doc(h, 2, 1.5);
        PdfViewer& v = *h.viewer;
        restyle(v, [](MarkupStyle& s) { s.text_colour = QStringLiteral("#0000C0"); });
        restyle(v, [](MarkupStyle& s) { s.pen_size = 3; });
        v.parts().editor->choose_tool(Tool::Ink);
        const QPointF start = canvas_point(v, 0, 100, 100);
        // The press itself creates the record, giving a count of 1. The ink state holds its index
        // and page before any movement.
        canvas_press(v, start);
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QVERIFY(v.parts().editor->ink_state());
        QCOMPARE(v.parts().editor->ink_state()->index, 0);
        QCOMPARE(v.parts().editor->ink_state()->page, 0);
        const std::vector<QPointF> path{start + QPointF(0, 90), start + QPointF(90, 90),
                                        start + QPointF(90, 0)};
        for (const QPointF& p : path) canvas_move(v, p);
        // Drawn live: straight segments max(1, round(3 × 1.5)) = 4 px wide,
        // not yet mark-ups of their own.
        int live = 0;
        // Counts the line items that have no metadata entry: the live segments drawn during the
        // stroke, one per move, three here.
        for (QGraphicsItem* item : v.parts().editor->items())
            if (auto* segment = dynamic_cast<QGraphicsLineItem*>(item)) {
                ++live;
                QCOMPARE(segment->pen().width(), 4);
                QCOMPARE(segment->pen().color(), QColor(QStringLiteral("#0000C0")));
                QVERIFY(!v.parts().editor->item_meta().count(item));
            }
        QCOMPARE(live, 3);
        // The release ends the stroke. The live segments give way to the record, which is drawn as
        // a single item. Its points are the start (100, 100) plus each 90 px step divided by 1.5,
        // which is 60 points.
        canvas_release(v, path.back());
        QVERIFY(!v.parts().editor->ink_state());
        const MarkupRecord& r = v.session()->markups()[0];
        QCOMPARE(r.kind, MarkKind::Ink);
        QCOMPARE(r.page, 0);
        QCOMPARE(r.colour, QStringLiteral("#0000C0"));
        QCOMPARE(r.line, 3.0);
        QCOMPARE(r.points, (std::vector<QPointF>{{100, 100}, {100, 160}, {160, 160}, {160, 100}}));
        QCOMPARE(v.parts().status_strip->status()->text(), SIGNED);
        QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(Tool::Ink));
        QCOMPARE(items_of(v, 0).size(), size_t(1));

        // The next press starts the next stroke, also inside the bend of the
        // first one, away from its line.
        canvas_drag(v, canvas_point(v, 0, 130, 120), canvas_point(v, 0, 190, 120), 2);
        // The drag in 2 steps from (130, 120) to (190, 120) gives the press point, a midpoint and
        // the end, 30 points apart. Its press lies inside the first stroke's bend, 30 or more
        // points from each of its segments, so it starts a new stroke instead of grabbing the old
        // one.
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.session()->markups()[0].points.size(), size_t(4));
        QCOMPARE(v.session()->markups()[1].points,
                 (std::vector<QPointF>{{130, 120}, {160, 120}, {190, 120}}));

        // A press outside every page makes nothing.
        click(v, QPointF(v.parts().view->layout()[0].x - 5, v.parts().view->layout()[0].y + 10));
        // A point 5 px left of page 0 and 10 px below its top. It lies on no page, so the sign
        // tool makes nothing there.
        QCOMPARE(v.session()->markups().size(), size_t(2));
    }

    void a_stroke_keeps_only_points_on_its_page() {
        ViewerHarness h;
        start_doc(h, 2, 1);
        PdfViewer& v = *h.viewer;
        // Scrolling by 600 px brings the bottom of page 0 and the top of page 1 into view
        // together.
        v.parts().view->vbar()->setValue(600);
        v.parts().editor->choose_tool(Tool::Ink);
        const PageRect p0 = v.parts().view->layout()[0];
        const double bottom = p0.y + p0.height;
        // Page 0 is 792 points tall at scale 1, so the press at bottom − 20 and the move at bottom
        // − 10 record y 772 and 782. The moves into the gap and onto page 1 are dropped. The move
        // back at bottom − 5 is kept as 787, so the stroke jumps straight from 782 to 787.
        canvas_press(v, QPointF(p0.x + 100, bottom - 20));
        canvas_move(v, QPointF(p0.x + 110, bottom - 10));
        canvas_move(v, QPointF(p0.x + 120, bottom + 7));   // the gap
        canvas_move(v, QPointF(p0.x + 130, bottom + 30));  // the next page
        canvas_move(v, QPointF(p0.x + 140, bottom - 5));   // back
        canvas_release(v, QPointF(p0.x + 140, bottom - 5));
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].points,
                 (std::vector<QPointF>{{100, 772}, {110, 782}, {140, 787}}));
    }

    void a_stroke_is_selected_recoloured_moved_and_deleted_through_its_items() {
        ViewerHarness h;
        // Scale 2, so the 3-point stroke is drawn 6 px wide.
        start_doc(h, 1, 2);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({ink_record(0, {{100, 100}, {150, 100}, {200, 100}}, 3)});
        v.parts().editor->redraw();
        // Moving a stroke shifts all its points.
        canvas_drag(v, canvas_point(v, 0, 150, 100), canvas_point(v, 0, 160, 120));
        // The press on the middle point selects the stroke and moves it by (10, 20) points,
        // shifting every point alike: (100, 100) becomes (110, 120), and so on.
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        QCOMPARE(v.session()->markups()[0].points,
                 (std::vector<QPointF>{{110, 120}, {160, 120}, {210, 120}}));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Signature moved"));
        QVERIFY(!v.parts().editor->drag_state());
        // Selected, it shows the frame around it.
        const std::vector<QGraphicsItem*> drawn = items_of(v, 0);
        const auto frame = std::find_if(drawn.begin(), drawn.end(), [](QGraphicsItem* item) {
            return dynamic_cast<QGraphicsRectItem*>(item) != nullptr;
        });
        QVERIFY(frame != drawn.end());
        // The stroke is flat and its bounds have no height. The test widens them by one unit up
        // and down and requires the selection frame to enclose that band.
        const QRectF bounds = QRectF(canvas_point(v, 0, 110, 120), canvas_point(v, 0, 210, 120))
                                  .adjusted(0, -1, 0, 1);
        QVERIFY((*frame)->sceneBoundingRect().contains(bounds));
        QCOMPARE(dynamic_cast<QGraphicsRectItem*>(*frame)->pen().color(),
                 QColor(QString::fromLatin1(TAN)));
        // Queues the answer the chooser will give. pick_colour then applies it to the selected
        // stroke's colour.
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#008000")));
        v.parts().editor->pick_colour();
        QCOMPARE(QColor(v.session()->markups()[0].colour), QColor(QStringLiteral("#008000")));
        // Caught within about 4 px of its line (6 px wide at scale 2).
        canvas_press(v, canvas_point(v, 0, 160, 120) + QPointF(0, 5), Qt::RightButton);
        // A right-button press deletes on the press itself, without a release, and reports the
        // removal.
        QVERIFY(v.session()->markups().empty());
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Signature removed"));
    }

    void a_right_click_during_a_move_or_stroke_ends_it() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        // A box at (100, 100) and a circle at (300, 300), both at the default size. Since the
        // circle's leftmost point is at y 345, its half-height is 45.
        v.session()->markups().reset({shape_record(MarkKind::Rect, 0, 100, 100),
                                      shape_record(MarkKind::Ellipse, 0, 300, 300)});
        v.parts().editor->redraw();
        const QPointF edge = canvas_point(v, 0, 300, 345);  // the circle's leftmost point
        canvas_press(v, edge);
        // Pressing on the circle's line starts a move of record 1.
        QCOMPARE(v.parts().editor->drag_state()->index, 1);
        // The earlier box goes: the move follows its record down by one.
        canvas_press(v, canvas_point(v, 0, 100, 130), Qt::RightButton);
        // The right press on the box's line removes record 0 during the move. The drag state now
        // points at index 0, where the circle has moved to.
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.parts().editor->drag_state()->index, 0);
        // A 10 px move at scale 1 shifts the circle, now at index 0, from x 300 to x 310. The move
        // carried on after the deletion.
        canvas_move(v, edge + QPointF(10, 0));
        QCOMPARE(v.session()->markups()[0].x, 310.0);
        // The moved record itself goes: the move ends there.
        canvas_press(v, edge + QPointF(10, 0), Qt::RightButton);
        QVERIFY(v.session()->markups().empty());
        QVERIFY(!v.parts().editor->drag_state());
        // Motion and release after the move has ended change nothing. The status still reports the
        // removal, not a move.
        canvas_move(v, edge + QPointF(20, 0));
        canvas_release(v, edge + QPointF(20, 0));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Circle removed"));
        // A stroke deleted while it is drawn.
        v.parts().editor->choose_tool(Tool::Ink);
        // With the sign tool, the left press starts a stroke record. The right press at the same
        // point deletes it and clears the ink state, so the move and release after it add no
        // points and no new record.
        canvas_press(v, canvas_point(v, 0, 50, 50));
        canvas_press(v, canvas_point(v, 0, 50, 50), Qt::RightButton);
        QVERIFY(v.session()->markups().empty());
        QVERIFY(!v.parts().editor->ink_state());
        canvas_move(v, canvas_point(v, 0, 60, 60));
        canvas_release(v, canvas_point(v, 0, 60, 60));
        QVERIFY(v.session()->markups().empty());
    }

    // --- moving ---

    void moving_adds_the_pointer_movement_divided_by_the_scale() {
        ViewerHarness h;
        // Scale 2, so pointer movement in pixels is halved to get points.
        start_doc(h, 2, 2);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({shape_record(MarkKind::Rect, 0, 100, 100),
                                      note_record(0, 100, 300, QStringLiteral("Note"))});
        v.parts().editor->redraw();
        const QPointF edge = canvas_point(v, 0, 100, 150);
        // The press on the box's left edge at (100, 150) selects it at once, before any motion.
        canvas_press(v, edge);
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        // (15, −7) px at scale 2 is (7.5, −3.5) points, so the box is at (107.5, 96.5) while the
        // drag is still under way.
        canvas_move(v, edge + QPointF(15, -7));
        QCOMPARE(v.session()->markups()[0].x, 107.5);
        QCOMPARE(v.session()->markups()[0].y, 96.5);
        // Movement is measured from the press, not from the last position. (40, −20) px gives (20,
        // −10) points and a corner at (120, 90), not the earlier offset plus this one.
        canvas_move(v, edge + QPointF(40, -20));
        canvas_release(v, edge + QPointF(40, -20));
        QCOMPARE(v.session()->markups()[0].x, 120.0);
        QCOMPARE(v.session()->markups()[0].y, 90.0);
        QCOMPARE(v.session()->markups()[0].page, 0);
        QCOMPARE(v.parts().status_strip->status()->text(), BOX_MOVED);
        // The frame follows: the record is drawn where it now is.
        QCOMPARE(items_of(v, 0).front()->sceneBoundingRect().center(),
                 v.parts().editor->note_box(v.session()->markups()[0])->center());
        // A press and release without motion selects, and changes nothing:
        // no word of a move, no step to undo. Nor does a double-click.
        v.set_status(QString());
        // The status is cleared and the last undo text kept, so the click and the double-click
        // below can be shown to add neither a message nor an undo step.
        const QString last_step = v.session()->markups().undo_text();
        click(v, canvas_point(v, 0, 110, 305));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
        QCOMPARE(v.session()->markups()[1].x, 100.0);
        // Escape drops the selection of the note. The double-click on the box's edge that follows
        // must also leave the status empty and the undo text unchanged.
        v.parts().editor->escape();
        canvas_double_click(v, canvas_point(v, 0, 110, 150));
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
        QCOMPARE(v.session()->markups().undo_text(), last_step);
        // A single undo takes the box back to x 100, which shows that the whole drag above, both
        // moves included, was one step.
        v.parts().editor->undo();
        QCOMPARE(v.session()->markups()[0].x, 100.0);  // the drag above was the last step
    }

    // A mark belongs to the page its corner is dropped on, and a mark moved
    // past any edge of its page comes back inside that page.
    void a_move_changes_page_or_is_pulled_back_inside() {
        ViewerHarness h;
        start_doc(h, 2, 1);
        PdfViewer& v = *h.viewer;
        // The gap between page 0's bottom and page 1's top, in canvas pixels, which equal points
        // at scale 1. It must exceed 6 so the first case's 16 px rise from y 10 ends at y −6,
        // inside the gap.
        const double gap = v.parts().view->layout()[1].y -
                           (v.parts().view->layout()[0].y + v.parts().view->layout()[0].height);
        QVERIFY(gap > 6);
        const QString to_page_2 = QStringLiteral("Note moved to page 2");
        const QString to_page_1 = QStringLiteral("Note moved to page 1");
        // A mark pulled back ends 4 points inside the edge it crossed. For the 240 by 12 note,
        // past the right edge gives 612 − 4 − 240 = 368, past the bottom gives 792 − 4 − 12 = 776,
        // and past the top or left gives 4.
        struct Case {
            const char* what;
            int page;
            QPointF from;  // the note's corner, points (the note is 240 x 12)
            QPointF by;    // pointer movement, canvas pixels
            int ends_on;
            QPointF ends_at;  // the note's corner afterwards, points
            QString status;
        };
        // Page changes keep the drop point. Onto the next page: y 780 + 40 = 820 points below page
        // 0's top, and page 1 starts 792 + gap down, so the corner lands at 28 − gap. Onto the
        // previous page: 10 − 100 = −90 on page 1 is 792 + gap − 90 = 702 + gap on page 0.
        const Case cases[] = {
            {"above its page, in the gap", 1, {50, 10}, {0, -16}, 1, {50, 4}, NOTE_PULLED_BACK},
            {"left of its page, beside the column",
             0,
             {20, 300},
             {-60, 0},
             0,
             {4, 300},
             NOTE_PULLED_BACK},
            {"above and left", 1, {20, 3}, {-30, -8}, 1, {4, 4}, NOTE_PULLED_BACK},
            {"onto the next page", 0, {50, 780}, {0, 40}, 1, {50, 28 - gap}, to_page_2},
            {"onto the previous page", 1, {50, 10}, {0, -100}, 0, {50, 702 + gap}, to_page_1},
            {"beyond the right edge",
             0,
             {300, 300},
             {350, 0},
             0,
             {612 - 4 - 240, 300},
             NOTE_PULLED_BACK},
            {"its box over the right edge",
             0,
             {300, 300},
             {100, 0},
             0,
             {368, 300},
             NOTE_PULLED_BACK},
            {"below the last page",
             1,
             {50, 700},
             {0, 200},
             1,
             {50, 792 - 4 - 12},
             NOTE_PULLED_BACK},
            {"inside its page", 0, {20, 300}, {30, 30}, 0, {50, 330}, NOTE_MOVED},
        };
        for (const Case& c : cases) {
            v.session()->markups().reset(
                {note_record(c.page, c.from.x(), c.from.y(), QStringLiteral("Moved"))});
            v.parts().editor->redraw();
            // The grip is 5 points inside the note's corner, so the press lands within the note's
            // box.
            const QPointF grip = canvas_point(v, c.page, c.from.x() + 5, c.from.y() + 5);
            // Scrolls so the grip sits 300 px below the viewport's top, keeping the press inside
            // the visible canvas whatever page the case starts on.
            v.parts().view->vbar()->setValue(static_cast<int>(grip.y()) - 300);
            canvas_drag(v, grip, grip + c.by);
            const MarkupRecord& r = v.session()->markups()[0];
            QVERIFY2(r.page == c.ends_on, c.what);
            QVERIFY2(QPointF(r.x, r.y) == c.ends_at,
                     qPrintable(QStringLiteral("%1: %2, %3")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(r.x)
                                    .arg(r.y)));
            QVERIFY2(v.parts().status_strip->status()->text() == c.status, c.what);
            QVERIFY(!v.parts().editor->drag_state());
            // The whole move is one step, and the note is drawn where it is.
            QVERIFY(v.session()->markups().is_modified());
            QCOMPARE(items_of(v, 0).front()->sceneBoundingRect().center(),
                     v.parts().editor->note_box(r)->center());
            // One undo restores both the page and the corner and clears the modified flag. The
            // drag, together with any page change or pull-back, was therefore a single step.
            v.parts().editor->undo();
            QCOMPARE(v.session()->markups()[0].page, c.page);
            QCOMPARE(QPointF(v.session()->markups()[0].x, v.session()->markups()[0].y), c.from);
            QVERIFY(!v.session()->markups().is_modified());
        }
    }

    // --- handles ---

    void resizing_a_note_with_its_handles() {
        // Scale 2, so each case's dx in points becomes 2 × dx px of pointer movement.
        ViewerHarness h;
        start_doc(h, 1, 2);
        PdfViewer& v = *h.viewer;
        struct Case {
            const char* what;
            HandleKind handle;
            double dx;  // pointer movement, points
            double width;
            double size;
        };
        // The width handle adds dx points to the width, which never falls below 40. The size
        // handle adds one type size per three points: 10 + 30/3 = 20, and 10 + 1.5/3 = 10.5. 10 +
        // 300/3 = 110 is capped at 96, and 10 − 100/3 is held at 5.
        const Case cases[] = {
            {"wider", HandleKind::Width, 30, 270, 10},
            {"narrower, never below 40", HandleKind::Width, -500, 40, 10},
            {"30 points right: 10 sizes up", HandleKind::Size, 30, 240, 20},
            {"a fraction of a size", HandleKind::Size, 1.5, 240, 10.5},
            {"300 points right stops at 96", HandleKind::Size, 300, 240, 96},
            {"100 points left stops at 5", HandleKind::Size, -100, 240, 5},
        };
        for (const Case& c : cases) {
            v.session()->markups().reset({note_record(0, 50, 50, QStringLiteral("Resize me"), 10)});
            v.session()->markups().select(0);
            v.parts().editor->redraw();
            const QPointF grip = handle_centre(v, c.handle);
            canvas_press(v, grip);
            QVERIFY(v.parts().editor->handle_state());
            QCOMPARE(v.parts().editor->handle_state()->kind, c.handle);
            // Only horizontal movement counts for the note's handles.
            canvas_move(v, grip + QPointF(c.dx * 2, 40));
            canvas_release(v, grip + QPointF(c.dx * 2, 40));
            const MarkupRecord& r = v.session()->markups()[0];
            QVERIFY2(r.width == c.width && r.size == c.size,
                     qPrintable(QStringLiteral("%1: %2, %3")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(r.width)
                                    .arg(r.size)));
            QCOMPARE(QPointF(r.x, r.y), QPointF(50, 50));
            QVERIFY(!v.parts().editor->handle_state());
            // The message rounds with nearbyint, which under the default rounding mode takes
            // halves to the even neighbour, so 10.5 shows as "10".
            QCOMPARE(v.parts().status_strip->status()->text(),
                     QStringLiteral("Text box %1pt wide, %2pt type")
                         .arg(std::nearbyint(c.width))
                         .arg(std::nearbyint(c.size)));
        }
        // Halves round to the even neighbour in the message.
        v.session()->markups().reset({note_record(0, 50, 50, QStringLiteral("Resize me"), 12.5)});
        // Size 12.5 and width 250.4 round to 12 and 250 in the message. A click on the size handle
        // without motion reports the size and leaves 12.5 stored.
        v.session()->markups().edit(0).width = 250.4;
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        click(v, handle_centre(v, HandleKind::Size));
        QCOMPARE(v.parts().status_strip->status()->text(),
                 QStringLiteral("Text box 250pt wide, 12pt type"));
        QCOMPARE(v.session()->markups()[0].size, 12.5);
    }

    void resizing_shapes_with_their_handles() {
        ViewerHarness h;
        start_doc(h, 1, 2);
        PdfViewer& v = *h.viewer;
        struct Case {
            const char* what;
            MarkKind kind;
            HandleKind handle;
            double start_h;
            QPointF by;  // points
            double w, h;
        };
        // Shapes start at (100, 100), 150 points wide. The Box handle adds the movement to both
        // width and height, so (20, 10) gives 170 by 100, and neither side goes below 8. The Wide
        // handle changes only the width: 150 − 40 = 110.
        const Case cases[] = {
            {"a box's corner", MarkKind::Rect, HandleKind::Box, 90, {20, 10}, 170, 100},
            {"up and left stops at 8 by 8",
             MarkKind::Rect,
             HandleKind::Box,
             90,
             {-400, -400},
             8,
             8},
            {"the top-right corner: width only",
             MarkKind::Star,
             HandleKind::Wide,
             90,
             {-40, 30},
             110,
             90},
            {"narrow stops at 8", MarkKind::Ellipse, HandleKind::Wide, 90, {-400, 0}, 8, 90},
            // A line's or arrow's end goes round its start in every direction.
            {"a line's end down and right", MarkKind::Line, HandleKind::Box, 0, {10, 25}, 160, 25},
            {"a line's end up and right", MarkKind::Line, HandleKind::Box, 30, {0, -60}, 150, -30},
            {"an arrow's end up and left",
             MarkKind::Arrow,
             HandleKind::Box,
             0,
             {-230, -60},
             -80,
             -60},
            {"an arrow's end down and left",
             MarkKind::Arrow,
             HandleKind::Box,
             0,
             {-200, 40},
             -50,
             40},
            {"never within 8 points of the start",
             MarkKind::Line,
             HandleKind::Box,
             0,
             {-146, 3},
             6.4,
             4.8},
            {"past the page's left edge: back along the line",
             MarkKind::Arrow,
             HandleKind::Box,
             0,
             {-300, -60},
             -96,
             -38.4},
            {"a highlighter's corner", MarkKind::Highlight, HandleKind::Box, 22, {0, -30}, 150, 8},
        };
        // For lines and arrows, w and h are the end's offset from the start and may be negative:
        // (−230, −60) from 150 by 0 gives (−80, −60). An end at (4, 3) is 5 points from the start
        // and is pushed out along its direction to 8, giving (6.4, 4.8). An end at x −50 is pulled
        // back along the line to x 4 by 96/150 = 0.64, giving −38.4.
        for (const Case& c : cases) {
            v.session()->markups().reset({shape_record(c.kind, 0, 100, 100, 150, c.start_h)});
            v.session()->markups().select(0);
            v.parts().editor->redraw();
            const QPointF grip = handle_centre(v, c.handle);
            // c.by is in points and is doubled into pixels for scale 2.
            canvas_drag(v, grip, grip + c.by * 2);
            const MarkupRecord& r = v.session()->markups()[0];
            // The sides are compared within 1e-9 because the pull-back cases scale by a fraction,
            // such as 0.64, whose products need not be exact in floating point.
            QVERIFY2(std::abs(r.w - c.w) < 1e-9 && std::abs(r.h - c.h) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2 x %3")
                                    .arg(QString::fromLatin1(c.what))
                                    .arg(r.w)
                                    .arg(r.h)));
            QCOMPARE(QPointF(r.x, r.y), QPointF(100, 100));
            // The message shows each side's absolute length, rounded, so an arrow pointing up and
            // left reads as a positive size.
            QCOMPARE(v.parts().status_strip->status()->text(),
                     QStringLiteral("%1 x %2 pt")
                         .arg(std::nearbyint(std::abs(c.w)))
                         .arg(std::nearbyint(std::abs(c.h))));
            // The end handle sits at the end, wherever it points, and the
            // line is drawn there: a line's own end, an arrow's tip.
            const QPointF end = canvas_point(v, 0, r.x + r.w, r.y + r.h);
            // The end handle's centre must lie on the end point, whichever way the offset points.
            QVERIFY(QLineF(handle_centre(v, HandleKind::Box), end).length() < 1e-6);
            // The drawn line's second point, and the first point of the arrow head's polygon, must
            // sit at the same end.
            for (QGraphicsItem* item : items_of(v, 0)) {
                if (c.kind == MarkKind::Line)
                    if (auto* line = dynamic_cast<QGraphicsLineItem*>(item))
                        QVERIFY(QLineF(line->line().p2(), end).length() < 1e-6);
                if (c.kind == MarkKind::Arrow)
                    if (auto* head = dynamic_cast<QGraphicsPolygonItem*>(item))
                        QVERIFY(QLineF(head->polygon().front(), end).length() < 1e-6);
            }
        }
        // 10.5 by 11.5 rounds half to even, giving "10 x 12 pt" for a click on the handle without
        // motion.
        v.session()->markups().reset({shape_record(MarkKind::Rect, 0, 100, 100, 10.5, 11.5)});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        click(v, handle_centre(v, HandleKind::Box));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("10 x 12 pt"));
    }

    // --- the note editor ---

    void the_editor_sits_on_the_note_in_its_look() {
        ViewerHarness h;
        start_doc(h, 3, 1.3);
        PdfViewer& v = *h.viewer;
        restyle(v, [](MarkupStyle& s) { s.text_colour = QStringLiteral("#C00000"); });
        restyle(v, [](MarkupStyle& s) { s.text_size = 8; });
        v.parts().editor->choose_tool(Tool::Text);
        // The page is grabbed before the click, so it shows the page without the note, ready to
        // compare with the see-through editor.
        const QImage page = canvas_shot(v);
        click(v, canvas_point(v, 0, 60, 80));
        QVERIFY(v.parts().editor->note_editor());
        NoteEditor* editor = v.parts().editor->note_editor();
        // Its text stands where the note's is drawn, 312 px wide; its frame
        // where a selected note's frame is, 3 px out.
        QCOMPARE(editor->inset(), 3);
        QCOMPARE(v.parts().editor->note_window()->scenePos(),
                 canvas_point(v, 0, 60, 80) - QPointF(3, 3));
        // 240 points × 1.3 = 312 px of text width, plus the 3 px inset on each side. The 8-point
        // type is 10.4 px, shown as a pixel size of 10.
        QCOMPARE(editor->width(), 312 + 2 * 3);
        QCOMPARE(editor->font().pixelSize(), 10);
        QCOMPARE(editor->palette().color(QPalette::Text), QColor(QStringLiteral("#C00000")));
        // A note without background shows the page through its editor.
        const QPointF blank = v.parts().editor->note_window()->scenePos() +
                              QPointF(editor->width() - 6, editor->height() / 2.0);
        // A point 6 px inside the editor's right side, at half its height, is clear of any text.
        // With no background, it must match the page pixel grabbed before the note existed.
        QCOMPARE(canvas_pixel(v, blank), page.pixelColor(view_point(v, blank)));
        type(QStringLiteral("Typed"));
        QCOMPARE(editor->text(), QStringLiteral("Typed"));
        QCOMPARE(editor->cursorPosition(), 5);
        // It scrolls with the page.
        const QPoint before = view_point(v, v.parts().editor->note_window()->scenePos());
        // Scrolling by 50 px moves the editor 50 px up in the viewport, because it lives in the
        // scene with the page rather than over the viewport.
        v.parts().view->vbar()->setValue(v.parts().view->vbar()->value() + 50);
        QCOMPARE(view_point(v, v.parts().editor->note_window()->scenePos()),
                 before - QPoint(0, 50));
        // Return stores the note before the scale is changed below.
        key(Qt::Key_Return);

        // Narrow notes get an editor 120 px wide; small type at least 6 px.
        set_scale(v, 0.5);
        // At scale 0.5, a width of 100 points is 50 px and 8-point type is 4 px, so the 120 px and
        // 6 px floors apply. At 1.3, 101 points is 131.3 px, shown as 131. Changing the scale
        // closed the editor, so edit_mark reopens it.
        v.session()->markups().edit(0).width = 100;
        v.parts().editor->edit_mark(0);
        QCOMPARE(v.parts().editor->note_editor()->width(), 120 + 2 * 3);
        QCOMPARE(v.parts().editor->note_editor()->font().pixelSize(), 6);
        QCOMPARE(v.parts().editor->note_editor()->text(), QStringLiteral("Typed"));
        QCOMPARE(v.parts().editor->note_editor()->cursorPosition(), 5);
        set_scale(v, 1.3);
        QVERIFY(!v.parts().editor->note_editor());
        v.session()->markups().edit(0).width = 101;
        v.parts().editor->edit_mark(0);
        QCOMPARE(v.parts().editor->note_editor()->width(), 131 + 2 * 3);
    }

    // Shift+Return starts a new line and the editor grows with its text;
    // Return stores the note with its line feeds, which it shows and the
    // PDF keeps.
    void notes_of_several_lines() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 60, 80));
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor);
        // The height of the editor holding one empty line, the baseline for the growth checks.
        const int one_line = editor->height();
        type(QStringLiteral("Pay by Friday"));
        // Shift+Return adds a line feed without storing the note, so the editor stays open.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(v.parts().editor->note_editor());
        type(QStringLiteral("Ref 4471"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        type(QStringLiteral("Thanks"));
        QVERIFY(editor->height() > one_line);
        QCOMPARE(editor->text(), QStringLiteral("Pay by Friday\nRef 4471\nThanks"));
        // Ctrl+Z in the editor is the editor's own.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(v.parts().editor->note_editor());
        // The editor's own undo took back the last typing without closing the editor or touching
        // the session's records.
        QVERIFY(!editor->text().endsWith(QStringLiteral("Thanks")));
        type(QStringLiteral("Thanks"));
        key(Qt::Key_Return);
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Pay by Friday\nRef 4471\nThanks"));
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("Pay by Friday\nRef 4471\nThanks")});
        // Three lines of 8-point type at a leading of 1.2 and scale 1 make 3 × 8 × 1.2 = 28.8
        // points of box height.
        QCOMPARE(v.parts().editor->note_box(v.session()->markups()[0])->height(), 3 * 8 * 1.2);
        // Opened again, the editor shows the lines, as tall as they are.
        v.parts().editor->edit_mark(0);
        QCOMPARE(v.parts().editor->note_editor()->text(),
                 QStringLiteral("Pay by Friday\nRef 4471\nThanks"));
        QVERIFY(v.parts().editor->note_editor()->height() > one_line);
        key(Qt::Key_Return);
        // The PDF has them on three lines.
        const ComposedPdf out =
            composed_pdf(v.session()->bytes(), QString(), v.session()->markups().records(),
                         *h.env.services.fonts);
        // The PDF is composed straight from the session's bytes and records with the harness
        // fonts, with no file dialog. It is then written to a temporary directory for pdftotext to
        // read in layout mode.
        QVERIFY(!out.failed());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        QVERIFY(fixtures::write_file(file, out.bytes));
        // The pdftotext tool prints the page's text to standard output, here split into lines with
        // the empty ones dropped.
        const QStringList read = run_tool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), file, QStringLiteral("-")})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList lines;
        // Lines are trimmed and blank ones skipped, so margins and layout padding do not change
        // the comparison.
        for (const QString& line : read)
            if (!line.trimmed().isEmpty()) lines << line.trimmed();
        QCOMPARE(lines, (QStringList{QStringLiteral("Pay by Friday"), QStringLiteral("Ref 4471"),
                                     QStringLiteral("Thanks")}));
    }

    // The editor is as tall as the note's lines on the page, each 1.2 times
    // the size apart, at any size and zoom, bold and italic too, and grows
    // with each line; the stored note fills the same height, and opened
    // again the editor has it all.
    void the_editor_is_as_tall_as_the_note_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("bold_italic");
        // Four sizes by two scales give eight rows. The 16 and 72-point rows turn on bold and
        // italic too, so each size appears once plain or styled at both scales.
        for (const int size : {8, 16, 36, 72})
            for (const double scale : {1.0, 1.75}) {
                const bool styled = size == 16 || size == 72;
                QTest::addRow("%d pt at %g%s", size, scale, styled ? " bold italic" : "")
                    << size << scale << styled;
            }
    }
    void the_editor_is_as_tall_as_the_note() {
        QFETCH(int, size);
        QFETCH(double, scale);
        QFETCH(bool, bold_italic);
        ViewerHarness h;
        start_doc(h, 1, scale);
        PdfViewer& v = *h.viewer;
        restyle(v, [&](MarkupStyle& s) {
            s.text_size = size;
            s.bold = s.italic = bold_italic;
        });
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 30, 40));
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor);
        QCOMPARE(editor->font().bold(), bold_italic);
        QCOMPARE(editor->font().italic(), bold_italic);
        // The leading in pixels, for example 1.2 × 72 × 1.75 = 151.2 px. The editor's inner height
        // must stay within a pixel of one leading for each line.
        const double leading = 1.2 * size * scale;
        QCOMPARE(editor->line_height(), leading);
        // The inner height is the outer height minus the inset at the top and at the bottom.
        auto text_height = [&] { return editor->height() - 2 * editor->inset(); };
        // Room for the letters of the face: the leading holds them.
        QVERIFY(leading >=
                QFontMetricsF(editor->font()).ascent() + QFontMetricsF(editor->font()).descent());
        QVERIFY(std::abs(text_height() - leading) <= 1);
        type(QStringLiteral("Hg"));
        QVERIFY(std::abs(text_height() - leading) <= 1);
        QVERIFY(lines_fit(editor));
        // Two more lines with tall letters and descenders make three lines, which must total three
        // leadings and still fit the face.
        for (const QString& more : {QStringLiteral("Jy"), QStringLiteral("Qp")}) {
            QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
            type(more);
        }
        QVERIFY(std::abs(text_height() - 3 * leading) <= 1);
        QVERIFY(lines_fit(editor));
        // The editor's measurements are kept before Return closes it, for comparison with the
        // stored note and the reopened editor.
        const int typed_height = editor->height();
        const int inset = editor->inset();
        const QRectF field = v.parts().editor->note_window()->sceneBoundingRect();
        key(Qt::Key_Return);
        // The stored note's frame is where the editor's was.
        bool framed = false;
        // Looks among note 0's drawn items for a rectangle whose edges all lie within one unit of
        // the editor's scene rectangle.
        for (QGraphicsItem* item : items_of(v, 0))
            if (auto* frame = dynamic_cast<QGraphicsRectItem*>(item)) {
                const QRectF drawn = frame->rect();
                framed = std::abs(drawn.left() - field.left()) <= 1 &&
                         std::abs(drawn.top() - field.top()) <= 1 &&
                         std::abs(drawn.right() - field.right()) <= 1 &&
                         std::abs(drawn.bottom() - field.bottom()) <= 1;
                if (framed) break;
            }
        QVERIFY(framed);
        const MarkupRecord& stored = v.session()->markups()[0];
        QCOMPARE(stored.text, QStringLiteral("Hg\nJy\nQp"));
        // The editor's height minus both insets equals the stored note's box height within a
        // pixel, so typing and display agree.
        QVERIFY(std::abs(typed_height - 2 * inset - v.parts().editor->note_box(stored)->height()) <=
                1);
        v.parts().editor->edit_mark(0);
        QVERIFY(v.parts().editor->note_editor());
        QCOMPARE(v.parts().editor->note_editor()->height(), typed_height);
        QVERIFY(lines_fit(v.parts().editor->note_editor()));
        key(Qt::Key_Escape);
    }

    // A line that runs past the note's width wraps, and the editor grows by
    // one leading for it.
    void a_wrapped_line_grows_the_editor() {
        ViewerHarness h;
        // At scale 1.3 with 16-point type, one leading is 1.2 × 16 × 1.3 = 24.96 px.
        start_doc(h, 1, 1.3);
        PdfViewer& v = *h.viewer;
        restyle(v, [](MarkupStyle& s) { s.text_size = 16; });
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 30, 40));
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor);
        const int one_line = editor->height();
        type(QStringLiteral("Pay"));
        // Words are added until the editor grows. The 400-character bound ends the loop if the
        // text never wraps, and the following check then fails.
        while (editor->height() == one_line && editor->text().size() < 400)
            type(QStringLiteral(" by Friday"));
        QVERIFY(std::abs(editor->height() - one_line - 1.2 * 16 * 1.3) <= 1);
        QVERIFY(lines_fit(editor));
    }

    // Pasted lines, a size chosen while typing and the editor's own undo
    // keep every line at the note's leading; undo goes back step by step.
    void the_leading_holds_through_paste_size_and_undo() {
        ViewerHarness h;
        start_doc(h, 1, 1.5);
        PdfViewer& v = *h.viewer;
        restyle(v, [](MarkupStyle& s) { s.text_size = 16; });
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 30, 40));
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor);
        // `lines` counts document blocks, which only line feeds create. At scale 1.5 the leading
        // is 28.8 px for 16-point type and 43.2 px for 24-point type.
        auto fits = [&](int lines, double size) {
            const double leading = 1.2 * size * 1.5;
            return editor->document()->blockCount() == lines &&
                   std::abs(editor->height() - 2 * editor->inset() - lines * leading) <= 1 &&
                   lines_fit(editor);
        };
        type(QStringLiteral("Dear"));
        QApplication::clipboard()->setText(QStringLiteral("pasted\nthree\nlines"));
        // The clipboard text is pasted at the cursor after "Dear", joining the first line and
        // adding two blocks, three in all.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("Dearpasted\nthree\nlines"));
        QVERIFY(fits(3, 16));
        // One undo takes the whole paste back, leaving the single line "Dear".
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("Dear"));
        QVERIFY(fits(1, 16));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        type(QStringLiteral("Sir"));
        QVERIFY(fits(2, 16));
        // A size entered through the toolbar applies to the open note. The same editor object
        // stays open, and every line takes the 24-point leading.
        v.parts().editor->enter_text_size(QStringLiteral("24"), false);
        QCOMPARE(v.parts().editor->note_editor(), editor);
        QVERIFY(fits(2, 24));
        // Back in the note, as after a click into it. The new size is no
        // step to undo; what is typed after it is.
        v.parts().view->canvas()->setFocus();
        v.parts().view->canvas()->scene()->setFocusItem(v.parts().editor->note_window());
        editor->setFocus();
        QVERIFY(editor->hasFocus());
        // Applying the size left nothing in the editor's undo history, so the size change cannot
        // be undone there.
        QVERIFY(!editor->document()->isUndoAvailable());
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        type(QStringLiteral("Yours"));
        QVERIFY(fits(3, 24));
        QString before = editor->text();
        // Undo runs until nothing is left, pressing at most ten times. Each press must shorten the
        // text and keep the 24-point leading, ending at the two lines typed before the size
        // changed.
        for (int i = 0; i < 10 && editor->document()->isUndoAvailable(); ++i) {
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(editor->text().size() < before.size());
            before = editor->text();
            QVERIFY(fits(editor->document()->blockCount(), 24));
        }
        QCOMPARE(editor->text(), QStringLiteral("Dear\nSir"));
        QVERIFY(!editor->document()->isUndoAvailable());
    }

    // The editor has the note's text colour on the note's background, or
    // shows the page under a note without one, in a frame of its own.
    void the_editor_has_the_note_colours_data() {
        // One row puts coloured text on a background, and the other has text with no background,
        // where the page must show through.
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("fill");
        QTest::addRow("on a background") << QStringLiteral("#1F4E79") << QStringLiteral("#FFE08A");
        QTest::addRow("without background") << QStringLiteral("#C00000") << QString();
    }
    void the_editor_has_the_note_colours() {
        QFETCH(QString, colour);
        QFETCH(QString, fill);
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        restyle(v, [&](MarkupStyle& s) {
            s.text_size = 16;
            s.text_colour = colour;
            s.fill_colour = fill;
        });
        v.parts().editor->choose_tool(Tool::Text);
        const QImage page = canvas_shot(v);
        click(v, canvas_point(v, 0, 60, 80));
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor);
        type(QStringLiteral("Ink"));
        QCOMPARE(editor->palette().color(QPalette::Text), QColor(colour));
        const QPointF corner = v.parts().editor->note_window()->scenePos();
        const QPointF blank = corner + QPointF(editor->width() - 8, editor->height() / 2.0);
        // The expected pixel is the background colour when one is set, otherwise the page pixel
        // grabbed before the note existed.
        const QColor wanted = fill.isEmpty() ? page.pixelColor(view_point(v, blank)) : QColor(fill);
        QCOMPARE(canvas_pixel(v, blank), wanted);
        // The frame tells the note is being typed: its top edge, all along.
        const QImage shot = canvas_shot(v);
        const QRect field(view_point(v, corner), editor->size());
        // The editor's top edge is sampled every 7 px, 2 px in from each end, and each sample must
        // be the frame colour.
        for (int x = field.left() + 2; x < field.right() - 2; x += 7)
            QCOMPARE(shot.pixelColor(x, field.top()), QColor(QString::fromLatin1(TAN)));
        // The letters are drawn in the note's colour.
        bool inked = false;
        // Scans the first 60 px of the field, 3 px inside the frame, for any pixel of exactly the
        // text colour, which shows that the letters are drawn in it.
        for (int y = field.top() + 3; y < field.bottom() - 3 && !inked; ++y)
            for (int x = field.left() + 3; x < field.left() + 60 && !inked; ++x)
                inked = shot.pixelColor(x, y) == QColor(colour);
        QVERIFY(inked);
        // A background chosen while typing shows at once; so does none.
        const QString other = fill.isEmpty() ? QStringLiteral("#BBD5F0") : QString();
        // The opposite choice is applied while typing: a background where there was none, none
        // where there was one. It reaches the record and shows at once.
        v.parts().editor->choose_fill(other);
        QCOMPARE(v.session()->markups()[0].fill, other);
        QCOMPARE(canvas_pixel(v, blank),
                 other.isEmpty() ? page.pixelColor(view_point(v, blank)) : QColor(other));
    }

    // Opening a stored 16 pt note of two lines shows both, whole.
    void editing_an_existing_note_in_large_type() {
        ViewerHarness h;
        start_doc(h, 1, 1.5);
        PdfViewer& v = *h.viewer;
        MarkupRecord note = note_record(0, 40, 40, QStringLiteral("Approved\nSigned off"));
        note.size = 16;
        note.fill = QStringLiteral("#BBD5F0");
        v.session()->markups().reset({note});
        v.parts().editor->redraw();
        canvas_double_click(v, canvas_point(v, 0, 45, 46));
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Approved\nSigned off"));
        // Its look is no step of the editor's undo.
        QVERIFY(!editor->document()->isUndoAvailable());
        const double box = v.parts().editor->note_box(v.session()->markups()[0])->height();
        // Two lines at 1.2 × 16 points and scale 1.5 make 57.6 px, which the editor's inner height
        // must match within a pixel.
        QCOMPARE(box, 2 * 1.2 * 16 * 1.5);
        QVERIFY(std::abs(editor->height() - 2 * editor->inset() - box) <= 1);
        QVERIFY(lines_fit(editor));
    }

    void return_stores_the_trimmed_text_and_selects_the_note() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 60, 80));
        // Spaces at both ends are typed, and Return stores the text trimmed.
        type(QStringLiteral("  Pay by Friday  "));
        key(Qt::Key_Return);
        QVERIFY(!v.parts().editor->note_editor());
        QVERIFY(!v.parts().editor->note_index());
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Pay by Friday"));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        // After Return the note is selected, the stored-note hint shows, and the text tool stays
        // armed for the next note.
        QCOMPARE(v.parts().status_strip->status()->text(), STORED);
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("Pay by Friday")});
        QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(Tool::Text));
        // Spaces only: the note goes.
        click(v, canvas_point(v, 0, 60, 300));
        type(QStringLiteral("   "));
        key(Qt::Key_Return);
        // The second note held only spaces, trimmed to nothing, so it was dropped. One record
        // remains and nothing is selected.
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QVERIFY(!v.session()->markups().selected());
    }

    void editing_an_existing_note_and_emptying_or_cancelling_it() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("First")),
                                      note_record(0, 40, 200, QStringLiteral("Second")),
                                      note_record(0, 40, 400, QStringLiteral("Third"))});
        v.parts().editor->redraw();
        // Double-click, change, Return.
        canvas_double_click(v, canvas_point(v, 0, 45, 204));
        // The double-click at (45, 204) lands inside the second note, whose box starts at y 200.
        QCOMPARE(v.parts().editor->note_index(), std::optional<int>(1));
        // While a note is being edited, its text is drawn only in the editor, not also on the
        // canvas.
        QVERIFY(!h.canvas_texts().contains(QStringLiteral("Second")));
        type(QStringLiteral(" half"));
        key(Qt::Key_Return);
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Second half"));
        // Erased and confirmed: removed.
        canvas_double_click(v, canvas_point(v, 0, 45, 204));
        // Select all and Backspace empty the note. Return then removes the record, so "Third"
        // moves up to index 1 and nothing stays selected.
        v.parts().editor->note_editor()->selectAll();
        key(Qt::Key_Backspace);
        key(Qt::Key_Return);
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Third"));
        QVERIFY(!v.session()->markups().selected());
        // Escape while re-editing puts the text back as it was, and the tool
        // goes too.
        v.parts().editor->choose_tool(Tool::Rect);
        // The box tool is armed before the double-click. Escape restores the old text and disarms
        // the tool as well.
        canvas_double_click(v, canvas_point(v, 0, 45, 44));
        QVERIFY(v.parts().editor->note_editor());
        v.parts().editor->note_editor()->selectAll();
        type(QStringLiteral("Scribble"));
        key(Qt::Key_Escape);
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("First"));
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Third"));
        QVERIFY(h.canvas_texts().contains(QStringLiteral("First")));
        QVERIFY(!v.parts().editor->tool());
        // Escape in a new note's editor: only that empty note goes.
        v.parts().editor->choose_tool(Tool::Text);
        // The new empty note becomes the third record, and Escape then removes only that note.
        click(v, canvas_point(v, 0, 300, 600));
        QVERIFY(v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups().size(), size_t(3));
        type(QStringLiteral("Never mind"));
        key(Qt::Key_Escape);
        QCOMPARE(v.session()->markups().size(), size_t(2));
        // Each stored edit is one step: back to the three notes as they came.
        v.parts().editor->undo();
        // The first undo brings back the note removed by emptying it, and the second undoes its
        // earlier text change. The note escaped a moment ago left no step, and the records end as
        // they were reset.
        QCOMPARE(v.session()->markups().size(), size_t(3));
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Second half"));
        v.parts().editor->undo();
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Second"));
        QVERIFY(!v.session()->markups().is_modified());
    }

    void losing_the_focus_closes_the_editor() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 60, 80));
        type(QStringLiteral("Kept"));
        // A field that has nothing to do with the note's look.
        auto* elsewhere = new QLineEdit(h.window.get());
        // A plain line edit in the window, unrelated to the toolbar. Clicking it takes the focus
        // away from the note editor.
        elsewhere->show();
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QVERIFY(elsewhere->hasFocus());
        // Losing the focus stores the note, keeps its text and leaves it selected.
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Kept"));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        // Choosing a tool closes it, keeping the text.
        v.parts().editor->edit_mark(0);
        type(QStringLiteral(" too"));
        // Choosing the text tool while it is armed closes the editor with its text stored and
        // disarms the tool.
        v.parts().editor->choose_tool(Tool::Text);
        QVERIFY(!v.parts().editor->note_editor());
        QVERIFY(!v.parts().editor->tool());
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Kept too"));
        // So does a press on empty page space with no tool armed.
        v.parts().editor->edit_mark(0);
        type(QStringLiteral("!"));
        // (400, 600) is empty page space, and no tool is armed any more.
        click(v, canvas_point(v, 0, 400, 600));
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Kept too!"));
        // Laying the pages out again finishes the note first, keeping its text.
        v.parts().editor->edit_mark(0);
        type(QStringLiteral("?"));
        // Zooming lays the pages out again. The note is stored before that and drawn afterwards
        // with its text.
        v.parts().view->zoom(1.25);
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Kept too!?"));
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("Kept too!?")});
    }

    // Records: A at index 0, B at 1 (emptied in its editor), C at 2, and a box at 3 placed at
    // (400, 600) with the default 150 by 90. When an action names a record, the empty note B goes
    // first, and the action still reaches the record it named, now one index lower. delete_mark(1)
    // names B itself, which is removed once and nothing else.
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
                 // The right press on C deletes it, and B goes as empty, leaving A and the box.
                 canvas_press(*h.viewer, canvas_point(*h.viewer, 0, 45, 404), Qt::RightButton);
             },
             {"A", ""},
             std::nullopt},
            {"right-click on an earlier mark-up",
             [](ViewerHarness& h) {
                 // The right press on A deletes it, and B goes as empty, leaving C and the box.
                 canvas_press(*h.viewer, canvas_point(*h.viewer, 0, 45, 44), Qt::RightButton);
             },
             {"C", ""},
             std::nullopt},
            {"a move of a later mark-up",
             [](ViewerHarness& h) {
                 // The drag moves C, which is kept and selected at index 1 once B is gone.
                 canvas_drag(*h.viewer, canvas_point(*h.viewer, 0, 45, 404),
                             canvas_point(*h.viewer, 0, 55, 404));
             },
             {"A", "C", ""},
             QStringLiteral("C")},
            {"a double-click on a later note",
             [](ViewerHarness& h) {
                 // The double-click on C opens it for editing, so C ends selected after B's
                 // removal.
                 canvas_double_click(*h.viewer, canvas_point(*h.viewer, 0, 45, 404));
             },
             {"A", "C", ""},
             QStringLiteral("C")},
            {"deleting the removed note itself",
             [](ViewerHarness& h) { h.viewer->parts().editor->delete_mark(1); },
             {"A", "C", ""},
             std::nullopt},
            {"a handle of a later box",
             [](ViewerHarness& h) {
                 // The box is selected at index 3. Its corner handle is at (550, 690), which is
                 // (400 + 150, 600 + 90). A drag of (10, 10) makes it 160 by 100, applied to the
                 // record that is now last.
                 PdfViewer& v = *h.viewer;
                 v.session()->markups().select(3);
                 v.parts().editor->redraw();
                 canvas_drag(v, canvas_point(v, 0, 550, 690), canvas_point(v, 0, 560, 700));
                 QCOMPARE(QSizeF(v.session()->markups().records().back().w,
                                 v.session()->markups().records().back().h),
                          QSizeF(160, 100));
             },
             {"A", "C", ""},
             std::nullopt},
        };
        for (const Case& c : cases) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            PdfViewer& v = *h.viewer;
            v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("A")),
                                          note_record(0, 40, 200, QStringLiteral("B")),
                                          note_record(0, 40, 400, QStringLiteral("C")),
                                          shape_record(MarkKind::Rect, 0, 400, 600)});
            v.parts().editor->redraw();
            v.parts().editor->edit_mark(1);
            // clear() empties B in the editor without storing it. B stays a record until the
            // case's action runs.
            v.parts().editor->note_editor()->clear();
            c.act(h);
            QStringList left;
            // The box has empty text, giving "" in the expected lists.
            for (const MarkupRecord& r : v.session()->markups().records()) left << r.text;
            QVERIFY2(left == c.left, qPrintable(QStringLiteral("%1: %2").arg(
                                         QString::fromLatin1(c.what), left.join(','))));
            const std::optional<QString> selected =
                v.session()->markups().selected()
                    ? std::optional<QString>(
                          v.session()->markups()[*v.session()->markups().selected()].text)
                    : std::nullopt;
            QVERIFY2(selected == c.selected, c.what);
        }
    }

    // --- the keyboard on the selection ---

    // Delete removes the selected mark, the arrows nudge it 1 point (10 with
    // Shift), Ctrl+D duplicates it 10 points down and right; each press is
    // one step that undo takes back.
    void keys_for_the_selected_mark_data() {
        // `moved` is the offset the box's corner gets when two records remain. The duplicate and
        // delete rows leave it (0, 0).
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
        QTest::newRow("shift left")
            << int(Qt::Key_Left) << shift << QPointF(-10, 0) << 2 << "Box moved";
        QTest::newRow("shift down")
            << int(Qt::Key_Down) << shift << QPointF(0, 10) << 2 << "Box moved";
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
        v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("Earlier")),
                                      shape_record(MarkKind::Rect, 0, 100, 200, 150, 90)});
        v.parts().editor->redraw();
        // The press on the box's left edge at (100, 250) selects it. The keys that follow go to
        // the focus widget, which is then the page canvas.
        click(v, canvas_point(v, 0, 100, 250));  // selects the box, the pages have the keyboard
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));
        // The scroll position is kept to show the keys act on the mark, not on the view.
        const int scrolled = v.parts().view->vbar()->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(v.session()->markups().size(), size_t(count));
        QCOMPARE(v.parts().status_strip->status()->text(), status);
        QCOMPARE(v.parts().view->vbar()->value(), scrolled);  // the view stays put
        // Two records: a nudge, with the box still selected. Three: a copy offset by (10, 10) with
        // the same size, selected. One: the box deleted.
        if (count == 2) {
            QCOMPARE(QPointF(v.session()->markups()[1].x, v.session()->markups()[1].y),
                     QPointF(100, 200) + moved);
            QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));
        } else if (count == 3) {
            const MarkupRecord& copy = v.session()->markups()[2];
            QCOMPARE(QRectF(copy.x, copy.y, copy.w, copy.h), QRectF(110, 210, 150, 90));
            QCOMPARE(copy.kind, MarkKind::Rect);
            QCOMPARE(v.session()->markups().selected(), std::optional<int>(2));
        }
        // One step, taken back whole.
        v.parts().editor->undo();
        // A single undo brings back two records with the box at (100, 200) and the flag showing no
        // changes.
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(QPointF(v.session()->markups()[1].x, v.session()->markups()[1].y),
                 QPointF(100, 200));
        QVERIFY(!v.session()->markups().is_modified());
    }

    void the_keys_move_marks_only_when_one_is_selected_and_nothing_is_typed() {
        ViewerHarness h;
        start_doc(h, 3, 1);
        PdfViewer& v = *h.viewer;
        // The box sits at x 2, so a 10-point nudge left would cross the page edge.
        v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("Note")),
                                      shape_record(MarkKind::Rect, 0, 2, 300, 150, 90)});
        v.parts().editor->redraw();
        // Nothing selected: the arrows scroll.
        v.parts().view->canvas()->setFocus();
        // With nothing selected, Down scrolls the view and Ctrl+D makes no copy.
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Down);
        QVERIFY(v.parts().view->vbar()->value() > 0);
        QCOMPARE(v.session()->markups()[0].y, 40.0);
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(v.session()->markups().size(), size_t(2));
        // A nudge stops at the edge of the page.
        v.parts().view->vbar()->setValue(0);
        // (2, 340) lies on the box's left edge.
        click(v, canvas_point(v, 0, 2, 340));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(1));
        // Shift+Left would take x from 2 to −8 but stops at 0. A further Left at 0 changes nothing
        // and reports the edge.
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(v.session()->markups()[1].x, 0.0);
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Left);
        QCOMPARE(v.session()->markups()[1].x, 0.0);
        QCOMPARE(v.parts().status_strip->status()->text(),
                 QStringLiteral("Box is at the edge of the page"));
        // A note being typed keeps its arrows and its Delete.
        canvas_double_click(v, canvas_point(v, 0, 45, 44));
        QVERIFY(v.parts().editor->note_editor());
        // "s" is typed into the note, then Left and Delete remove it again inside the editor. The
        // note ends with its text, its place and its count unchanged.
        type(QStringLiteral("s"));
        key(Qt::Key_Left);
        key(Qt::Key_Delete);
        key(Qt::Key_Return);
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Note"));
        QCOMPARE(v.session()->markups()[0].y, 40.0);
        QCOMPARE(v.session()->markups().size(), size_t(2));
        // A duplicated note is a note, and goes with Delete.
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        // Ctrl+D duplicates the selected note at (40 + 10, 40 + 10), keeping its text.
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(v.session()->markups().size(), size_t(3));
        QCOMPARE(v.session()->markups()[2].text, QStringLiteral("Note"));
        QCOMPARE(QPointF(v.session()->markups()[2].x, v.session()->markups()[2].y),
                 QPointF(50, 50));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Note duplicated"));
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Delete);
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Note removed"));
        // In a box of the toolbar the arrows are the box's.
        click(v, canvas_point(v, 0, 45, 44));
        // The note is selected, but the size box has the focus, so Left moves the box's cursor and
        // the note stays at x 40.
        v.parts().toolbar->cbo_size->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(v.session()->markups()[0].x, 40.0);
    }

    // --- style controls ---

    void the_size_box_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("size");
        // A decimal is cut to its integer, results are held to 5–96, and an exponent is read as a
        // number. Text that is no finite number leaves the current size, the style's default of 8.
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
        // The 20-point note is selected. The box record gets size 30 so enter_size can be shown to
        // leave a selected shape's size alone.
        v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("Sized"), 20),
                                      shape_record(MarkKind::Rect, 0, 40, 200)});
        v.session()->markups().edit(1).size = 30;
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        // The size box's line edit is cleared through the keyboard, typed into and confirmed with
        // Return, as a user would.
        QLineEdit* box = v.parts().toolbar->cbo_size->lineEdit();
        box->setFocus();
        box->selectAll();
        key(Qt::Key_Backspace);
        type(typed);
        key(Qt::Key_Return);
        // The accepted size reaches the style, the box's shown text and the selected note.
        QCOMPARE(v.parts().editor->style().text_size, size);
        QCOMPARE(v.parts().toolbar->cbo_size->currentText(), QString::number(size));
        QCOMPARE(v.session()->markups()[0].size, double(size));
        // Only the listed sizes stay in the list.
        QCOMPARE(v.parts().toolbar->cbo_size->count(), 15);
        // The selected shape carries its size unchanged.
        v.session()->markups().select(1);
        v.parts().toolbar->enter_size();
        QCOMPARE(v.session()->markups()[1].size, 30.0);
    }

    // Only what the user changed is applied: leaving the size box without
    // a change leaves a note sized with its handle as it is; a size typed
    // there is applied when the box is left.
    void leaving_the_size_box_applies_only_a_change() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("Grown"), 10)});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        // A 30 px drag of the size handle at scale 1 gives 10 + 30/3 = 20. The box still shows the
        // style's 8, since the handle changes only the record.
        canvas_drag(v, handle_centre(v, HandleKind::Size),
                    handle_centre(v, HandleKind::Size) + QPointF(30, 0));
        QCOMPARE(v.session()->markups()[0].size, 20.0);
        QCOMPARE(v.parts().toolbar->cbo_size->currentText(), QStringLiteral("8"));
        const QString last_step = v.session()->markups().undo_text();
        // The focus moves into the size box and out to the font box with no typing. The shown 8
        // must not be applied to the note, and no undo step may appear.
        v.parts().toolbar->cbo_size->lineEdit()->setFocus();
        v.parts().toolbar->cbo_font->setFocus();
        QCOMPARE(v.session()->markups()[0].size, 20.0);
        QCOMPARE(v.session()->markups().undo_text(), last_step);
        QCOMPARE(v.parts().toolbar->cbo_size->currentText(), QStringLiteral("8"));
        // Text that is no size, left behind: nothing changes either.
        v.parts().toolbar->cbo_size->lineEdit()->setFocus();
        v.parts().toolbar->cbo_size->lineEdit()->selectAll();
        // "big" is no size, so leaving the box changes nothing, and the shown text goes back to 8.
        type(QStringLiteral("big"));

        v.parts().toolbar->cbo_font->setFocus();
        QCOMPARE(v.session()->markups()[0].size, 20.0);
        QCOMPARE(v.parts().toolbar->cbo_size->currentText(), QStringLiteral("8"));
        // A size typed and left behind is applied, to the size only.
        v.parts().toolbar->cbo_size->lineEdit()->setFocus();
        v.parts().toolbar->cbo_size->lineEdit()->selectAll();
        type(QStringLiteral("14"));
        // Typing 14 and leaving the box applies 14 to the note and the style. The font field stays
        // empty.
        v.parts().toolbar->cbo_font->setFocus();
        QCOMPARE(v.session()->markups()[0].size, 14.0);
        QCOMPARE(v.parts().editor->style().text_size, 14);
        QCOMPARE(v.session()->markups()[0].font, QString());
        // One undo returns the note to 20, so leaving the box made one step.
        v.parts().editor->undo();
        QCOMPARE(v.session()->markups()[0].size, 20.0);
    }

    // The viewer goes while its window is still shown, with the focus in
    // the size box (on the box or on its text field) and a size typed
    // there, as at the end of many a test: the window is left with nothing
    // that calls into the viewer, so that the focus moving on and the
    // window going afterwards reach nothing of it.
    void the_viewer_goes_before_its_shown_window() {
        // The same run is made once with the focus on the combo box and once on its line edit.
        for (const bool on_the_text_field : {false, true}) {
            ViewerHarness h;
            start_doc(h, 1, 1);
            QComboBox* box = h.viewer->parts().toolbar->cbo_size;
            if (on_the_text_field)
                box->lineEdit()->setFocus();
            else
                box->setFocus();
            box->lineEdit()->selectAll();
            type(QStringLiteral("14"));
            // The viewer is destroyed while its window is still shown. The window must be left
            // with no child objects. The focus then moves to another window, and the window itself
            // goes, with events processed after each step so focus-out and destruction events are
            // delivered.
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
        // Italic is set in the style, so the date placed next carries it.
        restyle(v, [](MarkupStyle& s) { s.italic = true; });
        v.parts().editor->choose_tool(Tool::Date);
        click(v, canvas_point(v, 0, 40, 40));
        QVERIFY(v.session()->markups()[0].italic);
        // A box is placed, which selects it, and then no tool is left armed.
        v.parts().editor->choose_tool(Tool::Rect);
        click(v, canvas_point(v, 0, 300, 300));
        v.parts().editor->choose_tool(std::nullopt);
        QTest::mouseClick(v.parts().toolbar->btn_italic,
                          Qt::LeftButton);  // the box is selected: a shape keeps its style
        // With the box selected, clicking italic turns italic off in the style only. The box keeps
        // its own italic flag.
        QVERIFY(!v.parts().editor->style().italic);
        QVERIFY(v.session()->markups()[1].italic);
        click(v, canvas_point(v, 0, 45, 44));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        QVERIFY(v.session()->markups()[0].italic);  // selecting changes nothing
        // With the note selected, bold turns on and italic stays. The bold switch is lit, while
        // italic shows the plain toolbar background because the style's italic is off.
        QTest::mouseClick(v.parts().toolbar->btn_bold, Qt::LeftButton);
        const MarkupRecord& r = v.session()->markups()[0];
        QVERIFY(r.bold && r.italic && !r.underline);  // bold, and still italic
        QCOMPARE(background_of(v.parts().toolbar->btn_bold), LIT);
        QCOMPARE(background_of(v.parts().toolbar->btn_italic),
                 QColor(QString::fromLatin1(TOOLBAR_BG)));
        QTest::mouseClick(v.parts().toolbar->btn_underline, Qt::LeftButton);
        QVERIFY(r.bold && r.italic && r.underline);
        QCOMPARE(background_of(v.parts().toolbar->btn_underline), LIT);
        QVERIFY(text_font(v, 0).bold());
        QVERIFY(text_font(v, 0).italic());
        QVERIFY(text_font(v, 0).underline());
        // Italic was off in the style and on in the note, so the first click turns it on and the
        // note stays italic. The second click turns it off in both.
        QTest::mouseClick(v.parts().toolbar->btn_italic,
                          Qt::LeftButton);  // on again in the toolbar
        QVERIFY(r.bold && r.italic && r.underline);
        QTest::mouseClick(v.parts().toolbar->btn_italic,
                          Qt::LeftButton);  // and off: the note follows
        QVERIFY(r.bold && !r.italic && r.underline);
        // The font box sets the family and leaves the size and the switches.
        v.session()->markups().edit(0).size = 20;
        // The size is set to 20 directly first. Choosing "Times" changes only the family, and the
        // system resolves that family to Liberation Serif when the text is drawn.
        choose_in(v.parts().toolbar->cbo_font, QStringLiteral("Times"));
        QCOMPARE(v.parts().editor->style().font_family, QStringLiteral("Times"));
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
        v.parts().editor->choose_tool(Tool::Text);
        click(v, canvas_point(v, 0, 40, 40));
        QVERIFY(v.parts().editor->note_editor());
        NoteEditor* editor = v.parts().editor->note_editor();
        QVERIFY(editor->hasFocus());
        // Moving the focus to a style control keeps the empty note open.
        auto focus_on = [&](QWidget* w) {
            w->setFocus(Qt::MouseFocusReason);
            QVERIFY(v.parts().editor->note_editor());
            QCOMPARE(v.session()->markups().size(), size_t(1));
        };
        // Each row reaches its control while the new empty note's editor is open. focus_on moves
        // the focus with a mouse reason and checks that the empty note was neither closed nor
        // removed.
        if (control == QLatin1String("colour")) {
            h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#0000ff")));
            // The chooser is a modal window of its own: the main window
            // loses the keyboard while it is up, and gets it back after.
            QDialog chooser(h.window.get());
            // A real modal dialog, accepted by a 100 ms single-shot timer, takes activation away.
            // The editor must survive that, and the window is activated again before the swatch is
            // clicked.
            QTimer::singleShot(100, &chooser, [&chooser] { chooser.accept(); });
            chooser.exec();
            QVERIFY(v.parts().editor->note_editor());
            activate(h.window.get());
            QTest::mouseClick(v.parts().toolbar->btn_colour, Qt::LeftButton);
        } else if (control == QLatin1String("fill")) {
            QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
            QVERIFY(fill_popup());
            // The pop-up's swatch buttons carry their colour text as object name.
            QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("#FFD24D")),
                              Qt::LeftButton);
        } else if (control == QLatin1String("font")) {
            focus_on(v.parts().toolbar->cbo_font);
            choose_in(v.parts().toolbar->cbo_font, QStringLiteral("Courier"));
        } else if (control == QLatin1String("size")) {
            // Clicking the size box's line edit takes the focus from the editor, which must stay
            // open.
            QTest::mouseClick(v.parts().toolbar->cbo_size->lineEdit(), Qt::LeftButton);
            QVERIFY(v.parts().editor->note_editor());
            v.parts().toolbar->cbo_size->lineEdit()->selectAll();
            type(QStringLiteral("14"));
            key(Qt::Key_Return);
        } else if (control == QLatin1String("size list")) {
            focus_on(v.parts().toolbar->cbo_size);
            choose_in(v.parts().toolbar->cbo_size, QStringLiteral("14"));
        } else {
            QPushButton* button = control == QLatin1String("bold") ? v.parts().toolbar->btn_bold
                                  : control == QLatin1String("italic")
                                      ? v.parts().toolbar->btn_italic
                                      : v.parts().toolbar->btn_underline;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // After every control the same editor is open and has the focus back, so typing continues
        // in the note.
        QVERIFY(v.parts().editor->note_editor());
        QCOMPARE(v.parts().editor->note_editor(), editor);
        QVERIFY(editor->hasFocus());
        const MarkupRecord& r = v.session()->markups()[0];
        const QFont font = editor->font();
        if (control == QLatin1String("colour")) {
            QCOMPARE(QColor(r.colour), QColor(Qt::blue));
            QCOMPARE(editor->palette().color(QPalette::Text), QColor(Qt::blue));
        } else if (control == QLatin1String("fill")) {
            QCOMPARE(QColor(r.fill), QColor(QStringLiteral("#FFD24D")));
        } else if (control == QLatin1String("font")) {
            QCOMPARE(r.font, QStringLiteral("Courier"));
            // Courier is resolved by the system to Liberation Mono, which QFontInfo reports.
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
        // The typing after the control went into the note, and Return stores it as the only
        // record.
        key(Qt::Key_Return);
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Styled"));
    }

    void the_pen_box_changes_only_later_strokes() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.parts().editor->choose_tool(Tool::Ink);
        // A stroke is drawn with the default pen and then selected. Choosing pen 2 changes only
        // the style, so the first stroke keeps 1.0 and the next stroke gets 2.0.
        canvas_drag(v, canvas_point(v, 0, 40, 40), canvas_point(v, 0, 80, 40));
        v.session()->markups().select(0);
        choose_in(v.parts().toolbar->cbo_pen, QStringLiteral("2"));
        QCOMPARE(v.parts().editor->style().pen_size, 2);
        QCOMPARE(v.session()->markups()[0].line, 1.0);
        canvas_drag(v, canvas_point(v, 0, 40, 140), canvas_point(v, 0, 80, 140));
        QCOMPARE(v.session()->markups()[1].line, 2.0);
    }

    // --- colours ---

    void the_text_colour_chooser() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({shape_record(MarkKind::Rect, 0, 40, 40)});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        // Cancelled: nothing changes.
        QTest::mouseClick(v.parts().toolbar->btn_colour, Qt::LeftButton);
        // With no answer queued, the request counts as cancelled. It is still recorded with its
        // title and starting colour, while the style and the saved settings stay untouched.
        QCOMPARE(h.env.dialogs.colour_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.colour_requests[0].title, QStringLiteral("Line and text colour"));
        QCOMPARE(h.env.dialogs.colour_requests[0].detail, QStringLiteral("#000000"));
        QCOMPARE(v.parts().editor->style().text_colour, QStringLiteral("#000000"));
        QVERIFY(!saved_settings(h).contains("text_colour"));
        // Chosen from the label: the selected box takes it, and so do later mark-ups.
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#c00000")));
        // Clicking the label opens the chooser too. The selected box, the style, the drawn pen,
        // the saved setting and the swatch all take the chosen colour.
        QTest::mouseClick(label_with_text(v.parts().toolbar, QStringLiteral("Text Colour")),
                          Qt::LeftButton);
        QCOMPARE(QColor(v.parts().editor->style().text_colour), QColor(QStringLiteral("#C00000")));
        QCOMPARE(QColor(v.session()->markups()[0].colour), QColor(QStringLiteral("#C00000")));
        QCOMPARE(dynamic_cast<QGraphicsRectItem*>(items_of(v, 0)[0])->pen().color(),
                 QColor(QStringLiteral("#C00000")));
        QCOMPARE(QString::fromStdString(saved_settings(h)["text_colour"].get<std::string>()),
                 v.parts().editor->style().text_colour);
        QCOMPARE(background_of(v.parts().toolbar->btn_colour), QColor(QStringLiteral("#C00000")));
        // An empty answer cancels. The request's starting colour is now the chosen one, written in
        // lower case.
        h.env.dialogs.colour_answers.push_back(std::nullopt);
        QTest::mouseClick(v.parts().toolbar->btn_colour, Qt::LeftButton);
        QCOMPARE(h.env.dialogs.colour_requests.back().detail, QStringLiteral("#c00000"));
    }

    void the_background_pop_up() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        QWidget* popup = fill_popup();
        QVERIFY(popup);
        // The editor holds the same pop-up as its fill picker while it is open.
        QCOMPARE(v.parts().editor->fill_picker(), popup);
        QCOMPARE(v.parts().status_strip->status()->text(),
                 QStringLiteral("Choose a background colour\u2026"));
        QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        // Under the swatch (or, in a window too narrow for it, the "»" button
        // that offers it), 2 px down, as far as the screen allows.
        QCOMPARE(popup->pos(),
                 popup_position_for(v.parts().toolbar->anchor_for(v.parts().toolbar->btn_fill),
                                    popup->size(), QPoint(0, 2)));
        // The pop-up's frame lies wholly within the screen's available area.
        QVERIFY(available_area_of(popup).contains(popup->frameGeometry()));
        // Title, then the twelve colours in two rows of six, then the two text rows.
        QLabel* title = label_with_text(popup, QStringLiteral("Background colour"));
        QVERIFY(title);
        QList<QPushButton*> buttons = popup->findChildren<QPushButton*>();
        // The buttons are sorted top to bottom, then left to right. Indices 0–5 are then the first
        // row, 6–11 the second, 12 "More colours" and 13 "Transparent".
        std::sort(buttons.begin(), buttons.end(), [&](QPushButton* a, QPushButton* b) {
            const QPoint pa = a->mapTo(popup, QPoint()), pb = b->mapTo(popup, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QCOMPARE(buttons.size(), 14);
        const QStringList colours{"#FFF06A", "#FFD24D", "#FFB3B3", "#FF6A6A", "#B7E3B0", "#8FD08A",
                                  "#BBD5F0", "#7FB1E8", "#D9C2F0", "#000000", "#BFBFBF", "#FFFFFF"};
        for (int i = 0; i < 12; ++i) {
            // Each swatch shares the y of the first button of its row and lies below the title.
            // The second row lies below the first.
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
        v.session()->markups().reset({shape_record(MarkKind::Rect, 0, 40, 40)});
        // Nothing is selected after the reset, so the choice below goes to the style only.
        v.parts().editor->redraw();
        // buttons[7] is the second swatch of the second row. Clicking it closes the pop-up and
        // sets the style, the saved setting and the toolbar swatch, while the box's background
        // stays empty.
        QTest::mouseClick(buttons[7], Qt::LeftButton);
        QVERIFY(!fill_popup());
        QVERIFY(!v.parts().editor->fill_picker());
        QCOMPARE(QColor(v.parts().editor->style().fill_colour), QColor(QStringLiteral("#7FB1E8")));
        QCOMPARE(v.session()->markups()[0].fill, QString());
        QCOMPARE(QString::fromStdString(saved_settings(h)["fill_colour"].get<std::string>()),
                 v.parts().editor->style().fill_colour);
        QCOMPARE(v.parts().toolbar->fill_image.toImage().pixelColor(10, 10),
                 QColor(QStringLiteral("#7FB1E8")));
        // A new highlighter takes the style's background.
        v.parts().editor->choose_tool(Tool::Highlight);
        click(v, canvas_point(v, 0, 300, 300));
        QCOMPARE(QColor(v.session()->markups()[1].fill), QColor(QStringLiteral("#7FB1E8")));

        // Transparent with the highlighter selected: invisible, still found.
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        // The highlighter was selected by its placing. Transparent clears its background, the
        // style's and the saved one, and the toolbar swatch shows the checker grey at (0, 0). The
        // bar is still found at its middle.
        QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("transparent")),
                          Qt::LeftButton);
        QCOMPARE(v.parts().editor->style().fill_colour, QString());
        QCOMPARE(v.session()->markups()[1].fill, QString());
        QCOMPARE(QString::fromStdString(saved_settings(h)["fill_colour"].get<std::string>()),
                 QString());
        QCOMPARE(v.parts().toolbar->fill_image.toImage().pixelColor(0, 0), QColor(198, 203, 210));
        const QPointF middle = v.parts().editor->note_box(v.session()->markups()[1])->center();
        QCOMPARE(v.parts().editor->mark_at(middle.x(), middle.y()), std::optional<int>(1));

        // More colours…: the chooser starts at the light blue when there is
        // no background, at the background otherwise.
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        // More colours starts at the light blue while there is no background. After a choice, it
        // starts at the record's background, as the second request shows.
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#123456")));
        QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("more_colours")),
                          Qt::LeftButton);
        QVERIFY(!fill_popup());
        QCOMPARE(h.env.dialogs.colour_requests.back().title, QStringLiteral("Background colour"));
        QCOMPARE(h.env.dialogs.colour_requests.back().detail, QStringLiteral("#bbd5f0"));
        QCOMPARE(QColor(v.session()->markups()[1].fill), QColor(QStringLiteral("#123456")));
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        // With no answer queued, the second chooser cancels, so the style keeps the colour chosen
        // before.
        QTest::mouseClick(fill_popup()->findChild<QPushButton*>(QStringLiteral("more_colours")),
                          Qt::LeftButton);
        QCOMPARE(h.env.dialogs.colour_requests.back().detail, QStringLiteral("#123456"));
        QCOMPARE(QColor(v.parts().editor->style().fill_colour),
                 QColor(QStringLiteral("#123456")));  // cancelled
    }

    void the_background_pop_up_closes() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        PdfViewer& v = *h.viewer;
        QLabel* label = label_with_text(v.parts().toolbar, QStringLiteral("Background Colour"));
        QVERIFY(label);
        // A second click on the swatch or on the label.
        for (QWidget* opener : {static_cast<QWidget*>(v.parts().toolbar->btn_fill.data()),
                                static_cast<QWidget*>(label)}) {
            // For both the swatch and the label: open the pop-up, let 1 ms pass on the harness
            // timers to arm the dismissal, and click again to close it. Ten more ms must not
            // reopen it.
            QTest::mouseClick(opener, Qt::LeftButton);
            QVERIFY(fill_popup());
            h.env.timers.advance(1);
            QTest::mouseClick(opener, Qt::LeftButton);
            QVERIFY(!fill_popup());
            QVERIFY(!v.parts().editor->fill_picker() && !v.parts().editor->fill_dismiss_armed());
            h.env.timers.advance(10);
            QVERIFY(!fill_popup());
        }
        // Escape while it has the focus closes it, and only it: the armed
        // tool stays.
        v.parts().editor->choose_tool(Tool::Ink);
        // With the sign tool armed, the pop-up is made active so the focus sits inside it. Escape
        // closes only the pop-up.
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        QWidget* popup = fill_popup();
        QApplication::setActiveWindow(popup);  // as a click into it does
        QVERIFY(popup->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        QVERIFY(!fill_popup());
        QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(Tool::Ink));
        activate(h.window.get());
        // Ink is chosen again, then Rect, so Rect is the armed tool for the presses that follow.
        v.parts().editor->choose_tool(Tool::Ink);

        // A press anywhere in the window from 1 ms after it opened closes it,
        // and still does what it does where it lands.
        v.parts().editor->choose_tool(Tool::Rect);
        // Before the 1 ms has passed, a canvas press leaves the pop-up open and still places a
        // box.
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        // This press lands on empty page space with the box tool armed, giving the single record
        // counted below.
        canvas_press(v, canvas_point(v, 0, 100, 100));  // not yet: the pop-up stays
        canvas_release(v, canvas_point(v, 0, 100, 100));
        QVERIFY(fill_popup());
        QCOMPARE(v.session()->markups().size(), size_t(1));
        // After 1 ms the dismissal is armed.
        h.env.timers.advance(1);
        QVERIFY(v.parts().editor->fill_dismiss_armed());
        // A press inside the pop-up is not a press in the window.
        QTest::mouseClick(label_with_text(fill_popup(), QStringLiteral("Background colour")),
                          Qt::LeftButton);
        // A press on the pop-up's own title does not count as a press in the window, so the pop-up
        // stays open.
        QVERIFY(fill_popup());
        // A canvas press now closes the pop-up and also places the second box.
        canvas_press(v, canvas_point(v, 0, 300, 300));
        canvas_release(v, canvas_point(v, 0, 300, 300));
        QVERIFY(!fill_popup());
        QCOMPARE(v.session()->markups().size(), size_t(2));
        // On the text colour swatch it opens the text colour chooser.
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        // With the dismissal armed, a press on the text colour swatch closes the pop-up and opens
        // the text colour chooser, its first request.
        h.env.timers.advance(1);
        QTest::mouseClick(v.parts().toolbar->btn_colour, Qt::LeftButton);
        QVERIFY(!fill_popup());
        QCOMPARE(h.env.dialogs.colour_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.colour_requests[0].title, QStringLiteral("Line and text colour"));
        // Closed before its handler was armed: nothing is left behind.
        QTest::mouseClick(v.parts().toolbar->btn_fill, Qt::LeftButton);
        // Closing twice before the 1 ms passes leaves nothing to arm afterwards.
        v.parts().editor->close_fill_picker();
        v.parts().editor->close_fill_picker();
        h.env.timers.advance(1);
        QVERIFY(!v.parts().editor->fill_dismiss_armed());
    }

    void swatch_images() {
        const QImage checker = make_checker();
        // A 20 by 20 checker of 5-pixel squares: grey where x/5 + y/5 is even, white otherwise.
        // For example, (0, 0) is grey and (5, 0) is white.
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
        // In make_checker(8, 2), pixel (2, 0) is white. The default 5-pixel squares would make it
        // grey, since 2/5 + 0 = 0 is even.
        QCOMPARE(make_checker(8, 2).pixelColor(2, 0), QColor(Qt::white));
        // A colour text that cannot be read shows white.
        ViewerHarness h;
        h.start();
        // A five-digit colour text cannot be read, so the toolbar swatch falls back to white.
        restyle(*h.viewer, [](MarkupStyle& s) { s.fill_colour = QStringLiteral("#12345"); });
        QCOMPARE(h.viewer->parts().toolbar->fill_image.toImage().pixelColor(0, 0),
                 QColor(Qt::white));
    }

    void every_start_has_black_text_and_no_background() {
        ViewerHarness h;
        start_doc(h, 1, 1);
        // The chosen text colour and background are both written to the settings.
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#C00000")));
        h.viewer->parts().editor->pick_colour();
        h.viewer->parts().editor->choose_fill(QStringLiteral("#FFD24D"));
        QCOMPARE(
            QString::fromStdString(saved_settings(h)["text_colour"].get<std::string>()).toUpper(),
            QStringLiteral("#C00000"));
        QCOMPARE(QString::fromStdString(saved_settings(h)["fill_colour"].get<std::string>()),
                 QStringLiteral("#FFD24D"));
        // After a restart with a new document, the style is back to black text and no background,
        // so saved colours are not carried into a new start.
        h.stop();
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(1)));
        PdfViewer& v = *h.viewer;
        QCOMPARE(v.parts().editor->style().text_colour, QStringLiteral("#000000"));
        QCOMPARE(v.parts().editor->style().fill_colour, QString());
        QCOMPARE(v.parts().toolbar->fill_image.toImage().pixelColor(0, 0), QColor(198, 203, 210));
        // With no background in the style, the highlighter takes its own default fill and black
        // for its line.
        v.parts().editor->choose_tool(Tool::Highlight);
        click(v, canvas_point(v, 0, 100, 100));
        QCOMPARE(v.session()->markups()[0].fill, QStringLiteral("#FFF06A"));
        QCOMPARE(v.session()->markups()[0].colour, QStringLiteral("#000000"));
    }

    // --- a whole session ---

    void a_session_of_mark_ups() {
        ViewerHarness h;
        start_doc(h, 2, 1);
        PdfViewer& v = *h.viewer;
        // A note.
        QTest::mouseClick(v.parts().toolbar->btn_text, Qt::LeftButton);
        // The text tool is chosen through its toolbar button.
        click(v, canvas_point(v, 0, 50, 60));
        type(QStringLiteral("Please sign below"));
        key(Qt::Key_Return);
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Please sign below"));
        // A date and a box.
        QTest::mouseClick(v.parts().toolbar->btn_date, Qt::LeftButton);
        // The date tool places a note with the date text.
        click(v, canvas_point(v, 0, 400, 60));
        QCOMPARE(v.session()->markups()[1].text, QStringLiteral("Mar 05, 2027"));
        v.parts().editor->choose_tool(Tool::Rect);
        click(v, canvas_point(v, 0, 50, 300));
        QCOMPARE(v.session()->markups()[2].kind, MarkKind::Rect);
        QCOMPARE(QRectF(v.session()->markups()[2].x, v.session()->markups()[2].y,
                        v.session()->markups()[2].w, v.session()->markups()[2].h),
                 QRectF(50, 300, 150, 90));
        // Two strokes.
        QTest::mouseClick(v.parts().toolbar->btn_sign, Qt::LeftButton);
        // Each drag with the sign tool is one stroke, giving records 3 and 4.
        canvas_drag(v, canvas_point(v, 0, 300, 500), canvas_point(v, 0, 380, 520));
        canvas_drag(v, canvas_point(v, 0, 300, 540), canvas_point(v, 0, 380, 540));
        QCOMPARE(v.session()->markups().size(), size_t(5));
        QCOMPARE(v.session()->markups()[3].kind, MarkKind::Ink);
        QCOMPARE(v.session()->markups()[4].kind, MarkKind::Ink);
        // Escape sent to the window disarms the tool, so the drags that follow move and resize
        // instead of drawing.
        QTest::keyClick(h.window.get(), Qt::Key_Escape);
        QVERIFY(!v.parts().editor->tool());
        // Move the box, then resize it.
        canvas_drag(v, canvas_point(v, 0, 50, 340), canvas_point(v, 0, 70, 360));
        // The drag from the box's left edge at (50, 340) by (20, 20) at scale 1 moves it to (70,
        // 320) and leaves it selected for its handle.
        QCOMPARE(QPointF(v.session()->markups()[2].x, v.session()->markups()[2].y),
                 QPointF(70, 320));
        // The corner handle dragged by (50, 10) makes the box 200 by 100, which the status
        // reports.
        canvas_drag(v, handle_centre(v, HandleKind::Box),
                    handle_centre(v, HandleKind::Box) + QPointF(50, 10));
        QCOMPARE(QSizeF(v.session()->markups()[2].w, v.session()->markups()[2].h),
                 QSizeF(200, 100));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("200 x 100 pt"));
        // Restyle and recolour the note.
        click(v, canvas_point(v, 0, 55, 64));
        // (55, 64) lies inside the note at (50, 60). Bold and the colour go to the note only, and
        // the box keeps black.
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        QTest::mouseClick(v.parts().toolbar->btn_bold, Qt::LeftButton);
        h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#1F4E9A")));
        QTest::mouseClick(v.parts().toolbar->btn_colour, Qt::LeftButton);
        QVERIFY(v.session()->markups()[0].bold);
        QCOMPARE(QColor(v.session()->markups()[0].colour), QColor(QStringLiteral("#1F4E9A")));
        QCOMPARE(v.session()->markups()[2].colour, QStringLiteral("#000000"));
        // Delete the date.
        canvas_press(v, canvas_point(v, 0, 405, 64), Qt::RightButton);
        // The right press on the date deletes it. The kinds that remain are the note, the box and
        // two strokes, in order.
        QCOMPARE(v.session()->markups().size(), size_t(4));
        QStringList kinds;
        for (const MarkupRecord& r : v.session()->markups().records()) kinds << to_string(r.kind);
        QCOMPARE(kinds, (QStringList{"text", "rect", "ink", "ink"}));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Note removed"));
    }
};

// QTEST_MAIN builds a main that creates the application and runs each private slot, with its data
// function where one exists. The moc include supplies the class's meta-object.
QTEST_MAIN(MarkupEditingTest)
#include "markup_editing_test.moc"

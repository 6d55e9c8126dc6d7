// The mark-up tools and how mark-ups look on the page view: arming and
// disarming tools from the toolbar, the shape menu and the keys; converting
// between canvas pixels and page points; the items drawn for every kind of
// record, their handles, cursors and per-item mouse actions.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "app/constants.h"
#include "markup/text_setting.h"
#include "markup/unit_path.h"
#include "markup/wrap_lines.h"
#include "output/composer.h"
#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// The status strip must read exactly this whenever the ink tool is armed, whether from the Sign
// button or another route; check_tool_state compares the whole string, so any change to the
// application's wording has to be copied here.
const QString INK_STATUS =
    QStringLiteral("Draw your signature on the page (press and drag). It uses the Text Colour.");
// Text and Date share this one status line. check_tool_state expects it for both Tool::Text and
// Tool::Date.
const QString PLACE_STATUS = QStringLiteral("Click on the page where it should go");
// Background of a toolbar button whose tool is armed, as background_of samples it; UNLIT is the
// colour of every other button. Both are compared exactly, with no tolerance.
const QColor LIT = QColor(QStringLiteral("#F0DFC2"));
const QColor UNLIT = QColor(QStringLiteral("#ffffff"));

// Builds the status for a shape tool from its menu label, not from the Tool name. For example,
// "Box" gives "Box: click the page to place it, then drag the corner to size it" for Tool::Rect.
QString shape_status(const char* label) {
    return QStringLiteral("%1: click the page to place it, then drag the corner to size it")
        .arg(QString::fromLatin1(label));
}

// The colour a button shows just inside its border.
QColor background_of(QPushButton* b) {
    // Grabs the whole button into an image and reads one pixel three in from the top-left corner.
    // The sample only shows the button's fill while the border is less than 3 px thick.
    return b->grab().toImage().pixelColor(3, 3);
}

// The records of these tests carry colours of their own, told apart on screen.
MarkupRecord shape(MarkKind kind, int page, double x, double y, double w = 150, double h = 90) {
    // Overrides the default colour of shape_record so drawn items can be matched against
    // "#1020C0". shapes_are_drawn_at_their_boxes and the arrowhead brush check compare against
    // this exact value.
    MarkupRecord r = shape_record(kind, page, x, y, w, h);
    r.colour = QStringLiteral("#1020C0");
    return r;
}

MarkupRecord note(int page, double x, double y, const QString& text, double size = 10) {
    // Gives notes their own text colour; notes_show_their_frames_fills_and_text expects it on the
    // text item's brush.
    MarkupRecord r = note_record(page, x, y, text, size);
    r.colour = QStringLiteral("#203040");
    return r;
}

MarkupRecord ink(int page, std::vector<QPointF> points, double line = 1) {
    // Gives ink strokes their own colour; ink_strokes_are_one_smooth_curve checks it on the pen
    // and on the single-point discs.
    MarkupRecord r = ink_record(page, std::move(points), line);
    r.colour = QStringLiteral("#0000FF");
    return r;
}

// Keeps only the items of record `index` that are of type T, in the order items_of returns them.
// The result is empty when none match, so callers can count for example exactly one line and one
// polygon per arrow.
template <typename T>
std::vector<T*> items_of_type(const PdfViewer& v, int index) {
    std::vector<T*> found;
    for (QGraphicsItem* item : items_of(v, index))
        if (auto* typed = dynamic_cast<T*>(item)) found.push_back(typed);
    return found;
}

// The runs of a path of straight segments, each as its list of points.
std::vector<std::vector<QPointF>> runs_of(const QPainterPath& path) {
    // Each move-to element opens a new run, and every element, move-to included, is appended to
    // the current run. The loop relies on element 0 being a move-to, as it is in any non-empty
    // QPainterPath; an empty path gives no runs. Curve control points would be counted as points
    // too, so this only reads paths made of straight segments.
    std::vector<std::vector<QPointF>> runs;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) runs.emplace_back();
        runs.back().emplace_back(e.x, e.y);
    }
    return runs;
}

// The tolerance applies to each axis on its own, so it accepts a square around the point rather
// than a circle. The default of 1e-6 absorbs rounding from multiplying page points by the scale.
bool near(QPointF a, QPointF b, double tolerance = 1e-6) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// What the page canvas shows around a canvas point.
QImage rendered(const PdfViewer& v, const QRectF& canvas_rect) {
    // Filling with magenta first makes any pixel the scene leaves unpainted show up as magenta.
    // The target rectangle has the same size as canvas_rect, so one scene unit maps to one image
    // pixel; a 1×1 rectangle yields a single sample.
    QImage image(canvas_rect.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    v.parts().view->canvas()->scene()->render(&painter, QRectF(QPointF(), canvas_rect.size()),
                                              canvas_rect);
    return image;
}

void activate(ViewerHarness& h) {
    // Key clicks sent to the window only reach its shortcuts once it is the active window.
    // qWaitForWindowActive waits until the windowing system reports that.
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
}

}  // namespace

// Every slot builds its own ViewerHarness, so no viewer, document or tool state carries over from
// one test to the next.
class MarkupToolsTest : public QObject {
    Q_OBJECT
  private:
    // A document of `pages` letter pages in a page canvas 1000 pixels wide.
    void start_doc(ViewerHarness& h, int pages = 2) {
        // Opens `pages` letter-size pages through the harness; a session must exist afterwards, or
        // nothing below has a model to work on.
        h.start_letter_pages(pages);
        QVERIFY(h.viewer->session());
    }

    QMenu* open_shape_menu(ViewerHarness& h) {
        // Flushes deferred deletions before opening, so a menu closed by an earlier click has been
        // deleted. Without this, the one-menu check in
        // the_shape_menu_lists_the_shapes_under_its_button could find the previous, still pending
        // menu as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::mouseClick(h.viewer->parts().toolbar->btn_shape, Qt::LeftButton);
        // The shape button's click should leave its menu as the active popup. The cast gives
        // nullptr if no popup is open or the popup is not a QMenu.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Runs one user step on the tools: a toolbar button, a shape menu
    // entry ("menu:Box"), Ctrl+T or Escape.
    void act(ViewerHarness& h, const QString& step) {
        PdfViewer& v = *h.viewer;
        // Buttons are clicked through the mouse, as a user would. Ctrl+T and Escape go to the
        // window so they reach its shortcuts.
        if (step == QLatin1String("Text")) {
            QTest::mouseClick(v.parts().toolbar->btn_text, Qt::LeftButton);
        } else if (step == QLatin1String("Date")) {
            QTest::mouseClick(v.parts().toolbar->btn_date, Qt::LeftButton);
        } else if (step == QLatin1String("Sign")) {
            QTest::mouseClick(v.parts().toolbar->btn_sign, Qt::LeftButton);
        } else if (step == QLatin1String("Ctrl+T")) {
            QTest::keyClick(h.window.get(), Qt::Key_T, Qt::ControlModifier);
        } else if (step == QLatin1String("Escape")) {
            QTest::keyClick(h.window.get(), Qt::Key_Escape);
        } else if (step.startsWith(QLatin1String("menu:"))) {
            QMenu* menu = open_shape_menu(h);
            QVERIFY(menu);
            QAction* entry = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == step.mid(5)) entry = a;
            QVERIFY2(entry, qPrintable(step));
            // Clicks the centre of the entry's own geometry. Choosing an entry must close the
            // menu, so no popup may remain afterwards.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            QVERIFY(!QApplication::activePopupWidget());
        } else {
            // Any step that matches none of the branches fails the test by name, so a misspelt
            // step in a data row cannot pass silently.
            QFAIL(qPrintable(step));
        }
    }

    // The whole visible tool state for the armed tool `key` (none: "").
    void check_tool_state(ViewerHarness& h, std::optional<Tool> key, const QString& status) {
        PdfViewer& v = *h.viewer;
        // Checks the armed tool, text mode, status text, viewport cursor and the four toolbar
        // buttons together, with `key` empty meaning no tool.
        QCOMPARE(v.parts().editor->tool(), key);
        // Text mode is expected exactly when any tool is armed, shape tools included, not only
        // Text.
        QCOMPARE(v.parts().editor->text_mode(), key.has_value());
        QCOMPARE(v.parts().status_strip->status()->text(), status);
        QCOMPARE(v.parts().view->canvas()->viewport()->cursor().shape(),
                 !key ? Qt::ArrowCursor : Qt::CrossCursor);
        // The shape button counts as lit only for tools that shape_of maps to a shape. The other
        // three buttons each stand for one tool; the Sign button stands for Tool::Ink.
        const bool shape_kind = key && shape_of(*key).has_value();
        const std::pair<QPushButton*, bool> buttons[] = {
            {v.parts().toolbar->btn_text, key == Tool::Text},
            {v.parts().toolbar->btn_date, key == Tool::Date},
            {v.parts().toolbar->btn_sign, key == Tool::Ink},
            {v.parts().toolbar->btn_shape, shape_kind}};
        // Each button is sampled separately, and a failure message carries that button's text to
        // show which one was wrong.
        for (const auto& [button, lit] : buttons)
            QVERIFY2(background_of(button) == (lit ? LIT : UNLIT), qPrintable(button->text()));
    }

  private slots:
    // --- tool selection ---

    void choosing_tools_data() {
        // Each row lists the user steps to run from a fresh start, then the tool and status text
        // expected after the last step.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<std::optional<Tool>>("tool");
        QTest::addColumn<QString>("status");
        QTest::newRow("Text") << QStringList{"Text"} << std::optional<Tool>(Tool::Text)
                              << PLACE_STATUS;
        // Choosing the armed tool again disarms it, and the status strip goes back to empty.
        QTest::newRow("Text, then Text again")
            << QStringList{"Text", "Text"} << std::optional<Tool>() << QString();
        QTest::newRow("Date") << QStringList{"Date"} << std::optional<Tool>(Tool::Date)
                              << PLACE_STATUS;
        QTest::newRow("Sign") << QStringList{"Sign"} << std::optional<Tool>(Tool::Ink)
                              << INK_STATUS;
        // Moving from one tool to another arms the second directly, with no disarmed step in
        // between.
        QTest::newRow("Sign, then Date")
            << QStringList{"Sign", "Date"} << std::optional<Tool>(Tool::Date) << PLACE_STATUS;
        QTest::newRow("Box") << QStringList{"menu:Box"} << std::optional<Tool>(Tool::Rect)
                             << shape_status("Box");
        QTest::newRow("Box, then Circle")
            << QStringList{"menu:Box", "menu:Circle"} << std::optional<Tool>(Tool::Ellipse)
            << shape_status("Circle");
        QTest::newRow("Box, then Box")
            << QStringList{"menu:Box", "menu:Box"} << std::optional<Tool>() << QString();
        // Ctrl+T while a shape tool is armed switches to Text instead of disarming.
        QTest::newRow("Box, then Ctrl+T")
            << QStringList{"menu:Box", "Ctrl+T"} << std::optional<Tool>(Tool::Text) << PLACE_STATUS;
        QTest::newRow("Box, then Escape")
            << QStringList{"menu:Box", "Escape"} << std::optional<Tool>() << QString();
        QTest::newRow("Ctrl+T") << QStringList{"Ctrl+T"} << std::optional<Tool>(Tool::Text)
                                << PLACE_STATUS;
        QTest::newRow("Ctrl+T twice")
            << QStringList{"Ctrl+T", "Ctrl+T"} << std::optional<Tool>() << QString();
        // The Text button and Ctrl+T work one toggle: after Text, Ctrl+T disarms.
        QTest::newRow("Text, then Ctrl+T")
            << QStringList{"Text", "Ctrl+T"} << std::optional<Tool>() << QString();
        // Escape with nothing armed changes nothing and leaves the status empty.
        QTest::newRow("Escape with no tool")
            << QStringList{"Escape"} << std::optional<Tool>() << QString();
        // A shape tool picked from the menu gives way to the ink tool when Sign is clicked.
        QTest::newRow("Highlighter, then Sign") << QStringList{"menu:Highlighter", "Sign"}
                                                << std::optional<Tool>(Tool::Ink) << INK_STATUS;
    }

    void choosing_tools() {
        QFETCH(QStringList, steps);
        QFETCH(std::optional<Tool>, tool);
        QFETCH(QString, status);
        ViewerHarness h;
        start_doc(h);
        activate(h);
        // The state is checked before any step too, so a harness that starts with a tool armed
        // fails here rather than blurring the result of the steps.
        check_tool_state(h, std::nullopt, QString());
        for (const QString& step : steps) act(h, step);
        check_tool_state(h, tool, status);
    }

    void the_shape_menu_lists_the_shapes_under_its_button() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        // labels and kinds are parallel arrays matched by index, and the loop bound of 8 must
        // equal their length. Each entry differs from the one before it, so each pick arms a new
        // tool rather than toggling the previous one off.
        const char* labels[] = {"Box",  "Circle", "Line", "Arrow",
                                "Tick", "Cross",  "Star", "Highlighter"};
        const Tool kinds[] = {Tool::Rect,  Tool::Ellipse, Tool::Line, Tool::Arrow,
                              Tool::Check, Tool::Cross,   Tool::Star, Tool::Highlight};
        for (int i = 0; i < 8; ++i) {
            QMenu* menu = open_shape_menu(h);
            QVERIFY(menu);
            // One menu at a time: a menu that went away is gone for good.
            QCOMPARE(h.window->findChildren<QMenu*>(QStringLiteral("shape_menu")),
                     QList<QMenu*>{menu});
            QStringList entries;
            for (QAction* a : menu->actions()) entries << a->text();
            QCOMPARE(entries, (QStringList{"Box", "Circle", "Line", "Arrow", "Tick", "Cross",
                                           "Star", "Highlighter"}));
            QVERIFY(!menu->isTearOffEnabled());
            // The menu opens with its top-left corner at the shape button's bottom-left corner, in
            // global coordinates.
            QCOMPARE(menu->pos(), v.parts().toolbar->btn_shape->mapToGlobal(
                                      QPoint(0, v.parts().toolbar->btn_shape->height())));
            // White, with the entry under the pointer on the light tan.
            menu->setActiveAction(menu->actions()[1]);
            const QImage look = menu->grab().toImage();
            const QRect first = menu->actionGeometry(menu->actions()[0]);
            const QRect second = menu->actionGeometry(menu->actions()[1]);
            QCOMPARE(look.pixelColor(first.right() - 3, first.center().y()), QColor(Qt::white));
            QCOMPARE(look.pixelColor(second.right() - 3, second.center().y()),
                     QColor(QStringLiteral("#F4E9D8")));
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(menu->actions()[i]).center());
            QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(kinds[i]));
            QCOMPARE(v.parts().status_strip->status()->text(), shape_status(labels[i]));
            QCOMPARE(background_of(v.parts().toolbar->btn_shape), LIT);
        }
        // The last one chosen again disarms it.
        QMenu* menu = open_shape_menu(h);
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions()[7]).center());
        check_tool_state(h, std::nullopt, QString());
        // A click outside the menu just closes it.
        menu = open_shape_menu(h);
        QVERIFY(menu);
        // Closing the menu without choosing an entry leaves no popup behind and arms no tool.
        menu->close();
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!v.parts().editor->tool());
    }

    void without_a_document_no_tool_can_be_armed() {
        ViewerHarness h;
        h.start();
        activate(h);
        PdfViewer& v = *h.viewer;
        QVERIFY(!v.session());
        // With no session the Text button is disabled. The next lines still try every other route
        // to a tool: a direct call, Ctrl+T, the shape menu and Escape.
        QVERIFY(!v.parts().toolbar->btn_text->isEnabled());
        v.parts().editor->choose_tool(Tool::Text);
        QTest::keyClick(h.window.get(), Qt::Key_T, Qt::ControlModifier);
        v.parts().editor->show_shape_menu(v.parts().toolbar->shape_anchor());
        // show_shape_menu opens no popup while there is no document.
        QVERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(h.window.get(), Qt::Key_Escape);
        QVERIFY(!v.parts().editor->tool());
        QVERIFY(!v.parts().editor->text_mode());
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
    }

    void opening_a_document_disarms_the_tool() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        // Leaves a tool armed and a record selected with items drawn, so the open has all three to
        // clear.
        v.parts().editor->choose_tool(Tool::Rect);
        v.session()->markups().add(shape(MarkKind::Rect, 0, 10, 10), QString());
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        // Queues Discard as the answer in case opening over the unsaved record asks whether to
        // save, so the open goes ahead without writing the first document.
        h.env.dialogs.save_changes_answers.push_back(Dialogs::SaveChoice::Discard);
        QVERIFY(
            open_and_wait(v, h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(1))));
        check_tool_state(h, std::nullopt, QString());
        // The new document's model starts empty with nothing selected, and the editor keeps no
        // item metadata from the old one.
        QVERIFY(v.session()->markups().empty());
        QVERIFY(!v.session()->markups().selected());
        QVERIFY(v.parts().editor->item_meta().empty());
    }

    void choosing_a_tool_leaves_the_selection_and_placing_keeps_the_tool() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        v.session()->markups().add(shape(MarkKind::Star, 0, 10, 10), QString());
        v.session()->markups().select(0);
        v.parts().editor->choose_tool(Tool::Ellipse);
        // Choosing a tool keeps the existing selection at record 0.
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        canvas_press(v, canvas_point(v, 0, 300, 300));
        // A press and release at the same point places a second record. The tool stays armed with
        // the crosshair cursor, so several shapes can be placed in a row.
        canvas_release(v, canvas_point(v, 0, 300, 300));
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.parts().editor->tool(), std::optional<Tool>(Tool::Ellipse));
        QCOMPARE(v.parts().view->canvas()->viewport()->cursor().shape(), Qt::CrossCursor);
    }

    void escape_while_typing_a_new_note_removes_it_and_disarms() {
        ViewerHarness h;
        start_doc(h);
        activate(h);
        PdfViewer& v = *h.viewer;
        act(h, QStringLiteral("Text"));
        canvas_press(v, canvas_point(v, 0, 100, 100));
        canvas_release(v, canvas_point(v, 0, 100, 100));
        QVERIFY(v.parts().editor->note_editor());
        // Typing goes to whatever has focus, which must be the new note's editor after placing it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("half typed"));
        QCOMPARE(v.parts().editor->note_editor()->text(), QStringLiteral("half typed"));
        // Escape in a note that was never stored removes it from the model and also disarms the
        // Text tool.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!v.parts().editor->note_editor());
        QVERIFY(v.session()->markups().empty());
        check_tool_state(h, std::nullopt, QString());
    }

    void choosing_a_tool_while_typing_keeps_the_typed_note() {
        ViewerHarness h;
        start_doc(h);
        activate(h);
        PdfViewer& v = *h.viewer;
        act(h, QStringLiteral("Text"));
        canvas_press(v, canvas_point(v, 0, 100, 100));
        canvas_release(v, canvas_point(v, 0, 100, 100));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Signed here"));
        // Choosing a tool while typing keeps the note. The typed text is stored as record 0 and
        // stays selected, and the ink tool is armed in place of Text.
        act(h, QStringLiteral("Sign"));
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Signed here"));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        check_tool_state(h, Tool::Ink, INK_STATUS);
    }

    // --- canvas pixels and page points ---

    void page_at_finds_the_page_under_a_canvas_point() {
        ViewerHarness h;
        start_doc(h, 3);
        PdfViewer& v = *h.viewer;
        // At scale 2 each page point is two canvas pixels, and the width check, 612 × 2 = 1224,
        // confirms the layout uses that scale.
        set_scale(v, 2);
        const PageRect p0 = v.parts().view->layout()[0], p1 = v.parts().view->layout()[1];
        QCOMPARE(p0.width, 1224);
        struct Case {
            const char* what;
            QPointF at;
            std::optional<PagePoint> expected;
        };
        // A point divides by 2 from the page's corner: (100, 50) px in gives (50, 25) and (3, 1)
        // gives (1.5, 0.5). Both edges count as on the page, since (1224, 1584) px gives (612,
        // 792). One pixel outside on any side, or in the gap below the page, gives no page.
        const Case cases[] = {
            {"inside the first page", QPointF(p0.x + 100, p0.y + 50), PagePoint{0, 50, 25}},
            {"its top-left corner", QPointF(p0.x, p0.y), PagePoint{0, 0, 0}},
            {"its bottom-right corner", QPointF(p0.x + p0.width, p0.y + p0.height),
             PagePoint{0, 612, 792}},
            {"a fraction of a point", QPointF(p0.x + 3, p0.y + 1), PagePoint{0, 1.5, 0.5}},
            {"the gap between pages", QPointF(p0.x + 100, p0.y + p0.height + 1), std::nullopt},
            {"left of the column", QPointF(p0.x - 1, p0.y + 50), std::nullopt},
            {"beside the page", QPointF(p0.x + p0.width + 1, p0.y + 50), std::nullopt},
            {"the second page", QPointF(p1.x + 20, p1.y + 2), PagePoint{1, 10, 1}},
        };
        for (const Case& c : cases) {
            const std::optional<PagePoint> got = v.parts().editor->page_at(c.at.x(), c.at.y());
            // Presence is compared first, and cases with no page stop there, so expected is only
            // dereferenced when it holds a value. Exact equality is fine because halving these
            // whole numbers is exact.
            QVERIFY2(got.has_value() == c.expected.has_value(), c.what);
            if (!got) continue;
            QVERIFY2(got->page == c.expected->page, c.what);
            QVERIFY2(got->x == c.expected->x && got->y == c.expected->y, c.what);
        }
    }

    void canvas_points_and_boxes_of_records() {
        ViewerHarness h;
        start_doc(h, 2);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1.5);
        const PageRect p1 = v.parts().view->layout()[1];
        // The corner on the record's own page, even when it lies over another.
        MarkupRecord r = shape(MarkKind::Rect, 1, 10, 20, 150, 90);
        // Page offset plus 1.5 times the point: (10, 20) becomes (p1.x + 15, p1.y + 30).
        QCOMPARE(*v.parts().editor->canvas_xy(r), QPointF(p1.x + 15, p1.y + 30));
        r.y = -100;
        // Nothing is clamped. y = -100 gives p1.y − 150, which is still measured from the record's
        // own page although it lies over the page above.
        QCOMPARE(*v.parts().editor->canvas_xy(r), QPointF(p1.x + 15, p1.y - 150));
        struct Case {
            const char* what;
            MarkupRecord record;
            std::optional<QRectF> box;
        };
        MarkupRecord three_lines = note(1, 10, 20, QStringLiteral("one\ntwo\nthree"), 10);
        MarkupRecord empty = note(1, 10, 20, QString(), 10);
        MarkupRecord tiny = note(1, 10, 20, QStringLiteral("tiny"), 0.5);
        MarkupRecord narrow = three_lines;
        narrow.width = 100;
        // At size 10 and scale 1.5 each line is 18 px (15 px × 1.2), so three lines make 54. A
        // note without its own width is 360 px wide (240 points × 1.5). A line's pixel size is at
        // least 1, so size 0.5 (0.75 px) gives 1 × 1.2 = 1.2. Shapes keep negative sizes as they
        // are, and ink or a page off the layout has no box.
        const Case cases[] = {
            {"a note of three lines at size 10", three_lines,
             QRectF(p1.x + 15, p1.y + 30, 360, 54)},
            {"an empty note counts one line", empty, QRectF(p1.x + 15, p1.y + 30, 360, 18)},
            {"a line is at least 1 px high", tiny, QRectF(p1.x + 15, p1.y + 30, 360, 1.2)},
            {"the note's own width", narrow, QRectF(p1.x + 15, p1.y + 30, 150, 54)},
            {"a shape", shape(MarkKind::Ellipse, 1, 10, 20, 150, 90),
             QRectF(p1.x + 15, p1.y + 30, 225, 135)},
            {"a level line", shape(MarkKind::Line, 1, 10, 20, 150, 0),
             QRectF(p1.x + 15, p1.y + 30, 225, 0)},
            {"an arrow pointing back", shape(MarkKind::Arrow, 1, 10, 20, -20, -40),
             QRectF(p1.x + 15, p1.y + 30, -30, -60)},
            {"a page without layout", shape(MarkKind::Rect, 7, 10, 20), std::nullopt},
            {"an ink stroke", ink(1, {{10, 20}}), std::nullopt},
        };
        for (const Case& c : cases) {
            const std::optional<QRectF> box = v.parts().editor->note_box(c.record);
            QVERIFY2(box.has_value() == c.box.has_value(), c.what);
            if (box) QVERIFY2(*box == *c.box, c.what);
        }
        // Only pages 0 and 1 exist, so page 2 and page −1 both give no canvas point.
        QVERIFY(!v.parts().editor->canvas_xy(shape(MarkKind::Rect, 2, 0, 0)));
        QVERIFY(!v.parts().editor->canvas_xy(shape(MarkKind::Rect, -1, 0, 0)));
    }

    void screen_fonts() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        struct Case {
            const char* what;
            double size;
            double scale;
            int smallest;
            int pixels;
        };
        // The pixel size is size × scale rounded half to even, and never below `smallest`. For
        // example 10 × 1.5 = 15, 0.75 goes up to 1, 2.5 goes down to 2, 3.5 goes up to 4, and 4 is
        // raised to the smallest of 6. 12.5 × 1 rounds down to 12.
        const Case cases[] = {
            {"size 10 at 1.5", 10, 1.5, 1, 15},
            {"0.75 rounds up to 1", 5, 0.15, 1, 1},
            {"half to even, down", 5, 0.5, 1, 2},
            {"half to even, up", 7, 0.5, 1, 4},
            {"smallest 6 for the editor", 8, 0.5, 6, 6},
            {"above the smallest", 8, 1.25, 6, 10},
            {"a fraction from the size handle", 12.5, 1, 1, 12},
        };
        for (const Case& c : cases) {
            // The scale is set on the view directly, with no redraw, because font_of reads the
            // view's current scale when it is called.
            v.parts().view->set_scale(c.scale);
            MarkupRecord r = note(0, 0, 0, QStringLiteral("x"), c.size);
            QVERIFY2(v.parts().editor->font_of(r, c.smallest).pixelSize() == c.pixels, c.what);
        }
        // The face: the one the PDF sets the note in, or its metric twin.
        // A note without a family is Helvetica in the PDF, and so on
        // screen, whatever the toolbar holds.
        struct Face {
            const char* family;
            bool bold;
            bool italic;
            const char* shown;
        };
        // Each row gives the family stored in the note and the face the screen is expected to
        // resolve. Unknown families and the empty one fall back to the Helvetica twin, because no
        // Windows families are registered in this harness.
        const Face faces[] = {
            {"Helvetica", false, false, "Liberation Sans"},
            {"Helvetica", true, true, "Liberation Sans"},
            {"Times", false, false, "Liberation Serif"},
            {"Times New Roman", true, false, "Liberation Serif"},
            {"Courier", false, true, "Liberation Mono"},
            {"", false, false, "Liberation Sans"},
            {"Segoe UI", false, false, "Liberation Sans"},
            {"Calibri", false, false, "Liberation Sans"},  // not registered: Helvetica
        };
        // The toolbar's family is set to Times so that the empty-family row shows the toolbar
        // plays no part in a stored note's face.
        restyle(v, [](MarkupStyle& s) { s.font_family = QStringLiteral("Times"); });
        for (const Face& f : faces) {
            MarkupRecord r = note(0, 0, 0, QStringLiteral("x"));
            r.font = QString::fromLatin1(f.family);
            r.bold = f.bold;
            r.italic = f.italic;
            const QFont font = v.parts().editor->font_of(r);
            // QFontInfo reports the family that font matching actually picked, so this also
            // depends on the Liberation fonts being installed.
            QVERIFY2(QFontInfo(font).family() == QLatin1String(f.shown), f.family);
            QVERIFY2(QFontInfo(font).bold() == f.bold && QFontInfo(font).italic() == f.italic,
                     f.family);
            QVERIFY2(!font.kerning(), f.family);  // the PDF's text is not kerned either
        }
        MarkupRecord r = note(0, 0, 0, QStringLiteral("x"));
        QVERIFY(!v.parts().editor->font_of(r).bold() && !v.parts().editor->font_of(r).italic() &&
                !v.parts().editor->font_of(r).underline());
        // Bold and underline follow the record's own flags one by one; italic stays off.
        r.bold = r.underline = true;
        QVERIFY(v.parts().editor->font_of(r).bold() && !v.parts().editor->font_of(r).italic() &&
                v.parts().editor->font_of(r).underline());
    }

    // --- drawing ---

    void shapes_are_drawn_at_their_boxes() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1);
        // At scale 1 a record's canvas box is the page's top-left corner plus its point values.
        const double L = v.parts().view->layout()[0].x, T = v.parts().view->layout()[0].y;
        const QColor colour(QStringLiteral("#1020C0")), fill(QStringLiteral("#00FF00"));
        const MarkKind kinds[] = {MarkKind::Rect, MarkKind::Ellipse, MarkKind::Highlight,
                                  MarkKind::Line, MarkKind::Check,   MarkKind::Cross,
                                  MarkKind::Star};
        for (MarkKind kind : kinds) {
            MarkupRecord r = shape(kind, 0, 100, 50, 150, 90);
            // The fill is given in lower case, while the expected QColor is parsed from upper
            // case. QColor compares the value, not the spelling.
            r.fill = QStringLiteral("#00ff00");
            v.session()->markups().add(r, QString());
        }
        v.parts().editor->redraw();
        const QRectF box(L + 100, T + 50, 150, 90);
        // Records were added in the order of kinds, so index i holds the i-th kind, and each must
        // be drawn as exactly one item.
        for (int i = 0; i < 7; ++i) {
            const MarkKind kind = v.session()->markups()[i].kind;
            const std::vector<QGraphicsItem*> items = items_of(v, i);
            QVERIFY2(items.size() == 1, qPrintable(to_string(kind)));
            auto* shape_item = dynamic_cast<QAbstractGraphicsShapeItem*>(items[0]);
            auto* line_item = dynamic_cast<QGraphicsLineItem*>(items[0]);
            // Every kind is drawn either as a shape item or as a line item, and the pen is read
            // from whichever cast succeeds.
            const QPen pen = shape_item ? shape_item->pen() : line_item->pen();
            if (kind == MarkKind::Highlight) {
                QCOMPARE(pen.style(), Qt::NoPen);
            } else {
                // Every kind except the highlighter has a 2 px pen in the record's colour at scale
                // 1. The highlighter has no pen at all.
                QCOMPARE(pen.width(), 2);
                QCOMPARE(pen.color(), colour);
            }
            // The highlighter is drawn as a rectangle just like the box, and both carry the
            // record's fill.
            if (kind == MarkKind::Rect || kind == MarkKind::Highlight) {
                QCOMPARE(dynamic_cast<QGraphicsRectItem*>(items[0])->rect(), box);
                QCOMPARE(shape_item->brush().color(), fill);
            } else if (kind == MarkKind::Ellipse) {
                QCOMPARE(dynamic_cast<QGraphicsEllipseItem*>(items[0])->rect(), box);
                QCOMPARE(shape_item->brush().color(), fill);
            } else if (kind == MarkKind::Line) {
                // A line runs from the box's top-left to its bottom-right, so a negative width or
                // height would reverse its direction.
                QCOMPARE(line_item->line(), QLineF(box.topLeft(), box.bottomRight()));
            } else {
                // The outline from the unit box, run by run, with round ends.
                auto* path = dynamic_cast<QGraphicsPathItem*>(items[0]);
                QVERIFY(path);
                QCOMPARE(path->brush().style(), Qt::NoBrush);
                QCOMPARE(pen.capStyle(), Qt::RoundCap);
                QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
                // unit_path gives points in a 1 × 1 box, with break markers between runs. Each
                // point is scaled by 150 × 90 onto the box, so (0.5, 0) becomes (L + 175, T + 50),
                // and each break starts a new run.
                std::vector<std::vector<QPointF>> expected(1);
                for (const QPointF& u : unit_path(kind)) {
                    if (is_path_break(u))
                        expected.emplace_back();
                    else
                        expected.back().emplace_back(box.x() + u.x() * 150, box.y() + u.y() * 90);
                }
                // Runs and points are compared one by one. Because runs_of counts every element, a
                // curve in the drawn path would change the counts.
                const auto runs = runs_of(path->path());
                QCOMPARE(runs.size(), expected.size());
                for (size_t k = 0; k < runs.size(); ++k) {
                    QCOMPARE(runs[k].size(), expected[k].size());
                    for (size_t j = 0; j < runs[k].size(); ++j)
                        QVERIFY(near(runs[k][j], expected[k][j]));
                }
            }
        }
        // Fills hide the page under them, except the highlighter's, which
        // multiplies with it: yellow over the red page keeps its red.
        MarkupRecord filled_box = shape(MarkKind::Rect, 0, 200, 300, 100, 60);
        filled_box.fill = QStringLiteral("#00FF00");
        MarkupRecord circle = shape(MarkKind::Ellipse, 0, 200, 400, 100, 60);
        circle.fill = QStringLiteral("#BBD5F0");
        MarkupRecord bar = shape(MarkKind::Highlight, 0, 350, 300, 100, 22);
        bar.fill = QStringLiteral("#FFF06A");
        v.session()->markups().reset({filled_box, circle, bar});
        v.parts().editor->redraw();
        // A pixel away from every mark shows the page's own colour. The multiply check below
        // builds on that colour.
        QCOMPARE(rendered(v, QRectF(L + 300, T + 400, 120, 120)).pixelColor(0, 0),
                 QColor(220, 40, 40));
        const QColor page(220, 40, 40);
        for (const MarkupRecord& r : v.session()->markups().records()) {
            // One pixel is sampled at the centre of each record's box. note_box serves shapes as
            // well as notes.
            const QPointF centre = v.parts().editor->note_box(r)->center();
            QColor expected(r.fill);
            // Multiply works per channel as fill × page / 255 in integers. "#FFF06A" over (220,
            // 40, 40) gives (220, 37, 16); the tolerance of 2 per channel covers the compositor's
            // rounding.
            if (r.kind == MarkKind::Highlight) {
                expected =
                    QColor(expected.red() * page.red() / 255, expected.green() * page.green() / 255,
                           expected.blue() * page.blue() / 255);
            }
            const QColor got = rendered(v, QRectF(centre, QSizeF(1, 1))).pixelColor(0, 0);
            QVERIFY2(std::abs(got.red() - expected.red()) <= 2 &&
                         std::abs(got.green() - expected.green()) <= 2 &&
                         std::abs(got.blue() - expected.blue()) <= 2,
                     qPrintable(to_string(r.kind) + QLatin1Char(' ') + got.name()));
        }
    }

    void arrowheads_keep_their_size_at_every_zoom() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        // The records are rebuilt and redrawn at each scale. One arrow is level and one is
        // diagonal, at 30 by 40 points.
        for (double scale : {1.0, 2.0, 0.5}) {
            set_scale(v, scale);
            v.session()->markups().reset({shape(MarkKind::Arrow, 0, 20, 30, 100, 0),
                                          shape(MarkKind::Arrow, 0, 20, 30, 30, 40)});
            v.parts().editor->redraw();
            // The shaft width is 1.5 × scale rounded, with a minimum of 1. That gives 2, 3 and 1
            // at scales 1, 2 and 0.5.
            const int stroke = std::max(1, static_cast<int>(std::nearbyint(1.5 * scale)));
            for (int i = 0; i < 2; ++i) {
                const MarkupRecord& r = v.session()->markups()[i];
                const QPointF start = canvas_point(v, 0, r.x, r.y);
                const QPointF tip = canvas_point(v, 0, r.x + r.w, r.y + r.h);
                // A unit vector from start to tip: the canvas length is the hypotenuse of the
                // scaled width and height. For the 30 by 40 arrow at scale 1 it is 50, so along is
                // (0.6, 0.8).
                const QPointF along = (tip - start) / std::hypot(r.w * scale, r.h * scale);
                const QPointF across(-along.y(), along.x());
                const auto lines = items_of_type<QGraphicsLineItem>(v, i);
                const auto heads = items_of_type<QGraphicsPolygonItem>(v, i);
                QCOMPARE(lines.size(), size_t(1));
                QCOMPARE(heads.size(), size_t(1));
                QCOMPARE(lines[0]->pen().width(), stroke);
                QVERIFY(near(lines[0]->line().p1(), start));
                // The shaft runs along the line up to the head.
                const QPointF shaft_end = lines[0]->line().p2();
                // The shaft ends on the line and between 0 and 14 px before the tip, so it never
                // reaches past the head's neck.
                const double back = QPointF::dotProduct(tip - shaft_end, along);
                QVERIFY(back >= 0 && back <= 14 + 1e-9);
                QVERIFY(std::abs(QPointF::dotProduct(tip - shaft_end, across)) < 1e-9);
                // Tip, neck 14 px back, trailing corners 16 px back and 5 px
                // out from the line's edge.
                const QPolygonF head = heads[0]->polygon();
                // The trailing corners sit 5 px beyond the edge of the stroke, so half the stroke
                // is added: at scale 2 the stroke is 3 and out is 6.5. None of the head's pixel
                // sizes change with the zoom.
                const double out = 5 + stroke / 2.0;
                const QPointF expected[] = {tip, tip - along * 14, tip - along * 16 + across * out,
                                            tip - along * 16 - across * out};
                QCOMPARE(head.size(), 4);
                // The head's four corners may come in any order; each expected corner only has to
                // match one of them.
                for (const QPointF& corner : expected) {
                    bool found = false;
                    for (const QPointF& p : head) found = found || near(p, corner, 1e-6);
                    QVERIFY2(found, qPrintable(QStringLiteral("scale %1").arg(scale)));
                }
                QCOMPARE(heads[0]->brush().color(), QColor(QStringLiteral("#1020C0")));
            }
        }
    }

    void stroke_widths_follow_the_zoom() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        struct Case {
            const char* what;
            double line;
            double scale;
            int width;
        };
        // The width is line × scale rounded half to even, with a minimum of 1. 1.25 × 2 = 2.5 goes
        // down to 2, 1.75 × 2 = 3.5 goes up to 4, and 0.2 × 0.5 = 0.1 is raised to 1.
        const Case cases[] = {
            {"1.5 at scale 1", 1.5, 1, 2},    {"1.5 at scale 0.5 (0.75)", 1.5, 0.5, 1},
            {"a product of 2.5", 1.25, 2, 2}, {"a product of 3.5", 1.75, 2, 4},
            {"never below 1", 0.2, 0.5, 1},   {"pen 4 at scale 2", 4, 2, 8},
        };
        for (const Case& c : cases) {
            set_scale(v, c.scale);
            MarkupRecord box = shape(MarkKind::Rect, 0, 10, 10);
            box.line = c.line;
            // The ink stroke gets the same line value, so boxes and strokes must follow one
            // rounding rule.
            v.session()->markups().reset({box, ink(0, {{10, 10}, {40, 40}}, c.line)});
            v.parts().editor->redraw();
            const auto rects = items_of_type<QGraphicsRectItem>(v, 0);
            const auto strokes = items_of_type<QGraphicsPathItem>(v, 1);
            QVERIFY2(rects.size() == 1 && rects[0]->pen().width() == c.width, c.what);
            QVERIFY2(strokes.size() == 1 && strokes[0]->pen().width() == c.width, c.what);
        }
    }

    void notes_show_their_frames_fills_and_text() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1.5);
        MarkupRecord plain = note(0, 20, 40, QStringLiteral("one\ntwo\nthree"), 10);
        MarkupRecord filled = note(0, 20, 200, QStringLiteral("Filled"), 10);
        filled.fill = QStringLiteral("#FFD24D");
        filled.bold = true;
        // The third note has no text. Record 1 is selected, so records 0 and 1 show the unselected
        // and the selected frame.
        v.session()->markups().reset({plain, filled, note(0, 20, 300, QString())});
        v.session()->markups().select(1);
        v.parts().editor->redraw();

        // Unselected: a dashed frame, 1 px, "#B9C2CF", 3 px outside the box.
        const QRectF box0 = *v.parts().editor->note_box(v.session()->markups()[0]);
        QCOMPARE(box0.height(), 54.0);
        const auto rects0 = items_of_type<QGraphicsRectItem>(v, 0);
        QCOMPARE(rects0.size(), size_t(1));
        // The frame lies 3 px outside the text box on every side. For the 54 px box it is 60 px
        // high.
        QCOMPARE(rects0[0]->rect(), box0.adjusted(-3, -3, 3, 3));
        QCOMPARE(rects0[0]->pen().color(), QColor(QStringLiteral("#B9C2CF")));
        QCOMPARE(rects0[0]->pen().width(), 1);
        // A dash pattern is measured in pen widths, so at 1 px the frame draws 2 px and skips 3
        // px.
        QCOMPARE(rects0[0]->pen().dashPattern(), (QList<qreal>{2, 3}));
        QCOMPARE(rects0[0]->brush().style(), Qt::NoBrush);
        const auto texts0 = items_of_type<QGraphicsSimpleTextItem>(v, 0);
        QCOMPARE(texts0.size(), size_t(1));
        QCOMPARE(texts0[0]->text(), QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(texts0[0]->pos(), box0.topLeft());
        // 10 points × 1.5 = 15 px, a whole number, so no rounding is involved here.
        QCOMPARE(texts0[0]->font().pixelSize(), 15);
        QCOMPARE(texts0[0]->brush().color(), QColor(QStringLiteral("#203040")));

        // Selected and filled: the fill first, then a solid 2 px TAN frame.
        const QRectF box1 = *v.parts().editor->note_box(v.session()->markups()[1]);
        const auto rects1 = items_of_type<QGraphicsRectItem>(v, 1);
        // The fill is drawn first and the frame second, so the order of the items matters here.
        // Both cover the same margin-widened rectangle.
        QCOMPARE(rects1.size(), size_t(2));
        QCOMPARE(rects1[0]->rect(), box1.adjusted(-3, -3, 3, 3));
        QCOMPARE(rects1[0]->pen().style(), Qt::NoPen);
        QCOMPARE(rects1[0]->brush().color(), QColor(QStringLiteral("#FFD24D")));
        QCOMPARE(rects1[1]->rect(), box1.adjusted(-3, -3, 3, 3));
        QCOMPARE(rects1[1]->pen().color(), QColor(QString::fromLatin1(TAN)));
        QCOMPARE(rects1[1]->pen().width(), 2);
        QCOMPARE(rects1[1]->pen().style(), Qt::SolidLine);
        QVERIFY(items_of_type<QGraphicsSimpleTextItem>(v, 1)[0]->font().bold());
        // A fill is opaque: just inside the frame's margin the page is hidden.
        QCOMPARE(rendered(v, QRectF(box1.right() + 1, box1.top(), 2, 2)).pixelColor(0, 0),
                 QColor(QStringLiteral("#FFD24D")));

        // An empty note is not drawn at all.
        QVERIFY(items_of(v, 2).empty());
        // The text lies on top of its frame and of the page.
        const QList<QGraphicsItem*> under_text = v.parts().view->canvas()->scene()->items(
            texts0[0]->sceneBoundingRect().center(), Qt::IntersectsItemShape, Qt::DescendingOrder);
        QCOMPARE(under_text.front(), texts0[0]);
        QVERIFY(std::any_of(under_text.begin(), under_text.end(), [](QGraphicsItem* item) {
            return dynamic_cast<QGraphicsPixmapItem*>(item) != nullptr;  // the page's bitmap
        }));
    }

    // What the page view shows is what the PDF holds: every note is drawn in
    // its PDF face (or one with the same widths), broken at the same words
    // as the composed file, and none of its lines runs longer on screen than
    // in the file.
    void notes_look_on_screen_as_they_print() {
        ViewerHarness h;
        // Arial and Calibri registered from their metric twins' files, as on
        // a system that has them.
        auto twin = [](const char* family, const QString& stem, const QStringList& faces) {
            TrueTypeFamily f;
            f.family = QString::fromLatin1(family);
            const char* suffixes[] = {"", "-Bold", "-Italic", "-BoldItalic"};
            for (int i = 0; i < 4; ++i) {
                f.names[i] = f.family + QLatin1String(suffixes[i]);
                f.files[i] = stem + faces[i] + QStringLiteral(".ttf");
            }
            return f;
        };
        const QStringList styles{"Regular", "Bold", "Italic", "BoldItalic"};
        // Registering Arial and Calibri means their notes are measured and set with these files
        // instead of falling back to Helvetica.
        h.env.fonts.windows_families = {
            twin("Arial", QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-"),
                 styles),
            twin("Calibri", QStringLiteral("/usr/share/fonts/truetype/crosextra/Carlito-"),
                 styles)};
        struct Case {
            const char* family;
            bool bold, italic, underline;
            double size, width;
            const char* face;  // the face the page view uses
        };
        const Case cases[] = {
            {"Helvetica", false, false, false, 10, 200, "Liberation Sans"},
            {"Helvetica", true, false, false, 10, 200, "Liberation Sans"},
            {"Helvetica", false, true, true, 12, 180, "Liberation Sans"},
            {"Times", false, false, false, 11, 190, "Liberation Serif"},
            {"Times", true, true, false, 9, 150, "Liberation Serif"},
            {"Courier", false, false, false, 10, 240, "Liberation Mono"},
            {"Courier", true, false, true, 8, 160, "Liberation Mono"},
            {"Arial", true, false, false, 10, 200, "Liberation Sans"},
            {"Calibri", false, false, false, 12, 200, "Carlito"},
            {"Calibri", true, true, false, 10, 170, "Carlito"},
        };
        const int count = static_cast<int>(std::size(cases));
        // One page per case, and record i is placed on page i. The pdftotext read further down
        // relies on that pairing.
        h.start_letter_pages(count);
        PdfViewer& v = *h.viewer;
        // At 1.37 no type size here comes out as a whole number of pixels, so the screen has to
        // correct for rounding.
        set_scale(v, 1.37);  // type sizes that are no whole number of pixels
        // One hard break plus text long enough to wrap at every case's width, so the word breaks
        // are really tested.
        const QString text = QStringLiteral(
            "Please sign where the arrow points and send the second copy back by Friday\n"
            "Ref. 2027/4471 - thank you");
        std::vector<MarkupRecord> records;
        for (int i = 0; i < count; ++i) {
            MarkupRecord r = note(i, 50, 60, text, cases[i].size);
            r.font = QString::fromLatin1(cases[i].family);
            r.bold = cases[i].bold;
            r.italic = cases[i].italic;
            r.underline = cases[i].underline;
            r.width = cases[i].width;
            records.push_back(r);
        }
        v.session()->markups().reset(records);
        v.parts().editor->redraw();

        const FontRegistry& fonts = h.env.fonts;
        // Composes the document with every record through the same font registry the screen uses,
        // then writes it out so an outside reader can parse it.
        const ComposedPdf out =
            composed_pdf(v.session()->bytes(), QString(), v.session()->markups().records(), fonts);
        QVERIFY(!out.failed());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        QVERIFY(fixtures::write_file(file, out.bytes));

        const double scale = v.parts().view->scale();
        for (int i = 0; i < count; ++i) {
            const Case& c = cases[i];
            const QString what = QStringLiteral("%1%2%3").arg(
                QString::fromLatin1(c.family), c.bold ? " bold" : "", c.italic ? " italic" : "");
            const MarkupRecord& r = v.session()->markups()[i];
            const auto texts = items_of_type<QGraphicsSimpleTextItem>(v, i);
            QVERIFY2(texts.size() == 1, qPrintable(what));
            const QStringList shown = texts[0]->text().split(QLatin1Char('\n'));
            // More than two lines means the text wrapped beyond its one hard break.
            QVERIFY2(shown.size() > 2, qPrintable(what));  // it wraps
            // note_lines breaks the note using the PDF's metrics, and the screen must show exactly
            // those lines.
            QVERIFY2(shown == note_lines(r, fonts), qPrintable(what));
            // The file's lines, as a reader finds them.
            const QString page = QString::number(i + 1);
            QStringList read;
            // Runs pdftotext on only page i + 1 and reads its standard output ("-"), keeping
            // trimmed lines that are not blank. The file's lines must match the shown lines
            // exactly. This needs pdftotext to be installed.
            for (const QString& line :
                 run_tool(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), QStringLiteral("-f"), page,
                           QStringLiteral("-l"), page, file, QStringLiteral("-")})
                     .split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty()) read << line.trimmed();
            QVERIFY2(read == shown, qPrintable(what + QStringLiteral(": ") + read.join('|')));
            // The face and the room each line takes.
            const QFont font = texts[0]->font();
            QVERIFY2(QFontInfo(font).family() == QLatin1String(c.face),
                     qPrintable(what + QStringLiteral(": ") + QFontInfo(font).family()));
            // The font's pixel size is whole while size × scale is not. For example 10 × 1.37 =
            // 13.7 against a 14 px font gives a stretch of 0.979, which scales screen widths back
            // to the intended size.
            const double stretch = r.size * scale / font.pixelSize();
            const QString pdf_font = pdf_font_name(fonts, r.font, r.bold, r.italic);
            for (const QString& line : shown) {
                const double on_screen = QFontMetricsF(font).horizontalAdvance(line) * stretch;
                // The PDF width comes from the registry's measurer for the PDF font and style at
                // the note's point size, multiplied by the scale to give pixels.
                const double in_pdf =
                    *fonts.measure().width(line, pdf_font, face_index(r.bold, r.italic), r.size) *
                    scale;
                // The widths may differ by 1% plus half a pixel: a 200 px line may be off by 2.5
                // px.
                QVERIFY2(std::abs(on_screen - in_pdf) <= 0.01 * in_pdf + 0.5,
                         qPrintable(QStringLiteral("%1: \"%2\" %3 px on screen, %4 in the PDF")
                                        .arg(what, line)
                                        .arg(on_screen)
                                        .arg(in_pdf)));
                // A line that contains a space was broken at a word, so it must fit the note's
                // width plus 1 px. A single word longer than the width is allowed to run over.
                if (line.contains(QLatin1Char(' ')))
                    QVERIFY2(on_screen <= r.width * scale + 1, qPrintable(what + ": " + line));
            }
        }
    }

    // A highlighter bar without colour shows a dashed outline while it is
    // selected or under the pointer, and nothing otherwise.
    void a_highlighter_without_colour_shows_where_it_is() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1);
        // Clears the fill, so the bar has no colour of its own and only the outline could show
        // where it is.
        MarkupRecord bar = shape(MarkKind::Highlight, 0, 100, 100, 200, 22);
        bar.fill.clear();
        v.session()->markups().reset({bar});
        v.parts().editor->redraw();
        // The outline is the rectangle item that has a pen, and this reports whether it is
        // visible. It gives false when no such item exists at all.
        auto outline_shown = [&]() {
            for (QGraphicsItem* item : items_of(v, 0))
                if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item))
                    if (rect->pen().style() != Qt::NoPen) return rect->isVisible();
            return false;
        };
        QVERIFY(!outline_shown());
        // (200, 111) lies inside the bar, which runs from 100 to 122 down the page. Hovering there
        // shows the outline and the move cursor.
        canvas_move(v, canvas_point(v, 0, 200, 111));
        QVERIFY(outline_shown());
        QCOMPARE(v.parts().view->canvas()->viewport()->cursor().shape(), Qt::SizeAllCursor);
        canvas_move(v, canvas_point(v, 0, 200, 300));
        QVERIFY(!outline_shown());
        // Once the bar is selected the outline stays shown even with the pointer away from it.
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        QVERIFY(outline_shown());
        canvas_move(v, canvas_point(v, 0, 200, 300));
        QVERIFY(outline_shown());
        // With a colour it needs none.
        v.session()->markups().edit(0).fill = QStringLiteral("#FFF06A");
        v.parts().editor->redraw();
        QCOMPARE(items_of(v, 0).size(), size_t(1));
        // A right-click anywhere on the bar deletes it.
        v.session()->markups().edit(0).fill.clear();
        v.parts().editor->redraw();
        // With no fill again, a right-click anywhere inside the bar, not only on an outline,
        // removes it and reports the removal.
        canvas_press(v, canvas_point(v, 0, 280, 118), Qt::RightButton);
        canvas_release(v, canvas_point(v, 0, 280, 118), Qt::RightButton);
        QVERIFY(v.session()->markups().empty());
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Highlighter removed"));
    }

    void the_note_being_edited_and_records_off_the_layout_are_not_drawn() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        v.session()->markups().reset({note(0, 20, 40, QStringLiteral("shown")),
                                      note(0, 20, 100, QStringLiteral("edited")),
                                      shape(MarkKind::Rect, 3, 20, 20), ink(4, {{1, 1}, {5, 5}})});
        // Opening the editor on record 1 hides that note's drawn items, because the editor shows
        // its text instead.
        v.parts().editor->edit_mark(1);
        QCOMPARE(v.parts().editor->note_index(), std::optional<int>(1));
        QVERIFY(!items_of(v, 0).empty());
        QVERIFY(items_of(v, 1).empty());
        // Records on pages 3 and 4 of a one-page document have no place in the layout and draw
        // nothing.
        QVERIFY(items_of(v, 2).empty());
        QVERIFY(items_of(v, 3).empty());
        QCOMPARE(h.canvas_texts(), QStringList{QStringLiteral("shown")});
        // Every mark-up item stands for a record, and a redraw replaces them all.
        for (QGraphicsItem* item : v.parts().editor->items()) {
            QVERIFY(v.parts().editor->item_meta().count(item));
            QCOMPARE(v.parts().editor->item_meta().at(item).role, ItemRole::Mark);
            QCOMPARE(v.parts().editor->item_meta().at(item).handle, std::nullopt);
        }
        const size_t count = v.parts().editor->items().size();
        // Two redraws in a row leave the same item and metadata counts, so a redraw replaces the
        // old items instead of adding to them.
        v.parts().editor->redraw();
        v.parts().editor->redraw();
        QCOMPARE(v.parts().editor->items().size(), count);
        QCOMPARE(v.parts().editor->item_meta().size(), count);
    }

    void handles_of_the_selected_record() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 2);
        struct Case {
            MarkKind kind;
            std::vector<std::pair<HandleKind, QPointF>> handles;  // kind and centre, from the box
        };
        // (fx, fy) picks a point of the box: x + fx * w, y + fy * h; the
        // note's handles stand 3 px off its box.
        const Case cases[] = {
            {MarkKind::Text, {{HandleKind::Width, {1, 0.5}}, {HandleKind::Size, {1, 1}}}},
            {MarkKind::Rect, {{HandleKind::Box, {1, 1}}, {HandleKind::Wide, {1, 0}}}},
            {MarkKind::Ellipse, {{HandleKind::Box, {1, 1}}, {HandleKind::Wide, {1, 0}}}},
            {MarkKind::Highlight, {{HandleKind::Box, {1, 1}}, {HandleKind::Wide, {1, 0}}}},
            {MarkKind::Check, {{HandleKind::Box, {1, 1}}, {HandleKind::Wide, {1, 0}}}},
            {MarkKind::Cross, {{HandleKind::Box, {1, 1}}, {HandleKind::Wide, {1, 0}}}},
            {MarkKind::Star, {{HandleKind::Box, {1, 1}}, {HandleKind::Wide, {1, 0}}}},
            {MarkKind::Line, {{HandleKind::Box, {1, 1}}}},
            {MarkKind::Arrow, {{HandleKind::Box, {1, 1}}}},
        };
        for (const Case& c : cases) {
            MarkupRecord r = c.kind == MarkKind::Text ? note(0, 30, 40, QStringLiteral("Hello"))
                                                      : shape(c.kind, 0, 30, 40, 100, 60);
            // A second box is added but not selected, to show that handles are only drawn for the
            // selected record.
            v.session()->markups().reset({r, shape(MarkKind::Rect, 0, 300, 300)});
            v.session()->markups().select(0);
            v.parts().editor->redraw();
            const QRectF box = *v.parts().editor->note_box(r);
            // Note handles shift 3 px right, and down only when they sit on the bottom edge. The
            // width handle is at (right + 3, mid-height) and the size handle at (right + 3, bottom
            // + 3).
            const double off = r.kind == MarkKind::Text ? 3 : 0;
            const std::vector<QGraphicsItem*> handles = items_of(v, 0, ItemRole::Handle);
            QVERIFY2(handles.size() == c.handles.size(), qPrintable(to_string(c.kind)));
            for (size_t k = 0; k < handles.size(); ++k) {
                const auto [kind, at] = c.handles[k];
                const QPointF centre(box.x() + at.x() * box.width() + off,
                                     box.y() + at.y() * box.height() + (at.y() == 1 ? off : 0));
                auto* square = dynamic_cast<QGraphicsRectItem*>(handles[k]);
                QVERIFY(square);
                QCOMPARE(v.parts().editor->item_meta().at(square).handle,
                         std::optional<HandleKind>(kind));
                // Each handle is a 7 × 7 px square centred on its point, and it stays that size at
                // scale 2.
                QVERIFY2(square->rect() == QRectF(centre.x() - 3.5, centre.y() - 3.5, 7, 7),
                         qPrintable(to_string(c.kind)));
                QCOMPARE(square->brush().color(), QColor(QString::fromLatin1(TAN)));
                QCOMPARE(square->pen().color(), QColor(Qt::white));
                // Above the record's own items.
                const QList<QGraphicsItem*> at_centre = v.parts().view->canvas()->scene()->items(
                    centre, Qt::IntersectsItemShape, Qt::DescendingOrder);
                // The handle must be topmost at its centre, above the record's own items, so
                // presses reach it first.
                QCOMPARE(at_centre.front(), square);
            }
            QVERIFY(items_of(v, 1, ItemRole::Handle).empty());
        }
        // Ink strokes have no handles.
        v.session()->markups().reset({ink(0, {{10, 10}, {50, 50}})});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        QVERIFY(items_of(v, 0, ItemRole::Handle).empty());
    }

    void ink_strokes_are_one_smooth_curve() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 2);
        auto canvas = [&](QPointF p) { return canvas_point(v, 0, p.x(), p.y()); };
        // A quadratic piece as the cubic the path holds.
        auto quad = [](QPointF from, QPointF control, QPointF to) {
            return std::vector<QPointF>{from + (control - from) * 2 / 3,
                                        to + (control - to) * 2 / 3, to};
        };
        const std::vector<QPointF> two{{10, 10}, {40, 30}};
        const std::vector<QPointF> three{{10, 10}, {40, 30}, {70, 10}};
        const std::vector<QPointF> five{{10, 10}, {40, 30}, {70, 10}, {90, 50}, {100, 20}};
        v.session()->markups().reset({ink(0, two, 2), ink(0, three, 2), ink(0, five, 2),
                                      ink(0, {{50, 60}}, 1), ink(0, {{80, 60}}, 4)});
        v.parts().editor->redraw();

        auto path_of = [&](int i) {
            const auto paths = items_of_type<QGraphicsPathItem>(v, i);
            return paths.size() == 1 ? paths[0] : nullptr;
        };
        // Two points: a straight line.
        QGraphicsPathItem* line = path_of(0);
        QVERIFY(line);
        // Two points give just a move-to and a line-to. At scale 2 the pen is 2 × 2 = 4 px.
        QCOMPARE(line->path().elementCount(), 2);
        QVERIFY(near(line->path().elementAt(0), canvas(two[0])));
        QVERIFY(near(line->path().elementAt(1), canvas(two[1])));
        QCOMPARE(line->pen().width(), 4);
        QCOMPARE(line->pen().color(), QColor(QStringLiteral("#0000FF")));
        QCOMPARE(line->pen().capStyle(), Qt::RoundCap);
        QCOMPARE(line->pen().joinStyle(), Qt::RoundJoin);
        // Three points: one quadratic piece from the first to the last.
        std::vector<QPointF> expected{canvas(three[0])};
        for (const QPointF& p : quad(canvas(three[0]), canvas(three[1]), canvas(three[2])))
            expected.push_back(p);
        QGraphicsPathItem* curve = path_of(1);
        QCOMPARE(curve->path().elementCount(), int(expected.size()));
        for (int k = 0; k < curve->path().elementCount(); ++k)
            QVERIFY(near(curve->path().elementAt(k), expected[k]));
        // Five points: three pieces meeting at the midpoints between the
        // inner points.
        std::vector<QPointF> c;
        for (const QPointF& p : five) c.push_back(canvas(p));
        // The pieces meet at the midpoints m1 and m2 between the inner points. They run c0 to m1
        // (control c1), m1 to m2 (control c2) and m2 to c4 (control c3), 1 + 9 elements in all.
        const QPointF m1 = (c[1] + c[2]) / 2, m2 = (c[2] + c[3]) / 2;
        expected = {c[0]};
        for (const auto& piece : {quad(c[0], c[1], m1), quad(m1, c[2], m2), quad(m2, c[3], c[4])})
            for (const QPointF& p : piece) expected.push_back(p);
        curve = path_of(2);
        QCOMPARE(curve->path().elementCount(), int(expected.size()));
        for (int k = 0; k < curve->path().elementCount(); ++k)
            QVERIFY(near(curve->path().elementAt(k), expected[k]));
        // One point: a filled disc of radius max(1, width / 2).
        for (int i : {3, 4}) {
            const auto discs = items_of_type<QGraphicsEllipseItem>(v, i);
            QCOMPARE(discs.size(), size_t(1));
            const double width = std::max(1.0, std::nearbyint(v.session()->markups()[i].line * 2));
            const double radius = std::max(1.0, width / 2);
            const QPointF centre = canvas(v.session()->markups()[i].points[0]);
            QCOMPARE(discs[0]->rect(),
                     QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
            QCOMPARE(discs[0]->brush().color(), QColor(QStringLiteral("#0000FF")));
            QCOMPARE(discs[0]->pen().color(), QColor(QStringLiteral("#0000FF")));
        }
        // At pen 1 and scale 1 the disc is 2 px across.
        set_scale(v, 1);
        QCOMPARE(items_of_type<QGraphicsEllipseItem>(v, 3)[0]->rect().size(), QSizeF(2, 2));
    }

    // --- the pointer over mark-ups ---

    void cursors_over_mark_ups() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1);
        v.session()->markups().reset({shape(MarkKind::Rect, 0, 40, 40, 100, 60),
                                      ink(0, {{300, 100}, {400, 100}}, 4),
                                      note(0, 40, 200, QStringLiteral("A note"))});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        QWidget* viewport = v.parts().view->canvas()->viewport();
        struct Case {
            const char* what;
            QPointF at;
            Qt::CursorShape no_tool;
        };
        // The box is selected: (40, 70) lies on its left edge, (140, 100) is its corner handle and
        // (140, 40) its top-right handle. The stroke runs along y = 100.
        const Case cases[] = {
            {"the box's outline", canvas_point(v, 0, 40, 70), Qt::SizeAllCursor},
            {"the note's text", canvas_point(v, 0, 45, 204), Qt::SizeAllCursor},
            {"the stroke", canvas_point(v, 0, 350, 100), Qt::PointingHandCursor},
            {"the corner handle", canvas_point(v, 0, 140, 100), Qt::SizeFDiagCursor},
            {"the top-right handle", canvas_point(v, 0, 140, 40), Qt::SizeHorCursor},
            {"empty page", canvas_point(v, 0, 500, 500), Qt::ArrowCursor},
        };
        // The second pass arms a shape tool. Only the empty page's cursor changes, to the
        // crosshair; marks and handles keep theirs.
        for (const bool armed : {false, true}) {
            if (armed) v.parts().editor->choose_tool(Tool::Rect);
            for (const Case& c : cases) {
                canvas_move(v, c.at);
                const Qt::CursorShape expected =
                    armed && c.no_tool == Qt::ArrowCursor ? Qt::CrossCursor : c.no_tool;
                QVERIFY2(viewport->cursor().shape() == expected, c.what);
            }
        }
        // The note's handles.
        v.session()->markups().select(2);
        v.parts().editor->redraw();
        const QRectF box = *v.parts().editor->note_box(v.session()->markups()[2]);
        // The note's width handle is 3 px right of its box at mid-height, and its size handle is 3
        // px right and 3 px below.
        canvas_move(v, QPointF(box.right() + 3, box.center().y()));
        QCOMPARE(viewport->cursor().shape(), Qt::SizeHorCursor);
        canvas_move(v, QPointF(box.right() + 3, box.bottom() + 3));
        QCOMPARE(viewport->cursor().shape(), Qt::SizeFDiagCursor);
    }

    void right_click_deletes_and_double_click_edits() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1);
        v.session()->markups().reset({note(0, 40, 40, QStringLiteral("First")),
                                      shape(MarkKind::Ellipse, 0, 40, 100, 100, 60),
                                      ink(0, {{300, 100}, {400, 100}}, 4),
                                      note(0, 40, 300, QStringLiteral("Last"))});
        v.session()->markups().select(1);
        v.parts().editor->redraw();
        // A right-click on a handle does nothing.
        canvas_press(v, canvas_point(v, 0, 140, 160), Qt::RightButton);
        canvas_release(v, canvas_point(v, 0, 140, 160), Qt::RightButton);
        QCOMPARE(v.session()->markups().size(), size_t(4));
        // Nor on empty page space, nor inside a box but off its items.
        canvas_press(v, canvas_point(v, 0, 500, 600), Qt::RightButton);
        // (42, 102) lies in the ellipse's box but outside the ellipse itself, so no item is there
        // and nothing is removed.
        canvas_press(v, canvas_point(v, 0, 42, 102), Qt::RightButton);
        QCOMPARE(v.session()->markups().size(), size_t(4));
        // On the stroke: it goes.
        canvas_press(v, canvas_point(v, 0, 350, 100), Qt::RightButton);
        QCOMPARE(v.session()->markups().size(), size_t(3));
        QCOMPARE(v.session()->markups()[2].text, QStringLiteral("Last"));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Signature removed"));
        QVERIFY(!v.session()->markups().selected());
        // On a note's text.
        canvas_press(v, canvas_point(v, 0, 45, 44), Qt::RightButton);
        QCOMPARE(v.session()->markups().size(), size_t(2));
        QCOMPARE(v.session()->markups()[0].kind, MarkKind::Ellipse);

        // A double-click on the circle selects it; on the note it opens the editor.
        canvas_double_click(v, canvas_point(v, 0, 40, 130));
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        QVERIFY(!v.parts().editor->note_editor());
        // A double-click on the note opens the editor on it with its text. No drag may be left
        // pending from the presses of the double-click.
        canvas_double_click(v, canvas_point(v, 0, 45, 304));
        QVERIFY(v.parts().editor->note_editor());
        QCOMPARE(v.parts().editor->note_index(), std::optional<int>(1));
        QCOMPARE(v.parts().editor->note_editor()->text(), QStringLiteral("Last"));
        QVERIFY(!v.parts().editor->drag_state());
    }

    void items_are_found_where_they_paint() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1);
        MarkupRecord filled = shape(MarkKind::Rect, 0, 300, 40, 100, 60);
        filled.fill = QStringLiteral("#FFD24D");
        // The highlighter keeps shape_record's own fill, which the case table below treats as
        // having no colour.
        MarkupRecord hidden = shape(MarkKind::Highlight, 0, 300, 300, 100, 22);
        v.session()->markups().reset({shape(MarkKind::Rect, 0, 40, 40, 100, 60), filled,
                                      shape(MarkKind::Star, 0, 40, 200, 100, 100),
                                      ink(0, {{300, 200}, {300, 260}, {360, 260}, {360, 200}}, 4),
                                      hidden, note(0, 40, 400, QStringLiteral("Hi"))});
        v.parts().editor->redraw();
        struct Case {
            const char* what;
            QPointF at;
            std::optional<int> found;
        };
        // For empty boxes, stars and strokes only the drawn lines count as hits. A filled box
        // counts inside as well. A note counts anywhere in its box, gaps of its dashed frame
        // included.
        const Case cases[] = {
            {"an empty box's outline", {40, 70}, 0},
            {"inside an empty box", {90, 70}, std::nullopt},
            {"inside a filled box", {350, 70}, 1},
            {"a star's line", {90, 200}, 2},
            {"inside a star", {90, 250}, std::nullopt},
            {"a stroke's line", {300, 220}, 3},
            {"inside the bend of a stroke", {330, 220}, std::nullopt},
            {"a highlighter without colour", {350, 311}, 4},
            {"a note's text", {42, 405}, 5},
            {"a gap of a note's dashed frame", {40, 397}, 5},
            {"a note's box off its text", {200, 405}, 5},
        };
        for (const Case& c : cases) {
            // meta_under takes view widget coordinates, so each canvas point is converted with
            // view_point first.
            const std::optional<ItemMeta> meta =
                v.parts().editor->meta_under(view_point(v, canvas_point(v, 0, c.at.x(), c.at.y())));
            QVERIFY2((meta ? std::optional<int>(meta->index) : std::nullopt) == c.found, c.what);
        }
        // A right-click inside the empty box leaves it; on its outline it goes.
        canvas_press(v, canvas_point(v, 0, 90, 70), Qt::RightButton);
        QCOMPARE(v.session()->markups().size(), size_t(6));
        canvas_press(v, canvas_point(v, 0, 40, 70), Qt::RightButton);
        QCOMPARE(v.session()->markups().size(), size_t(5));
        // A press off the items but within a box still finds the record.
        QCOMPARE(v.parts().editor->mark_at(canvas_point(v, 0, 200, 405).x(),
                                           canvas_point(v, 0, 200, 405).y()),
                 std::optional<int>(4));
    }

    void a_double_click_on_a_stroke_is_two_presses() {
        ViewerHarness h;
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        set_scale(v, 1);
        v.session()->markups().reset({ink(0, {{300, 100}, {400, 100}}, 4)});
        v.parts().editor->redraw();
        // A double-click on a stroke acts as two presses: it selects the stroke, opens no editor,
        // and moves none of its points.
        canvas_double_click(v, canvas_point(v, 0, 350, 100));
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups().selected(), std::optional<int>(0));
        QCOMPARE(v.parts().status_strip->status()->text(), QString());  // nothing moved
        QCOMPARE(v.session()->markups()[0].points, (std::vector<QPointF>{{300, 100}, {400, 100}}));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The included .moc is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MarkupToolsTest)
#include "markup_tools_test.moc"

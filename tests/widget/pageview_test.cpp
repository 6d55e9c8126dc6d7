// The continuous page view: layout, zoom, scrolling, lazy rendering and the
// page counter, driven through the real window.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <set>

#include "notices/notice_bar.h"
#include "notices/notice_bars.h"
#include "pdf_fixtures.h"
#include "view/tiles.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Indices of the pages that hold a whole-page bitmap right now. These are the keys of
// whole_pages(), so the set can be compared with what the view should hold.
std::set<int> bitmap_pages(const PdfViewer& v) {
    std::set<int> pages;
    for (const auto& [index, pixmap] : v.parts().view->whole_pages()) pages.insert(index);
    return pages;
}

// Every index from first to last of wanted_range around the visible range. Comparing this with
// bitmap_pages checks two things: a page near the view has a bitmap, and no page outside that span
// keeps one.
std::set<int> expected_bitmaps(const PdfViewer& v) {
    const auto [first, last] = wanted_range(v.parts().view->visible_range(),
                                            static_cast<int>(v.parts().view->layout().size()));
    std::set<int> pages;
    for (int i = first; i <= last; ++i) pages.insert(i);
    return pages;
}

// Sends a vertical wheel event of `delta` angle units, with no pixel delta, at (50, 50) of
// `target`. The event goes through sendEvent, so the scroll or zoom has already happened when this
// returns.
void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF pos(50, 50);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

// Drives the view through the real viewer window. A test sets a canvas width, acts through calls,
// keys, wheel events or a drag, then checks the numbers of the layout and scroll bar.
class PageViewTest : public QObject {
    Q_OBJECT
  private:
    // A letter-size document in a page canvas exactly 1000 pixels wide.
    void start_letter(ViewerHarness& h, int pages) {
        // The 1000-pixel check makes the figures below exact: fit width is 1000 - 2 × 14 = 972
        // pixels for a 612 pt page.
        h.start_letter_pages(pages, QStringLiteral("letter.pdf"));
        QCOMPARE(h.viewer->parts().view->canvas()->view_width(), 1000);
    }

  private slots:
    // Traced layout: scale 972/612 ≈ 1.588, page height 792 × 1.588 ≈ 1257. Page 2 starts at 14 +
    // 1257 + 14 = 1285, page 3 at 2556, and the scene ends at 2556 + 1257 + 14 = 3827. The pages
    // fit the width, so there is no horizontal bar.
    void the_worked_example() {
        ViewerHarness h;
        start_letter(h, 3);
        PdfViewer& v = *h.viewer;
        QCOMPARE(v.parts().view->scale(), 972.0 / 612.0);
        QCOMPARE(v.parts().view->layout(),
                 (std::vector<PageRect>{
                     {14, 14, 972, 1257}, {14, 1285, 972, 1257}, {14, 2556, 972, 1257}}));
        QCOMPARE(v.parts().view->canvas()->sceneRect(), QRectF(0, 0, 1000, 3827));
        QCOMPARE(v.parts().view->canvas()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        // Zoom 1.25 gives 1215 × 1572 pages in a scene 14 + 1215 + 14 = 1243 wide. That is wider
        // than the 1000-pixel canvas, so the horizontal bar turns on and fit width is off.
        v.parts().view->zoom(1.25);
        QVERIFY(!v.parts().view->fit_width());
        QCOMPARE(v.parts().view->scale(), 1.9852941176470587);
        QCOMPARE(v.parts().view->layout().front(), (PageRect{14, 14, 1215, 1572}));
        QCOMPARE(v.parts().view->canvas()->sceneRect().width(), 1243.0);
        QCOMPARE(v.parts().view->canvas()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Ctrl+0 fits again, keeping the place at the view's top.
        v.parts().view->vbar()->setValue(1500);
        // Taken before the reset so the view's top can be compared afterwards. The y difference in
        // points, times the fit scale, must stay within one screen pixel.
        const std::optional<PageView::Place> place = v.parts().view->top_place();
        v.parts().view->reset_zoom();
        QVERIFY(v.parts().view->fit_width());
        QCOMPARE(v.parts().view->scale(), 972.0 / 612.0);
        QCOMPARE(v.parts().view->top_place()->page, place->page);
        QVERIFY(std::abs(v.parts().view->top_place()->point.y() - place->point.y()) * 972.0 / 612 <=
                1);
    }

    // Every relayout keeps the page at the view's top and the point of it
    // there, at fit width (where the scale follows the width) and zoomed.
    void the_place_stays_through_every_relayout_data() {
        // Each of the five changes runs twice, once at fit width and once zoomed, giving ten rows.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fit");
        for (const char* change : {"wider", "narrower", "maximise and restore",
                                   "outline hidden and shown", "notice bar dismissed"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, fit width").arg(change)))
                << QString::fromLatin1(change) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, zoomed").arg(change)))
                << QString::fromLatin1(change) << false;
        }
    }
    void the_place_stays_through_every_relayout() {
        QFETCH(QString, change);
        QFETCH(bool, fit);
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf()));
        h.set_canvas_width(900, 700);
        PageView& view = *h.viewer->parts().view;
        if (!fit) view.zoom(1.25);
        // Puts page 2 at that point on the view's top, then waits for renders so `before` is read
        // from a settled view.
        view.go_to_page(2, QPointF(40, 333.5));
        QVERIFY(wait_for_renders(*h.viewer));
        const PageView::Place before = *view.top_place();
        QCOMPARE(before.page, 2);
        auto settle = [&] {
            QCoreApplication::processEvents();
            QVERIFY(wait_for_renders(*h.viewer));
        };
        if (change == QLatin1String("wider")) {
            h.set_canvas_width(1300, 700);
        } else if (change == QLatin1String("narrower")) {
            h.set_canvas_width(600, 700);
        } else if (change == QLatin1String("maximise and restore")) {
            // The place is checked while maximised as well as after restoring. A place kept only
            // across the pair of resizes would miss a drift in either one.
            h.window->showMaximized();
            settle();
            const PageView::Place maximised = *view.top_place();
            QCOMPARE(maximised.page, before.page);
            QVERIFY(std::abs(maximised.point.y() - before.point.y()) * view.scale() <= 1);
            h.window->showNormal();
        } else if (change == QLatin1String("outline hidden and shown")) {
            // F4 is pressed twice to hide and then show the outline, with the page checked in
            // between.
            QTest::keyClick(h.window.get(), Qt::Key_F4);
            settle();
            QCOMPARE(view.top_place()->page, before.page);
            QTest::keyClick(h.window.get(), Qt::Key_F4);
        } else {
            // Shows a notice bar, then dismisses it with its "Got it" button. The bar must be
            // gone, so the canvas has changed size before the final check.
            h.viewer->parts().notices->offer_folders_hint();
            settle();
            NoticeBar* bar = h.viewer->parts().notices->folders_bar();
            QVERIFY(bar);
            for (QPushButton* b : bar->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Got it")) b->click();
            QVERIFY(!h.viewer->parts().notices->folders_bar());
        }
        settle();
        const PageView::Place after = *view.top_place();
        QCOMPARE(after.page, before.page);
        QVERIFY2(
            std::abs(after.point.y() - before.point.y()) * view.scale() <= 1,
            qPrintable(
                QStringLiteral("%1 pt, then %2 pt").arg(before.point.y()).arg(after.point.y())));
        // Across the page too, where the page stays wider than the view.
        if (!fit && change == QLatin1String("narrower"))
            QVERIFY(std::abs(after.point.x() - before.point.x()) * view.scale() <= 1);
    }

    // 1000 → 1002 is a change of two pixels, so the scale stays. 1005 relays out to (1005 −
    // 28)/612 ≈ 1.596.
    void relayout_follows_width_changes_of_more_than_two_pixels() {
        ViewerHarness h;
        start_letter(h, 2);
        PdfViewer& v = *h.viewer;
        const double before = v.parts().view->scale();
        h.set_canvas_width(1002, 900);
        QCOMPARE(v.parts().view->scale(), before);
        h.set_canvas_width(1005, 900);
        QCOMPARE(v.parts().view->scale(), (1005.0 - 28) / 612);
        // A narrow canvas lays out as if it were 200 pixels wide.
        h.window->setMinimumSize(0, 0);
        // Below 200 pixels the layout uses 200: scale (200 − 28)/612 ≈ 0.281. The resulting
        // 200-pixel scene is wider than the 150-pixel canvas, so the horizontal bar is on.
        h.set_canvas_width(150, 900);
        QCOMPARE(v.parts().view->scale(), (200.0 - 28) / 612);
        QCOMPARE(v.parts().view->canvas()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void zoom_limits_and_anchor() {
        ViewerHarness h;
        // Small pages keep the renders at the largest scale cheap.
        h.start(
            h.env.put_file(QStringLiteral("small.pdf"),
                           fixtures::make_pdf(std::vector<fixtures::PageSpec>(20, {100, 130}))));
        h.set_canvas_width(1000, 900);
        PdfViewer& v = *h.viewer;
        // Starts mid-document, so the anchor is not at an end of the scene.
        v.parts().view->vbar()->setValue(v.parts().view->canvas()->sceneRect().height() / 2);
        // A zoom keeps the point at the view's centre where it is.
        const auto centre = [&v] {
            const PageCanvas& canvas = *v.parts().view->canvas();
            return (canvas.view_top() + canvas.view_height() / 2.0) / canvas.sceneRect().height();
        };
        const double anchor = centre();
        const double before = v.parts().view->scale();
        v.parts().view->zoom(1.25);
        QCOMPARE(v.parts().view->scale(), before * 1.25);
        QVERIFY(std::abs(centre() - anchor) < 0.001);
        // Thirty more steps of 1.25 run past MAX_SCALE. The scale stops there, and a further step
        // leaves it unchanged; forty steps of 0.8 likewise stop at MIN_SCALE.
        for (int i = 0; i < 30; ++i) v.parts().view->zoom(1.25);
        QCOMPARE(v.parts().view->scale(), MAX_SCALE);
        v.parts().view->zoom(1.25);
        QCOMPARE(v.parts().view->scale(), MAX_SCALE);
        for (int i = 0; i < 40; ++i) v.parts().view->zoom(0.8);
        QCOMPARE(v.parts().view->scale(), MIN_SCALE);
    }

    // The file is missing, so there are no pages: zoom leaves the scale at 1.0 and fit width on.
    // reset_zoom must redraw the same failure texts rather than a blank canvas.
    void without_a_document_zoom_does_nothing_and_reset_redraws_the_empty_state() {
        ViewerHarness h;
        h.start(QDir(h.env.home()).filePath(QStringLiteral("missing.pdf")));
        const QStringList failure = h.canvas_texts();
        h.viewer->parts().view->zoom(1.25);
        QCOMPARE(h.viewer->parts().view->scale(), 1.0);
        QVERIFY(h.viewer->parts().view->fit_width());
        h.viewer->parts().view->reset_zoom();
        QCOMPARE(h.canvas_texts(), failure);
    }

    // Scrolls one page at a time to the bottom. After each step it lets the 70 ms render delay run
    // out and waits for the renders. The held bitmaps must then equal the wanted range, with at
    // most four at once.
    void only_pages_near_the_view_hold_bitmaps_while_scrolling() {
        ViewerHarness h;
        start_letter(h, 30);
        PdfViewer& v = *h.viewer;
        QCOMPARE(bitmap_pages(v), expected_bitmaps(v));
        size_t most = 0;
        while (v.parts().view->vbar()->value() < v.parts().view->vbar()->maximum()) {
            v.parts().view->scroll_pages(1);
            h.env.timers.advance(70);
            QVERIFY(wait_for_renders(v));
            QCOMPARE(bitmap_pages(v), expected_bitmaps(v));
            most = std::max(most, v.parts().view->whole_pages().size());
        }
        // The loop stops at the scroll bar's maximum, so the last page, index 29, must have been
        // reached.
        QVERIFY(bitmap_pages(v).count(29));
        QVERIFY(most <= 4);
        // Each bitmap covers its page exactly, at the screen's resolution;
        // a page too large for that is drawn sharp in tiles over it.
        const double ratio = v.parts().view->canvas()->devicePixelRatioF();
        // Each bitmap covers its page rect exactly. A page large enough to be drawn in tiles must
        // have at least one tile if it is visible. Any other page's bitmap must use the screen's
        // device pixel ratio.
        for (const auto& [index, pixmap] : v.parts().view->whole_pages()) {
            const PageRect& page = v.parts().view->layout()[index];
            QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(page.width, page.height));
            if (drawn_in_tiles(page_pixels(page, ratio))) {
                const auto tiles = v.parts().view->tiles();
                const auto [first_seen, last_seen] = v.parts().view->visible_range();
                QVERIFY(std::any_of(tiles.begin(), tiles.end(),
                                    [&](const auto& tile) { return tile.first == index; }) ||
                        index < first_seen || index > last_seen);
            } else {
                QCOMPARE(pixmap.devicePixelRatio(), ratio);
            }
        }
    }

    // Ten wheel notches 30 ms apart, so no gap reaches the delay and nothing is drawn. After the
    // last notch, 30 + 39 = 69 ms still draws nothing, and the 70th millisecond brings the new
    // pages.
    void a_burst_of_scrolling_renders_once_after_the_pause() {
        ViewerHarness h;
        start_letter(h, 30);
        PdfViewer& v = *h.viewer;
        const std::set<int> at_top = bitmap_pages(v);
        for (int i = 0; i < 10; ++i) {
            wheel(v.parts().view->canvas()->viewport(), -120);
            h.env.timers.advance(30);
        }
        QCOMPARE(bitmap_pages(v), at_top);
        h.env.timers.advance(39);
        QVERIFY(wait_for_renders(v));
        QCOMPARE(bitmap_pages(v), at_top);
        h.env.timers.advance(1);
        QVERIFY(wait_for_renders(v));
        QCOMPARE(bitmap_pages(v), expected_bitmaps(v));
        QVERIFY(bitmap_pages(v) != at_top);
    }

    // Each step starts from where the one before left the bar. A notch is three tenths of the view
    // height (unit3), and a 40-unit delta is one tenth. A page step is nine tenths.
    void wheel_keys_and_panning_move_the_view() {
        ViewerHarness h;
        start_letter(h, 10);
        PdfViewer& v = *h.viewer;
        const int height = v.parts().view->canvas()->view_height();
        // Activating the window and focusing the canvas lets keyClick reach it as a focused key
        // press.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        v.parts().view->canvas()->setFocus();
        struct Step {
            const char* what;
            std::function<void()> act;
            int expected;  // vbar value afterwards
        };
        const int unit3 = static_cast<int>(std::lround(3 * height / 10.0));
        const int page = static_cast<int>(std::lround(0.9 * height));
        const std::vector<Step> steps = {
            {"wheel down", [&] { wheel(v.parts().view->canvas()->viewport(), -120); }, unit3},
            {"a small delta scrolls in proportion",
             [&] { wheel(v.parts().view->canvas()->viewport(), -40); },
             unit3 + static_cast<int>(std::lround(height / 10.0))},
            {"back", [&] { wheel(v.parts().view->canvas()->viewport(), 40); }, unit3},
            {"wheel up", [&] { wheel(v.parts().view->canvas()->viewport(), 120); }, 0},
            {"wheel down", [&] { wheel(v.parts().view->canvas()->viewport(), -120); }, unit3},
            {"Page Down", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_PageDown); },
             unit3 + page},
            {"Page Up", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_PageUp); }, unit3},
            {"Down", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_Down); }, 2 * unit3},
            {"Up", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_Up); }, unit3},
            {"Space", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_Space); },
             unit3 + page},
            {"End", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_End); },
             v.parts().view->vbar()->maximum()},
            {"Home", [&] { QTest::keyClick(v.parts().view->canvas(), Qt::Key_Home); }, 0},
            {"drag up by 100",
             [&] {
                 // Starts from Home (value 0). Dragging the pointer up by 100 pixels moves the
                 // view down by 100, so the content follows the pointer.
                 QTest::mousePress(v.parts().view->canvas()->viewport(), Qt::LeftButton, {},
                                   QPoint(5, 300));
                 QTest::mouseMove(v.parts().view->canvas()->viewport(), QPoint(5, 200));
                 QTest::mouseRelease(v.parts().view->canvas()->viewport(), Qt::LeftButton, {},
                                     QPoint(5, 200));
             },
             100},
        };
        // The order of the steps is part of the test, since every expected value assumes the
        // position left by the step before.
        for (const Step& step : steps) {
            step.act();
            QVERIFY2(v.parts().view->vbar()->value() == step.expected,
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(step.what)
                                    .arg(v.parts().view->vbar()->value())
                                    .arg(step.expected)));
        }
        // After all the moves, the 70 ms delay and the renders bring the bitmaps back to exactly
        // the wanted range.
        h.env.timers.advance(70);
        QVERIFY(wait_for_renders(v));
        QCOMPARE(bitmap_pages(v), expected_bitmaps(v));
    }

    // Ctrl+= multiplies the scale by 1.25 and Ctrl+Minus returns it to the fit. A Ctrl+wheel notch
    // gives 1.15 and the opposite notch undoes it. Ctrl+0 restores fit width exactly.
    void zoom_keys_and_ctrl_wheel() {
        ViewerHarness h;
        start_letter(h, 3);
        PdfViewer& v = *h.viewer;
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        v.parts().view->canvas()->setFocus();
        const double fit = v.parts().view->scale();
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(v.parts().view->scale(), fit * 1.25);
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Minus, Qt::ControlModifier);
        // Compared with a tolerance, because multiplying and then dividing the scale may not round
        // back to the same double.
        QVERIFY(std::abs(v.parts().view->scale() - fit) < 1e-12);
        wheel(v.parts().view->canvas()->viewport(), 120, Qt::ControlModifier);
        QVERIFY(std::abs(v.parts().view->scale() - fit * 1.15) < 1e-12);
        wheel(v.parts().view->canvas()->viewport(), -120, Qt::ControlModifier);
        QVERIFY(std::abs(v.parts().view->scale() - fit) < 1e-12);
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_0, Qt::ControlModifier);
        QVERIFY(v.parts().view->fit_width());
        QCOMPARE(v.parts().view->scale(), fit);
    }

    // Page 2's top is placed 30 % down the view, which is above the 35 % line, so the counter
    // names page 2. At 40 % the top is below the line, and page 1 is named.
    void the_counter_names_the_page_above_the_35_percent_line() {
        ViewerHarness h;
        start_letter(h, 5);
        PdfViewer& v = *h.viewer;
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 1 of 5"));
        const int height = v.parts().view->canvas()->view_height();
        const int page2_top = v.parts().view->layout()[1].y;
        v.parts().view->vbar()->setValue(page2_top - static_cast<int>(0.30 * height));
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 2 of 5"));
        v.parts().view->vbar()->setValue(page2_top - static_cast<int>(0.40 * height));
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 1 of 5"));
    }

    // The widest page, 842 pt, is fitted to 972 pixels, so it sits at x = 14. The narrower pages
    // are centred, using integer division.
    void pages_of_different_widths() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("mixed.pdf"),
                               fixtures::make_pdf({{612, 792}, {300, 400}, {842, 595}})));
        h.set_canvas_width(1000, 900);
        PdfViewer& v = *h.viewer;
        // Fitted to the widest page: all fit, so each page is centred.
        QCOMPARE(v.parts().view->layout()[2].x, 14);
        QCOMPARE(v.parts().view->layout()[1].x, (1000 - v.parts().view->layout()[1].width) / 2);
        // Zoomed, the scene is wider than the canvas, and every page is left-aligned at the
        // 14-pixel margin.
        v.parts().view->zoom(1.25);
        for (const PageRect& r : v.parts().view->layout()) QCOMPARE(r.x, 14);
    }

    // Fitting 14400 pt into 972 pixels would need a scale of 972/14400 = 0.0675, and the assertion
    // requires the scale to be MIN_SCALE. The page is floor(14400 × MIN_SCALE) pixels wide, and
    // the horizontal bar is on.
    void a_very_wide_page_is_held_at_the_smallest_scale() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("wide.pdf"), fixtures::make_pdf({{14400, 300}})));
        h.set_canvas_width(1000, 900);
        QCOMPARE(h.viewer->parts().view->scale(), MIN_SCALE);
        QCOMPARE(h.viewer->parts().view->layout()[0].width,
                 static_cast<int>(std::floor(14400 * MIN_SCALE)));
        QCOMPARE(h.viewer->parts().view->canvas()->horizontalScrollBarPolicy(),
                 Qt::ScrollBarAlwaysOn);
    }

    // Reads back page 1's bitmap. The centre must be strongly red (red above 180, green below 90),
    // and the corner at (2, 2) must be the fixture's white margin.
    void rendered_pixels_show_the_page() {
        ViewerHarness h;
        start_letter(h, 1);
        const QImage shown = h.viewer->parts().view->whole_pages().at(0).toImage();
        // The fixture fills the page inside a 10 % white margin.
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        const QColor corner = shown.pixelColor(2, 2);
        QVERIFY2(centre.red() > 180 && centre.green() < 90, qPrintable(centre.name()));
        QCOMPARE(corner, QColor(Qt::white));
    }
};

QTEST_MAIN(PageViewTest)
#include "pageview_test.moc"

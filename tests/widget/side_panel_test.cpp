// The side panel beside the pages: the thumbnails of the "Pages" tab (drawn
// only in view, after the page view's own pages), a click on one, the frame
// that follows the page being read, the "Bookmarks" tab, and the panel's
// width, tab and visibility across windows.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "app/constants.h"
#include "app/settings.h"
#include "app/status_strip.h"
#include "engine/engine_document.h"
#include "pdf_fixtures.h"
#include "sanitized_slowdown.h"
#include "view/document_links.h"
#include "view/outline_panel.h"
#include "view/side_panel.h"
#include "view/thumbnail_panel.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

SidePanel* side(const PdfViewer& v) {
    return v.parts().area->side_panel();
}

ThumbnailPanel* thumbs(const PdfViewer& v) {
    return v.parts().area->thumbnails();
}

QPushButton* panel_button(const PdfViewer& v) {
    return v.parts().status_strip->side_panel_button();
}

// Lets the page view draw what it needs, then the panel the thumbnails in
// its view. False when that takes longer than a minute.
bool wait_for_thumbnails(PdfViewer& v) {
    if (!wait_for_renders(v)) return false;
    QElapsedTimer waited;
    waited.start();
    while (!(thumbs(v)->drawing_done() && v.parts().view->render_idle())) {
        if (waited.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

std::vector<int> pages_from(int first, int last) {
    std::vector<int> pages;
    for (int i = first; i <= last; ++i) pages.push_back(i);
    return pages;
}

std::vector<int> pages_of(std::set<int> pages) {
    return std::vector<int>(pages.begin(), pages.end());
}

// Scrolls the panel as the reader does, so that slot `page` is at its top.
void scroll_panel_to(const PdfViewer& v, int page) {
    thumbs(v)->verticalScrollBar()->setValue(thumbs(v)->layout().items[page].top);
}

bool fully_in_view(const ThumbnailPanel* panel, int page) {
    return panel->viewport()->rect().contains(panel->thumbnail_rect(page));
}

// The colour the viewport shows at one of its points (logical pixels).
QColor shown_at(ThumbnailPanel* panel, QPoint at) {
    const QImage shot = panel->viewport()->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    return shot.pixelColor(QPoint(static_cast<int>(at.x() * ratio + ratio / 2),
                                  static_cast<int>(at.y() * ratio + ratio / 2)));
}

bool near(const QColor& a, const QColor& b, int within = 24) {
    return std::abs(a.red() - b.red()) <= within && std::abs(a.green() - b.green()) <= within &&
           std::abs(a.blue() - b.blue()) <= within;
}

void set_render_fault(TestEnv& env, const QString& fault, int limit_ms = 60000) {
    EngineSettings settings = env.engine->settings();
    settings.test_fault = fault;
    settings.request_limit_ms = limit_ms;
    env.engine->set_settings(settings);
}

void drag_splitter_handle(QSplitter* splitter, int by) {
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint from(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(by / 2, 0));
    QTest::mouseMove(handle, from + QPoint(by, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(by, 0));
}

}  // namespace

class SidePanelTest : public QObject {
    Q_OBJECT
  private:
    // A document of `pages` letter pages, no bookmarks, its side panel shown
    // with F4 and its thumbnails in view drawn.
    void start_with_pages_shown(ViewerHarness& h, int pages) {
        h.start_letter_pages(pages);
        PdfViewer& v = *h.viewer;
        QVERIFY(side(v)->isHidden());  // closed until the reader asks for it
        QVERIFY(thumbs(v)->drawn_pages().empty());
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QTest::keyClick(h.window.get(), Qt::Key_F4);
        QVERIFY(side(v)->isVisible());
        QCOMPARE(side(v)->tab(), SidePanel::Tab::Pages);
        QVERIFY(thumbs(v)->isVisible());
        QVERIFY(wait_for_thumbnails(v));
    }

  private slots:
    void only_the_thumbnails_in_view_are_drawn() {
        ViewerHarness h;
        start_with_pages_shown(h, 40);
        PdfViewer& v = *h.viewer;
        ThumbnailPanel* panel = thumbs(v);
        QCOMPARE(panel->page_count(), 40);
        const auto [first, last] = panel->pages_in_view();
        QCOMPARE(first, 0);
        QVERIFY2(last >= 1 && last < 10, qPrintable(QString::number(last)));
        QCOMPARE(panel->drawn_pages(), pages_from(first, last));
        // Each thumbnail is its page (red inside a white margin), drawn at
        // the thumbnail's size in the screen's own pixels.
        for (int page : panel->drawn_pages()) {
            const QImage image = panel->thumbnail(page).toImage();
            QCOMPARE(image.size(), thumbnail_pixels(panel->layout().items[page].page,
                                                    panel->devicePixelRatioF()));
            QVERIFY(near(image.pixelColor(image.rect().center()), QColor(220, 40, 40), 40));
            QVERIFY(near(image.pixelColor(1, 1), Qt::white, 16));
        }
        // Shown on screen as drawn.
        const QRect second = panel->thumbnail_rect(1);
        QVERIFY(near(shown_at(panel, second.center()), QColor(220, 40, 40), 40));

        // Scrolling the panel draws those that come into view, and only them.
        scroll_panel_to(v, 20);
        QVERIFY(wait_for_thumbnails(v));
        const auto [first_after, last_after] = panel->pages_in_view();
        QCOMPARE(first_after, 20);
        std::set<int> expected;
        for (int page : pages_from(first, last)) expected.insert(page);
        for (int page : pages_from(first_after, last_after)) expected.insert(page);
        QCOMPARE(panel->drawn_pages(), pages_of(expected));
        QVERIFY(panel->failed_pages().empty());
    }

    // The thumbnails wait while the page view has pages left to draw.
    void thumbnails_wait_for_the_pages_in_view() {
        ViewerHarness h;
        start_with_pages_shown(h, 40);
        PdfViewer& v = *h.viewer;
        ThumbnailPanel* panel = thumbs(v);
        const std::vector<int> drawn = panel->drawn_pages();
        // The page view's next drawing hangs the engine for a while.
        const int hang_ms = 3000;
        set_render_fault(h.env, QStringLiteral("hang:render"), hang_ms);
        v.session()->engine()->end_process_now();
        v.session()->engine()->set_request_limit(hang_ms);
        v.parts().view->zoom(1.1);
        v.parts().view->render_now();
        QVERIFY(!v.parts().view->render_idle());
        scroll_panel_to(v, 20);
        QTest::qWait(400);
        QVERIFY(!v.parts().view->render_idle());
        QVERIFY(!panel->drawing_on_its_way());  // not even asked for
        QCOMPARE(panel->drawn_pages(), drawn);
        QVERIFY(!panel->drawing_done());
        // Once the page view is done, the thumbnails now in view are drawn.
        set_render_fault(h.env, QString());
        QVERIFY(wait_for_thumbnails(v));
        const auto [first, last] = panel->pages_in_view();
        for (int page : pages_from(first, last))
            QVERIFY2(!panel->thumbnail(page).isNull(), qPrintable(QString::number(page)));
    }

    void a_click_on_a_thumbnail_goes_to_its_page_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("on_label");
        QTest::newRow("the second, in view") << 1 << false;
        QTest::newRow("its label") << 2 << true;
        QTest::newRow("far down") << 30 << false;
        QTest::newRow("the last") << 39 << false;
    }
    void a_click_on_a_thumbnail_goes_to_its_page() {
        QFETCH(int, page);
        QFETCH(bool, on_label);
        ViewerHarness h;
        start_with_pages_shown(h, 40);
        PdfViewer& v = *h.viewer;
        ThumbnailPanel* panel = thumbs(v);
        if (!fully_in_view(panel, page)) scroll_panel_to(v, page);
        QVERIFY(fully_in_view(panel, page));
        const QRect sheet = panel->thumbnail_rect(page);
        const QPoint to_viewport = sheet.topLeft() - panel->layout().items[page].page.topLeft();
        const QPoint at =
            on_label ? panel->layout().items[page].label.center() + to_viewport : sheet.center();
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(v.parts().view->current_page(), page + 1);
        QCOMPARE(v.parts().status_strip->page_label()->text(),
                 QStringLiteral("Page %1 of 40").arg(page + 1));
        QCOMPARE(panel->current(), page);
        // A press on one thumbnail released on another goes nowhere.
        const int before = v.parts().view->current_page();
        const int other = page == 0 ? 1 : page - 1;
        scroll_panel_to(v, other);
        QTest::mousePress(panel->viewport(), Qt::LeftButton, {},
                          panel->thumbnail_rect(other).center());
        QTest::mouseRelease(panel->viewport(), Qt::LeftButton, {},
                            panel->thumbnail_rect(other).bottomLeft() + QPoint(0, 60));
        QCOMPARE(v.parts().view->current_page(), before);
    }

    void the_current_page_is_framed_and_followed() {
        ViewerHarness h;
        start_with_pages_shown(h, 40);
        PdfViewer& v = *h.viewer;
        ThumbnailPanel* panel = thumbs(v);
        QCOMPARE(panel->current(), 0);
        // A frame of its own colour round the current page's thumbnail only.
        auto framed = [&](int page) {
            const QRect sheet = panel->thumbnail_rect(page);
            return near(shown_at(panel, QPoint(sheet.left() - 3, sheet.center().y())),
                        QColor(QString::fromLatin1(TAN)), 30);
        };
        QVERIFY(framed(0));
        QVERIFY(!framed(1));
        // Wherever the page view goes, the panel brings the page into view.
        for (int target : {25, 26, 3, 39, 12}) {
            v.parts().view->go_to_page(target);
            QCOMPARE(panel->current(), target);
            QVERIFY2(fully_in_view(panel, target), qPrintable(QString::number(target)));
            QVERIFY(framed(target));
        }
        QTest::keyClick(h.window.get(), Qt::Key_PageDown);
        const int read = v.parts().view->current_page() - 1;
        QVERIFY(read > 12);
        QCOMPARE(panel->current(), read);
        QVERIFY(fully_in_view(panel, read));

        // The reader scrolls the panel back to the top: it stays there
        // while the page view moves on, the frame moving with the view.
        for (int notch = 0; notch < 40 && panel->verticalScrollBar()->value() > 0; ++notch) {
            const QPointF at(panel->viewport()->rect().center());
            QWheelEvent wheel(at, panel->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(panel->viewport(), &wheel);
        }
        QCOMPARE(panel->verticalScrollBar()->value(), 0);
        v.parts().view->go_to_page(read + 1);
        QCOMPARE(panel->current(), read + 1);
        QCOMPARE(panel->verticalScrollBar()->value(), 0);
        // Left alone for a moment, the panel follows again.
        QTest::qWait(THUMBNAIL_FOLLOW_PAUSE_MS + 100);
        v.parts().view->go_to_page(read + 2);
        QVERIFY(fully_in_view(panel, read + 2));
    }

    // A long document: the column is arithmetic, not a widget per page,
    // and only what shows is drawn.
    void twenty_thousand_pages() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("long.pdf"), fixtures::repeated_kids(20000)));
        h.set_canvas_width(900, 800);
        PdfViewer& v = *h.viewer;
        ThumbnailPanel* panel = thumbs(v);
        v.parts().area->toggle_side_panel();
        QVERIFY(wait_for_thumbnails(v));
        QCOMPARE(panel->page_count(), 20000);
        QVERIFY(side(v)->findChildren<QWidget*>().size() < 40);
        const auto [first, last] = panel->pages_in_view();
        QCOMPARE(panel->drawn_pages(), pages_from(first, last));
        v.parts().view->go_to_page(15000);
        QCOMPARE(panel->current(), 15000);
        QVERIFY(fully_in_view(panel, 15000));
        QVERIFY(wait_for_thumbnails(v));
        const auto [near_first, near_last] = panel->pages_in_view();
        std::set<int> expected;
        for (int page : pages_from(first, last)) expected.insert(page);
        for (int page : pages_from(near_first, near_last)) expected.insert(page);
        QCOMPARE(panel->drawn_pages(), pages_of(expected));
        const int target = near_last;
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                          panel->thumbnail_rect(target).center());
        QCOMPARE(v.parts().view->current_page(), target + 1);
        QCOMPARE(v.parts().status_strip->page_label()->text(),
                 QStringLiteral("Page %1 of 20000").arg(target + 1));
    }

    // A page the engine cannot draw keeps its blank sheet, marked, and is
    // not asked for again; the others still come.
    void a_thumbnail_the_engine_cannot_draw_is_marked_once() {
        ViewerHarness h;
        start_with_pages_shown(h, 40);
        PdfViewer& v = *h.viewer;
        ThumbnailPanel* panel = thumbs(v);
        set_render_fault(h.env, QStringLiteral("crash:render"));
        v.session()->engine()->end_process_now();
        scroll_panel_to(v, 20);
        QVERIFY(wait_for_thumbnails(v));
        const auto [first, last] = panel->pages_in_view();
        QCOMPARE(pages_of(panel->failed_pages()), pages_from(first, last));
        for (int page : pages_from(first, last)) QVERIFY(panel->thumbnail(page).isNull());
        // Blank paper, but for a mark in its middle.
        const QRect sheet = panel->thumbnail_rect(first);
        QVERIFY(near(shown_at(panel, sheet.topLeft() + QPoint(3, 3)), Qt::white, 4));
        int marked = 0;
        const QImage shot = panel->viewport()->grab().toImage();
        const double ratio = shot.devicePixelRatio();
        const QRect inside(QPoint(static_cast<int>((sheet.left() + 2) * ratio),
                                  static_cast<int>((sheet.top() + 2) * ratio)),
                           QPoint(static_cast<int>((sheet.right() - 2) * ratio),
                                  static_cast<int>((sheet.bottom() - 2) * ratio)));
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (!near(shot.pixelColor(x, y), Qt::white, 8)) ++marked;
        QVERIFY(marked > 10);
        // No new engine process for them: nothing asks again.
        const int started = engine_of(v)->processes_started();
        QTest::qWait(500);
        QCOMPARE(engine_of(v)->processes_started(), started);
        // The engine well again, the failed ones stay so for this document,
        // and new ones are drawn.
        set_render_fault(h.env, QString());
        v.session()->engine()->end_process_now();
        scroll_panel_to(v, last);
        QVERIFY(wait_for_thumbnails(v));
        const auto [later_first, later_last] = panel->pages_in_view();
        QCOMPARE(pages_of(panel->failed_pages()), pages_from(first, last));
        QVERIFY(!panel->thumbnail(later_last).isNull());
        QVERIFY(later_last > last);
    }

    void documents_with_and_without_bookmarks_have_their_tabs() {
        ViewerHarness h;
        const QString reader = h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf());
        const QString plain = h.env.put_file(QStringLiteral("plain.pdf"), fixtures::make_pages(3));
        h.start(reader);
        h.set_canvas_width(800, 700);
        PdfViewer& v = *h.viewer;
        QTRY_VERIFY(v.session()->links().ready());
        // With bookmarks: both tabs, the panel open on Bookmarks.
        QCOMPARE(side(v)->count(), 2);
        QCOMPARE(side(v)->tabText(0), QStringLiteral("Pages"));
        QCOMPARE(side(v)->tabText(1), QStringLiteral("Bookmarks"));
        QVERIFY(side(v)->isTabVisible(0) && side(v)->isTabVisible(1));
        QTRY_VERIFY(side(v)->isVisible());
        QCOMPARE(side(v)->tab(), SidePanel::Tab::Bookmarks);
        QVERIFY(v.parts().area->outline()->isVisible());
        QVERIFY(!thumbs(v)->isVisible());
        QVERIFY(thumbs(v)->drawn_pages().empty());  // nothing drawn for a closed tab
        QVERIFY(panel_button(v)->isVisible() && panel_button(v)->isChecked());
        QCOMPARE(panel_button(v)->text(), QStringLiteral("Side panel"));
        QCOMPARE(panel_button(v)->toolTip(), QStringLiteral("Show or hide the side panel (F4)"));
        // The Pages tab: its labels are the document's own.
        QTest::mouseClick(side(v)->tabBar(), Qt::LeftButton, {},
                          side(v)->tabBar()->tabRect(0).center());
        QCOMPARE(side(v)->tab(), SidePanel::Tab::Pages);
        QVERIFY(!v.parts().area->outline()->isVisible());
        QVERIFY(wait_for_thumbnails(v));
        QVERIFY(!thumbs(v)->drawn_pages().empty());
        const QStringList labels{"i", "ii", "1", "2", "3"};
        for (int page = 0; page < 5; ++page) QCOMPARE(thumbs(v)->label_text(page), labels[page]);

        // Without bookmarks: Pages alone, the pages' numbers under them, and
        // the panel closed until asked for (it was never shown or hidden by
        // hand).
        QVERIFY(open_and_wait(v, plain));
        QTRY_VERIFY(v.session()->links().ready());
        QVERIFY(!side(v)->isTabVisible(1));
        QCOMPARE(side(v)->tab(), SidePanel::Tab::Pages);
        QVERIFY(side(v)->isHidden());
        QVERIFY(panel_button(v)->isVisible() && !panel_button(v)->isChecked());
        QTest::mouseClick(panel_button(v), Qt::LeftButton);
        QVERIFY(side(v)->isVisible() && thumbs(v)->isVisible());
        QVERIFY(!v.parts().area->outline()->isVisible());
        QCOMPARE(thumbs(v)->page_count(), 3);
        for (int page = 0; page < 3; ++page)
            QCOMPARE(thumbs(v)->label_text(page), QString::number(page + 1));
        QVERIFY(wait_for_thumbnails(v));
        QCOMPARE(thumbs(v)->drawn_pages(), pages_from(0, 2));

        // Back to bookmarks: the tab is back, the reader's Pages still open.
        QVERIFY(open_and_wait(v, reader));
        QTRY_VERIFY(side(v)->isTabVisible(1));
        QVERIFY(side(v)->isVisible());
        QCOMPARE(side(v)->tab(), SidePanel::Tab::Pages);
        QCOMPARE(thumbs(v)->page_count(), 5);
        QCOMPARE(thumbs(v)->label_text(0), QStringLiteral("i"));
    }

    void f4_toggles_the_panel_and_a_new_window_keeps_it() {
        ViewerHarness h;
        const QString reader = h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf());
        const QString plain = h.env.put_file(QStringLiteral("plain.pdf"), fixtures::make_pages(3));
        h.start(reader);
        h.set_canvas_width(800, 700);
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        PdfViewer& v = *h.viewer;
        QTRY_VERIFY(v.session()->links().ready());
        QTRY_VERIFY(side(v)->isVisible());
        // F4 and the button each hide and show it.
        const struct {
            bool key;
            bool shown;
        } steps[] = {{true, false}, {true, true}, {false, false}, {false, true}};
        for (const auto& step : steps) {
            if (step.key)
                QTest::keyClick(h.window.get(), Qt::Key_F4);
            else
                QTest::mouseClick(panel_button(v), Qt::LeftButton);
            QCOMPARE(side(v)->isVisible(), step.shown);
            QCOMPARE(panel_button(v)->isChecked(), step.shown);
        }
        // The reader opens Pages and drags the panel wider.
        QTest::mouseClick(side(v)->tabBar(), Qt::LeftButton, {},
                          side(v)->tabBar()->tabRect(0).center());
        const int before = v.parts().area->splitter()->sizes().value(0);
        drag_splitter_handle(v.parts().area->splitter(), 70);
        const int width = v.parts().area->splitter()->sizes().value(0);
        QVERIFY2(width > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(width)));
        QVERIFY(h.window->close());
        SettingsRecord saved = load_settings(h.env.services.settings_paths);
        QCOMPARE(setting_int(saved, "side_panel_width", 0), width);
        QCOMPARE(setting_text(saved, "side_panel_tab"), QStringLiteral("pages"));
        QVERIFY(setting_bool(saved, "side_panel_shown", false));

        // A new window shows it as it was left, for a document without
        // bookmarks too.
        h.stop();
        h.start(plain);
        QVERIFY(side(*h.viewer)->isVisible());
        QCOMPARE(side(*h.viewer)->tab(), SidePanel::Tab::Pages);
        QCOMPARE(h.viewer->parts().area->splitter()->sizes().value(0), width);
        QVERIFY(open_and_wait(*h.viewer, reader));
        QTRY_VERIFY(h.viewer->session()->links().ready());
        QTRY_VERIFY(side(*h.viewer)->isTabVisible(1));
        QCOMPARE(side(*h.viewer)->tab(), SidePanel::Tab::Pages);
        QVERIFY(side(*h.viewer)->isVisible());

        // Hidden, it stays hidden in the next window, bookmarks or not.
        h.viewer->parts().area->toggle_side_panel();
        QVERIFY(side(*h.viewer)->isHidden());
        QVERIFY(h.window->close());
        h.stop();
        saved = load_settings(h.env.services.settings_paths);
        QVERIFY(!setting_bool(saved, "side_panel_shown", true));
        QCOMPARE(setting_int(saved, "side_panel_width", 0), width);
        h.start(reader);
        QTRY_VERIFY(h.viewer->session()->links().ready());
        QCoreApplication::processEvents();
        QVERIFY(side(*h.viewer)->isTabVisible(1));
        QVERIFY(side(*h.viewer)->isHidden());
        QVERIFY(panel_button(*h.viewer)->isVisible() && !panel_button(*h.viewer)->isChecked());
    }

    // The settings of the panel that held the bookmarks alone still count
    // until the side panel has its own.
    void the_bookmarks_panel_settings_carry_over_data() {
        QTest::addColumn<int>("outline_width");
        QTest::addColumn<int>("outline_shown");     // -1: not stored
        QTest::addColumn<int>("side_panel_width");  // 0: not stored
        QTest::addColumn<int>("side_panel_shown");  // -1: not stored
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("width");
        QTest::newRow("the bookmarks were hidden") << 310 << 0 << 0 << -1 << false << 310;
        QTest::newRow("the bookmarks showed") << 280 << 1 << 0 << -1 << true << 280;
        QTest::newRow("only a width") << 300 << -1 << 0 << -1 << true << 300;
        QTest::newRow("the side panel's own keys win") << 280 << 0 << 330 << 1 << true << 330;
    }
    void the_bookmarks_panel_settings_carry_over() {
        QFETCH(int, outline_width);
        QFETCH(int, outline_shown);
        QFETCH(int, side_panel_width);
        QFETCH(int, side_panel_shown);
        QFETCH(bool, shown);
        QFETCH(int, width);
        ViewerHarness h;
        SettingsRecord record = SettingsRecord::object();
        record["outline_width"] = outline_width;
        if (outline_shown >= 0) record["outline_shown"] = outline_shown == 1;
        if (side_panel_width > 0) record["side_panel_width"] = side_panel_width;
        if (side_panel_shown >= 0) record["side_panel_shown"] = side_panel_shown == 1;
        QVERIFY(save_settings(h.env.services.settings_paths, record));
        h.start(h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf()));
        h.set_canvas_width(800, 700);
        PdfViewer& v = *h.viewer;
        QTRY_VERIFY(v.session()->links().ready());
        QCoreApplication::processEvents();
        QCOMPARE(side(v)->isVisible(), shown);
        if (!shown) v.parts().area->toggle_side_panel();
        QCoreApplication::processEvents();
        QVERIFY(side(v)->isVisible());
        QCOMPARE(v.parts().area->splitter()->sizes().value(0), width);
    }
};

QTEST_MAIN(SidePanelTest)
#include "side_panel_test.moc"

// What every reader does: find a word, go to a page, follow links, browse
// the outline and copy text, driven through the real window.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include "app/settings.h"
#include "app/status_strip.h"
#include "find/find_bar.h"
#include "find/text_selection.h"
#include "pdf_fixtures.h"
#include "sanitized_slowdown.h"
#include "view/document_links.h"
#include "view/outline_panel.h"
#include "view/side_panel.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// The canvas point of a point given in PDF space (from the page's
// bottom-left corner) on a letter page.
QPointF pdf_point(const PdfViewer& v, int page, double x, double y) {
    return canvas_point(v, page, x, 792 - y);
}

bool search_done(ViewerHarness& h) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !h.viewer->parts().area->find_bar()->searching();
}

// The page (from 0) the page counter names.
int page_at_top(const PdfViewer& v) {
    return v.parts().view->current_page() - 1;
}

}  // namespace

class ReadingTest : public QObject {
    Q_OBJECT
  private:
    void start(ViewerHarness& h) {
        h.start(h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf()));
        h.set_canvas_width(800, 700);
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // The links and the outline arrive a moment after the pages.
        QTRY_VERIFY(h.viewer->session()->links().ready());
    }

  private slots:
    void find_counts_steps_and_wraps() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        QTest::keyClick(h.window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(v.parts().area->find_bar()->isVisible());
        QVERIFY(v.parts().area->find_bar()->field()->hasFocus());
        QTest::keyClicks(v.parts().area->find_bar()->field(), QStringLiteral("ZebraCorn"));
        QTRY_VERIFY(search_done(h));
        QCOMPARE(v.parts().area->find_bar()->count_text(), QStringLiteral("1 of 3"));
        QCOMPARE(v.parts().area->find_bar()->current_hit()->page, 1);
        // The current hit is brought into view, even from far away.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            QString count;
            int page;
        } steps[] = {
            {Qt::Key_Return, {}, QStringLiteral("2 of 3"), 3},
            {Qt::Key_F3, {}, QStringLiteral("3 of 3"), 3},
            {Qt::Key_Return, {}, QStringLiteral("1 of 3"), 1},  // wraps round
            {Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("3 of 3"), 3},
            {Qt::Key_F3, Qt::ShiftModifier, QStringLiteral("2 of 3"), 3},
        };
        for (const auto& s : steps) {
            QTest::keyClick(QApplication::focusWidget(), s.key, s.mods);
            QCOMPARE(v.parts().area->find_bar()->count_text(), s.count);
            QCOMPARE(v.parts().area->find_bar()->current_hit()->page, s.page);
            const auto [first, last] = v.parts().view->visible_range();
            QVERIFY(s.page >= first && s.page <= last);
        }
        // The hits are marked on the pages near the view, once placed.
        auto marks = [&v] {
            int n = 0;
            for (QGraphicsItem* item : v.parts().view->canvas()->scene()->items())
                if (item->zValue() == -0.5) ++n;
            return n;
        };
        QTRY_VERIFY(marks() >= 2);
        // A word that is nowhere.
        v.parts().area->find_bar()->field()->setText(QStringLiteral("unicornfish"));
        QTRY_VERIFY(search_done(h));
        QCOMPARE(v.parts().area->find_bar()->count_text(), QStringLiteral("No matches"));
        // Escape closes the bar and takes the marks away.
        v.parts().area->find_bar()->field()->setText(QStringLiteral("page"));
        QTRY_VERIFY(search_done(h));
        QVERIFY(v.parts().area->find_bar()->count_text().endsWith(QStringLiteral(" of 5")));
        QTest::keyClick(v.parts().area->find_bar()->field(), Qt::Key_Escape);
        QVERIFY(!v.parts().area->find_bar()->isVisible());
        for (QGraphicsItem* item : v.parts().view->canvas()->scene()->items())
            QVERIFY(item->zValue() != -0.5);
    }

    void go_to_a_page_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");  // -1: the view stays
        QTest::newRow("a number") << QStringLiteral("4") << 3;
        QTest::newRow("a label") << QStringLiteral("ii") << 1;
        QTest::newRow("a label that is also a number's text") << QStringLiteral("3") << 2;
        QTest::newRow("0") << QStringLiteral("0") << -1;
        QTest::newRow("beyond the last page") << QStringLiteral("6") << -1;
        QTest::newRow("letters") << QStringLiteral("xyz") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void go_to_a_page() {
        QFETCH(QString, typed);
        QFETCH(int, page);
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        v.parts().view->vbar()->setValue(v.parts().view->layout()[2].y - 100);
        const int before = v.parts().view->vbar()->value();
        QTest::keyClick(h.window.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(v.parts().area->page_entry());
        QVERIFY(v.parts().area->page_entry()->hasFocus());
        QCOMPARE(v.parts().area->page_entry()->selectedText(),
                 QString::number(v.parts().view->current_page()));
        v.parts().area->page_entry()->setText(typed);
        QTest::keyClick(v.parts().area->page_entry(), Qt::Key_Return);
        if (page < 0 && !typed.isEmpty()) {
            // The field stays with the entry selected, to type again; the
            // keys still go to it. Escape closes it.
            QCoreApplication::processEvents();
            QLineEdit* entry = v.parts().area->page_entry();
            QVERIFY(entry);
            QVERIFY(entry->hasFocus());
            QCOMPARE(entry->selectedText(), typed);
            QTest::keyClick(entry, Qt::Key_Escape);
        }
        QTRY_VERIFY(!v.parts().area->page_entry());
        if (page >= 0) {
            QCOMPARE(page_at_top(v), page);
            QCOMPARE(v.parts().status_strip->page_label()->text(),
                     QStringLiteral("Page %1 of 5").arg(page + 1));
        } else {
            QCOMPARE(v.parts().view->vbar()->value(), before);
            if (!typed.isEmpty())
                QCOMPARE(v.parts().status_strip->status()->text(),
                         QStringLiteral("No page %1 in this document").arg(typed));
        }
    }

    void the_first_and_last_page_keys_and_a_click_on_the_counter() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        QTest::keyClick(h.window.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 5 of 5"));
        QTest::keyClick(h.window.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 1 of 5"));
        QTest::mouseClick(v.parts().status_strip->page_label(), Qt::LeftButton);
        QVERIFY(v.parts().area->page_entry());
        QTest::keyClick(v.parts().area->page_entry(), Qt::Key_Escape);
        QTRY_VERIFY(!v.parts().area->page_entry());
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 1 of 5"));
    }

    void links_go_where_they_point_and_only_safe_addresses_open_data() {
        QTest::addColumn<double>("y");  // the link's middle, PDF space
        QTest::addColumn<int>("page");  // -1: the view stays
        QTest::addColumn<double>(
            "place");  // the point brought to the top, points from the page's top
        QTest::addColumn<QString>("opened");
        QTest::newRow("explicit destination") << 610.0 << 2 << 292.0 << QString();
        QTest::newRow("named destination") << 570.0 << 1 << 92.0 << QString();
        QTest::newRow("https") << 530.0 << -1 << 0.0 << QStringLiteral("https://example.com/docs");
        QTest::newRow("mailto") << 490.0 << -1 << 0.0
                                << QStringLiteral("mailto:someone@example.com");
        QTest::newRow("http") << 450.0 << -1 << 0.0 << QStringLiteral("http://example.com/");
        QTest::newRow("file: refused") << 410.0 << -1 << 0.0 << QString();
        QTest::newRow("launch refused") << 370.0 << -1 << 0.0 << QString();
        QTest::newRow("javascript: refused") << 330.0 << -1 << 0.0 << QString();
    }

    void links_go_where_they_point_and_only_safe_addresses_open() {
        QFETCH(double, y);
        QFETCH(int, page);
        QFETCH(double, place);
        QFETCH(QString, opened);
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        const QPointF at = pdf_point(v, 0, 150, y);
        // The pointer turns into a hand over a link, and shows an address.
        QTest::mouseMove(v.parts().view->canvas()->viewport(), view_point(v, at));
        v.parts().view->canvas()->on_hover(view_point(v, at));
        QCOMPARE(v.parts().view->canvas()->viewport()->cursor().shape(),
                 y == 370.0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
        const int before = v.parts().view->vbar()->value();
        canvas_press(v, at);
        canvas_release(v, at);
        if (page >= 0) {
            QCOMPARE(v.parts().view->vbar()->value(),
                     static_cast<int>(std::lround(v.parts().view->layout()[page].y +
                                                  place * v.parts().view->scale())));
        } else {
            QCOMPARE(v.parts().view->vbar()->value(), before);
        }
        QCOMPARE(h.env.browser.opened,
                 opened.isEmpty() ? std::vector<QString>{} : std::vector<QString>{opened});
        QVERIFY(v.session()->markups().empty());
    }

    void with_a_tool_armed_a_click_on_a_link_places_the_mark() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        v.parts().editor->choose_tool(Tool::Rect);
        const int before = v.parts().view->vbar()->value();
        const QPointF at = pdf_point(v, 0, 150, 610);
        canvas_press(v, at);
        canvas_release(v, at);
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.parts().view->vbar()->value(), before);
    }

    void the_outline_panel() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        QTRY_VERIFY(v.parts().area->outline()->isVisible());
        QCOMPARE(v.parts().area->outline()->topLevelItemCount(), 2);
        QTreeWidgetItem* part_a = v.parts().area->outline()->topLevelItem(0);
        QCOMPARE(part_a->text(0), QStringLiteral("Part A"));
        QCOMPARE(part_a->child(0)->text(0), QStringLiteral("Section A.1"));
        v.parts().area->outline()->expandAll();
        // A click on an entry goes to its place.
        const QRect row = v.parts().area->outline()->visualItemRect(part_a->child(0));
        QTest::mouseClick(v.parts().area->outline()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(v.parts().view->vbar()->value(),
                 static_cast<int>(
                     std::lround(v.parts().view->layout()[1].y + 92 * v.parts().view->scale())));
        QTest::mouseClick(v.parts().area->outline()->viewport(), Qt::LeftButton, {},
                          v.parts()
                              .area->outline()
                              ->visualItemRect(v.parts().area->outline()->topLevelItem(1))
                              .center());
        QCOMPARE(page_at_top(v), 3);
        // F4 hides and shows it (with the side panel that holds it); the
        // settings keep the panel's width and whether it shows.
        v.parts().area->splitter()->setSizes({300, 500});
        QTest::keyClick(h.window.get(), Qt::Key_F4);
        QVERIFY(!v.parts().area->outline()->isVisible());
        QTest::keyClick(h.window.get(), Qt::Key_F4);
        QVERIFY(v.parts().area->outline()->isVisible());
        // So does the side panel button beside the page counter.
        QPushButton* button = v.parts().status_strip->side_panel_button();
        QVERIFY(button->isVisible() && button->isChecked());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!v.parts().area->outline()->isVisible() && !button->isChecked());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(v.parts().area->outline()->isVisible() && button->isChecked());
        QVERIFY(h.window->close());
        const SettingsRecord saved = load_settings(h.env.services.settings_paths);
        QCOMPARE(setting_int(saved, "side_panel_width", 0),
                 v.parts().area->splitter()->sizes().value(0));
        QVERIFY(setting_bool(saved, "side_panel_shown", false));
    }

    // An outline whose items run in a ring shows each item once, and the
    // status line says that part of it was not read; an ordinary document
    // says nothing of the kind.
    void a_looping_outline_shows_its_items_once_and_says_so() {
        const QString cut =
            QStringLiteral("Some bookmarks or links of this document were too many to read.");
        {
            ViewerHarness h;
            h.start(h.env.put_file(QStringLiteral("ring.pdf"),
                                   fixtures::looping_outline(fixtures::OutlineLoop::TwoSiblings)));
            QTRY_VERIFY(h.viewer->session()->links().ready());
            QTRY_COMPARE(h.viewer->parts().status_strip->status()->text(), cut);
            QCOMPARE(h.viewer->session()->links().outline().size(), size_t(2));
            QVERIFY(h.viewer->parts().area->outline()->has_entries());
        }
        ViewerHarness h;
        start(h);
        QVERIFY(!h.viewer->session()->links().cut_short());
        QVERIFY(h.viewer->parts().status_strip->status()->text() != cut);
    }

    // Without an outline the side panel stays closed until asked for, and
    // then opens on the pages: there are no bookmarks to show.
    void a_document_without_an_outline_hides_the_panel() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("plain.pdf"), fixtures::make_pages(2)));
        QTest::qWait(200);
        QVERIFY(!h.viewer->parts().area->outline()->isVisible());
        QVERIFY(h.viewer->parts().area->side_panel()->isHidden());
        QVERIFY(!h.viewer->parts().area->side_panel()->has_bookmarks());
        QVERIFY(h.viewer->parts().status_strip->side_panel_button()->isVisible());
        h.viewer->parts().area->toggle_side_panel();
        QVERIFY(h.viewer->parts().area->side_panel()->isVisible());
        QVERIFY(!h.viewer->parts().area->outline()->isVisible());
        QCOMPARE(h.viewer->parts().area->side_panel()->tab(), SidePanel::Tab::Pages);
    }

    void shift_drag_selects_text_and_ctrl_c_copies_it() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        QApplication::clipboard()->clear();
        // "Copy this line please" is the second line: baseline y 704.
        const QPointF from = pdf_point(v, 0, 60, 708);  // from the margin
        const QPointF to = pdf_point(v, 0, 260, 708);
        shift_drag(v, from, to);
        QVERIFY2(v.parts().area->selection()->text().contains(QStringLiteral("Copy this line")),
                 qPrintable(v.parts().area->selection()->text()));
        QVERIFY(v.session()->markups().empty());
        QTest::keyClick(h.window.get(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Copy this line")));
        // A plain click elsewhere clears it.
        const QPointF away = pdf_point(v, 0, 400, 100);
        canvas_press(v, away);
        canvas_release(v, away);
        QVERIFY(v.parts().area->selection()->empty());
    }

    // While a page keeps the engine process busy, going to a page by its
    // label and dragging over text never wait for it.
    void reading_never_waits_for_a_busy_engine() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        const QPointF from = pdf_point(v, 0, 60, 708);
        const QPointF to = pdf_point(v, 0, 260, 708);
        // A page that hangs its engine process, for three seconds.
        EngineSettings settings = h.env.engine->settings();
        settings.test_fault = QStringLiteral("hang:render");
        settings.request_limit_ms = 3000;
        h.env.engine->set_settings(settings);
        v.session()->engine()->set_request_limit(settings.request_limit_ms);
        v.session()->engine()->end_process_now();
        v.parts().view->zoom(1.1);
        v.parts().view->render_now();
        QTest::qWait(300);
        QVERIFY(!v.parts().view->render_idle());
        QElapsedTimer took;
        took.start();
        QTest::keyClick(h.window.get(), Qt::Key_G, Qt::ControlModifier);
        v.parts().area->page_entry()->setText(QStringLiteral("ii"));
        QTest::keyClick(v.parts().area->page_entry(), Qt::Key_Return);
        QTRY_VERIFY(!v.parts().area->page_entry());
        QCOMPARE(page_at_top(v), 1);
        v.parts().view->go_to_page(0);
        shift_drag(v, from, to);
        QVERIFY(v.parts().area->selection()->empty());  // nothing read yet, and nothing waited for
        QVERIFY2(took.elapsed() < 1000 * SANITIZED_SLOWDOWN,
                 qPrintable(QString::number(took.elapsed())));
        // With the engine free again, the same drag selects.
        settings.test_fault.clear();
        h.env.engine->set_settings(settings);
        QVERIFY(wait_for_renders(v));
        shift_drag(v, from, to);
        QVERIFY2(v.parts().area->selection()->text().contains(QStringLiteral("Copy this line")),
                 qPrintable(v.parts().area->selection()->text()));
    }

    // The window closes with found words and selected text marked on its
    // pages: the marks go with the page canvas, once.
    void the_window_closes_with_marks_on_the_pages() {
        ViewerHarness h;
        start(h);
        PdfViewer& v = *h.viewer;
        QTest::keyClick(h.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(v.parts().area->find_bar()->field(), QStringLiteral("page"));
        QTRY_VERIFY(search_done(h));
        const QPointF from = pdf_point(v, 0, 60, 708);
        const QPointF to = pdf_point(v, 0, 260, 708);
        shift_drag(v, from, to);
        QVERIFY(!v.parts().area->selection()->empty());
        QVERIFY(v.parts().area->find_bar()->count_text().endsWith(QStringLiteral(" of 5")));
        QVERIFY(h.window->close());
        h.stop();
    }
};

QTEST_MAIN(ReadingTest)
#include "reading_test.moc"

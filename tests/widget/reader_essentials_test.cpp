// The reader's everyday controls: the documents read last and the place
// each was left at, the zoom and page controls of the status strip, the
// keys window, and night reading.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <cmath>

#include "app/key_guide.h"
#include "app/keys_window.h"
#include "pdf_reader_tools.h"
#include "session/reading_history.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// The entries of the menu under the arrow beside Open, as the user sees
// them: each text, and whether it can be chosen.
std::vector<std::pair<QString, bool>> recent_menu(PdfViewer& v, QMenu** shown = nullptr) {
    // Menus opened before are gone first: only the one this click opens is read.
    for (QMenu* old : v.parts().window->findChildren<QMenu*>(QStringLiteral("recent_menu")))
        delete old;
    QTest::mouseClick(v.parts().toolbar->btn_recent, Qt::LeftButton);
    QMenu* menu = v.parts().window->findChild<QMenu*>(QStringLiteral("recent_menu"));
    std::vector<std::pair<QString, bool>> entries;
    if (!menu) return entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) entries.emplace_back(action->text(), action->isEnabled());
    if (shown)
        *shown = menu;
    else
        menu->close();
    return entries;
}

QString listed(const QString& path) {
    const QFileInfo file(path);
    return QStringLiteral("%1  \u2014  %2")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

void type_zoom(PdfViewer& v, const QString& text) {
    QLineEdit* box = v.parts().status_strip->zoom_box();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// What the page canvas shows in a canvas rectangle.
QImage canvas_image(const PdfViewer& v, const QRectF& area) {
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    v.parts().view->canvas()->scene()->render(&painter, QRectF(QPointF(), area.size()), area);
    return image;
}

}  // namespace

class ReaderEssentialsTest : public QObject {
    Q_OBJECT
  private slots:
    // Newest first, each document once, at most ten; missing files stay
    // listed, greyed out; "Clear list" empties it. The empty state lists
    // the same documents, and a click there opens one.
    void the_documents_read_last() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        QCOMPARE(
            recent_menu(v),
            (std::vector<std::pair<QString, bool>>{{QStringLiteral("No recent files"), false}}));
        std::vector<QString> files;
        for (int i = 0; i < 12; ++i)
            files.push_back(h.env.put_file(QStringLiteral("docs/file%1.pdf").arg(i),
                                           fixtures::make_pages(1 + i % 2)));
        for (const QString& file : files) QVERIFY(open_and_wait(v, file));
        QVERIFY(open_and_wait(v, files[3]));  // read again: to the front
        QVERIFY(QFile::remove(files[11]));

        const std::vector<std::pair<QString, bool>> entries = recent_menu(v);
        QCOMPARE(entries.size(), size_t(RECENT_FILES_KEPT + 1));  // and "Clear list"
        QCOMPARE(entries[0], std::make_pair(listed(files[3]), true));
        QCOMPARE(entries[1],
                 std::make_pair(listed(files[11]) + QStringLiteral("  (not found)"), false));
        QCOMPARE(entries[2], std::make_pair(listed(files[10]), true));
        QCOMPARE(entries[9], std::make_pair(listed(files[2]), true));
        QCOMPARE(entries.back(), std::make_pair(QStringLiteral("Clear list"), true));

        // Chosen from the menu, a document opens.
        QMenu* menu = nullptr;
        recent_menu(v, &menu);
        QVERIFY(menu);
        menu->actions().at(2)->trigger();
        QVERIFY(wait_for_opening(v));
        QCOMPARE(v.session()->path(), files[10]);

        // A new window with nothing open lists them under the invitation.
        h.stop();
        h.start(std::nullopt);
        QStringList texts = h.canvas_texts();
        QVERIFY(texts.contains(QStringLiteral("Recent files")));
        const int first = texts.indexOf(QStringLiteral("Recent files")) + 1;
        QCOMPARE(texts.mid(first, 3), (QStringList{listed(files[10]), listed(files[3]),
                                                   listed(files[11]) + "  (not found)"}));
        // A click on a missing one opens the dialog; on another, that file.
        const auto line_point = [&h](int index) {
            const PageView& view = *h.viewer->parts().view;
            for (QGraphicsItem* item : view.canvas()->scene()->items()) {
                const QRectF box = item->sceneBoundingRect();
                if (view.message_line_at(box.center()) == index) return box.center();
            }
            return QPointF(-1, -1);
        };
        QCOMPARE(line_point(2), QPointF(-1, -1));
        canvas_press(*h.viewer, line_point(1));
        canvas_release(*h.viewer, line_point(1));
        QVERIFY(wait_for_opening(*h.viewer));
        QCOMPARE(h.viewer->session()->path(), files[3]);

        recent_menu(*h.viewer, &menu);
        menu->actions().last()->trigger();  // Clear list
        QCOMPARE(
            recent_menu(*h.viewer),
            (std::vector<std::pair<QString, bool>>{{QStringLiteral("No recent files"), false}}));
    }

    // Reopened, a document shows the page it was left at, the same point
    // of it at the top, and the same zoom or fit: after another document
    // in the same window, and in a new window.
    void reopening_returns_to_the_place() {
        struct Case {
            const char* name;
            FitMode fit;
            double percent;  // for a zoom of the user's own
            int page;
            QPointF point;
        } cases[] = {
            {"fitted to the width", FitMode::Width, 0, 4, QPointF(0, 300)},
            {"a zoom of the user's", FitMode::None, 175, 6, QPointF(120, 420)},
            {"the whole page", FitMode::Page, 0, 2, QPointF(0, 0)},
        };
        for (const Case& c : cases) {
            qInfo() << c.name;
            ViewerHarness h;
            h.start_letter_pages(10);
            PdfViewer& v = *h.viewer;
            const QString path = v.session()->path();
            if (c.fit == FitMode::Page) v.parts().view->fit_page();
            if (c.fit == FitMode::None) v.parts().view->set_zoom_percent(c.percent);
            v.parts().view->show_place(PageView::Place{c.page, c.point});
            const PageView::Place left = *v.parts().view->top_place();
            const double scale = v.parts().view->scale();
            QCOMPARE(left.page, c.page);

            // A fit follows the window, whose height may differ at the next
            // start (the notices it shows): the mode comes back, and a zoom
            // or a fitted width keeps its scale.
            const auto same_place = [&](PdfViewer& shown) {
                const PageView& view = *shown.parts().view;
                QCOMPARE(view.fit_mode(), c.fit);
                if (c.fit != FitMode::Page) QCOMPARE(view.scale(), scale);
                const PageView::Place now = *view.top_place();
                QCOMPARE(now.page, left.page);
                // Left of a page that fits in the width is margin, not place.
                if (left.point.x() >= 0)
                    QVERIFY(std::abs(now.point.x() - left.point.x()) <= 1 / scale);
                QVERIFY(std::abs(now.point.y() - left.point.y()) <= 1 / scale);
                QCOMPARE(shown.parts().status_strip->page_label()->text(),
                         QStringLiteral("Page %1 of 10").arg(c.page + 1));
            };
            const QString other =
                h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(2));
            QVERIFY(open_and_wait(v, other));
            QVERIFY(v.parts().view->fit_width());
            QVERIFY(open_and_wait(v, path));
            same_place(v);

            // Closed and started again: the place came through the settings.
            h.window->close();
            h.stop();
            h.start(path);
            h.set_canvas_width(1000, 900);
            same_place(*h.viewer);
        }
    }

    // The zoom box takes a percentage from 10 to 6400 and refuses anything
    // else with a word why; the buttons and keys zoom and fit.
    void zoom_controls() {
        ViewerHarness h;
        h.start_letter_pages(6);
        PdfViewer& v = *h.viewer;
        StatusStrip& strip = *v.parts().status_strip;
        PageView& view = *v.parts().view;
        QVERIFY(strip.fit_width_button()->isChecked());
        QCOMPARE(strip.zoom_box()->text(), QStringLiteral("%1 %").arg(zoom_percent(view.scale())));

        struct Typed {
            const char* text;
            std::optional<int> percent;
        } typed[] = {
            {"250", 250}, {"10", 10},   {"6400", 6400}, {"80 %", 80},
            {"9", {}},    {"7000", {}}, {"abc", {}},    {"", {}},
        };
        for (const Typed& t : typed) {
            qInfo() << t.text;
            const int before = zoom_percent(view.scale());
            type_zoom(v, QString::fromLatin1(t.text));
            const int expected = t.percent ? *t.percent : before;
            QCOMPARE(zoom_percent(view.scale()), expected);
            QCOMPARE(strip.zoom_box()->text(), QStringLiteral("%1 %").arg(expected));
            if (!t.percent)
                QCOMPARE(strip.status()->text(), QStringLiteral("Type a zoom from 10 % to 6400 %"));
            else
                QCOMPARE(view.fit_mode(), FitMode::None);
        }
        QVERIFY(!strip.fit_width_button()->isChecked());

        QTest::mouseClick(strip.fit_page_button(), Qt::LeftButton);
        QCOMPARE(view.fit_mode(), FitMode::Page);
        QVERIFY(strip.fit_page_button()->isChecked() && !strip.fit_width_button()->isChecked());
        QVERIFY(view.layout()[0].height <= view.canvas()->view_height());
        const double page_scale = view.scale();
        QTest::mouseClick(strip.zoom_in_button(), Qt::LeftButton);
        QCOMPARE(view.scale(), page_scale * 1.25);
        QTest::mouseClick(strip.zoom_out_button(), Qt::LeftButton);
        QCOMPARE(view.scale(), page_scale);
        QCOMPARE(view.fit_mode(), FitMode::None);

        QTest::keyClick(h.window.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(zoom_percent(view.scale()), 100);
        QCOMPARE(view.scale(), ACTUAL_SIZE_SCALE);
        QTest::keyClick(h.window.get(), Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(view.fit_mode(), FitMode::Page);
        QTest::keyClick(h.window.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view.fit_mode(), FitMode::Width);
        QVERIFY(strip.fit_width_button()->isChecked());
    }

    void previous_and_next_page() {
        ViewerHarness h;
        h.start_letter_pages(3);
        StatusStrip& strip = *h.viewer->parts().status_strip;
        QLabel* counter = strip.page_label();
        QVERIFY(!strip.previous_page_button()->isEnabled());
        QVERIFY(!counter->toolTip().isEmpty());
        QCOMPARE(counter->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(strip.next_page_button(), Qt::LeftButton);
        QCOMPARE(counter->text(), QStringLiteral("Page 2 of 3"));
        QTest::mouseClick(strip.next_page_button(), Qt::LeftButton);
        QCOMPARE(counter->text(), QStringLiteral("Page 3 of 3"));
        QVERIFY(!strip.next_page_button()->isEnabled());
        QTest::mouseClick(strip.previous_page_button(), Qt::LeftButton);
        QCOMPARE(counter->text(), QStringLiteral("Page 2 of 3"));
        QVERIFY(strip.previous_page_button()->isEnabled() && strip.next_page_button()->isEnabled());
    }

    // F1 and "?" show one keys window; it lists every key the window
    // answers to, and holds the night reading switch.
    void the_keys_window_lists_every_key() {
        ViewerHarness h;
        h.start_letter_pages(1);
        QTest::keyClick(h.window.get(), Qt::Key_F1);
        auto* keys = h.window->findChild<KeysWindow*>();
        QVERIFY(keys && keys->isVisible());
        QTest::mouseClick(h.viewer->parts().status_strip->keys_button(), Qt::LeftButton);
        QCOMPARE(h.window->findChildren<KeysWindow*>().size(), 1);

        QStringList listed_keys;
        for (const KeyGuideGroup& group : key_guide())
            for (const KeyGuideEntry& entry : group.entries)
                for (const QString& keys_text : QString::fromUtf8(entry.keys).split(", "))
                    listed_keys << keys_text;
        const auto spoken = [](QString keys_text) {
            return keys_text.replace(QStringLiteral("+="), QStringLiteral("+plus"))
                .replace(QStringLiteral("++"), QStringLiteral("+plus"))
                .replace(QStringLiteral("+-"), QStringLiteral("+minus"))
                .replace(QStringLiteral("PgDown"), QStringLiteral("Page Down"))
                .replace(QStringLiteral("PgUp"), QStringLiteral("Page Up"))
                .replace(QStringLiteral("Ins"), QStringLiteral("Insert"))
                .replace(QStringLiteral("Del"), QStringLiteral("Delete"))
                .replace(QStringLiteral("Esc"), QStringLiteral("Escape"));
        };
        const QStringList arrows{"Up", "Down", "Left", "Right"};
        int checked = 0;
        for (QShortcut* shortcut : h.window->findChildren<QShortcut*>()) {
            const QString key = shortcut->key().toString(QKeySequence::PortableText);
            QString bare = key;
            bare.remove(QStringLiteral("Shift+"));
            if (arrows.contains(bare)) continue;  // "Arrow keys"
            ++checked;
            QVERIFY2(listed_keys.contains(spoken(key)) || (key == QStringLiteral("Space")) ||
                         (key == QStringLiteral("Home")) || (key == QStringLiteral("End")),
                     qPrintable(key));
        }
        QVERIFY(checked > 25);
        QVERIFY(listed_keys.contains(QStringLiteral("Shift+drag")));

        // The switch and the key agree.
        QVERIFY(!keys->night_switch()->isChecked());
        keys->night_switch()->click();
        QVERIFY(h.viewer->parts().view->night());
        QTest::keyClick(h.window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!h.viewer->parts().view->night());
        QVERIFY(!keys->night_switch()->isChecked());
    }

    // Night reading turns the pages' lightness round in the view only: the
    // mark-ups keep their colours, a saved copy is untouched, and the next
    // start reads at night too.
    void night_reading_is_for_the_view_only() {
        ViewerHarness h;
        h.start_letter_pages(1);
        PdfViewer& v = *h.viewer;
        MarkupRecord box = shape_record(MarkKind::Rect, 0, 200, 200, 100, 80);
        box.colour = QStringLiteral("#D02020");
        box.line = 6;
        v.session()->markups().reset({box});
        v.parts().editor->redraw();
        QVERIFY(wait_for_renders(v));
        const PageRect& page = v.parts().view->layout()[0];
        const double s = v.parts().view->scale();
        const QPointF paper(page.x + 40 * s, page.y + 40 * s);       // blank paper
        const QPointF edge(page.x + 200 * s + 1, page.y + 240 * s);  // on the box's left edge
        const auto colour_at = [&](QPointF at) {
            return canvas_image(v, QRectF(at, QSizeF(1, 1))).pixelColor(0, 0);
        };
        QCOMPARE(colour_at(paper), QColor(Qt::white));
        const QColor mark = colour_at(edge);
        QVERIFY(mark.red() > 150 && mark.green() < 80);

        QTest::keyClick(h.window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(wait_for_renders(v));
        QCOMPARE(colour_at(paper), QColor(Qt::black));
        QCOMPARE(colour_at(edge), mark);

        const QString out = QDir(h.env.home()).filePath(QStringLiteral("night-copy.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(v.parts().output->save_as());
        const QImage printed = render_with_pdftoppm(out, 1, 72);
        QVERIFY(!printed.isNull());
        QCOMPARE(printed.pixelColor(40, 40), QColor(Qt::white));

        h.window->close();
        h.stop();
        h.start(out);
        QVERIFY(h.viewer->parts().view->night());
    }

    // The first plain drag over text tells how to select it, once.
    void a_plain_drag_over_text_hints_at_shift() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("words.pdf"), fixtures::wordy_pdf(2, 7)));
        h.set_canvas_width(1000, 900);
        PdfViewer& v = *h.viewer;
        const QPointF on_text = canvas_point(v, 0, 80, 80);
        canvas_drag(v, on_text, on_text + QPointF(0, -40));
        QCOMPARE(v.parts().status_strip->status()->text(),
                 QStringLiteral("Shift+drag to select text"));
        v.set_status(QString());
        canvas_drag(v, on_text, on_text + QPointF(0, -40));
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
    }
};

QTEST_MAIN(ReaderEssentialsTest)
#include "reader_essentials_test.moc"

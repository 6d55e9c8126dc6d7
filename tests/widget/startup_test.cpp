// Start-up, settings, the status line, the window title and geometry.
#include <QFile>
#include <QLabel>
#include <QShortcut>
#include <QTest>

#include "app/constants.h"
#include "app/settings.h"
#include "pdf_fixtures.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Returns what is on disk at the harness's settings path, not what the viewer holds in memory. A
// missing or unreadable file, or text for which parse_settings gives no value, comes back as an
// empty object, so callers can use contains() and value() without checking for failure.
SettingsRecord read_record(const TestEnv& env) {
    QFile file(env.services.settings_paths.path);
    if (!file.open(QIODevice::ReadOnly)) return SettingsRecord::object();
    return parse_settings(file.readAll().toStdString()).value_or(SettingsRecord::object());
}

}  // namespace

// Each slot builds its own ViewerHarness, so settings files, timer queues and recorded dialogs
// never carry over from one test to the next. Anything a test wants start-up to see must be saved
// before start() is called.
class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void without_a_path_shows_the_empty_state_then_the_open_dialog() {
        ViewerHarness h;
        h.start();
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Corvantle Lumbrel"));
        QCOMPARE(h.canvas_texts(),
                 (QStringList{QStringLiteral("No PDF open"),
                              QStringLiteral("Click here to open one, or press Ctrl+O")}));
        QVERIFY(h.env.dialogs.open_requests.empty());
        // The open dialog is driven by a timer and is not shown during start(). After 119 ms of
        // the harness clock there is no request, and the 120th millisecond gives exactly one, so
        // the delay is pinned to the millisecond.
        h.env.timers.advance(119);
        QVERIFY(h.env.dialogs.open_requests.empty());
        h.env.timers.advance(1);
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        const auto& request = h.env.dialogs.open_requests.front();
        QCOMPARE(request.title, QStringLiteral("Open PDF"));
        // No settings are saved, so there is no remembered folder and the dialog starts in Desktop
        // under the harness's home directory.
        QCOMPARE(request.start_dir, QDir(h.env.home()).filePath(QStringLiteral("Desktop")));
        QCOMPARE(request.filters.first(), QStringLiteral("PDF files (*.pdf)"));
        // Only the first and last filters are pinned, so entries between them can change without
        // breaking this test.
        QVERIFY(request.filters.last().startsWith(QStringLiteral("All files")));
        // Cancelled with nothing open: the empty state stays.
        QCOMPARE(h.canvas_texts().first(), QStringLiteral("No PDF open"));
        // The harness dialog hands back no file here, and the viewer treats that as a cancel, so
        // no session exists afterwards.
        QVERIFY(!h.viewer->session());
    }

    void an_empty_path_counts_as_none() {
        ViewerHarness h;
        // A null QString is passed explicitly. It must take the no-path route, with one open
        // request after the same 120 ms, and must not be tried as a file that then fails with a
        // message box.
        h.start(QString());
        h.env.timers.advance(120);
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        QVERIFY(h.env.dialogs.messages.empty());
    }

    void geometry_is_applied_and_stored_on_close_data() {
        // No stored value gives the 1100x850 default, and a WxH+X+Y value gives its size. Text
        // that is not a geometry falls back to the default, and 100x100 is raised to the 560x400
        // minimum rather than rejected.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QSize>("size");
        QTest::newRow("absent") << QString() << QSize(1100, 850);
        QTest::newRow("size and position") << QStringLiteral("700x500+30+40") << QSize(700, 500);
        QTest::newRow("not a geometry") << QStringLiteral("big please") << QSize(1100, 850);
        QTest::newRow("below the minimum") << QStringLiteral("100x100") << QSize(560, 400);
    }
    void geometry_is_applied_and_stored_on_close() {
        QFETCH(QString, stored);
        QFETCH(QSize, size);
        ViewerHarness h;
        // Only a null string skips writing, so the "absent" row starts with no settings file at
        // all, which differs from a file that merely lacks the key.
        if (!stored.isNull()) {
            SettingsRecord record = SettingsRecord::object();
            record["geometry"] = stored.toStdString();
            QVERIFY(save_settings(h.env.services.settings_paths, record));
        }
        h.start();
        QCOMPARE(h.window->size(), size);
        QCOMPARE(h.window->minimumSize(), QSize(560, 400));
        h.window->resize(640, 480);
        h.window->move(25, 35);
        // The resize and move are delivered before close(), which is when the geometry is written.
        QCoreApplication::processEvents();
        h.window->close();
        const SettingsRecord written = read_record(h.env);
        const QString geometry = QString::fromStdString(written.value("geometry", ""));
        // The position is read back from the window instead of expecting 25,35, because the window
        // system may place it elsewhere. Only the 640x480 size is fixed.
        QCOMPARE(geometry,
                 QStringLiteral("640x480+%1+%2").arg(h.window->pos().x()).arg(h.window->pos().y()));
        // The next start gets the same window back.
        ViewerHarness again;
        // Copying the written record into a fresh harness stands for the next run reading this
        // run's file.
        QVERIFY(save_settings(again.env.services.settings_paths, written));
        again.start();
        QCOMPARE(again.window->size(), QSize(640, 480));
    }

    void a_maximized_window_stores_its_size_not_its_state() {
        ViewerHarness h;
        h.start();
        h.window->showMaximized();
        // The window system carries out maximizing after the call returns, so the check is retried
        // until it holds before the size is read.
        QTRY_VERIFY(h.window->isMaximized());
        const QSize maximized = h.window->size();
        h.window->close();
        const SettingsRecord written = read_record(h.env);
        // Only the WxH+ prefix is compared, and the second start must show a normal window of the
        // maximized size, so no maximized flag is kept.
        QVERIFY(QString::fromStdString(written.value("geometry", ""))
                    .startsWith(
                        QStringLiteral("%1x%2+").arg(maximized.width()).arg(maximized.height())));
        ViewerHarness again;
        QVERIFY(save_settings(again.env.services.settings_paths, written));
        again.start();
        QVERIFY(!again.window->isMaximized());
        QCOMPARE(again.window->size(), maximized);
    }

    void closing_keeps_unknown_keys_and_writes_keys_set_in_memory() {
        ViewerHarness h;
        SettingsRecord record = SettingsRecord::object();
        // A nested value under a key the viewer does not know must survive a close untouched; it
        // is read back below.
        record["zeta_unknown"] = {{"nested", true}};
        record["geometry"] = "800x600";
        QVERIFY(save_settings(h.env.services.settings_paths, record));
        const QString pdf = h.env.put_file(QStringLiteral("docs/a.pdf"), fixtures::make_pages(1));
        h.start(pdf);
        QVERIFY(h.viewer->session());
        // Opening keeps the document in the list of those read last at once.
        QVERIFY(read_record(h.env).contains("recent_files"));
        h.window->close();
        const SettingsRecord written = read_record(h.env);
        std::vector<std::string> keys;
        for (const auto& item : written.items()) keys.push_back(item.key());
        // Keys already in the file keep their places, and the viewer's own keys follow in this
        // order, so the record's items() yield keys in insertion order, not sorted.
        QCOMPARE(keys, (std::vector<std::string>{"zeta_unknown", "geometry", "last_open_dir",
                                                 "recent_files", "reading_places"}));
        // The stored folder is the canonical one, with links and relative parts resolved, so it is
        // compared with canonicalPath() rather than the path put_file returned.
        QCOMPARE(QString::fromStdString(written["last_open_dir"].get<std::string>()),
                 QFileInfo(pdf).canonicalPath());
        QCOMPARE(written["zeta_unknown"]["nested"].get<bool>(), true);
    }

    // A hand-edited settings file with one typing mistake is passed over at
    // start; closing writes a new file, and the user's file is kept beside it.
    void a_settings_file_that_does_not_parse_is_kept_on_close() {
        ViewerHarness h;
        // The C++ "\\T" writes a single backslash before T, which is not a valid JSON escape, so
        // the whole file fails to parse. The CR LF endings stay in, so the kept copy can be
        // compared byte for byte.
        const QByteArray hand_edited =
            "{\r\n  \"destinations\": [\r\n    {\"label\": \"Tax Files\", \"path\": "
            "\"D:\\Tax Files\"}\r\n  ]\r\n}";
        // The settings folder may not exist before start(), and write_file is given only the file
        // path.
        QDir().mkpath(h.env.services.settings_paths.dir);
        QVERIFY(fixtures::write_file(h.env.services.settings_paths.path, hand_edited));
        h.start();
        h.window->close();
        // After close() the unparsed text sits beside the settings file under a ".bad" suffix. The
        // settings path holds a freshly written record that includes geometry.
        QFile bad(h.env.services.settings_paths.path + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), hand_edited);
        QVERIFY(read_record(h.env).contains("geometry"));
    }

    void status_hold_rules() {
        ViewerHarness h;
        h.start();
        QLabel* status = h.viewer->parts().status_strip->status();
        // The same text twice, 5 seconds apart: gone 6 seconds after the first.
        h.viewer->set_status(QStringLiteral("Saved"));
        // Worked case of the default hold: "Saved" is set at 0 ms and again at 5000 ms. It still
        // shows at 5999 and is gone at 6000, so repeating the same text does not restart the first
        // call's 6000 ms hold.
        h.env.timers.advance(5000);
        h.viewer->set_status(QStringLiteral("Saved"));
        h.env.timers.advance(999);
        QCOMPARE(status->text(), QStringLiteral("Saved"));
        h.env.timers.advance(1);
        QCOMPARE(status->text(), QString());

        // A replaced text is not cleared by the first check; the second
        // keeps its own hold.
        h.viewer->set_status(QStringLiteral("first"), 1000);
        // Explicit 1000 ms holds: "first" is set at 0 and "second" at 500. The first timer fires
        // at 1000 but leaves "second" in place, and the second's own timer clears it at 1500.
        h.env.timers.advance(500);
        h.viewer->set_status(QStringLiteral("second"), 1000);
        h.env.timers.advance(500);
        QCOMPARE(status->text(), QStringLiteral("second"));
        h.env.timers.advance(500);
        QCOMPARE(status->text(), QString());

        // Hold 0 keeps the text; the empty text schedules nothing.
        h.viewer->set_status(QStringLiteral("Printing\u2026"), 0);
        h.env.timers.advance(60000);
        QCOMPARE(status->text(), QStringLiteral("Printing\u2026"));
        // The pending count is taken while a hold-0 text shows. An empty text clears the line at
        // once and must add no timer, so the count stays the same.
        const size_t pending = h.env.timers.pending();
        h.viewer->set_status(QString());
        QCOMPARE(status->text(), QString());
        QCOMPARE(h.env.timers.pending(), pending);
    }

    void a_status_message_outlives_a_toolbar_rebuild() {
        ViewerHarness h;
        h.start();
        h.viewer->set_status(QStringLiteral("Opened"));
        // The rebuild runs while a message with the default 6000 ms hold is showing.
        rebuild_toolbar(*h.viewer);
        QCoreApplication::processEvents();
        // The status line is not part of the toolbar: the message stays, and
        // goes at its own time.
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QStringLiteral("Opened"));
        h.env.timers.advance(5999);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QStringLiteral("Opened"));
        h.env.timers.advance(1);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        // The rebuilt toolbar keeps its place at the top.
        QCOMPARE(h.viewer->parts().column->indexOf(h.viewer->parts().toolbar), 0);
    }

    void ctrl_o_opens_the_dialog_from_anywhere_in_the_window() {
        ViewerHarness h;
        h.start();
        h.window->activateWindow();
        // Key shortcuts reach only the active window, so the test waits for activation before
        // sending Ctrl+O.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.viewer->parts().view->canvas()->setFocus();
        // The key goes to the page canvas, not the toolbar, so the shortcut must work across the
        // window. No timer has been advanced, so the one request cannot be the 120 ms start-up
        // dialog.
        QTest::keyClick(h.viewer->parts().view->canvas(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"

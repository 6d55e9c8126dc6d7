// The Linux default-app layer against stand-in programs: small shell scripts
// in a private folder that stands for PATH, each noting its arguments in a
// file beside it. Nothing here waits for a program: answers arrive through
// the event loop.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "notices/default_app_xdg.h"

using namespace lumbrel;

namespace {

constexpr int WAIT_MS = 20000;  // only an upper bound for QTRY_*: nothing waits this long

void put_program(const QString& dir, const QString& name, const QByteArray& body,
                 bool executable = true) {
    QFile file(QDir(dir).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // printf applies its format at least once, so a run with no arguments still appends a single
    // "\n". That is the note the unknown-desktop row expects.
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\n" + body + "\n");
    file.close();
    if (executable) {
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

// Empty when the program never ran, because its .args file is never created; tests read an empty
// result as "not started".
QByteArray args_of(const QString& dir, const QString& name) {
    QFile file(QDir(dir).filePath(name + QStringLiteral(".args")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A private desktop: programs in `bin`, the user's data folder and one
// system data folder under `root`.
struct Desktop {
    // Removed with everything under it when the Desktop goes, so each test starts from an empty
    // tree.
    QTemporaryDir root;
    QString bin() const { return root.filePath(QStringLiteral("bin")); }
    QString data_home() const { return root.filePath(QStringLiteral("home/.local/share")); }
    QString system_data() const { return root.filePath(QStringLiteral("usr/share")); }
    QString user_entry() const {
        return QDir(data_home()).filePath(QStringLiteral("applications/corvantle-lumbrel.desktop"));
    }

    // Only `bin` is created. The data folders stay absent until a test or the layer makes them.
    Desktop() { QDir().mkpath(bin()); }

    XdgPlaces places(const QString& current_desktop = QStringLiteral("GNOME")) const {
        XdgPlaces p;
        p.search_dirs = {bin()};
        p.current_desktop = current_desktop;
        p.data_home = data_home();
        p.data_dirs = {data_home(), system_data()};
        p.program = QStringLiteral("/opt/Corvantle Lumbrel/lumbrel");
        p.query_timeout_ms = 2000;
        p.set_timeout_ms = 2000;
        return p;
    }

    // Puts an entry in the system data folder so that `entry_installed()` is true and the user's
    // folder stays untouched.
    void install_system_entry() const {
        QDir().mkpath(QDir(system_data()).filePath(QStringLiteral("applications")));
        QFile entry(
            QDir(system_data()).filePath(QStringLiteral("applications/corvantle-lumbrel.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nExec=lumbrel %f\n");
    }
};

// Counts replies so a test can check that exactly one came, not just the last value.
struct Answer {
    int calls = 0;
    bool value = false;
};

// `failure` is read like an optional: empty means the change worked, otherwise it holds the reason
// text.
struct MadeOutcome {
    int calls = 0;
    DefaultApp::Outcome failure;
};

}  // namespace

class DefaultAppTest : public QObject {
    Q_OBJECT
  private slots:
    // Checks the shipped entry: its first line must be the group header, and each of the three
    // lines must appear whole, exactly as written.
    void the_desktop_entry_is_the_one_xdg_mime_names() {
        // The source tree's assets/, wherever the test runs from.
        QFile entry(QDir(QStringLiteral(LUMBREL_ASSET_SOURCE))
                        .filePath(QString::fromLatin1(DESKTOP_ENTRY)));
        QVERIFY2(entry.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(entry.fileName()));
        const QList<QByteArray> lines = entry.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
        for (const QByteArray& line :
             {QByteArray("Type=Application"), QByteArray("Exec=lumbrel %f"),
              QByteArray("MimeType=application/pdf;")}) {
            QVERIFY2(lines.contains(line), line.constData());
        }
    }

    // Taken together, the rows show how an answer counts: the name may have surrounding spaces but
    // must otherwise match exactly and in case. Output from a nonzero exit, a run that is cut off,
    // or a missing program all count as "not the default".
    void is_default_when_xdg_mime_names_the_entry_data() {
        QTest::addColumn<QByteArray>("script");  // empty: no xdg-mime at all
        QTest::addColumn<bool>("is_default");
        QTest::newRow("names this program") << QByteArray("echo corvantle-lumbrel.desktop") << true;
        QTest::newRow("with spaces around")
            << QByteArray("printf '  corvantle-lumbrel.desktop \\n'") << true;
        QTest::newRow("names another app") << QByteArray("echo org.gnome.Evince.desktop") << false;
        QTest::newRow("a longer name") << QByteArray("echo corvantle-lumbrel.desktop.old") << false;
        QTest::newRow("other letter case") << QByteArray("echo Corvantle-Lumbrel.desktop") << false;
        QTest::newRow("names nothing") << QByteArray("exit 0") << false;
        QTest::newRow("fails after naming it")
            << QByteArray("echo corvantle-lumbrel.desktop; exit 3") << false;
        QTest::newRow("never finishes") << QByteArray("exec sleep 30") << false;
        QTest::newRow("not installed") << QByteArray() << false;
    }
    void is_default_when_xdg_mime_names_the_entry() {
        QFETCH(QByteArray, script);
        QFETCH(bool, is_default);
        Desktop desktop;
        if (!script.isEmpty()) put_program(desktop.bin(), QStringLiteral("xdg-mime"), script);
        XdgPlaces places = desktop.places();
        // Cuts the "never finishes" row's `sleep 30` off after half a second instead of the usual
        // two.
        places.query_timeout_ms = 500;
        XdgDefaultApp app(places);
        Answer answer;
        app.query_default([&](bool value) {
            ++answer.calls;
            answer.value = value;
        });
        // Waits for the first reply; the later comparison relies on exactly one having come.
        QTRY_COMPARE_WITH_TIMEOUT(answer.calls, 1, WAIT_MS);
        QCOMPARE(answer.value, is_default);
        if (!script.isEmpty()) {
            QCOMPARE(args_of(desktop.bin(), QStringLiteral("xdg-mime")),
                     QByteArray("query\ndefault\napplication/pdf\n"));
        }
    }

    // The question returns at once; the event loop runs on while xdg-mime
    // works, and questions asked meanwhile share its one answer.
    void asking_never_waits_for_xdg_mime() {
        Desktop desktop;
        put_program(desktop.bin(), QStringLiteral("xdg-mime"),
                    "sleep 0.5; echo corvantle-lumbrel.desktop");
        XdgDefaultApp app(desktop.places());
        // Counts 10 ms timer ticks. A non-zero count proves the event loop ran while xdg-mime
        // slept.
        int ticks = 0;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
        clock.start(10);
        std::vector<bool> answers;
        app.query_default([&](bool value) { answers.push_back(value); });
        app.query_default([&](bool value) { answers.push_back(value); });
        // Checked before returning to the event loop, so any reply here would have been given
        // inside `query_default` itself.
        QVERIFY(answers.empty());  // nothing has been answered on the spot
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), size_t(2), WAIT_MS);
        // The order does not matter, because both replies carry the same value.
        QCOMPARE(answers, (std::vector<bool>{true, true}));
        QVERIFY(ticks > 0);  // the timer kept running meanwhile
        // One run of xdg-mime answered both.
        QCOMPARE(args_of(desktop.bin(), QStringLiteral("xdg-mime")),
                 QByteArray("query\ndefault\napplication/pdf\n"));
        // A later question asks again.
        app.query_default([&](bool value) { answers.push_back(value); });
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), size_t(3), WAIT_MS);
    }

    // "Set As Default": xdg-mime makes the program the default; its entry
    // is written for the user first when no data folder holds one.
    void making_it_the_default_data() {
        // In the "not installed" row the entry is still written, so the entry is written before
        // the layer finds there is no xdg-mime. The "$ENTRY" row fails with 9 unless the user's
        // entry already exists when xdg-mime runs.
        QTest::addColumn<QByteArray>("script");  // xdg-mime; empty: not installed
        QTest::addColumn<bool>("entry_installed");
        QTest::addColumn<QString>("failure");  // empty: it worked
        QTest::addColumn<bool>("entry_written");
        QTest::newRow("entry installed, success")
            << QByteArray("exit 0") << true << QString() << false;
        QTest::newRow("no entry installed: written first")
            << QByteArray("test -f \"$ENTRY\" || exit 9") << false << QString() << true;
        QTest::newRow("xdg-mime fails and says why")
            << QByteArray("echo 'xdg-mime: no method available' >&2; exit 3") << true
            << QStringLiteral("xdg-mime failed: xdg-mime: no method available") << false;
        QTest::newRow("xdg-mime fails silently")
            << QByteArray("exit 4") << true << QStringLiteral("xdg-mime failed (exit code 4)")
            << false;
        QTest::newRow("xdg-mime never finishes")
            << QByteArray("exec sleep 30") << true
            << QStringLiteral("xdg-mime did not finish in time") << false;
        QTest::newRow("xdg-mime not installed")
            << QByteArray() << false
            << QStringLiteral("xdg-mime, the desktop's file-type tool, is not installed") << true;
    }
    void making_it_the_default() {
        QFETCH(QByteArray, script);
        QFETCH(bool, entry_installed);
        QFETCH(QString, failure);
        QFETCH(bool, entry_written);
        Desktop desktop;
        if (entry_installed) desktop.install_system_entry();
        // The entry path is passed in single quotes, so the temporary folder's characters reach
        // the script unchanged.
        if (!script.isEmpty()) {
            // The script sees where the user's entry belongs.
            put_program(desktop.bin(), QStringLiteral("xdg-mime"),
                        "ENTRY='" + desktop.user_entry().toUtf8() + "'\n" + script);
        }
        XdgPlaces places = desktop.places();
        // Keeps the `sleep 30` row down to half a second before "did not finish in time".
        places.set_timeout_ms = 500;
        XdgDefaultApp app(places);
        // Read at construction, before any call: true only where the test installed a system
        // entry.
        QCOMPARE(app.entry_installed(), entry_installed);
        MadeOutcome made;
        app.make_default([&](const DefaultApp::Outcome& outcome) {
            ++made.calls;
            made.failure = outcome;
        });
        QTRY_COMPARE_WITH_TIMEOUT(made.calls, 1, WAIT_MS);
        // An empty string stands for success on both sides, so success and a reason compare in one
        // step.
        QCOMPARE(made.failure ? QString::fromStdString(*made.failure) : QString(), failure);
        if (!script.isEmpty()) {
            QCOMPARE(args_of(desktop.bin(), QStringLiteral("xdg-mime")),
                     QByteArray("default\ncorvantle-lumbrel.desktop\napplication/pdf\n"));
        }
        QCOMPARE(QFile::exists(desktop.user_entry()), entry_written);
        if (entry_written) {
            QFile entry(desktop.user_entry());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QByteArray text = entry.readAll();
            // The program path is quoted in Exec because it contains a space.
            QVERIFY(text.contains("Exec=\"/opt/Corvantle Lumbrel/lumbrel\" %f\n"));
            QVERIFY(text.contains("MimeType=application/pdf;\n"));
            // After the write the same object reports the entry as present, so nothing is written
            // again.
            QVERIFY(app.entry_installed());
        }
        // Nothing else is reported later.
        QTest::qWait(50);
        // After 50 ms more of the event loop there is still one call, so a timeout or exit after
        // the reply adds no second one.
        QCOMPARE(made.calls, 1);
    }

    void an_entry_that_cannot_be_written_is_the_reason() {
        Desktop desktop;
        put_program(desktop.bin(), QStringLiteral("xdg-mime"), "exit 0");
        // A file stands where the applications folder should be.
        QDir().mkpath(desktop.data_home());
        // Because a plain file is named "applications", the folder for the user's entry cannot be
        // made there.
        QFile blocker(QDir(desktop.data_home()).filePath(QStringLiteral("applications")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgDefaultApp app(desktop.places());
        MadeOutcome made;
        app.make_default([&](const DefaultApp::Outcome& outcome) {
            ++made.calls;
            made.failure = outcome;
        });
        QTRY_COMPARE_WITH_TIMEOUT(made.calls, 1, WAIT_MS);
        QVERIFY(made.failure);
        QVERIFY(QString::fromStdString(*made.failure)
                    .startsWith(QStringLiteral("its desktop entry could not be written to")));
        // No arguments were noted, so xdg-mime never ran: a failed write ends the change before
        // xdg-mime is started.
        QVERIFY(args_of(desktop.bin(), QStringLiteral("xdg-mime")).isEmpty());
    }

    // A run still going when the layer goes reports to nobody.
    void a_run_outlived_by_nothing() {
        Desktop desktop;
        put_program(desktop.bin(), QStringLiteral("xdg-mime"), "exec sleep 30");
        int calls = 0;
        {
            XdgDefaultApp app(desktop.places());
            app.query_default([&](bool) { ++calls; });
            QTRY_VERIFY_WITH_TIMEOUT(!args_of(desktop.bin(), QStringLiteral("xdg-mime")).isEmpty(),
                                     WAIT_MS);
        }
        QTest::qWait(50);
        // The reply callback was never called after `app` was gone, although xdg-mime had been
        // started.
        QCOMPARE(calls, 0);
    }

    // The current desktop may be a colon-separated list ("ubuntu:GNOME") and matches whatever its
    // case ("kde"). When the desktop's own tool is missing, another installed tool is started.
    // With no desktop name, xfce4-mime-settings wins over the MATE tool installed before it, so
    // the layer's own order decides, not the order of installing. The expected "\n" means the tool
    // got no arguments.
    void the_settings_screen_of_the_desktop_comes_first_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("current_desktop");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QByteArray>("arguments");
        const QStringList gnome_and_kde = {QStringLiteral("gnome-control-center"),
                                           QStringLiteral("systemsettings")};
        QTest::newRow("GNOME") << gnome_and_kde << QStringLiteral("ubuntu:GNOME")
                               << QStringLiteral("gnome-control-center")
                               << QByteArray("default-apps\n");
        QTest::newRow("KDE") << gnome_and_kde << QStringLiteral("KDE")
                             << QStringLiteral("systemsettings") << QByteArray("kcm_filetypes\n");
        QTest::newRow("desktop names in other case")
            << gnome_and_kde << QStringLiteral("kde") << QStringLiteral("systemsettings")
            << QByteArray("kcm_filetypes\n");
        QTest::newRow("the desktop's own is missing")
            << QStringList{QStringLiteral("cinnamon-settings")} << QStringLiteral("XFCE")
            << QStringLiteral("cinnamon-settings") << QByteArray("default\n");
        QTest::newRow("unknown desktop: the list's order")
            << QStringList{QStringLiteral("mate-default-applications-properties"),
                           QStringLiteral("xfce4-mime-settings")}
            << QString() << QStringLiteral("xfce4-mime-settings") << QByteArray("\n");
    }
    void the_settings_screen_of_the_desktop_comes_first() {
        QFETCH(QStringList, installed);
        QFETCH(QString, current_desktop);
        QFETCH(QString, started);
        QFETCH(QByteArray, arguments);
        Desktop desktop;
        for (const QString& program : installed) put_program(desktop.bin(), program, "exit 0");
        XdgDefaultApp app(desktop.places(current_desktop));
        // True means a tool was started. It does not wait for the tool to finish.
        QVERIFY(app.open_default_apps_settings());
        // Started without waiting: the note appears when the program has run.
        QTRY_COMPARE_WITH_TIMEOUT(args_of(desktop.bin(), started), arguments, WAIT_MS);
    }

    void no_settings_screen_to_start() {
        Desktop desktop;
        put_program(desktop.bin(), QStringLiteral("xdg-mime"), "echo corvantle-lumbrel.desktop");
        // Present but not executable, so it must not count as installed.
        put_program(desktop.bin(), QStringLiteral("gnome-control-center"), "exit 0", false);
        XdgDefaultApp app(desktop.places());
        // An installed xdg-mime does not serve as a settings screen, so with no runnable tool the
        // result is false.
        QVERIFY(!app.open_default_apps_settings());
        QVERIFY(!QFile::exists(
            QDir(desktop.bin()).filePath(QStringLiteral("gnome-control-center.args"))));
    }
};

QTEST_GUILESS_MAIN(DefaultAppTest)
#include "default_app_test.moc"

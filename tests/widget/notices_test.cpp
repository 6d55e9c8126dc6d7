// The notice bars under the toolbar and the update banner: their look, how
// they stack, the default-app offer with its watch, the first-run hints,
// and the update check against a web server on 127.0.0.1 that the tests
// start themselves.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/constants.h"
#include "app/icons.h"
#include "loopback_server.h"
#include "notices/notice_bar.h"
#include "notices/notices.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

constexpr int WAIT_MS = 20000;  // only an upper bound for waits: nothing waits this long

const QString OFFER_HEADLINE = QStringLiteral("Open PDFs with Corvantle every time?");
const QString FOLDERS_HEADLINE = QStringLiteral("Set up your favourite folders");
const QString TIP_HEADLINE = QStringLiteral("Tip:");  // after a light-bulb sign
const QString SET_DEFAULT_STATUS = QStringLiteral("In Settings: find .pdf, then choose Corvantle");
const QString NOW_DEFAULT_STATUS = QStringLiteral("Corvantle is now your default PDF app");
const QString NEWER_TAG = QStringLiteral("v.Crv090920261");

// The colour of a widget's pixel at `p` in window pixels, whatever the
// screen's scale.
QColor pixel(const QImage& shot, int x, int y) {
    const qreal ratio = shot.devicePixelRatio();
    return shot.pixelColor(int(x * ratio), int(y * ratio));
}

// Runs pending deletions and lays the window out again.
void settle(ViewerHarness& h) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    h.viewer->parts().column->activate();
}

// The bar's buttons, left to right on screen.
QList<QPushButton*> buttons_of(NoticeBar* bar) {
    QList<QPushButton*> all = bar->findChildren<QPushButton*>();
    std::sort(all.begin(), all.end(), [bar](QPushButton* a, QPushButton* b) {
        return a->mapTo(bar, QPoint()).x() < b->mapTo(bar, QPoint()).x();
    });
    return all;
}

QStringList captions_of(NoticeBar* bar) {
    QStringList captions;
    for (QPushButton* b : buttons_of(bar)) captions << b->text();
    return captions;
}

QPushButton* button_of(NoticeBar* bar, const QString& caption) {
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

void click(NoticeBar* bar, const QString& caption) {
    QPushButton* b = button_of(bar, caption);
    QVERIFY2(b, qPrintable(caption));
    QTest::mouseClick(b, Qt::LeftButton);
}

// What stands in the window's column from the top, by headline ("toolbar"
// and "page view" for the two fixed parts).
QStringList column_of(ViewerHarness& h) {
    settle(h);
    PdfViewer& v = *h.viewer;
    QStringList names;
    for (int i = 0; i < v.parts().column->count(); ++i) {
        QWidget* w = v.parts().column->itemAt(i)->widget();
        if (!w) continue;
        if (w == v.parts().toolbar) {
            names << QStringLiteral("toolbar");
        } else if (w == v.parts().area) {
            names << QStringLiteral("page view");
        } else if (auto* bar = qobject_cast<NoticeBar*>(w)) {
            names << bar->headline()->text();
        } else {
            names << QStringLiteral("?");
        }
    }
    return names;
}

// The bars on show, top to bottom by their place on screen.
QStringList bars_on_screen(ViewerHarness& h) {
    settle(h);
    QList<NoticeBar*> bars;
    for (NoticeBar* bar : h.window->findChildren<NoticeBar*>())
        if (bar->isVisible()) bars << bar;
    std::sort(bars.begin(), bars.end(), [](NoticeBar* a, NoticeBar* b) { return a->y() < b->y(); });
    QStringList names;
    int bottom = h.viewer->parts().toolbar->geometry().bottom();
    for (NoticeBar* bar : bars) {
        // Each bar stands directly below the one above it: no gaps.
        if (bar->y() != bottom + 1) names << QStringLiteral("(gap)");
        bottom = bar->geometry().bottom();
        names << bar->headline()->text();
    }
    if (h.viewer->parts().area->y() != bottom + 1) names << QStringLiteral("(gap)");
    return names;
}

// The settings the program would read at its next start.
SettingsRecord stored_settings(const ViewerHarness& h) {
    return load_settings(h.env.services.settings_paths);
}

// Starts `next` with the settings file `previous` left behind: the same
// user starting the program again.
void restart(const ViewerHarness& previous, ViewerHarness& next) {
    const SettingsPaths& to = next.env.services.settings_paths;
    QDir().mkpath(to.dir);
    QFile::remove(to.path);
    if (QFile::exists(previous.env.services.settings_paths.path))
        QVERIFY(QFile::copy(previous.env.services.settings_paths.path, to.path));
    next.start();
}

// Runs the start-up timers: every bar that is going to be offered is.
void run_start_up(ViewerHarness& h) {
    h.env.timers.advance(UPDATE_CHECK_DELAY_MS);
}

// Waits until the update check started at 1200 ms has its answer (the
// notices stop waiting once the fetch is done), then lets the window's
// timer queue deliver what it handed over.
bool update_check_done(ViewerHarness& h) {
    const bool done = QTest::qWaitFor(
        [&] { return !h.viewer->parts().notices->update_check_pending(); }, WAIT_MS);
    h.env.timers.advance(0);
    return done;
}

// A viewer whose update page is `server`'s, with the start-up timers run
// and the check answered.
bool start_against(ViewerHarness& h, const LoopbackServer& server,
                   const QString& scheme = QStringLiteral("http")) {
    h.env.services.update_page_url = server.url(scheme);
    h.start();
    run_start_up(h);
    return update_check_done(h);
}

// Closes whatever modal dialog opens next, after `check` has looked at the
// window while it was open; gives up after a while if none opens.
void close_next_dialog(std::function<void()> check) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, check] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 500) return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) return;
        check();
        dialog->reject();
    });
    poll->start(10);
}

}  // namespace

class NoticesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // Whatever proxy the machine has, the tests talk to 127.0.0.1 only.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // --- start-up and stacking ---

    void a_first_start_shows_the_three_bars_in_order() {
        ViewerHarness h;
        h.start();
        QVERIFY(!QFile::exists(h.env.services.settings_paths.path));
        h.env.timers.advance(DEFAULT_OFFER_DELAY_MS - 1);
        QCOMPARE(column_of(h), (QStringList{"toolbar", "page view"}));
        h.env.timers.advance(1);
        QVERIFY(h.viewer->parts().notices->default_bar());
        QCOMPARE(h.env.default_app.queries, 1);
        h.env.timers.advance(FOLDERS_HINT_DELAY_MS - DEFAULT_OFFER_DELAY_MS);
        QVERIFY(h.viewer->parts().notices->folders_bar());
        QVERIFY(!h.viewer->parts().notices->tip_bar());
        h.env.timers.advance(TIP_HINT_DELAY_MS - FOLDERS_HINT_DELAY_MS);
        QVERIFY(h.viewer->parts().notices->tip_bar());
        QCOMPARE(column_of(h), (QStringList{"toolbar", OFFER_HEADLINE, FOLDERS_HEADLINE,
                                            TIP_HEADLINE, "page view"}));
        QCOMPARE(bars_on_screen(h), (QStringList{OFFER_HEADLINE, FOLDERS_HEADLINE, TIP_HEADLINE}));
        // Showing the bars writes nothing.
        QVERIFY(!QFile::exists(h.env.services.settings_paths.path));
        // Each offer runs once per start.
        h.env.timers.advance(60000);
        QCOMPARE(int(h.window->findChildren<NoticeBar*>().size()), 3);
        QCOMPARE(h.env.default_app.queries, 1);
    }

    void bars_stack_in_order_of_appearance_and_close_up() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        v.parts().notices->offer_tip_hint();
        v.parts().notices->show_update_banner(NEWER_TAG);
        v.parts().notices->maybe_offer_default();
        const QString update =
            QStringLiteral("A newer version of the Corvantle Lumbrel is available (%1).")
                .arg(NEWER_TAG);
        QCOMPARE(bars_on_screen(h), (QStringList{TIP_HEADLINE, update, OFFER_HEADLINE}));

        // The middle one goes: the one below moves up at once.
        QPointer<QWidget> banner = v.parts().notices->update_bar();
        click(v.parts().notices->update_bar(), QStringLiteral("Not now"));
        QVERIFY(!v.parts().notices->update_bar());
        QCOMPARE(bars_on_screen(h), (QStringList{TIP_HEADLINE, OFFER_HEADLINE}));
        QVERIFY(!banner);  // destroyed, not just hidden

        // A bar shown later goes to the bottom, just above the page view.
        v.parts().notices->offer_folders_hint();
        QCOMPARE(column_of(h), (QStringList{"toolbar", TIP_HEADLINE, OFFER_HEADLINE,
                                            FOLDERS_HEADLINE, "page view"}));

        // A rebuilt toolbar keeps its place above every bar.
        rebuild_toolbar(v);
        QCOMPARE(column_of(h), (QStringList{"toolbar", TIP_HEADLINE, OFFER_HEADLINE,
                                            FOLDERS_HEADLINE, "page view"}));
        QCOMPARE(bars_on_screen(h), (QStringList{TIP_HEADLINE, OFFER_HEADLINE, FOLDERS_HEADLINE}));

        // The top one goes.
        click(v.parts().notices->tip_bar(), QStringLiteral("Got it"));
        QCOMPARE(bars_on_screen(h), (QStringList{OFFER_HEADLINE, FOLDERS_HEADLINE}));
        // An offer already on show is not doubled.
        v.parts().notices->maybe_offer_default();
        v.parts().notices->offer_folders_hint();
        QCOMPARE(column_of(h),
                 (QStringList{"toolbar", OFFER_HEADLINE, FOLDERS_HEADLINE, "page view"}));
    }

    // --- the look ---

    void the_look_of_each_bar_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("pressed_tint");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("headline_right");
        QTest::addColumn<QStringList>("captions");  // left to right; the last is the first made
        QTest::addColumn<bool>("primary");          // whether the rightmost button is primary
        QTest::addColumn<bool>("sign");             // a drawn sign before the headline
        QTest::newRow("default-app offer")
            << "default"
            << "#FBF3E7"
            << "#F4E9D8" << OFFER_HEADLINE
            << "Windows only lets you set this yourself - this opens the right screen." << 8
            << QStringList{"Don't Ask Again", "Not Now", "Set As Default"} << true << false;
        QTest::newRow("folders hint")
            << "folders"
            << "#EEF4FB"
            << "#DDE8F6" << FOLDERS_HEADLINE
            << "Pin the folders you use most, then save to or open from them in one click." << 8
            << QStringList{"Got it", "Set Up Folders"} << true << false;
        QTest::newRow("tip hint")
            << "tip"
            << "#FFF9E6"
            << "#F4EBCF" << TIP_HEADLINE
#ifdef _WIN32
            << "Drag the Desktop icon onto your taskbar for quick, one-click access." << 6
#else
            << "Add Corvantle Lumbrel to your dock or favourites for quick access." << 6
#endif
            << QStringList{"Got it"} << false << true;
        QTest::newRow("update banner")
            << "update"
            << "#EAF3EC"
            << "#DCEAE0"
            << "A newer version of the Corvantle Lumbrel is available (v.Crv090920261)."
            << "Download it to get the latest features and fixes." << 8
            << QStringList{"Skip this version", "Not now", "Download now"} << true << false;
    }
    void the_look_of_each_bar() {
        QFETCH(QString, which);
        QFETCH(QString, background);
        QFETCH(QString, pressed_tint);
        QFETCH(QString, headline);
        QFETCH(QString, detail);
        QFETCH(int, headline_right);
        QFETCH(QStringList, captions);
        QFETCH(bool, primary);
        QFETCH(bool, sign);
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        if (which == "default") v.parts().notices->maybe_offer_default();
        if (which == "folders") v.parts().notices->offer_folders_hint();
        if (which == "tip") v.parts().notices->offer_tip_hint();
        if (which == "update") v.parts().notices->show_update_banner(NEWER_TAG);
        settle(h);
        const QList<NoticeBar*> bars = h.window->findChildren<NoticeBar*>();
        QCOMPARE(int(bars.size()), 1);
        NoticeBar* bar = bars.front();

        // A band across the full width, with a 1 px rule along its bottom.
        QCOMPARE(bar->width(), h.window->width());
        const QImage shot = bar->grab().toImage();
        QCOMPARE(pixel(shot, 4, 4), QColor(background));
        QCOMPARE(pixel(shot, bar->width() - 3, bar->height() / 2), QColor(background));
        for (int x : {0, bar->width() / 2, bar->width() - 1})
            QCOMPARE(pixel(shot, x, bar->height() - 1), QColor(QString::fromLatin1(CREAM_EDGE)));
        QCOMPARE(pixel(shot, bar->width() / 2, bar->height() - 2), QColor(background));

        // Headline and detail: the texts, their fonts and their clear space.
        QCOMPARE(bar->headline()->text(), headline);
        QCOMPARE(bar->detail()->text(), detail);
        // In a window of the usual size both texts have all the room they
        // need, at any scale of the screen (the suite runs again at 125, 150
        // and 200 %).
        h.window->resize(1100, 850);
        settle(h);
        for (QLabel* text : {bar->headline(), bar->detail()})
            QVERIFY2(text->width() >= text->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 px of %3")
                                    .arg(text->text())
                                    .arg(text->width())
                                    .arg(text->sizeHint().width())));
        QCOMPARE(bar->headline()->textFormat(), Qt::PlainText);
        QCOMPARE(bar->detail()->textFormat(), Qt::PlainText);
        if (sign) {
            // The sign 16 px in, a 16 px drawing, then the headline after
            // the space of two letters.
            QVERIFY(bar->sign());
            QCOMPARE(bar->sign()->x(), 0);
            QCOMPARE(bar->sign()->width(), 16 + 16);
            QVERIFY(!bar->sign()->icon().isNull());
            QCOMPARE(bar->headline()->x(), bar->sign()->geometry().right() + 1);
            QCOMPARE(bar->headline()->contentsMargins(), QMargins(6, 9, headline_right, 9));
        } else {
            QVERIFY(!bar->sign());
            QCOMPARE(bar->headline()->x(), 0);
            QCOMPARE(bar->headline()->contentsMargins(), QMargins(16, 9, headline_right, 9));
        }
        QCOMPARE(bar->detail()->x(), bar->headline()->geometry().right() + 1);
        QCOMPARE(bar->detail()->contentsMargins(), QMargins(0, 9, 0, 9));
        QCOMPARE(bar->headline()->font().pointSize(), 10);
        QCOMPARE(bar->detail()->font().pointSize(), 9);
        QCOMPARE(bar->headline()->palette().color(QPalette::WindowText), QColor(NAVY));
        QCOMPARE(bar->detail()->palette().color(QPalette::WindowText), QColor(STATUS_FG));

        // The buttons: in creation order from the right edge leftwards.
        QCOMPARE(captions_of(bar), captions);
        const QList<QPushButton*> buttons = buttons_of(bar);
        QPushButton* rightmost = buttons.back();
        const int right_gap =
            bar->width() - (rightmost->mapTo(bar, QPoint()).x() + rightmost->width());
        QCOMPARE(right_gap, primary ? 16 : 6);
        for (int i = 0; i + 1 < buttons.size(); ++i) {
            const int end = buttons[i]->mapTo(bar, QPoint()).x() + buttons[i]->width();
            QCOMPARE(buttons[i + 1]->mapTo(bar, QPoint()).x() - end, 12);  // 6 + 6
        }
        for (QPushButton* b : buttons) {
            const bool is_primary = primary && b == rightmost;
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(b->font().pointSize(), 9);
            QVERIFY(b->mapTo(bar, QPoint()).y() >= 8);
            QVERIFY(bar->height() - 1 - (b->mapTo(bar, QPoint()).y() + b->height()) >= 8);
            // A 1 px ring, then the button's own colours, up and held down.
            const QImage up = b->grab().toImage();
            QCOMPARE(pixel(up, 0, b->height() / 2), QColor(QString::fromLatin1(CREAM_EDGE)));
            QCOMPARE(pixel(up, 3, 3), QColor(is_primary ? NAVY : "#ffffff"));
            QCOMPARE(b->palette().color(QPalette::ButtonText),
                     QColor(is_primary ? "#ffffff" : NAVY));
            b->setDown(true);
            const QImage down = b->grab().toImage();
            b->setDown(false);
            QCOMPARE(pixel(down, 3, 3), QColor(is_primary ? "#17395F" : pressed_tint));
        }

        // A narrow window cuts the texts short instead of growing wider.
        QVERIFY(bar->minimumSizeHint().width() <= MIN_WINDOW_WIDTH);
    }

    void the_tag_in_the_headline_is_shown_as_text() {
        ViewerHarness h;
        h.start();
        const QString tag = QStringLiteral("<img src=\"x.png\"><b>v9</b>");
        h.viewer->parts().notices->show_update_banner(tag);
        NoticeBar* banner = h.viewer->parts().notices->update_bar();
        QVERIFY(banner);
        QCOMPARE(banner->headline()->textFormat(), Qt::PlainText);
        QVERIFY(banner->headline()->text().contains(tag));
        QCOMPARE(h.viewer->parts().notices->update_version(), tag);
        // One banner at a time: a second tag changes nothing.
        h.viewer->parts().notices->show_update_banner(NEWER_TAG);
        QCOMPARE(int(h.window->findChildren<NoticeBar*>().size()), 1);
        QCOMPARE(h.viewer->parts().notices->update_version(), tag);
    }

    // --- the default-app offer ---

    void the_offer_checks_in_order_data() {
        QTest::addColumn<QByteArray>("settings");  // the settings file at start
        QTest::addColumn<bool>("is_default");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("queries");  // asked whether the program is the default
        // A second offer in the same run asks nothing while the bar is on
        // show or the offer is declined for good.
        QTest::addColumn<int>("asked_again");
        QTest::newRow("first start") << QByteArray("{}") << false << true << 1 << 0;
        QTest::newRow("already the default") << QByteArray("{}") << true << false << 1 << 1;
        QTest::newRow("declined for good")
            << QByteArray("{\"never_ask_default\": true}") << false << false << 0 << 0;
        QTest::newRow("declined, and the default anyway")
            << QByteArray("{\"never_ask_default\": true}") << true << false << 0 << 0;
        QTest::newRow("a false flag does not count")
            << QByteArray("{\"never_ask_default\": false}") << false << true << 1 << 0;
    }
    void the_offer_checks_in_order() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, is_default);
        QFETCH(bool, offered);
        QFETCH(int, queries);
        QFETCH(int, asked_again);
        ViewerHarness h;
        QDir().mkpath(h.env.services.settings_paths.dir);
        QFile file(h.env.services.settings_paths.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        h.env.default_app.is_default = is_default;
        h.start();
        run_start_up(h);
        QCOMPARE(bool(h.viewer->parts().notices->default_bar()), offered);
        QCOMPARE(h.env.default_app.queries, queries);
        h.viewer->parts().notices->maybe_offer_default();
        QCOMPARE(h.env.default_app.queries, queries + asked_again);
        // The hints do not depend on it.
        QVERIFY(h.viewer->parts().notices->folders_bar() && h.viewer->parts().notices->tip_bar());
    }

    void set_as_default_watches_41_times_over_two_minutes() {
        ViewerHarness h;
        h.start();
        run_start_up(h);
        NoticeBar* offer = h.viewer->parts().notices->default_bar();
        QVERIFY(offer);
        const int before = h.env.default_app.queries;
        click(offer, QStringLiteral("Set As Default"));
        QCOMPARE(h.env.default_app.settings_opened, 1);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), SET_DEFAULT_STATUS);
        QCOMPARE(h.env.default_app.queries, before + 1);  // tested at once
        // Then every 3 s.
        for (int test = 2; test <= 41; ++test) {
            h.env.timers.advance(DEFAULT_WATCH_INTERVAL_MS - 1);
            QCOMPARE(h.env.default_app.queries, before + test - 1);
            h.env.timers.advance(1);
            QCOMPARE(h.env.default_app.queries, before + test);
            // The hint stays 15 s.
            if (test == 5)
                QCOMPARE(h.viewer->parts().status_strip->status()->text(), SET_DEFAULT_STATUS);
            if (test == 6) QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        }
        QCOMPARE(h.env.timers.now() - UPDATE_CHECK_DELAY_MS, 120000);
        // After 120 s the watch has stopped and the bar stays.
        h.env.timers.advance(600000);
        QCOMPARE(h.env.default_app.queries, before + 41);
        QCOMPARE(h.env.timers.pending(), size_t(0));
        QVERIFY(h.viewer->parts().notices->default_bar());

        // The program becomes the default later: the next focus-in finds it.
        h.env.default_app.is_default = true;
        h.viewer->parts().notices->watch_for_default(0);
        QCOMPARE(h.env.default_app.queries, before + 42);
        QVERIFY(!h.viewer->parts().notices->default_bar());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), NOW_DEFAULT_STATUS);
        // Nothing is stored: it is the system that remembers.
        QVERIFY(!stored_settings(h).contains("never_ask_default"));
    }

    void two_clicks_make_two_chains_but_one_removal() {
        ViewerHarness h;
        h.start();
        run_start_up(h);
        NoticeBar* offer = h.viewer->parts().notices->default_bar();
        QVERIFY(offer);
        const int before = h.env.default_app.queries;
        click(offer, QStringLiteral("Set As Default"));
        h.env.timers.advance(1000);
        click(offer, QStringLiteral("Set As Default"));
        QCOMPARE(h.env.default_app.settings_opened, 2);
        QCOMPARE(h.env.default_app.queries, before + 2);
        // The user makes the change; the first chain's next test finds it.
        h.env.timers.advance(500);
        h.env.default_app.is_default = true;
        h.env.timers.advance(1500);
        QCOMPARE(h.env.default_app.queries, before + 3);
        QVERIFY(!h.viewer->parts().notices->default_bar());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), NOW_DEFAULT_STATUS);
        // The second chain ends at its next test without asking, and the
        // success status was set once: one hold check of 6 s, besides the
        // two 15 s checks of the clicks.
        h.env.timers.advance(1000);
        QCOMPARE(h.env.default_app.queries, before + 3);
        QCOMPARE(h.env.timers.pending_delays(), (std::vector<int>{5000, 11000, 12000}));
        h.env.timers.advance(12000);
        QCOMPARE(h.env.timers.pending(), size_t(0));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        QCOMPARE(bars_on_screen(h), (QStringList{FOLDERS_HEADLINE, TIP_HEADLINE}));
    }

    void a_settings_screen_that_will_not_open_ends_the_click() {
        ViewerHarness h;
        h.start();
        run_start_up(h);
        h.env.default_app.settings_open = false;
        const int before = h.env.default_app.queries;
        const std::vector<int> pending = h.env.timers.pending_delays();
        click(h.viewer->parts().notices->default_bar(), QStringLiteral("Set As Default"));
        QVERIFY(h.viewer->parts().notices->default_bar());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        QCOMPARE(h.env.timers.pending_delays(), pending);  // no watch, no status hold
        QCOMPARE(h.env.default_app.queries, before);
        QVERIFY(h.env.dialogs.messages.empty());
    }

    // Where the program can make itself the default (Linux), the bar says
    // so, and "Set As Default" does it at once: the outcome shows in the
    // status line, and the bar goes once it worked.
    void on_linux_one_click_makes_it_the_default_data() {
        QTest::addColumn<QStringList>("failures");  // the layer's answers, in order; empty: success
        QTest::addColumn<QStringList>("statuses");  // after each click
        QTest::addColumn<bool>("bar_stays");
        QTest::newRow("it works") << QStringList{QString()}
                                  << QStringList{"Corvantle is now your PDF viewer"} << false;
        QTest::newRow("it fails, and then works")
            << QStringList{"xdg-mime failed: no method available", QString()}
            << QStringList{"Could not make Corvantle your PDF viewer: xdg-mime failed: no method available",
                           "Corvantle is now your PDF viewer"}
            << false;
        QTest::newRow("no xdg-mime")
            << QStringList{"xdg-mime, the desktop's file-type tool, is not installed"}
            << QStringList{"Could not make Corvantle your PDF viewer: xdg-mime, the desktop's "
                           "file-type tool, is not installed"}
            << true;
    }
    void on_linux_one_click_makes_it_the_default() {
        QFETCH(QStringList, failures);
        QFETCH(QStringList, statuses);
        QFETCH(bool, bar_stays);
        ViewerHarness h;
        h.env.default_app.can_make = true;
        for (const QString& failure : failures)
            h.env.default_app.make_outcomes.push_back(
                failure.isEmpty() ? DefaultApp::Outcome()
                                  : DefaultApp::Outcome(failure.toStdString()));
        h.start();
        run_start_up(h);
        NoticeBar* offer = h.viewer->parts().notices->default_bar();
        QVERIFY(offer);
        QCOMPARE(offer->detail()->text(),
                 QStringLiteral("One click makes Corvantle the app that opens your PDF files."));
        for (int i = 0; i < statuses.size(); ++i) {
            QVERIFY(h.viewer->parts().notices->default_bar());
            click(h.viewer->parts().notices->default_bar(), QStringLiteral("Set As Default"));
            QCOMPARE(h.env.default_app.made, i + 1);
            QCOMPARE(h.viewer->parts().status_strip->status()->text(), statuses[i]);
        }
        QCOMPARE(bool(h.viewer->parts().notices->default_bar()), bar_stays);
        // No settings screen and no watch: the program did it itself.
        QCOMPARE(h.env.default_app.settings_opened, 0);
        const int queries = h.env.default_app.queries;
        h.env.timers.advance(10000);
        QCOMPARE(h.env.default_app.queries, queries);
        QVERIFY(!stored_settings(h).contains("never_ask_default"));
    }

    // The answer to "is it the default?" may come late: the bar waits for
    // it, and an offer declined meanwhile stays declined.
    void a_late_answer_is_still_heard_once() {
        ViewerHarness h;
        h.env.default_app.defer = true;
        h.start();
        run_start_up(h);
        QVERIFY(!h.viewer->parts().notices->default_bar());
        QCOMPARE(h.env.default_app.deferred.size(), size_t(1));
        h.env.default_app.answer_deferred(false);
        QVERIFY(h.viewer->parts().notices->default_bar());
        // The hints came while the answer was on its way: the offer still
        // stands where it would have stood, first.
        QCOMPARE(bars_on_screen(h), (QStringList{OFFER_HEADLINE, FOLDERS_HEADLINE, TIP_HEADLINE}));
        // Declined while the next answer is on its way: it finds no bar.
        h.viewer->parts().notices->watch_for_default(0);
        QVERIFY(!h.env.default_app.deferred.empty());
        click(h.viewer->parts().notices->default_bar(), QStringLiteral("Not Now"));
        h.env.default_app.answer_deferred(true);
        QVERIFY(!h.viewer->parts().notices->default_bar());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        // An answer arriving after the viewer is gone is dropped.
        h.viewer->parts().notices->maybe_offer_default();
        h.stop();
        h.env.default_app.answer_deferred(false);
    }

    void a_focus_in_runs_one_test() {
        ViewerHarness h;
        h.start();
        run_start_up(h);
        QVERIFY(h.viewer->parts().notices->default_bar());
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.viewer->parts().toolbar->cbo_font->setFocus();
        QCoreApplication::processEvents();
        const int before = h.env.default_app.queries;
        const std::vector<int> pending = h.env.timers.pending_delays();

        // The focus moves to another control of the main window.
        h.viewer->parts().view->canvas()->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(h.env.default_app.queries, before + 1);
        QCOMPARE(h.env.timers.pending_delays(), pending);  // no polling follows

        // A window of its own is not the main window.
        QLineEdit elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        elsewhere.setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(h.env.default_app.queries, before + 1);

        // Coming back to the main window after the change removes the bar.
        h.env.default_app.is_default = true;
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QCoreApplication::processEvents();
        QVERIFY(!h.viewer->parts().notices->default_bar());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), NOW_DEFAULT_STATUS);
        const int after = h.env.default_app.queries;
        QVERIFY(after > before + 1);

        // With no bar on show, a focus-in asks nothing.
        h.viewer->parts().toolbar->cbo_font->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(h.env.default_app.queries, after);
    }

    void not_now_is_for_this_run_and_dont_ask_again_for_good() {
        ViewerHarness first;
        first.start();
        run_start_up(first);
        click(first.viewer->parts().notices->default_bar(), QStringLiteral("Not Now"));
        QVERIFY(!first.viewer->parts().notices->default_bar());
        QVERIFY(!stored_settings(first).contains("never_ask_default"));
        first.viewer->on_close();  // the window closes, storing its geometry

        ViewerHarness second;
        restart(first, second);
        run_start_up(second);
        QVERIFY(second.viewer->parts().notices->default_bar());
        click(second.viewer->parts().notices->default_bar(), QStringLiteral("Don't Ask Again"));
        QVERIFY(!second.viewer->parts().notices->default_bar());
        QVERIFY(second.viewer->parts().settings->record()["never_ask_default"] == true);
        // Written at once, before the window closes.
        QVERIFY(stored_settings(second)["never_ask_default"] == true);

        ViewerHarness third;
        restart(second, third);
        run_start_up(third);
        QVERIFY(!third.viewer->parts().notices->default_bar());
        QCOMPARE(third.env.default_app.queries, 0);
    }

    // --- the first-run hints ---

    void a_dismissed_hint_stays_gone_after_a_restart_data() {
        QTest::addColumn<QString>("hint");  // "folders" or "tip"
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::newRow("folders hint, Got it") << "folders"
                                              << "Got it"
                                              << "folders_hint_done";
        QTest::newRow("tip, Got it") << "tip"
                                     << "Got it"
                                     << "tip_hint_done";
    }
    void a_dismissed_hint_stays_gone_after_a_restart() {
        QFETCH(QString, hint);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        ViewerHarness first;
        first.start();
        run_start_up(first);
        auto hint_bar = [&](ViewerHarness& h) {
            return hint == "folders" ? h.viewer->parts().notices->folders_bar()
                                     : h.viewer->parts().notices->tip_bar();
        };
        click(hint_bar(first), caption);
        QVERIFY(!hint_bar(first));
        QVERIFY(stored_settings(first)[key.toStdString()] == true);
        QCOMPARE(int(bars_on_screen(first).size()), 2);

        ViewerHarness second;
        restart(first, second);
        run_start_up(second);
        QVERIFY(!hint_bar(second));
        // The other offers still come.
        QVERIFY(second.viewer->parts().notices->default_bar());
        QVERIFY(hint == "folders" ? bool(second.viewer->parts().notices->tip_bar())
                                  : bool(second.viewer->parts().notices->folders_bar()));
    }

    void set_up_folders_is_done_for_good_before_the_editor_opens() {
        ViewerHarness first;
        first.start();
        run_start_up(first);
        bool looked = false;
        bool gone_while_open = false;
        bool stored_while_open = false;
        close_next_dialog([&] {
            looked = true;
            gone_while_open = !first.viewer->parts().notices->folders_bar();
            stored_while_open = setting_is_set(stored_settings(first), "folders_hint_done");
        });
        click(first.viewer->parts().notices->folders_bar(), QStringLiteral("Set Up Folders"));
        QVERIFY(looked);  // the folder editor opened, and was cancelled
        QVERIFY(gone_while_open);
        QVERIFY(stored_while_open);
        QVERIFY(!first.viewer->parts().notices->folders_bar());
        QVERIFY(first.viewer->parts().notices->default_bar() &&
                first.viewer->parts().notices->tip_bar());

        ViewerHarness second;
        restart(first, second);
        run_start_up(second);
        QVERIFY(!second.viewer->parts().notices->folders_bar());
        QVERIFY(second.viewer->parts().notices->tip_bar());
    }

    void a_settings_file_that_cannot_be_written_keeps_the_flag_for_this_run() {
        ViewerHarness h;
        // A file where the settings folder should be: nothing can be saved.
        QFile blocker(h.env.services.settings_paths.dir);
        QDir().mkpath(QFileInfo(h.env.services.settings_paths.dir).absolutePath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        h.start();
        run_start_up(h);
        click(h.viewer->parts().notices->tip_bar(), QStringLiteral("Got it"));
        QVERIFY(!h.viewer->parts().notices->tip_bar());
        QVERIFY(setting_is_set(h.viewer->parts().settings->record(), "tip_hint_done"));
        h.viewer->parts().notices->offer_tip_hint();
        QVERIFY(!h.viewer->parts().notices->tip_bar());
        QVERIFY(h.env.dialogs.messages.empty());
    }

    // --- the update banner ---

    void the_banner_offers_another_release() {
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming(NEWER_TAG.toLatin1()));
        ViewerHarness h;
        h.env.services.update_page_url = server.url();
        h.start();
        h.env.timers.advance(UPDATE_CHECK_DELAY_MS - 1);
        QCOMPARE(server.connections, 0);
        h.env.timers.advance(1);
        // The window goes on while the page is fetched.
        QVERIFY(!h.viewer->parts().notices->update_bar());
        QVERIFY(update_check_done(h));
        NoticeBar* banner = h.viewer->parts().notices->update_bar();
        QVERIFY(banner);
        QCOMPARE(banner->headline()->text(),
                 QStringLiteral("A newer version of the Corvantle Lumbrel is available (%1).")
                     .arg(NEWER_TAG));
        QCOMPARE(h.viewer->parts().notices->update_version(), NEWER_TAG);
        QCOMPARE(server.request_heads.size(), size_t(1));
        QCOMPARE(header_value(server.request_heads[0], "User-Agent"),
                 QByteArray("CorvantleLumbrel/v.Crv080820263"));
        // It comes last, below the three bars of a first start.
        QCOMPARE(bars_on_screen(h).last(), banner->headline()->text());
        QCOMPARE(int(bars_on_screen(h).size()), 4);
    }

    void the_banner_buttons_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("browser_accepts");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("skipped");  // "skip_update" afterwards, empty: absent
        QTest::newRow("Download now") << "Download now" << true << QStringList{"<page>"}
                                      << "Opened the download page in your browser"
                                      << "";
        QTest::newRow("Download now, the browser refuses")
            << "Download now" << false << QStringList{} << ""
            << "";
        QTest::newRow("Not now") << "Not now" << true << QStringList{} << ""
                                 << "";
        QTest::newRow("Skip this version")
            << "Skip this version" << true << QStringList{} << "" << NEWER_TAG;
    }
    void the_banner_buttons() {
        QFETCH(QString, caption);
        QFETCH(bool, browser_accepts);
        QFETCH(QStringList, opened);
        QFETCH(QString, status);
        QFETCH(QString, skipped);
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming(NEWER_TAG.toLatin1()));
        ViewerHarness h;
        h.env.browser.accept = browser_accepts;
        QVERIFY(start_against(h, server));
        QVERIFY(h.viewer->parts().notices->update_bar());
        click(h.viewer->parts().notices->update_bar(), caption);
        QVERIFY(!h.viewer->parts().notices->update_bar());
        QStringList expected_urls;
        for (const QString& url : opened) expected_urls << (url == "<page>" ? server.url() : url);
        QCOMPARE(QStringList(h.env.browser.opened.begin(), h.env.browser.opened.end()),
                 expected_urls);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), status);
        QCOMPARE(setting_text(stored_settings(h), "skip_update"), skipped);
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(int(bars_on_screen(h).size()), 3);  // the other bars stay
    }

    void a_skipped_release_stays_away_until_the_page_moves_on() {
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming(NEWER_TAG.toLatin1()));
        ViewerHarness first;
        QVERIFY(start_against(first, server));
        click(first.viewer->parts().notices->update_bar(), QStringLiteral("Skip this version"));
        QCOMPARE(setting_text(stored_settings(first), "skip_update"), NEWER_TAG);

        // The next start: the page still names the skipped release.
        ViewerHarness second;
        second.env.services.update_page_url = server.url();
        restart(first, second);
        run_start_up(second);
        QVERIFY(update_check_done(second));
        QCOMPARE(server.connections, 2);  // asked, and answered
        QVERIFY(!second.viewer->parts().notices->update_bar());
        // The same tag handed over again is still refused.
        second.viewer->parts().notices->show_update_banner(NEWER_TAG);
        QVERIFY(!second.viewer->parts().notices->update_bar());

        // The page moves on to another release: the banner is back, and a
        // skip replaces the remembered tag.
        server.answer = http_answer("200 OK", page_naming("v.Crv101020264"));
        ViewerHarness third;
        third.env.services.update_page_url = server.url();
        restart(second, third);
        run_start_up(third);
        QVERIFY(update_check_done(third));
        QVERIFY(third.viewer->parts().notices->update_bar());
        QCOMPARE(third.viewer->parts().notices->update_version(), QStringLiteral("v.Crv101020264"));
        click(third.viewer->parts().notices->update_bar(), QStringLiteral("Skip this version"));
        QCOMPARE(setting_text(stored_settings(third), "skip_update"),
                 QStringLiteral("v.Crv101020264"));
    }

    void pages_that_bring_no_banner_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("this release") << http_answer("200 OK", page_naming(RELEASE_TAG));
        QTest::newRow("no marker") << http_answer("200 OK", "<html><body>Hello</body></html>");
        QTest::newRow("an all-space value") << http_answer("200 OK", page_naming("   "));
        QTest::newRow("an error status")
            << http_answer("503 Service Unavailable", page_naming("v.Crv090920261"));
        QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n");
    }
    void pages_that_bring_no_banner() {
        QFETCH(QByteArray, answer);
        LoopbackServer server;
        server.answer = answer;
        ViewerHarness h;
        QVERIFY(start_against(h, server));
        QVERIFY(server.connections >= 1);
        QVERIFY(!h.viewer->parts().notices->update_bar());
        // Nothing shown, nothing written.
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        QVERIFY(!QFile::exists(h.env.services.settings_paths.path));
    }

    void a_self_signed_certificate_brings_no_banner() {
        QVERIFY(QSslSocket::supportsSsl());
        const SelfSigned made = make_self_signed();
        QVERIFY2(made.problem.isEmpty(), qPrintable(made.problem));
        LoopbackServer server;
        server.tls = made.server_configuration();
        server.answer = http_answer("200 OK", page_naming(NEWER_TAG.toLatin1()));
        ViewerHarness h;
        QVERIFY(start_against(h, server, QStringLiteral("https")));
        QVERIFY(server.connections >= 1);       // the handshake was tried...
        QVERIFY(server.request_heads.empty());  // ...and the page never asked for
        QVERIFY(!h.viewer->parts().notices->update_bar());
        QVERIFY(h.env.dialogs.messages.empty());
        QVERIFY(!QFile::exists(h.env.services.settings_paths.path));
    }

    void a_result_after_the_viewer_has_gone_is_dropped() {
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming(NEWER_TAG.toLatin1()));
        server.hold = true;
        ViewerHarness h;
        h.env.services.update_page_url = server.url();
        h.start();
        run_start_up(h);
        QVERIFY(QTest::qWaitFor([&] { return server.request_heads.size() == 1; }, WAIT_MS));
        h.stop();
        server.release();
        // Another check, started after and answered after, comes back; the
        // first would have come back before it.
        server.hold = false;
        ViewerHarness other;
        QVERIFY(start_against(other, server));
        QVERIFY(other.viewer->parts().notices->update_bar());
        // The first viewer's queue never received a hand-over.
        QCOMPARE(h.env.timers.pending(), size_t(0));
    }
};

QTEST_MAIN(NoticesTest)
#include "notices_test.moc"

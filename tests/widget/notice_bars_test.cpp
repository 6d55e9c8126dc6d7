// The notice bars on their own, on a bare window with scripted services and
// a settings record of the test's own: when each offer comes and in which
// order, that each comes once, what each button writes and asks the window
// for, and that nothing reaches the notices once they have gone.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/constants.h"
#include "fake_services.h"
#include "notices/notice_bar.h"
#include "notices/notice_bars.h"
#include "notices/notices.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

const QString OFFER_HEADLINE = QStringLiteral("Open PDFs with Corvantle every time?");
const QString FOLDERS_HEADLINE = QStringLiteral("Set up your favourite folders");
const QString TIP_HEADLINE = QStringLiteral("Tip:");
// The tag the scripted page answers with and the one given to show_update_banner; the data rows
// below spell the same literal inside their JSON, so they must be changed together.
const QString NEWER_TAG = QStringLiteral("v.Crv090920261");
// Built with arg so the comparison also checks that the tag offered is the one placed in the
// headline.
const QString UPDATE_HEADLINE =
    QStringLiteral("A newer version of the Corvantle Lumbrel is available (%1).").arg(NEWER_TAG);
const QString UPDATE_PAGE = QStringLiteral("https://updates.test/lumbrel");
// Marks entries from status_message, which carry no hold, so they can be told apart from
// held_status_message entries, whose hold is written as its number of milliseconds.
const QString USUAL_HOLD = QStringLiteral("usual");

// Update fetches that wait for the test to answer them. As with the real
// fetch, an answer for a receiver that has gone is dropped.
struct ScriptedFetches {
    // One request waiting for an answer; the receiver is kept in a QPointer, which turns null when
    // the receiver is destroyed, and answer checks it before calling back.
    struct Fetch {
        QString url;
        QPointer<QObject> receiver;
        UpdateCallback on_result;
    };
    std::vector<Fetch> made;
    // Counts every call to the fetcher; unlike made, answer never empties it, so it still shows
    // how many checks were started after they were answered.
    int asked = 0;

    // The returned function captures this, so these fetches must outlive the NoticeBars holding
    // it; Bench declares fetches before notices and resets notices first in its destructor.
    UpdateFetcher fetcher() {
        return [this](const QString& url, QObject* receiver, UpdateCallback on_result) {
            ++asked;
            made.push_back({url, receiver, std::move(on_result)});
        };
    }
    void answer(const std::optional<QString>& tag) {
        // Swapping first lets a callback that starts a new fetch push onto a fresh made instead of
        // the vector being walked; each waiting fetch is called at most once, all with the same
        // tag, and only while its receiver lives.
        std::vector<Fetch> waiting;
        waiting.swap(made);
        for (Fetch& fetch : waiting)
            if (fetch.receiver) fetch.on_result(tag);
    }
};

// A bare window: a column holding a stand-in for the page view, and the
// notices on it, with what they ask of the window written down.
struct Bench {
    ManualTimerQueue timers;
    FakeDefaultApp default_app;
    FakeBrowser browser;
    ScriptedFetches fetches;
    // The settings the notices read and write; start replaces it, and the tests read it afterwards
    // to see what each button wrote.
    SettingsRecord record = SettingsRecord::object();
    int saves = 0;
    // Copied inside the save callback, so a test can check that a key was already present when the
    // save happened, not only afterwards.
    SettingsRecord saved = SettingsRecord::object();    // the record at the last save
    std::vector<std::pair<QString, QString>> statuses;  // text, and hold in ms or USUAL_HOLD
    int editor_asks = 0;
    // Holds the column, the page view and every bar as children; the bars stay here even after
    // notices is reset.
    QWidget window;
    QVBoxLayout* column = nullptr;
    QWidget* page_view = nullptr;
    std::unique_ptr<NoticeBars> notices;

    Bench() {
        column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        page_view = new QWidget(&window);
        column->addWidget(page_view, 1);
        window.resize(900, 600);
        window.show();
    }
    // NoticeBars goes first, while the window and the fakes it was given pointers to still exist.
    ~Bench() { notices.reset(); }

    // Must be called once before offer or bar, since notices is null until then; the default "{}"
    // starts from an empty object, and the save callback counts saves and copies the record at
    // that moment.
    void start(const QByteArray& settings = "{}") {
        record = SettingsRecord::parse(settings.toStdString());
        NoticeServices services;
        services.timers = &timers;
        services.default_app = &default_app;
        services.browser = &browser;
        services.update_page_url = UPDATE_PAGE;
        services.fetch_update = fetches.fetcher();
        notices = std::make_unique<NoticeBars>(
            NoticePlace{&window, column, page_view}, std::move(services),
            std::make_unique<RecordNoticeSettings>(record, [this] {
                ++saves;
                saved = record;
            }));
        QObject::connect(notices.get(), &NoticeBars::status_message,
                         [this](const QString& text) { statuses.emplace_back(text, USUAL_HOLD); });
        QObject::connect(notices.get(), &NoticeBars::held_status_message,
                         [this](const QString& text, int hold_ms) {
                             statuses.emplace_back(text, QString::number(hold_ms));
                         });
        QObject::connect(notices.get(), &NoticeBars::folder_editor_wanted,
                         [this] { ++editor_asks; });
    }

    // The bars in the column from the top, by headline, then "page view".
    QStringList column_now() {
        // Any widget whose deletion was posted is removed before the column is read, so a bar that
        // has just been closed is no longer listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (int i = 0; i < column->count(); ++i) {
            QWidget* w = column->itemAt(i)->widget();
            if (w == page_view) {
                names << QStringLiteral("page view");
            } else if (auto* bar = qobject_cast<NoticeBar*>(w)) {
                names << bar->headline()->text();
            } else {
                // An unexpected widget still shows up in the comparison instead of being skipped.
                names << QStringLiteral("?");
            }
        }
        return names;
    }

    // An unknown name does nothing; "default" goes through maybe_offer_default, which may ask the
    // system, while the others show their bar directly.
    void offer(const QString& which) {
        if (which == "default") notices->maybe_offer_default();
        if (which == "folders") notices->offer_folders_hint();
        if (which == "tip") notices->offer_tip_hint();
        if (which == "update") notices->show_update_banner(NEWER_TAG);
    }

    // Null when that bar is not showing or the name is unknown.
    NoticeBar* bar(const QString& which) const {
        if (which == "default") return notices->default_bar();
        if (which == "folders") return notices->folders_bar();
        if (which == "tip") return notices->tip_bar();
        if (which == "update") return notices->update_bar();
        return nullptr;
    }
};

// Picks the first button whose text equals the caption exactly. A failed QVERIFY or QFAIL here
// only returns from this helper: the failure is recorded, but the calling test goes on running.
void click(NoticeBar* bar, const QString& caption) {
    QVERIFY(bar);
    for (QPushButton* b : bar->findChildren<QPushButton*>()) {
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + caption));
}

}  // namespace

class NoticeBarsTest : public QObject {
    Q_OBJECT
  private slots:
    // Each advance is a difference of the delay constants, so the clock reaches exactly
    // DEFAULT_OFFER_DELAY_MS, then FOLDERS_HINT_DELAY_MS, then TIP_HINT_DELAY_MS; stopping one
    // millisecond short shows each entry is due exactly at its constant, and each new bar goes
    // below the earlier ones, above the page view.
    void the_offers_come_in_order_and_once_each() {
        Bench b;
        b.start();
        b.timers.advance(DEFAULT_OFFER_DELAY_MS - 1);
        QCOMPARE(b.column_now(), QStringList{"page view"});
        QCOMPARE(b.default_app.queries, 0);
        b.timers.advance(1);
        QCOMPARE(b.column_now(), (QStringList{OFFER_HEADLINE, "page view"}));
        b.timers.advance(FOLDERS_HINT_DELAY_MS - DEFAULT_OFFER_DELAY_MS);
        QCOMPARE(b.column_now(), (QStringList{OFFER_HEADLINE, FOLDERS_HEADLINE, "page view"}));
        b.timers.advance(TIP_HINT_DELAY_MS - FOLDERS_HINT_DELAY_MS);
        QCOMPARE(b.column_now(),
                 (QStringList{OFFER_HEADLINE, FOLDERS_HEADLINE, TIP_HEADLINE, "page view"}));

        // The update check goes to the page last, and waits for its answer.
        b.timers.advance(UPDATE_CHECK_DELAY_MS - TIP_HINT_DELAY_MS - 1);
        // One millisecond before UPDATE_CHECK_DELAY_MS no fetch has started; the next millisecond
        // starts exactly one.
        QCOMPARE(b.fetches.asked, 0);
        b.timers.advance(1);
        QCOMPARE(b.fetches.asked, 1);
        QCOMPARE(b.fetches.made.front().url, UPDATE_PAGE);
        QVERIFY(b.notices->update_check_pending());

        // Nothing comes twice, and showing the bars writes nothing.
        b.timers.advance(600000);
        QCOMPARE(b.default_app.queries, 1);
        QCOMPARE(b.fetches.asked, 1);
        // Three bars, not four: the update fetch is never answered here, so no banner appears.
        QCOMPARE(int(b.window.findChildren<NoticeBar*>().size()), 3);
        QCOMPARE(b.saves, 0);
        QVERIFY(b.record.empty());
        QVERIFY(b.statuses.empty());
    }

    // Each row names a notice and the setting that once declined it for good.
    void an_offer_on_show_or_declined_is_not_made_again_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("declined");  // the settings once declined for good
        QTest::newRow("default-app offer")
            << "default" << QByteArray(R"({"never_ask_default": true})");
        QTest::newRow("folders hint") << "folders" << QByteArray(R"({"folders_hint_done": true})");
        QTest::newRow("tip") << "tip" << QByteArray(R"({"tip_hint_done": true})");
        QTest::newRow("update banner")
            << "update" << QByteArray(R"({"skip_update": "v.Crv090920261"})");
    }
    // Two separate Benches: the first offers twice and expects the same bar object back; the
    // second starts from the declined setting and expects no bar, no query and no save.
    void an_offer_on_show_or_declined_is_not_made_again() {
        QFETCH(QString, which);
        QFETCH(QByteArray, declined);
        {
            Bench b;
            b.start();
            b.offer(which);
            NoticeBar* first = b.bar(which);
            QVERIFY(first);
            b.offer(which);
            QCOMPARE(b.bar(which), first);
            QCOMPARE(int(b.window.findChildren<NoticeBar*>().size()), 1);
            // A bar on show does not even ask the system again.
            QCOMPARE(b.default_app.queries, which == "default" ? 1 : 0);
        }
        {
            Bench b;
            b.start(declined);
            b.offer(which);
            QVERIFY(!b.bar(which));
            QVERIFY(b.window.findChildren<NoticeBar*>().isEmpty());
            QCOMPARE(b.default_app.queries, 0);
            QCOMPARE(b.saves, 0);
        }
    }

    // written is the whole record expected afterwards, with "kept" added by the test; rows with no
    // saves and "{}" check that the button writes nothing at all.
    void each_button_writes_its_own_key_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("written");  // the whole record afterwards
        QTest::addColumn<int>("saves");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("status");  // with the window's usual hold; empty: none
        QTest::newRow("offer, Not Now")
            << "default"
            << "Not Now" << QByteArray("{}") << 0 << QStringList{} << "";
        QTest::newRow("offer, Don't Ask Again")
            << "default"
            << "Don't Ask Again" << QByteArray(R"({"kept": 1, "never_ask_default": true})") << 1
            << QStringList{} << "";
        QTest::newRow("folders hint, Got it")
            << "folders"
            << "Got it" << QByteArray(R"({"kept": 1, "folders_hint_done": true})") << 1
            << QStringList{} << "";
        QTest::newRow("folders hint, Set Up Folders")
            << "folders"
            << "Set Up Folders" << QByteArray(R"({"kept": 1, "folders_hint_done": true})") << 1
            << QStringList{} << "";
        QTest::newRow("tip, Got it")
            << "tip"
            << "Got it" << QByteArray(R"({"kept": 1, "tip_hint_done": true})") << 1 << QStringList{}
            << "";
        QTest::newRow("banner, Not now")
            << "update"
            << "Not now" << QByteArray("{}") << 0 << QStringList{} << "";
        QTest::newRow("banner, Skip this version")
            << "update"
            << "Skip this version" << QByteArray(R"({"kept": 1, "skip_update": "v.Crv090920261"})")
            << 1 << QStringList{} << "";
        // Opens the update page and reports it with the usual hold, but stores nothing, so the
        // banner may be offered again later.
        QTest::newRow("banner, Download now")
            << "update"
            << "Download now" << QByteArray("{}") << 0 << QStringList{UPDATE_PAGE}
            << "Opened the download page in your browser";
    }
    void each_button_writes_its_own_key() {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        QFETCH(QByteArray, written);
        QFETCH(int, saves);
        QFETCH(QStringList, opened);
        QFETCH(QString, status);
        Bench b;
        // A key unrelated to the notices is loaded first, to show that a button's write leaves
        // other keys in place.
        b.start(R"({"kept": 1})");
        b.offer(which);
        click(b.bar(which), caption);
        QVERIFY(!b.bar(which));
        QCOMPARE(b.column_now(), QStringList{"page view"});

        SettingsRecord expected = SettingsRecord::parse(written.toStdString());
        expected["kept"] = 1;  // a key of someone else's stays as it was
        // Compared as dumped text, so any stray or missing key shows up in the failure message.
        QCOMPARE(QString::fromStdString(b.record.dump()), QString::fromStdString(expected.dump()));
        QCOMPARE(b.saves, saves);
        // Saved at once, with the key in it.
        if (saves > 0) QVERIFY(b.saved == b.record);
        QCOMPARE(QStringList(b.browser.opened.begin(), b.browser.opened.end()), opened);
        if (status.isEmpty()) {
            QVERIFY(b.statuses.empty());
        } else {
            QCOMPARE(int(b.statuses.size()), 1);
            QCOMPARE(b.statuses[0].first, status);
            QCOMPARE(b.statuses[0].second, USUAL_HOLD);
        }
        QCOMPARE(b.editor_asks, caption == "Set Up Folders" ? 1 : 0);
    }

    // The handler connected here runs inside the click, because a direct connection in one thread
    // calls it at once; it records what was true at the moment the editor was asked for.
    void set_up_folders_is_stored_before_the_editor_is_asked_for() {
        Bench b;
        b.start();
        b.offer(QStringLiteral("folders"));
        bool stored = false;
        bool gone = false;
        // Connected after start's own connection, so editor_asks counts this emission as well.
        QObject::connect(b.notices.get(), &NoticeBars::folder_editor_wanted, [&] {
            stored = b.saves == 1 && b.saved.value("folders_hint_done", false);
            gone = !b.notices->folders_bar();
        });
        click(b.notices->folders_bar(), QStringLiteral("Set Up Folders"));
        QCOMPARE(b.editor_asks, 1);
        QVERIFY(stored);
        QVERIFY(gone);
    }

    void set_as_default_points_the_way_and_watches() {
        Bench b;
        b.start();
        // Reaching UPDATE_CHECK_DELAY_MS runs every start-up entry, so the default bar is showing
        // and the offer's own query has been counted.
        b.timers.advance(UPDATE_CHECK_DELAY_MS);  // every start-up entry has run
        click(b.notices->default_bar(), QStringLiteral("Set As Default"));
        QCOMPARE(b.default_app.settings_opened, 1);
        QCOMPARE(b.default_app.queries, 2);  // the offer's, and one test at once
        QCOMPARE(int(b.statuses.size()), 1);
        QCOMPARE(b.statuses[0].first,
                 QStringLiteral("In Settings: find .pdf, then choose Corvantle"));
        QCOMPARE(b.statuses[0].second, QString::number(SET_DEFAULT_STATUS_MS));
        // Exactly one timer entry is left, the watch's next test; the start-up entries have all
        // fired, and the update check waits on its fetch, not on a timer.
        QCOMPARE(b.timers.pending_delays(), std::vector<int>{DEFAULT_WATCH_INTERVAL_MS});

        // The user makes the change; the next test finds it, and the bar goes.
        b.default_app.is_default = true;
        // One interval later the third query sees the change, the bar closes with a usual-hold
        // message, and no further test is queued.
        b.timers.advance(DEFAULT_WATCH_INTERVAL_MS);
        QCOMPARE(b.default_app.queries, 3);
        QVERIFY(!b.notices->default_bar());
        QCOMPARE(int(b.statuses.size()), 2);
        QCOMPARE(b.statuses[1].first, QStringLiteral("Corvantle is now your default PDF app"));
        QCOMPARE(b.statuses[1].second, USUAL_HOLD);
        QCOMPARE(b.timers.pending(), size_t(0));
        // It is the system that remembers.
        QCOMPARE(b.saves, 0);
    }

    // answered false passes nullopt, as a failed fetch does; a skipped tag suppresses the banner
    // only when it equals the tag the page names.
    void the_update_check_offers_only_another_release_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("answered");  // false: the fetch failed
        QTest::addColumn<QString>("tag");    // what the page named
        QTest::addColumn<bool>("offered");
        QTest::newRow("another release") << QByteArray("{}") << true << NEWER_TAG << true;
        QTest::newRow("this release")
            << QByteArray("{}") << true << QString::fromLatin1(RELEASE_TAG) << false;
        QTest::newRow("no answer") << QByteArray("{}") << false << QString() << false;
        QTest::newRow("the skipped release")
            << QByteArray(R"({"skip_update": "v.Crv090920261"})") << true << NEWER_TAG << false;
        QTest::newRow("past a skipped release")
            << QByteArray(R"({"skip_update": "v.Crv070720262"})") << true << NEWER_TAG << true;
    }
    void the_update_check_offers_only_another_release() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, answered);
        QFETCH(QString, tag);
        QFETCH(bool, offered);
        Bench b;
        b.start(settings);
        b.notices->check_for_update();
        QVERIFY(b.notices->update_check_pending());
        b.fetches.answer(answered ? std::optional<QString>(tag) : std::nullopt);
        QVERIFY(!b.notices->update_check_pending());
        // Handed over through the window's timer queue, never shown from
        // inside the network's callback.
        QVERIFY(!b.notices->update_bar());
        // An advance of zero runs only the entries due now; the banner appears only here, after
        // the callback has returned.
        b.timers.advance(0);
        QCOMPARE(bool(b.notices->update_bar()), offered);
        if (offered) {
            QCOMPARE(b.notices->update_bar()->headline()->text(), UPDATE_HEADLINE);
            QCOMPARE(b.notices->update_version(), NEWER_TAG);
        }
        QCOMPARE(b.saves, 0);
    }

    // Builds up every kind of pending work, destroys NoticeBars, then sends late answers and
    // clicks to show that none of them reach the notices or the settings.
    void nothing_reaches_the_notices_once_gone() {
        Bench b;
        b.start();
        b.timers.advance(TIP_HINT_DELAY_MS);
        QCOMPARE(int(b.window.findChildren<NoticeBar*>().size()), 3);
        b.timers.advance(UPDATE_CHECK_DELAY_MS - TIP_HINT_DELAY_MS);
        QCOMPARE(b.fetches.made.size(), size_t(1));
        // A watch under way: a test waiting for its answer, and one waiting
        // for its time.
        click(b.notices->default_bar(), QStringLiteral("Set As Default"));
        // With defer set, the fake holds the next query until answer_deferred is called, so the
        // watch started here is left waiting for its answer.
        b.default_app.defer = true;
        b.notices->watch_for_default(1);
        QCOMPARE(b.default_app.deferred.size(), size_t(1));
        QVERIFY(b.timers.pending() > 0);
        // Copied so the later comparison proves no message arrives after the reset.
        const auto statuses = b.statuses;
        const int queries = b.default_app.queries;

        // Only NoticeBars is destroyed; the bars remain children of the window.
        b.notices.reset();
        // Its timer entries went with it.
        QCOMPARE(b.timers.pending(), size_t(0));
        // Late answers are dropped.
        b.default_app.answer_deferred(false);
        b.fetches.answer(NEWER_TAG);
        // Far past the watch interval, to show that no timer entry fires and no query is made.
        b.timers.advance(600000);
        QCOMPARE(b.default_app.queries, queries);
        // The bars stay with the window, and their buttons do nothing now.
        const QList<NoticeBar*> bars = b.window.findChildren<NoticeBar*>();
        QCOMPARE(int(bars.size()), 3);
        // Every button on every remaining bar is clicked; the checks that follow expect no bar to
        // close, no message, no write and no new request.
        for (NoticeBar* bar : bars) {
            for (QPushButton* button : bar->findChildren<QPushButton*>())
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(int(b.window.findChildren<NoticeBar*>().size()), 3);
        QVERIFY(b.statuses == statuses);
        QCOMPARE(b.saves, 0);
        QVERIFY(b.record.empty());
        QCOMPARE(b.editor_asks, 0);
        // Still 1, from the click made before the reset.
        QCOMPARE(b.default_app.settings_opened, 1);
        QVERIFY(b.browser.opened.empty());
    }
};

// Creates the application object and runs each private slot as a test, using the _data functions
// as their rows; the moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(NoticeBarsTest)
#include "notice_bars_test.moc"

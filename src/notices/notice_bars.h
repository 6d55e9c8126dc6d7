#pragma once
// The notice bars under the toolbar and the update check: the offer to make
// the program the default PDF app, with its watch for the change, the two
// first-run hints, and the banner that offers another release. None of them
// blocks anything; the program works the same without them.
//
// The window hands over where the bars go, the services they use and the
// settings keys they keep; what only the window can do (the status line,
// the folder editor) it is asked for through signals.
//
// Threading: the window's thread. Lifetime: the window, its column and the
// page view outlive this object, and the bars are the window's children.
// Nothing started here reaches this object once it has gone: its timer
// entries are cancelled, late answers and fetch results are dropped, and
// the bars' buttons lose their connection to it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notices/notice_settings.h"
#include "notices/notices.h"
#include "notices/update_fetch.h"
#include "platform/timer_queue.h"

class QVBoxLayout;
class QWidget;

namespace lumbrel {

class Browser;
class DefaultApp;
class NoticeBar;

// Where the bars stand: in `column`, directly above `page_view`, below the
// toolbar and the bars already on show. The keyboard focus arriving
// anywhere in `window` asks once more whether the program is now the
// default.
struct NoticePlace {
    QWidget* window = nullptr;
    QVBoxLayout* column = nullptr;
    QWidget* page_view = nullptr;
};

// Fetches the update page once and reports the tag it names, as
// fetch_update_tag does: on `receiver`'s thread, never after the receiver
// has gone.
using UpdateFetcher =
    std::function<void(const QString& url, QObject* receiver, UpdateCallback on_result)>;

struct NoticeServices {
    TimerQueue* timers = nullptr;       // required
    DefaultApp* default_app = nullptr;  // none: no default-app offer
    Browser* browser = nullptr;         // none: "Download now" opens nothing
    QString update_page_url;
    UpdateFetcher fetch_update;  // none: fetch_update_tag, over the network
};

class NoticeBars : public QObject {
    Q_OBJECT
  public:
    // Schedules the offers and the update check (notices.h) from now on.
    NoticeBars(const NoticePlace& place, NoticeServices services,
               std::unique_ptr<NoticeSettings> settings);
    ~NoticeBars() override;
    NoticeBars(const NoticeBars&) = delete;
    NoticeBars& operator=(const NoticeBars&) = delete;

    // What the start-up timers run. Each offer comes at most once at a
    // time, and never again once declined for good.
    void maybe_offer_default();
    void offer_folders_hint();
    void offer_tip_hint();
    void check_for_update();
    // The document shown has a form with scripts this program does not run
    // (FORM_SCRIPTS_TEXT); one bar at a time, closed with its document.
    void show_form_scripts_notice();
    void close_form_scripts_notice();
    QWidget* form_scripts_bar() const { return form_bar_; }
    // Offers `tag` unless a banner is on show, or it is this release or the
    // one the user skipped.
    void show_update_banner(const QString& tag);
    // Asks whether the program has become the default, while the offer is
    // on show; when not, asks again every few seconds, `tries` more times.
    void watch_for_default(int tries = DEFAULT_WATCH_TRIES);

    // The bars on show; none once dismissed.
    NoticeBar* default_bar() const;
    NoticeBar* folders_bar() const;
    NoticeBar* tip_bar() const;
    NoticeBar* update_bar() const;
    // The release the banner offers (the last one offered this run).
    QString update_version() const { return update_version_; }
    // An update check is waiting for the network.
    bool update_check_pending() const { return update_checks_ > 0; }

  signals:
    // Text for the status line, for the window's usual time, or for
    // `hold_ms`.
    void status_message(const QString& text);
    void held_status_message(const QString& text, int hold_ms);
    // The user asked to set up the favourite folders.
    void folder_editor_wanted();

  private:
    // Runs `work` after `delay_ms` on the window's timer queue, unless this
    // object has gone by then.
    void after(int delay_ms, std::function<void()> work);
    // A button on `bar` that runs `action` of this object.
    void add_action(NoticeBar* bar, const QString& text, void (NoticeBars::*action)(),
                    bool primary = false);
    void insert(NoticeBar* bar);

    void show_default_offer(const std::vector<QPointer<QWidget>>& earlier);
    void go_set_default();
    void made_default(const std::optional<std::string>& failure);
    void heard_default(bool is_default, int tries);
    void dismiss_default_bar();
    void never_ask_default();
    void go_setup_folders();
    void dismiss_folders_bar();
    void dismiss_tip_bar();
    void heard_update(const std::optional<QString>& tag);
    void go_update();
    void dismiss_update_bar();
    void skip_update();

    NoticePlace place_;
    NoticeServices services_;
    std::unique_ptr<NoticeSettings> settings_;
    std::set<TimerQueue::Handle> pending_;  // cancelled when this object goes
    QPointer<QWidget> default_bar_;
    QPointer<QWidget> folders_bar_;
    QPointer<QWidget> tip_bar_;
    QPointer<QWidget> form_bar_;
    QPointer<QWidget> update_bar_;
    QString update_version_;
    int update_checks_ = 0;
};

}  // namespace lumbrel

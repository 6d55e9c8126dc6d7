// The notice bars under the toolbar: the offer to become the default PDF
// app, with its watch for the change, and the two first-run hints. The
// update banner is in update_banner.cpp.
#include "notices/notice_bars.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "app/icons.h"
#include "notices/default_app.h"
#include "notices/notice_bar.h"

namespace lumbrel {

NoticeBars::NoticeBars(const NoticePlace& place, NoticeServices services,
                       std::unique_ptr<NoticeSettings> settings)
    : place_(place), services_(std::move(services)), settings_(std::move(settings)) {
    if (!services_.fetch_update) {
        services_.fetch_update = [](const QString& url, QObject* receiver,
                                    UpdateCallback on_result) {
            fetch_update_tag(url, receiver, std::move(on_result));
        };
    }

    after(DEFAULT_OFFER_DELAY_MS, [this] { maybe_offer_default(); });
    after(FOLDERS_HINT_DELAY_MS, [this] { offer_folders_hint(); });
    after(TIP_HINT_DELAY_MS, [this] { offer_tip_hint(); });
    after(UPDATE_CHECK_DELAY_MS, [this] { check_for_update(); });

    // The keyboard focus arriving anywhere in the main window, in particular
    // when the user comes back from another program, runs one more test of
    // the default app, without further polling.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* window = place_.window;
        if (now && window && (now == window || window->isAncestorOf(now))) watch_for_default(0);
    });
}

NoticeBars::~NoticeBars() {
    for (TimerQueue::Handle handle : pending_) services_.timers->cancel(handle);
}

void NoticeBars::after(int delay_ms, std::function<void()> work) {
    // The entry learns its own handle once scheduled, to strike it off when
    // it runs.
    auto handle = std::make_shared<TimerQueue::Handle>(0);
    *handle = services_.timers->schedule(delay_ms, [this, handle, work = std::move(work)] {
        pending_.erase(*handle);
        work();
    });
    pending_.insert(*handle);
}

void NoticeBars::add_action(NoticeBar* bar, const QString& text, void (NoticeBars::*action)(),
                            bool primary) {
    // Tied to this object, not to the bar: a bar outliving it does nothing.
    connect(bar->add_button(text, nullptr, primary), &QPushButton::clicked, this, action);
}

void NoticeBars::insert(NoticeBar* bar) {
    insert_notice_bar(place_.column, place_.page_view, bar);
}

NoticeBar* NoticeBars::default_bar() const {
    return qobject_cast<NoticeBar*>(default_bar_.data());
}

NoticeBar* NoticeBars::folders_bar() const {
    return qobject_cast<NoticeBar*>(folders_bar_.data());
}

NoticeBar* NoticeBars::tip_bar() const {
    return qobject_cast<NoticeBar*>(tip_bar_.data());
}

NoticeBar* NoticeBars::update_bar() const {
    return qobject_cast<NoticeBar*>(update_bar_.data());
}

// --- the default-app offer ---

void NoticeBars::maybe_offer_default() {
    if (settings_->is_set(NoticeFlag::NeverAskDefault)) return;
    if (default_bar_) return;
    // Without a way to ask there is nothing to offer.
    if (!services_.default_app) return;
    // The answer may take a moment (xdg-mime on Linux): the bar then takes
    // the place it would have had, above the bars that came meanwhile.
    const std::vector<QPointer<QWidget>> earlier = notice_bars_in(place_.column);
    const QPointer<NoticeBars> self(this);
    services_.default_app->query_default([self, earlier](bool is_default) {
        if (self && !is_default) self->show_default_offer(earlier);
    });
}

void NoticeBars::show_default_offer(const std::vector<QPointer<QWidget>>& earlier) {
    // The answer may come late: an offer shown or declined meanwhile wins.
    if (default_bar_ || settings_->is_set(NoticeFlag::NeverAskDefault)) return;
    // Where the program can make itself the default, one click does it;
    // on Windows only the user can, in the screen the button opens.
    const QString detail =
        services_.default_app->can_make_default()
            ? QStringLiteral("One click makes Corvantle the app that opens your PDF files.")
            : QStringLiteral(
                  "Windows only lets you set this yourself - this opens the right screen.");
    auto* offer = new NoticeBar(place_.window, DEFAULT_BAR_LOOK,
                                QStringLiteral("Open PDFs with Corvantle every time?"), detail);
    add_action(offer, QStringLiteral("Set As Default"), &NoticeBars::go_set_default, true);
    add_action(offer, QStringLiteral("Not Now"), &NoticeBars::dismiss_default_bar);
    add_action(offer, QStringLiteral("Don't Ask Again"), &NoticeBars::never_ask_default);
    default_bar_ = offer;
    insert_notice_bar_among(place_.column, place_.page_view, offer, earlier);
}

void NoticeBars::go_set_default() {
    if (!services_.default_app) return;
    if (services_.default_app->can_make_default()) {
        // The program tells the desktop itself; the outcome shows in the
        // status line, and the bar goes once it worked.
        const QPointer<NoticeBars> self(this);
        services_.default_app->make_default([self](const DefaultApp::Outcome& failure) {
            if (self) self->made_default(failure);
        });
        return;
    }
    // When no settings screen could be opened the click ends here: no
    // status, no watch, and the bar stays.
    if (!services_.default_app->open_default_apps_settings()) return;
    emit held_status_message(QStringLiteral("In Settings: find .pdf, then choose Corvantle"),
                             SET_DEFAULT_STATUS_MS);
    watch_for_default(DEFAULT_WATCH_TRIES);
}

void NoticeBars::made_default(const std::optional<std::string>& failure) {
    if (failure) {
        emit held_status_message(QStringLiteral("Could not make Corvantle your PDF viewer: %1")
                                     .arg(QString::fromStdString(*failure)),
                                 SET_DEFAULT_STATUS_MS);
        return;
    }
    dismiss_default_bar();
    emit status_message(QStringLiteral("Corvantle is now your PDF viewer"));
}

// Every chain tests the bar first, so several chains may run side by side
// and only the first to see the change acts on it. The answer may come
// later than the question: the bar is tested again then.
void NoticeBars::watch_for_default(int tries) {
    if (!default_bar_ || !services_.default_app) return;
    const QPointer<NoticeBars> self(this);
    services_.default_app->query_default([self, tries](bool is_default) {
        if (self) self->heard_default(is_default, tries);
    });
}

void NoticeBars::heard_default(bool is_default, int tries) {
    if (!default_bar_) return;
    if (is_default) {
        dismiss_default_bar();
        emit status_message(QStringLiteral("Corvantle is now your default PDF app"));
        return;
    }
    if (tries > 0)
        after(DEFAULT_WATCH_INTERVAL_MS, [this, tries] { watch_for_default(tries - 1); });
}

void NoticeBars::dismiss_default_bar() {
    remove_notice_bar(place_.column, default_bar_);
}

void NoticeBars::never_ask_default() {
    settings_->set(NoticeFlag::NeverAskDefault);
    settings_->save();
    dismiss_default_bar();
}

// --- the first-run hints ---

void NoticeBars::offer_folders_hint() {
    if (settings_->is_set(NoticeFlag::FoldersHintDone) || folders_bar_) return;
    auto* hint = new NoticeBar(place_.window, FOLDERS_BAR_LOOK,
                               QStringLiteral("Set up your favourite folders"),
                               QStringLiteral("Pin the folders you use most, then save to or "
                                              "open from them in one click."));
    add_action(hint, QStringLiteral("Set Up Folders"), &NoticeBars::go_setup_folders, true);
    add_action(hint, QStringLiteral("Got it"), &NoticeBars::dismiss_folders_bar);
    folders_bar_ = hint;
    insert(hint);
}

void NoticeBars::go_setup_folders() {
    // Dismissed for good first: the hint stays gone even when the editor is
    // then cancelled.
    dismiss_folders_bar();
    emit folder_editor_wanted();
}

void NoticeBars::dismiss_folders_bar() {
    settings_->set(NoticeFlag::FoldersHintDone);
    settings_->save();
    remove_notice_bar(place_.column, folders_bar_);
}

void NoticeBars::offer_tip_hint() {
    if (settings_->is_set(NoticeFlag::TipHintDone) || tip_bar_) return;
    auto* tip =
        new NoticeBar(place_.window, TIP_BAR_LOOK, QStringLiteral("Tip:"),
                      QString::fromLatin1(TIP_TEXT), TIP_HEADLINE_RIGHT, symbol_icon(Symbol::Tip));
    add_action(tip, QStringLiteral("Got it"), &NoticeBars::dismiss_tip_bar);
    tip_bar_ = tip;
    insert(tip);
}

void NoticeBars::dismiss_tip_bar() {
    settings_->set(NoticeFlag::TipHintDone);
    settings_->save();
    remove_notice_bar(place_.column, tip_bar_);
}

void NoticeBars::show_form_scripts_notice() {
    close_form_scripts_notice();
    auto* bar = new NoticeBar(place_.window, TIP_BAR_LOOK, QString(),
                              QString::fromLatin1(FORM_SCRIPTS_TEXT), TIP_HEADLINE_RIGHT,
                              symbol_icon(Symbol::Tip));
    add_action(bar, QStringLiteral("Got it"), &NoticeBars::close_form_scripts_notice);
    form_bar_ = bar;
    insert(bar);
}

void NoticeBars::close_form_scripts_notice() {
    if (form_bar_) remove_notice_bar(place_.column, form_bar_);
}

}  // namespace lumbrel

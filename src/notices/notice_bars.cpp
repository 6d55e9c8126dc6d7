// The notice bars under the toolbar: the offer to become the default PDF
// app, with its watch for the change, and the two first-run hints. None of
// them blocks anything; the program works the same without them.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "app/icons.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "notices/notice_bar.h"
#include "notices/notices.h"

namespace lumbrel {

void PdfViewer::_schedule_notices() {
    // The viewer's own QObject: the update check's results and the focus
    // hook are tied to it, so nothing reaches a viewer that has gone.
    if (!_update_receiver) _update_receiver = std::make_unique<QObject>();

    services.timers->schedule(DEFAULT_OFFER_DELAY_MS, [this] { maybe_offer_default(); });
    services.timers->schedule(FOLDERS_HINT_DELAY_MS, [this] { offer_folders_hint(); });
    services.timers->schedule(TIP_HINT_DELAY_MS, [this] { offer_tip_hint(); });
    services.timers->schedule(UPDATE_CHECK_DELAY_MS, [this] { check_for_update(); });

    // The keyboard focus arriving anywhere in the main window, in particular
    // when the user comes back from another program, runs one more test of
    // the default app, without further polling.
    QObject::connect(qApp, &QApplication::focusChanged, _update_receiver.get(),
                     [this](QWidget*, QWidget* now) {
                         if (now && (now == root || root->isAncestorOf(now))) _watch_for_default(0);
                     });
}

// --- the default-app offer ---

void PdfViewer::maybe_offer_default() {
    if (setting_is_set(settings, "never_ask_default")) return;
    if (_default_bar) return;
    // Without a way to ask there is nothing to offer.
    if (!services.default_app) return;
    const std::weak_ptr<int> alive = _alive;
    // The answer may take a moment (xdg-mime on Linux): the bar then takes
    // the place it would have had, above the bars that came meanwhile.
    const std::vector<QPointer<QWidget>> earlier = notice_bars_in(_column);
    services.default_app->query_default([this, alive, earlier](bool is_default) {
        if (alive.expired() || is_default) return;
        // The answer may come late: an offer shown or declined meanwhile wins.
        if (_default_bar || setting_is_set(settings, "never_ask_default")) return;
        // Where the program can make itself the default, one click does it;
        // on Windows only the user can, in the screen the button opens.
        const QString detail =
            services.default_app->can_make_default()
                ? QStringLiteral("One click makes Corvantle the app that opens your PDF files.")
                : QStringLiteral("Windows only lets you set this yourself - this opens the right screen.");
        auto* offer = new NoticeBar(root, DEFAULT_BAR_LOOK,
                                    QStringLiteral("Open PDFs with Corvantle every time?"), detail);
        offer->add_button(
            QStringLiteral("Set As Default"), [this] { _go_set_default(); }, true);
        offer->add_button(QStringLiteral("Not Now"), [this] { _dismiss_default_bar(); });
        offer->add_button(QStringLiteral("Don't Ask Again"), [this] { _never_ask_default(); });
        _default_bar = offer;
        insert_notice_bar_among(_column, document_area, offer, earlier);
    });
}

void PdfViewer::_go_set_default() {
    if (!services.default_app) return;
    if (services.default_app->can_make_default()) {
        // The program tells the desktop itself; the outcome shows in the
        // status line, and the bar goes once it worked.
        const std::weak_ptr<int> alive = _alive;
        services.default_app->make_default([this, alive](const DefaultApp::Outcome& failure) {
            if (alive.expired()) return;
            if (failure) {
                set_status(QStringLiteral("Could not make Corvantle your PDF viewer: %1")
                               .arg(QString::fromStdString(*failure)),
                           SET_DEFAULT_STATUS_MS);
                return;
            }
            _dismiss_default_bar();
            set_status(QStringLiteral("Corvantle is now your PDF viewer"));
        });
        return;
    }
    // When no settings screen could be opened the click ends here: no
    // status, no watch, and the bar stays.
    if (!services.default_app->open_default_apps_settings()) return;
    set_status(QStringLiteral("In Settings: find .pdf, then choose Corvantle"),
               SET_DEFAULT_STATUS_MS);
    _watch_for_default(DEFAULT_WATCH_TRIES);
}

// Every chain tests the bar first, so several chains may run side by side
// and only the first to see the change acts on it. The answer may come
// later than the question: the bar is tested again then.
void PdfViewer::_watch_for_default(int tries) {
    if (!_default_bar || !services.default_app) return;
    const std::weak_ptr<int> alive = _alive;
    services.default_app->query_default([this, alive, tries](bool is_default) {
        if (alive.expired() || !_default_bar) return;
        if (is_default) {
            _dismiss_default_bar();
            set_status(QStringLiteral("Corvantle is now your default PDF app"));
            return;
        }
        if (tries > 0)
            services.timers->schedule(DEFAULT_WATCH_INTERVAL_MS,
                                      [this, tries] { _watch_for_default(tries - 1); });
    });
}

void PdfViewer::_dismiss_default_bar() {
    remove_notice_bar(_column, _default_bar);
}

void PdfViewer::_never_ask_default() {
    settings["never_ask_default"] = true;
    save_settings_now();
    _dismiss_default_bar();
}

// --- the first-run hints ---

void PdfViewer::offer_folders_hint() {
    if (setting_is_set(settings, "folders_hint_done") || _folders_bar) return;
    auto* hint =
        new NoticeBar(root, FOLDERS_BAR_LOOK, QStringLiteral("Set up your favourite folders"),
                      QStringLiteral("Pin the folders you use most, then save to or "
                                     "open from them in one click."));
    hint->add_button(
        QStringLiteral("Set Up Folders"), [this] { _go_setup_folders(); }, true);
    hint->add_button(QStringLiteral("Got it"), [this] { _dismiss_folders_bar(); });
    _folders_bar = hint;
    insert_notice_bar(_column, document_area, hint);
}

void PdfViewer::_go_setup_folders() {
    // Dismissed for good first: the hint stays gone even when the editor is
    // then cancelled.
    _dismiss_folders_bar();
    edit_destinations();
}

void PdfViewer::_dismiss_folders_bar() {
    settings["folders_hint_done"] = true;
    save_settings_now();
    remove_notice_bar(_column, _folders_bar);
}

void PdfViewer::offer_tip_hint() {
    if (setting_is_set(settings, "tip_hint_done") || _tip_bar) return;
    auto* tip = new NoticeBar(root, TIP_BAR_LOOK, QStringLiteral("Tip:"),
                              QStringLiteral("Drag the Desktop icon onto your taskbar for quick, "
                                             "one-click access."),
                              TIP_HEADLINE_RIGHT, symbol_icon(Symbol::Tip));
    tip->add_button(QStringLiteral("Got it"), [this] { _dismiss_tip_bar(); });
    _tip_bar = tip;
    insert_notice_bar(_column, document_area, tip);
}

void PdfViewer::_dismiss_tip_bar() {
    settings["tip_hint_done"] = true;
    save_settings_now();
    remove_notice_bar(_column, _tip_bar);
}

}  // namespace lumbrel

#include "fake_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <algorithm>

namespace lumbrel::testing {

std::optional<QString> ScriptedDialogs::open_file(QWidget*, const QString& title,
                                                  const QString& start_dir,
                                                  const QStringList& filters) {
    // Recorded before the script is checked, so even a cancelled dialog shows up in open_requests.
    open_requests.push_back({title, start_dir, filters});
    if (open_answers.empty()) return std::nullopt;
    std::optional<QString> answer = open_answers.front();
    open_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::ask_password(QWidget*, const QString& title,
                                                     const QString& message) {
    // Only the latest title is kept, while every prompt text accumulates in password_prompts.
    last_password_title = title;
    password_prompts.push_back(message);
    if (password_answers.empty()) return std::nullopt;
    std::optional<QString> answer = password_answers.front();
    password_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::save_file(
    QWidget*, const QString& title, const QString& start_dir, const QString& initial_name,
    const QString& default_suffix, const QStringList& filters, const QString& own_file) {
    save_requests.push_back({title, start_dir, initial_name, default_suffix, filters, own_file});
    // Same rule through next(): the front answer is removed, or nullopt once the script is empty.
    return next(save_answers);
}

std::optional<QString> ScriptedDialogs::choose_folder(QWidget*, const QString& title,
                                                      const QString& start_dir) {
    folder_requests.push_back({title, start_dir});
    return next(folder_answers);
}

std::optional<QColor> ScriptedDialogs::choose_colour(QWidget*, const QString& title,
                                                     const QColor& initial) {
    // The initial colour is kept as its name() string, such as "#ff0000", in the request's detail.
    colour_requests.push_back({title, initial.name()});
    return next(colour_answers);
}

Dialogs::Answer ScriptedDialogs::ask_yes_no_cancel(QWidget*, const QString& title,
                                                   const QString& text) {
    questions.push_back({title, text});
    // With no scripted answer the question counts as cancelled, as with ask_save_changes and
    // ask_ok_cancel (false).
    if (yes_no_cancel_answers.empty()) return Answer::Cancel;
    const Answer answer = yes_no_cancel_answers.front();
    yes_no_cancel_answers.pop_front();
    return answer;
}

Dialogs::SaveChoice ScriptedDialogs::ask_save_changes(QWidget*, const QString& title,
                                                      const QString& text) {
    questions.push_back({title, text});
    if (save_changes_answers.empty()) return SaveChoice::Cancel;
    const SaveChoice answer = save_changes_answers.front();
    save_changes_answers.pop_front();
    return answer;
}

bool ScriptedDialogs::ask_ok_cancel(QWidget*, const QString& title, const QString& text) {
    questions.push_back({title, text});
    if (ok_cancel_answers.empty()) return false;
    const bool answer = ok_cancel_answers.front();
    ok_cancel_answers.pop_front();
    return answer;
}

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text) {
    messages.push_back({QStringLiteral("warning"), title, text});
}

void ScriptedDialogs::error(QWidget*, const QString& title, const QString& text) {
    messages.push_back({QStringLiteral("error"), title, text});
}

TimerQueue::Handle ManualTimerQueue::schedule(int delay_ms, std::function<void()> work) {
    // Handles rise from 1, so the map's order is scheduling order; advance() relies on that to
    // break ties.
    const Handle handle = next_++;
    // A negative delay is clamped to 0, so an entry is never due before the moment it was
    // scheduled.
    entries_[handle] = {now_ + std::max(0, delay_ms), std::move(work)};
    return handle;
}

void ManualTimerQueue::cancel(Handle handle) {
    entries_.erase(handle);
}

void ManualTimerQueue::cancel_all() {
    entries_.clear();
}

void ManualTimerQueue::advance(int ms) {
    const int until = now_ + ms;
    for (;;) {
        // The earliest due entry; among equals the one scheduled first.
        auto next = entries_.end();
        // The map is scanned afresh each round because work may schedule or cancel entries; the
        // strict < keeps the first-scheduled entry among equal due times. Example: at 0,
        // advance(100) runs an entry due at 50 that schedules 30 ms more (due 80), and that one
        // runs in the same call.
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.due <= until &&
                (next == entries_.end() || it->second.due < next->second.due))
                next = it;
        if (next == entries_.end()) break;
        // While work runs, now() reads its due time, so delays scheduled from inside it count from
        // that moment.
        now_ = std::max(now_, next->second.due);
        // Moved out and erased before running, so the work can cancel or reschedule without
        // touching its own entry.
        std::function<void()> work = std::move(next->second.work);
        entries_.erase(next);
        work();
    }
    // The clock ends at the requested time even when nothing was due.
    now_ = until;
}

std::vector<int> ManualTimerQueue::pending_delays() const {
    std::vector<int> delays;
    // Delays are relative to the current clock and sorted, since the map is ordered by handle
    // rather than by due time.
    for (const auto& [handle, entry] : entries_) delays.push_back(entry.due - now_);
    std::sort(delays.begin(), delays.end());
    return delays;
}

bool FakeBrowser::open_url(const QString& url, QString* reason) {
    if (!accept) {
        // The refusal text is written only when the caller passed somewhere to put it.
        if (reason) *reason = refusal;
        return false;
    }
    opened.push_back(url);
    return true;
}

std::optional<PrintDialogResult> ScriptedPrintDialog::choose(QWidget*, QPrinter& printer,
                                                             int page_count) {
    offered.push_back(page_count);
    // The layout is applied before the script is read, so the printer has Letter paper and the
    // margins even when the dialog is cancelled.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), orientation,
                                      QMarginsF(margin, margin, margin, margin),
                                      QPageLayout::Point));
    if (answers.empty()) return std::nullopt;
    std::optional<PrintDialogResult> answer = answers.front();
    answers.pop_front();
    return answer;
}

PrintDialogResult print_to_file(const QString& file, int first, int last) {
    PrintDialogResult result;
    result.first = first;
    result.last = last;
    result.output_file = file;
    return result;
}

TestEnv::TestEnv() {
    // Both folders exist before any service path derived from them is used.
    QDir().mkpath(home());
    QDir().mkpath(appdata());
    services.dialogs = &dialogs;
    services.timers = &timers;
    services.browser = &browser;
    services.clock = &clock;
    services.fonts = &fonts;
    services.default_app = &default_app;
    services.printing = &printing;
    services.engine = engine;
    services.settings_paths = settings_paths_under(appdata());
    services.home = home();
    services.asset_dir = dir.filePath(QStringLiteral("program"));  // no artwork unless installed
    QDir().mkpath(services.asset_dir);
    services.website_url = QStringLiteral("https://corvantle.example.com/");
    services.update_page_url = QStringLiteral("http://127.0.0.1:1/corvantle-tools/lumbrel");
}

void TestEnv::install_assets() const {
    const QDir source(QStringLiteral(LUMBREL_ASSET_SOURCE));
    QDir().mkpath(QDir(services.asset_dir).filePath(QStringLiteral("assets")));
    for (const char* name : {"assets/wordmark.png", "assets/mascot.png", "pdfviewer.ico"}) {
        // The source folder is flat: "assets/wordmark.png" is copied from the file named
        // "wordmark.png" there to assets/wordmark.png under the asset folder.
        const QString from = source.filePath(QString::fromLatin1(name).section('/', -1));
        QFile::copy(from, QDir(services.asset_dir).filePath(QString::fromLatin1(name)));
    }
}

QString TestEnv::put_file(const QString& name, const QByteArray& bytes) const {
    const QString path = QDir(home()).filePath(name);
    // Parent folders are made first, so a name such as "sub/a.pdf" works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

}  // namespace lumbrel::testing

#include "fake_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace lumbrel::testing {

std::optional<QString> ScriptedDialogs::open_file(QWidget*, const QString& title,
                                                  const QString& start_dir,
                                                  const QStringList& filters) {
    open_requests.push_back({title, start_dir, filters});
    if (open_answers.empty()) return std::nullopt;
    std::optional<QString> answer = open_answers.front();
    open_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::ask_password(QWidget*, const QString& title,
                                                     const QString& message) {
    last_password_title = title;
    password_prompts.push_back(message);
    if (password_answers.empty()) return std::nullopt;
    std::optional<QString> answer = password_answers.front();
    password_answers.pop_front();
    return answer;
}

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text) {
    messages.push_back({QStringLiteral("warning"), title, text});
}

void ScriptedDialogs::error(QWidget*, const QString& title, const QString& text) {
    messages.push_back({QStringLiteral("error"), title, text});
}

TimerQueue::Handle ManualTimerQueue::schedule(int delay_ms, std::function<void()> work) {
    const Handle handle = next_++;
    entries_[handle] = {now_ + std::max(0, delay_ms), std::move(work)};
    return handle;
}

void ManualTimerQueue::cancel(Handle handle) { entries_.erase(handle); }

void ManualTimerQueue::cancel_all() { entries_.clear(); }

void ManualTimerQueue::advance(int ms) {
    const int until = now_ + ms;
    for (;;) {
        // The earliest due entry; among equals the one scheduled first.
        auto next = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.due <= until && (next == entries_.end() || it->second.due < next->second.due))
                next = it;
        if (next == entries_.end()) break;
        now_ = std::max(now_, next->second.due);
        std::function<void()> work = std::move(next->second.work);
        entries_.erase(next);
        work();
    }
    now_ = until;
}

std::vector<int> ManualTimerQueue::pending_delays() const {
    std::vector<int> delays;
    for (const auto& [handle, entry] : entries_) delays.push_back(entry.due - now_);
    std::sort(delays.begin(), delays.end());
    return delays;
}

bool FakeBrowser::open_url(const QString& url, QString* reason) {
    if (!accept) {
        if (reason) *reason = refusal;
        return false;
    }
    opened.push_back(url);
    return true;
}

TestEnv::TestEnv() {
    QDir().mkpath(home());
    QDir().mkpath(appdata());
    services.dialogs = &dialogs;
    services.timers = &timers;
    services.browser = &browser;
    services.clock = &clock;
    services.settings_paths = settings_paths_under(appdata());
    services.home = home();
    services.website_url = QStringLiteral("https://corvantle.example.com/");
    services.update_page_url = QStringLiteral("http://127.0.0.1:1/corvantle-tools/lumbrel");
}

QString TestEnv::put_file(const QString& name, const QByteArray& bytes) const {
    const QString path = QDir(home()).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

}  // namespace lumbrel::testing

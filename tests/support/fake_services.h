#pragma once
// Scripted stand-ins for everything the viewer asks of the world: dialogs
// that answer from a script and record what they were shown, a timer queue
// whose clock the test moves, a browser and a clock.

#include <QDateTime>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <QPageLayout>
#include <memory>

#include "app/services.h"
#include "engine/engine_launcher.h"
#include "engine_fixture.h"
#include "printing/printing.h"
#include "printing/process_print_engine.h"

namespace lumbrel::testing {

class ScriptedDialogs : public Dialogs {
  public:
    struct Message {
        QString kind;  // "warning" or "error"
        QString title;
        QString text;
    };
    struct OpenRequest {
        QString title;
        QString start_dir;
        QStringList filters;
    };

    struct SaveRequest {
        QString title;
        QString start_dir;
        QString initial_name;
        QString default_suffix;
        QStringList filters;
        QString own_file;
    };
    struct Request {  // folder choosers, colour choosers and questions
        QString title;
        QString detail;  // first folder, first colour, or the question's text
    };

    // Answers in order; when a script runs out, the dialog is cancelled.
    std::deque<std::optional<QString>> open_answers;
    std::deque<std::optional<QString>> password_answers;
    std::deque<std::optional<QString>> save_answers;
    std::deque<std::optional<QString>> folder_answers;
    std::deque<std::optional<QColor>> colour_answers;
    std::deque<Answer> yes_no_cancel_answers;
    std::deque<bool> ok_cancel_answers;
    std::deque<SaveChoice> save_changes_answers;

    std::vector<SaveRequest> save_requests;
    std::vector<Request> folder_requests;
    std::vector<Request> colour_requests;
    std::vector<Request> questions;  // also the unsaved-changes questions

    std::vector<OpenRequest> open_requests;
    std::vector<QString> password_prompts;  // the prompt texts shown
    QString last_password_title;
    std::vector<Message> messages;
    QStringList favourites;  // as the viewer last offered them

    std::optional<QString> open_file(QWidget*, const QString& title, const QString& start_dir,
                                     const QStringList& filters) override;
    std::optional<QString> ask_password(QWidget*, const QString& title,
                                        const QString& message) override;
    std::optional<QString> save_file(QWidget*, const QString& title, const QString& start_dir,
                                     const QString& initial_name, const QString& default_suffix,
                                     const QStringList& filters, const QString& own_file) override;
    std::optional<QString> choose_folder(QWidget*, const QString& title,
                                         const QString& start_dir) override;
    std::optional<QColor> choose_colour(QWidget*, const QString& title,
                                        const QColor& initial) override;
    Answer ask_yes_no_cancel(QWidget*, const QString& title, const QString& text) override;
    SaveChoice ask_save_changes(QWidget*, const QString& title, const QString& text) override;
    bool ask_ok_cancel(QWidget*, const QString& title, const QString& text) override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    void set_favourite_folders(const QStringList& folders) override { favourites = folders; }
    void error(QWidget*, const QString& title, const QString& text) override;

  private:
    template <typename T>
    static std::optional<T> next(std::deque<std::optional<T>>& script) {
        if (script.empty()) return std::nullopt;
        std::optional<T> answer = script.front();
        script.pop_front();
        return answer;
    }
};

// Entries run only when the test moves the clock with advance().
class ManualTimerQueue : public TimerQueue {
  public:
    Handle schedule(int delay_ms, std::function<void()> work) override;
    void cancel(Handle handle) override;
    void cancel_all() override;

    // Moves the clock forward, running every entry that comes due, in due
    // order (entries scheduled meanwhile included).
    void advance(int ms);
    int now() const { return now_; }
    size_t pending() const { return entries_.size(); }
    // Due times of the pending entries, relative to now.
    std::vector<int> pending_delays() const;

  private:
    struct Entry {
        int due;
        std::function<void()> work;
    };
    std::map<Handle, Entry> entries_;
    Handle next_ = 1;
    int now_ = 0;
};

class FakeBrowser : public Browser {
  public:
    bool accept = true;
    QString refusal = QStringLiteral("no browser");
    std::vector<QString> opened;
    bool open_url(const QString& url, QString* reason) override;
};

class FixedClock : public Clock {
  public:
    QDateTime fixed = QDateTime(QDate(2027, 3, 5), QTime(10, 0));
    QDateTime now() const override { return fixed; }
};

// A print dialog that answers from a script; it sets Letter paper with
// `margin` points all round in the given orientation, as a printer would.
class ScriptedPrintDialog : public PrintDialog {
  public:
    std::deque<std::optional<PrintDialogResult>> answers;  // empty: cancelled
    std::vector<int> offered;                              // page counts shown
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 36;  // half an inch

    std::optional<PrintDialogResult> choose(QWidget*, QPrinter& printer, int page_count) override;
};

// "Print to this file, pages first to last".
PrintDialogResult print_to_file(const QString& file, int first, int last);

// The default-app layer with scripted answers, given at once. As on
// Windows unless `can_make` is set.
class FakeDefaultApp : public DefaultApp {
  public:
    bool is_default = false;
    bool settings_open = true;          // whether the default-apps screen starts
    bool can_make = false;              // whether the program can make itself the default
    std::deque<Outcome> make_outcomes;  // answers to make_default; none left: success
    bool defer = false;                 // keep the answers until answer_deferred, as xdg-mime would
    std::vector<std::function<void(bool)>> deferred;
    int queries = 0;
    int settings_opened = 0;
    int made = 0;
    void query_default(std::function<void(bool)> answer) override {
        ++queries;
        if (defer)
            deferred.push_back(std::move(answer));
        else
            answer(is_default);
    }
    void answer_deferred(bool value) {
        std::vector<std::function<void(bool)>> answers;
        answers.swap(deferred);
        for (auto& answer : answers) answer(value);
    }
    bool can_make_default() const override { return can_make; }
    void make_default(std::function<void(Outcome)> done) override {
        ++made;
        Outcome outcome;
        if (!make_outcomes.empty()) {
            outcome = make_outcomes.front();
            make_outcomes.pop_front();
        }
        if (!outcome) is_default = true;
        done(outcome);
    }
    bool open_default_apps_settings() override {
        if (settings_open) ++settings_opened;
        return settings_open;
    }
};

// A private home and settings folder per test, and services wired to the
// fakes above.
struct TestEnv {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ManualTimerQueue timers;
    FakeBrowser browser;
    FixedClock clock;
    FontRegistry fonts;  // the built-in families only, unless a test registers more
    FakeDefaultApp default_app;
    std::shared_ptr<ScriptedPrintDialog> print_dialog = std::make_shared<ScriptedPrintDialog>();
    std::shared_ptr<EngineLauncher> engine = test_engine_launcher();
    ProcessPrintEngine print_engine{engine};
    QtPrinting printing{print_dialog, print_engine};
    ViewerServices services;

    TestEnv();
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString appdata() const { return dir.filePath(QStringLiteral("appdata")); }
    // Puts the program's artwork into the asset folder.
    void install_assets() const;
    // Writes bytes to a file under the home folder; returns its path.
    QString put_file(const QString& name, const QByteArray& bytes) const;
};

}  // namespace lumbrel::testing

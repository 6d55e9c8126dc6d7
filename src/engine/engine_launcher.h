#pragma once
// How the window starts engine processes: which program, with what memory
// cap and time limits. One launcher serves the whole program; its settings
// may change while it runs (tests change the test-only fault), and a
// process started afterwards takes the new ones.

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>

namespace lumbrel {

// The time a page, a search of one page or the reading of the links may
// take the engine before its process is ended.
inline constexpr int DEFAULT_REQUEST_LIMIT_MS = 15000;
// A print job draws pages several times larger than the screen's.
inline constexpr int PRINT_LIMIT_FACTOR = 4;
// The cap's ceiling: 2 GiB, or a quarter of the machine's memory if less.
inline constexpr quint64 MAX_DEFAULT_MEMORY_CAP = 2ull * 1024 * 1024 * 1024;

// The engine library's entry point: lumbrel-engine's main.
inline constexpr const char* ENGINE_LIBRARY_ENTRY = "lumbrel_engine_main";

struct EngineSettings {
    QString program;  // lumbrel-engine's path
    // The same engine as a library (liblumbrel-engine.so), which a copy of
    // the window's process loads to start the first engine sooner; empty
    // where there is none.
    QString library;
    quint64 memory_cap_bytes = 0;  // 0: no cap
    int request_limit_ms = DEFAULT_REQUEST_LIMIT_MS;
    // Tests only: the engine fails on purpose (see engine_server.h), as in
    // "crash:render". Empty in the program.
    QString test_fault;
};

// 2 GiB or a quarter of this machine's memory, the smaller.
quint64 default_memory_cap();
// The engine program beside the window's own in `program_dir`.
QString engine_program_in(const QString& program_dir);
// The engine library for the program in `program_dir`: beside it (a
// build) or where the package puts it; empty when there is none.
QString engine_library_for(const QString& program_dir);
// The folder of the program running, known before Qt's application object
// exists; `argv0` is the fallback where the system does not say.
QString running_program_folder(const char* argv0);
// The settings the program runs with when nothing else is set.
EngineSettings default_engine_settings(const QString& program_dir);

// The canvas the window shows documents in: its width in the window's
// pixels and how many device pixels make one of them; 0 wide when not
// known. An opening tells the engine, which draws page 1 early as the
// window will ask for it there.
struct ExpectedView {
    int width = 0;
    double pixel_ratio = 1.0;
};

class ChildProcess;

class EngineLauncher {
  public:
    explicit EngineLauncher(EngineSettings settings);
    ~EngineLauncher();
    EngineLauncher(const EngineLauncher&) = delete;
    EngineLauncher& operator=(const EngineLauncher&) = delete;

    EngineSettings settings() const {
        std::lock_guard<std::mutex> guard(lock_);
        return settings_;
    }
    void set_settings(EngineSettings settings) {
        std::lock_guard<std::mutex> guard(lock_);
        settings_ = std::move(settings);
    }

    // A hint, not a setting: the window tells it as its canvas changes.
    ExpectedView expected_view() const {
        std::lock_guard<std::mutex> guard(lock_);
        return expected_view_;
    }
    void expect_view(ExpectedView view) const {
        std::lock_guard<std::mutex> guard(lock_);
        expected_view_ = view;
    }

    // A new engine process with the current settings; none when it cannot
    // be started.
    std::unique_ptr<ChildProcess> start_process() const;
    // Starts an engine process ahead of need, at the top of main, for the
    // first document to take, while the window is being built: a copy of
    // the window's process that loads the engine library where there is
    // one, the engine program otherwise. Only while the process has a
    // single thread.
    void start_spare();
    // The spare process, once; none when there is none.
    std::unique_ptr<ChildProcess> take_spare() const;

  private:
    mutable std::mutex lock_;
    EngineSettings settings_;
    mutable std::unique_ptr<ChildProcess> spare_;
    mutable ExpectedView expected_view_;
};

}  // namespace lumbrel

#pragma once
// The engine kept busy, as a page that takes it a long time to draw keeps
// it: a thread holds the engine lock until released.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "view/pdf_engine.h"

namespace lumbrel::testing {

// Holds the engine lock on a thread of its own, as a page the engine takes
// a long time to draw does, until released (or, so that a test that would
// hang fails instead, until a few seconds have passed).
class BusyEngine {
  public:
    BusyEngine() {
        std::unique_lock<std::mutex> guard(m_);
        thread_ = std::thread([this] {
            std::lock_guard<EngineLock> engine(engine_lock());
            std::unique_lock<std::mutex> inner(m_);
            held_ = true;
            changed_.notify_all();
            if (!changed_.wait_for(inner, std::chrono::seconds(5), [this] { return released_; }))
                gave_up_ = true;
        });
        changed_.wait(guard, [this] { return held_; });
    }
    ~BusyEngine() { release(); }
    void release() {
        {
            std::lock_guard<std::mutex> guard(m_);
            released_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }
    // The engine was freed because the test waited too long, not by it.
    bool gave_up() const { return gave_up_; }

  private:
    std::mutex m_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::atomic<bool> gave_up_{false};
    std::thread thread_;
};

}  // namespace lumbrel::testing

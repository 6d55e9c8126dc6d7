#pragma once
// The window's timer queue: work deferred onto the window's thread. The real
// queue uses Qt timers; tests use a queue whose clock they move by hand.

#include <cstdint>
#include <functional>

namespace lumbrel {

class TimerQueue {
  public:
    using Handle = std::uint64_t;  // 0 is never a valid handle

    virtual ~TimerQueue() = default;
    // Runs `work` once, on the window's thread, after `delay_ms`.
    virtual Handle schedule(int delay_ms, std::function<void()> work) = 0;
    // Forgets a pending entry; an entry that already ran or a 0 handle is ignored.
    virtual void cancel(Handle handle) = 0;
    // Forgets every pending entry (the viewer is going away).
    virtual void cancel_all() = 0;
};

}  // namespace lumbrel

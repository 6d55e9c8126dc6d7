/*
 * Runs deferred work on single-shot Qt timers parented to one owner object, so destroying the
 * queue also destroys any timers still pending. pending_ maps each handle to its live timer until
 * the timer fires or is cancelled.
 */
#include "platform/qt_services.h"

#include <QTimer>

namespace lumbrel {

QtTimerQueue::QtTimerQueue() : owner_(std::make_unique<QObject>()) {}

QtTimerQueue::~QtTimerQueue() = default;

TimerQueue::Handle QtTimerQueue::schedule(int delay_ms, std::function<void()> work) {
    const Handle handle = next_++;
    auto* timer = new QTimer(owner_.get());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner_.get(),
                     [this, handle, timer, work = std::move(work)]() {
                         pending_.erase(handle);
                         // Deleted later, not at once, because this runs inside the timer's own
                         // timeout signal.
                         timer->deleteLater();
                         work();
                     });
    pending_[handle] = timer;
    // A negative delay is clamped to 0, so -5 fires on the next event loop pass.
    timer->start(std::max(0, delay_ms));
    return handle;
}

void QtTimerQueue::cancel(Handle handle) {
    auto it = pending_.find(handle);
    if (it == pending_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    pending_.erase(it);
}

void QtTimerQueue::cancel_all() {
    for (auto& [handle, timer] : pending_) {
        timer->stop();
        timer->deleteLater();
    }
    pending_.clear();
}

}  // namespace lumbrel

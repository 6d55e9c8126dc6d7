#include "view/render_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>

namespace lumbrel {

namespace {

// Drawings in progress on any worker thread, in the whole process.
std::atomic<int> drawings_in_progress{0};

// A worker thread outlives its worker, but must not outlive the engine: the
// application's teardown waits for the drawings still in progress, so that
// no thread is inside the engine while its statics go.
void wait_for_drawings() {
    while (drawings_in_progress > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

struct RenderWorker::Shared {
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<RenderRequest> queue;
    std::shared_ptr<const PageRenderer> renderer;
    QObject* receiver = nullptr;  // cleared, under the lock, when the worker goes
    Deliver deliver;
    bool busy = false;
    std::atomic<int> posted{0};  // delivered to the receiver's thread, not yet run
    bool stop = false;
};

bool RenderWorker::drawing_anywhere() { return drawings_in_progress > 0; }

RenderWorker::RenderWorker(QObject* receiver, Deliver deliver) : shared_(std::make_shared<Shared>()) {
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(wait_for_drawings); });
    shared_->receiver = receiver;
    shared_->deliver = std::move(deliver);
    std::thread([shared = shared_] { run(shared); }).detach();
}

RenderWorker::~RenderWorker() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->stop = true;
    shared_->receiver = nullptr;
    shared_->queue.clear();
    shared_->wake.notify_all();
}

void RenderWorker::set_renderer(std::shared_ptr<const PageRenderer> renderer) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->renderer = std::move(renderer);
    shared_->queue.clear();
}

void RenderWorker::replace_queue(std::deque<RenderRequest> requests) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->queue = std::move(requests);
    shared_->wake.notify_all();
}

int RenderWorker::pending() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return static_cast<int>(shared_->queue.size()) + (shared_->busy ? 1 : 0) + shared_->posted;
}

void RenderWorker::run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> guard(shared->lock);
    for (;;) {
        shared->wake.wait(guard, [&] { return shared->stop || (!shared->queue.empty() && shared->renderer); });
        if (shared->stop) return;
        const RenderRequest request = shared->queue.front();
        shared->queue.pop_front();
        const std::shared_ptr<const PageRenderer> renderer = shared->renderer;
        shared->busy = true;
        ++drawings_in_progress;
        guard.unlock();
        // The engine lock is taken inside, for this one call.
        const QImage image = renderer->render_part(request.page, request.page_pixels, request.part);
        --drawings_in_progress;
        guard.lock();
        shared->busy = false;
        if (shared->stop) return;
        if (shared->receiver) {
            // Queued onto the receiver's thread; Qt drops it if the receiver
            // is gone by then.
            ++shared->posted;
            QMetaObject::invokeMethod(
                shared->receiver,
                [shared, request, image] {
                    --shared->posted;
                    shared->deliver(request, image);
                },
                Qt::QueuedConnection);
        }
    }
}

}  // namespace lumbrel

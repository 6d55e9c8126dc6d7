#include "view/render_worker.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <thread>

#include "view/night_colours.h"

namespace lumbrel {

struct RenderWorker::Shared {
    mutable std::mutex lock;
    std::condition_variable wake;
    mutable std::condition_variable posted_wake;  // a drawing was posted
    std::deque<RenderRequest> queue;
    std::shared_ptr<const PageRenderer> renderer;
    QObject* receiver = nullptr;  // cleared, under the lock, when the worker goes
    Deliver deliver;
    bool busy = false;
    RenderRequest drawing;  // while busy
    bool drawing_unwanted = false;
    std::shared_ptr<const PageRenderer> drawing_with;  // while busy
    std::atomic<int> posted{0};  // delivered to the receiver's thread, not yet run
    bool stop = false;
};

RenderWorker::RenderWorker(QObject* receiver, Deliver deliver)
    : shared_(std::make_shared<Shared>()) {
    shared_->receiver = receiver;
    shared_->deliver = std::move(deliver);
    std::thread([shared = shared_] { run(shared); }).detach();
}

RenderWorker::~RenderWorker() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->stop = true;
    shared_->receiver = nullptr;
    shared_->queue.clear();
    if (shared_->busy) drop_drawing();
    shared_->wake.notify_all();
}

void RenderWorker::set_renderer(std::shared_ptr<const PageRenderer> renderer) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->renderer = std::move(renderer);
    shared_->queue.clear();
    if (shared_->busy) drop_drawing();
}

void RenderWorker::replace_queue(std::deque<RenderRequest> requests) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->busy) {
        const RenderRequest& drawing = shared_->drawing;
        const auto wanted = std::remove(requests.begin(), requests.end(), drawing);
        if (wanted == requests.end()) drop_drawing();
        requests.erase(wanted, requests.end());
    }
    shared_->queue = std::move(requests);
    shared_->wake.notify_all();
}

// With the lock held, while busy: the drawing under way is not wanted any
// more. Its renderer may stop it; then nothing comes of it.
void RenderWorker::drop_drawing() {
    if (shared_->drawing_unwanted) return;
    shared_->drawing_unwanted = true;
    shared_->drawing_with->drawing_unwanted();
}

int RenderWorker::pending() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return static_cast<int>(shared_->queue.size()) + (shared_->busy ? 1 : 0) + shared_->posted;
}

bool RenderWorker::wait_for_drawing(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> guard(shared_->lock);
    return shared_->posted_wake.wait_for(guard, limit, [this] {
        return shared_->posted > 0 || (shared_->queue.empty() && !shared_->busy);
    }) && shared_->posted > 0;
}

void RenderWorker::run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> guard(shared->lock);
    for (;;) {
        shared->wake.wait(
            guard, [&] { return shared->stop || (!shared->queue.empty() && shared->renderer); });
        if (shared->stop) return;
        const RenderRequest request = shared->queue.front();
        shared->queue.pop_front();
        const std::shared_ptr<const PageRenderer> renderer = shared->renderer;
        shared->busy = true;
        shared->drawing = request;
        shared->drawing_unwanted = false;
        shared->drawing_with = renderer;
        guard.unlock();
        QImage image = renderer->render_part(request.page, request.page_pixels, request.part);
        if (request.night) invert_lightness(image);
        guard.lock();
        shared->busy = false;
        shared->drawing_with.reset();
        if (shared->stop) return;
        // A drawing stopped because it was no longer wanted is no failure
        // of its page.
        const bool stopped = shared->drawing_unwanted && image.isNull();
        if (shared->receiver && !stopped) {
            // Queued onto the receiver's thread; Qt drops it if the receiver
            // is gone by then.
            ++shared->posted;
            QMetaObject::invokeMethod(
                shared->receiver,
                // The bitmap moves along rather than being shared: its
                // receiver may then take it over without a copy.
                [shared, request, image = std::move(image)]() mutable {
                    --shared->posted;
                    shared->deliver(request, std::move(image));
                },
                Qt::QueuedConnection);
        }
        shared->posted_wake.notify_all();
    }
}

}  // namespace lumbrel

#pragma once
// The one thread that draws pages for the page view, so that no render ever
// runs on the window's thread.
//
// The view hands over the whole list of what it wants drawn, in order of
// need; a new list replaces whatever of the old one has not started. Each
// finished drawing goes back to `receiver`'s thread as a queued call of
// `deliver` (a null image for a page that could not be drawn); a worker
// that is destroyed delivers nothing more. Destroying the worker never
// waits for a render in progress: the renderer is told the drawing is
// unwanted, and the thread ends once it returns.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "view/page_renderer.h"

class QObject;

namespace lumbrel {

struct RenderRequest {
    int page = 0;
    QSize page_pixels;       // the whole page's size in device pixels
    QRect part;              // the part wanted; empty: the whole page
    quint64 generation = 0;  // the layout the request was made for
    bool night = false;      // with its lightness turned round (night_colours.h)

    bool operator==(const RenderRequest& o) const {
        return page == o.page && page_pixels == o.page_pixels && part == o.part &&
               generation == o.generation && night == o.night;
    }
};

class RenderWorker {
  public:
    using Deliver = std::function<void(const RenderRequest&, QImage)>;
    RenderWorker(QObject* receiver, Deliver deliver);
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // The document to draw from; none stops drawing.
    void set_renderer(std::shared_ptr<const PageRenderer> renderer);
    // Replaces the requests not yet started; one for the drawing in
    // progress is dropped, as that drawing is on its way.
    void replace_queue(std::deque<RenderRequest> requests);
    // Requests waiting or being drawn.
    int pending() const;
    // Waits up to `limit` until a finished drawing waits on the receiver's
    // thread (queued there, not yet delivered), while there is anything to
    // draw. Whether one does.
    bool wait_for_drawing(std::chrono::milliseconds limit) const;

  private:
    struct Shared;
    // The thread's loop: takes the next request, draws it without the
    // queue's lock, hands it over.
    static void run(const std::shared_ptr<Shared>& shared);
    void drop_drawing();
    std::shared_ptr<Shared> shared_;
};

}  // namespace lumbrel

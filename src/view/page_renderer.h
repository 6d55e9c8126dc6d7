#pragma once
// What the page view needs from a document to show it: a part of a page
// drawn at a given size. The engine's document is the real one; tests count
// calls through a fake.

#include <QImage>
#include <QRect>
#include <QSize>

namespace lumbrel {

class PageRenderer {
  public:
    virtual ~PageRenderer() = default;
    // Page `page` drawn as if the whole page were `page_pixels` large, of
    // which only `part` (in those pixels) is returned; an empty `part` means
    // the whole page. Opaque, on white. A null image when it fails. Called
    // from the render worker's thread.
    virtual QImage render_part(int page, QSize page_pixels, QRect part) const = 0;
    // The drawing under way is no longer wanted: a renderer that can stop
    // one may end it, and its render_part then returns a null image. Any
    // thread.
    virtual void drawing_unwanted() const {}
};

}  // namespace lumbrel

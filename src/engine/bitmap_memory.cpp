#include "engine/bitmap_memory.h"

#include "engine/engine_document.h"
#include "platform/shared_memory.h"

namespace lumbrel {

namespace {

// A free segment serves a drawing that needs at least half of it, or all
// but this much: a page drawn a little smaller after a zoom step still
// finds its memory.
constexpr std::size_t SLACK_BYTES = 8u * 1024 * 1024;

bool serves(std::size_t segment, std::size_t needed) {
    return segment >= needed && (segment <= 2 * needed || segment <= needed + SLACK_BYTES);
}

// What an image drawn in the pool holds: its segment, and the pool it
// goes back to.
struct Lent {
    std::weak_ptr<BitmapMemory> pool;
    std::unique_ptr<SharedMemory> segment;
};

}  // namespace

std::shared_ptr<BitmapMemory> BitmapMemory::make() {
    return std::shared_ptr<BitmapMemory>(new BitmapMemory());
}

std::unique_ptr<SharedMemory> BitmapMemory::take(std::size_t bytes) {
    {
        // The smallest that serves: larger ones stay for larger drawings.
        std::lock_guard<std::mutex> guard(lock_);
        auto best = free_.end();
        for (auto it = free_.begin(); it != free_.end(); ++it)
            if (serves((*it)->size(), bytes) &&
                (best == free_.end() || (*it)->size() < (*best)->size()))
                best = it;
        if (best != free_.end()) {
            std::unique_ptr<SharedMemory> found = std::move(*best);
            free_.erase(best);
            return found;
        }
    }
    return new_engine_segment(bytes);
}

void BitmapMemory::give_back(std::unique_ptr<SharedMemory> segment) {
    if (!segment) return;
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t held = segment->size();
    for (const auto& kept : free_) held += kept->size();
    if (held > BITMAP_POOL_BYTES) return;  // let go
    free_.push_back(std::move(segment));
}

QImage BitmapMemory::image_in(std::unique_ptr<SharedMemory> segment, QSize size,
                              int bytes_per_line) {
    auto* lent = new Lent{weak_from_this(), std::move(segment)};
    uchar* pixels = reinterpret_cast<uchar*>(lent->segment->data());
    return QImage(
        pixels, size.width(), size.height(), bytes_per_line, QImage::Format_RGB32,
        [](void* held) {
            std::unique_ptr<Lent> back(static_cast<Lent*>(held));
            if (std::shared_ptr<BitmapMemory> pool = back->pool.lock())
                pool->give_back(std::move(back->segment));
        },
        lent);
}

std::size_t BitmapMemory::free_bytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t held = 0;
    for (const auto& kept : free_) held += kept->size();
    return held;
}

}  // namespace lumbrel

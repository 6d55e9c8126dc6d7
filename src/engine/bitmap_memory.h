#pragma once
// The shared memory the engine process draws pages into, owned by the
// window's process and used again and again. Memory a process touches for
// the first time costs far more than memory it reuses, and a page is
// megabytes: a segment goes back to the pool when the last image drawn in
// it is gone, and the next drawing of about its size takes it.
//
// Thread-safe: drawings are asked for on worker threads, and images die on
// whichever thread holds them last.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lumbrel {

class SharedMemory;

// What the pool keeps at most, free, in bytes; beyond it a returned segment
// is let go.
inline constexpr std::size_t BITMAP_POOL_BYTES = 160u * 1024 * 1024;

class BitmapMemory : public std::enable_shared_from_this<BitmapMemory> {
  public:
    static std::shared_ptr<BitmapMemory> make();

    // A segment of at least `bytes`: a free one of about that size, or a
    // new one. None when none can be made.
    std::unique_ptr<SharedMemory> take(std::size_t bytes);
    // A segment not used after all.
    void give_back(std::unique_ptr<SharedMemory> segment);
    // An image of `size` drawn in `segment` (32 bits a pixel, rows of
    // `bytes_per_line`); the segment comes back to the pool with the
    // image's last copy.
    QImage image_in(std::unique_ptr<SharedMemory> segment, QSize size, int bytes_per_line);

    std::size_t free_bytes() const;

  private:
    BitmapMemory() = default;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<SharedMemory>> free_;
};

}  // namespace lumbrel

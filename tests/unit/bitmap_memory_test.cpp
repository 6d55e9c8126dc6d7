/*
 * Tests a pool of shared-memory segments for drawings. `take` hands out a segment at least as
 * large as asked, reusing a returned one when its size is near enough. `image_in` wraps a segment
 * in a QImage that keeps it lent until the last copy of the image is gone; `give_back` returns one
 * directly. `free_bytes` counts what the pool holds and stays within BITMAP_POOL_BYTES. Off
 * Windows, a sweep at start removes segments named for processes that have ended.
 */
#include "engine/bitmap_memory.h"

#include <gtest/gtest.h>

#include "platform/shared_memory.h"

using namespace lumbrel;

namespace {

constexpr std::size_t MB = 1024 * 1024;

}  // namespace

// The name identifies the segment, so the cases below can tell reuse from new memory.
TEST(BitmapMemory, ADrawingTakesBackTheMemoryOfOneGone) {
    const std::shared_ptr<BitmapMemory> pool = BitmapMemory::make();
    std::unique_ptr<SharedMemory> first = pool->take(4 * MB);
    ASSERT_TRUE(first);
    const std::string name = first->name();
    EXPECT_GE(first->size(), 4 * MB);
    {
        // 1024 rows of 4096 bytes is exactly 4 MB, the size just taken.
        QImage image = pool->image_in(std::move(first), QSize(1024, 1024), 4096);
        image.fill(Qt::red);
        const QImage copy = image;  // the memory stays lent while any copy lives
        image = QImage();
        EXPECT_EQ(pool->free_bytes(), 0u);
        EXPECT_EQ(copy.pixelColor(10, 10), QColor(Qt::red));
    }
    // Only once both the image and its copy are gone does the segment return to the pool, all 4 MB
    // of it.
    EXPECT_EQ(pool->free_bytes(), 4 * MB);

    struct Case {
        const char* name;
        std::size_t needed;
        bool same;
    } cases[] = {
        {"larger than it: new memory", 5 * MB, false},
        {"a little smaller: the same", 3 * MB, true},
        {"far smaller, yet within the slack: the same", 1 * MB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SharedMemory> taken = pool->take(c.needed);
        ASSERT_TRUE(taken);
        EXPECT_GE(taken->size(), c.needed);
        // Each case gives its segment back, so the next one takes from the pool again.
        EXPECT_EQ(taken->name() == name, c.same);
        pool->give_back(std::move(taken));
    }
}

TEST(BitmapMemory, ALargeSegmentServesNearSizesAndThePoolStaysBounded) {
    const std::shared_ptr<BitmapMemory> pool = BitmapMemory::make();
    pool->give_back(pool->take(16 * MB));
    EXPECT_EQ(pool->free_bytes(), 16 * MB);
    std::unique_ptr<SharedMemory> first_page = pool->take(10 * MB);
    ASSERT_TRUE(first_page);
    // The whole 16 MB segment serves a 10 MB request, so nothing is left free.
    EXPECT_EQ(first_page->size(), 16 * MB);
    EXPECT_EQ(pool->free_bytes(), 0u);
    // Far smaller drawings (a tile) do not hold a page's worth of memory.
    pool->give_back(std::move(first_page));
    // A quarter megabyte is too far below 16 MB to reuse that segment, so a small one is made
    // instead.
    std::unique_ptr<SharedMemory> tile = pool->take(MB / 4);
    ASSERT_TRUE(tile);
    EXPECT_LT(tile->size(), 2 * MB);
    pool->give_back(std::move(tile));

    // Returned memory past the pool's bound is let go.
    std::vector<std::unique_ptr<SharedMemory>> many;
    // Takes 32 MB segments until more than BITMAP_POOL_BYTES is out, so giving them all back must
    // let some go.
    for (std::size_t held = 0; held <= BITMAP_POOL_BYTES + 32 * MB; held += 32 * MB)
        many.push_back(pool->take(32 * MB));
    for (auto& segment : many) pool->give_back(std::move(segment));
    EXPECT_LE(pool->free_bytes(), BITMAP_POOL_BYTES);
}

TEST(BitmapMemory, AnImageMayOutliveItsPool) {
    QImage orphan;
    std::weak_ptr<BitmapMemory> gone;
    {
        const std::shared_ptr<BitmapMemory> pool = BitmapMemory::make();
        gone = pool;
        // The image holds the segment after the pool is destroyed at the end of this block.
        orphan = pool->image_in(pool->take(MB), QSize(16, 16), 64);
        orphan.fill(Qt::blue);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(orphan.pixelColor(3, 3), QColor(Qt::blue));
    orphan = QImage();  // its memory goes with it, and nothing is called on the pool
}

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

// The drawing memory of a run that was ended goes at the next start; that
// of a running process stays.
TEST(SharedMemorySweep, OnlyTheSegmentsOfEndedProcessesGo) {
    // A child that exits at once and is reaped leaves a process id known to have ended.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    // Segments named for this process and for the ended child; the sweep must tell them apart by
    // the process in the name.
    const std::unique_ptr<SharedMemory> ours =
        SharedMemory::create(shared_memory_name(getpid(), 990001), 4096);
    const std::unique_ptr<SharedMemory> left =
        SharedMemory::create(shared_memory_name(ended, 990002), 4096);
    ASSERT_TRUE(ours && left);
    const auto exists = [](const SharedMemory& segment) {
        // The segment's name is appended directly to /dev/shm, where Linux keeps POSIX shared
        // memory.
        return QFile::exists(QStringLiteral("/dev/shm") + QString::fromStdString(segment.name()));
    };
    ASSERT_TRUE(exists(*ours) && exists(*left));
    remove_abandoned_shared_memory();
    EXPECT_TRUE(exists(*ours));
    EXPECT_FALSE(exists(*left));
}
#endif

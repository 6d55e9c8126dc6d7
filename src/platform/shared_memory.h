#pragma once
// Named shared memory, for handing page bitmaps and document bytes between
// the window's process and the engine process without pushing them through
// the pipe.
//
// The creator of a segment owns its name: the segment is removed when the
// creator lets go of it (on POSIX its name is unlinked; on Windows the
// mapping goes with its last handle). So a creator keeps its segment until
// the other side has opened it; what the other side opened stays readable
// for as long as it holds it.
//
// Qt-free: shared_memory_posix.cpp (shm_open, mmap) and
// shared_memory_win32.cpp (a named file mapping).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lumbrel {

class SharedMemory {
  public:
    // A new segment of `size` bytes (at least one) under `name` (see
    // shared_memory_name), zero-filled. None when it cannot be made.
    static std::unique_ptr<SharedMemory> create(const std::string& name, std::size_t size,
                                                std::string* error = nullptr);
    // Opens the segment another process created under `name`, of `size`
    // bytes. None when there is none, or it is smaller than `size`.
    static std::unique_ptr<SharedMemory> open(const std::string& name, std::size_t size,
                                              std::string* error = nullptr);

    // Opens the segment as open() does, writable: for drawing into memory
    // the other side lends for the call.
    static std::unique_ptr<SharedMemory> open_for_writing(const std::string& name, std::size_t size,
                                                          std::string* error = nullptr);

    // Opens the segment as open() does, writable too, and frees its name at
    // once: the segment lives on only for this object, whatever becomes of
    // its creator. For what the other side hands over for good, which its
    // new owner may change in place.
    static std::unique_ptr<SharedMemory> take(const std::string& name, std::size_t size,
                                              std::string* error = nullptr);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& name() const { return name_; }

  private:
    SharedMemory() = default;
    // The segment another process made under `name`, read-only or, for one
    // handed over for good, writable too.
    static std::unique_ptr<SharedMemory> map_existing(const std::string& name, std::size_t size,
                                                      bool writable, std::string* error);
    std::string name_;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool owner_ = false;
    std::intptr_t handle_ = -1;  // the platform's handle: a descriptor or a HANDLE
};

// Makes `size` bytes of fresh memory from `data` ready to be written in one
// go, where the first write to each page would otherwise stop to fault it
// in: thousands of stops for a document or a page bitmap, each costly. For
// memory about to be filled whole. Does nothing where the system cannot.
void fault_in_for_writing(char* data, std::size_t size);

// The name of the `serial`th segment made by process `process_id`. Every
// name of one process starts with shared_memory_prefix(process_id).
std::string shared_memory_name(std::int64_t process_id, std::uint64_t serial);
std::string shared_memory_prefix(std::int64_t process_id);

// Removes the segments a process that has ended left behind (killed before
// it could remove them). POSIX keeps such names until they are unlinked;
// Windows frees them with the process, and this does nothing there.
void remove_left_over_shared_memory(std::int64_t process_id);

// Removes the segments of every process of this program that is no longer
// running: one that was ended or crashed cannot remove its own. Segments of
// running processes are left alone.
void remove_abandoned_shared_memory();

}  // namespace lumbrel

#include "view/document_opening.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/shared_memory.h"
#include "view/open_rules.h"

namespace lumbrel {

struct DocumentOpening::Shared {
    std::mutex lock;
    std::optional<OpeningResult> result;  // set once, when finished
    // Set by when_done, cleared when the opening is given up: read and
    // written under the lock only.
    QObject* receiver = nullptr;
    std::function<void(OpeningResult)> done;
    // The same for the settling after a first look.
    std::optional<EngineOpening> settled;
    QObject* settled_receiver = nullptr;
    std::function<void(EngineOpening)> settled_done;
};

namespace {

// Reads the whole file; the reason it could not be, in the user's words.
QString read_into(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return read_failure_reason(path, file.errorString());
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return read_failure_reason(path, file.errorString());
    return QString();  // the file is closed here: nothing keeps it open while it is on show
}

// The file at `path` read straight into shared memory for the engine
// process: the engine starts on it while the window makes its own copy.
struct FileInSegment {
    std::unique_ptr<SharedMemory> segment;  // none when the file was not read into one
    std::size_t size = 0;
    QString error;  // why the file could not be read, in the user's words
};

FileInSegment read_into_segment(const QString& path) {
    FileInSegment read;
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        read.error = read_failure_reason(path, file.errorString());
        return read;
    }
    const qint64 size = file.size();
    if (size <= 0) return read;  // a file of no known size is read the ordinary way
    std::unique_ptr<SharedMemory> segment = new_engine_segment(static_cast<std::size_t>(size));
    if (!segment) return read;
    fault_in_for_writing(segment->data(), segment->size());
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(segment->data() + done, size - done);
        if (got < 0) {
            read.error = read_failure_reason(path, file.errorString());
            return read;
        }
        if (got == 0) return read;  // shorter than it said: changed while read
        done += got;
    }
    char past_end = 0;
    if (file.read(&past_end, 1) != 0) return read;  // grew while read
    read.segment = std::move(segment);
    read.size = static_cast<std::size_t>(size);
    return read;
}

// Opens the file read into `read` in `engine`. The window's copy of the
// bytes, and their hash, are made on a thread of their own while the engine
// process checks and opens them.
void open_from_segment(OpeningResult& job, const FileInSegment& read,
                       std::shared_ptr<EngineDocument> engine) {
    const char* data = read.segment->data();
    const qsizetype size = static_cast<qsizetype>(read.size);
    const QString path = job.path;
    std::future<std::pair<QByteArray, FileStamp>> copy =
        std::async(std::launch::async, [data, size, path] {
            QByteArray bytes(size, Qt::Uninitialized);
            fault_in_for_writing(bytes.data(), static_cast<std::size_t>(size));
            std::memcpy(bytes.data(), data, static_cast<std::size_t>(size));
            FileStamp stamp = stamp_of(path, bytes);
            return std::make_pair(std::move(bytes), std::move(stamp));
        });
    auto take_copy = [&job, &copy] {
        if (copy.valid()) std::tie(job.bytes, job.stamp) = copy.get();
        return job.bytes;
    };
    // The marks this program burned into a copy come back to edit.
    // A long document may show its first page before it is checked whole.
    job.opened = EngineDocument::open(std::move(engine), *read.segment, read.size, take_copy,
                                      job.password, MarkTaking::TakeBack, true);
    take_copy();
}

}  // namespace

std::shared_ptr<DocumentOpening> DocumentOpening::start(
    const QString& path, std::shared_ptr<const EngineLauncher> launcher) {
    OpeningResult job;
    job.path = path;
    return launch(std::move(job), true, std::move(launcher));
}

std::shared_ptr<DocumentOpening> DocumentOpening::start(
    const QString& path, const QByteArray& bytes, const QString& password,
    std::shared_ptr<const EngineLauncher> launcher) {
    OpeningResult job;
    job.path = path;
    job.bytes = bytes;
    job.password = password;
    return launch(std::move(job), false, std::move(launcher));
}

std::shared_ptr<DocumentOpening> DocumentOpening::launch(
    OpeningResult job, bool read_first, std::shared_ptr<const EngineLauncher> launcher) {
    auto shared = std::make_shared<Shared>();
    std::shared_ptr<DocumentOpening> opening(new DocumentOpening(job.path, shared));
    // Qt takes the first thread that asks for its own as the main one: at
    // start-up that must be this one, not the opening's, which reads the
    // file through Qt before the application object exists.
    QThread::currentThread();
    std::thread([shared, launcher, job = std::move(job), read_first]() mutable {
        // The engine process starts while the file is read.
        auto engine = std::make_shared<EngineDocument>(launcher);
        FileInSegment read;
        if (read_first) {
            read = read_into_segment(job.path);
            job.read_error = read.error;
            if (!read.segment && job.read_error.isEmpty())
                job.read_error = read_into(job.path, &job.bytes);
        }
        if (!job.read_error.isEmpty()) {
            engine->close();
        } else if (read.segment) {
            open_from_segment(job, read, std::move(engine));
            // The engine holds the file's bytes in its own mapping now, and
            // the window its copy: the segment goes before the whole opening
            // is waited for.
            read.segment.reset();
        } else {
            job.stamp = stamp_of(job.path, job.bytes);
            // The marks this program burned into a copy come back to edit.
            job.opened = EngineDocument::open(std::move(engine), job.bytes, job.password,
                                              MarkTaking::TakeBack);
        }
        std::shared_ptr<EngineDocument> unsettled;
        if (job.opened.document && !job.opened.document->settled)
            unsettled = job.opened.document->engine;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->result = std::move(job);
            deliver(shared);
        }
        if (!unsettled) return;
        EngineOpening settled = EngineDocument::settle(std::move(unsettled));
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->settled = std::move(settled);
        deliver_settled(shared);
    }).detach();
    return opening;
}

void DocumentOpening::when_done(QObject* receiver, std::function<void(OpeningResult)> done) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = receiver;
    shared_->done = std::move(done);
    deliver(shared_);
}

void DocumentOpening::when_settled(QObject* receiver, std::function<void(EngineOpening)> settled) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->settled_receiver = receiver;
    shared_->settled_done = std::move(settled);
    deliver_settled(shared_);
}

DocumentOpening::~DocumentOpening() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = nullptr;
    shared_->done = nullptr;
    shared_->settled_receiver = nullptr;
    shared_->settled_done = nullptr;
}

namespace {

// Posts `value` to `receiver` once both are there, to be handed to `done`
// on its thread; the receiver is told once. With the shared lock held.
template <typename Shared, typename Value>
void post_when_ready(const std::shared_ptr<Shared>& shared, QObject* Shared::*receiver,
                     std::optional<Value> Shared::*value,
                     std::function<void(Value)> Shared::*done) {
    if (!((*shared).*receiver) || !((*shared).*value)) return;
    QMetaObject::invokeMethod((*shared).*receiver,
                              [shared, value, done] {
                                  std::optional<Value> given;
                                  std::function<void(Value)> call;
                                  {
                                      std::lock_guard<std::mutex> guard(shared->lock);
                                      given.swap((*shared).*value);
                                      call.swap((*shared).*done);
                                  }
                                  if (given && call) call(std::move(*given));
                              },
                              Qt::QueuedConnection);
    (*shared).*receiver = nullptr;  // told everything
}

}  // namespace

void DocumentOpening::deliver(const std::shared_ptr<Shared>& shared) {
    post_when_ready(shared, &Shared::receiver, &Shared::result, &Shared::done);
}

void DocumentOpening::deliver_settled(const std::shared_ptr<Shared>& shared) {
    post_when_ready(shared, &Shared::settled_receiver, &Shared::settled, &Shared::settled_done);
}

}  // namespace lumbrel

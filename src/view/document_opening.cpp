#include "view/document_opening.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "view/open_rules.h"
#include "view/pdf_engine.h"

namespace lumbrel {

struct DocumentOpening::Shared {
    std::mutex lock;
    std::optional<OpeningResult> result;  // set once, when finished
    // Set by when_done, cleared when the opening is given up: read and
    // written under the lock only.
    QObject* receiver = nullptr;
    std::function<void(OpeningResult)> done;
    std::function<void()> stuck;
    bool engine_stuck = false;  // the opening waited long for the engine
    bool stuck_told = false;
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

}  // namespace

std::shared_ptr<DocumentOpening> DocumentOpening::start(const QString& path) {
    OpeningResult job;
    job.path = path;
    return launch(std::move(job), true);
}

std::shared_ptr<DocumentOpening> DocumentOpening::start(const QString& path,
                                                        const QByteArray& bytes,
                                                        const QString& password) {
    OpeningResult job;
    job.path = path;
    job.bytes = bytes;
    job.password = password;
    return launch(std::move(job), false);
}

std::shared_ptr<DocumentOpening> DocumentOpening::launch(OpeningResult job, bool read_first) {
    auto shared = std::make_shared<Shared>();
    std::shared_ptr<DocumentOpening> opening(new DocumentOpening(job.path, shared));
    QThread* home = QThread::currentThread();
    std::thread([shared, home, job = std::move(job), read_first]() mutable {
        {
            const BackgroundEngineWork working;
            if (read_first) job.read_error = read_into(job.path, &job.bytes);
            if (job.read_error.isEmpty()) {
                // An engine held this long by one call (a page that takes it
                // seconds to draw) is told of: the window need not wait.
                if (engine_lock().try_lock_for(std::chrono::milliseconds(ENGINE_STUCK_MS))) {
                    engine_lock().unlock();
                } else {
                    std::lock_guard<std::mutex> guard(shared->lock);
                    shared->engine_stuck = true;
                    deliver(shared);
                }
                job.opened = open_checked(job.bytes, job.password);
                if (job.opened.document) job.opened.document->engine->move_to_thread(home);
            }
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->result = std::move(job);
        deliver(shared);
    }).detach();
    return opening;
}

void DocumentOpening::when_done(QObject* receiver, std::function<void(OpeningResult)> done,
                                std::function<void()> engine_stuck) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = receiver;
    shared_->done = std::move(done);
    shared_->stuck = std::move(engine_stuck);
    deliver(shared_);
}

DocumentOpening::~DocumentOpening() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = nullptr;
    shared_->done = nullptr;
    shared_->stuck = nullptr;
}

void DocumentOpening::deliver(const std::shared_ptr<Shared>& shared) {
    if (!shared->receiver) return;
    // Qt drops a call when the receiver is deleted before it runs.
    if (shared->engine_stuck && !shared->stuck_told && shared->stuck) {
        shared->stuck_told = true;
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared] {
                std::function<void()> stuck;
                {
                    std::lock_guard<std::mutex> guard(shared->lock);
                    stuck = shared->stuck;
                }
                if (stuck) stuck();
            },
            Qt::QueuedConnection);
    }
    if (!shared->result) return;
    QMetaObject::invokeMethod(
        shared->receiver,
        [shared] {
            std::optional<OpeningResult> result;
            std::function<void(OpeningResult)> done;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                result.swap(shared->result);
                done.swap(shared->done);
            }
            if (result && done) done(std::move(*result));
        },
        Qt::QueuedConnection);
    shared->receiver = nullptr;  // told everything
}

}  // namespace lumbrel

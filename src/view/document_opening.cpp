#include "view/document_opening.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <mutex>
#include <optional>
#include <thread>

#include "view/open_rules.h"

namespace lumbrel {

struct DocumentOpening::Shared {
    std::mutex lock;
    std::optional<OpeningResult> result;  // set once, when finished
    // Set by when_done, cleared when the opening is given up: read and
    // written under the lock only.
    QObject* receiver = nullptr;
    std::function<void(OpeningResult)> done;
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
        if (read_first) job.read_error = read_into(job.path, &job.bytes);
        if (job.read_error.isEmpty()) {
            job.stamp = stamp_of(job.path, job.bytes);
            // The marks this program burned into a copy come back to edit.
            job.opened = EngineDocument::open(std::move(engine), job.bytes, job.password,
                                              MarkTaking::TakeBack);
        } else {
            engine->close();
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->result = std::move(job);
        deliver(shared);
    }).detach();
    return opening;
}

void DocumentOpening::when_done(QObject* receiver, std::function<void(OpeningResult)> done) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = receiver;
    shared_->done = std::move(done);
    deliver(shared_);
}

DocumentOpening::~DocumentOpening() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = nullptr;
    shared_->done = nullptr;
}

void DocumentOpening::deliver(const std::shared_ptr<Shared>& shared) {
    if (!shared->receiver) return;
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

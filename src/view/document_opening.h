#pragma once
// Opening a file off the window's thread. A new engine process is started
// for it, the file read while that process starts, and the bytes handed to
// it to check and open (engine_document.h), on a thread of its own: the
// window keeps answering while a long document is read, and the program
// starts opening the file named on its command line before its window is
// built. Nothing waits for the document on show: it has its own process.
//
// No widgets; the result is handed to a QObject's thread, queued.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "engine/engine_document.h"
#include "session/file_stamp.h"

class QThread;

namespace lumbrel {

struct OpeningResult {
    QString path;      // as given to start()
    QByteArray bytes;  // what was read from the file
    FileStamp stamp;   // and its size, time and hash
    QString password;  // the password it was opened with; empty for none
    // Why the file could not be read, in the user's words; empty when it
    // was. Nothing was opened then.
    QString read_error;
    EngineOpening opened;
};

class DocumentOpening {
  public:
    // Starts reading the file at `path` and opening it without a password
    // in an engine process from `launcher`.
    static std::shared_ptr<DocumentOpening> start(const QString& path,
                                                  std::shared_ptr<const EngineLauncher> launcher);
    // Starts opening `bytes`, read from `path` before, with `password`.
    static std::shared_ptr<DocumentOpening> start(const QString& path, const QByteArray& bytes,
                                                  const QString& password,
                                                  std::shared_ptr<const EngineLauncher> launcher);

    const QString& path() const { return path_; }

    // Calls `done` on `receiver`'s thread once the result is there: queued,
    // also when it is there already. Nothing is called once this object is
    // gone, nor once `receiver` is.
    void when_done(QObject* receiver, std::function<void(OpeningResult)> done);
    // When the result was an unsettled first look (see OpenedDocument):
    // calls `settled` on `receiver`'s thread, queued, once the engine
    // process has opened the whole document, with what it found. As
    // above, nothing is called once this object or `receiver` is gone.
    void when_settled(QObject* receiver, std::function<void(EngineOpening)> settled);

    ~DocumentOpening();
    DocumentOpening(const DocumentOpening&) = delete;
    DocumentOpening& operator=(const DocumentOpening&) = delete;

  private:
    struct Shared;
    DocumentOpening(const QString& path, std::shared_ptr<Shared> shared)
        : path_(path), shared_(std::move(shared)) {}
    static std::shared_ptr<DocumentOpening> launch(OpeningResult job, bool read_first,
                                                   std::shared_ptr<const EngineLauncher> launcher);
    // Post what there is to tell to the receivers. With the shared lock held.
    static void deliver(const std::shared_ptr<Shared>& shared);
    static void deliver_settled(const std::shared_ptr<Shared>& shared);

    QString path_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace lumbrel

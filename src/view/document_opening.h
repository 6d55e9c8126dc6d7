#pragma once
// Opening a file off the window's thread. The file is read and opened
// checked (checked_open.h) on a thread of its own, so that the window keeps
// answering while QPDF reads a long document or the engine is busy drawing
// another one, and the program can start opening the file named on its
// command line before its window is built.
//
// No widgets; the result is handed to a QObject's thread, queued.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "view/checked_open.h"

class QThread;

namespace lumbrel {

// How long an opening waits for the engine before it says the engine is
// stuck: far longer than any page of an ordinary document takes.
inline constexpr int ENGINE_STUCK_MS = 1000;

struct OpeningResult {
    QString path;      // as given to start()
    QByteArray bytes;  // what was read from the file
    QString password;  // the password it was opened with; empty for none
    // Why the file could not be read, in the user's words; empty when it
    // was. Nothing was opened then.
    QString read_error;
    CheckedOpen opened;
};

class DocumentOpening {
  public:
    // Starts reading the file at `path` and opening it without a password.
    static std::shared_ptr<DocumentOpening> start(const QString& path);
    // Starts opening `bytes`, read from `path` before, with `password`.
    static std::shared_ptr<DocumentOpening> start(const QString& path, const QByteArray& bytes,
                                                  const QString& password);

    const QString& path() const { return path_; }

    // Calls `done` on `receiver`'s thread once the result is there: queued,
    // also when it is there already. The engine's document in the result
    // belongs to the thread that called start(). Before that, calls
    // `engine_stuck` (if given) when the opening has waited
    // ENGINE_STUCK_MS for an engine busy with one call, as a page that
    // takes it very long to draw keeps it. Once only. Nothing is called
    // once this object is gone, nor once `receiver` is.
    void when_done(QObject* receiver, std::function<void(OpeningResult)> done,
                   std::function<void()> engine_stuck = nullptr);

    ~DocumentOpening();
    DocumentOpening(const DocumentOpening&) = delete;
    DocumentOpening& operator=(const DocumentOpening&) = delete;

  private:
    struct Shared;
    DocumentOpening(const QString& path, std::shared_ptr<Shared> shared)
        : path_(path), shared_(std::move(shared)) {}
    static std::shared_ptr<DocumentOpening> launch(OpeningResult job, bool read_first);
    // Posts what there is to tell to the receiver. With the shared lock held.
    static void deliver(const std::shared_ptr<Shared>& shared);

    QString path_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace lumbrel

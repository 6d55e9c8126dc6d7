#pragma once
// Watches the open document's file for another program writing over it.
// The system tells of a change (the file written, or replaced by another
// file of that name); a moment later the file is compared with what was
// read, and only a real change of its bytes is reported, once per change.
//
// The window's thread.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include "platform/timer_queue.h"

namespace lumbrel {

class DocumentSession;

inline constexpr int WATCH_SETTLE_MS = 300;  // lets the other program finish writing

class DocumentWatch : public QObject {
    Q_OBJECT
  public:
    // `session` and `timers` outlive the watch.
    DocumentWatch(DocumentSession& session, TimerQueue& timers);
    ~DocumentWatch() override;

    // Compares the file with what was read, now: for when the window comes
    // back to the front, where the system may not have told of a change
    // (a network share).
    void check();

  signals:
    // The file holds other bytes than were read; said once for each state
    // of the file.
    void changed_on_disk();

  private:
    void watch_path();
    void settle();

    DocumentSession& session_;
    TimerQueue& timers_;
    QFileSystemWatcher watcher_;
    TimerQueue::Handle pending_ = 0;
    // The size and time of the file last reported, not to report it again.
    qint64 reported_size_ = -1;
    qint64 reported_ms_ = 0;
};

}  // namespace lumbrel

/*
 * Turns file-system notices about the document's file and its folder into at most one
 * changed_on_disk for each state of the file. Each notice starts a single settle timer if none is
 * pending. When the timer fires, the file is watched again if a replacement dropped it, and check
 * compares the file with the session's stamp. The last reported size and time suppress repeats;
 * they are reset when the file matches again or the document moves.
 */
#include "session/document_watch.h"

#include <QDateTime>
#include <QFileInfo>

#include "session/document_session.h"
#include "session/file_stamp.h"

namespace lumbrel {

DocumentWatch::DocumentWatch(DocumentSession& session, TimerQueue& timers)
    : session_(session), timers_(timers) {
    watch_path();
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle(); });
    // A file replaced by another of its name is no longer watched; its
    // folder tells of the new one.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle(); });
    // After a move, the memory of the last report is reset and both watched paths change to the
    // new file and its folder.
    connect(&session_, &DocumentSession::file_moved, this, [this] {
        reported_size_ = -1;
        watch_path();
    });
}

DocumentWatch::~DocumentWatch() {
    timers_.cancel(pending_);
}

void DocumentWatch::watch_path() {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watcher_.addPath(session_.path());
    watcher_.addPath(session_.folder());
}

void DocumentWatch::settle() {
    // Notices that arrive while a timer is pending fold into it, so a burst of writes gives one
    // check 300 ms after the first notice.
    if (pending_ != 0) return;
    pending_ = timers_.schedule(WATCH_SETTLE_MS, [this] {
        pending_ = 0;
        if (!watcher_.files().contains(session_.path())) watcher_.addPath(session_.path());
        check();
    });
}

void DocumentWatch::check() {
    const FileStamp& stamp = session_.file_stamp();
    // With no stamp, nothing was read, so there is nothing to compare with.
    if (stamp.empty()) return;
    if (compare_with_disk(session_.path(), stamp) != DiskState::Changed) {
        reported_size_ = -1;
        return;
    }
    const QFileInfo info(session_.path());
    const qint64 size = info.size();
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    if (size == reported_size_ && ms == reported_ms_) return;
    reported_size_ = size;
    reported_ms_ = ms;
    emit changed_on_disk();
}

}  // namespace lumbrel

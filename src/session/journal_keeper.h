#pragma once
// Keeps one open document's unsaved marks in its recovery journal: from the
// first unsaved change, the journal is written whole at most two seconds
// after any change, and at once when asked (before anything that may end
// the process or replace the document). It goes as soon as nothing is
// unsaved: the marks saved, every change undone, or the user discarding
// them.
//
// The window's thread.

#include <QObject>
#include <QString>

#include "platform/timer_queue.h"
#include "session/recovery_journal.h"

namespace lumbrel {

class Clock;
class DocumentSession;

inline constexpr int JOURNAL_DELAY_MS = 2000;

class JournalKeeper : public QObject {
    Q_OBJECT
  public:
    // Follows `session`'s marks from now on. All three outlive the keeper.
    JournalKeeper(DocumentSession& session, const RecoveryStore& store, TimerQueue& timers,
                  const Clock& clock);
    // A journal with unsaved marks in it stays: nobody chose to drop them.
    ~JournalKeeper() override;
    JournalKeeper(const JournalKeeper&) = delete;
    JournalKeeper& operator=(const JournalKeeper&) = delete;

    // Writes the journal now if a write is due.
    void flush();
    // The user chose to drop the unsaved marks: the journal goes, and
    // nothing more is written until the marks change again.
    void discard();
    // The journal's file; empty while there is none.
    const QString& file() const { return file_; }

  private:
    void changed();
    void write_now();
    void remove();

    DocumentSession& session_;
    const RecoveryStore& store_;
    TimerQueue& timers_;
    const Clock& clock_;
    QString file_;  // the journal written, if any
    TimerQueue::Handle pending_ = 0;
};

}  // namespace lumbrel

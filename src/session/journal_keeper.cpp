#include "session/journal_keeper.h"

#include "platform/clock.h"
#include "session/document_session.h"

namespace lumbrel {

JournalKeeper::JournalKeeper(DocumentSession& session, const RecoveryStore& store,
                             TimerQueue& timers, const Clock& clock)
    : session_(session), store_(store), timers_(timers), clock_(clock) {
    connect(&session_.markups(), &MarkupModel::history_changed, this, &JournalKeeper::changed);
    connect(&session_.forms(), &FormModel::value_changed, this, &JournalKeeper::changed);
    // A move names another file: the journal follows it at once.
    connect(&session_, &DocumentSession::file_moved, this, [this] {
        if (file_.isEmpty()) return;
        remove();
        changed();
    });
    changed();  // marks restored before the keeper began
}

JournalKeeper::~JournalKeeper() {
    flush();
    timers_.cancel(pending_);
}

void JournalKeeper::changed() {
    if (!session_.has_unsaved_changes()) {
        timers_.cancel(pending_);
        pending_ = 0;
        remove();
        return;
    }
    // At most two seconds after a change, however long the changes go on.
    if (pending_ == 0)
        pending_ = timers_.schedule(JOURNAL_DELAY_MS, [this] {
            pending_ = 0;
            write_now();
        });
}

void JournalKeeper::flush() {
    if (pending_ == 0) return;
    timers_.cancel(pending_);
    pending_ = 0;
    write_now();
}

void JournalKeeper::discard() {
    timers_.cancel(pending_);
    pending_ = 0;
    remove();
}

void JournalKeeper::write_now() {
    if (!session_.has_unsaved_changes()) return;
    JournalEntry entry;
    if (file_.isEmpty()) file_ = store_.new_file_for(session_.path());
    entry.file = file_;
    entry.document_path = session_.path();
    entry.stamp = session_.file_stamp();
    entry.written = clock_.now().toUTC();
    entry.records = session_.markups().records();
    entry.form_values = session_.forms().changed_values();
    // A journal that cannot be written (a full disk, a folder without
    // rights) costs nothing but itself: the marks are still here.
    store_.write(entry);
}

void JournalKeeper::remove() {
    store_.remove(file_);
    file_.clear();
}

}  // namespace lumbrel

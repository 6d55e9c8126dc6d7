#pragma once
// The mark-ups of the open document: the list of records, the selection,
// and the history of changes. Every change to the list passes through here,
// so each one can be undone and the document knows whether it differs from
// what was last saved.
//
// A change is either one step (add, remove, replace) or a piece-by-piece
// edit: `begin_edit` notes the record as it was, `edit` hands it out for
// live changes while the pointer moves or the user types, and `finish_edit`
// records the whole edit as one step (`cancel_edit` puts it back). A record
// added with `add_pending` (a note whose text is still being typed) is part
// of the history only once its edit is finished.
//
// Indices are positions in the list; they shift when an earlier record is
// removed. All calls come from the window's thread.

#include <QObject>
#include <QUndoStack>
#include <optional>
#include <vector>

#include "markup/markup_record.h"

namespace lumbrel {

class MarkupModel : public QObject {
    Q_OBJECT
  public:
    explicit MarkupModel(QObject* parent = nullptr);

    const std::vector<MarkupRecord>& records() const { return records_; }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    bool contains(int index) const {
        return index >= 0 && index < static_cast<int>(records_.size());
    }
    const MarkupRecord& operator[](int index) const { return records_[index]; }

    std::optional<int> selected() const { return selected_; }
    void select(std::optional<int> index);

    // One step each. `what` names the step ("Move", "Delete").
    int add(const MarkupRecord& record, const QString& what);
    void remove(int index, const QString& what);
    // No step when the record is unchanged.
    void replace(int index, const MarkupRecord& record, const QString& what);

    // A piece-by-piece edit of one record; at most one at a time. Starting
    // another finishes the one before.
    int add_pending(const MarkupRecord& record);
    void begin_edit(int index);
    std::optional<int> editing() const { return editing_; }
    MarkupRecord& edit(int index);  // the record under edit, or any record while none is
    // True when the edit changed anything: a step was made.
    bool finish_edit(const QString& what);
    void cancel_edit();

    // Replaces the whole list, as opening a document does: no history, and
    // nothing counts as changed.
    void reset(std::vector<MarkupRecord> records = {});
    // Brings back `records` kept from an earlier run as unsaved changes: they
    // replace the list as opened (the marks a saved copy gave back), or join
    // the marks made since. The history starts here, and the list counts as
    // changed until saved.
    void restore(const std::vector<MarkupRecord>& records);
    // The list as it stands is what the file now holds.
    void mark_saved();
    // Whether the list differs from what was last saved (or opened).
    bool is_modified() const { return !history_.isClean(); }

    // A change of another kind (a form value) as one step of the same
    // history, so that undo and redo take the document's changes in the
    // order they were made. The step is done as it is pushed; the history
    // owns it.
    void push_step(QUndoCommand* step);

    bool can_undo() const { return history_.canUndo(); }
    bool can_redo() const { return history_.canRedo(); }
    void undo();
    void redo();
    QString undo_text() const { return history_.undoText(); }
    QString redo_text() const { return history_.redoText(); }

  signals:
    // A step was made, undone or redone, or the saved state moved.
    void history_changed();
    // A record was removed: indices after it moved down by one.
    void removed(int index);

  private:
    class Step;
    friend class Step;
    void apply(int index, const std::optional<MarkupRecord>& from,
               const std::optional<MarkupRecord>& to, bool select_it);
    void erase(int index);
    // Ends the edit in progress: the record's index (none when no edit, or
    // its record is gone) and, in `before`, the record as it was.
    std::optional<int> end_edit(std::optional<MarkupRecord>* before);
    void push(int index, std::optional<MarkupRecord> before, std::optional<MarkupRecord> after,
              const QString& what);

    std::vector<MarkupRecord> records_;
    std::optional<int> selected_;
    std::optional<int> editing_;
    std::optional<MarkupRecord> edit_before_;  // none: the record is new
    QUndoStack history_;
};

}  // namespace lumbrel

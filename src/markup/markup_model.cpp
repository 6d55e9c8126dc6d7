#include "markup/markup_model.h"

#include <QUndoCommand>

namespace lumbrel {

// One change of one record: added (no `before`), removed (no `after`) or
// changed.
class MarkupModel::Step : public QUndoCommand {
  public:
    Step(MarkupModel* model, int index, std::optional<MarkupRecord> before,
         std::optional<MarkupRecord> after, const QString& what)
        : QUndoCommand(what),
          model_(model),
          index_(index),
          before_(std::move(before)),
          after_(std::move(after)) {}
    // The first run is the change itself, made where the user is working;
    // later runs (redo after undo) also select what they bring back.
    void redo() override {
        model_->apply(index_, before_, after_, done_once_);
        done_once_ = true;
    }
    void undo() override { model_->apply(index_, after_, before_, true); }

  private:
    MarkupModel* model_;
    int index_;
    std::optional<MarkupRecord> before_, after_;
    bool done_once_ = false;
};

MarkupModel::MarkupModel(QObject* parent) : QObject(parent) {
    connect(&history_, &QUndoStack::indexChanged, this, &MarkupModel::history_changed);
    connect(&history_, &QUndoStack::cleanChanged, this, &MarkupModel::history_changed);
}

void MarkupModel::select(std::optional<int> index) {
    selected_ = (index && contains(*index)) ? index : std::nullopt;
}

void MarkupModel::apply(int index, const std::optional<MarkupRecord>& from,
                        const std::optional<MarkupRecord>& to, bool select_it) {
    if (to) {
        if (from)
            records_[index] = *to;
        else
            records_.insert(records_.begin() + index, *to);
        if (select_it) selected_ = index;
    } else {
        erase(index);
    }
}

void MarkupModel::erase(int index) {
    records_.erase(records_.begin() + index);
    if (selected_ && *selected_ == index)
        selected_.reset();
    else if (selected_ && *selected_ > index)
        --*selected_;
    emit removed(index);
}

void MarkupModel::push(int index, std::optional<MarkupRecord> before,
                       std::optional<MarkupRecord> after, const QString& what) {
    history_.push(new Step(this, index, std::move(before), std::move(after), what));
}

void MarkupModel::push_step(QUndoCommand* step) {
    finish_edit(QString());
    history_.push(step);
}

int MarkupModel::add(const MarkupRecord& record, const QString& what) {
    finish_edit(QString());
    const int index = static_cast<int>(records_.size());
    push(index, std::nullopt, record, what);
    return index;
}

void MarkupModel::remove(int index, const QString& what) {
    if (!contains(index)) return;
    if (editing_ && *editing_ == index && !edit_before_) {
        cancel_edit();  // never part of the history: it simply goes
        return;
    }
    finish_edit(QString());
    push(index, records_[index], std::nullopt, what);
}

void MarkupModel::replace(int index, const MarkupRecord& record, const QString& what) {
    if (!contains(index) || records_[index] == record) return;
    if (editing_ && *editing_ == index) {
        records_[index] = record;  // part of the edit in progress
        return;
    }
    finish_edit(QString());
    push(index, records_[index], record, what);
}

int MarkupModel::add_pending(const MarkupRecord& record) {
    finish_edit(QString());
    records_.push_back(record);
    editing_ = static_cast<int>(records_.size()) - 1;
    edit_before_.reset();
    return *editing_;
}

void MarkupModel::begin_edit(int index) {
    if (editing_ && *editing_ == index) return;
    finish_edit(QString());
    if (!contains(index)) return;
    editing_ = index;
    edit_before_ = records_[index];
}

MarkupRecord& MarkupModel::edit(int index) {
    return records_[index];
}

std::optional<int> MarkupModel::end_edit(std::optional<MarkupRecord>* before) {
    if (!editing_) return std::nullopt;
    const int index = *editing_;
    editing_.reset();
    *before = std::move(edit_before_);
    edit_before_.reset();
    return contains(index) ? std::optional<int>(index) : std::nullopt;
}

bool MarkupModel::finish_edit(const QString& what) {
    std::optional<MarkupRecord> before;
    const std::optional<int> ended = end_edit(&before);
    if (!ended) return false;
    const int index = *ended;
    if (!before) {
        // A new record enters the history whole: take it out and let the
        // step put it back, so that undo and redo find it where it was.
        MarkupRecord added = records_[index];
        records_.erase(records_.begin() + index);
        push(index, std::nullopt, std::move(added), what);
        return true;
    }
    if (*before == records_[index]) return false;
    push(index, std::move(before), records_[index], what);
    return true;
}

void MarkupModel::cancel_edit() {
    std::optional<MarkupRecord> before;
    const std::optional<int> ended = end_edit(&before);
    if (!ended) return;
    if (before) {
        records_[*ended] = *before;
    } else {
        erase(*ended);
    }
}

void MarkupModel::reset(std::vector<MarkupRecord> records) {
    editing_.reset();
    edit_before_.reset();
    selected_.reset();
    records_ = std::move(records);
    history_.clear();
    history_.setClean();
}

void MarkupModel::restore(const std::vector<MarkupRecord>& records) {
    editing_.reset();
    edit_before_.reset();
    selected_.reset();
    // The kept list is the whole list as it was: it takes the place of the
    // one the document opened with, unless the user has changed that since.
    if (!is_modified()) records_.clear();
    records_.insert(records_.end(), records.begin(), records.end());
    history_.clear();
    history_.resetClean();  // unsaved until saved, whatever is undone
    emit history_changed();
}

void MarkupModel::mark_saved() {
    history_.setClean();
}

void MarkupModel::undo() {
    if (editing_) return;
    history_.undo();
}

void MarkupModel::redo() {
    if (editing_) return;
    history_.redo();
}

}  // namespace lumbrel

/*
 * Holds the values of the open document's form fields and tracks how they differ from the values
 * as opened and as last saved. Each user change is pushed into the mark-up history as a Step,
 * whose undo and redo write the field through apply. load reads the form on a detached thread and
 * hands the result back through a queued call, guarded by a shared Delivery that the model can cut
 * off. restore holds values back until a form exists and applies them when reset installs one.
 */
#include "forms/form_model.h"

#include <QUndoCommand>
#include <mutex>
#include <thread>
#include <utility>

#include "markup/markup_model.h"

namespace lumbrel {

// One value change of one field.
class FormModel::Step : public QUndoCommand {
  public:
    // The value before is taken when set_value runs, so undo returns the field to exactly what it
    // held then.
    Step(FormModel* model, int field, QString before, QString after, const QString& what)
        : QUndoCommand(what),
          model_(model),
          field_(field),
          before_(std::move(before)),
          after_(std::move(after)) {}
    void redo() override { model_->apply(field_, after_); }
    void undo() override { model_->apply(field_, before_); }

  private:
    FormModel* model_;
    int field_;
    QString before_, after_;
};

// Shared by the model and its reading thread; clearing receiver under the lock makes both the
// thread and the queued call drop their result.
struct FormModel::Delivery {
    std::mutex lock;
    FormModel* receiver = nullptr;
};

FormModel::FormModel(MarkupModel* history, QObject* parent) : QObject(parent), history_(history) {}

FormModel::~FormModel() {
    let_go_of_reading();
}

void FormModel::let_go_of_reading() {
    if (!delivery_) return;
    std::lock_guard<std::mutex> guard(delivery_->lock);
    delivery_->receiver = nullptr;
    delivery_.reset();
}

// opened_ and saved_ hold one string per field, at the same indices as form_.fields; the
// comparisons below rely on that.
void FormModel::reset(FormInfo form) {
    form_ = std::move(form);
    opened_.clear();
    for (const FormField& field : form_.fields) opened_.push_back(field.value);
    saved_ = opened_;
    // std::exchange empties to_restore_ before restore runs, so the pending values are applied
    // only once.
    if (!form_.empty() && !to_restore_.empty()) restore(std::exchange(to_restore_, {}));
}

// Restored values bypass the history: no step is pushed, but value_changed fires and they count as
// changed and unsaved.
void FormModel::restore(const std::vector<FieldValue>& values) {
    if (form_.empty()) {
        // Appended, so several calls before the read all apply, in order; for a repeated name the
        // later value wins.
        to_restore_.insert(to_restore_.end(), values.begin(), values.end());
        return;
    }
    for (const FieldValue& v : values) {
        const std::optional<int> index = form_.field_named(v.name);
        if (!index || !form_.fields[static_cast<size_t>(*index)].fillable()) continue;
        apply(*index, fitted_value(form_.fields[static_cast<size_t>(*index)], v.value));
    }
}

void FormModel::load(Reader reader) {
    let_go_of_reading();
    auto delivery = std::make_shared<Delivery>();
    delivery->receiver = this;
    delivery_ = delivery;
    // The thread keeps the Delivery alive through its own copy, even once the model is gone.
    std::thread([delivery, reader = std::move(reader)] {
        std::optional<FormInfo> read = reader();
        std::lock_guard<std::mutex> guard(delivery->lock);
        // A failed read (no form) sends nothing and leaves delivery_ set.
        if (!delivery->receiver || !read) return;
        QMetaObject::invokeMethod(
            delivery->receiver,
            [delivery, read = std::move(read)]() mutable {
                FormModel* model = delivery->receiver;
                if (!model) return;
                // Checked again here on the window's thread, since the model may have let go after
                // the thread queued this.
                model->delivery_.reset();
                // Values given while the form was read cannot be: the
                // fields were not there to click.
                model->reset(std::move(*read));
                emit model->form_read();
            },
            Qt::QueuedConnection);
    }).detach();
}

QString FormModel::value(int field) const {
    if (field < 0 || field >= static_cast<int>(form_.fields.size())) return QString();
    return form_.fields[static_cast<size_t>(field)].value;
}

bool FormModel::set_value(int field, const QString& value, const QString& what) {
    if (field < 0 || field >= static_cast<int>(form_.fields.size())) return false;
    const FormField& f = form_.fields[static_cast<size_t>(field)];
    if (!f.fillable()) return false;
    const QString fitted = fitted_value(f, value);
    // The comparison is with the fitted value, so input that fits to the current value makes no
    // step.
    if (fitted == f.value) return false;
    history_->push_step(new Step(this, field, f.value, fitted, what));
    return true;
}

// Checks only the range, not whether the field is fillable; undo, redo and restore all come
// through here.
void FormModel::apply(int field, const QString& value) {
    if (field < 0 || field >= static_cast<int>(form_.fields.size())) return;
    form_.fields[static_cast<size_t>(field)].value = value;
    emit value_changed(field);
}

std::vector<FieldValue> FormModel::changed_values() const {
    std::vector<FieldValue> changed;
    for (size_t i = 0; i < form_.fields.size(); ++i)
        if (form_.fields[i].value != opened_[i])
            changed.push_back({form_.fields[i].name, form_.fields[i].value});
    return changed;
}

bool FormModel::has_unsaved_values() const {
    for (size_t i = 0; i < form_.fields.size(); ++i)
        if (form_.fields[i].value != saved_[i]) return true;
    return false;
}

void FormModel::mark_saved() {
    for (size_t i = 0; i < form_.fields.size(); ++i) saved_[i] = form_.fields[i].value;
}

}  // namespace lumbrel

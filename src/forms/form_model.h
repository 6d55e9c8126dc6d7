#pragma once
// The values the user gives the form of the open document. The fields come
// from the engine process as records (form_fields.h); the values change
// here, each change one step in the document's history of changes (the
// mark-ups' history: Ctrl+Z undoes the last change, whatever it was), and
// the document knows which values differ from what was opened and from
// what was last saved.
//
// All calls come from the window's thread.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "forms/form_fields.h"

namespace lumbrel {

class MarkupModel;

class FormModel : public QObject {
    Q_OBJECT
  public:
    // Steps go into `history`'s list of changes.
    explicit FormModel(MarkupModel* history, QObject* parent = nullptr);
    ~FormModel() override;

    // The form as opened: no history, nothing changed.
    void reset(FormInfo form);
    const FormInfo& form() const { return form_; }
    bool empty() const { return form_.empty(); }

    // Reads the form with `reader` on a thread of its own; `form_read`
    // follows on the window's thread. Reading again drops the reading
    // under way.
    using Reader = std::function<std::optional<FormInfo>()>;
    void load(Reader reader);

    // The value of field `field`, as it stands.
    QString value(int field) const;
    // Gives field `field` `value` (fitted to the field) as one step named
    // `what`. False, with no step, when the value does not change or the
    // field cannot be filled.
    bool set_value(int field, const QString& value, const QString& what);

    // The values that differ from what the document holds: what a copy
    // writes into its form.
    std::vector<FieldValue> changed_values() const;
    // Whether the values differ from the ones last saved (or opened).
    bool has_unsaved_values() const;
    // The values as they stand are what the file now holds.
    void mark_saved();
    // Brings back `values` kept from an earlier run (or a reload) as
    // unsaved changes: at once, or as soon as the form is read.
    void restore(const std::vector<FieldValue>& values);

  signals:
    void form_read();
    // A value changed: set, undone or redone.
    void value_changed(int field);

  private:
    class Step;
    struct Delivery;
    void apply(int field, const QString& value);
    void let_go_of_reading();

    MarkupModel* history_;
    FormInfo form_;
    std::vector<QString> opened_;
    std::vector<QString> saved_;
    std::shared_ptr<Delivery> delivery_;
    std::vector<FieldValue> to_restore_;
};

}  // namespace lumbrel

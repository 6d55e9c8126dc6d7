// Undo and redo of the changes to the mark-ups. While a note is being
// typed, Ctrl+Z belongs to its editor; during a drag nothing is undone.
#include "markup/markup_editor.h"

namespace lumbrel {

void MarkupEditor::undo() {
    if (!model_ || editor_ || drag_ || handle_ || ink_ || !model_->can_undo()) return;
    const QString what = model_->undo_text();
    model_->undo();
    redraw();
    status(QStringLiteral("Undone: %1").arg(what));
}

void MarkupEditor::redo() {
    if (!model_ || editor_ || drag_ || handle_ || ink_ || !model_->can_redo()) return;
    const QString what = model_->redo_text();
    model_->redo();
    redraw();
    status(QStringLiteral("Redone: %1").arg(what));
}

}  // namespace lumbrel

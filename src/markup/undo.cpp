// Undo and redo of the changes to the mark-ups. While a note is being
// typed, Ctrl+Z belongs to its editor; during a drag nothing is undone.
#include "app/pdfviewer.h"

namespace lumbrel {

void PdfViewer::undo() {
    if (_editor || _drag || _handle || _ink || !markups.can_undo()) return;
    const QString what = markups.undo_text();
    markups.undo();
    _draw_annotations();
    set_status(QStringLiteral("Undone: %1").arg(what));
}

void PdfViewer::redo() {
    if (_editor || _drag || _handle || _ink || !markups.can_redo()) return;
    const QString what = markups.redo_text();
    markups.redo();
    _draw_annotations();
    set_status(QStringLiteral("Redone: %1").arg(what));
}

}  // namespace lumbrel

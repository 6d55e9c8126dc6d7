#include "markup/note_editor_widget.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace lumbrel {

NoteEditor::NoteEditor(const QString& text, int width) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
    setFixedWidth(width);
    setPlainText(text);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit_height(); });
    fit_height();
}

void NoteEditor::setText(const QString& text) {
    setPlainText(text);
    move_to_end();
}

void NoteEditor::move_to_end() {
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
}

void NoteEditor::new_line() {
    textCursor().insertText(QStringLiteral("\n"));
}

// The field grows and shrinks with its text, a line at a time; the first
// line never scrolls out of sight.
void NoteEditor::fit_height() {
    document()->setTextWidth(viewport()->width());
    const int frame = 2 * frameWidth();
    const int text = static_cast<int>(std::ceil(document()->size().height()));
    setFixedHeight(text + frame);
    verticalScrollBar()->setValue(0);
}

}  // namespace lumbrel

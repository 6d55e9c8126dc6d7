#pragma once
// The in-place note editor's text field: several lines, as tall as its text.
// The viewer decides what Return, Shift+Return and Escape do (note_editor.cpp).

#include <QTextEdit>

namespace lumbrel {

class NoteEditor : public QTextEdit {
    Q_OBJECT
  public:
    // `width` in pixels stays fixed; the height follows the text.
    NoteEditor(const QString& text, int width);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // The caret's position in the text.
    int cursorPosition() const { return textCursor().position(); }
    void move_to_end();
    // Starts a new line at the caret.
    void new_line();

  private:
    void fit_height();
};

}  // namespace lumbrel

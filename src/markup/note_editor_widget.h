#pragma once
// The in-place note editor's text field: several lines, as tall as its text.
// The viewer decides what Return, Shift+Return and Escape do (note_editor.cpp).

#include <QColor>
#include <QFont>
#include <QTextEdit>
#include <optional>

namespace lumbrel {

class NoteEditor : public QTextEdit {
    Q_OBJECT
  public:
    // The text is set `text_width` pixels wide, inside the frame and the
    // margin (inset()); the height follows the text.
    NoteEditor(const QString& text, int text_width);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // The caret's position in the text.
    int cursorPosition() const { return textCursor().position(); }
    void move_to_end();
    // Starts a new line at the caret.
    void new_line();

    // The note's look: its screen font, the distance from one line to the
    // next in pixels (the page view's leading), its text colour and its
    // background; none shows the page through the field. The frame stays,
    // in `frame`, so that the user sees the note is being typed.
    void set_look(const QFont& font, double line_px, const QColor& text,
                  const std::optional<QColor>& background, const QColor& frame);
    double line_height() const { return line_px_; }
    // The pixels between the field's edge and its text, on every side.
    int inset() const;

  private:
    void apply_line_height(bool new_leading);
    void fit_height();

    int text_width_;
    double line_px_ = 0;  // 0: the font's own
    bool applying_ = false;
};

}  // namespace lumbrel

#include "markup/note_editor_widget.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace lumbrel {

namespace {

constexpr int TEXT_MARGIN = 2;  // px between the frame and the text

}  // namespace

NoteEditor::NoteEditor(const QString& text, int text_width) : text_width_(text_width) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(TEXT_MARGIN);
    setFixedWidth(text_width_ + 2 * inset());
    setPlainText(text);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit_height(); });
    fit_height();
}

void NoteEditor::setText(const QString& text) {
    setPlainText(text);
    apply_line_height(true);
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

int NoteEditor::inset() const {
    return frameWidth() + TEXT_MARGIN;
}

void NoteEditor::set_look(const QFont& font, double line_px, const QColor& text,
                          const std::optional<QColor>& background, const QColor& frame) {
    const QString fill =
        background ? background->name(QColor::HexArgb) : QStringLiteral("transparent");
    setStyleSheet(QStringLiteral("QTextEdit { color: %1; background: %2; border: 1px solid %3; }")
                      .arg(text.name(QColor::HexArgb), fill, frame.name()));
    // Without a background the page shows through, in the page canvas too.
    viewport()->setAutoFillBackground(background.has_value());
    setFixedWidth(text_width_ + 2 * inset());  // the frame may have changed
    setFont(font);
    document()->setDefaultFont(font);
    line_px_ = line_px;
    apply_line_height(true);
    fit_height();
}

// Every line of the field is as far from the next as the page view sets
// them. A line started with Return takes its paragraph's setting along;
// pasted lines get it here, within the paste's own undo step, so that
// undoing the paste takes both back. A new leading (the field opening, the
// note's size or the zoom changing) starts the field's undo afresh: it is no
// edit to take back, and undoing it would only see it set again.
void NoteEditor::apply_line_height(bool new_leading) {
    if (line_px_ <= 0 || applying_) return;
    bool all_set = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != QTextBlockFormat::FixedHeight ||
            format.lineHeight() != line_px_) {
            all_set = false;
            break;
        }
    }
    if (all_set) return;
    applying_ = true;
    QTextBlockFormat spacing;
    spacing.setLineHeight(line_px_, QTextBlockFormat::FixedHeight);
    const bool was_modified = document()->isModified();
    // Text set anew (opening the field) has no step to join.
    const bool fresh = new_leading || document()->availableUndoSteps() == 0;
    QTextCursor all(document());
    if (!fresh) all.joinPreviousEditBlock();
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
    if (!fresh) all.endEditBlock();
    if (fresh) document()->clearUndoRedoStacks();
    document()->setModified(was_modified);
    applying_ = false;
}

// The field grows and shrinks with its text, a line at a time; the first
// line never scrolls out of sight.
void NoteEditor::fit_height() {
    apply_line_height(false);
    document()->setTextWidth(viewport()->width());
    const int frame = 2 * frameWidth();
    const int text = static_cast<int>(std::ceil(document()->size().height()));
    setFixedHeight(text + frame);
    verticalScrollBar()->setValue(0);
}

}  // namespace lumbrel

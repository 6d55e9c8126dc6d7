// The in-place note editor, and removing mark-ups.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <functional>

#include "app/constants.h"
#include "markup/markup_editor.h"
#include "markup/note_editor_widget.h"
#include "markup/style_display.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr int NARROWEST_EDITOR = 120;    // px
constexpr int SMALLEST_EDITOR_TYPE = 6;  // px

// Keys the editor keeps for itself while the window binds them too: Escape,
// Delete and its own undo and redo.
bool is_editor_key(QKeyEvent* key) {
    return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Delete ||
           key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
}

// Return stores, Shift+Return starts a new line, Escape cancels and then
// backs out of the tool as the window's Escape does, losing the focus
// stores, except to the text style controls, a dialog or a pop-up: the
// note being typed stays open while the user styles it.
// The filter belongs to the editor and goes with the note: the field lives
// in the page canvas, which outlasts both.
class EditorKeys : public QObject {
  public:
    EditorKeys(NoteEditor* note, MarkupEditor* editor)
        : QObject(editor), note_(note), editor_(editor) {
        note->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != note_) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride &&
            is_editor_key(static_cast<QKeyEvent*>(event))) {
            event->accept();  // the editor's own keys come before the window's
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (key->modifiers() & Qt::ShiftModifier)
                    note_->new_line();
                else
                    editor_->commit_note();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                editor_->cancel_note();
                editor_->escape();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && on_focus_out)
            on_focus_out(static_cast<QFocusEvent*>(event)->reason());
        return QObject::eventFilter(watched, event);
    }

  public:
    std::function<void(Qt::FocusReason)> on_focus_out;

  private:
    QPointer<NoteEditor> note_;
    MarkupEditor* editor_;
};

}  // namespace

// Closing the editor may remove the note it held; a position handed to an
// operation before that still names the same record afterwards: one less
// when it came after the removed note, none when it was that note.
std::optional<int> MarkupEditor::index_after_commit(int index) {
    if (!model_) return std::nullopt;
    const std::optional<int> edited = editor_index_;
    const size_t before = model_->size();
    commit_note();
    if (edited && model_->size() < before) {
        if (index == *edited) return std::nullopt;
        if (index > *edited) --index;
    }
    if (!model_->contains(index)) return std::nullopt;
    return index;
}

void MarkupEditor::edit_mark(int index) {
    const std::optional<int> still = index_after_commit(index);
    if (!still) return;
    const MarkupRecord& r = (*model_)[*still];
    if (r.kind != MarkKind::Text) {
        model_->select(*still);
        redraw();
        return;
    }
    const std::optional<QPointF> corner = canvas_xy(r);
    if (!corner) return;
    editor_index_ = *still;
    model_->begin_edit(*still);
    redraw();

    // The text stands where the page view draws it, and wraps at the note's
    // width; the frame lies around it where a selected note's frame does.
    auto* entry = new NoteEditor(
        r.text, std::max(NARROWEST_EDITOR, static_cast<int>(r.width * view_->scale())));
    editor_ = entry;
    style_note_editor();
    auto* keys = new EditorKeys(entry, this);
    keys->on_focus_out = [this](Qt::FocusReason reason) {
        if (!focus_stays_with_note(reason)) commit_note();
    };
    editor_keys_ = keys;
    editor_window_ = view_->canvas()->scene()->addWidget(entry);
    editor_window_->setPos(*corner - QPointF(entry->inset(), entry->inset()));
    editor_window_->setZValue(1);
    view_->canvas()->setFocus();
    view_->canvas()->scene()->setFocusItem(editor_window_);
    entry->setFocus();
    entry->move_to_end();
}

// Where the keyboard focus may go while a note is typed without ending it:
// to the text style controls (font, size, B, I, U, the colours), to a
// dialog or pop-up they open, or away with the whole window.
bool MarkupEditor::focus_stays_with_note(Qt::FocusReason reason) const {
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return true;
    QWidget* to = QApplication::focusWidget();
    if (!to) return false;
    // A drop-down list is a window of its own, owned by its box.
    for (QWidget* w = to; w; w = w->parentWidget())
        if (w->property(TEXT_STYLE_CONTROL).toBool() || (fill_pop_ && w == fill_pop_)) return true;
    return false;
}

// After a style control acted on the note being typed, the typing goes on.
void MarkupEditor::refocus_note() {
    if (!editor_ || !editor_window_ || editor_->hasFocus()) return;
    view_->canvas()->setFocus(Qt::OtherFocusReason);
    view_->canvas()->scene()->setFocusItem(editor_window_);
    editor_->setFocus(Qt::OtherFocusReason);
}

// The editor shows the note as the page will: its screen font (at least
// 6 px, to stay readable while typing), its leading, its text colour and its
// background, or the page itself for a note without one. Only the frame says
// that it is being typed.
void MarkupEditor::style_note_editor() {
    if (!model_ || !editor_ || !editor_index_ || !model_->contains(*editor_index_)) return;
    const MarkupRecord& r = (*model_)[*editor_index_];
    const QFont font = font_of(r, SMALLEST_EDITOR_TYPE);
    // As the page view sets the lines: 1.2 times the size, in pixels. Type
    // raised to the smallest is given the room its own lines need.
    const double shown_px = r.size * view_->scale();
    const double size_px = shown_px < SMALLEST_EDITOR_TYPE - 0.5 ? SMALLEST_EDITOR_TYPE : shown_px;
    editor_->set_look(font, 1.2 * std::max(1.0, size_px),
                      parse_colour_text(r.colour).value_or(Qt::black), parse_colour_text(r.fill),
                      QColor(QString::fromLatin1(TAN)));
}

void MarkupEditor::close_note(bool cancel) {
    if (!editor_) {
        editor_index_.reset();
        return;
    }
    const std::optional<int> index = editor_index_;
    const QString text = editor_->text().trimmed();
    // Forget the editor first: the focus loss its removal causes must find
    // no editor to close again.
    QGraphicsProxyWidget* window = editor_window_;
    editor_ = nullptr;
    editor_index_.reset();
    editor_window_ = nullptr;
    if (editor_keys_) editor_keys_->deleteLater();  // it may be running this very key press
    editor_keys_ = nullptr;
    if (window) {
        window->hide();
        window->deleteLater();  // the entry may be running this very key press
    }
    if (model_ && index && model_->contains(*index)) {
        if (cancel) {
            // A new note goes; an existing one gets its text back.
            model_->cancel_edit();
        } else if (text.isEmpty()) {
            // Emptied and confirmed: the note goes, in one step.
            model_->cancel_edit();
            if (model_->contains(*index)) model_->remove(*index, QStringLiteral("Delete"));
            model_->select(std::nullopt);
        } else {
            model_->edit(*index).text = text;
            model_->finish_edit(QStringLiteral("Typing"));
            model_->select(*index);
            status(
                QStringLiteral("Drag to move it, pull the side handle to widen, the corner handle "
                               "for bigger type"));
        }
    }
    redraw();
}

void MarkupEditor::delete_mark(int index) {
    const std::optional<int> still = index_after_commit(index);
    if (!still) return;
    const QString what = kind_label((*model_)[*still].kind);
    model_->remove(*still, QStringLiteral("Delete"));
    model_->select(std::nullopt);
    redraw();
    status(QStringLiteral("%1 removed").arg(what));
}

void MarkupEditor::delete_selected() {
    if (!model_ || editor_ || !model_->selected()) return;
    delete_mark(*model_->selected());
}

}  // namespace lumbrel

// The in-place note editor, and removing mark-ups.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

#include "app/pdfviewer.h"
#include "markup/note_editor_widget.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr int NARROWEST_EDITOR = 120;  // px
constexpr const char* EDITOR_BACKGROUND = "#FFFFF0";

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
// The field lives in the page canvas, which may outlast the viewer: once
// the viewer is gone the keys and the focus do nothing.
class EditorKeys : public QObject {
public:
    EditorKeys(NoteEditor* editor, PdfViewer* viewer)
        : QObject(editor), editor_(editor), viewer_(viewer), alive_(viewer->_alive) {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (alive_.expired()) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride && is_editor_key(static_cast<QKeyEvent*>(event))) {
            event->accept();  // the editor's own keys come before the window's
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (key->modifiers() & Qt::ShiftModifier) editor_->new_line();
                else viewer_->commit_editor();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                viewer_->commit_editor(true);
                viewer_->_escape();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut &&
            !viewer_->_focus_stays_with_note(static_cast<QFocusEvent*>(event)->reason()))
            viewer_->commit_editor();
        return QObject::eventFilter(watched, event);
    }

private:
    NoteEditor* editor_;
    PdfViewer* viewer_;
    std::weak_ptr<int> alive_;
};

}  // namespace

// Closing the editor may remove the note it held; a position handed to an
// operation before that still names the same record afterwards: one less
// when it came after the removed note, none when it was that note.
std::optional<int> PdfViewer::_index_after_commit(int index) {
    const std::optional<int> edited = _editor_index;
    const size_t before = markups.size();
    commit_editor();
    if (edited && markups.size() < before) {
        if (index == *edited) return std::nullopt;
        if (index > *edited) --index;
    }
    if (!markups.contains(index)) return std::nullopt;
    return index;
}

void PdfViewer::edit_annotation(int index) {
    const std::optional<int> still = _index_after_commit(index);
    if (!still) return;
    const MarkupRecord& r = markups[*still];
    if (r.kind != QLatin1String("text")) {
        markups.select(*still);
        _draw_annotations();
        return;
    }
    const std::optional<QPointF> corner = _canvas_xy(r);
    if (!corner) return;
    _editor_index = *still;
    markups.begin_edit(*still);
    _draw_annotations();

    auto* entry =
        new NoteEditor(r.text, std::max(NARROWEST_EDITOR, static_cast<int>(r.width * view->scale())));
    _editor = entry;
    _style_editor();
    new EditorKeys(entry, this);
    _editor_window = view->canvas()->scene()->addWidget(entry);
    _editor_window->setPos(*corner);
    _editor_window->setZValue(1);
    view->canvas()->setFocus();
    view->canvas()->scene()->setFocusItem(_editor_window);
    entry->setFocus();
    entry->move_to_end();
}

// Where the keyboard focus may go while a note is typed without ending it:
// to the text style controls (font, size, B, I, U, the colours), to a
// dialog or pop-up they open, or away with the whole window.
bool PdfViewer::_focus_stays_with_note(Qt::FocusReason reason) const {
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return true;
    QWidget* to = QApplication::focusWidget();
    if (!to) return false;
    if (!bar) return false;
    const std::initializer_list<QWidget*> controls = {
        bar->cbo_font,   bar->cbo_size,   bar->btn_bold, bar->btn_italic,
        bar->btn_underline, bar->btn_colour, bar->btn_fill, _fill_pop};
    // A drop-down list is a window of its own, owned by its box.
    for (QWidget* w = to; w; w = w->parentWidget())
        for (QWidget* control : controls)
            if (control && w == control) return true;
    return false;
}

// After a style control acted on the note being typed, the typing goes on.
void PdfViewer::_refocus_editor() {
    if (!_editor || !_editor_window || _editor->hasFocus()) return;
    view->canvas()->setFocus(Qt::OtherFocusReason);
    view->canvas()->scene()->setFocusItem(_editor_window);
    _editor->setFocus(Qt::OtherFocusReason);
}

// The editor in the edited note's colour and screen font (at least 6 px).
void PdfViewer::_style_editor() {
    if (!_editor || !_editor_index || !markups.contains(*_editor_index)) return;
    const MarkupRecord& r = markups[*_editor_index];
    _editor->setFont(_font_of(r, 6));
    _editor->setStyleSheet(QStringLiteral("QTextEdit { color: %1; background: %2; border: 1px solid black; }")
                               .arg(parse_colour_text(r.colour).value_or(Qt::black).name(),
                                    QString::fromLatin1(EDITOR_BACKGROUND)));
}

void PdfViewer::commit_editor(bool cancel) {
    if (!_editor) {
        _editor_index.reset();
        return;
    }
    const std::optional<int> index = _editor_index;
    const QString text = _editor->text().trimmed();
    // Forget the editor first: the focus loss its removal causes must find
    // no editor to close again.
    QPointer<NoteEditor> entry = _editor;
    QGraphicsProxyWidget* window = _editor_window;
    _editor = nullptr;
    _editor_index.reset();
    _editor_window = nullptr;
    if (window) {
        window->hide();
        window->deleteLater();  // the entry may be running this very key press
    }
    if (index && markups.contains(*index)) {
        if (cancel) {
            // A new note goes; an existing one gets its text back.
            markups.cancel_edit();
        } else if (text.isEmpty()) {
            // Emptied and confirmed: the note goes, in one step.
            markups.cancel_edit();
            if (markups.contains(*index)) markups.remove(*index, QStringLiteral("Delete"));
            markups.select(std::nullopt);
        } else {
            markups.edit(*index).text = text;
            markups.finish_edit(QStringLiteral("Typing"));
            markups.select(*index);
            set_status(QStringLiteral(
                "Drag to move it, pull the side handle to widen, the corner handle for bigger type"));
        }
    }
    _draw_annotations();
}

void PdfViewer::delete_annotation(int index) {
    const std::optional<int> still = _index_after_commit(index);
    if (!still) return;
    const QString what = kind_label(markups[*still].kind);
    markups.remove(*still, QStringLiteral("Delete"));
    markups.select(std::nullopt);
    _draw_annotations();
    set_status(QStringLiteral("%1 removed").arg(what));
}

void PdfViewer::delete_selected() {
    if (_editor || !markups.selected()) return;
    delete_annotation(*markups.selected());
}

// A record was removed while a press, drag or stroke may be in progress (a
// right-click while the first button is held): what named it is forgotten,
// and what named a later record follows it down by one. What goes on after
// the removal is a change of its own.
void PdfViewer::_forget_removed(int removed) {
    auto follow = [removed](auto& state, int& index) {
        if (!state) return;
        if (index == removed) state.reset();
        else if (index > removed) --index;
    };
    if (_drag) follow(_drag, _drag->index);
    if (_handle) follow(_handle, _handle->index);
    if (_ink) {
        follow(_ink, *_ink);
        if (!_ink) {
            _ink_page.reset();
            _ink_last.reset();
        }
    }
    if (_drag) markups.begin_edit(_drag->index);
    else if (_handle) markups.begin_edit(_handle->index);
    else if (_ink) markups.begin_edit(*_ink);
}

}  // namespace lumbrel

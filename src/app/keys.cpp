#include <QAbstractSlider>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "find/find_bar.h"
#include "markup/markup_editor.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// `receiver` is the part the action calls into: the key does nothing once
// that part is gone.
void bind(QWidget* window, const QKeySequence& keys, std::function<void()> action,
          QObject* receiver = nullptr) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    // Held keys repeat, as scrolling with a held arrow key should.
    shortcut->setAutoRepeat(true);
    QObject::connect(shortcut, &QShortcut::activated, receiver ? receiver : window,
                     std::move(action));
}

}  // namespace

// Bound on the window as a whole, so they act whichever control has the
// focus. A text field that uses a key for editing (Home, End, Space) keeps
// it: the field claims such keys before a window-wide binding sees them.
void PdfViewer::_bind_keys() {
    bind(root, QKeySequence(Qt::Key_PageUp), [this] { view->scroll_pages(-1); });
    bind(root, QKeySequence(Qt::Key_PageDown), [this] { view->scroll_pages(1); });
    MarkupEditor* editor = _markup_editor.get();
    // The arrow keys nudge a selected mark-up (1 point, 10 with Shift) and
    // otherwise scroll.
    const auto arrow = [editor](double dx, double dy, std::function<void()> otherwise) {
        return [editor, dx, dy, otherwise] {
            if (editor->keys_move_selection()) editor->nudge_selected(dx, dy);
            else if (otherwise) otherwise();
        };
    };
    const auto scroll_across = [this](QAbstractSlider::SliderAction step) {
        return [this, step] { view->hbar()->triggerAction(step); };
    };
    bind(root, QKeySequence(Qt::Key_Up), arrow(0, -1, [this] { view->scroll_units(-3); }), editor);
    bind(root, QKeySequence(Qt::Key_Down), arrow(0, 1, [this] { view->scroll_units(3); }), editor);
    bind(root, QKeySequence(Qt::Key_Left),
         arrow(-1, 0, scroll_across(QAbstractSlider::SliderSingleStepSub)), editor);
    bind(root, QKeySequence(Qt::Key_Right),
         arrow(1, 0, scroll_across(QAbstractSlider::SliderSingleStepAdd)), editor);
    bind(root, QKeySequence(Qt::SHIFT | Qt::Key_Up),
         arrow(0, -10, [this] { view->scroll_units(-3); }), editor);
    bind(root, QKeySequence(Qt::SHIFT | Qt::Key_Down),
         arrow(0, 10, [this] { view->scroll_units(3); }), editor);
    bind(root, QKeySequence(Qt::SHIFT | Qt::Key_Left), arrow(-10, 0, nullptr), editor);
    bind(root, QKeySequence(Qt::SHIFT | Qt::Key_Right), arrow(10, 0, nullptr), editor);
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_D), [editor] { editor->duplicate_selected(); },
         editor);
    bind(root, QKeySequence(Qt::Key_Space), [this] { view->scroll_pages(1); });
    bind(root, QKeySequence(Qt::Key_Home), [this] { view->scroll_to_top(); });
    bind(root, QKeySequence(Qt::Key_End), [this] { view->scroll_to_end(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_O), [this] { prompt_open(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save_as(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print_it(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { view->zoom(1.25); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { view->zoom(1.25); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { view->zoom(0.8); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_0), [this] { view->reset_zoom(); });
    bind(root, QKeySequence(Qt::Key_Escape), [editor] { editor->escape(); }, editor);
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_T), [editor] { editor->toggle_text_mode(); },
         editor);
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_E), [this] { edit_destinations(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_Z), [editor] { editor->undo(); }, editor);
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_Y), [editor] { editor->redo(); }, editor);
    bind(root, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [editor] { editor->redo(); },
         editor);
    bind(root, QKeySequence(Qt::Key_Delete), [editor] { editor->delete_selected(); }, editor);
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_F), [this] { open_find(); });
    bind(root, QKeySequence(Qt::Key_F3), [this] { if (doc) find_bar->find_next(); });
    bind(root, QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { if (doc) find_bar->find_previous(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_G), [this] { prompt_go_to_page(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { view->go_to_page(0); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        view->go_to_page(static_cast<int>(view->layout().size()) - 1);
    });
    bind(root, QKeySequence(Qt::Key_F4), [this] { toggle_outline(); });
    bind(root, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy_selection(); });
}

}  // namespace lumbrel

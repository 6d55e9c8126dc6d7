/*
 * Makes the viewer's keys: each key gets a QShortcut on the window that, when it fires, calls into
 * the page view, the mark-up editor, the document area or the viewer itself. The arrow keys ask
 * the mark-up editor first and fall back to scrolling. Every connection is tied to the viewer, so
 * no key reaches its parts once the viewer is gone.
 */
#include <QAbstractSlider>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "folders/folder_actions.h"
#include "markup/markup_editor.h"
#include "output/document_output.h"
#include "view/document_area.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// The shortcut is the window's; what it does belongs to `owner`, and ends
// with it.
void bind(QWidget* window, QObject* owner, const QKeySequence& keys, std::function<void()> action) {
    // Parented to the window, the shortcut lives as long as the window does; only its connection
    // ends with `owner`.
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    // Held keys repeat, as scrolling with a held arrow key should.
    shortcut->setAutoRepeat(true);
    // With `owner` as the context object, Qt drops the connection when `owner` is destroyed, and
    // runs the action on its thread.
    QObject::connect(shortcut, &QShortcut::activated, owner, std::move(action));
}

}  // namespace

// Bound on the window as a whole, so they act whichever control has the
// focus. A text field that uses a key for editing (Home, End, Space) keeps
// it: the field claims such keys before a window-wide binding sees them.
void PdfViewer::bind_keys() {
    // The actions capture these plain pointers rather than the members; they run only while the
    // viewer lives, through the connections bound to `this`.
    QWidget* root = window_;
    PageView* view = view_;
    MarkupEditor* editor = editor_.get();
    DocumentArea* area = area_;
    bind(root, this, QKeySequence(Qt::Key_PageUp), [view] { view->scroll_pages(-1); });
    bind(root, this, QKeySequence(Qt::Key_PageDown), [view] { view->scroll_pages(1); });
    // The arrow keys nudge a selected mark-up (1 point, 10 with Shift) and
    // otherwise scroll.
    const auto arrow = [editor](double dx, double dy, std::function<void()> otherwise) {
        return [editor, dx, dy, otherwise] {
            // Asked on each press, not when binding: the same key nudges while a mark-up takes the
            // arrow keys and scrolls once none does.
            if (editor->keys_move_selection())
                editor->nudge_selected(dx, dy);
            else if (otherwise)
                otherwise();
        };
    };
    // One horizontal step, the size of the bar's own single step.
    const auto scroll_across = [view](QAbstractSlider::SliderAction step) {
        return [view, step] { view->hbar()->triggerAction(step); };
    };
    // Up is negative y: Up nudges 1 point up, or scrolls 3 units up.
    bind(root, this, QKeySequence(Qt::Key_Up), arrow(0, -1, [view] { view->scroll_units(-3); }));
    bind(root, this, QKeySequence(Qt::Key_Down), arrow(0, 1, [view] { view->scroll_units(3); }));
    bind(root, this, QKeySequence(Qt::Key_Left),
         arrow(-1, 0, scroll_across(QAbstractSlider::SliderSingleStepSub)));
    bind(root, this, QKeySequence(Qt::Key_Right),
         arrow(1, 0, scroll_across(QAbstractSlider::SliderSingleStepAdd)));
    // With Shift the nudge is ten times as far, but scrolling stays at 3 units.
    bind(root, this, QKeySequence(Qt::SHIFT | Qt::Key_Up),
         arrow(0, -10, [view] { view->scroll_units(-3); }));
    bind(root, this, QKeySequence(Qt::SHIFT | Qt::Key_Down),
         arrow(0, 10, [view] { view->scroll_units(3); }));
    // With no fallback, Shift+Left and Shift+Right do nothing unless a mark-up takes the arrow
    // keys.
    bind(root, this, QKeySequence(Qt::SHIFT | Qt::Key_Left), arrow(-10, 0, nullptr));
    bind(root, this, QKeySequence(Qt::SHIFT | Qt::Key_Right), arrow(10, 0, nullptr));
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_D),
         [editor] { editor->duplicate_selected(); });
    bind(root, this, QKeySequence(Qt::Key_Space), [view] { view->scroll_pages(1); });
    bind(root, this, QKeySequence(Qt::Key_Home), [view] { view->scroll_to_top(); });
    bind(root, this, QKeySequence(Qt::Key_End), [view] { view->scroll_to_end(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_O), [this] { prompt_open(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { output_->save_as(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_P), [this] { output_->print_it(); });
    // The zoom steps are each other's inverse: 1.25 × 0.8 = 1.0, so in then out comes back to the
    // same zoom.
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_Plus), [view] { view->zoom(1.25); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_Equal), [view] { view->zoom(1.25); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_Minus), [view] { view->zoom(0.8); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_0), [view] { view->reset_zoom(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_9), [view] { view->fit_page(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_1), [view] { view->set_zoom_percent(100); });
    bind(root, this, QKeySequence(Qt::Key_F1), [this] { show_keys(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
         [this, view] { set_night(!view->night()); });
    bind(root, this, QKeySequence(Qt::Key_Escape), [editor] { editor->escape(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_T), [editor] { editor->toggle_text_mode(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_E), [this] { folders_->edit(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_Z), [editor] { editor->undo(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_Y), [editor] { editor->redo(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [editor] { editor->redo(); });
    bind(root, this, QKeySequence(Qt::Key_Delete), [editor] { editor->delete_selected(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_F), [area] { area->open_find(); });
    bind(root, this, QKeySequence(Qt::Key_F3), [area] { area->find_next(); });
    bind(root, this, QKeySequence(Qt::SHIFT | Qt::Key_F3), [area] { area->find_previous(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_G), [area] { area->prompt_go_to_page(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_Home), [view] { view->go_to_page(0); });
    // The last page is the layout's size minus one: with 12 pages, page 11.
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_End),
         [view] { view->go_to_page(static_cast<int>(view->layout().size()) - 1); });
    bind(root, this, QKeySequence(Qt::Key_F4), [area] { area->toggle_side_panel(); });
    bind(root, this, QKeySequence(Qt::CTRL | Qt::Key_C), [area] { area->copy_selection(); });
}

}  // namespace lumbrel

// The keyboard on the selected mark-up: the arrow keys nudge it, Ctrl+D
// duplicates it (Delete removes it, note_editor.cpp). Each press is one step
// of the history.
#include <QApplication>

#include "markup/markup_editor.h"
#include "markup/page_fit.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr double DUPLICATE_OFFSET = 10;  // points down and right

}  // namespace

// The keys act on the selection while a mark-up is selected, no note is
// being typed, no drag is under way and the keyboard is on the pages (not
// in a box of the toolbar); otherwise they do what they always do.
bool MarkupEditor::keys_move_selection() const {
    if (!model_ || !model_->selected() || editor_ || drag_ || handle_ || ink_) return false;
    QWidget* focus = QApplication::focusWidget();
    return !focus || focus == view_ || view_->isAncestorOf(focus) || focus == services_.window;
}

// Moves the selected mark `dx`, `dy` points, as far as the edge of its page.
void MarkupEditor::nudge_selected(double dx, double dy) {
    if (!keys_move_selection()) return;
    const int index = *model_->selected();
    MarkupRecord moved = (*model_)[index];
    shift_record(moved, QPointF(dx, dy));
    if (moved.page >= 0 && moved.page < static_cast<int>(page_sizes().size())) {
        shift_record(moved, shift_into_page(record_box(moved, *services_.fonts),
                                            page_sizes()[moved.page], 0));
    }
    const QString what = kind_label(moved.kind);
    if (moved == (*model_)[index]) {
        status(QStringLiteral("%1 is at the edge of the page").arg(what));
        return;
    }
    model_->replace(index, moved, QStringLiteral("Nudge"));
    redraw();
    status(QStringLiteral("%1 moved").arg(what));
}

// A copy of the selected mark 10 points down and right, on the same page
// (kept inside it), selected so that the next key moves the copy.
void MarkupEditor::duplicate_selected() {
    if (!keys_move_selection()) return;
    MarkupRecord copy = (*model_)[*model_->selected()];
    shift_record(copy, QPointF(DUPLICATE_OFFSET, DUPLICATE_OFFSET));
    if (copy.page >= 0 && copy.page < static_cast<int>(page_sizes().size())) {
        shift_record(
            copy, shift_into_page(record_box(copy, *services_.fonts), page_sizes()[copy.page], 0));
    }
    model_->select(model_->add(copy, QStringLiteral("Duplicate")));
    redraw();
    status(QStringLiteral("%1 duplicated").arg(kind_label(copy.kind)));
}

}  // namespace lumbrel

// The editor's life: what it is handed, the model it edits, and what it
// lets go of when the document changes or the editor ends.
#include "markup/markup_editor.h"

#include <QApplication>
#include <QGraphicsProxyWidget>

#include "app/constants.h"
#include "markup/note_editor_widget.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

MarkupEditor::MarkupEditor(PageView* view, const Services& services)
    : view_(view), services_(services) {
    // The pages move: the note being typed is finished first, keeping its
    // text, and the marks are drawn at the pages' new places.
    connect(view_, &PageView::about_to_relayout, this, [this] {
        if (editor_) commit_note();
    });
    connect(view_, &PageView::laid_out, this, &MarkupEditor::redraw);
}

MarkupEditor::~MarkupEditor() {
    if (fill_arming_) services_.timers->cancel(fill_arming_);
    close_fill_picker();
    // The note's field lives in the page canvas, which outlasts the editor.
    delete editor_keys_;
    delete editor_window_;
}

void MarkupEditor::attach(MarkupModel* model) {
    cancel_note();
    if (model_ && (drag_ || handle_ || ink_)) model_->cancel_edit();
    drag_.reset();
    handle_.reset();
    ink_.reset();
    clear_marks();
    close_fill_picker();
    QObject::disconnect(removed_link_);
    model_ = model;
    if (model_) {
        removed_link_ = connect(model_, &MarkupModel::removed, this,
                                [this](int index) { forget_removed(index); });
    }
    const bool was_armed = tool_.has_value();
    tool_.reset();
    text_mode_ = false;
    if (was_armed) emit tool_changed(tool_);
}

void MarkupEditor::status(const QString& text) {
    emit status_message(text, DEFAULT_STATUS_HOLD_MS);
}

const std::vector<QSizeF>& MarkupEditor::page_sizes() const {
    return view_->page_sizes();
}

// A record was removed while a press, drag or stroke may be in progress (a
// right-click while the first button is held): what named it is forgotten,
// and what named a later record follows it down by one. What goes on after
// the removal is a change of its own.
void MarkupEditor::forget_removed(int removed) {
    auto follow = [removed](auto& state) {
        if (!state) return;
        if (state->index == removed)
            state.reset();
        else if (state->index > removed)
            --state->index;
    };
    follow(drag_);
    follow(handle_);
    follow(ink_);
    if (drag_)
        model_->begin_edit(drag_->index);
    else if (handle_)
        model_->begin_edit(handle_->index);
    else if (ink_)
        model_->begin_edit(ink_->index);
}

}  // namespace lumbrel

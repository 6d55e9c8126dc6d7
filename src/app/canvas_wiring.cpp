// The pointer on the page canvas: the window's own uses of it come first
// (the empty state's invitation, selecting text, links, panning), and the
// mark-up editor gets what is left.
#include <QScrollBar>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "find/text_selection.h"
#include "forms/form_layer.h"
#include "markup/markup_editor.h"
#include "session/document_session.h"
#include "view/document_area.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

void PdfViewer::wire_canvas() {
    PageCanvas* canvas = view_->canvas();
    TextSelection* selection = area_->selection();
    const auto press = [this](QPointF at, QPoint view_pos) {
        if (!session_) {
            if (opening_) return;
            // A document from the list of those read last, or the dialog.
            if (const std::optional<int> line = view_->message_line_at(at))
                open_recent(*line);
            else
                prompt_open();
            return;
        }
        // With no tool armed, a click on a form field fills it in, unless a
        // mark lies over it.
        if (!editor_->tool() && !editor_->meta_under(view_pos) && forms_->press(at)) return;
        if (area_->start_text_selection(at)) return;
        if (editor_->press_on_mark(at, view_pos)) return;
        // With no tool armed, a click on a link follows it.
        if (!editor_->tool()) {
            if (const std::optional<PageLink> link = area_->link_at(at)) {
                area_->follow_link(*link);
                return;
            }
        }
        if (editor_->press_on_page(at)) return;
        pan_ = Pan{view_pos};
    };
    // The canvas belongs to the window; what it calls belongs to the viewer,
    // and the canvas's calls end with it (see the destructor).
    canvas->on_press = press;
    canvas->on_double_click = [this, press](QPointF at, QPoint view_pos) {
        if (!session_ || !editor_->double_click(view_pos)) press(at, view_pos);
    };
    canvas->on_right_press = [this, selection](QPoint view_pos) {
        if (selection->contains(view_->canvas()->mapToScene(view_pos))) {
            area_->show_copy_menu(view_pos);
            return;
        }
        editor_->right_press(view_pos);
    };
    canvas->on_drag = [this, selection](QPointF at, QPoint view_pos) {
        if (selection->dragging()) {
            if (const std::optional<PagePoint> on = view_->page_at(at)) selection->extend(*on);
            return;
        }
        if (editor_->drag(at) || !pan_) return;
        const QPoint moved = pan_->last - view_pos;
        pan_->last = view_pos;
        if (moved.isNull()) return;
        // A drag over text moves the page; the first time, the user learns
        // how to select the text instead.
        if (!pan_->moved) area_->note_plain_drag(at);
        pan_->moved = true;
        view_->pan_by(moved.x(), moved.y());
    };
    canvas->on_release = [this, selection](QPointF, QPoint) {
        pan_.reset();
        selection->end_drag();
        editor_->release();
    };
    // Over a mark, or with a tool armed, the editor has the pointer;
    // elsewhere a link shows the pointing hand and its web or mail address.
    canvas->on_hover = [this](QPoint view_pos) {
        if (!session_) return;  // the empty state keeps its pointing hand
        if (editor_->hover(view_pos)) return;
        if (!editor_->tool() && forms_->hover(view_pos)) return;
        area_->hover(view_pos);
    };
    // The pages move: the note being typed is finished first, keeping its
    // text, and the mark-ups are drawn at the pages' new places.
    connect(view_, &PageView::about_to_relayout, editor_.get(), &MarkupEditor::commit_note);
    connect(view_, &PageView::laid_out, editor_.get(), &MarkupEditor::redraw);
}

}  // namespace lumbrel

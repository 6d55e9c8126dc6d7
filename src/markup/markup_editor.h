#pragma once
// The mark-up editor: everything the user does to the mark-ups of the open
// document on the page view. It arms the tools, places, moves, resizes,
// restyles and removes marks, runs the note being typed, draws the marks
// over the pages, and keeps the style new marks take.
//
// It edits one MarkupModel at a time (attach) and changes records only
// through it. The page view hands it what is left of a pointer event after
// the window's own uses of the pointer (selecting text, links, panning); it
// tells the window what to show only through its signals.
//
// Threading: the window's thread. Ownership: owned by the window's viewer;
// every pop-up, filter and timer it starts is its own and ends with it.

#include <QFont>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "markup/kinds.h"
#include "markup/markup_model.h"
#include "markup/markup_style.h"
#include "markup/note_editor_widget.h"
#include "platform/timer_queue.h"
#include "view/page_layout.h"

class QGraphicsItem;
class QGraphicsProxyWidget;
class QWidget;

namespace lumbrel {

class Clock;
class Dialogs;
struct FontRegistry;
class PageView;

// A move in progress: the record and the last pointer position, canvas px.
struct DragState {
    int index;
    double x;
    double y;
};

// A handle drag in progress: the record, the handle, the press position in
// canvas pixels, and the record's measures at the press.
struct HandleState {
    int index;
    HandleKind kind;
    double x, y;
    double width, size, w, h;
};

// A signature stroke being drawn: its record, its page, and the last
// pointer position, canvas px.
struct InkState {
    int index;
    int page;
    QPointF last;
};

// What a mark-up item on the page canvas stands for.
struct ItemMeta {
    ItemRole role;
    int index;
    std::optional<HandleKind> handle;  // none for a mark's own items
};

class MarkupEditor : public QObject {
    Q_OBJECT
  public:
    struct Services {
        Dialogs* dialogs = nullptr;  // the colour choosers
        const FontRegistry* fonts = nullptr;
        const Clock* clock = nullptr;  // today, for the Date tool
        TimerQueue* timers = nullptr;
        QWidget* window = nullptr;  // parent of the menus, pop-ups and dialogs
    };

    MarkupEditor(PageView* view, const Services& services);
    ~MarkupEditor() override;
    MarkupEditor(const MarkupEditor&) = delete;
    MarkupEditor& operator=(const MarkupEditor&) = delete;

    // Edits `model` from now on; none: no document. Whatever was under way
    // ends first (the note being typed is dropped), the marks drawn go, the
    // tool is disarmed. The style stays.
    void attach(MarkupModel* model);
    MarkupModel* model() const { return model_; }

    // --- tools ---
    // Arms `tool`; the armed tool again (or none) disarms.
    void choose_tool(std::optional<Tool> tool);
    void toggle_text_mode();
    // The shape menu, under `anchor`.
    void show_shape_menu(QWidget* anchor);
    // Cancels the note being typed, or else disarms the tool.
    void escape();
    std::optional<Tool> tool() const { return tool_; }
    bool text_mode() const { return text_mode_; }

    // --- the pointer on the page canvas (canvas px, viewport px) ---
    // A first-button press on a mark or handle: starts moving or sizing it.
    bool press_on_mark(QPointF at, QPoint view_pos);
    // A press anywhere else, no link taken: starts a stroke or places a mark
    // with the armed tool. False leaves the press to the window (a pan).
    bool press_on_page(QPointF at);
    // True when the double-click opened a mark for editing.
    bool double_click(QPoint view_pos);
    // Removes the mark under the pointer; true when there was one.
    bool right_press(QPoint view_pos);
    // Motion with the first button held. False leaves it to the window:
    // nothing of the mark-ups is under way and the page may be panned.
    bool drag(QPointF at);
    void release();
    // The pointer's look over the marks. False when no mark is under the
    // pointer and no tool is armed: the window may show what else is there.
    bool hover(QPoint view_pos);

    // --- the note being typed ---
    // Stores it (an emptied note goes).
    void commit_note() { close_note(false); }
    // Drops it: a new note goes, an edited one gets its text back.
    void cancel_note() { close_note(true); }
    void edit_mark(int index);
    void place_mark(double cx, double cy);
    void delete_mark(int index);
    NoteEditor* note_editor() const { return editor_; }
    std::optional<int> note_index() const { return editor_index_; }
    QGraphicsProxyWidget* note_window() const { return editor_window_; }

    // --- what is drawn ---
    void redraw();
    void clear_marks();
    const std::vector<QGraphicsItem*>& items() const { return items_; }
    const std::map<QGraphicsItem*, ItemMeta>& item_meta() const { return item_meta_; }
    std::optional<ItemMeta> meta_under(QPoint view_pos) const;
    // The last record, the one on top, that paints at a canvas point.
    std::optional<int> mark_at(double cx, double cy) const;

    // --- the selected mark and the history ---
    void delete_selected();
    void nudge_selected(double dx, double dy);  // points
    void duplicate_selected();
    // Whether the arrow keys and Ctrl+D go to the selected mark: one is
    // selected, no note is being typed, the pages have the keyboard.
    bool keys_move_selection() const;
    void undo();
    void redo();

    // --- what is under way ---
    const std::optional<DragState>& drag_state() const { return drag_; }
    const std::optional<HandleState>& handle_state() const { return handle_; }
    const std::optional<InkState>& ink_state() const { return ink_; }

    // --- the style of new marks; the style controls ---
    const MarkupStyle& style() const { return style_; }
    // The style new marks take from now on; no mark changes.
    void set_style(const MarkupStyle& style);
    void set_pen(const QString& choice);
    void set_font(const QString& family);
    // A size typed or chosen in the size box. Leaving the box applies it to
    // the marked note only when it changed there.
    void enter_text_size(const QString& typed, bool left_the_box);
    void toggle_bold();
    void toggle_italic();
    void toggle_underline();
    void pick_colour();
    // The background pop-up under `anchor`, or closes it when it is open.
    void open_fill_picker(QWidget* anchor);
    void choose_fill(const QString& colour);  // empty: no background
    void pick_fill();                         // the colour dialog
    void close_fill_picker();
    QWidget* fill_picker() const { return fill_pop_; }
    bool fill_dismiss_armed() const { return fill_dismiss_ != nullptr; }

    // --- page geometry for the marks ---
    std::optional<PagePoint> page_at(double cx, double cy) const;
    std::optional<QPointF> canvas_xy(const MarkupRecord& record) const;
    std::optional<QRectF> note_box(const MarkupRecord& record) const;
    QFont font_of(const MarkupRecord& record, int smallest = 1) const;

  signals:
    // A line for the status bar, held `hold_ms` (0: until the next).
    void status_message(const QString& text, int hold_ms);
    void style_changed(const MarkupStyle& style);
    void tool_changed(std::optional<Tool> tool);
    // A colour the user chose, under its settings name ("text_colour",
    // "fill_colour"), for the window to keep.
    void colour_kept(const QString& setting, const QString& colour);

  private:
    // Which field of the selected note (and the note being typed) a style
    // control sets; only that one changes.
    enum class StyleField { Font, Size, Bold, Italic, Underline };

    void status(const QString& text);
    void close_note(bool cancel);
    void draw_ink(int index, const MarkupRecord& record);
    std::vector<QPointF> ink_canvas_points(const MarkupRecord& record) const;
    void draw_handle(int index, double cx, double cy, HandleKind kind, Qt::CursorShape cursor);
    void start_drag(QPointF at, int index);
    void do_drag(QPointF at);
    void end_drag();
    void start_handle(QPointF at, int index, HandleKind kind);
    void do_handle(QPointF at);
    void end_handle();
    void forget_removed(int index);
    std::optional<int> index_after_commit(int index);
    void style_note_editor();
    bool focus_stays_with_note(Qt::FocusReason reason) const;
    void refocus_note();
    void apply_text_style(StyleField field);
    void restyle_marked(const std::function<void(MarkupRecord&)>& change, const QString& what);
    void apply_fill(const QString& colour);
    void arm_fill_dismiss();
    void more_fill();
    const std::vector<QSizeF>& page_sizes() const;

    PageView* view_;
    Services services_;
    MarkupModel* model_ = nullptr;
    QMetaObject::Connection removed_link_;

    std::optional<Tool> tool_;
    bool text_mode_ = false;
    MarkupStyle style_;

    QPointer<NoteEditor> editor_;
    std::optional<int> editor_index_;
    QGraphicsProxyWidget* editor_window_ = nullptr;
    QPointer<QObject> editor_keys_;
    std::optional<DragState> drag_;
    std::optional<HandleState> handle_;
    std::optional<InkState> ink_;
    std::map<QGraphicsItem*, ItemMeta> item_meta_;
    std::vector<QGraphicsItem*> items_;  // every item a redraw replaces

    QPointer<QWidget> fill_pop_;
    QPointer<QObject> fill_dismiss_;
    QPointer<QObject> fill_keys_;
    TimerQueue::Handle fill_arming_ = 0;
};

}  // namespace lumbrel

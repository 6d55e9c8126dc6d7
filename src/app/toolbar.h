#pragma once
// The two-row toolbar: the wordmark, the two folder groups and the gear on
// top; the document commands, the mark-up tools and the text style
// controls below. It owns its controls and their placement; what a control
// does is the viewer's business, which it learns through the signals.
//
// Each row shows its controls whole at their natural sizes; what does not
// fit goes into the row's "»" menu (OverflowRow). The status line and the
// page counter are not part of it: they have a strip of their own
// (StatusStrip), so a message never takes room from a control.
//
// Threading: the window's thread. Ownership: a child of the main window,
// replaced whole when the folder lists change; nothing may keep its
// controls past a rebuild (QPointer fields go null with it).

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "folders/folder_lists.h"
#include "markup/kinds.h"
#include "markup/markup_style.h"
#include "platform/timer_queue.h"

class QComboBox;
class QPushButton;

namespace lumbrel {

class ClickableLabel;
class OverflowRow;

// What the toolbar shows when it is built.
struct ToolbarSetup {
    FolderList destinations;
    FolderList sources;
    QStringList font_choices;
    MarkupStyle style;             // shown at once; show_style shows later changes
    std::optional<QPixmap> logo;   // the wordmark; none shows the text "Corvantle"
    QString website_label;         // the maker's address without its scheme
    TimerQueue* timers = nullptr;  // for the tooltips
};

class Toolbar : public QFrame {
    Q_OBJECT
  public:
    Toolbar(QWidget* parent, const ToolbarSetup& setup);

    // Makes the document commands usable (pointing hand) or greys them out
    // (ordinary arrow).
    void sync_buttons(bool document_open);

    // Where a pop-up that belongs to `control` opens: the control itself
    // while it shows, else the "»" button of the row whose menu offers it.
    QWidget* anchor_for(QWidget* control) const;
    QWidget* shape_anchor() const;
    QWidget* fill_anchor() const;
    QWidget* recent_anchor() const;

    // The style in force: both swatches, B, I and U lit when on, the pen,
    // font and size boxes (the size box only while it is not being typed
    // in).
    void show_style(const MarkupStyle& style);
    // The armed tool's button lit (the Shape button for every shape).
    void show_tool(std::optional<Tool> tool);
    // Enters what the size box holds, as Return there does.
    void enter_size();

    // The rows, for the viewer's tests of what shows and what overflows.
    OverflowRow* top_row = nullptr;
    OverflowRow* bottom_row = nullptr;

    std::optional<QPixmap> _logo;
    QPointer<ClickableLabel> wordmark;
    QPointer<QPushButton> btn_gear;
    // The buttons greyed out while no document is open.
    std::vector<QPointer<QPushButton>> action_buttons;
    QPointer<QPushButton> btn_open, btn_save, btn_file, btn_print;
    QPointer<QPushButton> btn_recent;  // the arrow beside Open: the documents read last
    QPointer<QPushButton> btn_text, btn_date, btn_sign, btn_shape;
    QPointer<QComboBox> cbo_pen, cbo_font, cbo_size;
    QPointer<QPushButton> btn_bold, btn_italic, btn_underline;
    QPointer<QPushButton> btn_colour, btn_fill;
    QImage checker;      // the background swatch's "no background"
    QPixmap fill_image;  // what the background swatch shows

  signals:
    void website_requested();
    void save_to_requested(int index);
    void open_from_requested(int index);
    void folders_edit_requested();
    void open_requested();
    void recent_menu_requested();
    void save_as_requested();
    void move_requested();
    void print_requested();
    void tool_requested(Tool tool);
    void shape_menu_requested();
    void pen_chosen(const QString& choice);
    void font_chosen(const QString& family);
    // A size chosen, Return in the box, or the box left (`left_the_box`):
    // what the box holds. The box then shows the size the style settles on.
    void size_entered(const QString& typed, bool left_the_box);
    void bold_requested();
    void italic_requested();
    void underline_requested();
    void text_colour_requested();
    void fill_picker_requested();

  private:
    void build_top_row(const ToolbarSetup& setup);
    void build_bottom_row(const ToolbarSetup& setup);
    TimerQueue* timers_;
    MarkupStyle shown_;
};

}  // namespace lumbrel

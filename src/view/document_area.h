#pragma once
// The part of the window that shows the open document: the find bar above
// the page view, the side panel beside it (the pages' thumbnails and the
// bookmarks), the text selection on the pages, and the page counter and
// side panel button of the status strip. It reads what it shows from the
// document's session and does what the reader asks of it: find, go to a
// page or a place, follow a link, copy text.
//
// All calls come from the window's thread.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/constants.h"
#include "app/status_strip.h"
#include "view/navigation.h"
#include "view/page_layout.h"
#include "view/side_panel.h"

class QLineEdit;
class QSplitter;
class QVBoxLayout;

namespace lumbrel {

class Browser;
class DocumentSession;
class FindBar;
class OutlinePanel;
class PageView;
class SettingsStore;
class StatusStrip;
class TextSelection;
class ThumbnailPanel;

class DocumentArea : public QWidget {
    Q_OBJECT
  public:
    // Takes `view` in; `strip`, `settings` and `browser` outlive the area.
    DocumentArea(PageView* view, StatusStrip* strip, SettingsStore& settings, Browser* browser,
                 QWidget* parent = nullptr);
    ~DocumentArea() override;

    PageView* view() const { return view_; }
    // The find bar, built the first time it is wanted: a document is often
    // read without it, and building it costs the window's start a few
    // milliseconds.
    FindBar* find_bar();
    SidePanel* side_panel() const { return side_panel_; }
    OutlinePanel* outline() const;
    ThumbnailPanel* thumbnails() const;
    TextSelection* selection() const { return selection_; }
    QSplitter* splitter() const { return splitter_; }

    // The document shown; none forgets everything found, selected or read.
    void set_session(DocumentSession* session);

    void open_find();
    void find_next();
    void find_previous();
    // The page counter turns into a field for a page number or label.
    void prompt_go_to_page();
    QLineEdit* page_entry() const;
    // Goes to the page `typed` names. False, with a word why, when it names
    // none.
    bool go_to_page_text(const QString& typed);
    void go_to(const Destination& place);
    // Shows or hides the side panel; the reader's choice holds for every
    // document from then on.
    void toggle_side_panel();
    void copy_selection();

    // Internal links go to their place; of the others only web and mail
    // addresses open, in the browser.
    void follow_link(const PageLink& link);
    std::optional<PageLink> link_at(QPointF canvas_pos) const;
    // A Shift+press starts selecting text: true when it did. Any other
    // press clears the selection.
    bool start_text_selection(QPointF canvas_pos);
    void show_copy_menu(QPoint view_pos);
    // A plain drag began at `canvas_pos` and moves the page: over text, and
    // the first time in this run, the status line says how to select text.
    void note_plain_drag(QPointF canvas_pos);
    // The pointer over the pages where no mark has it: over a link, the
    // pointing hand, and a web or mail address in the status line.
    void hover(QPoint view_pos);

    // "Page 3 of 17" in the status strip, from the view.
    void update_page_counter();
    // Stores the side panel's width, its tab and whether it shows, each once
    // the user chose it.
    void keep_state();

  signals:
    void status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);

  private:
    void take_outline();
    // The find bar searches the document shown, or nothing.
    void give_find_bar_document();
    void sync_side_panel_button();
    void remember_panel_width();

    PageView* view_;
    QPointer<StatusStrip> strip_;  // the window's; it may go first
    SettingsStore& settings_;
    Browser* browser_;
    QVBoxLayout* column_;          // the find bar above the pages
    FindBar* find_bar_ = nullptr;  // until first wanted
    QSplitter* splitter_;
    SidePanel* side_panel_;
    TextSelection* selection_;
    QPointer<DocumentSession> session_;
    QPointer<QLineEdit> page_entry_;  // the page counter while a page is typed
    QObject* counter_clicks_;         // a click on the counter asks for a page
    QString hovered_address_;         // the link address the status line shows
    // The side panel as the user left it. Until they show or hide it, it
    // opens by itself on a document's bookmarks (unless they hid the
    // bookmarks before there was a side panel) and stays closed for a
    // document without any.
    std::optional<bool> panel_shown_;
    std::optional<SidePanel::Tab> panel_tab_;
    bool bookmarks_open_by_themselves_ = true;
    int panel_width_;
    bool shown_changed_ = false;  // each is the user's own now: kept in the settings
    bool tab_changed_ = false;
    bool width_changed_ = false;
    bool selecting_hint_given_ = false;  // "Shift+drag to select text" was said
};

}  // namespace lumbrel

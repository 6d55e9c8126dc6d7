#pragma once
// PdfViewer: the one object behind the main window. It owns every piece of
// state of the window; its operations are the window's event handlers and
// are defined in the folder of the subsystem that owns them (view/ for
// opening documents and the page view).

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/constants.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/toolbar.h"
#include "app/window_placement.h"
#include "folders/folder_lists.h"
#include "markup/markup_model.h"
#include "view/checked_open.h"
#include "view/document_opening.h"
#include "view/navigation.h"
#include "view/page_layout.h"
#include "view/pdf_engine.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QSplitter;
class QVBoxLayout;

namespace lumbrel {

class MainWindow;
class PageCanvas;
class PageView;
class FindBar;
class OutlinePanel;
class StatusStrip;
class TextSelection;
class DocumentLinks;
class Toolbar;
class MarkupEditor;
enum class OutputAction;  // output/composer.h

inline constexpr int OPEN_PROMPT_DELAY_MS = 120;
inline constexpr int FAILURE_BOX_DELAY_MS = 150;
inline constexpr const char* DEFAULT_GEOMETRY = "1100x850";
inline constexpr int MIN_WINDOW_WIDTH = 560;
inline constexpr int MIN_WINDOW_HEIGHT = 400;
inline constexpr const char* EMPTY_HEADLINE = "No PDF open";
inline constexpr const char* EMPTY_DETAIL = "Click here to open one, or press Ctrl+O";

class PdfViewer {
public:
    // `started`, when given, is the opening of `path_to_open` begun before
    // the window was built (see main); the viewer takes it over.
    PdfViewer(MainWindow* root, const ViewerServices& services,
              const std::optional<QString>& path_to_open,
              std::shared_ptr<DocumentOpening> started = nullptr);
    ~PdfViewer();
    PdfViewer(const PdfViewer&) = delete;
    PdfViewer& operator=(const PdfViewer&) = delete;

    // Everything the user does to the mark-ups on the page view.
    MarkupEditor& markup_editor() { return *_markup_editor; }
    const MarkupEditor& markup_editor() const { return *_markup_editor; }

    // --- start-up, settings, status, title (app/) ---
    void set_status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);
    void save_settings_now();
    // The window asks to close: false keeps it open (the user kept their
    // unsaved changes).
    bool on_close();
    // Stores what the next start restores: the window's place and size,
    // and the outline's, in the settings file.
    void _keep_window_state();
    // Whether the mark-ups differ from what was last saved and would be
    // lost by closing the document.
    bool _document_changed() const;
    // Before the document on show goes: when it has unsaved changes, asks
    // whether to save them. True when the caller may go on.
    bool _may_discard_changes(const QString& doing);
    void _apply_geometry();
    // Shows the window with the empty state behind it, if it is not shown
    // yet: a prompt asked during start-up then opens over the window.
    void _show_window_for_prompt();
    void _set_icon();
    void _bind_keys();
    void _set_title();
    void _build_toolbar();
    void _sync_buttons();
    std::optional<QPixmap> _load_wordmark() const;
    void open_website();

    // --- opening documents (view/opening.cpp) ---
    void prompt_open();
    // Opens the file in the background (after asking about unsaved
    // changes); the document on show stays until the new one is ready.
    void open_file(const QString& path);
    // A file is being opened.
    bool opening() const { return _opening != nullptr; }
    void show_empty_state(const QString& headline = QString::fromLatin1(EMPTY_HEADLINE),
                          const QString& detail = QString::fromLatin1(EMPTY_DETAIL));
    void _empty_click();

    // --- the page view and what the viewer does with it (view/viewer_view.cpp) ---
    void _build_canvas();
    // Lays the pages out again, or shows the empty state without a document.
    void relayout();
    void _update_page_label();
    // The pointer on the page canvas: the window's own uses of it (text
    // selection, links, panning) around what the mark-up editor takes.
    void _on_canvas_click(QPointF canvas_pos, QPoint view_pos);
    void _on_canvas_double_click(QPointF canvas_pos, QPoint view_pos);
    void _on_canvas_right_click(QPoint view_pos);
    void _on_canvas_drag(QPointF canvas_pos, QPoint view_pos);
    void _on_canvas_release();
    void _on_hover(QPoint view_pos);

    // --- finding, going to a page, links, the outline, copying (view/viewer_navigation.cpp) ---
    void _build_document_area();
    void _document_opened();
    void open_find();
    void prompt_go_to_page();
    void go_to_page_text(const QString& typed);
    void toggle_outline();
    void copy_selection();
    void go_to(const Destination& place);
    void follow_link(const PageLink& link);
    std::optional<PageLink> _link_at(QPointF canvas_pos) const;
    // Shift+press starts selecting text; true when it did.
    bool _start_text_selection(QPointF canvas_pos);
    void _show_copy_menu(QPoint view_pos);
    void _take_outline();
    void _sync_bookmarks_button();

    // --- saving copies, moving the file, printing (output/) ---
    // The document's bytes for `action`, marks burned in (or, after a
    // warning that names the action, without them). None when the copy would
    // lose pages: `*failure` then says why, and the caller writes and prints
    // nothing.
    std::optional<QByteArray> composed_pdf(OutputAction action, QString* failure);
    bool _write_copy(const QString& target);
    bool save_as();
    void file_it();
    bool file_into(const QString& dest_dir);
    bool _ready_to_file();
    QString _start_dir() const;
    void print_it();
    void _print_done(const std::optional<QString>& failure);

    // --- folder buttons and the folder editor (folders/) ---
    void _save_folders();
    void _save_destinations() { _save_folders(); }
    void open_from(int index);
    void file_to(int index);
    void edit_destinations();

    // --- notice bars and the update check (notices/) ---
    void _schedule_notices();
    void maybe_offer_default();
    void _go_set_default();
    void _watch_for_default(int tries = 40);
    void _dismiss_default_bar();
    void _never_ask_default();
    void offer_folders_hint();
    void _go_setup_folders();
    void _dismiss_folders_bar();
    void offer_tip_hint();
    void _dismiss_tip_bar();
    void check_for_update();
    void show_update_banner(const QString& tag);
    void _go_update();
    void _dismiss_update_bar();
    void _skip_update();

    // --- state: plain fields, in the order the constructor sets them ---
    MainWindow* root;
    ViewerServices services;
    SettingsRecord settings;
    FolderList destinations;
    FolderList sources;
    std::optional<QString> path;
    QByteArray data;
    // Shared with the page view's render worker, which may still be drawing
    // from it for a moment after another document replaced it.
    std::shared_ptr<PdfEngineDocument> doc;
    std::vector<QSizeF> page_sizes;
    QString _password;
    // The file being opened, and the marks changed since it was asked for.
    std::shared_ptr<DocumentOpening> _opening;
    bool _changed_while_opening = false;
    bool _handed_over = false;  // a fresh copy of the program took the file over
    std::optional<QPoint> _pan_last;  // pointer position of a pan in progress

    // The mark-ups of the open document.
    MarkupModel markups;
    // Printing, the notice bars and the update check.
    bool _printing = false;
    QPointer<QWidget> _default_bar;
    QPointer<QWidget> _folders_bar;
    QPointer<QWidget> _tip_bar;
    QPointer<QWidget> _update_bar;
    QString _update_version;
    std::unique_ptr<QObject> _update_receiver;  // results arriving after the viewer are dropped
    // Lives as long as the viewer: background work checks it before it
    // hands a result back.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    QString _empty_headline = QString::fromLatin1(EMPTY_HEADLINE);
    QString _empty_detail = QString::fromLatin1(EMPTY_DETAIL);

    // The window's parts. The toolbar (`bar`) owns its controls and is
    // replaced at every rebuild; the status strip lasts as long as the
    // window, and `status` and `page_label` are its two labels, written by
    // set_status and by the page view.
    QVBoxLayout* _column = nullptr;  // toolbar, notice bars, page view
    QPointer<Toolbar> bar;
    StatusStrip* status_strip = nullptr;
    QPointer<QLabel> status;
    QPointer<QLabel> page_label;
    PageView* view = nullptr;
    // The find bar over the page view, and the outline beside it.
    QWidget* document_area = nullptr;
    FindBar* find_bar = nullptr;
    OutlinePanel* outline = nullptr;
    QSplitter* _splitter = nullptr;
    TextSelection* selection = nullptr;
    DocumentLinks* links = nullptr;  // links and outline of the open document
    QPointer<QLineEdit> _page_entry;  // the page counter while a page is typed
    std::unique_ptr<QObject> _counter_clicks;  // a click on the counter asks for a page
    QString _hovered_address;  // the link address the status line shows
    bool _outline_changed = false;    // its width or visibility is the user's own now

private:
    std::unique_ptr<MarkupEditor> _markup_editor;  // made with the page view
    // Joins the editor to the window: its messages, and the toolbar's style
    // controls (again after every rebuild of the toolbar).
    void _connect_markup_editor();
    void _wire_markup_toolbar();
    WindowPlacement _placement;  // the stored geometry, in the window system's pixels
    void _start_opening(std::shared_ptr<DocumentOpening> opening, int passwords_tried);
    void _hand_over(const QString& p);
    void _opened(OpeningResult result, int passwords_tried);
    void _show_document(const QString& p, CheckedDocument document, const QString& password);
    void _failed_to_open(const QString& p, const QString& reason);
};

}  // namespace lumbrel

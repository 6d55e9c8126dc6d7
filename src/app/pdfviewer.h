#pragma once
// PdfViewer: the coordinator behind the main window. It builds the window's
// parts, wires their signals to one another, and holds the session of the
// document on show; it keeps no document state of its own. Each part owns
// its state: the page view and document area (view/), the mark-up editor
// (markup/), copies, moves and printing (output/), the folder buttons
// (folders/), the notice bars (notices/), the toolbar and status strip.
//
// Only main and the test harness include this header.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/constants.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/window_placement.h"
#include "session/recovery_journal.h"
#include "view/document_opening.h"

class QVBoxLayout;

namespace lumbrel {

class DocumentArea;
class DocumentOutput;
class InputHold;
class DocumentSession;
class FolderActions;
class FormLayer;
class MainWindow;
class MarkupEditor;
class NoticeBars;
class PageView;
class RecoveryBars;
class StatusStrip;
class Toolbar;

// The window's parts as they stand now (the toolbar is replaced when the
// folder lists change).
struct ViewerParts {
    MainWindow* window = nullptr;
    QVBoxLayout* column = nullptr;  // toolbar, notice bars, document area
    Toolbar* toolbar = nullptr;
    StatusStrip* status_strip = nullptr;
    DocumentArea* area = nullptr;
    PageView* view = nullptr;
    MarkupEditor* editor = nullptr;
    FormLayer* forms = nullptr;
    DocumentOutput* output = nullptr;
    FolderActions* folders = nullptr;
    NoticeBars* notices = nullptr;
    RecoveryBars* recovery = nullptr;
    SettingsStore* settings = nullptr;
};

class PdfViewer : public QObject {
  public:
    // `started`, when given, is the opening of `path_to_open` begun before
    // the window was built (see main); the viewer takes it over.
    PdfViewer(MainWindow* window, const ViewerServices& services,
              const std::optional<QString>& path_to_open,
              std::shared_ptr<DocumentOpening> started = nullptr);
    ~PdfViewer() override;
    PdfViewer(const PdfViewer&) = delete;
    PdfViewer& operator=(const PdfViewer&) = delete;

    ViewerParts parts() const;
    // The document on show; none before the first one opens.
    DocumentSession* session() const { return session_.get(); }

    void prompt_open();
    // Opens the file in the background (after asking about unsaved
    // changes); the document on show stays until the new one is ready.
    void open_file(const QString& path);
    // A file is being opened.
    bool opening() const { return opening_ != nullptr; }
    // Called once the window is shown, before it first draws itself: an
    // opening done already (the file named at start-up, opened while the
    // window was being built) is taken now rather than after that drawing,
    // so that page 1 is drawn for the window meanwhile.
    void take_finished_opening();
    // A long document is on show at a first look while the engine process
    // opens the whole of it.
    bool settling() const { return settling_ != nullptr; }
    void set_status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);
    // The window asks to close: false keeps it open (the user kept their
    // unsaved changes).
    bool on_close();
    // A print job is under way: ending the program must not wait for it.
    bool printing() const;
    // The keys window (F1, "?").
    void show_keys();
    // Night reading on or off; kept for the next start.
    void set_night(bool night);

  private:
    void build_parts();
    void build_toolbar();
    void wire_canvas();
    void bind_keys();
    void apply_geometry();
    void set_icon();
    void update_title();
    void sync_buttons();
    // Stores what the next start restores: the window's place and size,
    // and the outline's, in the settings file.
    void keep_window_state();
    // Tells the engine launcher the canvas width the next opening's page 1
    // is drawn ahead for.
    void expect_view();
    // Before the document on show goes: when it has unsaved changes, asks
    // whether to save them. True when the caller may go on.
    bool may_discard_changes(const QString& doing);
    void open_website();

    // --- opening (app/opening.cpp) ---
    void start_opening(std::shared_ptr<DocumentOpening> opening, int passwords_tried);
    void opened(OpeningResult result, int passwords_tried);
    void settle_later(std::shared_ptr<DocumentOpening> opening);
    void settled(EngineOpening whole);
    void show_document(const QString& path, OpenedDocument document, const QString& password,
                       const FileStamp& stamp);
    void show_fixed_marks_notice(const DocumentSession& shown);
    void show_form(DocumentSession* shown);
    void failed_to_open(const QString& path, const QString& reason);
    void show_empty_state(const QString& headline, const QString& detail);

    // --- the documents read last, and their places (app/recent_files.cpp) ---
    // The empty state's texts over the list of documents read last.
    void show_empty_message(const QString& headline, const QString& detail);
    void show_recent_menu();
    void open_recent(int index);
    void clear_recent_files();
    // The place the document on show is left at, kept for its next opening;
    // and the document just shown brought back to its kept place.
    void keep_reading_place();
    void return_to_reading_place();
    void keep_reading_place_soon();
    // Shows the window with the empty state behind it, if it is not shown
    // yet: a prompt asked during start-up then opens over the window.
    void show_window_for_prompt();
    // The marks an earlier run kept of the document on show, and at a start
    // without a file the documents that have such marks.
    void offer_kept_marks();
    void offer_kept_documents();
    // Another program changed the file on show: the user may reload it,
    // with or without their unsaved marks.
    void offer_reload();
    void reload_changed_file();

    MainWindow* window_;
    ViewerServices services_;
    SettingsStore settings_;
    WindowPlacement placement_;  // the stored geometry, in the window system's pixels

    // The window's parts. The widgets are the window's children; the rest
    // are the viewer's own, torn down first (see the destructor).
    QVBoxLayout* column_ = nullptr;
    Toolbar* toolbar_ = nullptr;
    StatusStrip* status_strip_ = nullptr;
    DocumentArea* area_ = nullptr;
    PageView* view_ = nullptr;
    std::unique_ptr<MarkupEditor> editor_;
    std::unique_ptr<FormLayer> forms_;
    std::unique_ptr<DocumentOutput> output_;
    std::unique_ptr<InputHold> input_hold_;  // while a copy is composed
    std::unique_ptr<FolderActions> folders_;
    std::unique_ptr<NoticeBars> notices_;
    std::unique_ptr<RecoveryBars> recovery_bars_;
    RecoveryStore recovery_;  // the journals of unsaved marks

    // The document on show, and the file being opened to replace it.
    std::unique_ptr<DocumentSession> session_;
    std::shared_ptr<DocumentOpening> opening_;
    // The opening of the document on show, after its first look, until the
    // whole document is open.
    std::shared_ptr<DocumentOpening> settling_;
    // Marks to carry onto the document being reloaded from `reloading_`.
    std::optional<std::vector<MarkupRecord>> carried_marks_;
    std::vector<FieldValue> carried_values_;  // the form's, with the marks
    QString reloading_;
    bool changed_while_opening_ = false;  // the marks changed since the opening began
    // The reading place is written to the settings a moment after the view
    // comes to rest, so that it outlives a program that does not close.
    TimerQueue::Handle place_keeping_ = 0;
    // A pan in progress: the pointer's last position, and whether it has
    // moved the page yet.
    struct Pan {
        QPoint last;
        bool moved = false;
    };
    std::optional<Pan> pan_;
    QString empty_headline_;
    QString empty_detail_;
};

}  // namespace lumbrel

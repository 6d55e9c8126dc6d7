#pragma once
// One document as the window's process sees it, drawn, read and searched by
// an engine process of its own (lumbrel-engine). The window keeps the
// document's bytes; the engine process parses them.
//
// Every call blocks its caller until the answer is there, and is made from
// the thread that needs it: the render worker, the search, the links'
// reader, the opening, the print job; the window's thread only for the
// text under a drag, which waits briefly. Calls take turns on the one
// process. A call that takes longer than the time limit, or meets a crash
// or memory past the cap, ends the process and fails; the next call starts
// a new process with the document, so one bad page never takes the others.
// A drawing that is no longer wanted is ended too, once it has run long.
//
// Nothing here is a QObject, and nothing is posted anywhere: answers go back
// to the caller's own thread as return values.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/engine_launcher.h"
#include "engine/protocol.h"
#include "find/page_text.h"
#include "output/composer.h"
#include "output/sheet_layout.h"
#include "view/checked_open.h"
#include "view/navigation.h"
#include "view/page_renderer.h"

namespace lumbrel {

class ChildProcess;

// How long the window's thread waits for its turn with the engine (the text
// under a drag) before it goes on without it.
inline constexpr int WINDOW_ENGINE_WAIT_MS = 40;
// A drawing no longer wanted is left to finish for this long, then ended:
// most pages take far less, and a new process must open the document again.
inline constexpr int UNWANTED_DRAWING_GRACE_MS = 1000;

class BitmapMemory;
class EngineDocument;
class SharedMemory;

// A new segment of shared memory of `size` bytes, for handing a document's
// bytes to an engine process; none when it cannot be made.
std::unique_ptr<SharedMemory> new_engine_segment(std::size_t size);

// A document the engine process has opened, as the window holds it.
struct OpenedDocument {
    std::shared_ptr<EngineDocument> engine;
    // The document's bytes: the ones read from the file, or QPDF's rewrite
    // of them when they were damaged. Copies and moves are composed from
    // these.
    QByteArray bytes;
    // The bytes the engine shows: form fields drawn into the pages. A
    // printout is composed from these, so that it shows what the view shows.
    QByteArray shown_bytes;
    bool repaired = false;
    // Shown as the engine reads it: QPDF could neither read nor repair it.
    bool damaged = false;
    std::vector<QSizeF> sizes;  // every page's size in points, as shown
    bool has_form_fields = false;
    // Opened with MarkTaking::TakeBack: the marks this program burned into
    // the document when it wrote it, taken out of `bytes` and `shown_bytes`
    // and back as records to edit, each on the page it is on now; and the
    // count of pages whose marks stay burned in, as another program
    // changed the page since or their record cannot be read.
    std::vector<MarkupRecord> editable_marks;
    int pages_with_fixed_marks = 0;
    // False for a first look at a long document (first_look.h): `sizes`
    // hold the count its page tree states, each page the size of page 1,
    // while the engine process checks and opens the whole document.
    // EngineDocument::settle then tells what it found.
    bool settled = true;
};

// What an opening found.
struct EngineOpening {
    std::optional<OpenedDocument> document;  // set on success
    bool needs_password = false;
    // A page too large, or of an impossible size: the reason, in the
    // user's words.
    QString size_problem;
    bool unsupported_protection = false;
    // The engine process ended (a crash, the memory cap) or ran past the
    // time limit while reading the file.
    bool engine_failed = false;
};

class EngineDocument final : public PageRenderer, public PageText {
  public:
    // Starts the engine process at once: it loads while the caller reads
    // the file.
    explicit EngineDocument(std::shared_ptr<const EngineLauncher> launcher);
    ~EngineDocument() override;
    EngineDocument(const EngineDocument&) = delete;
    EngineDocument& operator=(const EngineDocument&) = delete;

    // Opens `bytes` with `password` (empty for none). Once opened, the
    // document is this object's for good; `bytes` (or the repair, or the
    // bytes with the marks taken back) is what a new process is given
    // after one has ended. `self` is this object, for the result to hold.
    static EngineOpening open(std::shared_ptr<EngineDocument> self, const QByteArray& bytes,
                              const QString& password, MarkTaking marks = MarkTaking::Leave);
    // Opens the `size` bytes the engine process reads from `given` (made
    // by new_engine_segment). `own_copy` gives the window's own copy of
    // them, asked for once the engine has answered: it may be made while
    // the engine works.
    // With `first_look`, a long document may come back unsettled, as a
    // first look.
    static EngineOpening open(std::shared_ptr<EngineDocument> self, const SharedMemory& given,
                              std::size_t size, const std::function<QByteArray()>& own_copy,
                              const QString& password, MarkTaking marks, bool first_look = false);
    // After an unsettled opening: waits, asking now and then and letting
    // other calls take their turns, until the engine process has checked
    // and opened the whole document, and says what it found. An engine
    // process started since opens the whole document at once.
    static EngineOpening settle(std::shared_ptr<EngineDocument> self);

    // One drawing at a time: drawing_unwanted() ends the one under way.
    QImage render_part(int page, QSize page_pixels, QRect part) const override;
    void drawing_unwanted() const override;

    // The marks burned into `bytes` as composed_pdf (output/composer.h)
    // does it, in an engine process of its own that ends with the call.
    // The form's `values` are set first (form_pdf.h); with
    // `draw_form_fields` the fields are then drawn into the pages as the
    // engine's copy has them, for a printout.
    // With `shown_pages` (the number of pages the viewer shows), the copy
    // is read back there and must hold as many (ComposedPdf::copy_problem).
    // When that process fails (a crash, memory past the cap, time past the
    // limit), `bytes` come back with the failure said.
    static ComposedPdf compose(std::shared_ptr<const EngineLauncher> launcher,
                               const QByteArray& bytes, const QString& password,
                               const std::vector<MarkupRecord>& records, const FontRegistry& fonts,
                               const std::vector<FieldValue>& values = {},
                               bool draw_form_fields = false, ComposeProgress* progress = nullptr,
                               std::size_t shown_pages = 0);
    // Pages `first` to `last` of `bytes` on sheets, as pages_on_sheets
    // (output/sheet_layout.h) lays them out, in an engine process of its
    // own that ends with the call.
    static SheetLayout lay_out_sheets(std::shared_ptr<const EngineLauncher> launcher,
                                      const QByteArray& bytes, const QString& password, int first,
                                      int last, const Sheet& sheet, const QString& title);
    QString page_text(int page) const override;
    std::vector<QRectF> text_boxes(int page, int start, int length) const override;
    std::optional<TextSpan> selection(int page, QPointF from, QPointF to) const override;
    std::optional<std::vector<std::vector<QRectF>>> find_on_page(
        int page, const QString& needle) const override;
    std::optional<int> count_on_page(int page, const QString& needle) const override;
    std::shared_ptr<const PageText> another_reader() const override;
    // The links, outline and labels; none when the engine failed reading them.
    std::optional<Navigation> navigation() const;
    // The form's fields; none when the engine failed reading them.
    std::optional<FormInfo> form() const;

    // Ends the engine process; every call after this fails at once. The
    // document's owner calls it when it lets the document go, so that the
    // process ends then, whoever holds this object longer.
    void close();

    // Ends the engine process as it is; the next call starts a new one,
    // with the launcher's settings as they are then. A call under way
    // fails.
    void end_process_now();

    // Engine processes started for this document so far.
    int processes_started() const { return started_; }
    // The engine process's id; 0 while none runs.
    std::int64_t process_id() const;
    // The time limit of each call, in milliseconds.
    void set_request_limit(int ms) { limit_ms_ = ms; }

  private:
    enum class Turn { Wait, Brief };
    // `taking`, when given, is called with the answer before the turn is
    // let go: the engine process lets go of the memory an answer hands out
    // at its next request, which another thread may send the moment the
    // turn is free, so what the answer names must be taken meanwhile.
    std::optional<engine::Answer> call(
        engine::Request request, Turn turn,
        const std::function<void(const engine::Answer&)>& taking = {}) const;
    // `request`, given `bytes` in shared memory, in a process of its own
    // that ends with the call; the document the answer hands back (empty
    // when it hands back none), or none when the process failed or
    // `progress` was cancelled (it is told what the process reports).
    static std::optional<QByteArray> one_off(std::shared_ptr<const EngineLauncher> launcher,
                                             const QByteArray& bytes, engine::Request request,
                                             engine::Answer* answer,
                                             ComposeProgress* progress = nullptr);
    // With the turn held: a running process that has the document open.
    bool ensure_running() const;
    // With the turn held: opens the document in the running process.
    bool open_again() const;
    std::optional<engine::Answer> exchange(const engine::Request& request, int limit_ms) const;
    void end_process() const;

    std::shared_ptr<const EngineLauncher> launcher_;
    std::atomic<int> limit_ms_;

    // Whose turn it is with the process.
    mutable std::timed_mutex turn_;
    // Held by the turn:
    mutable std::shared_ptr<ChildProcess> process_;
    mutable QByteArray received_;  // bytes read past the last answer
    mutable quint64 next_id_ = 0;
    ComposeProgress* progress_ = nullptr;  // a one-off composition's
    QByteArray bytes_;                     // what a new process opens
    QString password_;
    bool has_document_ = false;

    // Read and written by any thread under `state_`:
    mutable std::mutex state_;
    mutable std::shared_ptr<ChildProcess> running_;  // the process of the call under way
    // The drawing under way (one at a time: the page view's worker draws),
    // from the moment it was asked for, waiting for its turn included.
    mutable bool drawing_ = false;
    mutable bool drawing_unwanted_ = false;
    mutable std::chrono::steady_clock::time_point drawing_since_;
    mutable bool ended_while_idle_ = false;  // by end_process_now, between calls
    bool closed_ = false;

    mutable std::atomic<int> started_{0};
    // The memory drawings are made in, lent to the engine process call by
    // call.
    std::shared_ptr<BitmapMemory> bitmaps_;
};

}  // namespace lumbrel

#pragma once
// The engine process's side of the conversation: it holds the one document
// it was given and answers requests about it. Everything that parses the
// document's bytes runs here, in a process of its own: QPDF's check and
// repair, the links, labels and outline, the engine's loading, drawing and
// text.
//
// A test-only switch makes it fail on purpose at one kind of request, so
// that the window's side can be tried against a crash, a hang, memory
// without end and an answer cut off.

#include <QByteArray>
#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/protocol.h"
#include "view/checked_open.h"
#include "view/pdf_engine.h"

namespace lumbrel {

class ParentPipe;
class SharedMemory;

namespace engine {

enum class FaultKind { None, Crash, Hang, Allocate, DieMidAnswer };

struct Fault {
    FaultKind kind = FaultKind::None;
    Op at = Op::Render;
};

// "crash:render", "hang:open", "allocate:find", "die-mid-answer:navigation"
// and the like; none for anything else.
std::optional<Fault> parse_fault(const QString& text);

class EngineServer {
  public:
    EngineServer();
    ~EngineServer();
    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;

    // The answer to `request`, as a frame. The shared memory of the answer
    // before is let go first: the window has read it by the time it asks
    // again.
    QByteArray answer(const Request& request);
    // Where answers sent ahead of the last go (a composition's progress).
    void send_early_answers_to(std::function<void(const QByteArray&)> send) {
        send_early_ = std::move(send);
    }

  private:
    class Settling;

    Answer open(const Request& request);
    // After a first look: Pending while the whole opening runs, then its
    // outcome, as Open would have answered it.
    Answer settle(const Request& request);
    // Waits for the whole opening behind a first look, and takes it.
    void finish_settling();
    // Takes `opened` as this process's document, or its failure.
    void take(CheckedOpen opened, const QString& password);
    // The answer to Open for what `take` took, the bytes handed out as
    // needed.
    Answer opened_answer(quint64 id);
    Answer render(const Request& request, const PdfEngineDocument& engine);
    // Page 1 of a first look as `request` asks for it: the early drawing
    // when that is what it asks for, else drawn now.
    Answer render_first_page(const Request& request);
    // Starts drawing page 1 of a first look of `page_count` pages, of
    // `first_size` points, at the size the window of `opening` will ask
    // for, or else at about the size a window shows it.
    void draw_first_page_early(QSizeF first_size, int page_count, const Request& opening);
    // Puts `drawn` (transparent where the page is) on white where the
    // window reads it: in `own`, memory of this process, when it is given
    // and large enough.
    Answer hand_over_drawing(const Request& request, const QImage& drawn,
                             std::unique_ptr<SharedMemory> own = nullptr);
    // `memory` of this process, holding a page of `size` on white, handed
    // to the window.
    Answer hand_over(const Request& request, std::unique_ptr<SharedMemory> memory, QSize size);
    Answer compose(const Request& request);
    Answer sheets(const Request& request);
    // Shared memory of this process holding `size` bytes from `data`.
    std::unique_ptr<SharedMemory> hand_out(const char* data, std::size_t size);
    // The window's memory named `name`, lent to draw into, mapped here.
    // The mappings stay for the next drawing: memory mapped anew costs far
    // more at its first use than memory mapped before.
    SharedMemory* lent_memory(const std::string& name, std::size_t size);

    // The bytes the window handed over, read where they are: the document
    // below reads them for as long as it is open, so it goes first.
    std::unique_ptr<SharedMemory> given_;
    std::optional<CheckedDocument> document_;
    QString password_;  // the one the document opened with
    // Why the last opening gave no document (with document_ unset).
    OpenAnswer refusal_;
    // While a first look is on show: its page 1, and the whole opening
    // under way behind it, on a thread of its own.
    std::unique_ptr<PdfEngineDocument> first_page_;
    std::unique_ptr<Settling> settling_;
    // Page 1 of a first look, drawn as soon as it is there while the
    // window is still being built, at first_drawing_pixels_: the engine's
    // first drawing pays for loading its code and fonts and for fresh
    // memory, and the window's own request then finds all of that ready
    // (or the drawing itself, when it asks for that size). Declared after
    // first_page_, which it draws, so that it ends first.
    struct EarlyDrawing {
        QImage drawn;  // transparent where the page is
        // The drawing on white, in memory of this process made ready
        // meanwhile: it is handed over as it is when the window asks for
        // this size, and takes the window's drawing otherwise, as long as
        // that fits. Empty when it could not be made.
        std::unique_ptr<SharedMemory> on_white;
    };
    QSize first_drawing_pixels_;
    std::future<EarlyDrawing> first_drawing_;
    // What the last answer handed out; kept until the next request.
    std::unique_ptr<SharedMemory> handed_out_;
    std::unique_ptr<SharedMemory> also_handed_out_;
    std::vector<std::unique_ptr<SharedMemory>> lent_;  // oldest first
    std::function<void(const QByteArray&)> send_early_;
    quint64 serial_ = 0;
};

// Does what `fault` says if `op` is its request: ends the process, hangs
// or takes memory without end. Returns only when it is not.
void act_out(const Fault& fault, Op op);

// Freed blocks up to this size stay with the process for the next drawing
// (a page at 300 dpi on A3 is about 70 MB).
inline constexpr int PAGE_BUFFER_REUSE_BYTES = 128 * 1024 * 1024;
// What an engine makes ready in its heap before its document comes: a
// first page at a common window's width (a Letter page 1060 pixels wide
// is 5.8 MB). Making memory ready costs time of its own, on the way to the
// first page: more than this costs more than it saves.
inline constexpr std::size_t FIRST_PAGE_HEAP_BYTES = 8 * 1024 * 1024;
// The early drawing of a first look's page 1: a little larger than a
// window's fit width commonly asks (a Letter page 1070 pixels wide), so
// that the window's own drawing reuses its memory, within a bound.
inline constexpr double FIRST_DRAWING_PIXELS_PER_POINT = 1.75;
inline constexpr double FIRST_DRAWING_MAX_PIXELS = 4.0e6;
// The window's drawing memory mapped at once: a few pages and tiles.
inline constexpr std::size_t LENT_MAPPINGS_KEPT = 8;

// Has the C library keep page-sized blocks for reuse rather than give them
// back at once: for the engine process, and whatever draws as it does.
void keep_page_buffers_for_reuse();

// The engine process's life: answers requests on `pipe` until the window
// closes it, and ends itself if the window's process goes first. Whatever
// a document does to it, a crash, a hang, memory without end, ends this
// process only: the window starts another. `argv` may hold
// "--test-fault KIND:REQUEST". Once the window closes the pipe, the process
// ends at once, whatever it was doing; it returns only an exit code for a
// start that failed.
int run_engine(int argc, char** argv, ParentPipe& pipe);
// The engine's main, the program's and the library's: run_engine on this
// process's standard input and output.
int serve_standard_streams(int argc, char** argv);

}  // namespace engine
}  // namespace lumbrel

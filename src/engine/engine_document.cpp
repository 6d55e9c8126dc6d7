/*
 * Drives one engine child process per document: requests go out as frames on its pipe, answers
 * come back as frames, and bulk bytes (documents, bitmaps) travel in shared memory segments named
 * in them. Every call takes the timed turn mutex, makes sure a process runs (a spare or a new one,
 * which first opens the saved bytes again), then exchanges one request for the answer with its id.
 * What other threads touch (closed_, running_, the drawing flags) sits under state_, never held
 * while the turn waits on the process. Composing and laying out sheets use a throwaway document
 * whose process ends with the call.
 */
#include "engine/engine_document.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/bitmap_memory.h"
#include "platform/child_process.h"
#include "platform/shared_memory.h"

namespace lumbrel {

namespace {

using engine::Answer;
using engine::Op;
using engine::Request;

// How often a call waiting for its answer looks whether it is still wanted.
constexpr int WATCH_INTERVAL_MS = 50;
// The text under a drag takes the engine milliseconds; one that takes longer
// is not worth holding the window's thread for.
constexpr int BRIEF_CALL_LIMIT_MS = 1000;
// The read buffer's step.
constexpr std::size_t READ_CHUNK = 64 * 1024;
// The largest bitmap an answer may name: four times the largest tile or
// page the view asks for is far below it.
constexpr qint64 MAX_BITMAP_BYTES = 1024LL * 1024 * 1024;

// Segments this process makes for the engine: named by this process's id
// and a serial number, never reused.
std::atomic<quint64> segment_serial{0};

// A new segment holding a copy of `bytes`; none when it cannot be made.
std::unique_ptr<SharedMemory> segment_holding(const QByteArray& bytes) {
    // The segment is exactly as large as the bytes; with empty bytes nothing is copied and the
    // segment is whatever new_engine_segment gives for size 0.
    std::unique_ptr<SharedMemory> segment =
        new_engine_segment(static_cast<std::size_t>(bytes.size()));
    if (segment && !bytes.isEmpty())
        std::memcpy(segment->data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return segment;
}

using Clock = std::chrono::steady_clock;

// Whole milliseconds since `start`, truncated toward zero.
int ms_since(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// How often a settling asks whether the engine process is done.
constexpr int SETTLE_POLL_MS = 25;

// What an answer to Open or Settle says, as the window holds it, without
// its engine. `own_copy` gives the window's copy of the bytes it gave when
// the answer hands back none of its own.
EngineOpening opening_from(const engine::OpenAnswer& o,
                           const std::function<QByteArray()>& own_copy) {
    // Each early return leaves `document` empty; the flags set (none at all for Unreadable) tell
    // the caller which outcome it was.
    EngineOpening result;
    switch (o.outcome) {
        case engine::OpenOutcome::NeedsPassword:
            result.needs_password = true;
            return result;
        case engine::OpenOutcome::UnsupportedProtection:
            result.unsupported_protection = true;
            return result;
        case engine::OpenOutcome::SizeProblem:
            result.size_problem = o.size_problem;
            return result;
        case engine::OpenOutcome::Unreadable:
            return result;
        // Pending answers only a Settle still under way; settle filters it out before calling
        // here, so meeting it counts as a failure.
        case engine::OpenOutcome::Pending:
            result.engine_failed = true;  // not an answer to an opening
            return result;
        case engine::OpenOutcome::FirstLook: {
            // A first look must name at least one page and a usable first size. Example:
            // page_count 300 and first_size 612x792 give 300 sizes of 612x792 until settle
            // replaces them.
            if (o.page_count <= 0 || o.first_size.isEmpty()) {
                result.engine_failed = true;
                return result;
            }
            OpenedDocument document;
            // `own_copy` is called only after the engine has answered, so the caller may still be
            // making that copy while the engine reads.
            document.bytes = own_copy();
            document.shown_bytes = document.bytes;
            document.sizes.assign(static_cast<std::size_t>(o.page_count), o.first_size);
            document.settled = false;
            result.document = std::move(document);
            return result;
        }
        case engine::OpenOutcome::Opened:
            break;
    }
    OpenedDocument document;
    // An empty name means the engine keeps the window's bytes as they were; otherwise its rewrite
    // (a repair, or marks taken back) is copied out and the mapping goes when `own` leaves scope.
    if (o.document_memory_name.isEmpty()) {
        document.bytes = own_copy();
    } else {
        const std::unique_ptr<SharedMemory> own = SharedMemory::take(
            o.document_memory_name.toStdString(), static_cast<std::size_t>(o.document_byte_count));
        // A segment the engine named but that cannot be taken makes the whole opening a failure,
        // not a fallback to the window's copy.
        if (!own) {
            result.engine_failed = true;
            return result;
        }
        document.bytes = QByteArray(own->data(), static_cast<qsizetype>(o.document_byte_count));
    }
    document.repaired = o.repaired;
    // The shown bytes are the document's own unless the engine names a separate segment for them.
    document.shown_bytes = document.bytes;
    if (!o.shown_memory_name.isEmpty()) {
        const std::unique_ptr<SharedMemory> shown = SharedMemory::take(
            o.shown_memory_name.toStdString(), static_cast<std::size_t>(o.shown_byte_count));
        if (!shown) {
            result.engine_failed = true;
            return result;
        }
        document.shown_bytes =
            QByteArray(shown->data(), static_cast<qsizetype>(o.shown_byte_count));
    }
    document.damaged = o.damaged;
    document.sizes = o.sizes;
    document.has_form_fields = o.has_form_fields;
    document.editable_marks = o.editable_marks;
    document.pages_with_fixed_marks = o.pages_with_fixed_marks;
    result.document = std::move(document);
    return result;
}

}  // namespace

// The turn is held while the first process starts, so no call can slip in before it. A failed
// start is not reported here: the next Wait call tries again.
EngineDocument::EngineDocument(std::shared_ptr<const EngineLauncher> launcher)
    : launcher_(std::move(launcher)),
      limit_ms_(launcher_->settings().request_limit_ms),
      bitmaps_(BitmapMemory::make()) {
    // Needed because ensure_running requires the turn; the destructor's close() does not take it.
    std::lock_guard<std::timed_mutex> turn(turn_);
    ensure_running();
}

EngineDocument::~EngineDocument() {
    close();
}

// Only running_ is touched, under state_: process_ belongs to the turn's holder, whose exchange
// sees closed_ or a closed pipe at its next look and ends the process there.
void EngineDocument::close() {
    std::lock_guard<std::mutex> guard(state_);
    closed_ = true;
    if (running_) running_->kill();
}

// The kill makes a call under way fail on its next read; the flag makes the next ensure_running
// drop process_ so a fresh one is started with the launcher's current settings.
void EngineDocument::end_process_now() {
    std::lock_guard<std::mutex> guard(state_);
    if (!running_) return;
    running_->kill();
    ended_while_idle_ = true;
}

std::int64_t EngineDocument::process_id() const {
    std::lock_guard<std::mutex> guard(state_);
    return running_ ? running_->id() : 0;
}

// Runs with the turn held. Leftover received bytes belong to the dead process and are cleared, so
// a new one's answers are never read against them.
void EngineDocument::end_process() const {
    if (!process_) return;
    process_->kill();  // what it left in shared memory goes once it is reaped
    received_.clear();
    std::shared_ptr<ChildProcess> ended;
    {
        std::lock_guard<std::mutex> guard(state_);
        ended = std::move(running_);
    }
    // Reaping waits a moment for the process to go: never with the state's
    // lock held, which the window's thread takes to mark a drawing unwanted.
    process_.reset();
    ended.reset();
}

// Order matters: the closed check and the idle-end flag are read together under state_, then the
// reused or newly started process is published to running_ only if the document was not closed
// meanwhile.
bool EngineDocument::ensure_running() const {
    bool ended = false;
    {
        std::lock_guard<std::mutex> guard(state_);
        if (closed_) return false;
        ended = std::exchange(ended_while_idle_, false);
    }
    // A process killed between calls is still in process_; it is dropped here so the check below
    // does not reuse it.
    if (ended) end_process();
    if (process_) return true;
    std::shared_ptr<ChildProcess> process = launcher_->take_spare();
    if (!process) process = launcher_->start_process();
    if (!process) return false;
    // Counted before the closed check, so a process dropped because the document closed while it
    // started still counts.
    ++started_;
    {
        std::lock_guard<std::mutex> guard(state_);
        if (closed_) return false;  // the process goes with `process`
        running_ = process;
    }
    process_ = std::move(process);
    received_.clear();
    // A first process, before any opening, has nothing to open yet.
    if (!has_document_) return true;
    // A new process for a document that was open: it opens the document
    // again before anything else.
    return open_again();
}

// Sends Open with the saved bytes_ and password; only an Opened answer is accepted, so a first
// look or a password demand ends the process and the call that needed it fails.
bool EngineDocument::open_again() const {
    Request reopen;
    reopen.op = Op::Open;
    reopen.password = password_;
    // The segment lives until this function returns, past the exchange, so the engine reads it
    // while answering.
    const std::unique_ptr<SharedMemory> given = segment_holding(bytes_);
    if (!given) {
        end_process();
        return false;
    }
    reopen.memory_name = QString::fromStdString(given->name());
    reopen.byte_count = static_cast<quint64>(bytes_.size());
    const std::optional<Answer> answer = exchange(reopen, limit_ms_);
    if (!answer || !answer->ok || answer->open.outcome != engine::OpenOutcome::Opened) {
        end_process();
        return false;
    }
    return true;
}

// Runs with the turn held and a process in process_. Every failure path ends the process, so the
// next call starts a new one.
std::optional<Answer> EngineDocument::exchange(const Request& request, int limit_ms) const {
    const Clock::time_point start = Clock::now();
    {
        std::lock_guard<std::mutex> guard(state_);
        if (closed_) return std::nullopt;
    }
    const QByteArray frame = engine::frame_request(request);
    // Writing has its own share of the limit; a pipe that will not take the frame in time ends the
    // process.
    if (!process_->write_all(frame.constData(), static_cast<std::size_t>(frame.size()), limit_ms)) {
        end_process();
        return std::nullopt;
    }
    for (;;) {
        // A whole frame received: the answer, or a stale one to drop.
        if (received_.size() >= engine::FRAME_HEADER_BYTES) {
            // A header that names no valid length means the stream cannot be trusted any further,
            // so the process ends rather than resynchronising.
            const std::optional<quint32> length = engine::frame_length(received_.constData());
            if (!length) {
                end_process();
                return std::nullopt;
            }
            // Example: a 100-byte body needs FRAME_HEADER_BYTES plus 100 bytes received; with
            // fewer, reading goes on and the partial frame stays in received_.
            const qsizetype whole = engine::FRAME_HEADER_BYTES + static_cast<qsizetype>(*length);
            if (received_.size() >= whole) {
                const QByteArray body = received_.mid(engine::FRAME_HEADER_BYTES, *length);
                received_.remove(0, whole);
                std::optional<Answer> answer = engine::read_answer(request.op, body);
                if (!answer) {
                    end_process();
                    return std::nullopt;
                }
                // An answer with another id is not this call's and is dropped; reading goes on for
                // the one that matches.
                if (answer->id != request.id) continue;
                // Compose streams progress frames with a non-negative progress before its final
                // answer; they are passed on and never returned.
                if (request.op == Op::Compose && answer->progress >= 0) {
                    if (progress_) progress_->report(answer->progress);
                    continue;
                }
                return answer;
            }
        }
        // Elapsed time counts from before the write, so the limit covers writing, the engine's
        // work and reading.
        const int elapsed = ms_since(start);
        if (elapsed >= limit_ms) {
            end_process();
            return std::nullopt;
        }
        // Ended when the document is let go, or when the drawing under way
        // is no longer wanted and has run long.
        bool stop = false;
        {
            std::lock_guard<std::mutex> guard(state_);
            // Three reasons to give up: the document was closed, the drawing was marked unwanted
            // and has run UNWANTED_DRAWING_GRACE_MS since it was asked for, or a composition was
            // cancelled.
            stop = closed_ ||
                   (request.op == Op::Render && drawing_unwanted_ &&
                    ms_since(drawing_since_) >= UNWANTED_DRAWING_GRACE_MS) ||
                   (progress_ && progress_->cancelled());
        }
        if (stop) {
            end_process();
            return std::nullopt;
        }
        char chunk[READ_CHUNK];
        std::size_t got = 0;
        // Reads wait in slices so the checks above run often. Example: limit 1000 and elapsed 980
        // give 20 ms; elapsed 999 gives 1 ms, and std::max keeps it at least 1.
        const int wait = std::min(WATCH_INTERVAL_MS, limit_ms - elapsed);
        switch (process_->read_some(chunk, sizeof chunk, &got, std::max(1, wait))) {
            case ChildProcess::Read::Data:
                received_.append(chunk, static_cast<qsizetype>(got));
                break;
            case ChildProcess::Read::TimedOut:
                break;
            case ChildProcess::Read::Closed:
                end_process();
                return std::nullopt;
        }
    }
}

std::optional<Answer> EngineDocument::call(
    Request request, Turn turn, const std::function<void(const engine::Answer&)>& taking) const {
    // A Brief call waits WINDOW_ENGINE_WAIT_MS at most for the turn and gives no answer past it; a
    // Wait call blocks until the turn is free.
    std::unique_lock<std::timed_mutex> held(turn_, std::defer_lock);
    if (turn == Turn::Brief) {
        if (!held.try_lock_for(std::chrono::milliseconds(WINDOW_ENGINE_WAIT_MS)))
            return std::nullopt;
    } else {
        held.lock();
    }
    // Checked once the turn is held: a drawing marked unwanted while it waited for its turn never
    // reaches the engine.
    if (request.op == Op::Render) {
        std::lock_guard<std::mutex> guard(state_);
        if (drawing_unwanted_) return std::nullopt;  // not wanted by the time its turn came
    }
    // The window's thread never waits for a new process to open the
    // document: the text under a drag can wait for the next call.
    if (turn == Turn::Brief ? !process_ : !ensure_running()) return std::nullopt;
    // Ids rise per object and are given under the turn, so each request in flight has its own and
    // stale answers can be told apart.
    request.id = ++next_id_;
    std::optional<Answer> answer =
        exchange(request, turn == Turn::Brief ? BRIEF_CALL_LIMIT_MS : limit_ms_.load());
    // Runs before `held` unlocks at return, so what the answer names in shared memory is taken
    // before another thread can send the next request.
    if (answer && taking) taking(*answer);
    return answer;
}

std::unique_ptr<SharedMemory> new_engine_segment(std::size_t size) {
    // Named from this process's id and a serial that only rises, so no two segments share a name.
    return SharedMemory::create(shared_memory_name(current_process_id(), ++segment_serial), size);
}

EngineOpening EngineDocument::open(std::shared_ptr<EngineDocument> self, const QByteArray& bytes,
                                   const QString& password, MarkTaking marks) {
    // The segment must outlive the engine's reading of it: it stays until the inner open returns.
    const std::unique_ptr<SharedMemory> given = segment_holding(bytes);
    if (!given) {
        EngineOpening result;
        result.engine_failed = true;
        return result;
    }
    return open(
        std::move(self), *given, static_cast<std::size_t>(bytes.size()), [&bytes] { return bytes; },
        password, marks);
}

EngineOpening EngineDocument::open(std::shared_ptr<EngineDocument> self, const SharedMemory& given,
                                   std::size_t size, const std::function<QByteArray()>& own_copy,
                                   const QString& password, MarkTaking marks, bool first_look) {
    EngineOpening result;
    // The whole opening holds the turn: no drawing or search reaches a process that has not yet
    // opened the document.
    std::lock_guard<std::timed_mutex> turn(self->turn_);
    if (!self->ensure_running()) {
        result.engine_failed = true;
        return result;
    }
    Request request;
    request.op = Op::Open;
    request.id = ++self->next_id_;
    request.memory_name = QString::fromStdString(given.name());
    request.byte_count = static_cast<quint64>(size);
    request.password = password;
    request.take_back_marks = marks == MarkTaking::TakeBack;
    request.first_look = first_look;
    // The launcher's expected view width and pixel ratio go along with the request.
    const ExpectedView view = self->launcher_->expected_view();
    request.expected_view_width = view.width;
    request.expected_pixel_ratio = view.pixel_ratio;
    const std::optional<Answer> answer = self->exchange(request, self->limit_ms_);
    if (!answer || !answer->ok) {
        result.engine_failed = true;
        return result;
    }
    result = opening_from(answer->open, own_copy);
    // Only a successful opening is remembered; a later process opens these bytes (the engine's
    // rewrite where it gave one) with this password.
    if (result.document) {
        self->bytes_ = result.document->bytes;
        self->password_ = password;
        self->has_document_ = true;
        result.document->engine = std::move(self);
    }
    return result;
}

EngineOpening EngineDocument::settle(std::shared_ptr<EngineDocument> self) {
    // Each round takes the turn anew through call, so drawings and searches run between the polls.
    for (;;) {
        Request request;
        request.op = Op::Settle;
        // Read with the turn held: the bytes the answer hands out are taken
        // before the window's drawings may send the engine its next request.
        std::optional<EngineOpening> opened;
        const std::optional<Answer> answer =
            self->call(request, Turn::Wait, [&self, &opened](const Answer& settled) {
                // Converted inside the turn: the segments a settled answer names are freed by the
                // engine at its next request. bytes_ is read with the turn held.
                if (settled.ok && settled.open.outcome != engine::OpenOutcome::Pending)
                    opened = opening_from(settled.open, [&self] { return self->bytes_; });
            });
        if (!answer || !answer->ok) {
            EngineOpening failed;
            failed.engine_failed = true;
            return failed;
        }
        // Still working: the turn is let go and the engine asked again SETTLE_POLL_MS later.
        if (answer->open.outcome == engine::OpenOutcome::Pending) {
            std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_POLL_MS));
            continue;
        }
        // An ok answer other than Pending always filled `opened` in the callback, so it holds a
        // value here.
        EngineOpening result = std::move(*opened);
        // Not a settled document (a password demand, another first look, a failure): its flags are
        // kept and the document dropped.
        if (!result.document || !result.document->settled) {
            EngineOpening failed = std::move(result);
            failed.document.reset();
            return failed;
        }
        {
            // From now on a new process is given the settled bytes, which may be the engine's
            // repair rather than the window's first copy.
            std::lock_guard<std::timed_mutex> turn(self->turn_);
            self->bytes_ = result.document->bytes;
        }
        result.document->engine = std::move(self);
        return result;
    }
}

std::optional<QByteArray> EngineDocument::one_off(std::shared_ptr<const EngineLauncher> launcher,
                                                  const QByteArray& bytes, Request request,
                                                  Answer* answer, ComposeProgress* progress) {
    // Its constructor already starts a process; the document owns nothing else, and the process
    // ends when this object goes at return.
    auto engine = std::make_shared<EngineDocument>(launcher);
    engine->progress_ = progress;
    // A whole document is written: far more than a page's work.
    const int limit = launcher->settings().request_limit_ms * PRINT_LIMIT_FACTOR;
    std::lock_guard<std::timed_mutex> turn(engine->turn_);
    if (!engine->ensure_running()) return std::nullopt;
    const std::unique_ptr<SharedMemory> given = segment_holding(bytes);
    if (!given) return std::nullopt;
    // progress_ lets exchange pass on Compose progress and stop when it is cancelled.
    request.id = ++engine->next_id_;
    request.memory_name = QString::fromStdString(given->name());
    request.byte_count = static_cast<quint64>(bytes.size());
    std::optional<Answer> answered = engine->exchange(request, limit);
    if (!answered || !answered->ok) return std::nullopt;
    *answer = std::move(*answered);
    // No document handed back is still success: an empty array, told apart from none.
    if (answer->memory_name.isEmpty()) return QByteArray();
    const std::unique_ptr<SharedMemory> result = SharedMemory::take(
        answer->memory_name.toStdString(), static_cast<std::size_t>(answer->byte_count));
    if (!result) return std::nullopt;
    // Copied out while `result` still maps the segment.
    return QByteArray(result->data(), static_cast<qsizetype>(answer->byte_count));
}

ComposedPdf EngineDocument::compose(std::shared_ptr<const EngineLauncher> launcher,
                                    const QByteArray& bytes, const QString& password,
                                    const std::vector<MarkupRecord>& records,
                                    const FontRegistry& fonts,
                                    const std::vector<FieldValue>& values, bool draw_form_fields,
                                    ComposeProgress* progress, std::size_t shown_pages) {
    // Without marks or values the bytes come back as they are, unparsed:
    // no process.
    if (std::none_of(records.begin(), records.end(), counts_as_mark) && values.empty() &&
        !draw_form_fields) {
        // Short cut: with no mark, no value and no fields to draw, the bytes come back as given
        // and no process is started.
        ComposedPdf unchanged;
        unchanged.bytes = bytes;
        return unchanged;
    }
    Request request;
    request.op = Op::Compose;
    request.password = password;
    request.records = records;
    request.windows_families = fonts.windows_families;
    request.fallback_families = fonts.fallback_families;
    request.form_values = values;
    request.draw_form_fields = draw_form_fields;
    request.shown_pages = shown_pages;
    Answer answer;
    std::optional<QByteArray> result =
        one_off(std::move(launcher), bytes, request, &answer, progress);
    // On failure the caller keeps its own bytes; a cancelled progress is told apart from a crash
    // or a time past the limit.
    if (!result) {
        ComposedPdf failed;
        failed.bytes = bytes;
        failed.cancelled = progress && progress->cancelled();
        failed.error = failed.cancelled
                           ? QStringLiteral("Stopped.")
                           : QStringLiteral("The PDF engine stopped while adding the mark-ups.");
        failed.warning = compose_warning(OutputAction::Save, failed.error);
        return failed;
    }
    // Even a finished composition may carry the engine's error, warning or copy problem.
    ComposedPdf composed;
    composed.bytes = std::move(*result);
    composed.error = answer.error;
    composed.warning = answer.warning;
    composed.needs_password = answer.needs_password;
    composed.unmarked_pages = answer.unmarked_pages;
    composed.copy_problem = answer.copy_problem;
    return composed;
}

SheetLayout EngineDocument::lay_out_sheets(std::shared_ptr<const EngineLauncher> launcher,
                                           const QByteArray& bytes, const QString& password,
                                           int first, int last, const Sheet& sheet,
                                           const QString& title) {
    Request request;
    request.op = Op::Sheets;
    request.password = password;
    request.first_page = first;
    request.last_page = last;
    request.sheet = sheet.size;
    request.printable = sheet.printable;
    request.title = title;
    Answer answer;
    std::optional<QByteArray> result = one_off(std::move(launcher), bytes, request, &answer);
    SheetLayout laid_out;
    if (!result) {
        laid_out.error = QStringLiteral("The PDF engine stopped while laying out the pages.");
        return laid_out;
    }
    laid_out.bytes = std::move(*result);
    laid_out.error = answer.error;
    return laid_out;
}

// With an empty page size nothing is asked; an empty part means the whole page.
QImage EngineDocument::render_part(int page, QSize page_pixels, QRect part) const {
    if (page_pixels.isEmpty()) return {};
    Request request;
    request.op = Op::Render;
    request.page = page;
    request.page_pixels = page_pixels;
    request.part = part;
    // Memory for the drawing, lent to the engine for the call: of the
    // window's own, used again once the image is gone.
    const QSize expected = part.isEmpty() ? page_pixels : part.size();
    // Four bytes a pixel: a 512x256 part asks the pool for 524,288 bytes. Without a segment the
    // request names none and the engine uses memory of its own.
    std::unique_ptr<SharedMemory> lent =
        bitmaps_->take(static_cast<std::size_t>(expected.width()) * 4 * expected.height());
    if (lent) {
        request.memory_name = QString::fromStdString(lent->name());
        request.byte_count = lent->size();
    }
    {
        // Set before waiting for the turn, so drawing_unwanted during that wait counts; an earlier
        // unwanted mark is cleared.
        std::lock_guard<std::mutex> guard(state_);
        drawing_ = true;
        drawing_unwanted_ = false;
        drawing_since_ = Clock::now();
    }
    // Rejects an empty image, rows narrower than four bytes a pixel, or more than
    // MAX_BITMAP_BYTES. Example: 1000x800 with 4000 bytes a row gives 3,200,000; 3996 bytes a row
    // is refused.
    auto bitmap_bytes = [](const Answer& drawn) -> std::optional<std::size_t> {
        const QSize size = drawn.image_size;
        const qint64 bytes = static_cast<qint64>(drawn.bytes_per_line) * size.height();
        if (size.isEmpty() || drawn.bytes_per_line < size.width() * 4 || bytes > MAX_BITMAP_BYTES)
            return std::nullopt;
        return static_cast<std::size_t>(bytes);
    };
    // Memory of the engine process's own that the drawing was handed over in.
    std::unique_ptr<SharedMemory> memory;
    // The engine's own segment is taken inside the turn, before its next request frees it.
    const std::optional<Answer> answer = call(request, Turn::Wait, [&](const Answer& drawn) {
        if (!drawn.ok || drawn.memory_name.isEmpty()) return;
        if (const std::optional<std::size_t> bytes = bitmap_bytes(drawn))
            memory = SharedMemory::take(drawn.memory_name.toStdString(), *bytes);
    });
    {
        // Cleared whatever the call's outcome, so a later drawing_unwanted marks nothing.
        std::lock_guard<std::mutex> guard(state_);
        drawing_ = false;
    }
    const std::optional<std::size_t> drawn_bytes =
        answer && answer->ok ? bitmap_bytes(*answer) : std::nullopt;
    // A failed or unusable answer hands the lent memory back to the pool unused.
    if (!drawn_bytes) {
        bitmaps_->give_back(std::move(lent));
        return {};
    }
    const QSize size = answer->image_size;
    const qint64 bytes = static_cast<qint64>(*drawn_bytes);
    // The engine drew into the lent segment; it must be at least as large as the bitmap, and the
    // image returns it to the pool with its last copy.
    if (answer->memory_name.isEmpty()) {
        // Drawn into the memory lent.
        if (!lent || static_cast<qint64>(lent->size()) < bytes) return {};
        return bitmaps_->image_in(std::move(lent), size, answer->bytes_per_line);
    }
    // The engine used memory of its own, so the lent segment goes back unused.
    bitmaps_->give_back(std::move(lent));
    if (!memory) return {};
    // The bitmap is read where the engine wrote it: the image holds the
    // mapping and lets it go with its last copy. The mapping is the
    // window's own now, writable: the image is changed in place, never
    // copied whole first.
    uchar* pixels = reinterpret_cast<uchar*>(memory->data());
    // The image owns the SharedMemory through its cleanup function, which deletes it, unmapping
    // the bitmap, when the last copy of the image goes.
    return QImage(
        pixels, size.width(), size.height(), answer->bytes_per_line, QImage::Format_RGB32,
        [](void* held) { delete static_cast<SharedMemory*>(held); }, memory.release());
}

// A mark between drawings is ignored; a drawing under way is ended once it has run past its grace.
void EngineDocument::drawing_unwanted() const {
    std::lock_guard<std::mutex> guard(state_);
    if (drawing_) drawing_unwanted_ = true;
}

QString EngineDocument::page_text(int page) const {
    Request request;
    request.op = Op::PageText;
    request.page = page;
    const std::optional<Answer> answer = call(request, Turn::Wait);
    // A failure gives an empty string, as an empty page would.
    return answer && answer->ok ? answer->text : QString();
}

std::vector<QRectF> EngineDocument::text_boxes(int page, int start, int length) const {
    Request request;
    request.op = Op::TextBoxes;
    request.page = page;
    request.start = start;
    request.length = length;
    const std::optional<Answer> answer = call(request, Turn::Wait);
    if (!answer || !answer->ok) return {};
    return answer->boxes;
}

std::optional<TextSpan> EngineDocument::selection(int page, QPointF from, QPointF to) const {
    Request request;
    request.op = Op::Selection;
    request.page = page;
    request.from = from;
    request.to = to;
    // From the window's thread: none when the turn stays busy past WINDOW_ENGINE_WAIT_MS or no
    // process runs.
    const std::optional<Answer> answer = call(request, Turn::Brief);
    if (!answer || !answer->ok) return std::nullopt;
    return TextSpan{answer->text, answer->boxes};
}

std::optional<std::vector<std::vector<QRectF>>> EngineDocument::find_on_page(
    int page, const QString& needle) const {
    Request request;
    request.op = Op::FindOnPage;
    request.page = page;
    request.needle = needle;
    const std::optional<Answer> answer = call(request, Turn::Wait);
    if (!answer || !answer->ok) return std::nullopt;
    return answer->hits;
}

std::optional<int> EngineDocument::count_on_page(int page, const QString& needle) const {
    Request request;
    request.op = Op::CountOnPage;
    request.page = page;
    request.needle = needle;
    const std::optional<Answer> answer = call(request, Turn::Wait);
    if (!answer || !answer->ok) return std::nullopt;
    return answer->hit_count;
}

// A twin opens the same bytes in a process of its own, with the same
// settings; it lives as long as its holder keeps it.
std::shared_ptr<const PageText> EngineDocument::another_reader() const {
    // The twin starts its own process before this object's turn is taken, so this document's calls
    // are not held up by the start.
    auto twin = std::make_shared<EngineDocument>(launcher_);
    {
        std::lock_guard<std::timed_mutex> turn(turn_);
        if (!has_document_) return nullptr;
        twin->bytes_ = bytes_;
        twin->password_ = password_;
    }
    std::lock_guard<std::timed_mutex> turn(twin->turn_);
    twin->has_document_ = true;
    // A twin whose process did not start, or could not open the bytes, is dropped and none is
    // given.
    if (!twin->process_ || !twin->open_again()) return nullptr;
    return twin;
}

std::optional<Navigation> EngineDocument::navigation() const {
    Request request;
    request.op = Op::Navigation;
    std::optional<Answer> answer = call(request, Turn::Wait);
    if (!answer || !answer->ok) return std::nullopt;
    // Moved out of the local answer, which is not used after.
    return std::move(answer->navigation);
}

std::optional<FormInfo> EngineDocument::form() const {
    Request request;
    request.op = Op::Form;
    std::optional<Answer> answer = call(request, Turn::Wait);
    if (!answer || !answer->ok) return std::nullopt;
    return std::move(answer->form);
}

}  // namespace lumbrel

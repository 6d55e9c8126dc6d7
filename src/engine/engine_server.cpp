#include "engine/engine_server.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "find/text_search.h"
#include "forms/form_pdf.h"
#include "output/composer.h"
#include "output/page_count_check.h"
#include "output/sheet_layout.h"
#include "platform/child_process.h"
#include "platform/shared_memory.h"
#include "printing/print_pages.h"
#include "view/engine_copy.h"
#include "view/first_look.h"
#include "view/navigation.h"
#include "view/pdf_engine.h"
#include "view/tiles.h"

namespace lumbrel::engine {

std::optional<Fault> parse_fault(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) return std::nullopt;
    Fault fault;
    const QString& kind = parts[0];
    if (kind == QLatin1String("crash"))
        fault.kind = FaultKind::Crash;
    else if (kind == QLatin1String("hang"))
        fault.kind = FaultKind::Hang;
    else if (kind == QLatin1String("allocate"))
        fault.kind = FaultKind::Allocate;
    else if (kind == QLatin1String("die-mid-answer"))
        fault.kind = FaultKind::DieMidAnswer;
    else
        return std::nullopt;
    const QString& op = parts[1];
    if (op == QLatin1String("open"))
        fault.at = Op::Open;
    else if (op == QLatin1String("render"))
        fault.at = Op::Render;
    else if (op == QLatin1String("text"))
        fault.at = Op::PageText;
    else if (op == QLatin1String("selection"))
        fault.at = Op::Selection;
    else if (op == QLatin1String("find"))
        fault.at = Op::FindOnPage;
    else if (op == QLatin1String("navigation"))
        fault.at = Op::Navigation;
    else if (op == QLatin1String("compose"))
        fault.at = Op::Compose;
    else if (op == QLatin1String("sheets"))
        fault.at = Op::Sheets;
    else if (op == QLatin1String("form"))
        fault.at = Op::Form;
    else
        return std::nullopt;
    return fault;
}

void act_out(const Fault& fault, Op op) {
    if (fault.kind == FaultKind::None || fault.at != op) return;
    switch (fault.kind) {
        case FaultKind::Crash:
#ifndef _WIN32
        {
            // A crash on purpose leaves no core file behind.
            const struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
        }
#endif
            std::abort();
        case FaultKind::Hang:
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        case FaultKind::Allocate:
            // Touches every page, as a page that fans out without end would.
            for (;;) {
                const std::size_t chunk = 64u * 1024 * 1024;
                char* block = static_cast<char*>(std::malloc(chunk));
                if (!block) std::abort();  // as the engine does when memory runs out
                std::memset(block, 1, chunk);
            }
        case FaultKind::None:
        case FaultKind::DieMidAnswer:  // the loop cuts the answer off itself
            return;
    }
}

EngineServer::EngineServer() = default;
EngineServer::~EngineServer() = default;

namespace {

// Gives the memory the heap holds free back to the system.
void give_back_free_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

std::unique_ptr<SharedMemory> EngineServer::hand_out(const char* data, std::size_t size) {
    std::unique_ptr<SharedMemory> memory =
        SharedMemory::create(shared_memory_name(current_process_id(), ++serial_), size);
    if (memory && size > 0) std::memcpy(memory->data(), data, size);
    return memory;
}

// The whole opening behind a first look, on a thread of its own. It waits
// until page 1 is drawn (or anything else is asked, or a moment has
// passed): the first page has the engine and the processor to itself.
class EngineServer::Settling {
  public:
    Settling(const QByteArray& bytes, const QString& password, MarkTaking marks) {
        result_ = std::async(std::launch::async, [this, bytes, password, marks] {
            wait_for_turn();
            return open_checked(bytes, password, EngineFallback::Allow, marks);
        });
    }
    ~Settling() {
        let_go();
        if (result_.valid()) result_.wait();
    }
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

    void let_go() {
        std::lock_guard<std::mutex> guard(lock_);
        may_go_ = true;
        turn_.notify_all();
    }
    bool done() const {
        return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    CheckedOpen take() {
        let_go();
        return result_.get();
    }

  private:
    static constexpr auto FIRST_PAGE_TURN = std::chrono::seconds(2);
    void wait_for_turn() {
        std::unique_lock<std::mutex> held(lock_);
        turn_.wait_for(held, FIRST_PAGE_TURN, [this] { return may_go_; });
    }

    std::mutex lock_;
    std::condition_variable turn_;
    bool may_go_ = false;
    std::future<CheckedOpen> result_;
};

Answer EngineServer::open(const Request& request) {
    first_drawing_ = std::future<EarlyDrawing>();
    settling_.reset();
    first_page_.reset();
    document_.reset();
    refusal_ = OpenAnswer();
    given_ = SharedMemory::open(request.memory_name.toStdString(), request.byte_count);
    if (!given_) {
        Answer answer;
        answer.id = request.id;
        return answer;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(given_->data(), static_cast<qsizetype>(request.byte_count));
    const MarkTaking marks = request.take_back_marks ? MarkTaking::TakeBack : MarkTaking::Leave;
    if (request.first_look) {
        if (std::optional<FirstLook> look = first_look(bytes, request.password)) {
            PdfEngineDocument::OpenResult page =
                PdfEngineDocument::open(look->first_page, QString());
            if (page.document && page.document->page_count() == 1) {
                first_page_ = std::move(page.document);
                draw_first_page_early(look->first_size, look->page_count, request);
                password_ = request.password;
                settling_ = std::make_unique<Settling>(bytes, request.password, marks);
                Answer answer;
                answer.id = request.id;
                answer.ok = true;
                answer.open.outcome = OpenOutcome::FirstLook;
                answer.open.page_count = look->page_count;
                answer.open.first_size = look->first_size;
                return answer;
            }
        }
    }
    // Here, under the window's time limit and memory cap, the engine may
    // try what QPDF refuses.
    take(open_checked(bytes, request.password, EngineFallback::Allow, marks), request.password);
    return opened_answer(request.id);
}

Answer EngineServer::settle(const Request& request) {
    if (settling_ && !settling_->done()) {
        Answer answer;
        answer.id = request.id;
        answer.ok = true;
        answer.open.outcome = OpenOutcome::Pending;
        return answer;
    }
    finish_settling();
    return opened_answer(request.id);
}

void EngineServer::finish_settling() {
    if (!settling_) return;
    CheckedOpen opened = settling_->take();
    settling_.reset();
    first_drawing_ = std::future<EarlyDrawing>();  // it draws from first_page_: it ends first
    first_page_.reset();
    take(std::move(opened), password_);
    // The whole opening read every page object with QPDF: megabytes at tens
    // of thousands of pages, freed but kept by the C library for the next
    // drawings. The first page is on show by now: they go back to the
    // system, and a drawing to come takes its memory afresh.
    give_back_free_memory();
}

void EngineServer::take(CheckedOpen opened, const QString& password) {
    refusal_ = OpenAnswer();
    if (opened.document) {
        document_ = std::move(opened.document);
        password_ = password;
        return;
    }
    if (opened.needs_password) {
        refusal_.outcome = OpenOutcome::NeedsPassword;
    } else if (opened.unsupported_protection) {
        refusal_.outcome = OpenOutcome::UnsupportedProtection;
    } else if (!opened.size_problem.isEmpty()) {
        refusal_.outcome = OpenOutcome::SizeProblem;
        refusal_.size_problem = opened.size_problem;
    } else {
        refusal_.outcome = OpenOutcome::Unreadable;
    }
    given_.reset();  // nothing reads them any more
}

namespace {

Answer failed_answer(quint64 id) {
    Answer answer;
    answer.id = id;
    return answer;
}

}  // namespace

Answer EngineServer::opened_answer(quint64 id) {
    Answer answer;
    answer.id = id;
    answer.ok = true;
    if (!document_) {
        answer.open = refusal_;
        return answer;
    }
    OpenAnswer& o = answer.open;
    o.outcome = OpenOutcome::Opened;
    o.repaired = document_->repaired;
    o.damaged = document_->damaged;
    o.sizes = document_->sizes;
    o.has_form_fields = document_->has_form_fields;
    o.editable_marks = document_->editable_marks;
    o.pages_with_fixed_marks = document_->pages_with_fixed_marks;
    const QByteArray given =
        given_ ? QByteArray::fromRawData(given_->data(), static_cast<qsizetype>(given_->size()))
               : QByteArray();
    const QByteArray& own = document_->bytes;
    if (own != given) {
        handed_out_ = hand_out(own.constData(), static_cast<std::size_t>(own.size()));
        if (!handed_out_) return failed_answer(id);
        o.document_memory_name = QString::fromStdString(handed_out_->name());
        o.document_byte_count = static_cast<quint64>(own.size());
    }
    const QByteArray& shown = document_->engine->bytes();
    if (shown != own) {
        also_handed_out_ = hand_out(shown.constData(), static_cast<std::size_t>(shown.size()));
        if (!also_handed_out_) return failed_answer(id);
        o.shown_memory_name = QString::fromStdString(also_handed_out_->name());
        o.shown_byte_count = static_cast<quint64>(shown.size());
    }
    return answer;
}

// Composing needs no open document: the bytes come with the request, and
// the result goes back as a whole new document.
Answer EngineServer::compose(const Request& request) {
    Answer answer;
    answer.id = request.id;
    const std::unique_ptr<SharedMemory> given =
        SharedMemory::open(request.memory_name.toStdString(), request.byte_count);
    if (!given) return answer;
    QByteArray bytes(given->data(), static_cast<qsizetype>(request.byte_count));
    // The form's values go in first, then (for a printout) the fields are
    // drawn into the pages as the engine's copy draws them, and the marks
    // go on top.
    QString form_error;
    if (!request.form_values.empty()) {
        if (std::optional<QByteArray> filled =
                with_form_values(bytes, request.password, request.form_values, &form_error))
            bytes = std::move(*filled);
    }
    if (request.draw_form_fields) {
        if (std::optional<QByteArray> drawn = engine_copy(bytes, request.password, true, true))
            bytes = std::move(*drawn);
    }
    FontRegistry fonts;
    fonts.windows_families = request.windows_families;
    fonts.fallback_families = request.fallback_families;
    int told = -1;
    const ComposeReport report = [&](int percent) {
        if (!send_early_ || percent <= told) return;
        told = percent;
        Answer progress;
        progress.id = request.id;
        progress.ok = true;
        progress.progress = percent;
        send_early_(frame_answer(Op::Compose, progress));
    };
    const ComposedPdf composed =
        composed_pdf(bytes, request.password, request.records, fonts, report);
    handed_out_ =
        hand_out(composed.bytes.constData(), static_cast<std::size_t>(composed.bytes.size()));
    if (!handed_out_) return answer;
    answer.ok = true;
    answer.memory_name = QString::fromStdString(handed_out_->name());
    answer.byte_count = static_cast<quint64>(composed.bytes.size());
    answer.error = composed.error;
    answer.warning = composed.warning;
    if (!form_error.isEmpty() && answer.error.isEmpty()) {
        answer.error = QStringLiteral("The form's values could not be added: %1").arg(form_error);
        answer.warning = compose_warning(OutputAction::Save, answer.error);
    }
    answer.needs_password = composed.needs_password;
    answer.unmarked_pages = composed.unmarked_pages;
    if (request.shown_pages > 0 && answer.error.isEmpty()) {
        // The copy is read back here, not in the window: it is parsed like
        // any document. A copy of an encrypted document is encrypted too.
        if (std::optional<QString> problem = page_count_problem(
                composed.bytes, static_cast<std::size_t>(request.shown_pages), request.password))
            answer.copy_problem = *problem;
    }
    return answer;
}

// Like composing: the bytes come with the request, the sheets go back as a
// whole new document.
Answer EngineServer::sheets(const Request& request) {
    Answer answer;
    answer.id = request.id;
    const std::unique_ptr<SharedMemory> given =
        SharedMemory::open(request.memory_name.toStdString(), request.byte_count);
    if (!given) return answer;
    // The print layer's own engine, here in the engine process: it opens
    // the payload as the window opens a file.
    std::optional<std::string> laid_out;
    try {
        laid_out = pdf_print_engine().pages_on_sheets(
            given->data(), static_cast<std::size_t>(request.byte_count),
            request.password.toStdString(), request.first_page, request.last_page,
            sheet_points(Sheet{request.sheet, request.printable}), request.title.toStdString());
    } catch (const PrintError& e) {
        answer.error = QString::fromUtf8(e.what());
    }
    answer.ok = true;
    // Neither a failure nor a document: the pages go as pictures.
    if (!laid_out) return answer;
    handed_out_ = hand_out(laid_out->data(), laid_out->size());
    if (!handed_out_) return {};
    answer.memory_name = QString::fromStdString(handed_out_->name());
    answer.byte_count = static_cast<quint64>(laid_out->size());
    return answer;
}

Answer EngineServer::render(const Request& request, const PdfEngineDocument& engine) {
    const QImage drawn = engine.render_transparent(request.page, request.page_pixels, request.part);
    return hand_over_drawing(request, drawn);
}

void EngineServer::draw_first_page_early(QSizeF first_size, int page_count,
                                         const Request& opening) {
    if (opening.expected_view_width > 0 && opening.expected_pixel_ratio > 0) {
        first_drawing_pixels_ = first_drawing_fitted(
            first_size, uniform_column(first_size, static_cast<std::size_t>(page_count)),
            opening.expected_view_width, opening.expected_pixel_ratio);
    } else {
        QSizeF pixels = first_size * FIRST_DRAWING_PIXELS_PER_POINT;
        const double area = pixels.width() * pixels.height();
        if (area > FIRST_DRAWING_MAX_PIXELS) pixels *= std::sqrt(FIRST_DRAWING_MAX_PIXELS / area);
        first_drawing_pixels_ = pixels.toSize();
    }
    if (first_drawing_pixels_.isEmpty()) return;
    const PdfEngineDocument* page = first_page_.get();
    const QSize size = first_drawing_pixels_;
    const std::string name = shared_memory_name(current_process_id(), ++serial_);
    // On a thread of its own, so that the window's other requests (its
    // polls for the whole opening) are answered meanwhile: if the page
    // hangs the engine, only the window's request for it waits, and meets
    // its time limit.
    first_drawing_ = std::async(std::launch::async, [page, size, name] {
        EarlyDrawing early;
        early.drawn = page->render_transparent(0, size, QRect());
        if (early.drawn.isNull()) return early;
        // Memory written for the first time costs far more than memory
        // written before: the window's drawing of page 1 need not wait for
        // that. Made ready here, while the window is still being built.
        const int bytes_per_line = early.drawn.width() * 4;
        early.on_white = SharedMemory::create(
            name, static_cast<std::size_t>(bytes_per_line) * early.drawn.height());
        if (early.on_white) {
            fault_in_for_writing(early.on_white->data(), early.on_white->size());
            put_on_white(early.drawn, reinterpret_cast<uchar*>(early.on_white->data()),
                         bytes_per_line);
        }
        return early;
    });
}

Answer EngineServer::render_first_page(const Request& request) {
    if (first_drawing_.valid()) {
        EarlyDrawing early = first_drawing_.get();
        if (early.on_white && request.part.isEmpty() &&
            request.page_pixels == first_drawing_pixels_)
            return hand_over(request, std::move(early.on_white), early.drawn.size());
        early.drawn = QImage();  // its memory goes to the drawing asked for
        const QImage drawn =
            first_page_->render_transparent(request.page, request.page_pixels, request.part);
        return hand_over_drawing(request, drawn, std::move(early.on_white));
    }
    return render(request, *first_page_);
}

Answer EngineServer::hand_over(const Request& request, std::unique_ptr<SharedMemory> memory,
                               QSize size) {
    Answer answer;
    answer.id = request.id;
    answer.ok = true;
    answer.memory_name = QString::fromStdString(memory->name());
    answer.image_size = size;
    answer.bytes_per_line = size.width() * 4;
    handed_out_ = std::move(memory);
    return answer;
}

Answer EngineServer::hand_over_drawing(const Request& request, const QImage& drawn,
                                       std::unique_ptr<SharedMemory> own) {
    Answer answer;
    answer.id = request.id;
    if (drawn.isNull()) return answer;
    // The page goes on white straight into the shared memory the window
    // reads it from: no copy in between, none through the pipe.
    const int bytes_per_line = drawn.width() * 4;
    const std::size_t bytes = static_cast<std::size_t>(bytes_per_line) * drawn.height();
    if (own && own->size() >= bytes) {
        put_on_white(drawn, reinterpret_cast<uchar*>(own->data()), bytes_per_line);
        return hand_over(request, std::move(own), drawn.size());
    }
    // Into the memory the window lent when the page fits it (the answer
    // names none then), else into memory of this process's own.
    SharedMemory* lent = nullptr;
    if (!request.memory_name.isEmpty() && request.byte_count >= bytes)
        lent = lent_memory(request.memory_name.toStdString(), request.byte_count);
    if (!lent) {
        handed_out_ =
            SharedMemory::create(shared_memory_name(current_process_id(), ++serial_), bytes);
        if (!handed_out_) return answer;
    }
    SharedMemory& target = lent ? *lent : *handed_out_;
    put_on_white(drawn, reinterpret_cast<uchar*>(target.data()), bytes_per_line);
    answer.ok = true;
    if (!lent) answer.memory_name = QString::fromStdString(handed_out_->name());
    answer.image_size = drawn.size();
    answer.bytes_per_line = bytes_per_line;
    return answer;
}

SharedMemory* EngineServer::lent_memory(const std::string& name, std::size_t size) {
    for (auto it = lent_.begin(); it != lent_.end(); ++it) {
        if ((*it)->name() != name || (*it)->size() < size) continue;
        // The newest at the back: the oldest goes first when too many are held.
        std::rotate(it, it + 1, lent_.end());
        return lent_.back().get();
    }
    std::unique_ptr<SharedMemory> opened = SharedMemory::open_for_writing(name, size);
    if (!opened) return nullptr;
    if (lent_.size() >= LENT_MAPPINGS_KEPT) lent_.erase(lent_.begin());
    lent_.push_back(std::move(opened));
    return lent_.back().get();
}

QByteArray EngineServer::answer(const Request& request) {
    handed_out_.reset();
    also_handed_out_.reset();
    Answer answer;
    answer.id = request.id;
    if (settling_) {
        // Page 1 of a first look is drawn from its own copy; anything else
        // waits for the whole document (compositions and sheets bring
        // their own, a new opening lets it go).
        const bool own_work = request.op == Op::Open || request.op == Op::Settle ||
                              request.op == Op::Compose || request.op == Op::Sheets;
        if (request.op == Op::Render && request.page == 0 && first_page_) {
            answer = render_first_page(request);
            settling_->let_go();
            return frame_answer(request.op, answer);
        }
        if (!own_work) finish_settling();
    }
    const PdfEngineDocument* engine = document_ ? document_->engine.get() : nullptr;
    const bool page_ok =
        engine && request.page >= 0 && request.page < static_cast<int>(document_->sizes.size());
    switch (request.op) {
        case Op::Open:
            answer = open(request);
            break;
        case Op::Render:
            if (page_ok) answer = render(request, *engine);
            break;
        case Op::Settle:
            answer = settle(request);
            break;
        case Op::PageText:
            if (!page_ok) break;
            answer.text = engine->page_text(request.page);
            answer.ok = true;
            break;
        case Op::TextBoxes:
            if (!page_ok) break;
            answer.boxes = engine->text_boxes(request.page, request.start, request.length);
            answer.ok = true;
            break;
        case Op::Selection:
            if (!page_ok) break;
            if (std::optional<TextSpan> span =
                    engine->selection(request.page, request.from, request.to)) {
                answer.text = span->text;
                answer.boxes = std::move(span->boxes);
                answer.ok = true;
            }
            break;
        case Op::FindOnPage: {
            if (!page_ok) break;
            if (auto hits = engine->find_on_page(request.page, request.needle)) {
                answer.hits = std::move(*hits);
                answer.ok = true;
            }
            break;
        }
        case Op::CountOnPage:
            if (!page_ok) break;
            answer.hit_count = static_cast<qint32>(
                occurrences(engine->page_text(request.page), request.needle).size());
            answer.ok = true;
            break;
        case Op::Compose:
            answer = compose(request);
            break;
        case Op::Sheets:
            answer = sheets(request);
            break;
        case Op::Navigation:
            if (!document_) break;
            answer.navigation = read_navigation(document_->bytes, password_);
            answer.ok = true;
            // QPDF read every page object to number the links' pages: as
            // after the whole opening, what it freed goes back.
            give_back_free_memory();
            break;
        case Op::Form:
            if (!document_) break;
            answer.form = read_form(document_->bytes, password_);
            answer.ok = true;
            give_back_free_memory();
            break;
    }
    return frame_answer(request.op, answer);
}

namespace {

constexpr auto PARENT_CHECK_INTERVAL = std::chrono::milliseconds(100);

// A hang in the engine keeps the loop from seeing the pipe close: this
// thread ends the process when the window's is gone.
void watch_parent() {
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(PARENT_CHECK_INTERVAL);
            if (!parent_alive()) {
                remove_left_over_shared_memory(current_process_id());
                std::_Exit(0);
            }
        }
    }).detach();
}

}  // namespace

void keep_page_buffers_for_reuse() {
#ifdef __GLIBC__
    // The engine allocates a page-sized buffer for every drawing. Left to
    // itself, the C library maps each one fresh and unmaps it after, so that
    // every page starts by faulting in new memory; kept in the heap, the
    // next page of the same size reuses it.
    mallopt(M_MMAP_THRESHOLD, PAGE_BUFFER_REUSE_BYTES);
    mallopt(M_TRIM_THRESHOLD, PAGE_BUFFER_REUSE_BYTES);
    // One heap for every thread: page 1 of a long document is drawn ahead
    // on a thread of its own, and the window's own drawing of it, on the
    // main thread, reuses that memory rather than fresh memory of another
    // heap.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void warm_heap(std::size_t bytes) {
    // Memory a process touches for the first time costs far more than
    // memory it reuses. An engine waiting for its document makes its heap
    // ready for the first page now, while the window reads the file.
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) return;
    fault_in_for_writing(block, bytes);
    std::free(block);
}

int serve_standard_streams(int argc, char** argv) {
    const std::unique_ptr<ParentPipe> pipe = ParentPipe::take_standard_streams();
    if (!pipe) return 2;
    return run_engine(argc, argv, *pipe);
}

int run_engine(int argc, char** argv, ParentPipe& pipe) {
    keep_page_buffers_for_reuse();
    warm_heap(FIRST_PAGE_HEAP_BYTES);
    QCoreApplication app(argc, argv);
    Fault fault;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype fault_at = arguments.indexOf(QStringLiteral("--test-fault"));
    if (fault_at >= 0 && fault_at + 1 < arguments.size()) {
        if (const std::optional<Fault> parsed = parse_fault(arguments[fault_at + 1]))
            fault = *parsed;
    }
    watch_parent();

    EngineServer server;
    server.send_early_answers_to([&pipe](const QByteArray& frame) {
        pipe.write_all(frame.constData(), static_cast<std::size_t>(frame.size()));
    });
    for (;;) {
        char header[FRAME_HEADER_BYTES];
        if (!pipe.read_exactly(header, sizeof header)) break;
        const std::optional<quint32> length = frame_length(header);
        if (!length) break;
        QByteArray body(static_cast<qsizetype>(*length), Qt::Uninitialized);
        if (!pipe.read_exactly(body.data(), *length)) break;
        const std::optional<Request> request = read_request(body);
        if (!request) break;
        // A search's fault strikes its counting as well as its placing.
        const Op fault_point = request->op == Op::CountOnPage ? Op::FindOnPage : request->op;
        act_out(fault, fault_point);
        const QByteArray answer = server.answer(*request);
        if (fault.kind == FaultKind::DieMidAnswer && fault.at == fault_point) {
            pipe.write_all(answer.constData(), static_cast<std::size_t>(answer.size() / 2));
            std::_Exit(3);
        }
        if (!pipe.write_all(answer.constData(), static_cast<std::size_t>(answer.size()))) break;
    }
    // The window has gone or let the document go: nothing is waited for,
    // not even an opening still under way behind a first look.
    remove_left_over_shared_memory(current_process_id());
    std::_Exit(0);
}

}  // namespace lumbrel::engine

// Benchmarks of the real viewer, run by hand (never by the tests).
//
//   lumbrel-bench open FILE.pdf
//       Starts as the program does: FILE starts opening before the
//       application and the viewer are built, on the offscreen platform at
//       1100x850. Exits 0 the moment the first page's bitmap for the final
//       layout is on the page canvas, so the process's whole time is the
//       time to the first page (and its end). With LUMBREL_BENCH_LAUNCHED_US
//       set to the wall-clock time of the start in microseconds, it prints
//       the time from the start to the first page on standard output.
//       bench/compare_open.sh compares it with
//       `mutool draw -q -F png -o /dev/null -w 972 FILE 1`.
//
//   lumbrel-bench compose FILE.pdf OUT.pdf [PASSWORD]
//       Puts a note, a box and an ink stroke on every page of FILE and writes
//       the composed document to OUT, as Save As does.
//
//   `render FILE.pdf` (without "process") and `compose` run the engine's
//   code in one process: this program hands them to lumbrel-bench-engine
//   (bench/engine_bench.cpp), built, as the engine is, with the PDF
//   libraries, which this one, like the viewer, does without.
//
//   lumbrel-bench print FILE.pdf OUT.pdf [PASSWORD]
//       Prints every page of FILE into the PDF file OUT through the printing
//       layer and an engine process, as the program prints to a file: the
//       pages laid out on the default paper, their text and vectors kept.
//       Compare with `pdftocairo -pdf FILE OUT` (bench/compare_print.sh).
//
//   lumbrel-bench render FILE.pdf [process]
//       Renders every page of FILE with the engine alone at 300 dpi: the
//       yardstick for `print`. With "process", through an engine process
//       as the program draws: its cost over drawing in one process.
//
//   lumbrel-bench zoom FILE.pdf
//       Opens FILE the same way, sends 15 Ctrl+wheel steps at one point on
//       page 1, then scrolls from top to bottom at that zoom. Prints the
//       longest stall of the window's thread (the worst lateness of a 10 ms
//       repeating timer), the time until the last tile of the final view is
//       on the canvas, and the process's peak memory.
//
//   lumbrel-bench settle FILE.pdf
//       Opens FILE the same way; once page 1 is on the canvas, waits until
//       a long document's whole opening behind its first look is done, and
//       prints how long that took and the longest stall of the window's
//       thread meanwhile.
//
//   lumbrel-bench find FILE.pdf WORD
//       Searches FILE for WORD through an engine process on the search
//       thread the find bar uses, from
//       page 1, and prints the time to the first hit and to the full count.
//       Compare with `mutool draw -F txt FILE | grep -c -i WORD`.
//
//   lumbrel-bench scroll FILE.pdf
//       Opens FILE the same way, then scrolls from the top to the bottom one
//       view-height at a time, rendering after each step, and reports the
//       most page bitmaps held at once and the process's peak memory.
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/constants.h"
#include "app/engine_options.h"
#include "app/file_writing.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "bench/bench_common.h"
#include "engine/engine_document.h"
#include "engine/engine_launcher.h"
#include "find/text_search.h"
#include "platform/font_warm_up.h"
#include "platform/qt_services.h"
#include "platform/shared_memory.h"
#include "printing/printing.h"
#include "printing/process_print_engine.h"
#include "session/document_session.h"
#include "view/document_opening.h"
#include "view/page_canvas.h"
#include "view/page_view.h"
#include "view/tiles.h"

using namespace lumbrel;

namespace {

// Dialogs that answer nothing: a benchmark never waits for a person.
class SilentDialogs : public Dialogs {
  public:
    std::optional<QString> open_file(QWidget*, const QString&, const QString&,
                                     const QStringList&) override {
        return std::nullopt;
    }
    std::optional<QString> ask_password(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> save_file(QWidget*, const QString&, const QString&, const QString&,
                                     const QString&, const QStringList&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QColor> choose_colour(QWidget*, const QString&, const QColor&) override {
        return std::nullopt;
    }
    Answer ask_yes_no_cancel(QWidget*, const QString&, const QString&) override {
        return Answer::Cancel;
    }
    SaveChoice ask_save_changes(QWidget*, const QString&, const QString&) override {
        return SaveChoice::Discard;
    }
    bool ask_ok_cancel(QWidget*, const QString&, const QString&) override { return false; }
    void warning(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

int usage() {
    std::fprintf(stderr,
                 "usage: lumbrel-bench open|scroll|zoom FILE.pdf\n"
                 "       lumbrel-bench render FILE.pdf [process]\n"
                 "       lumbrel-bench compose|print FILE.pdf OUT.pdf [PASSWORD]\n"
                 "       lumbrel-bench find FILE.pdf WORD\n");
    return 2;
}

bool wait_until(const std::function<bool()>& done);

// The settings a run starts with: a first start's, the window at its
// usual size.
SettingsRecord bench_settings() {
    SettingsRecord record = SettingsRecord::object();
    record["geometry"] = DEFAULT_GEOMETRY;
    return record;
}

// The engine processes the bench starts: lumbrel-engine beside it. As the
// program's, the first document's page 1 is drawn early for the canvas the
// settings lead it to expect.
std::shared_ptr<EngineLauncher> bench_engine() {
    static const auto launcher = [] {
        auto made = std::make_shared<EngineLauncher>(
            default_engine_settings(running_program_folder(nullptr)));
        ExpectedView view;
        view.width = expected_view_width(bench_settings(), QString::fromLatin1(DEFAULT_GEOMETRY));
        made->expect_view(view);
        return made;
    }();
    return launcher;
}

// Prints as the program does: through an engine process of the job's own.
int bench_print(const QString& file, const QString& out, const QString& password) {
    const ProcessPrintEngine engine(bench_engine());
    QElapsedTimer timer;
    timer.start();
    try {
        print_to_pdf_file(read_file(file), password, out, MAX_PRINT_DPI, engine);
    } catch (const PrintError& e) {
        std::fprintf(stderr, "print failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "printed in %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}

// Searches as the program does, through the document's engine process.
int bench_find(const QString& file, const QString& word) {
    EngineOpening opened = EngineDocument::open(std::make_shared<EngineDocument>(bench_engine()),
                                                read_file(file), QString());
    if (!opened.document) return 1;
    const std::shared_ptr<const PageText> text = opened.document->engine;
    const int pages = static_cast<int>(opened.document->sizes.size());
    QObject receiver;
    QElapsedTimer clock;
    qint64 first_hit = -1;
    int hits = 0;
    bool done = false;
    TextSearch search(
        &receiver,
        // Nothing asks for pages to be placed: each page arrives once,
        // the first with hits placed, as the find bar shows it.
        [&](int, const std::vector<SearchHit>& found, PageRead read) {
            if (read == PageRead::Placed && !found.empty() && first_hit < 0)
                first_hit = clock.elapsed();
            hits += static_cast<int>(found.size());
        },
        [&] { done = true; });
    clock.start();
    search.start(text, pages, word, 0);
    if (!wait_until([&] { return done; })) return 1;
    std::fprintf(stderr, "%d hits on %d pages; first hit %lld ms, all pages %lld ms\n", hits, pages,
                 static_cast<long long>(first_hit), static_cast<long long>(clock.elapsed()));
    return 0;
}

// Every page at print resolution through an engine process, as the
// program draws ("render FILE process"); lumbrel-bench-engine draws them
// in its own process ("render FILE").
int bench_render_through_process(const QString& file) {
    EngineOpening opened = EngineDocument::open(std::make_shared<EngineDocument>(bench_engine()),
                                                read_file(file), QString());
    if (!opened.document) return 1;
    return render_every_page(*opened.document->engine, opened.document->sizes);
}

long peak_memory_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the event loop until `done` holds; false after a minute.
// Runs the event loop until `done`, sleeping between events as the
// program's own loop does, so that the waiting takes no processor time from
// the threads at work.
bool wait_until(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    QTimer tick;  // wakes the loop to look at `done` again
    tick.start(2);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (waited.elapsed() > 60000) return false;
    }
    return true;
}

// Page 1's bitmap is on the canvas at its size in the current layout.
bool first_page_sharp(const PageView& view) {
    if (view.layout().empty() || !view.whole_pages().count(0)) return false;
    const QSize wanted =
        whole_page_size(page_pixels(view.layout()[0], view.canvas()->devicePixelRatioF()));
    return view.whole_pages().at(0).size() == wanted;
}

// Scrolls the open document from top to bottom, one view at a time.
int scroll_through(PdfViewer& viewer) {
    size_t most = 0;
    int steps = 0;
    QElapsedTimer timer;
    timer.start();
    PageView& view = *viewer.parts().view;
    for (;;) {
        view.render_now();
        wait_until([&] { return view.render_idle(); });
        most = std::max(most, view.whole_pages().size());
        if (view.vbar()->value() >= view.vbar()->maximum()) break;
        view.vbar()->setValue(view.vbar()->value() + view.canvas()->view_height());
        ++steps;
    }
    std::fprintf(stderr,
                 "scrolled %d views in %lld ms; most bitmaps held at once: %zu; "
                 "peak memory %ld KB\n",
                 steps, static_cast<long long>(timer.elapsed()), most, peak_memory_kb());
    return 0;
}

// The worst lateness of a 10 ms repeating timer on the window's thread.
class StallMeter {
  public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            worst_ = std::max(worst_, now - last_ - 10);
            last_ = now;
        });
        clock_.start();
        timer_.start(10);
    }
    qint64 worst() const { return worst_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// From the first page on the canvas until the whole document is open behind
// a first look, and page 1 is drawn from it: how long, and the window
// thread's longest stall meanwhile.
int settle(PdfViewer& viewer) {
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    const bool first_look = viewer.settling();
    if (!wait_until([&] { return !viewer.settling(); })) return 1;
    if (!wait_until([&] { return first_page_sharp(*viewer.parts().view); })) return 1;
    const qint64 settled_ms = clock.elapsed();
    // The engine process's peak, as the system counts it.
    // Each process's peak, and what it holds now, as the system counts them.
    auto memory_kb = [](qint64 process, const char* field) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process));
        if (!status.open(QIODevice::ReadOnly)) return 0L;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field)) return line.mid(6).trimmed().split(' ')[0].toLong();
        return 0L;
    };
    const qint64 engine = viewer.session()->engine()->process_id();
    const qint64 window = QCoreApplication::applicationPid();
    std::printf(
        "%s; settled %lld ms after the first page, longest stall %lld ms, %zu pages; peak memory "
        "%ld KB in the window's process, %ld KB in the engine's; held once settled %ld KB in the "
        "window's, %ld KB in the engine's\n",
        first_look ? "first look" : "opened whole", static_cast<long long>(settled_ms),
        static_cast<long long>(stalls.worst()), viewer.session()->page_sizes().size(),
        peak_memory_kb(), memory_kb(engine, "VmHWM:"), memory_kb(window, "VmRSS:"),
        memory_kb(engine, "VmRSS:"));
    std::fflush(stdout);
    std::_Exit(0);
}

// Ctrl+wheel at one point, then a scroll through the document at that zoom.
int zoom_and_scroll(PdfViewer& viewer) {
    PageView& view = *viewer.parts().view;
    QWidget* target = view.canvas()->viewport();
    const QPointF at(view.layout()[0].x + view.layout()[0].width / 3.0,
                     view.canvas()->view_height() / 3.0);
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 15; ++i) {
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        const qint64 step_end = clock.elapsed() + 30;  // a quick hand: a notch every 30 ms
        wait_until([&] { return clock.elapsed() >= step_end; });
    }
    const qint64 zoomed = clock.elapsed();
    // Sharp once every tile and whole bitmap the final view needs is there.
    wait_until([&] {
        QCoreApplication::processEvents();
        return view.render_idle() && clock.elapsed() > zoomed + RENDER_DELAY_MS + 5;
    });
    const qint64 sharp = clock.elapsed() - zoomed;
    const qint64 stall_zooming = stalls.worst();
    int views = 0;
    while (view.vbar()->value() < view.vbar()->maximum()) {
        view.scroll_pages(1);
        ++views;
        const qint64 step_end = clock.elapsed() + 20;
        wait_until([&] { return clock.elapsed() >= step_end; });
    }
    wait_until([&] { return view.render_idle(); });
    std::fprintf(
        stderr,
        "scale %.2f px/pt; longest stall zooming %lld ms, over the whole run %lld ms; "
        "final view sharp %lld ms after the last step; scrolled %d views; peak memory %ld KB\n",
        view.scale(), static_cast<long long>(stall_zooming), static_cast<long long>(stalls.worst()),
        static_cast<long long>(sharp), views, peak_memory_kb());
    return 0;
}

// When the start reached main and had built the application.
struct StartStages {
    std::chrono::system_clock::time_point main_reached;
    std::chrono::system_clock::time_point application_built;
};
StartStages stages;

int bench_open(const QString& file, const QString& then, std::shared_ptr<DocumentOpening> started) {
    QTemporaryDir settings_dir;
    SilentDialogs dialogs;
    QtTimerQueue timers;
    DesktopBrowser browser;
    SystemClock clock;
    FontRegistry fonts;
    ViewerServices services;
    services.dialogs = &dialogs;
    services.timers = &timers;
    services.browser = &browser;
    services.clock = &clock;
    services.fonts = &fonts;
    services.settings_paths = settings_paths_under(settings_dir.path());
    services.home = QDir::homePath();
    services.engine = bench_engine();
    // Written plainly: the program reads its settings at start and writes
    // none, so the run should not wait for a file made safe on disk.
    QDir().mkpath(services.settings_paths.dir);
    QFile settings_file(services.settings_paths.path);
    if (!settings_file.open(QIODevice::WriteOnly) ||
        settings_file.write(QByteArray::fromStdString(format_settings(bench_settings()))) < 0)
        return 1;
    settings_file.close();

    QElapsedTimer clock_time;
    clock_time.start();
    MainWindow window;
    PdfViewer viewer(&window, services, file, std::move(started));
    window.show();
    viewer.take_finished_opening();
    const qint64 shown = clock_time.elapsed();
    if (!wait_until([&] { return !viewer.opening(); }) || !viewer.session()) return 1;
    const qint64 opened = clock_time.elapsed();
    if (viewer.session()->page_sizes().empty()) {
        std::fprintf(stderr, "the document has no pages\n");
        return 3;
    }
    // Done once page 1 shows, drawn for the layout of the window as shown.
    if (!wait_until([&] { return first_page_sharp(*viewer.parts().view); })) return 1;
    std::fprintf(stderr,
                 "pages %zu; after the application: window shown %lld ms, document open %lld ms, "
                 "first page on canvas %lld ms\n",
                 viewer.session()->page_sizes().size(), static_cast<long long>(shown),
                 static_cast<long long>(opened), static_cast<long long>(clock_time.elapsed()));
    // Given the wall-clock time the process was started at (microseconds
    // since the epoch, as bash's EPOCHREALTIME reads it), the time from the
    // start to the first page on the canvas, the process's end left out.
    const QByteArray launched = qgetenv("LUMBREL_BENCH_LAUNCHED_US");
    if (!launched.isEmpty()) {
        const auto since_launch = [&](std::chrono::system_clock::time_point at) {
            return (std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch())
                        .count() -
                    launched.toLongLong()) /
                   1000.0;
        };
        std::fprintf(stderr, "main reached %.1f ms after launch, the application %.1f ms\n",
                     since_launch(stages.main_reached), since_launch(stages.application_built));
        std::printf("first page %.1f ms after launch\n",
                    since_launch(std::chrono::system_clock::now()));
    }
    if (then == QLatin1String("scroll")) return scroll_through(viewer);
    if (then == QLatin1String("zoom")) return zoom_and_scroll(viewer);
    if (then == QLatin1String("settle")) return settle(viewer);
    // The first page is there: the process ends now, its time is the time
    // to the first page.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

// The modes that run the engine's code in this process belong to
// lumbrel-bench-engine, beside this program: it takes over the process.
[[noreturn]] void hand_over_to_engine_bench(char** argv) {
    const std::string program =
        (running_program_folder(argv[0]) + QStringLiteral("/lumbrel-bench-engine")).toStdString();
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    std::perror(program.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    stages.main_reached = std::chrono::system_clock::now();
    if ((argc >= 4 && !std::strcmp(argv[1], "compose")) ||
        (argc == 3 && !std::strcmp(argv[1], "render")))
        hand_over_to_engine_bench(argv);
    // As the program does, the file starts opening before anything else,
    // its engine process starting with it.
    std::shared_ptr<DocumentOpening> started;
    if (argc == 3 && (!std::strcmp(argv[1], "open") || !std::strcmp(argv[1], "scroll") ||
                      !std::strcmp(argv[1], "zoom") || !std::strcmp(argv[1], "settle"))) {
        bench_engine()->start_spare();
        started = DocumentOpening::start(QString::fromLocal8Bit(argv[2]), bench_engine());
    }
    start_loading_fonts();
    // As the program does: the drawing memory of earlier runs goes, which
    // the runs that end here at their first page leave behind.
    remove_abandoned_shared_memory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    stages.application_built = std::chrono::system_clock::now();
    const QStringList args = QCoreApplication::arguments();
    if (started) return bench_open(args[2], args[1], std::move(started));
    if (args.size() == 4 && args[1] == QStringLiteral("render") &&
        args[3] == QLatin1String("process"))
        return bench_render_through_process(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("find")) return bench_find(args[2], args[3]);
    const QString password = args.size() == 5 ? args[4] : QString();
    if ((args.size() == 4 || args.size() == 5) && args[1] == QStringLiteral("print"))
        return bench_print(args[2], args[3], password);
    return usage();
}

// Benchmarks of the real viewer, run by hand (never by the tests).
//
//   lumbrel-bench open FILE.pdf
//       Builds the viewer on the offscreen platform at 1100x850, opens FILE
//       and exits 0 as soon as the first page's bitmap for the final layout
//       is on the page canvas. Time it with hyperfine or /usr/bin/time.
//
//   lumbrel-bench scroll FILE.pdf
//       Opens FILE the same way, then scrolls from the top to the bottom one
//       view-height at a time, rendering after each step, and reports the
//       most page bitmaps held at once and the process's peak memory.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QScrollBar>
#include <cstdio>
#include <sys/resource.h>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "platform/qt_services.h"
#include "view/page_canvas.h"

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
                                     const QString&, const QStringList&) override {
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
    bool ask_ok_cancel(QWidget*, const QString&, const QString&) override { return false; }
    void warning(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

int usage() {
    std::fprintf(stderr, "usage: lumbrel-bench open|scroll FILE.pdf\n");
    return 2;
}

long peak_memory_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Scrolls the open document from top to bottom, one view at a time.
int scroll_through(PdfViewer& viewer) {
    size_t most = 0;
    int steps = 0;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        viewer._render_visible();
        most = std::max(most, viewer.images.size());
        if (viewer.vbar->value() >= viewer.vbar->maximum()) break;
        viewer.vbar->setValue(viewer.vbar->value() + viewer.canvas->view_height());
        ++steps;
    }
    std::fprintf(stderr, "scrolled %d views in %lld ms; most bitmaps held at once: %zu; "
                 "peak memory %ld KB\n",
                 steps, static_cast<long long>(timer.elapsed()), most, peak_memory_kb());
    return 0;
}

int bench_open(const QString& file, bool then_scroll) {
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
    SettingsRecord record = SettingsRecord::object();
    record["geometry"] = "1100x850";
    save_settings(services.settings_paths, record);

    QElapsedTimer clock_time;
    clock_time.start();
    MainWindow window;
    const qint64 window_made = clock_time.elapsed();
    PdfViewer viewer(&window, services, file);
    if (!viewer.doc) return 1;
    const qint64 opened = clock_time.elapsed();
    std::fprintf(stderr, "window %lld ms, viewer built and document open %lld ms\n",
                 static_cast<long long>(window_made), static_cast<long long>(opened));
    window.show();
    // Done once the layout follows the real canvas width and page 1 shows.
    while (!(viewer._last_canvas_width == viewer.canvas->view_width() && viewer.images.count(0))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock_time.elapsed() > 60000) return 1;
    }
    std::fprintf(stderr, "pages %zu, open %lld ms, first page on canvas %lld ms\n",
                 viewer.page_sizes.size(), static_cast<long long>(opened),
                 static_cast<long long>(clock_time.elapsed()));
    return then_scroll ? scroll_through(viewer) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("open")) return bench_open(args[2], false);
    if (args.size() == 3 && args[1] == QStringLiteral("scroll")) return bench_open(args[2], true);
    return usage();
}

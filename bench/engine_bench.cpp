// The benchmarks that run the engine's own code in this process, run by
// hand (never by the tests). lumbrel-bench hands these modes over to this
// program, so that the viewer's benchmarks run in a process built as the
// viewer is: without the PDF libraries, which only the engine loads.
//
//   lumbrel-bench-engine render FILE.pdf
//       Renders every page of FILE with the engine alone at 300 dpi, in
//       this process: the yardstick for drawing through an engine process
//       (`lumbrel-bench render FILE.pdf process`) and for printing.
//
//   lumbrel-bench-engine compose FILE.pdf OUT.pdf [PASSWORD]
//       Puts a note, a box and an ink stroke on every page of FILE and writes
//       the composed document to OUT, as Save As does: the checked opening
//       counts the pages, the composer writes the marks into the document,
//       and the copy is read back for its page count. PASSWORD opens FILE.
//       Compare with `qpdf FILE --overlay OVERLAY --repeat=1 -- OUT`.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "app/file_writing.h"
#include "bench/bench_common.h"
#include "engine/engine_server.h"
#include "output/composer.h"
#include "output/page_count_check.h"
#include "view/checked_open.h"
#include "view/pdf_engine.h"

using namespace lumbrel;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: lumbrel-bench-engine render FILE.pdf\n"
                 "       lumbrel-bench-engine compose FILE.pdf OUT.pdf [PASSWORD]\n");
    return 2;
}

int bench_compose(const QString& file, const QString& out, const QString& password) {
    const QByteArray data = read_file(file);
    CheckedOpen opened = open_checked(data, password);
    if (!opened.document) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 1;
    }
    const int pages = static_cast<int>(opened.document->sizes.size());
    std::vector<MarkupRecord> marks;
    for (int page = 0; page < pages; ++page) {
        MarkupRecord note;
        note.kind = MarkKind::Text;
        note.page = page;
        note.x = 72;
        note.y = 72;
        note.text = QStringLiteral("Reviewed and approved for filing");
        MarkupRecord box;
        box.kind = MarkKind::Rect;
        box.page = page;
        box.x = 100;
        box.y = 200;
        MarkupRecord ink;
        ink.kind = MarkKind::Ink;
        ink.page = page;
        ink.points = {{300, 500}, {320, 510}, {340, 495}, {360, 520}};
        marks.insert(marks.end(), {note, box, ink});
    }
    FontRegistry fonts;
    QElapsedTimer timer;
    timer.start();
    const ComposedPdf composed = composed_pdf(opened.document->bytes, password, marks, fonts);
    if (composed.failed()) {
        std::fprintf(stderr, "compose failed: %s\n", qPrintable(composed.error));
        return 1;
    }
    if (const std::optional<QString> problem =
            page_count_problem(composed.bytes, static_cast<std::size_t>(pages), password)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }
    if (!write_file_atomically(out, composed.bytes)) return 1;
    std::fprintf(stderr, "composed %d pages in %lld ms\n", pages,
                 static_cast<long long>(timer.elapsed()));
    return 0;
}

// Every page at print resolution, drawn in this process as the engine
// process draws them.
int bench_render(const QString& file) {
    engine::keep_page_buffers_for_reuse();  // as the engine process does
    auto opened = PdfEngineDocument::open(read_file(file), QString());
    if (!opened.document) return 1;
    std::vector<QSizeF> sizes;
    for (int i = 0; i < opened.document->page_count(); ++i)
        sizes.push_back(opened.document->page_size(i));
    return render_every_page(*opened.document, sizes);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("render")) return bench_render(args[2]);
    const QString password = args.size() == 5 ? args[4] : QString();
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("compose"))
        return bench_compose(args[2], args[3], password);
    return usage();
}

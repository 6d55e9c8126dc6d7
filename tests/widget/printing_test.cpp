// Printing through the Linux layer into PDF files on the print thread,
// checked with poppler's own readers: pdfinfo for pages, sizes and the job's
// name, pdftoppm for where each page's colour lands on the paper, pdfimages
// for the rendering resolution.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include <sys/stat.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf_fixtures.h"
#include "printing/pdf_queue.h"
#include "printing/printing.h"
#include "view/pdf_engine.h"

#include "fake_services.h"
#include "test_mounts.h"

using namespace lumbrel;

namespace {

const QColor RED(220, 40, 40);
const QColor GREEN(40, 160, 60);
const QColor BLUE(40, 60, 200);
const QColor BLACK(0, 0, 0);

// The paper every scripted dialog sets up: Letter with half-inch margins.
constexpr double MARGIN = 36;

using testing::print_to_file;
using testing::ScriptedPrintDialog;

// The real engine, watched: every call is made off the window's thread and
// finds the engine lock free (the layer never holds it around its own
// work). Optionally fails to render one page.
class WatchedEngine : public PrintEngine {
  public:
    explicit WatchedEngine(int failing_page = -1) : failing_page_(failing_page) {}
    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> calls_on_window_thread{0};
    mutable std::atomic<int> calls_with_lock_held{0};
    QThread* window_thread = QThread::currentThread();

    std::unique_ptr<PrintPages> open(const char* data, std::size_t size,
                                     const std::string& password) const override {
        note();
        return std::make_unique<Pages>(*this, pdf_print_engine().open(data, size, password));
    }

  private:
    class Pages : public PrintPages {
      public:
        Pages(const WatchedEngine& owner, std::unique_ptr<PrintPages> real)
            : owner_(owner), real_(std::move(real)) {}
        int page_count() const override {
            owner_.note();
            return real_->page_count();
        }
        PagePoints page_size(int index) const override {
            owner_.note();
            return real_->page_size(index);
        }
        PageBitmap render(int index, int width, int height) const override {
            owner_.note();
            if (index == owner_.failing_page_) throw PrintError("The engine ran out of paint.");
            return real_->render(index, width, height);
        }

      private:
        const WatchedEngine& owner_;
        std::unique_ptr<PrintPages> real_;
    };

    void note() const {
        ++calls;
        if (QThread::currentThread() == window_thread) ++calls_on_window_thread;
        if (engine_lock().try_lock()) {
            engine_lock().unlock();
        } else {
            ++calls_with_lock_held;
        }
    }
    int failing_page_;
};

// The real engine, which at page `gate_page` first runs `at_gate` (the
// pages before it are written by then) and then fails the job or goes on.
class GatedEngine : public PrintEngine {
  public:
    GatedEngine(int gate_page, bool fail, std::function<void()> at_gate)
        : gate_page_(gate_page), fail_(fail), at_gate_(std::move(at_gate)) {}

    std::unique_ptr<PrintPages> open(const char* data, std::size_t size,
                                     const std::string& password) const override {
        return std::make_unique<Pages>(*this, pdf_print_engine().open(data, size, password));
    }

  private:
    class Pages : public PrintPages {
      public:
        Pages(const GatedEngine& owner, std::unique_ptr<PrintPages> real)
            : owner_(owner), real_(std::move(real)) {}
        int page_count() const override { return real_->page_count(); }
        PagePoints page_size(int index) const override { return real_->page_size(index); }
        PageBitmap render(int index, int width, int height) const override {
            if (index == owner_.gate_page_) {
                owner_.at_gate_();
                if (owner_.fail_) throw PrintError("The job was stopped.");
            }
            return real_->render(index, width, height);
        }

      private:
        const GatedEngine& owner_;
        std::unique_ptr<PrintPages> real_;
    };

    int gate_page_;
    bool fail_;
    std::function<void()> at_gate_;
};

// Every name in the folder, hidden ones too.
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct JobResult {
    bool finished = false;
    PrintOutcome outcome;
    bool done_on_print_thread = false;
};

// Runs the job on the print thread and waits for its outcome, posted back
// to this thread the way the viewer posts it.
// A printer queue that takes PDF when told to, and keeps what it is sent.
class RecordingQueue : public PdfQueue {
  public:
    explicit RecordingQueue(bool takes) : takes_(takes) {}
    bool takes_pdf(const QString&) const override { return takes_; }
    void submit(const QueueJob& job, const QByteArray& pdf,
                const PrintProgress* progress) const override {
        if (progress && progress->cancelled()) throw PrintCancelled();
        std::lock_guard<std::mutex> guard(lock_);
        jobs_.push_back(job);
        documents_.push_back(QByteArray(pdf.constData(), pdf.size()));
    }
    std::vector<QueueJob> jobs() const {
        std::lock_guard<std::mutex> guard(lock_);
        return jobs_;
    }
    std::vector<QByteArray> documents() const {
        std::lock_guard<std::mutex> guard(lock_);
        return documents_;
    }

  private:
    bool takes_;
    mutable std::mutex lock_;
    mutable std::vector<QueueJob> jobs_;
    mutable std::vector<QByteArray> documents_;
};

// A printer as the print dialog leaves it: named, on A4 paper turned as
// asked, with copies and sides set.
std::unique_ptr<QPrinter> office_printer(QPageLayout::Orientation orientation,
                                         QPrinter::DuplexMode duplex, int copies) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(QStringLiteral("Office"));
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(orientation);
    printer->setDuplex(duplex);
    printer->setCopyCount(copies);
    return printer;
}

JobResult print_in_background(const Printing& printing, PrintRequest request, PrintJob job) {
    struct State {
        JobResult result;
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    // A job that never reports fails the test instead of hanging it.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QThread* window_thread = QThread::currentThread();
    start_print_job(printing, std::move(request), std::move(job),
                    [state, window_thread](PrintOutcome outcome) {
                        const bool elsewhere = QThread::currentThread() != window_thread;
                        QMetaObject::invokeMethod(
                            qApp,
                            [state, outcome, elsewhere] {
                                state->result = {true, outcome, elsewhere};
                                if (state->loop) state->loop->quit();
                            },
                            Qt::QueuedConnection);
                    });
    loop.exec();
    return state->result;
}

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct PdfFacts {
    int pages = 0;
    QString title;
    std::vector<QSizeF> sizes;  // points
};

PdfFacts pdfinfo(const QString& file) {
    PdfFacts facts;
    const QString text =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("9999"), file});
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:"))) facts.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QLatin1String("Title:"))) facts.title = line.mid(6).trimmed();
        static const QRegularExpression size(
            QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
        const QRegularExpressionMatch m = size.match(line);
        if (m.hasMatch())
            facts.sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return facts;
}

// Page `page` (from 1) as poppler draws it at 72 dpi: one pixel a point.
QImage page_image(const QString& file, int page) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), file, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Whether two colours match, give or take what JPEG (the page bitmaps travel
// as JPEG) and anti-aliasing do to them.
bool close(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The bounding box of the pixels close to `colour`, empty when there are none.
QRect colour_box(const QImage& image, const QColor& colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (close(image.pixelColor(x, y), colour)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Where a point of a page (points, from the page's top-left) lands on the
// paper when the page is fitted into `printable` (points, from the paper's
// top-left): turned clockwise when its orientation differs from the area's,
// shrunk but never enlarged, centred.
QPointF on_paper(QPointF point, QSizeF page, const QRectF& printable) {
    const bool turned = (page.width() > page.height()) != (printable.width() > printable.height());
    if (turned) {
        point = QPointF(page.height() - point.y(), point.x());
        page.transpose();
    }
    const double factor =
        std::min({1.0, printable.width() / page.width(), printable.height() / page.height()});
    const QPointF origin(printable.x() + (printable.width() - page.width() * factor) / 2,
                         printable.y() + (printable.height() - page.height() * factor) / 2);
    return origin + point * factor;
}

QRectF on_paper(const QRectF& rect, QSizeF page, const QRectF& printable) {
    return QRectF(on_paper(rect.topLeft(), page, printable),
                  on_paper(rect.bottomRight(), page, printable))
        .normalized();
}

// The fixtures fill each page but a 10 % white margin.
QRectF fill_of(QSizeF page) {
    return QRectF(0.1 * page.width(), 0.1 * page.height(), 0.8 * page.width(), 0.8 * page.height());
}

bool near(const QRect& found, const QRectF& expected, double slack = 2.5) {
    return std::abs(found.left() - expected.left()) <= slack &&
           std::abs(found.top() - expected.top()) <= slack &&
           std::abs(found.right() + 1 - expected.right()) <= slack &&
           std::abs(found.bottom() + 1 - expected.bottom()) <= slack;
}

QString describe(const QRect& found, const QRectF& expected) {
    return QStringLiteral("found (%1,%2 %3x%4), expected (%5,%6 %7x%8)")
        .arg(found.x())
        .arg(found.y())
        .arg(found.width())
        .arg(found.height())
        .arg(expected.x())
        .arg(expected.y())
        .arg(expected.width())
        .arg(expected.height());
}

// A black 16 pt square in the white margin near each page's top-left corner
// (a mark already composed into the payload), 8 pt in from both edges.
const QRectF MARK(8, 8, 16, 16);

QByteArray with_marks(const QByteArray& bytes) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("payload", bytes.constData(), static_cast<size_t>(bytes.size()));
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const double height = page.getMediaBox().getArrayItem(3).getNumericValue();
        const std::string square =
            "0 0 0 rg " + std::to_string(MARK.x()) + " " + std::to_string(height - MARK.bottom()) +
            " " + std::to_string(MARK.width()) + " " + std::to_string(MARK.height()) + " re f\n";
        page.addPageContents(pdf.newStream(square), false);
    }
    return fixtures::pdf_bytes(pdf);
}

// Letter portrait, A4 landscape and a small page, each with its mark.
const std::vector<QSizeF> MIXED_SIZES{{612, 792}, {842, 595}, {288, 432}};

QByteArray mixed_document() {
    std::vector<fixtures::PageSpec> pages(3);
    const QColor colours[] = {RED, GREEN, BLUE};
    for (int i = 0; i < 3; ++i) {
        pages[i].width = MIXED_SIZES[i].width();
        pages[i].height = MIXED_SIZES[i].height();
        pages[i].fill = colours[i];
    }
    return with_marks(fixtures::make_pdf(pages));
}

QByteArray three_colours() {
    std::vector<fixtures::PageSpec> pages(3);
    pages[0].fill = RED;
    pages[1].fill = GREEN;
    pages[2].fill = BLUE;
    return fixtures::make_pdf(pages);
}

}  // namespace

class PrintingTest : public QObject {
    Q_OBJECT
  private slots:
    // Into a file, pages go as pictures through an engine that draws only
    // pictures, and as themselves (text and vectors kept) through the
    // program's engine: either way each lands where a printer puts it.
    void prints_mixed_pages_turned_to_the_paper_data() {
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<bool>("as_pictures");
        QTest::newRow("portrait paper, pictures") << QPageLayout::Portrait << true;
        QTest::newRow("landscape paper, pictures") << QPageLayout::Landscape << true;
        QTest::newRow("portrait paper, vectors") << QPageLayout::Portrait << false;
        QTest::newRow("landscape paper, vectors") << QPageLayout::Landscape << false;
    }
    void prints_mixed_pages_turned_to_the_paper() {
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(bool, as_pictures);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("mixed.pdf"));
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        dialog->orientation = orientation;
        dialog->answers.push_back(print_to_file(out, 1, 3));
        WatchedEngine engine;
        QtPrinting printing(
            dialog, as_pictures ? static_cast<const PrintEngine&>(engine) : pdf_print_engine());
        printing.setup();

        std::optional<PrintJob> job = printing.choose_printer(nullptr, 3);
        QVERIFY(job);
        QCOMPARE(dialog->offered, std::vector<int>{3});
        QCOMPARE(job->first, 1);
        QCOMPARE(job->last, 3);
        const QString long_name = QString(300, QLatin1Char('n'));
        const JobResult result = print_in_background(
            printing, {mixed_document(), QString(), long_name}, std::move(*job));
        QVERIFY(result.finished);
        QVERIFY2(!result.outcome, qPrintable(result.outcome.value_or(QString())));
        QVERIFY(result.done_on_print_thread);
        if (as_pictures) {
            QVERIFY(engine.calls > 0);
            QCOMPARE(engine.calls_on_window_thread.load(), 0);
            QCOMPARE(engine.calls_with_lock_held.load(), 0);
        }

        const bool portrait = orientation == QPageLayout::Portrait;
        const QSizeF paper = portrait ? QSizeF(612, 792) : QSizeF(792, 612);
        const QRectF printable(QPointF(MARGIN, MARGIN), paper - QSizeF(2 * MARGIN, 2 * MARGIN));
        const PdfFacts facts = pdfinfo(out);
        QCOMPARE(facts.pages, 3);
        QCOMPARE(facts.title, long_name.left(250));
        QCOMPARE(facts.sizes, (std::vector<QSizeF>(3, paper)));

        const QColor colours[] = {RED, GREEN, BLUE};
        for (int i = 0; i < 3; ++i) {
            const QImage image = page_image(out, i + 1);
            QCOMPARE(image.size(), paper.toSize());
            const QSizeF page = MIXED_SIZES[i];
            const QRect found = colour_box(image, colours[i]);
            const QRectF expected = on_paper(fill_of(page), page, printable);
            QVERIFY2(near(found, expected), qPrintable(QStringLiteral("page %1: ").arg(i + 1) +
                                                       describe(found, expected)));
            // Turned or not, every page stands the paper's way up.
            QCOMPARE(found.width() > found.height(), !portrait);
            // The mark at the page's top-left corner: a page turned clockwise
            // has it at the paper's top right, an unturned one at its top left.
            const bool turned = (page.width() > page.height()) == portrait;
            const QRect mark = colour_box(image, BLACK);
            const QRectF expected_mark = on_paper(MARK, page, printable);
            QVERIFY2(near(mark, expected_mark), qPrintable(QStringLiteral("mark %1: ").arg(i + 1) +
                                                           describe(mark, expected_mark)));
            QVERIFY(mark.center().y() < paper.height() / 2);
            QCOMPARE(mark.center().x() > paper.width() / 2, turned);
        }
    }

    void an_encrypted_payload_opens_with_its_password_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("failure");
        QTest::newRow("with its password") << QStringLiteral("s3cret") << QString();
        const QString refused = QStringLiteral(
            "The PDF engine could not open the document: a password is needed or was wrong.");
        QTest::newRow("without it") << QString() << refused;
        QTest::newRow("with a wrong one") << QStringLiteral("guess") << refused;
    }
    void an_encrypted_payload_opens_with_its_password() {
        QFETCH(QString, password);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("secret.pdf"));
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        dialog->answers.push_back(print_to_file(out, 1, 1));
        QtPrinting printing(dialog);
        std::optional<PrintJob> job = printing.choose_printer(nullptr, 1);
        QVERIFY(job);
        // A document without marks sends its stored, still encrypted bytes.
        const QByteArray stored =
            fixtures::encrypt(fixtures::make_pages(1), QStringLiteral("s3cret"));
        const JobResult result = print_in_background(
            printing, {stored, password, QStringLiteral("secret.pdf")}, std::move(*job));
        QVERIFY(result.finished);
        if (failure.isEmpty()) {
            QVERIFY2(!result.outcome, qPrintable(result.outcome.value_or(QString())));
            QCOMPARE(pdfinfo(out).pages, 1);
            const QRectF expected = on_paper(fill_of({612, 792}), {612, 792}, {36, 36, 540, 720});
            const QRect found = colour_box(page_image(out, 1), RED);
            QVERIFY2(near(found, expected), qPrintable(describe(found, expected)));
        } else {
            QCOMPARE(result.outcome, std::optional<QString>(failure));
            QVERIFY(!QFile::exists(out));  // nothing was sent
        }
    }

    void prints_the_chosen_range_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("page_count");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("job_first");
        QTest::addColumn<int>("job_last");
        QTest::addColumn<QList<QColor>>("printed");
        const QByteArray doc = three_colours();
        QTest::newRow("all pages")
            << doc << 3 << 1 << 3 << 1 << 3 << QList<QColor>{RED, GREEN, BLUE};
        QTest::newRow("pages 2 to 3") << doc << 3 << 2 << 3 << 2 << 3 << QList<QColor>{GREEN, BLUE};
        QTest::newRow("one page") << doc << 3 << 2 << 2 << 2 << 2 << QList<QColor>{GREEN};
        QTest::newRow("range beyond the document")
            << doc << 3 << 0 << 9 << 1 << 3 << QList<QColor>{RED, GREEN, BLUE};
        // The payload has fewer pages than the window counted: pages past
        // its end are skipped, and a job left without a page sends nothing.
        QTest::newRow("pages past the payload's end")
            << doc << 5 << 4 << 5 << 4 << 5 << QList<QColor>{};
        QTest::newRow("backwards range prints nothing")
            << doc << 3 << 3 << 2 << 3 << 2 << QList<QColor>{};
        // The dialog offers page 1 to 1; the job starts and ends with no page.
        QTest::newRow("document without pages")
            << fixtures::make_pdf({}) << 0 << 1 << 1 << 1 << 0 << QList<QColor>{};
    }
    void prints_the_chosen_range() {
        QFETCH(QByteArray, document);
        QFETCH(int, page_count);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, job_first);
        QFETCH(int, job_last);
        QFETCH(QList<QColor>, printed);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("range.pdf"));
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        dialog->answers.push_back(print_to_file(out, first, last));
        QtPrinting printing(dialog);
        std::optional<PrintJob> job = printing.choose_printer(nullptr, page_count);
        QVERIFY(job);
        QCOMPARE(dialog->offered, std::vector<int>{page_count});
        QCOMPARE(job->first, job_first);
        QCOMPARE(job->last, job_last);

        const JobResult result = print_in_background(
            printing, {document, QString(), QStringLiteral("range")}, std::move(*job));
        QVERIFY(result.finished);
        QVERIFY2(!result.outcome, qPrintable(result.outcome.value_or(QString())));
        if (printed.isEmpty()) {
            QVERIFY(!QFile::exists(out));  // not even a blank sheet
            return;
        }
        QCOMPARE(pdfinfo(out).pages, printed.size());
        for (int i = 0; i < printed.size(); ++i) {
            const QImage image = page_image(out, i + 1);
            QVERIFY2(close(image.pixelColor(306, 396), printed[i]), qPrintable(QString::number(i)));
        }
    }

    void a_cancelled_dialog_gives_no_job() {
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        QtPrinting printing(dialog);
        QVERIFY(!printing.choose_printer(nullptr, 5));
        QCOMPARE(dialog->offered, std::vector<int>{5});
    }

    void failures_come_back_as_text_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("failing_page");
        QTest::addColumn<bool>("folder_exists");
        QTest::addColumn<QString>("failure");
        const QByteArray doc = three_colours();
        QTest::newRow("damaged payload")
            << QByteArray("%PDF-1.7\nnot really") << -1 << true
            << QStringLiteral(
                   "The PDF engine could not open the document: it is not a PDF file or it is "
                   "damaged.");
        QTest::newRow("engine fails on page 2")
            << doc << 1 << true << QStringLiteral("The engine ran out of paint.");
        QTest::newRow("no folder for the file")
            << doc << -1 << false << QStringLiteral("No such file or directory");
    }
    void failures_come_back_as_text() {
        QFETCH(QByteArray, payload);
        QFETCH(int, failing_page);
        QFETCH(bool, folder_exists);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString out = folder_exists ? dir.filePath(QStringLiteral("failed.pdf"))
                                          : dir.filePath(QStringLiteral("gone/failed.pdf"));
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        dialog->answers.push_back(print_to_file(out, 1, 3));
        WatchedEngine engine(failing_page);
        QtPrinting printing(dialog, engine);
        std::optional<PrintJob> job = printing.choose_printer(nullptr, 3);
        QVERIFY(job);
        const JobResult result = print_in_background(
            printing, {payload, QString(), QStringLiteral("failed")}, std::move(*job));
        QVERIFY(result.finished);
        QVERIFY(result.done_on_print_thread);
        QCOMPARE(result.outcome, std::optional<QString>(failure));
        // A file is put in place only by a job that went well: the pages
        // already done go with the rest.
        QVERIFY(!QFile::exists(out));
        QCOMPARE(files_in(dir.path()), QStringList());
        // The next job works (its one page is one the engine can render).
        const QString again = dir.filePath(QStringLiteral("again.pdf"));
        dialog->answers.push_back(print_to_file(again, 1, 1));
        std::optional<PrintJob> next = printing.choose_printer(nullptr, 3);
        QVERIFY(next);
        const JobResult second = print_in_background(
            printing, {three_colours(), QString(), QStringLiteral("again")}, std::move(*next));
        QVERIFY2(!second.outcome, qPrintable(second.outcome.value_or(QString())));
        QCOMPARE(pdfinfo(again).pages, 1);
    }

    // Printing over an existing PDF writes beside it: while the job runs,
    // and after a job that stops part-way, the old file is whole (were the
    // window closed mid-job, the process would end with it so). Only a job
    // that ends well replaces it, keeping its permissions.
    // A job that fails or is cancelled part-way leaves the file as it was
    // (none, when there was none) and no part file; one that ends well
    // replaces it, keeping its permissions.
    void a_job_over_an_existing_file_replaces_it_only_when_done_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("old_file");
        QTest::newRow("stopped part-way") << "fails" << true;
        QTest::newRow("cancelled part-way") << "cancelled" << true;
        QTest::newRow("cancelled part-way, no file before") << "cancelled" << false;
        QTest::newRow("ended well") << "ends" << true;
    }
    void a_job_over_an_existing_file_replaces_it_only_when_done() {
        QFETCH(QString, how);
        QFETCH(bool, old_file);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("report.pdf"));
        const QByteArray old_pdf = fixtures::make_pages(1);
        if (old_file) {
            QVERIFY(fixtures::write_file(out, old_pdf));
            QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner));
        }
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        dialog->answers.push_back(print_to_file(out, 1, 3));
        auto progress = std::make_shared<PrintProgress>();
        // At page 2 the first page is written; the target is looked at then.
        QByteArray seen_mid_job;
        GatedEngine engine(1, how == QLatin1String("fails"), [&] {
            QFile file(out);
            if (file.open(QIODevice::ReadOnly)) seen_mid_job = file.readAll();
            if (how == QLatin1String("cancelled")) progress->cancel();
        });
        QtPrinting printing(dialog, engine);
        std::optional<PrintJob> job = printing.choose_printer(nullptr, 3);
        QVERIFY(job);
        const JobResult result = print_in_background(
            printing, {three_colours(), QString(), QStringLiteral("report"), progress},
            std::move(*job));
        QVERIFY(result.finished);
        QCOMPARE(seen_mid_job, old_file ? old_pdf : QByteArray());
        QCOMPARE(files_in(dir.path()), old_file || how == QLatin1String("ends")
                                           ? QStringList{QStringLiteral("report.pdf")}
                                           : QStringList{});
        if (how != QLatin1String("ends")) {
            QCOMPARE(result.outcome,
                     std::optional<QString>(how == QLatin1String("fails")
                                                ? QStringLiteral("The job was stopped.")
                                                : QStringLiteral("Printing was cancelled.")));
            if (!old_file) return;
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old_pdf);
            return;
        }
        QVERIFY2(!result.outcome, qPrintable(result.outcome.value_or(QString())));
        QCOMPARE(pdfinfo(out).pages, 3);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }

    // A disk that fills up during the job: the job fails with the system's
    // reason and the old file stays.
    void a_full_disk_fails_the_job_with_its_cause() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("report.pdf"));
        const QByteArray old_pdf = fixtures::make_pages(1);
        QVERIFY(fixtures::write_file(out, old_pdf));
        auto dialog = std::make_shared<ScriptedPrintDialog>();
        dialog->answers.push_back(print_to_file(out, 1, 3));
        QtPrinting printing(dialog);
        std::optional<PrintJob> job = printing.choose_printer(nullptr, 3);
        QVERIFY(job);
        JobResult result;
        {
            const testing::StagedFileCalls full(testing::disk_filling_up_after(256));
            result = print_in_background(
                printing, {three_colours(), QString(), QStringLiteral("report")}, std::move(*job));
        }
        QVERIFY(result.finished);
        QCOMPARE(result.outcome, std::optional<QString>(QStringLiteral("No space left on device")));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old_pdf);
        QCOMPARE(files_in(dir.path()), QStringList{QStringLiteral("report.pdf")});
    }

    // A printer whose queue takes PDF gets the chosen pages themselves on
    // its sheets, with its copies, sides and paper: text stays text.
    void a_queue_that_takes_pdf_gets_the_pages_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("portrait") << int(QPageLayout::Portrait);
        QTest::newRow("landscape") << int(QPageLayout::Landscape);
    }
    void a_queue_that_takes_pdf_gets_the_pages() {
        QFETCH(int, orientation);
        auto queue = std::make_shared<RecordingQueue>(true);
        QtPrinting printing(std::make_shared<ScriptedPrintDialog>(), pdf_print_engine(), queue);
        const auto turn = static_cast<QPageLayout::Orientation>(orientation);
        PrintJob job = QtPrinting::job_for(office_printer(turn, QPrinter::DuplexNone, 2), 2, 4);
        const JobResult result = print_in_background(
            printing, {fixtures::reader_pdf(), QString(), QStringLiteral("minutes")},
            std::move(job));
        QVERIFY(result.finished);
        QVERIFY2(!result.outcome, qPrintable(result.outcome.value_or(QString())));
        QCOMPARE(int(queue->jobs().size()), 1);
        const QueueJob sent = queue->jobs()[0];
        QCOMPARE(sent.title, QStringLiteral("minutes"));
        QCOMPARE(sent.copies, 2);
        QCOMPARE(sent.sides, QStringLiteral("one-sided"));
        QCOMPARE(sent.media, QStringLiteral("A4"));

        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("sent.pdf"));
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(queue->documents()[0]);
        file.close();
        const PdfFacts facts = pdfinfo(out);
        QCOMPARE(facts.pages, 3);
        const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
        const QSizeF sheet = turn == QPageLayout::Portrait ? a4 : a4.transposed();
        for (const QSizeF& size : facts.sizes) {
            QVERIFY(qAbs(size.width() - sheet.width()) < 1);
            QVERIFY(qAbs(size.height() - sheet.height()) < 1);
        }
        const QStringList pages = run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        QVERIFY2(pages[0].contains(QStringLiteral("Second page")), qPrintable(pages[0]));
        QVERIFY2(pages[1].contains(QStringLiteral("Third page")), qPrintable(pages[1]));
        QVERIFY2(pages[2].contains(QStringLiteral("Fourth page")), qPrintable(pages[2]));
    }

    // The dialog's duplex choice as the queue names it. (Qt keeps a choice
    // only for a printer that has it, so the choices are tried here alone.)
    void duplex_choices_as_the_queue_names_them() {
        const struct {
            QPrinter::DuplexMode duplex;
            bool portrait;
            const char* sides;
        } cases[] = {
            {QPrinter::DuplexNone, true, "one-sided"},
            {QPrinter::DuplexNone, false, "one-sided"},
            {QPrinter::DuplexAuto, true, "two-sided-long-edge"},
            {QPrinter::DuplexAuto, false, "two-sided-short-edge"},
            {QPrinter::DuplexLongSide, false, "two-sided-long-edge"},
            {QPrinter::DuplexShortSide, true, "two-sided-short-edge"},
        };
        for (const auto& c : cases)
            QCOMPARE(sides_for(c.duplex, c.portrait), QString::fromLatin1(c.sides));
    }

    // The system's queues know no such printer: it takes nothing, and a job
    // sent to it fails with a reason rather than vanishing.
    void the_system_queue_refuses_a_printer_it_does_not_have() {
        const QString missing = QStringLiteral("lumbrel-test-no-such-printer");
        QVERIFY(!system_pdf_queue()->takes_pdf(missing));
        QueueJob job;
        job.printer = missing;
        job.title = QStringLiteral("nothing");
        QVERIFY_THROWS_EXCEPTION(PrintError,
                                 system_pdf_queue()->submit(job, fixtures::reader_pdf(), nullptr));
    }

    // A queue that does not take PDF is sent nothing as PDF; a job
    // cancelled before its pages are laid out is sent nothing at all.
    void a_queue_gets_pdf_only_when_it_takes_it_and_the_job_goes_on() {
        auto refusing = std::make_shared<RecordingQueue>(false);
        QtPrinting pictures(std::make_shared<ScriptedPrintDialog>(), pdf_print_engine(), refusing);
        print_in_background(
            pictures, {fixtures::reader_pdf(), QString(), QStringLiteral("a")},
            QtPrinting::job_for(office_printer(QPageLayout::Portrait, QPrinter::DuplexNone, 1), 1,
                                2));
        QVERIFY(refusing->jobs().empty());

        auto taking = std::make_shared<RecordingQueue>(true);
        QtPrinting printing(std::make_shared<ScriptedPrintDialog>(), pdf_print_engine(), taking);
        PrintRequest request{fixtures::reader_pdf(), QString(), QStringLiteral("b")};
        request.progress = std::make_shared<PrintProgress>();
        request.progress->cancel();
        const JobResult result = print_in_background(
            printing, request,
            QtPrinting::job_for(office_printer(QPageLayout::Portrait, QPrinter::DuplexNone, 1), 1,
                                2));
        QVERIFY(result.finished);
        QCOMPARE(result.outcome, std::optional<QString>(QStringLiteral("Printing was cancelled.")));
        QVERIFY(taking->jobs().empty());
    }

    // Printed into a file, the pages stay what they are: text a reader can
    // take out, in the document's order, and no picture of a page.
    void every_page_into_a_pdf_file_as_it_is() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("all.pdf"));
        print_to_pdf_file(fixtures::reader_pdf(), QString(), out);
        const PdfFacts facts = pdfinfo(out);
        QCOMPARE(facts.pages, 5);
        QCOMPARE(facts.title, QStringLiteral("all.pdf"));
        const QStringList pages = run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        const QStringList expected{QStringLiteral("First page"), QStringLiteral("Second page"),
                                   QStringLiteral("Third page"), QStringLiteral("Fourth page"),
                                   QStringLiteral("Fifth page")};
        QCOMPARE(pages.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(pages[i].contains(expected[i]), qPrintable(pages[i]));
        QVERIFY(pages[1].contains(QStringLiteral("the zebracorn lives here")));
        QCOMPARE(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                     .size(),
                 2);  // the heading only
        // A payload that cannot be opened throws, and writes nothing.
        const QString bad = dir.filePath(QStringLiteral("bad.pdf"));
        QVERIFY_THROWS_EXCEPTION(PrintError, print_to_pdf_file(QByteArray("junk"), QString(), bad));
        QVERIFY(!QFile::exists(bad));
    }
};

QTEST_MAIN(PrintingTest)
#include "printing_test.moc"

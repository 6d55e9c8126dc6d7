// The Linux layer behind `Printing`: Qt's print dialog and QPrinter (CUPS),
// or Qt's PDF writer when the dialog names a PDF file. QPainter may paint
// on a QPrinter from the print thread; the printer is used by one thread at
// a time, handed over with the job record.
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <climits>
#include <string>

#include "app/file_writing.h"
#include "printing/pdf_queue.h"
#include "printing/printing.h"

namespace lumbrel {

namespace {

class QtPrintTarget : public PrintTarget {
  public:
    explicit QtPrintTarget(std::unique_ptr<QPrinter> p) : printer(std::move(p)) {}
    std::unique_ptr<QPrinter> printer;
};

// Ends the painter's job on every way out, so that a failure after some
// pages leaves those pages printed.
class EndJobOnExit {
  public:
    explicit EndJobOnExit(QPainter& painter) : painter_(painter) {}
    ~EndJobOnExit() {
        if (painter_.isActive()) painter_.end();
    }
    EndJobOnExit(const EndJobOnExit&) = delete;
    EndJobOnExit& operator=(const EndJobOnExit&) = delete;

  private:
    QPainter& painter_;
};

// Prints pages first..last (from 1) of the request on `device`, a printer
// or a PDF writer, and answers how many were printed. Qt starts the first
// page with the job itself, so the job starts only once the first page's
// bitmap is ready: a payload that cannot be opened sends nothing.
int print_on(QPagedPaintDevice& device, const PrintEngine& engine, const PrintRequest& request,
             int first, int last) {
    // The painter's origin is the printable area's top-left corner, like a
    // Windows printer's device context.
    PrintableArea area;
    area.width = device.width();
    area.height = device.height();
    area.dpi_x = device.logicalDpiX();
    area.dpi_y = device.logicalDpiY();

    const std::unique_ptr<PrintPages> pages =
        engine.open(request.payload.constData(), static_cast<std::size_t>(request.payload.size()),
                    request.password.toStdString());
    last = std::min(last, pages->page_count());

    QPainter painter;
    EndJobOnExit end_job(painter);
    int printed = 0;
    const int total = std::max(0, last - std::max(0, first - 1));
    for (int index = std::max(0, first - 1); index < last; ++index) {
        if (request.progress) {
            try {
                request.progress->starting_page(printed + 1, total);
            } catch (const PrintCancelled&) {
                // A printer's job goes with the pages already spooled; a
                // file's is never committed.
                if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
                throw;
            }
        }
        const PagePoints points = pages->page_size(index);
        const PagePlacement p = place_page(points.width, points.height, area);
        const std::vector<PrintBand> bands = print_bands(p);
        // The first band is drawn before the page starts: a page the engine
        // cannot draw starts nothing.
        std::optional<PageBitmap> next;
        if (!bands.empty()) next = band_bitmap(*pages, index, p, bands.front());
        if (!painter.isActive()) {
            if (!painter.begin(&device)) throw PrintError(START_DOC_FAILED);
        } else if (!device.newPage()) {
            throw PrintError(START_PAGE_FAILED);
        }
        for (std::size_t i = 0; i < bands.size(); ++i) {
            const PageBitmap bitmap =
                i == 0 ? std::move(*next) : band_bitmap(*pages, index, p, bands[i]);
            // The image borrows the bitmap's rows; the painter has written
            // them out before the bitmap goes.
            const QImage image(bitmap.pixels.data(), bitmap.width, bitmap.height,
                               static_cast<qsizetype>(bitmap.stride()), QImage::Format_BGR888);
            const PrintBand& band = bands[i];
            painter.drawImage(QRect(band.x, band.y, band.width, band.height), image);
        }
        ++printed;
    }
    if (painter.isActive() && !painter.end()) throw PrintError(END_PAGE_FAILED);
    return printed;
}

// The PDF writer's output, handed on to a file that replaces its target
// once complete. Qt's PDF writer does not look at what its writes answer:
// the first failure is kept here, with the system's reason, for the job to
// report.
class ReplacementDevice : public QIODevice {
  public:
    explicit ReplacementDevice(ReplacementFile& file) : file_(file) {}

    bool isSequential() const override { return true; }

    // Writes out what is still held; false, with the reason, when any write
    // failed.
    bool finish(std::string* error) {
        flush_held();
        if (error) *error = failure_;
        return failure_.empty();
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (!failure_.empty()) return -1;
        held_.append(data, static_cast<std::size_t>(size));
        if (held_.size() >= HOLD_BYTES) flush_held();
        return failure_.empty() ? size : -1;
    }

  private:
    static constexpr std::size_t HOLD_BYTES = 1 << 20;

    void flush_held() {
        if (failure_.empty() && !held_.empty()) file_.write(held_.data(), held_.size(), &failure_);
        held_.clear();
    }

    ReplacementFile& file_;
    std::string held_;
    std::string failure_;
};

SheetPoints sheet_of(const QPageLayout& layout) {
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF printable = layout.paintRect(QPageLayout::Point);
    SheetPoints sheet;
    sheet.width = full.width();
    sheet.height = full.height();
    sheet.printable_left = printable.left() - full.left();
    sheet.printable_top = printable.top() - full.top();
    sheet.printable_width = printable.width();
    sheet.printable_height = printable.height();
    return sheet;
}

// Prints into the PDF file the printer was set up for. The file is written
// beside its target and takes the target's place only when the whole job
// has gone well and is on the disk: a job that fails, or is cut off because
// the window closed and the process ended, leaves the old file as it was.
// A job without a page to print leaves it too.
void print_into_file(const QPrinter& printer, const PrintEngine& engine,
                     const PrintRequest& request, int first, int last) {
    ReplacementFile file(to_fs_path(printer.outputFileName()));
    std::string failure;
    if (!file.open(&failure)) throw PrintError(failure);
    // The pages themselves, placed on the sheets: text stays text.
    if (first <= last) {
        if (request.progress) request.progress->starting_page(1, last - std::max(1, first) + 1);
        const std::optional<std::string> sheets = engine.pages_on_sheets(
            request.payload.constData(), static_cast<std::size_t>(request.payload.size()),
            request.password.toStdString(), std::max(0, first - 1), last - 1,
            sheet_of(printer.pageLayout()), job_name_for_spooler(request.job_name).toStdString());
        if (sheets) {
            // Cancelled while the pages were laid out: the old file stays.
            if (request.progress && request.progress->cancelled()) throw PrintCancelled();
            if (!file.write(sheets->data(), sheets->size(), &failure) || !file.commit(&failure))
                throw PrintError(failure);
            return;
        }
    }
    ReplacementDevice device(file);
    device.open(QIODevice::WriteOnly);
    int printed = 0;
    {
        QPdfWriter writer(&device);
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setCreator(printer.creator());
        writer.setTitle(job_name_for_spooler(request.job_name));
        printed = print_on(writer, engine, request, first, last);
    }
    if (!device.finish(&failure)) throw PrintError(failure);
    if (printed == 0) return;  // the replacement goes unused
    if (!file.commit(&failure)) throw PrintError(failure);
}

// Sends pages first..last to a printer whose queue takes PDF: laid out on
// its sheets as a printout into a file is. False when the pages cannot be
// laid out so (a damaged file the engine reads as it is): pictures then.
bool print_through_queue(const QPrinter& printer, const PdfQueue& queue, const PrintEngine& engine,
                         const PrintRequest& request, int first, int last) {
    if (first > last) return true;  // nothing to send
    if (request.progress) request.progress->starting_page(1, last - std::max(1, first) + 1);
    const QString title = job_name_for_spooler(request.job_name);
    const std::optional<std::string> sheets = engine.pages_on_sheets(
        request.payload.constData(), static_cast<std::size_t>(request.payload.size()),
        request.password.toStdString(), std::max(0, first - 1), last - 1,
        sheet_of(printer.pageLayout()), title.toStdString());
    if (!sheets) return false;
    if (request.progress && request.progress->cancelled()) throw PrintCancelled();
    queue.submit(queue_job_for(printer, title),
                 QByteArray::fromRawData(sheets->data(), static_cast<qsizetype>(sheets->size())),
                 request.progress.get());
    return true;
}

// One job on a printer set up by the dialog or the caller.
void print_job(QPrinter& printer, const PrintEngine& engine, const PrintRequest& request, int first,
               int last, const PdfQueue* queue) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        print_into_file(printer, engine, request, first, last);
        return;
    }
    if (queue && queue->takes_pdf(printer.printerName()) &&
        print_through_queue(printer, *queue, engine, request, first, last))
        return;
    printer.setDocName(job_name_for_spooler(request.job_name));
    print_on(printer, engine, request, first, last);
}

}  // namespace

QString sides_for(QPrinter::DuplexMode duplex, bool portrait) {
    switch (duplex) {
        case QPrinter::DuplexNone:
            break;
        case QPrinter::DuplexAuto:
            // Sheets turn over the long edge of a page that stands up.
            return portrait ? QStringLiteral("two-sided-long-edge")
                            : QStringLiteral("two-sided-short-edge");
        case QPrinter::DuplexLongSide:
            return QStringLiteral("two-sided-long-edge");
        case QPrinter::DuplexShortSide:
            return QStringLiteral("two-sided-short-edge");
    }
    return QStringLiteral("one-sided");
}

QueueJob queue_job_for(const QPrinter& printer, const QString& title) {
    QueueJob job;
    job.printer = printer.printerName();
    job.title = title;
    job.copies = std::max(1, printer.copyCount());
    job.sides =
        sides_for(printer.duplex(), printer.pageLayout().orientation() == QPageLayout::Portrait);
    const QPageSize size = printer.pageLayout().pageSize();
    if (size.isValid() && size.id() != QPageSize::Custom) job.media = size.key();
    return job;
}

std::optional<PrintDialogResult> QtPrintDialog::choose(QWidget* parent, QPrinter& printer,
                                                       int page_count) {
    const int max_page = std::max(1, page_count);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, max_page);
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, max_page);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    PrintDialogResult result;
    result.first = 1;
    result.last = page_count;
    if (printer.printRange() == QPrinter::PageRange) {
        result.first = printer.fromPage();
        result.last = printer.toPage();
    }
    result.copies = printer.copyCount();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        result.output_file = printer.outputFileName();
    } else {
        result.printer_name = printer.printerName();
    }
    return result;
}

QtPrinting::QtPrinting(std::shared_ptr<PrintDialog> dialog, const PrintEngine& engine,
                       std::shared_ptr<const PdfQueue> queue)
    : dialog_(std::move(dialog)), engine_(engine), queue_(std::move(queue)) {}

void QtPrinting::setup() {
    // Qt's print support is linked into the program: nothing is loaded at
    // run time, so nothing can be missing.
}

std::optional<PrintJob> QtPrinting::choose_printer(QWidget* root, int page_count) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const std::optional<PrintDialogResult> chosen = dialog_->choose(root, *printer, page_count);
    if (!chosen) return std::nullopt;
    if (!chosen->output_file.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(chosen->output_file);
    } else if (!chosen->printer_name.isEmpty() && chosen->printer_name != printer->printerName()) {
        printer->setPrinterName(chosen->printer_name);
    }
    // Copies are the printer's business (CUPS); every page is sent once.
    printer->setCopyCount(std::max(1, chosen->copies));
    return job_for(std::move(printer), std::max(1, chosen->first),
                   std::min(page_count, chosen->last));
}

void QtPrinting::print_document(const PrintRequest& request, PrintJob job) const {
    auto* target = dynamic_cast<QtPrintTarget*>(job.target.get());
    if (!target || !target->printer) throw PrintError("The print job has no printer.");
    print_job(*target->printer, engine_, request, job.first, job.last, queue_.get());
}

PrintJob QtPrinting::job_for(std::unique_ptr<QPrinter> printer, int first, int last) {
    PrintJob job;
    job.target = std::make_unique<QtPrintTarget>(std::move(printer));
    job.first = first;
    job.last = last;
    return job;
}

void print_to_pdf_file(const QByteArray& pdf, const QString& password, const QString& output_file,
                       int dpi, const PrintEngine& engine) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output_file);
    printer.setResolution(dpi > 0 ? dpi : MAX_PRINT_DPI);
    print_job(printer, engine, PrintRequest{pdf, password, QFileInfo(output_file).fileName()}, 1,
              INT_MAX, nullptr);
}

}  // namespace lumbrel

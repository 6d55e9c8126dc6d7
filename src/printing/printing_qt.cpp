// The Linux layer behind `Printing`: Qt's print dialog and QPrinter (CUPS,
// or a PDF file when one is named). QPainter may paint on a QPrinter from
// the print thread; the printer is used by one thread at a time, handed over
// with the job record.
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <climits>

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

// Prints pages first..last (from 1) of the request on `printer`. Qt starts
// the first page with the job itself, so the job starts only once the first
// page's bitmap is ready: a payload that cannot be opened sends nothing.
void print_on(QPrinter& printer, const PrintEngine& engine, const PrintRequest& request, int first,
              int last) {
    printer.setDocName(job_name_for_spooler(request.job_name));
    // The painter's origin is the printable area's top-left corner, like a
    // Windows printer's device context.
    PrintableArea area;
    area.width = printer.width();
    area.height = printer.height();
    area.dpi_x = printer.logicalDpiX();
    area.dpi_y = printer.logicalDpiY();

    const std::unique_ptr<PrintPages> pages =
        engine.open(request.payload.constData(), static_cast<std::size_t>(request.payload.size()),
                    request.password.toStdString());
    last = std::min(last, pages->page_count());

    QPainter painter;
    EndJobOnExit end_job(painter);
    for (int index = std::max(0, first - 1); index < last; ++index) {
        const PagePoints points = pages->page_size(index);
        const PagePlacement p = place_page(points.width, points.height, area);
        PageBitmap bitmap = pages->render(index, p.bitmap_width, p.bitmap_height);
        if (p.rotate) bitmap = turned_clockwise(bitmap);
        if (!painter.isActive()) {
            if (!painter.begin(&printer)) throw PrintError(START_DOC_FAILED);
        } else if (!printer.newPage()) {
            throw PrintError(START_PAGE_FAILED);
        }
        // The image borrows the bitmap's rows; the painter has written them
        // out before the bitmap goes.
        const QImage image(bitmap.pixels.data(), bitmap.width, bitmap.height,
                           static_cast<qsizetype>(bitmap.stride()), QImage::Format_BGR888);
        if (p.width > 0 && p.height > 0) {
            painter.drawImage(QRect(p.x, p.y, p.width, p.height), image);
        }
    }
    if (painter.isActive() && !painter.end()) throw PrintError(END_PAGE_FAILED);
}

}  // namespace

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

QtPrinting::QtPrinting(std::shared_ptr<PrintDialog> dialog, const PrintEngine& engine)
    : dialog_(std::move(dialog)), engine_(engine) {}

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
    print_on(*target->printer, engine_, request, job.first, job.last);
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
    print_on(printer, engine, PrintRequest{pdf, password, QFileInfo(output_file).fileName()}, 1,
             INT_MAX);
}

}  // namespace lumbrel

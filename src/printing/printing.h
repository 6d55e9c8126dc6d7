#pragma once
// The printing module as the viewer sees it: one interface, `Printing`, with
// a layer per platform (the Windows print dialog and the printer's device
// context on Windows, Qt's print dialog and QPrinter, that is CUPS, on
// Linux), and the print job that runs on a background thread.
//
// The flow, on the window's thread unless said otherwise:
//   printing.setup();                                    // may throw PrintError
//   std::optional<PrintJob> job = printing.choose_printer(root, page_count);
//   start_print_job(printing, {payload, password, name}, std::move(*job), done);
//   ... on the print thread: printing.print_document(request, job); done(outcome)
//
// Failures are PrintError; their what() is the text shown after the
// program's own sentence.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "printing/print_pages.h"
#include "printing/print_placement.h"

class QPrinter;
class QWidget;

namespace lumbrel {

// What the print dialog chose.
struct PrintDialogResult {
    int first = 1;         // first page, counted from 1
    int last = 1;          // last page, inclusive
    int copies = 1;        // left to the printer: every page is sent once
    QString printer_name;  // empty: the printer the dialog set up (the default one)
    QString output_file;   // not empty: a PDF file is written there instead of printing
};

// The dialog that chooses printer, range and copies; tests pass a scripted
// one. Window's thread, modal.
class PrintDialog {
  public:
    virtual ~PrintDialog() = default;
    // Offers pages 1 to max(1, page_count). `printer` is the printer being
    // set up: a real dialog leaves the rest of the user's choices (paper,
    // orientation, duplex) in it. None when the user cancelled.
    virtual std::optional<PrintDialogResult> choose(QWidget* parent, QPrinter& printer,
                                                    int page_count) = 0;
};

// Qt's own print dialog (QPrintDialog).
class QtPrintDialog : public PrintDialog {
  public:
    std::optional<PrintDialogResult> choose(QWidget* parent, QPrinter& printer,
                                            int page_count) override;
};

// The platform's printer as set up by the dialog: a QPrinter, or a Windows
// device context. Destroying a target that was never printed releases it.
class PrintTarget {
  public:
    virtual ~PrintTarget() = default;
};

// The print job record. Move-only: it owns its printer until print_document
// consumes it.
struct PrintJob {
    std::unique_ptr<PrintTarget> target;
    int first = 1;  // first page to print, from 1; at least 1
    int last = 0;   // last page, inclusive; at most the page count. first > last prints no page
};

// What a job prints: its own copies, nothing shared with the window.
struct PrintRequest {
    QByteArray payload;  // the document's bytes, mark-ups already composed in
    QString password;    // opens the payload when it is still encrypted (a document
                         // without marks sends its stored bytes); empty for none
    QString job_name;    // names the job in the spooler; cut to MAX_JOB_NAME_CHARS
    // Told of each page, and asked whether to go on; none for a job that
    // runs to its end.
    std::shared_ptr<PrintProgress> progress;
};

class Printing {
  public:
    virtual ~Printing() = default;

    // Window's thread. Readies the platform's printing interfaces; throws
    // PrintError with the reason when printing is unavailable.
    virtual void setup() = 0;

    // Window's thread; modal. Shows the print dialog owned by `root` for a
    // document of `page_count` pages (the dialog offers 1 to max(1, count)).
    // The answer's range is max(1, first) to min(page_count, last). None
    // when the user cancelled; throws PrintError("Print dialog failed (code
    // 0x{code})") when the dialog itself fails.
    virtual std::optional<PrintJob> choose_printer(QWidget* root, int page_count) = 0;

    // Any thread, normally the print thread; touches no window state and no
    // Qt widget. Prints pages job.first..job.last of the payload, one page
    // bitmap at a time: shrunk to the printable area but never enlarged,
    // centred, turned a quarter turn clockwise when its orientation differs
    // from the paper's, rendered at no more than MAX_PRINT_DPI. Pages past
    // the document's end are skipped. Each engine call holds the engine lock
    // for that call only. The job's printer is released whatever happens;
    // a failure after some pages ends the job after those pages. Throws
    // PrintError with the failure's text.
    virtual void print_document(const PrintRequest& request, PrintJob job) const = 0;
};

class PdfQueue;

// The Linux layer: Qt's print dialog (or a scripted one) and QPrinter.
// Printing into a file (PrintDialogResult::output_file) writes a PDF. A
// printer whose queue in `queue` takes PDF gets the pages laid out on its
// sheets as a PDF; other printers get page pictures. A job with no page to
// print sends nothing: Qt cannot end a job without a page, and a blank
// sheet is not what was asked for.
class QtPrinting : public Printing {
  public:
    explicit QtPrinting(std::shared_ptr<PrintDialog> dialog,
                        const PrintEngine& engine = pdf_print_engine(),
                        std::shared_ptr<const PdfQueue> queue = nullptr);
    void setup() override;
    std::optional<PrintJob> choose_printer(QWidget* root, int page_count) override;
    void print_document(const PrintRequest& request, PrintJob job) const override;

    // A job record for a printer set up by the caller (no dialog): pages
    // `first` to `last`.
    static PrintJob job_for(std::unique_ptr<QPrinter> printer, int first, int last);

  private:
    std::shared_ptr<PrintDialog> dialog_;
    const PrintEngine& engine_;
    std::shared_ptr<const PdfQueue> queue_;
};

// The platform's printing: the Windows layer on Windows, QtPrinting with
// Qt's dialog elsewhere; pages drawn by `engine`, which must outlive it.
std::unique_ptr<Printing> make_system_printing(const PrintEngine& engine);

// None on success, else the failure's text.
using PrintOutcome = std::optional<QString>;

// Starts the print thread for one job and returns at once. The thread runs
// printing.print_document(request, job) and then calls `done` with the
// outcome, on the print thread: `done` must only post the outcome to the
// window's thread (QMetaObject::invokeMethod with the window as context,
// then the timer queue), never touch the window itself. The thread is
// detached: it does not keep the program alive. `printing` must outlive the
// job.
void start_print_job(const Printing& printing, PrintRequest request, PrintJob job,
                     std::function<void(PrintOutcome)> done);

// Prints every page of `pdf` (opened with `password`, empty for none) into
// the PDF file `output_file` through the Qt layer, as a printer of `dpi`
// dots per inch on its default paper would print them. Runs on the calling
// thread, the window's or the print thread; needs the application object.
// Throws PrintError.
void print_to_pdf_file(const QByteArray& pdf, const QString& password, const QString& output_file,
                       int dpi = MAX_PRINT_DPI, const PrintEngine& engine = pdf_print_engine());

// The job's name as the spooler gets it: its first MAX_JOB_NAME_CHARS
// characters.
QString job_name_for_spooler(const QString& name);

}  // namespace lumbrel

#pragma once
// A printer queue that takes PDF as it is: CUPS, whose filters turn the
// document into whatever the printer speaks. Such a printer gets the pages
// themselves, laid out on its sheets (text stays text, and the job is the
// size of the document rather than of page pictures); any other printer
// gets pictures.
//
// Called from the print thread. Free of widgets.

#include <QByteArray>
#include <QPrinter>
#include <QString>
#include <memory>

namespace lumbrel {

class PrintProgress;

// One job for the queue, with the choices of the print dialog the sheets
// do not already carry.
struct QueueJob {
    QString printer;  // empty: the system's default printer
    QString title;    // the job's name in the queue
    int copies = 1;
    // The IPP "sides" keyword: "one-sided", "two-sided-long-edge" or
    // "two-sided-short-edge".
    QString sides = QStringLiteral("one-sided");
    QString media;  // the paper, as the queue names it ("A4", "Letter"); empty: its own
};

class PdfQueue {
  public:
    virtual ~PdfQueue() = default;
    // Whether `printer`'s queue takes PDF documents.
    virtual bool takes_pdf(const QString& printer) const = 0;
    // Sends `pdf` as one job. Stops, with the job withdrawn, once
    // `progress` (may be null) is cancelled: throws PrintCancelled then,
    // PrintError with the queue's reason when it refuses the job.
    virtual void submit(const QueueJob& job, const QByteArray& pdf,
                        const PrintProgress* progress) const = 0;
};

// The IPP "sides" keyword for the dialog's duplex choice: an automatic
// one turns sheets over the long edge of upright pages and the short edge
// of landscape ones.
QString sides_for(QPrinter::DuplexMode duplex, bool portrait);

// The job for `printer` as the print dialog set it up: its name, copies,
// sides (the page layout's orientation decides an automatic duplex) and
// paper.
QueueJob queue_job_for(const QPrinter& printer, const QString& title);

// The system's queues: CUPS where the program was built with it, else none.
std::shared_ptr<const PdfQueue> system_pdf_queue();

}  // namespace lumbrel

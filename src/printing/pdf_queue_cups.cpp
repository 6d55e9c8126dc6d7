// The CUPS queues, through libcups and the scheduler on this machine.
#include <cups/cups.h>

#include <algorithm>

#include "printing/pdf_queue.h"
#include "printing/print_pages.h"

namespace lumbrel {

namespace {

// The document goes to the scheduler in pieces of this size, so that a
// Cancel is seen between them.
constexpr qsizetype SEND_CHUNK = 256 * 1024;

// The named destination, or the default one for an empty name; freed with
// it.
class Destination {
  public:
    explicit Destination(const QString& printer) {
        const QByteArray name = printer.toUtf8();
        dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(),
                                 nullptr);
    }
    ~Destination() {
        if (dest_) cupsFreeDests(1, dest_);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    cups_dest_t* get() const { return dest_; }

  private:
    cups_dest_t* dest_ = nullptr;
};

QString last_error() {
    const char* text = cupsLastErrorString();
    return text && *text ? QString::fromUtf8(text)
                         : QStringLiteral("The print queue refused the job.");
}

class CupsQueue : public PdfQueue {
  public:
    bool takes_pdf(const QString& printer) const override {
        const Destination dest(printer);
        if (!dest.get()) return false;
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get());
        if (!info) return false;
        const bool takes = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info,
                                                  "document-format", CUPS_FORMAT_PDF) != 0;
        cupsFreeDestInfo(info);
        return takes;
    }

    void submit(const QueueJob& job, const QByteArray& pdf,
                const PrintProgress* progress) const override {
        const Destination dest(job.printer);
        if (!dest.get()) throw PrintError(last_error().toStdString());
        const QByteArray name = QByteArray(dest.get()->name);
        const QByteArray title = job.title.toUtf8();
        cups_option_t* options = nullptr;
        int option_count = 0;
        option_count =
            cupsAddOption("copies", QByteArray::number(std::max(1, job.copies)).constData(),
                          option_count, &options);
        option_count =
            cupsAddOption("sides", job.sides.toUtf8().constData(), option_count, &options);
        if (!job.media.isEmpty())
            option_count =
                cupsAddOption("media", job.media.toUtf8().constData(), option_count, &options);
        const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(),
                                     option_count, options);
        cupsFreeOptions(option_count, options);
        if (id == 0) throw PrintError(last_error().toStdString());
        auto withdraw = [&] { cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0); };
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, title.constData(),
                              CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
            const QString reason = last_error();
            withdraw();
            throw PrintError(reason.toStdString());
        }
        for (qsizetype at = 0; at < pdf.size(); at += SEND_CHUNK) {
            if (progress && progress->cancelled()) {
                cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
                withdraw();
                throw PrintCancelled();
            }
            const qsizetype length = std::min(SEND_CHUNK, pdf.size() - at);
            if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData() + at,
                                     static_cast<size_t>(length)) != HTTP_STATUS_CONTINUE) {
                const QString reason = last_error();
                cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
                withdraw();
                throw PrintError(reason.toStdString());
            }
        }
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
            throw PrintError(last_error().toStdString());
    }
};

}  // namespace

std::shared_ptr<const PdfQueue> system_pdf_queue() {
    static const auto queue = std::make_shared<const CupsQueue>();
    return queue;
}

}  // namespace lumbrel

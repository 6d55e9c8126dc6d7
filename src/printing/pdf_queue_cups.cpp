// The CUPS queues, through libcups and the scheduler on this machine.
//
// libcups is loaded the first time a queue is asked about, not with the
// program: it brings a dozen libraries of its own (TLS, Kerberos, Avahi),
// whose loading every start would pay for the few that print. A machine
// without it has no PDF queue; printing then goes as pictures.
#include <cups/cups.h>

#include <QLibrary>
#include <algorithm>
#include <mutex>

#include "printing/pdf_queue.h"
#include "printing/print_pages.h"

namespace lumbrel {

namespace {

// The document goes to the scheduler in pieces of this size, so that a
// Cancel is seen between them.
constexpr qsizetype SEND_CHUNK = 256 * 1024;

// The libcups calls the queue makes, found in the library when first
// wanted.
struct CupsCalls {
    decltype(&cupsGetNamedDest) get_named_dest = nullptr;
    decltype(&cupsFreeDests) free_dests = nullptr;
    decltype(&cupsCopyDestInfo) copy_dest_info = nullptr;
    decltype(&cupsFreeDestInfo) free_dest_info = nullptr;
    decltype(&cupsCheckDestSupported) check_dest_supported = nullptr;
    decltype(&cupsLastErrorString) last_error_string = nullptr;
    decltype(&cupsAddOption) add_option = nullptr;
    decltype(&cupsFreeOptions) free_options = nullptr;
    decltype(&cupsCreateJob) create_job = nullptr;
    decltype(&cupsCancelJob2) cancel_job = nullptr;
    decltype(&cupsStartDocument) start_document = nullptr;
    decltype(&cupsWriteRequestData) write_request_data = nullptr;
    decltype(&cupsFinishDocument) finish_document = nullptr;

    // All of them, or none when the library or any call is missing.
    static const CupsCalls* get() {
        static std::once_flag once;
        static CupsCalls calls;
        static bool found = false;
        std::call_once(once, [] { found = calls.load(); });
        return found ? &calls : nullptr;
    }

  private:
    bool load() {
        QLibrary library(QStringLiteral("cups"), 2);
        // Kept loaded for the life of the program: the calls point into it.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) return false;
        bool all = true;
        auto find = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(library.resolve(name));
            all = all && call;
        };
        find(get_named_dest, "cupsGetNamedDest");
        find(free_dests, "cupsFreeDests");
        find(copy_dest_info, "cupsCopyDestInfo");
        find(free_dest_info, "cupsFreeDestInfo");
        find(check_dest_supported, "cupsCheckDestSupported");
        find(last_error_string, "cupsLastErrorString");
        find(add_option, "cupsAddOption");
        find(free_options, "cupsFreeOptions");
        find(create_job, "cupsCreateJob");
        find(cancel_job, "cupsCancelJob2");
        find(start_document, "cupsStartDocument");
        find(write_request_data, "cupsWriteRequestData");
        find(finish_document, "cupsFinishDocument");
        return all;
    }
};

// The named destination, or the default one for an empty name; freed with
// it.
class Destination {
  public:
    Destination(const CupsCalls& cups, const QString& printer) : cups_(cups) {
        const QByteArray name = printer.toUtf8();
        dest_ = cups_.get_named_dest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(),
                                     nullptr);
    }
    ~Destination() {
        if (dest_) cups_.free_dests(1, dest_);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    cups_dest_t* get() const { return dest_; }

  private:
    const CupsCalls& cups_;
    cups_dest_t* dest_ = nullptr;
};

QString last_error(const CupsCalls& cups) {
    const char* text = cups.last_error_string();
    return text && *text ? QString::fromUtf8(text)
                         : QStringLiteral("The print queue refused the job.");
}

class CupsQueue : public PdfQueue {
  public:
    bool takes_pdf(const QString& printer) const override {
        const CupsCalls* cups = CupsCalls::get();
        if (!cups) return false;
        const Destination dest(*cups, printer);
        if (!dest.get()) return false;
        cups_dinfo_t* info = cups->copy_dest_info(CUPS_HTTP_DEFAULT, dest.get());
        if (!info) return false;
        const bool takes = cups->check_dest_supported(CUPS_HTTP_DEFAULT, dest.get(), info,
                                                      "document-format", CUPS_FORMAT_PDF) != 0;
        cups->free_dest_info(info);
        return takes;
    }

    void submit(const QueueJob& job, const QByteArray& pdf,
                const PrintProgress* progress) const override {
        const CupsCalls* found = CupsCalls::get();
        if (!found) throw PrintError("The print system (CUPS) is not installed.");
        const CupsCalls& cups = *found;
        const Destination dest(cups, job.printer);
        if (!dest.get()) throw PrintError(last_error(cups).toStdString());
        const QByteArray name = QByteArray(dest.get()->name);
        const QByteArray title = job.title.toUtf8();
        cups_option_t* options = nullptr;
        int option_count = 0;
        option_count =
            cups.add_option("copies", QByteArray::number(std::max(1, job.copies)).constData(),
                            option_count, &options);
        option_count =
            cups.add_option("sides", job.sides.toUtf8().constData(), option_count, &options);
        if (!job.media.isEmpty())
            option_count =
                cups.add_option("media", job.media.toUtf8().constData(), option_count, &options);
        const int id = cups.create_job(CUPS_HTTP_DEFAULT, name.constData(), title.constData(),
                                       option_count, options);
        cups.free_options(option_count, options);
        if (id == 0) throw PrintError(last_error(cups).toStdString());
        auto withdraw = [&] { cups.cancel_job(CUPS_HTTP_DEFAULT, name.constData(), id, 0); };
        if (cups.start_document(CUPS_HTTP_DEFAULT, name.constData(), id, title.constData(),
                                CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
            const QString reason = last_error(cups);
            withdraw();
            throw PrintError(reason.toStdString());
        }
        for (qsizetype at = 0; at < pdf.size(); at += SEND_CHUNK) {
            if (progress && progress->cancelled()) {
                cups.finish_document(CUPS_HTTP_DEFAULT, name.constData());
                withdraw();
                throw PrintCancelled();
            }
            const qsizetype length = std::min(SEND_CHUNK, pdf.size() - at);
            if (cups.write_request_data(CUPS_HTTP_DEFAULT, pdf.constData() + at,
                                        static_cast<size_t>(length)) != HTTP_STATUS_CONTINUE) {
                const QString reason = last_error(cups);
                cups.finish_document(CUPS_HTTP_DEFAULT, name.constData());
                withdraw();
                throw PrintError(reason.toStdString());
            }
        }
        if (cups.finish_document(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
            throw PrintError(last_error(cups).toStdString());
    }
};

}  // namespace

std::shared_ptr<const PdfQueue> system_pdf_queue() {
    static const auto queue = std::make_shared<const CupsQueue>();
    return queue;
}

}  // namespace lumbrel

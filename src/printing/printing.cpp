// What both printing layers share: the print thread and the job's name.
#include "printing/printing.h"

#ifndef Q_OS_WIN
#include "printing/pdf_queue.h"
#endif

#include <exception>
#include <thread>

namespace lumbrel {

#ifdef Q_OS_WIN
std::unique_ptr<Printing> make_gdi_printing(const PrintEngine& engine);  // printing_gdi.cpp
#endif

std::unique_ptr<Printing> make_system_printing(const PrintEngine& engine) {
#ifdef Q_OS_WIN
    return make_gdi_printing(engine);
#else
    return std::make_unique<QtPrinting>(std::make_shared<QtPrintDialog>(), engine,
                                        system_pdf_queue());
#endif
}

void start_print_job(const Printing& printing, PrintRequest request, PrintJob job,
                     std::function<void(PrintOutcome)> done) {
    // Everything the thread uses is moved into it: the payload, the job
    // record and the name. Nothing of the window's is reachable from here.
    std::thread worker(
        [&printing](PrintRequest request, PrintJob job, std::function<void(PrintOutcome)> done) {
            PrintOutcome outcome;
            try {
                printing.print_document(request, std::move(job));
            } catch (const std::exception& failure) {
                outcome = QString::fromUtf8(failure.what());
            } catch (...) {
                outcome = QStringLiteral("An unknown failure stopped the print job.");
            }
            done(std::move(outcome));
        },
        std::move(request), std::move(job), std::move(done));
    worker.detach();
}

QString job_name_for_spooler(const QString& name) {
    return name.left(static_cast<qsizetype>(utf16_prefix_length(
        QStringView(name).utf16(), static_cast<std::size_t>(name.size()), MAX_JOB_NAME_CHARS)));
}

}  // namespace lumbrel

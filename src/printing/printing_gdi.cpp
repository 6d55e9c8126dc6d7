// The Windows layer behind `Printing`: hands the dialog's device context and
// the job's own copies to the Qt-free module in printing_win32.cpp. Only
// Windows builds use it; the other builds compile it so that it keeps
// matching the interface.
#include <QWidget>

#include "printing/printing.h"
#include "printing/printing_win32.h"

namespace lumbrel {

namespace {

// The device context the dialog made; deleted here if the job never runs.
class GdiTarget : public PrintTarget {
  public:
    explicit GdiTarget(void* dc) : hdc(dc) {}
    ~GdiTarget() override {
        if (!hdc) return;
        try {
            win32::discard_job(win32::GdiPrintJob{hdc, 1, 0});
        } catch (const PrintError&) {
            // Printing was never set up, so there is no device context to free.
        }
    }
    GdiTarget(const GdiTarget&) = delete;
    GdiTarget& operator=(const GdiTarget&) = delete;

    void* hdc;  // null once handed to print_document
};

class GdiPrinting : public Printing {
  public:
    explicit GdiPrinting(const PrintEngine& engine) : engine_(engine) {}
    void setup() override { win32::setup_printing(); }

    std::optional<PrintJob> choose_printer(QWidget* root, int page_count) override {
        void* owner = root ? reinterpret_cast<void*>(root->window()->winId()) : nullptr;
        std::optional<win32::GdiPrintJob> chosen = win32::choose_printer_dc(owner, page_count);
        if (!chosen) return std::nullopt;
        PrintJob job;
        job.target = std::make_unique<GdiTarget>(chosen->hdc);
        job.first = chosen->first;
        job.last = chosen->last;
        return job;
    }

    void print_document(const PrintRequest& request, PrintJob job) const override {
        auto* target = dynamic_cast<GdiTarget*>(job.target.get());
        if (!target || !target->hdc) throw PrintError("The print job has no printer.");
        const win32::GdiPrintJob record{target->hdc, job.first, job.last};
        target->hdc = nullptr;  // win32::print_document deletes it, whatever happens
        win32::print_document(
            engine_, request.payload.constData(), static_cast<std::size_t>(request.payload.size()),
            request.password.toStdString(), record,
            job_name_for_spooler(request.job_name).toStdWString(), nullptr, request.progress.get());
    }

  private:
    const PrintEngine& engine_;
};

}  // namespace

std::unique_ptr<Printing> make_gdi_printing(const PrintEngine& engine) {
    return std::make_unique<GdiPrinting>(engine);
}

}  // namespace lumbrel

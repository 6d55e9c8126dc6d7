// The print command: the system's print dialog, then the marked-up document
// printed on a background thread while the window stays responsive.
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "markup/markup_editor.h"
#include "output/composer.h"
#include "printing/printing.h"

namespace lumbrel {

void PdfViewer::print_it() {
    if (data.isEmpty() || _printing || !services.printing) return;
    Printing& printing = *services.printing;
    try {
        printing.setup();
    } catch (const PrintError& e) {
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Printing is unavailable.\n\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    _markup_editor->commit_note();
    std::optional<PrintJob> job;
    try {
        job = printing.choose_printer(root, static_cast<int>(page_sizes.size()));
    } catch (const PrintError& e) {
        // The dialog itself failed: no job starts and Print stays usable.
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Could not print.\n\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!job) return;
    QString failure;
    std::optional<QByteArray> payload = composed_pdf(OutputAction::Print, &failure);
    if (!payload) {
        // Nothing is sent; dropping the job record releases the printer.
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Could not print.\n\n%1").arg(failure));
        return;
    }
    // The job gets the password too: the payload, marked or not, is
    // encrypted as the document is, and must open on the print thread.
    PrintRequest request{std::move(*payload), _password,
                         path ? QFileInfo(*path).fileName() : QStringLiteral("PDF document")};
    _printing = true;
    if (bar && bar->btn_print) bar->btn_print->setEnabled(false);
    set_status(QStringLiteral("Printing\u2026"), 0);
    // The outcome comes back through the application's event queue, then the
    // window's timer queue; a viewer that has gone by then hears nothing.
    std::weak_ptr<int> alive = _alive;
    start_print_job(printing, std::move(request), std::move(*job), [this, alive](PrintOutcome outcome) {
        QMetaObject::invokeMethod(
            qApp,
            [this, alive, outcome] {
                if (alive.expired()) return;
                services.timers->schedule(0, [this, outcome] { _print_done(outcome); });
            },
            Qt::QueuedConnection);
    });
}

void PdfViewer::_print_done(const std::optional<QString>& failure) {
    _printing = false;
    if (bar && bar->btn_print) bar->btn_print->setEnabled(doc != nullptr);
    if (failure) {
        set_status(QString());
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Could not print.\n\n%1").arg(*failure));
        return;
    }
    set_status(QStringLiteral("Sent to printer"));
}

}  // namespace lumbrel

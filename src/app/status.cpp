#include <QLabel>

#include "app/pdfviewer.h"

namespace lumbrel {

void PdfViewer::set_status(const QString& text, int hold_ms) {
    if (status) status->setText(text);
    if (text.isEmpty() || hold_ms == 0) return;
    // The check clears only the text it was scheduled for, on whichever
    // status label exists when it runs (a rebuilt toolbar has a new one).
    services.timers->schedule(hold_ms, [this, text] {
        if (status && status->text() == text) status->clear();
    });
}

}  // namespace lumbrel

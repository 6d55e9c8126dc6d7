#include <QLabel>

#include "app/pdfviewer.h"

namespace lumbrel {

void PdfViewer::set_status(const QString& text, int hold_ms) {
    if (status) status->setText(text);
    if (text.isEmpty() || hold_ms == 0) return;
    // The check clears only the text it was scheduled for: a newer message
    // keeps its own time.
    services.timers->schedule(hold_ms, [this, text] {
        if (status && status->text() == text) status->clear();
    });
}

}  // namespace lumbrel

// The notice bars and the update check hang off the window here: they get
// the column under the toolbar, the services they use and their own keys
// of the settings record, and ask the viewer for the status line and the
// folder editor.
#include <memory>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "notices/notice_bars.h"

namespace lumbrel {

void PdfViewer::_make_notices() {
    NoticeServices used;
    used.timers = services.timers;
    used.default_app = services.default_app;
    used.browser = services.browser;
    used.update_page_url = services.update_page_url;
    _notices = std::make_unique<NoticeBars>(
        NoticePlace{root, _column, document_area}, std::move(used),
        std::make_unique<RecordNoticeSettings>(settings, [this] { save_settings_now(); }));

    // Tied to the notices, which the viewer outlives.
    NoticeBars* notices = _notices.get();
    QObject::connect(notices, &NoticeBars::status_message, notices,
                     [this](const QString& text) { set_status(text); });
    QObject::connect(notices, &NoticeBars::held_status_message, notices,
                     [this](const QString& text, int hold_ms) { set_status(text, hold_ms); });
    QObject::connect(notices, &NoticeBars::folder_editor_wanted, notices,
                     [this] { edit_destinations(); });
}

}  // namespace lumbrel

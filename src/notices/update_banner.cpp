// Once per start: ask the update page for the newest release tag and, when
// it names another release, offer it in a green bar. The window never waits
// for the network, and every failure on the way means just no banner.
#include <QPushButton>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "notices/notice_bar.h"
#include "notices/update_fetch.h"
#include "notices/update_scan.h"

namespace lumbrel {

void PdfViewer::check_for_update() {
    if (!_update_receiver) _update_receiver = std::make_unique<QObject>();
    // The fetch belongs to the receiver, which dies with the viewer: a result
    // that arrives after the viewer has gone is never delivered.
    fetch_update_tag(services.update_page_url, _update_receiver.get(),
                     [this](const std::optional<QString>& tag) {
                         if (!tag || *tag == QLatin1String(RELEASE_TAG)) return;
                         const QString found = *tag;
                         services.timers->schedule(0, [this, found] { show_update_banner(found); });
                     });
}

void PdfViewer::show_update_banner(const QString& tag) {
    if (_update_bar) return;
    if (!should_offer_update(tag, setting_text(settings, "skip_update"))) return;

    auto* banner = new NoticeBar(
        root, UPDATE_BAR_LOOK,
        QStringLiteral("A newer version of the Corvantle Lumbrel is available (%1).").arg(tag),
        QStringLiteral("Download it to get the latest features and fixes."));
    _update_bar = banner;
    _update_version = tag;
    banner->add_button(
        QStringLiteral("Download now"), [this] { _go_update(); }, true);
    banner->add_button(QStringLiteral("Not now"), [this] { _dismiss_update_bar(); });
    banner->add_button(QStringLiteral("Skip this version"), [this] { _skip_update(); });
    insert_notice_bar(_column, document_area, banner);
}

void PdfViewer::_go_update() {
    // A browser that refuses is not reported: the banner goes all the same.
    QString reason;
    if (services.browser && services.browser->open_url(services.update_page_url, &reason))
        set_status(QStringLiteral("Opened the download page in your browser"));
    _dismiss_update_bar();
}

void PdfViewer::_dismiss_update_bar() {
    remove_notice_bar(_column, _update_bar);
}

void PdfViewer::_skip_update() {
    settings["skip_update"] = _update_version.toStdString();
    save_settings_now();
    _dismiss_update_bar();
}

}  // namespace lumbrel

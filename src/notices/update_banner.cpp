// Once per start: ask the update page for the newest release tag and, when
// it names another release, offer it in a green bar. The window never waits
// for the network, and every failure on the way means just no banner.
#include <QPushButton>

#include "app/constants.h"
#include "notices/notice_bar.h"
#include "notices/notice_bars.h"
#include "notices/update_scan.h"
#include "platform/browser.h"

namespace lumbrel {

void NoticeBars::check_for_update() {
    ++update_checks_;
    // The fetch belongs to this object: a result that arrives after it has
    // gone is never delivered.
    const QPointer<NoticeBars> self(this);
    services_.fetch_update(services_.update_page_url, this,
                           [self](const std::optional<QString>& tag) {
                               if (self) self->heard_update(tag);
                           });
}

void NoticeBars::heard_update(const std::optional<QString>& tag) {
    --update_checks_;
    if (!tag || *tag == QLatin1String(RELEASE_TAG)) return;
    const QString found = *tag;
    after(0, [this, found] { show_update_banner(found); });
}

void NoticeBars::show_update_banner(const QString& tag) {
    if (update_bar_) return;
    if (!should_offer_update(tag, settings_->skipped_update())) return;

    auto* banner = new NoticeBar(
        place_.window, UPDATE_BAR_LOOK,
        QStringLiteral("A newer version of the Corvantle Lumbrel is available (%1).").arg(tag),
        QStringLiteral("Download it to get the latest features and fixes."));
    update_bar_ = banner;
    update_version_ = tag;
    add_action(banner, QStringLiteral("Download now"), &NoticeBars::go_update, true);
    add_action(banner, QStringLiteral("Not now"), &NoticeBars::dismiss_update_bar);
    add_action(banner, QStringLiteral("Skip this version"), &NoticeBars::skip_update);
    insert(banner);
}

void NoticeBars::go_update() {
    // A browser that refuses is not reported: the banner goes all the same.
    QString reason;
    if (services_.browser && services_.browser->open_url(services_.update_page_url, &reason))
        emit status_message(QStringLiteral("Opened the download page in your browser"));
    dismiss_update_bar();
}

void NoticeBars::dismiss_update_bar() {
    remove_notice_bar(place_.column, update_bar_);
}

void NoticeBars::skip_update() {
    settings_->set_skipped_update(update_version_);
    settings_->save();
    dismiss_update_bar();
}

}  // namespace lumbrel

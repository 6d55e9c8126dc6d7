/*
 * Keeps the notice flags and the skipped release tag in a settings record held by reference, under
 * the keys that notice_flag_key and SKIP_UPDATE_KEY name. The setters change only the record in
 * memory, and save runs the callback given at construction, so callers set first and then save.
 */
#include "notices/notice_settings.h"

#include <string>
#include <utility>

namespace lumbrel {

namespace {

constexpr const char* SKIP_UPDATE_KEY = "skip_update";

}  // namespace

const char* notice_flag_key(NoticeFlag flag) {
    switch (flag) {
        case NoticeFlag::NeverAskDefault:
            return "never_ask_default";
        case NoticeFlag::FoldersHintDone:
            return "folders_hint_done";
        case NoticeFlag::TipHintDone:
            return "tip_hint_done";
    }
    return "";
}

RecordNoticeSettings::RecordNoticeSettings(SettingsRecord& record, std::function<void()> save)
    : record_(record), save_(std::move(save)) {}

bool RecordNoticeSettings::is_set(NoticeFlag flag) const {
    return setting_is_set(record_, notice_flag_key(flag));
}

void RecordNoticeSettings::set(NoticeFlag flag) {
    record_[notice_flag_key(flag)] = true;
}

QString RecordNoticeSettings::skipped_update() const {
    return setting_text(record_, SKIP_UPDATE_KEY);
}

void RecordNoticeSettings::set_skipped_update(const QString& tag) {
    record_[SKIP_UPDATE_KEY] = tag.toStdString();
}

void RecordNoticeSettings::save() {
    // An empty callback makes saving do nothing.
    if (save_) save_();
}

}  // namespace lumbrel

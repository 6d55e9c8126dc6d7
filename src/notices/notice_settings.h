#pragma once
// The settings keys the notice bars keep, and nothing else of the settings
// record: whether an offer was declined for good or a hint dismissed, and
// which release the user chose to skip. The program keeps them in the
// settings record of the window; tests may keep them anywhere.
//
// Threading: the window's thread.

#include <QString>
#include <functional>

#include "app/settings.h"

namespace lumbrel {

// A flag is absent until the user's click sets it, for good.
enum class NoticeFlag {
    NeverAskDefault,  // "never_ask_default": "Don't Ask Again" on the default-app offer
    FoldersHintDone,  // "folders_hint_done": the folders hint was dismissed
    TipHintDone,      // "tip_hint_done": the tip was dismissed
};

class NoticeSettings {
  public:
    virtual ~NoticeSettings() = default;

    virtual bool is_set(NoticeFlag flag) const = 0;
    virtual void set(NoticeFlag flag) = 0;
    // "skip_update": the release tag the user skipped; empty when none.
    virtual QString skipped_update() const = 0;
    virtual void set_skipped_update(const QString& tag) = 0;
    // Writes the settings file at once. A write that fails is not reported:
    // what was set still holds for this run.
    virtual void save() = 0;
};

// The keys kept in a settings record that lives elsewhere, which `save`
// writes to the settings file.
class RecordNoticeSettings final : public NoticeSettings {
  public:
    // `record` must outlive this object.
    RecordNoticeSettings(SettingsRecord& record, std::function<void()> save);

    bool is_set(NoticeFlag flag) const override;
    void set(NoticeFlag flag) override;
    QString skipped_update() const override;
    void set_skipped_update(const QString& tag) override;
    void save() override;

  private:
    SettingsRecord& record_;
    std::function<void()> save_;
};

// The flag's name in the settings file.
const char* notice_flag_key(NoticeFlag flag);

}  // namespace lumbrel

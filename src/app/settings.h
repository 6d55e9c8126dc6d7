#pragma once
// The settings file: where it lives, how it is read, and the exact bytes it
// is written as. Pure code: no widgets, no viewer.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumbrel {

// The settings record: always a JSON object. Member order is kept: keys read
// from the file first, in the file's order, then new keys in the order they
// were first set.
using SettingsRecord = nlohmann::ordered_json;

struct SettingsPaths {
    QString dir;                  // ...\Corvantle\Lumbrel
    QString path;                 // dir + "settings.json"
    std::vector<QString> legacy;  // Sheafbin, Quirestand, Binderwell: read, never written
};

// The locations below `base` (the roaming application-data folder).
SettingsPaths settings_paths_under(const QString& base);

// The locations from the environment: APPDATA, or the home folder when it is
// unset or empty.
SettingsPaths settings_paths_from_env();

// Parses one candidate file's bytes. None when the bytes start with a
// byte-order mark, are not valid UTF-8 or JSON, or hold anything but an
// object at the top level.
std::optional<SettingsRecord> parse_settings(const std::string& bytes);

// The newest readable candidate (current file, then the legacy files; ties in
// that order), or an empty object when none qualifies. Never throws.
SettingsRecord load_settings(const SettingsPaths& paths);

// The exact bytes of the file: two-space indentation, ": ", CRLF line
// breaks, no line break after the closing brace, ASCII only with lower-case
// \u escapes (surrogate pairs beyond the Basic Multilingual Plane).
std::string format_settings(const SettingsRecord& record);

// Creates the folder and replaces the file in one step, so a failed write
// leaves the previous file whole. A file there that does not read as
// settings (see parse_settings) is first kept as "settings.json.bad" beside
// it, replacing an older one; when it cannot be kept, nothing is written.
// Returns false on failure; callers ignore it (writing the settings is
// optional).
bool save_settings(const SettingsPaths& paths, const SettingsRecord& record);

// A truth-valued key counts as set when its value is truthy: absent, null,
// false, 0 and empty values do not count.
bool setting_is_set(const SettingsRecord& record, const std::string& key);

// A text key ("last_open_dir" and friends); the empty text and non-text
// values count as absent and give the empty QString.
QString setting_text(const SettingsRecord& record, const std::string& key);

// A whole-number key, and a true-or-false key; `fallback` when absent or of
// another type.
int setting_int(const SettingsRecord& record, const std::string& key, int fallback);
bool setting_bool(const SettingsRecord& record, const std::string& key, bool fallback);

// The settings of the running program and where they are saved. The
// window's parts read and write their own keys here and save the record
// whole; a part is handed the store, never the window.
class SettingsStore {
  public:
    explicit SettingsStore(SettingsPaths paths)
        : paths_(std::move(paths)), record_(load_settings(paths_)) {}

    SettingsRecord& record() { return record_; }
    const SettingsRecord& record() const { return record_; }
    const SettingsPaths& paths() const { return paths_; }
    // Writes the file now (see save_settings); false when it could not.
    bool save() const { return save_settings(paths_, record_); }

  private:
    SettingsPaths paths_;
    SettingsRecord record_;
};

}  // namespace lumbrel

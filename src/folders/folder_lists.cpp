/*
 * Reads and writes the two folder lists kept in the settings record. load_folder_list cleans one
 * stored array into entries, and the two loaders put fallbacks on it: the built-in defaults for
 * Save To, and the already loaded Save To list for Open From, so destinations must be loaded
 * before sources. store_folder_lists writes both lists back.
 */
#include "folders/folder_lists.h"

namespace lumbrel {

namespace {

// Gives the member's text trimmed, or an empty string when the member is absent or holds null, a
// list or an object; a blank label makes the caller skip the element.
QString member_text(const SettingsRecord& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return QString();
    const SettingsRecord& value = *it;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
    if (value.is_boolean() || value.is_number())
        return QString::fromStdString(value.dump()).trimmed();
    return QString();
}

}  // namespace

FolderList default_destinations() {
    return {{QStringLiteral("Investments"), QString()},
            {QStringLiteral("Tax Files"), QString()},
            {QStringLiteral("Tax Cycle"), QString()}};
}

std::optional<FolderList> load_folder_list(const SettingsRecord& settings, const std::string& key) {
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_array()) return std::nullopt;
    FolderList entries;
    for (const SettingsRecord& element : *it) {
        if (!element.is_object()) continue;
        const QString label = member_text(element, "label");
        // A label such as "   " trims to empty and drops the whole element, even when it has a
        // path.
        if (label.isEmpty()) continue;
        entries.push_back({label, member_text(element, "path")});
        // Only usable entries count toward the limit: with eight valid objects the first six are
        // kept, and skipped elements do not use up a place.
        if (static_cast<int>(entries.size()) == MAX_DESTINATIONS) break;
    }
    // An array holding nothing usable counts as absent, so the callers fall back instead of
    // showing no buttons.
    if (entries.empty()) return std::nullopt;
    return entries;
}

FolderList load_destinations(const SettingsRecord& settings) {
    return load_folder_list(settings, "destinations").value_or(default_destinations());
}

// Without a stored "sources" key, Open From starts with the same labels and paths as the Save To
// list passed in.
FolderList load_sources(const SettingsRecord& settings, const FolderList& destinations) {
    // Entries are plain values, so the copy shares nothing with Save To.
    return load_folder_list(settings, "sources").value_or(destinations);
}

// Writes the lists as given, without the cleaning done on load, so a blank label or a seventh
// entry stored here is dropped on the next load.
void store_folder_lists(SettingsRecord& settings, const FolderList& destinations,
                        const FolderList& sources) {
    auto to_json = [](const FolderList& list) {
        SettingsRecord array = SettingsRecord::array();
        for (const FolderEntry& entry : list) {
            SettingsRecord object = SettingsRecord::object();
            object["label"] = entry.label.toStdString();
            object["path"] = entry.path.toStdString();
            array.push_back(std::move(object));
        }
        return array;
    };
    settings["destinations"] = to_json(destinations);
    settings["sources"] = to_json(sources);
}

}  // namespace lumbrel

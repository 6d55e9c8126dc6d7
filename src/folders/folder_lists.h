#pragma once
// The two named folder lists behind the toolbar's folder buttons: the
// "Save To" list (`destinations`) and the "Open From" list (`sources`).
// Pure code: reading them from and writing them to the settings record.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace lumbrel {

struct FolderEntry {
    QString label;  // the button's caption; never empty once loaded
    QString path;   // the folder; empty until the user chooses one
    bool operator==(const FolderEntry& o) const { return label == o.label && path == o.path; }
};

using FolderList = std::vector<FolderEntry>;

inline constexpr int MAX_DESTINATIONS = 6;

// Fresh entries "Investments", "Tax Files", "Tax Cycle", without folders.
FolderList default_destinations();

// The cleaned list stored under `key`: elements that are objects with a
// label that is not blank, labels and paths stripped, at most six. None when
// the key is absent, not an array, or nothing in it is usable.
//
// A label or path stored as something other than text becomes text the way
// a person would read it: numbers in their usual notation, true and false as
// words; null, lists and objects count as missing.
std::optional<FolderList> load_folder_list(const SettingsRecord& settings, const std::string& key);

// The Save To list: the stored one, or the defaults.
FolderList load_destinations(const SettingsRecord& settings);

// The Open From list: the stored one, or copies of `destinations`.
FolderList load_sources(const SettingsRecord& settings, const FolderList& destinations);

// Puts both lists into the record under "destinations" and "sources", each
// entry an object with "label" then "path".
void store_folder_lists(SettingsRecord& settings, const FolderList& destinations,
                        const FolderList& sources);

}  // namespace lumbrel

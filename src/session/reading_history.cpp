/*
 * Keeps two lists in a settings record: recently opened paths, newest first, and reading places,
 * each tied to a document by its SHA-256 and its cleaned path. Both lists are rebuilt on every
 * update, with the new item in front and older items after it, dropping duplicates of it and
 * stopping at a fixed count. Reading tolerates a record edited by hand: entries of the wrong type
 * are skipped, and a place without a finite page, x and y is ignored.
 */
#include "session/reading_history.h"

#include <QDir>
#include <cmath>

namespace lumbrel {

namespace {

constexpr const char* RECENT_KEY = "recent_files";
constexpr const char* PLACES_KEY = "reading_places";

// Every fit mode has a name; None is stored as "zoom".
const char* fit_name(FitMode fit) {
    switch (fit) {
        case FitMode::Width:
            return "width";
        case FitMode::Page:
            return "page";
        case FitMode::None:
            break;
    }
    return "zoom";
}

// Any unknown name falls back to Width, so an unexpected value still gives a usable fit.
FitMode fit_named(const std::string& name) {
    if (name == "page") return FitMode::Page;
    if (name == "zoom") return FitMode::None;
    return FitMode::Width;
}

std::string text_of(const QString& text) {
    return text.toStdString();
}

// The same file however the path was written.
QString clean(const QString& path) {
    // Separators become '/' and dot segments and doubled slashes are folded, so C:\a\..\b.pdf and
    // C:/b.pdf compare equal.
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

std::optional<ReadingPlace> place_in(const SettingsRecord& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto number = [&](const char* key) -> std::optional<double> {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_number()) return std::nullopt;
        const double value = found->get<double>();
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    };
    const std::optional<double> page = number("page");
    const std::optional<double> x = number("x");
    const std::optional<double> y = number("y");
    const std::optional<double> scale = number("scale");
    // Page, x and y are required and a negative page is refused. Fit and scale are optional: each
    // keeps ReadingPlace's default when it is absent, and scale also does when it is zero or less.
    if (!page || !x || !y || *page < 0) return std::nullopt;
    ReadingPlace place;
    // A fractional page is cut toward zero, so 2.7 gives page 2.
    place.page = static_cast<int>(*page);
    place.point = QPointF(*x, *y);
    const auto fit = entry.find("fit");
    if (fit != entry.end() && fit->is_string()) place.fit = fit_named(fit->get<std::string>());
    if (scale && *scale > 0) place.scale = *scale;
    return place;
}

std::string entry_text(const SettingsRecord& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::vector<QString> ReadingHistory::recent_files() const {
    std::vector<QString> files;
    const auto list = record_.find(RECENT_KEY);
    if (list == record_.end() || !list->is_array()) return files;
    for (const SettingsRecord& item : *list) {
        if (!item.is_string()) continue;
        const QString path = QString::fromStdString(item.get<std::string>());
        if (path.isEmpty()) continue;
        files.push_back(path);
        // Only the first RECENT_FILES_KEPT usable paths are returned, even when the stored list is
        // longer.
        if (static_cast<int>(files.size()) == RECENT_FILES_KEPT) break;
    }
    return files;
}

void ReadingHistory::note_opened(const QString& path) {
    // The new path goes first, in native separators. Earlier entries that equal it once cleaned
    // are dropped, so a file opened again moves to the front instead of appearing twice.
    const QString opened = clean(path);
    SettingsRecord list = SettingsRecord::array();
    list.push_back(text_of(QDir::toNativeSeparators(opened)));
    for (const QString& earlier : recent_files()) {
        if (clean(earlier) == opened) continue;
        // The size is checked before each push, so the list holds at most RECENT_FILES_KEPT
        // entries counting the new one.
        if (static_cast<int>(list.size()) == RECENT_FILES_KEPT) break;
        list.push_back(text_of(earlier));
    }
    record_[RECENT_KEY] = std::move(list);
}

void ReadingHistory::clear_recent_files() {
    record_[RECENT_KEY] = SettingsRecord::array();
}

std::optional<ReadingPlace> ReadingHistory::place_of(const QByteArray& sha256,
                                                     const QString& path) const {
    const auto list = record_.find(PLACES_KEY);
    if (list == record_.end() || !list->is_array()) return std::nullopt;
    // An empty sha256 gives an empty hash, which skips the hash search below, so such a document
    // is found by its path only.
    const std::string hash = sha256.toHex().toStdString();
    const std::string file = text_of(clean(path));
    // The same bytes first, wherever they were read from; then the same file.
    for (const SettingsRecord& entry : *list)
        if (!hash.empty() && entry.is_object() && entry_text(entry, "sha256") == hash)
            return place_in(entry);
    for (const SettingsRecord& entry : *list)
        if (entry.is_object() && entry_text(entry, "path") == file) return place_in(entry);
    return std::nullopt;
}

void ReadingHistory::keep_place(const QByteArray& sha256, const QString& path,
                                const ReadingPlace& place) {
    const std::string hash = sha256.toHex().toStdString();
    const std::string file = text_of(clean(path));
    SettingsRecord entry = SettingsRecord::object();
    entry["sha256"] = hash;
    entry["path"] = file;
    entry["page"] = place.page;
    entry["x"] = place.point.x();
    entry["y"] = place.point.y();
    entry["fit"] = fit_name(place.fit);
    entry["scale"] = place.scale;
    SettingsRecord list = SettingsRecord::array();
    list.push_back(std::move(entry));
    const auto earlier = record_.find(PLACES_KEY);
    if (earlier != record_.end() && earlier->is_array()) {
        for (const SettingsRecord& old : *earlier) {
            // The size is checked before the type, so the list stops at READING_PLACES_KEPT
            // entries counting the new one.
            if (static_cast<int>(list.size()) == READING_PLACES_KEPT) break;
            if (!old.is_object()) continue;
            // One entry a document: the same bytes or the same file.
            if (entry_text(old, "sha256") == hash || entry_text(old, "path") == file) continue;
            list.push_back(old);
        }
    }
    record_[PLACES_KEY] = std::move(list);
}

}  // namespace lumbrel

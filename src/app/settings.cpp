// The settings file: locations, reading the newest usable candidate, the
// exact bytes written, and replacing the file in one step.

#include "app/settings.h"

#include "app/file_writing.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lumbrel {

namespace {

const char* const kVendorFolder = "Corvantle";
const char* const kAppFolder = "Lumbrel";
const char* const kFileName = "settings.json";
const char* const kBadSuffix = ".bad";

// Older programs of the same maker whose settings are still picked up, in
// the order they are tried when their files are equally new.
const char* const kLegacyFolders[] = {"Sheafbin", "Quirestand", "Binderwell"};

QString join_path(const QString& base, const QString& tail) {
    return QDir::toNativeSeparators(QDir::cleanPath(base + QLatin1Char('/') + tail));
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing past
// U+10FFFF.
bool is_valid_utf8(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    auto in = [](unsigned char c, unsigned char lo, unsigned char hi) {
        return c >= lo && c <= hi;
    };
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (in(c, 0xC2, 0xDF)) {
            len = 2;
        } else if (c == 0xE0) {
            len = 3;
            lo = 0xA0;
        } else if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) {
            len = 3;
        } else if (c == 0xED) {
            len = 3;
            hi = 0x9F;
        } else if (c == 0xF0) {
            len = 4;
            lo = 0x90;
        } else if (in(c, 0xF1, 0xF3)) {
            len = 4;
        } else if (c == 0xF4) {
            len = 4;
            hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < len) return false;
        if (!in(p[i + 1], lo, hi)) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if (!in(p[i + k], 0x80, 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

bool read_whole_file(const QString& path, std::string* out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    out->assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

// A settings file that does not read as settings is still the user's (a
// hand-edited one with a typing mistake, say): before a new file takes its
// place it is kept, byte for byte, as "settings.json.bad" beside it,
// replacing an older one. False when it could not be kept.
bool keep_unreadable_file(const QString& path) {
    const std::filesystem::path file = to_fs_path(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return true;  // nothing there to lose
    std::string bytes;
    if (read_whole_file(path, &bytes) && parse_settings(bytes)) return true;
    std::string why;
    return rename_file(file, to_fs_path(path + QLatin1String(kBadSuffix)), &why) ==
           RenameResult::Renamed;
}

}  // namespace

SettingsPaths settings_paths_under(const QString& base) {
    const QString vendor = QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(kVendorFolder));
    SettingsPaths paths;
    paths.dir = join_path(vendor, QLatin1String(kAppFolder));
    paths.path = join_path(paths.dir, QLatin1String(kFileName));
    for (const char* folder : kLegacyFolders) {
        paths.legacy.push_back(
            join_path(vendor, QLatin1String(folder) + QLatin1Char('/') + QLatin1String(kFileName)));
    }
    return paths;
}

SettingsPaths settings_paths_from_env() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = QDir::homePath();
    return settings_paths_under(base);
}

std::optional<SettingsRecord> parse_settings(const std::string& bytes) {
    // The parser would quietly step over a byte-order mark; such files are
    // not ours and are passed over.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF) {
        return std::nullopt;
    }
    if (!is_valid_utf8(bytes)) return std::nullopt;
    // The parser takes a NUL byte for the end of the input and would accept
    // whatever follows it; JSON text never holds one.
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    try {
        SettingsRecord record = SettingsRecord::parse(bytes, nullptr, false);
        if (record.is_discarded() || !record.is_object()) return std::nullopt;
        return record;
    } catch (...) {
        return std::nullopt;
    }
}

SettingsRecord load_settings(const SettingsPaths& paths) {
    try {
        struct Candidate {
            QString path;
            std::filesystem::file_time_type time;
        };
        std::vector<QString> names;
        names.push_back(paths.path);
        names.insert(names.end(), paths.legacy.begin(), paths.legacy.end());

        std::vector<Candidate> candidates;
        for (const QString& name : names) {
            std::error_code ec;
            const auto time = std::filesystem::last_write_time(to_fs_path(name), ec);
            if (ec) continue;  // missing (or not even statable)
            candidates.push_back({name, time});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.time > b.time; });

        for (const Candidate& candidate : candidates) {
            std::string bytes;
            if (!read_whole_file(candidate.path, &bytes)) continue;
            if (auto record = parse_settings(bytes)) return std::move(*record);
        }
    } catch (...) {
        // Fall through to the empty record.
    }
    return SettingsRecord::object();
}

std::string format_settings(const SettingsRecord& record) {
    // ensure_ascii gives lower-case \uXXXX escapes and surrogate pairs; text
    // that is not valid UTF-8 is written as U+FFFD rather than failing.
    const std::string text = record.dump(2, ' ', true, SettingsRecord::error_handler_t::replace);
    // After escaping, the only raw line feeds are the ones between lines.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool save_settings(const SettingsPaths& paths, const SettingsRecord& record) {
    try {
        const std::string bytes = format_settings(record);
        if (!QDir().mkpath(paths.dir)) return false;
        if (!keep_unreadable_file(paths.path)) return false;
        return write_file_atomically(paths.path, QByteArray::fromStdString(bytes));
    } catch (...) {
        return false;
    }
}

bool setting_is_set(const SettingsRecord& record, const std::string& key) {
    if (!record.is_object()) return false;
    const auto it = record.find(key);
    if (it == record.end()) return false;
    const SettingsRecord& value = *it;
    switch (value.type()) {
        case SettingsRecord::value_t::null:
        case SettingsRecord::value_t::discarded:
            return false;
        case SettingsRecord::value_t::boolean:
            return value.get<bool>();
        case SettingsRecord::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case SettingsRecord::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case SettingsRecord::value_t::number_float:
            return value.get<double>() != 0.0;
        case SettingsRecord::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case SettingsRecord::value_t::array:
        case SettingsRecord::value_t::object:
            return !value.empty();
        case SettingsRecord::value_t::binary:
            return !value.get_binary().empty();
    }
    return false;
}

int setting_int(const SettingsRecord& record, const std::string& key, int fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer()) return fallback;
    return it->get<int>();
}

bool setting_bool(const SettingsRecord& record, const std::string& key, bool fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

QString setting_text(const SettingsRecord& record, const std::string& key) {
    if (!record.is_object()) return QString();
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return QString();
    const std::string& text = it->get_ref<const std::string&>();
    if (text.empty()) return QString();
    return QString::fromStdString(text);
}

}  // namespace lumbrel

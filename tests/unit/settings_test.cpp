// The settings file: locations, choosing the candidate to read, the exact
// bytes written, and replacing the file without ever leaving it half-written.

#include "app/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace lumbrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Goes through `QFile::encodeName` so the bytes of the path match the ones Qt would use, and the
// test touches the same file as the code under test.
fs::path fs_path(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Makes the parent folders first, so a candidate can be written into a folder that does not exist
// yet. Existing content is truncated. The `ASSERT_TRUE` only returns from this helper, and the
// calling test goes on.
void write_bytes(const QString& path, const std::string& bytes) {
    const fs::path p = fs_path(path);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_bytes(const QString& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted, so comparisons with expected lists do not depend on directory order.
// `fs::directory_iterator` throws if the folder is missing.
std::vector<std::string> entries_of(const QString& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs_path(dir))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void set_time(const QString& path, fs::file_time_type time) {
    // Loading picks a candidate by modification time, so tests set the times explicitly after
    // writing.
    fs::last_write_time(fs_path(path), time);
}

// Lines joined by CR LF, no line break after the last.
std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    // The separator goes before every element but the first. For example, {"{", "}"} gives
    // "{\r\n}", a single line gets no break, and an empty list gives "".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Builds expected and input records from JSON text, for tests that are about formatting, saving
// and values rather than the checks made by `parse_settings`.
SettingsRecord record_of(const char* json) {
    return SettingsRecord::parse(json);
}

// Puts an environment variable back the way it was.
class EnvRestore {
  public:
    // The variable is captured when the object is built, so it must be built before the test
    // changes it.
    explicit EnvRestore(const char* name)
        : name_(name), was_set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    ~EnvRestore() {
        // Set-but-empty and unset are told apart on restore, because the environment test treats
        // those two states differently.
        if (was_set_) {
            qputenv(name_, value_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would restore the same variable a second time when it is destroyed.
    EnvRestore(const EnvRestore&) = delete;
    EnvRestore& operator=(const EnvRestore&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals are used
    // here.
    const char* name_;
    bool was_set_;
    QByteArray value_;
};

// All candidate files in the order they are tried on equal times.
std::vector<QString> candidates_of(const SettingsPaths& paths) {
    // The main path comes first, then the legacy paths in listed order. Index i here matches
    // `kCandidateNames[i]`.
    std::vector<QString> all{paths.path};
    all.insert(all.end(), paths.legacy.begin(), paths.legacy.end());
    return all;
}

// Must stay in the same order as `candidates_of`, since index i names both the file and the marker
// written into it.
const char* const kCandidateNames[] = {"Lumbrel", "Sheafbin", "Quirestand", "Binderwell"};

std::string marker_file(const char* from) {
    // The record's "from" member names the candidate, so `loaded_from` shows which file was read.
    // For example, "Sheafbin" gives {"from": "Sheafbin"}.
    return std::string("{\"from\": \"") + from + "\"}";
}

// ---------------------------------------------------------------- locations

TEST(SettingsPaths, UnderBaseNamesEveryLocation) {
    struct Case {
        QString base;
        QString vendor;
    };
    // A trailing slash, a doubled slash, "." and ".." must all give the same normalised vendor
    // folder. For example, "/srv//data/./x/.." becomes "/srv/data/Corvantle".
    const Case cases[] = {
        {"/home/ana/AppData/Roaming", "/home/ana/AppData/Roaming/Corvantle"},
        {"/home/ana/AppData/Roaming/", "/home/ana/AppData/Roaming/Corvantle"},
        {"/srv//data/./x/..", "/srv/data/Corvantle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        const SettingsPaths paths = settings_paths_under(c.base);
        EXPECT_EQ(paths.dir, c.vendor + "/Lumbrel");
        EXPECT_EQ(paths.path, c.vendor + "/Lumbrel/settings.json");
        // Each legacy file sits in a sibling folder under the same vendor folder, in the order
        // Sheafbin, Quirestand, Binderwell.
        const std::vector<QString> legacy{c.vendor + "/Sheafbin/settings.json",
                                          c.vendor + "/Quirestand/settings.json",
                                          c.vendor + "/Binderwell/settings.json"};
        EXPECT_EQ(paths.legacy, legacy);
    }
}

TEST(SettingsPaths, FromEnvironmentUsesAppDataOrHome) {
    // Both restorers are built before any `qputenv` below, so they capture the caller's real
    // values.
    EnvRestore keep_appdata("APPDATA");
    EnvRestore keep_home("HOME");
    QTemporaryDir home;
    QTemporaryDir appdata;
    ASSERT_TRUE(home.isValid() && appdata.isValid());
    // HOME points at its own temporary folder, so a fallback to HOME can be told apart from a use
    // of APPDATA.
    qputenv("HOME", QFile::encodeName(home.path()));

    struct Case {
        const char* name;
        std::optional<QString> appdata;  // nullopt: unset
        QString expected_base;
    };
    // The "empty" case sets APPDATA to an empty value rather than unsetting it. It must still fall
    // back to HOME, just like the unset case.
    const Case cases[] = {
        {"set", appdata.path(), appdata.path()},
        {"unset", std::nullopt, home.path()},
        {"empty", QString(), home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.appdata) {
            qputenv("APPDATA", QFile::encodeName(*c.appdata));
        } else {
            qunsetenv("APPDATA");
        }
        const SettingsPaths paths = settings_paths_from_env();
        // Paths are compared against `settings_paths_under` for the expected base, so this test
        // checks only how the base is chosen from the environment.
        const SettingsPaths expected = settings_paths_under(c.expected_base);
        EXPECT_EQ(paths.dir, c.expected_base + "/Corvantle/Lumbrel");
        EXPECT_EQ(paths.path, expected.path);
        EXPECT_EQ(paths.legacy, expected.legacy);
    }
}

// ------------------------------------------------------------------ parsing

TEST(SettingsParse, AcceptsOnlyAnObjectInCleanUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // Only a whole input that is an object in valid UTF-8 is accepted. A byte-order mark, any
    // top-level non-object, truncation, comments and malformed UTF-8 are all refused. The NUL
    // cases show that bytes after a NUL still count, so the full length is parsed, not a C string.
    // An escaped lone surrogate is refused, while an escaped surrogate pair is accepted.
    const Case cases[] = {
        {"object", R"({"a": 1, "b": [true, null]})", true},
        {"empty object with spaces", " \r\n {} \r\n ", true},
        {"raw non-ASCII text", "{\"t\": \"\xC3\xA9\xF0\x9F\x98\x80\"}", true},
        {"escaped surrogate pair", R"({"t": "\ud83d\ude00"})", true},
        {"byte-order mark before an object", bom + "{\"a\": 1}", false},
        {"byte-order mark alone", bom, false},
        {"top-level list", "[{\"a\": 1}]", false},
        {"top-level text", "\"a\"", false},
        {"top-level number", "3", false},
        {"top-level null", "null", false},
        {"empty file", "", false},
        {"truncated object", "{\"a\": 1", false},
        {"trailing garbage", "{\"a\": 1} x", false},
        {"comment", "{\"a\": 1 /* c */}", false},
        {"Latin-1 byte in a text", "{\"t\": \"caf\xE9\"}", false},
        {"overlong slash", "{\"t\": \"\xC0\xAF\"}", false},
        {"encoded surrogate", "{\"t\": \"\xED\xA0\x80\"}", false},
        {"beyond U+10FFFF", "{\"t\": \"\xF4\x90\x80\x80\"}", false},
        {"cut-off sequence at the end", "{}\xE2\x82", false},
        {"lone escaped surrogate", R"({"t": "\ud800"})", false},
        {"NUL byte after an object", std::string("{}\0", 3), false},
        {"NUL byte then garbage", std::string("{\"a\": 1}\0{{{", 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SettingsRecord> record = parse_settings(c.bytes);
        // `ASSERT` stops the whole test at the first case that is wrongly accepted or refused.
        ASSERT_EQ(record.has_value(), c.accepted);
        if (record) {
            EXPECT_TRUE(record->is_object());
        }
    }
    const std::optional<SettingsRecord> text =
        parse_settings("{\"t\": \"\xC3\xA9\", \"u\": \"\\u00e9\"}");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ((*text)["t"], "\xC3\xA9");
    EXPECT_EQ((*text)["u"], "\xC3\xA9");
}

// ------------------------------------------------------------------ loading

class SettingsLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        // `paths_` and `all_` depend on the temporary base, so a failed folder stops the test
        // here.
        ASSERT_TRUE(base_.isValid());
        paths_ = settings_paths_under(base_.path());
        all_ = candidates_of(paths_);
        // Far enough in the past that nothing else touches these times.
        t0_ = fs::file_time_type::clock::now() - 24h;
    }

    std::string loaded_from() {
        // Anything without a "from" member, including the empty record returned when no candidate
        // is read, maps to "<empty>" so each case compares a single string.
        const SettingsRecord record = load_settings(paths_);
        return record.is_object() && record.contains("from") ? record["from"].get<std::string>()
                                                             : std::string("<empty>");
    }

    // The temporary base folder and everything under it are removed with the fixture.
    QTemporaryDir base_;
    SettingsPaths paths_;
    std::vector<QString> all_;
    fs::file_time_type t0_;
};

TEST_F(SettingsLoad, NewestCandidateWinsWhicheverFolderItIsIn) {
    // Offsets in milliseconds from t0 for Lumbrel, Sheafbin, Quirestand,
    // Binderwell; a negative offset means the file does not exist.
    struct Case {
        std::vector<int> offsets_ms;
        const char* expected;
    };
    // The two same-second rows need time comparisons finer than a second. In {5000, 5001, 5000,
    // 4999}, Sheafbin is only 1 ms newer than Lumbrel and must still win. With no files at all,
    // the record is empty.
    const Case cases[] = {
        {{4000, 3000, 2000, 1000}, "Lumbrel"},
        {{1000, 4000, 3000, 2000}, "Sheafbin"},
        {{1000, 2000, 4000, 3000}, "Quirestand"},
        {{1000, 2000, 3000, 4000}, "Binderwell"},
        {{-1, 1000, -1, 2000}, "Binderwell"},
        {{-1, -1, 5000, -1}, "Quirestand"},
        // Within the same second: sub-second times count.
        {{5000, 5001, 5000, 4999}, "Sheafbin"},
        {{7250, 7000, 7000, 7251}, "Binderwell"},
        {{-1, -1, -1, -1}, "<empty>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (std::size_t i = 0; i < all_.size(); ++i) {
            // Each case starts by removing the previous case's file. `fs::remove` returns false
            // for a missing file instead of throwing.
            fs::remove(fs_path(all_[i]));
            if (c.offsets_ms[i] < 0) continue;
            write_bytes(all_[i], marker_file(kCandidateNames[i]));
            // The time is set after writing, because writing resets it to now.
            set_time(all_[i], t0_ + std::chrono::milliseconds(c.offsets_ms[i]));
        }
        EXPECT_EQ(loaded_from(), c.expected);
    }
}

TEST_F(SettingsLoad, EqualTimesFollowTheListedOrder) {
    // Offsets in seconds as above; equal offsets are equal times.
    struct Case {
        std::vector<int> offsets_s;
        const char* expected;
    };
    // On a tie, the earliest file in candidate order wins. In {10, 20, 20, 20}, three files tie at
    // 20 and Sheafbin comes first. In {30, 10, 30, 10}, Lumbrel beats Quirestand. In {10, 5, 30,
    // 30}, Quirestand beats Binderwell.
    const Case cases[] = {
        {{10, 10, 10, 10}, "Lumbrel"},    {{-1, 10, 10, 10}, "Sheafbin"},
        {{-1, -1, 10, 10}, "Quirestand"}, {{10, 20, 20, 20}, "Sheafbin"},
        {{10, 10, 20, 20}, "Quirestand"}, {{30, 10, 30, 10}, "Lumbrel"},
        {{10, 10, 30, 30}, "Quirestand"}, {{10, 5, 30, 30}, "Quirestand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.offsets_s));
        for (std::size_t i = 0; i < all_.size(); ++i) {
            fs::remove(fs_path(all_[i]));
            if (c.offsets_s[i] < 0) continue;
            write_bytes(all_[i], marker_file(kCandidateNames[i]));
            set_time(all_[i], t0_ + std::chrono::seconds(c.offsets_s[i]));
        }
        EXPECT_EQ(loaded_from(), c.expected);
    }
}

TEST_F(SettingsLoad, UnusableCandidatesFallThroughToTheNextNewest) {
    // The two newest candidates are spoiled the same way; the third newest
    // (Quirestand) is sound and must be the one read.
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
    };
    auto with_bytes = [](std::string bytes) {
        // `bytes` is captured by value, so the returned spoiler still holds it after `with_bytes`
        // has returned.
        return [bytes](const QString& path) { write_bytes(path, bytes); };
    };
    // Each way of spoiling is applied to two files, to show that the loader keeps falling through
    // past more than one unusable candidate, including a folder where a file is expected.
    const Case cases[] = {
        {"byte-order mark", with_bytes("\xEF\xBB\xBF" + marker_file("spoiled"))},
        {"top-level list", with_bytes("[" + marker_file("spoiled") + "]")},
        {"invalid UTF-8", with_bytes("{\"from\": \"spoiled \xFF\"}")},
        {"bad JSON", with_bytes("{\"from\": \"spoiled\",}")},
        {"empty file", with_bytes("")},
        {"folder in place of the file",
         [](const QString& path) { fs::create_directories(fs_path(path)); }},
    };
    // Newest first: Binderwell, Lumbrel, Quirestand, Sheafbin.
    const int order_s[] = {30, 10, 20, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < all_.size(); ++i) {
            // `remove_all` clears a folder left by the folder case as well as a plain file.
            fs::remove_all(fs_path(all_[i]));
            // Indices 3 and 0 are Binderwell and Lumbrel, the two newest under `order_s` (40 and
            // 30 seconds).
            if (i == 3 || i == 0) {
                c.spoil(all_[i]);
            } else {
                write_bytes(all_[i], marker_file(kCandidateNames[i]));
            }
            // This also sets a spoiled folder's time, so the folder still ranks as one of the
            // newest candidates.
            set_time(all_[i], t0_ + std::chrono::seconds(order_s[i]));
        }
        EXPECT_EQ(loaded_from(), "Quirestand");

        // With every candidate spoiled the record is empty.
        for (std::size_t i : {1u, 2u}) {
            // The file is removed first, since `create_directories` fails when a regular file
            // already stands at the path.
            fs::remove_all(fs_path(all_[i]));
            c.spoil(all_[i]);
        }
        // When no candidate can be used, `load_settings` returns an empty object rather than
        // failing.
        const SettingsRecord record = load_settings(paths_);
        EXPECT_TRUE(record.is_object());
        EXPECT_TRUE(record.empty());
    }
}

// ----------------------------------------------------------------- formatting

TEST(SettingsFormat, ExactBytes) {
    struct Case {
        const char* name;
        SettingsRecord record;
        std::string expected;
    };
    const Case cases[] = {
        {"texts, paths and empty containers",
         record_of(R"({"label":"Área","path":"C:\\Docs","x":[],"y":{},"emoji":"😀"})"),
         crlf({
             R"({)",
             R"(  "label": "\u00c1rea",)",
             R"(  "path": "C:\\Docs",)",
             R"(  "x": [],)",
             R"(  "y": {},)",
             R"(  "emoji": "\ud83d\ude00")",
             R"(})",
         })},
        {"empty record", SettingsRecord::object(), "{}"},
        {"nesting, numbers and members in record order",
         record_of(R"({"zoom":1.5,"page":-3,"big":18446744073709551615,"on":true,"off":false,)"
                   R"("none":null,"recent":["a.pdf",{"p":2,"q":[1,[]]}],"z":{"k":"v"}})"),
         crlf({
             R"({)",
             R"(  "zoom": 1.5,)",
             R"(  "page": -3,)",
             R"(  "big": 18446744073709551615,)",
             R"(  "on": true,)",
             R"(  "off": false,)",
             R"(  "none": null,)",
             R"(  "recent": [)",
             R"(    "a.pdf",)",
             R"(    {)",
             R"(      "p": 2,)",
             R"(      "q": [)",
             R"(        1,)",
             R"(        [])",
             R"(      ])",
             R"(    })",
             R"(  ],)",
             R"(  "z": {)",
             R"(    "k": "v")",
             R"(  })",
             R"(})",
         })},
        {"quotes, control characters and keys needing escapes",
         record_of(R"({"say \"hi\"":"a\"b\\c/d","ctl":"\t\n\r\b\f\u0001\u001f\u007f",)"
                   R"("\u00e9t\u00e9":"\uffff\u0800"})"),
         crlf({
             R"({)",
             R"(  "say \"hi\"": "a\"b\\c/d",)",
             R"(  "ctl": "\t\n\r\b\f\u0001\u001f\u007f",)",
             R"(  "\u00e9t\u00e9": "\uffff\u0800")",
             R"(})",
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = format_settings(c.record);
        EXPECT_EQ(bytes, c.expected);
        // Every byte is below 0x80, so the output is pure ASCII whatever text the record holds.
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
    }

    // Text that is not valid UTF-8 (set by code, never read from a file) is
    // written as U+FFFD instead of failing.
    SettingsRecord bad = SettingsRecord::object();
    // This value is set in code, since `parse_settings` would refuse such bytes in a file.
    bad["t"] = std::string("a\xFF") + "b";
    // Only the invalid byte is replaced; the valid bytes on either side stay as they are.
    EXPECT_EQ(format_settings(bad), crlf({"{", R"(  "t": "a\ufffdb")", "}"}));
}

// -------------------------------------------------------------------- saving

class SettingsSave : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base_.isValid());
        paths_ = settings_paths_under(base_.path());
    }

    // Big enough that a write cut short is plainly cut short.
    static SettingsRecord large_record() {
        SettingsRecord record = SettingsRecord::object();
        // 8000 bytes is far beyond the 64-byte file-size limit used by the failure tests, so those
        // writes are always cut part-way.
        record["last_open_dir"] = std::string(8000, 'n');
        record["after"] = true;
        return record;
    }

    QTemporaryDir base_;
    SettingsPaths paths_;
};

TEST_F(SettingsSave, KeepsUnknownKeysAndTheirOrder) {
    // Written on one line with single spaces, unlike the saved format, so the expected bytes show
    // the file was re-formatted and not copied.
    write_bytes(paths_.path,
                "{\"window\": {\"w\": 800, \"h\": 600}, \"last_open_dir\": \"/old\", "
                "\"from_a_newer_version\": [1, \"two\", null], \"also_unknown\": 0.25}");
    SettingsRecord record = load_settings(paths_);
    // An existing key keeps its position when its value changes.
    record["last_open_dir"] = "/new/d\xC3\xADr";
    // A new key goes after all existing members.
    record["added_later"] = false;
    ASSERT_TRUE(save_settings(paths_, record));

    EXPECT_EQ(read_bytes(paths_.path), crlf({
                                           R"({)",
                                           R"(  "window": {)",
                                           R"(    "w": 800,)",
                                           R"(    "h": 600)",
                                           R"(  },)",
                                           R"(  "last_open_dir": "/new/d\u00edr",)",
                                           R"(  "from_a_newer_version": [)",
                                           R"(    1,)",
                                           R"(    "two",)",
                                           R"(    null)",
                                           R"(  ],)",
                                           R"(  "also_unknown": 0.25,)",
                                           R"(  "added_later": false)",
                                           R"(})",
                                       }));
}

TEST_F(SettingsSave, RoundTripGivesTheSameRecord) {
    // The record covers the edges of round-tripping: keys out of sorted order, an empty key,
    // escapes and a control character, tiny and extreme integers, and empty containers.
    const SettingsRecord record =
        record_of(R"({"z":"last key first","label":"Área \"q\" C:\\Docs 😀 \u0007","zoom":0.1,)"
                  R"("tiny":1e-300,"neg":-9223372036854775808,"max":18446744073709551615,)"
                  R"("flags":[true,false,null],"empty_list":[],"empty_map":{},)"
                  R"("nested":{"b":{"a":[{"y":1,"x":2}]}},"":"empty key"})");
    ASSERT_TRUE(save_settings(paths_, record));
    const SettingsRecord loaded = load_settings(paths_);
    EXPECT_EQ(loaded, record);
    EXPECT_EQ(loaded.dump(), record.dump());  // member order too
}

TEST_F(SettingsSave, CreatesTheFolderAndReplacesTheFileInOneStep) {
    // The folders do not exist yet, several levels deep.
    const SettingsPaths deep = settings_paths_under(base_.path() + "/a/b");
    const SettingsRecord first = record_of(R"({"from":"first","n":1})");
    // The save has to create every missing folder down to `deep.dir`.
    ASSERT_TRUE(save_settings(deep, first));
    EXPECT_EQ(read_bytes(deep.path), format_settings(first));
    // Only settings.json is present, so no temporary file was left behind.
    EXPECT_EQ(entries_of(deep.dir), std::vector<std::string>{"settings.json"});

    // A second name for the old file: writing in place would change what it
    // shows; replacing the file leaves it alone.
    const QString keep = deep.dir + "/keep.json";
    // Both names now refer to one file on disk.
    fs::create_hard_link(fs_path(deep.path), fs_path(keep));
    const SettingsRecord second = record_of(R"({"from":"second","n":[2,2]})");
    ASSERT_TRUE(save_settings(deep, second));
    EXPECT_EQ(read_bytes(deep.path), format_settings(second));
    // The other name still shows the first bytes, so the save wrote a new file and put it in place
    // instead of rewriting the old one.
    EXPECT_EQ(read_bytes(keep), format_settings(first));
    // A link count of 1 means settings.json is now a file of its own, no longer shared with
    // keep.json.
    EXPECT_EQ(fs::hard_link_count(fs_path(deep.path)), 1u);
    // No temporary file is left beside it.
    EXPECT_EQ(entries_of(deep.dir), (std::vector<std::string>{"keep.json", "settings.json"}));
}

// A file that does not read as settings is the user's all the same (one
// typing mistake in a hand-edited path): it is kept, byte for byte, as
// settings.json.bad before the new file takes its place.
TEST_F(SettingsSave, KeepsAFileThatDoesNotReadAsSettings) {
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    };
    // Every case except the last fails to read as settings. The first one fails because single
    // backslashes make escapes that JSON does not allow.
    const Case cases[] = {
        {"single backslashes",
         "{\r\n  \"destinations\": [{\"label\": \"Tax\", \"path\": "
         "\"C:\\Users\\ana\\Tax\"}]\r\n}",
         true},
        {"cut off", "{\"destinations\": [", true},
        {"a byte-order mark", "\xEF\xBB\xBF{\"geometry\": \"800x600\"}", true},
        {"a list", "[1, 2]", true},
        {"not UTF-8", "{\"label\": \"\xC1rea\"}", true},
        {"empty", "", true},
        {"good settings", "{\"geometry\": \"800x600\"}", false},
    };
    const QString bad = paths_.path + ".bad";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older .bad file is written first, so the test can tell whether a save replaced it or
        // left it alone.
        write_bytes(bad, "an older damaged file");
        write_bytes(paths_.path, c.bytes);
        const SettingsRecord record = record_of(R"({"from":"new"})");
        ASSERT_TRUE(save_settings(paths_, record));
        EXPECT_EQ(read_bytes(paths_.path), format_settings(record));
        // A damaged settings.json overwrites the old .bad file. A readable one leaves the old .bad
        // untouched.
        EXPECT_EQ(read_bytes(bad), c.kept ? c.bytes : std::string("an older damaged file"));
        // Exactly two entries, so no temporary file is left.
        EXPECT_EQ(entries_of(paths_.dir),
                  (std::vector<std::string>{"settings.json", "settings.json.bad"}));
        // The next save finds its own file and keeps the damaged one.
        ASSERT_TRUE(save_settings(paths_, record));
        // The second save finds a readable settings.json, so the .bad file stays as it was.
        EXPECT_EQ(read_bytes(bad), c.kept ? c.bytes : std::string("an older damaged file"));
    }
}

TEST_F(SettingsSave, FailureLeavesTheOldFileWhole) {
    const SettingsRecord old_record = record_of(R"({"from":"old","keep":"me"})");
    const std::string old_bytes = format_settings(old_record);

    // Each case makes the save fail a different way and checks what is left.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool()> save;
        std::function<void()> check;
    };
    // Every case saves a record far larger than the 64-byte limit used in the third case.
    const auto plain_save = [this] { return save_settings(paths_, large_record()); };
    // Each check removes what its case set up, so the next case starts from an empty base. In the
    // first case, a regular file named Corvantle blocks the folder path. In the second,
    // settings.json is a folder with something inside, so the new file cannot replace it. In the
    // third, a file-size limit cuts the write short.
    const Case cases[] = {
        {"the settings folder cannot be made (a file is in the way)",
         [this] { write_bytes(base_.path() + "/Corvantle", "not a folder"); }, plain_save,
         [this] {
             // The file that blocked the folder is left as it was.
             EXPECT_EQ(read_bytes(base_.path() + "/Corvantle"), "not a folder");
             fs::remove(fs_path(base_.path() + "/Corvantle"));
         }},
        {"a folder stands where the file goes",
         [this] { fs::create_directories(fs_path(paths_.path + "/inner")); }, plain_save,
         [this] {
             EXPECT_TRUE(fs::is_directory(fs_path(paths_.path + "/inner")));
             // No temporary file is left beside the folder that blocked the save.
             EXPECT_EQ(entries_of(paths_.dir), std::vector<std::string>{"settings.json"});
             fs::remove_all(fs_path(paths_.dir));
         }},
        {"the disk refuses the bytes half-way",
         [this, &old_bytes] { write_bytes(paths_.path, old_bytes); },
         [this] {
             // A file-size limit makes the write stop after a few bytes.
             rlimit saved{};
             getrlimit(RLIMIT_FSIZE, &saved);
             rlimit small = saved;
             small.rlim_cur = 64;
             // SIGXFSZ is ignored before the limit is lowered, so going over the limit makes the
             // write fail with an error instead of ending the test process.
             const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
             setrlimit(RLIMIT_FSIZE, &small);
             const bool saved_ok = save_settings(paths_, large_record());
             // The limit is raised before the handler is restored, so the process is never left
             // with the default action while the small limit still holds.
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, old_handler);
             return saved_ok;
         },
         [this, &old_bytes] {
             // The old bytes survive the cut write unchanged, and no partial temporary file
             // remains.
             EXPECT_EQ(read_bytes(paths_.path), old_bytes);
             EXPECT_EQ(entries_of(paths_.dir), std::vector<std::string>{"settings.json"});
             fs::remove_all(fs_path(paths_.dir));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own obstacle, the save must report failure, and then the check
        // looks at what is left and clears it.
        c.arrange();
        EXPECT_FALSE(c.save());
        c.check();
    }
}

// Runs `body` in a child process and gives its wait status.
int run_in_child(const std::function<int()>& body) {
    // The child runs `body` and leaves through `_exit`, so it skips atexit handlers and static
    // destructors that belong to the parent's test run. The returned status is raw and is read
    // with the W* macros.
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(SettingsSave, ReadOnlyFolderRefusesTheSaveEvenThoughTheFileIsWritable) {
    const SettingsRecord old_record = record_of(R"({"from":"old"})");
    // The first save runs with normal permissions so that there is an old file to protect.
    ASSERT_TRUE(save_settings(paths_, old_record));
    const std::string old_bytes = read_bytes(paths_.path);

    // The file itself may be written in place, but the folder takes no new
    // file: only writing in place could succeed, and that must not happen.
    using fs::perms;
    // Other users get read and search access on the base, so the child can still reach the folder
    // after dropping root.
    fs::permissions(fs_path(base_.path()), perms::owner_all | perms::group_read |
                                               perms::group_exec | perms::others_read |
                                               perms::others_exec);
    // The file is writable by everyone, so after dropping privileges only the folder can stop the
    // save.
    fs::permissions(fs_path(paths_.path), perms::owner_read | perms::owner_write |
                                              perms::group_read | perms::group_write |
                                              perms::others_read | perms::others_write);
    // Without write access to the folder, no new file can be created or renamed into it.
    fs::permissions(fs_path(paths_.dir), perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read |
                                             perms::others_exec);

    // The child's exit codes say why it stopped, so the parent can tell a refused save from a
    // setup problem.
    enum : int { kSaved = 0, kRefused = 1, kFileNotWritable = 2, kCannotDropRoot = 3 };
    const int status = run_in_child([this] {
        // The superuser writes anywhere; become an ordinary user first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return +kCannotDropRoot;
        // Confirms the file itself is writable for this user, so a refusal can only come from the
        // read-only folder.
        if (access(QFile::encodeName(paths_.path).constData(), W_OK) != 0) {
            return +kFileNotWritable;
        }
        return save_settings(paths_, large_record()) ? +kSaved : +kRefused;
    });
    // Write access is restored before any `ASSERT` can return early, so `QTemporaryDir` can still
    // remove the folder.
    fs::permissions(fs_path(paths_.dir), perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    // If the child could not drop root, the save would say nothing about permissions, so the test
    // is skipped.
    if (WEXITSTATUS(status) == kCannotDropRoot) GTEST_SKIP() << "cannot drop root privileges";
    EXPECT_EQ(WEXITSTATUS(status), kRefused);
    EXPECT_EQ(read_bytes(paths_.path), old_bytes);
    // The refused save left neither new bytes nor a temporary file.
    EXPECT_EQ(entries_of(paths_.dir), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsSave, CrashDuringTheWriteLeavesTheOldFileWhole) {
    const SettingsRecord old_record = record_of(R"({"from":"old","keep":"me"})");
    ASSERT_TRUE(save_settings(paths_, old_record));
    const std::string old_bytes = read_bytes(paths_.path);

    // The child is killed by the system part-way through writing.
    const int status = run_in_child([this] {
        rlimit none{0, 0};
        // The killed child leaves no core file.
        setrlimit(RLIMIT_CORE, &none);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 64;
        // Only the soft limit is lowered, to 64 bytes, well below the size of the large record.
        setrlimit(RLIMIT_FSIZE, &small);
        // With the default action, going over the limit terminates the child in the middle of the
        // write.
        std::signal(SIGXFSZ, SIG_DFL);
        return save_settings(paths_, large_record()) ? 0 : 1;
    });
    // The child must have been killed, not have returned from `save_settings`.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(read_bytes(paths_.path), old_bytes);
    // The old file is still whole and still loads as the old record after the crash.
    EXPECT_EQ(load_settings(paths_), old_record);
}

// -------------------------------------------------------------------- values

TEST(SettingsValues, IsSetOnlyForTruthyValues) {
    const SettingsRecord record = record_of(
        R"({"null":null,"false":false,"zero":0,"zero_float":0.0,"neg_zero":-0.0,"empty_text":"",)"
        R"("empty_list":[],"empty_map":{},"true":true,"one":1,"minus":-1,"half":0.5,)"
        R"("big":18446744073709551615,"text":"x","text_zero":"0","text_false":"false",)"
        R"("list":[0],"map":{"k":null}})");
    struct Case {
        const char* key;
        bool set;
    };
    // Null, false, numeric zero (-0.0 included), empty text, empty lists, empty maps and absent
    // keys all count as unset. Text such as "0" or "false" counts as set, and so do [0] and a map
    // holding null, because only the value itself is tested, not what it contains.
    const Case cases[] = {
        {"absent", false},     {"null", false},     {"false", false},      {"zero", false},
        {"zero_float", false}, {"neg_zero", false}, {"empty_text", false}, {"empty_list", false},
        {"empty_map", false},  {"true", true},      {"one", true},         {"minus", true},
        {"half", true},        {"big", true},       {"text", true},        {"text_zero", true},
        {"text_false", true},  {"list", true},      {"map", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setting_is_set(record, c.key), c.set) << c.key;
    }
    // A record that is not an object is never set, even for a key that could index it.
    EXPECT_FALSE(setting_is_set(SettingsRecord::array({1}), "0"));
}

TEST(SettingsValues, TextOnlyForNonEmptyStrings) {
    const SettingsRecord record =
        record_of(R"({"dir":"/home/ana/Área","win":"C:\\Docs","empty":"","number":5,"flag":true,)"
                  R"("null":null,"list":["a"],"map":{"a":"b"}})");
    struct Case {
        const char* key;
        QString expected;
    };
    // Only non-empty text gives a value. Every other kind of value, and any missing key, gives a
    // null `QString`.
    const Case cases[] = {
        {"dir", QString::fromUtf8("/home/ana/\xC3\x81rea")},
        {"win", "C:\\Docs"},
        {"empty", QString()},
        {"number", QString()},
        {"flag", QString()},
        {"null", QString()},
        {"list", QString()},
        {"map", QString()},
        {"absent", QString()},
    };
    for (const Case& c : cases) {
        const QString text = setting_text(record, c.key);
        EXPECT_EQ(text, c.expected) << c.key;
        // `QString` compares null and empty as equal, so `isNull` is checked separately to require
        // a null result.
        EXPECT_EQ(text.isNull(), c.expected.isNull()) << c.key;
    }
}

}  // namespace
}  // namespace lumbrel

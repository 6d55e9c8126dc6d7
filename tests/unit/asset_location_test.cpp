// Where the program finds its own files: beside it (the build tree), or in
// an installation's data folder found from the program's own folder.
#include "app/asset_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumbrel::find_asset_dir;

// Creates an empty file at `name` under `dir`, making any missing folders first, so names like
// "assets/wordmark.png" land in a subfolder; the ASSERT only ends this helper, not the test.
void put(const QString& dir, const char* name) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// One folder layout, built before the search runs; `expect_installed` says whether the data folder
// or the program's folder must be returned.
struct Case {
    const char* name;
    std::vector<const char*> beside;     // files beside the program
    std::vector<const char*> installed;  // files in PREFIX/share/corvantle-lumbrel
    bool expect_installed;
};

class AssetLocation : public ::testing::TestWithParam<Case> {};

// The data folder is given relative to the program's folder, so "../share/corvantle-lumbrel" from
// PREFIX/bin resolves to `data`. Across the cases, one file beside the program is enough to pick
// the program's folder, one installed file is enough to pick the data folder, and with no files
// anywhere the program's folder is still returned.
TEST_P(AssetLocation, PrefersTheProgramsFolderThenTheDataFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString data = prefix.filePath(QStringLiteral("share/corvantle-lumbrel"));
    QDir().mkpath(bin);
    for (const char* name : GetParam().beside) put(bin, name);
    for (const char* name : GetParam().installed) put(data, name);

    const QString found = find_asset_dir(bin, QStringLiteral("../share/corvantle-lumbrel"));
    EXPECT_EQ(found, GetParam().expect_installed ? data : bin);
}

// The last argument names each instance after its case, so a failure reads as, for example,
// Layouts/AssetLocation.PrefersTheProgramsFolderThenTheDataFolder/installed.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AssetLocation,
    ::testing::Values(
        Case{"build_tree", {"pdfviewer.ico", "assets/wordmark.png"}, {}, false},
        Case{"installed", {}, {"pdfviewer.ico", "assets/wordmark.png", "assets/mascot.png"}, true},
        Case{"beside_wins_over_installed", {"assets/mascot.png"}, {"pdfviewer.ico"}, false},
        Case{"one_installed_file_is_enough", {}, {"assets/wordmark.png"}, true},
        Case{"nowhere_falls_back_to_the_programs_folder", {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The Windows font families: found in the fonts folder named by WINDIR,
// offered only when all four faces are there and load, and their PDF font
// names. The test folders hold real TrueType files from Debian's
// metric-compatible families under the Windows file names.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <optional>

#include "markup/fonts.h"

namespace lumbrel {
namespace {

// The tests read real font files from these system folders, so those packages must be installed
// for FakeWindows to copy anything.
const char* const LIBERATION = "/usr/share/fonts/truetype/liberation2/";
const char* const CARLITO = "/usr/share/fonts/truetype/crosextra/";

// One row of the copy table: a source file and the Windows file name it is copied under.
struct FontCopy {
    const char* source;  // under LIBERATION or CARLITO
    const char* windows_name;
    // When true, the source is taken from the CARLITO folder; otherwise it comes from LIBERATION.
    bool carlito;
};

// The eight Windows files, in WIN_FONTS order.
const std::array<FontCopy, 8> WINDOWS_FILES = {{
    {"LiberationSans-Regular.ttf", "arial.ttf", false},
    {"LiberationSans-Bold.ttf", "arialbd.ttf", false},
    {"LiberationSans-Italic.ttf", "ariali.ttf", false},
    {"LiberationSans-BoldItalic.ttf", "arialbi.ttf", false},
    {"Carlito-Regular.ttf", "calibri.ttf", true},
    {"Carlito-Bold.ttf", "calibrib.ttf", true},
    {"Carlito-Italic.ttf", "calibrii.ttf", true},
    {"Carlito-BoldItalic.ttf", "calibriz.ttf", true},
}};

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedEnv {
  public:
    // The old value is kept only if the variable was set. An unset variable is therefore restored
    // as unset rather than as empty text. A nullopt value unsets the variable for the object's
    // life.
    ScopedEnv(const char* name, const std::optional<QString>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qEnvironmentVariable(name);
        if (value) {
            qputenv(name, value->toLocal8Bit());
        } else {
            qunsetenv(name);
        }
    }
    // Restores in the destructor, so an ASSERT that leaves the test early still puts the
    // environment back.
    ~ScopedEnv() {
        if (old_) {
            qputenv(name_, old_->toLocal8Bit());
        } else {
            qunsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object. String literals do.
    const char* name_;
    // Empty when the variable was unset before construction.
    std::optional<QString> old_;
};

// A Windows folder with a Fonts folder holding the named Windows files.
class FakeWindows {
  public:
    // The Fonts subfolder is created before any copy, because QFile::copy does not create missing
    // folders. The temporary folder and its contents are removed when the object is destroyed.
    explicit FakeWindows(const QStringList& windows_names) {
        QDir(dir_.path()).mkpath(QStringLiteral("Fonts"));
        for (const QString& name : windows_names) add(name);
    }

    // A name missing from WINDOWS_FILES copies nothing and raises no failure. QFile::copy will not
    // overwrite, so adding a file that is already present fails the assertion. ASSERT_TRUE here
    // leaves only this function; the test keeps running, marked as failed.
    void add(const QString& windows_name) {
        for (const FontCopy& copy : WINDOWS_FILES) {
            if (windows_name != QLatin1String(copy.windows_name)) continue;
            const QString from = QString::fromLatin1(copy.carlito ? CARLITO : LIBERATION) +
                                 QLatin1String(copy.source);
            ASSERT_TRUE(QFile::copy(from, fonts_path(windows_name))) << from.toStdString();
        }
    }

    // The file exists under the Windows name but cannot load as a font. WriteOnly truncates, and
    // the target must not already hold a copied font.
    void write_garbage(const QString& windows_name) {
        QFile file(fonts_path(windows_name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a TrueType font at all, only some words");
    }

    QString path() const { return dir_.path(); }
    // Gives the path whether or not the file exists, so tests can compare it with registered
    // paths.
    QString fonts_path(const QString& name) const {
        return QDir(dir_.path()).filePath(QStringLiteral("Fonts/") + name);
    }

  private:
    QTemporaryDir dir_;
};

// Returns a slice of the Windows names in table order. std::array's operator[] is unchecked, so
// first + count must not pass 8. names(0, 4) is the first family's four faces and names(4, 4) the
// second's.
QStringList names(int first, int count) {
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out.append(QLatin1String(WINDOWS_FILES[i].windows_name));
    return out;
}

// The three families offered with no Windows fonts at all. The expected lists append Windows
// families in table order.
const QStringList BUILT_IN = {QStringLiteral("Helvetica"), QStringLiteral("Times"),
                              QStringLiteral("Courier")};
const QStringList WITH_ARIAL = BUILT_IN + QStringList{QStringLiteral("Arial")};
const QStringList WITH_BOTH = WITH_ARIAL + QStringList{QStringLiteral("Calibri")};

TEST(MarkupFonts, FontsFolderFollowsWindir) {
    {
        ScopedEnv windir("WINDIR", QStringLiteral("/somewhere/Win"));
        // cleanPath evens out the separators joined to WINDIR before comparing.
        EXPECT_EQ(QDir::cleanPath(windows_fonts_folder()), QStringLiteral("/somewhere/Win/Fonts"));
    }
    {
        // With WINDIR unset, the folder falls back to a fixed path under C:\Windows.
        ScopedEnv windir("WINDIR", std::nullopt);
        const QString folder = windows_fonts_folder();
        EXPECT_TRUE(folder.startsWith(QStringLiteral("C:\\Windows"))) << folder.toStdString();
        EXPECT_TRUE(folder.endsWith(QStringLiteral("Fonts"))) << folder.toStdString();
    }
}

TEST(MarkupFonts, FamilyWithAFileMissingIsLeftOut) {
    // Seven of the eight files are present: the whole first family and three faces of the second.
    FakeWindows windows(names(0, 4) + names(4, 3));  // calibriz.ttf missing
    ScopedEnv windir("WINDIR", windows.path());
    FontRegistry fonts;
    register_windows_fonts(fonts);
    EXPECT_EQ(available_fonts(fonts), WITH_ARIAL);
    // One file short keeps the second family out of windows_families entirely, not just out of the
    // offered list.
    ASSERT_EQ(fonts.windows_families.size(), 1u);
    const TrueTypeFamily& arial = fonts.windows_families[0];
    EXPECT_EQ(arial.names,
              (std::array<QString, 4>{QStringLiteral("Arial"), QStringLiteral("Arial-Bold"),
                                      QStringLiteral("Arial-Italic"),
                                      QStringLiteral("Arial-BoldItalic")}));
    // files[3] is the bold italic face, matching the fourth PDF name above.
    EXPECT_EQ(QDir::cleanPath(arial.files[3]), QDir::cleanPath(windows.fonts_path("arialbi.ttf")));

    // Running again tries only the families not yet entered.
    windows.add(QStringLiteral("calibriz.ttf"));
    // The second call enters only the now-complete second family. The count goes to 2, not 3, so
    // the first family is not added twice.
    register_windows_fonts(fonts);
    EXPECT_EQ(available_fonts(fonts), WITH_BOTH);
    EXPECT_EQ(fonts.windows_families.size(), 2u);
}

TEST(MarkupFonts, OrderFollowsTheWindowsListNotTheFolder) {
    // Only the second family's files exist at first.
    FakeWindows windows(names(4, 4));
    ScopedEnv windir("WINDIR", windows.path());
    FontRegistry fonts;
    register_windows_fonts(fonts);
    EXPECT_EQ(available_fonts(fonts), BUILT_IN + QStringList{QStringLiteral("Calibri")});
    // The first family's four files are added one at a time.
    for (int i = 0; i < 4; ++i) windows.add(names(i, 1).front());
    register_windows_fonts(fonts);
    // Arial comes first in the list, although it registered later.
    EXPECT_EQ(available_fonts(fonts), WITH_BOTH);
}

TEST(MarkupFonts, FileThatDoesNotLoadKeepsItsFamilyOut) {
    // All eight file names will exist, but one face of the first family is unreadable.
    FakeWindows windows(names(0, 3) + names(4, 4));
    windows.write_garbage(QStringLiteral("arialbi.ttf"));
    ScopedEnv windir("WINDIR", windows.path());
    FontRegistry fonts;
    register_windows_fonts(fonts);
    // A file that is present but fails to load keeps its whole family out, just as a missing file
    // does.
    EXPECT_EQ(available_fonts(fonts), BUILT_IN + QStringList{QStringLiteral("Calibri")});
}

TEST(MarkupFonts, NoFontsFolderOffersTheBuiltInFamilies) {
    QTemporaryDir empty;
    // WINDIR points at a folder with no Fonts subfolder. Registration then adds nothing and raises
    // no error.
    ScopedEnv windir("WINDIR", empty.path());
    FontRegistry fonts;
    register_windows_fonts(fonts);
    EXPECT_TRUE(fonts.windows_families.empty());
    EXPECT_EQ(available_fonts(fonts), BUILT_IN);
}

TEST(MarkupFonts, PdfFontNames) {
    FakeWindows windows(names(4, 4));
    ScopedEnv windir("WINDIR", windows.path());
    FontRegistry with_calibri;
    register_windows_fonts(with_calibri);
    // A registry with no Windows family, to compare each name against.
    const FontRegistry none;

    struct Case {
        const char* family;
        bool bold;
        bool italic;
        const char* unregistered;  // no Windows family registered
        const char* registered;    // Calibri registered
    };
    // Standard families map by name. Helvetica and Courier use Oblique; Times uses Italic, and
    // Roman when plain. "Times New Roman" and "Courier New" map onto them. Unknown or empty
    // families fall back to Helvetica. A registered family, and its "Light" variant, take the
    // registered face names. Matching is case-sensitive, and an unregistered family falls back.
    const Case cases[] = {
        {"Helvetica", false, false, "Helvetica", "Helvetica"},
        {"Helvetica", true, false, "Helvetica-Bold", "Helvetica-Bold"},
        {"Helvetica", false, true, "Helvetica-Oblique", "Helvetica-Oblique"},
        {"Helvetica", true, true, "Helvetica-BoldOblique", "Helvetica-BoldOblique"},
        {"Times", false, false, "Times-Roman", "Times-Roman"},
        {"Times New Roman", true, true, "Times-BoldItalic", "Times-BoldItalic"},
        {"Times", false, true, "Times-Italic", "Times-Italic"},
        {"Courier", false, false, "Courier", "Courier"},
        {"Courier New", false, true, "Courier-Oblique", "Courier-Oblique"},
        {"Courier", true, true, "Courier-BoldOblique", "Courier-BoldOblique"},
        {"Segoe UI", false, false, "Helvetica", "Helvetica"},
        {"", false, true, "Helvetica-Oblique", "Helvetica-Oblique"},
        {"", false, false, "Helvetica", "Helvetica"},
        {"Calibri", true, false, "Helvetica-Bold", "Calibri-Bold"},
        {"Calibri", false, false, "Helvetica", "Calibri"},
        {"Calibri", false, true, "Helvetica-Oblique", "Calibri-Italic"},
        {"Calibri Light", true, true, "Helvetica-BoldOblique", "Calibri-BoldItalic"},
        {"calibri", true, false, "Helvetica-Bold", "Helvetica-Bold"},  // names are exact
        {"Arial", true, false, "Helvetica-Bold", "Helvetica-Bold"},    // not registered here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        const QString family = QString::fromLatin1(c.family);
        EXPECT_EQ(pdf_font_name(none, family, c.bold, c.italic), QLatin1String(c.unregistered));
        EXPECT_EQ(pdf_font_name(with_calibri, family, c.bold, c.italic),
                  QLatin1String(c.registered));
    }
    // Called without the style arguments, it gives the plain face, the same as the bold = false,
    // italic = false row.
    EXPECT_EQ(pdf_font_name(none, QStringLiteral("Times")), QStringLiteral("Times-Roman"));

    // The registered names lead back to their files; standard names do not.
    EXPECT_EQ(QDir::cleanPath(*with_calibri.font_file(QStringLiteral("Calibri-Bold"))),
              QDir::cleanPath(windows.fonts_path("calibrib.ttf")));
    EXPECT_FALSE(with_calibri.font_file(QStringLiteral("Helvetica-Bold")));
}

TEST(MarkupFonts, FallbackFamilyNeedsItsRegularFace) {
    FontRegistry fonts;
    QTemporaryDir empty;
    // A family whose regular file is missing is refused, and false is returned.
    EXPECT_FALSE(
        add_fallback_family(fonts, QStringLiteral("Nothing"),
                            {empty.filePath("none.ttf"), QString(), QString(), QString()}));
    const QString regular = QString::fromLatin1(LIBERATION) + "LiberationSerif-Regular.ttf";
    const QString bold = QString::fromLatin1(LIBERATION) + "LiberationSerif-Bold.ttf";
    // The italic file is missing and the bold italic path is empty. Both then take the regular
    // file, while the existing bold file is kept.
    ASSERT_TRUE(add_fallback_family(fonts, QStringLiteral("Serif"),
                                    {regular, bold, empty.filePath("gone.ttf"), QString()}));
    ASSERT_EQ(fonts.fallback_families.size(), 1u);
    EXPECT_EQ(fonts.fallback_families[0].files,
              (std::array<QString, 4>{regular, bold, regular, regular}));
    // Fallback families are never offered in the font box.
    EXPECT_EQ(available_fonts(fonts), BUILT_IN);
}

}  // namespace
}  // namespace lumbrel

/*
 * Builds the font registry at start-up and answers lookups in it. register_windows_fonts walks
 * WIN_FONTS in the Windows fonts folder and keeps a family only when all four face files exist and
 * libharu loads each one. add_fallback_family does the same for one fallback family, and
 * register_fallback_fonts uses it for DejaVu Sans; there a missing face borrows the regular file.
 * Every entered face is named as the family plus a suffix in face_index order. The query functions
 * search the registry in order, and pdf_font_name falls back to the standard PDF fonts when no
 * registered family matches.
 */
#include "markup/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "markup/constants.h"
#include "markup/pdf_text.h"

namespace lumbrel {

namespace {

// Indexed by face_index, so the family name plus suffix 3 gives names like "Arial-BoldItalic".
constexpr std::array<const char*, 4> FACE_SUFFIXES = {"", "-Bold", "-Italic", "-BoldItalic"};

// Where Debian and most Linux systems keep DejaVu Sans.
constexpr const char* DEJAVU_FOLDER = "/usr/share/fonts/truetype/dejavu";
// Same face order as FACE_SUFFIXES; the Oblique files serve as the italic faces.
constexpr std::array<const char*, 4> DEJAVU_FILES = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                                     "DejaVuSans-Oblique.ttf",
                                                     "DejaVuSans-BoldOblique.ttf"};

// Whether libharu loads every file as an embeddable TrueType font. Each file
// goes into a scratch document of its own, so that two files claiming the
// same font name cannot hide one another.
bool libharu_loads(const std::array<QString, 4>& files) {
    for (const QString& file : files) {
        HpdfDocument doc;
        // A scratch document that cannot be made counts as a failure.
        if (!doc) return false;
        const QByteArray path = QFile::encodeName(file);
        const char* name = HPDF_LoadTTFontFromFile(doc.get(), path.constData(), HPDF_TRUE);
        // A null name or any error left on the document fails the whole family, and the loop stops
        // at the first file that fails.
        if (!name || doc.error() != 0) return false;
    }
    return true;
}

bool is_file(const QString& path) {
    return QFileInfo(path).isFile();
}

QString first_word(const QString& family) {
    const QString trimmed = family.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
    return trimmed.left(end);
}

}  // namespace

const TrueTypeFamily* FontRegistry::windows_family(const QString& family) const {
    for (const TrueTypeFamily& entry : windows_families) {
        // Exact, case-sensitive match; the first hit in registration order wins.
        if (entry.family == family) return &entry;
    }
    return nullptr;
}

std::optional<QString> FontRegistry::font_file(const QString& pdf_font_name) const {
    for (const TrueTypeFamily& entry : windows_families) {
        for (size_t face = 0; face < 4; ++face) {
            // Scans every family and face in order and returns the first name that matches.
            if (entry.names[face] == pdf_font_name) return entry.files[face];
        }
    }
    return std::nullopt;
}

QString windows_fonts_folder() {
    const QString windir = qEnvironmentVariableIsSet("WINDIR") ? qEnvironmentVariable("WINDIR")
                                                               : QStringLiteral("C:\\Windows");
    return QDir(windir).filePath(QStringLiteral("Fonts"));
}

void register_windows_fonts(FontRegistry& fonts) {
    {
        // No drawing library, no TrueType fonts.
        HpdfDocument probe;
        // The probe is scoped so that it is freed before any family is tried.
        if (!probe) return;
    }
    const QDir folder(windows_fonts_folder());
    for (const WindowsFontFamily& candidate : WIN_FONTS) {
        const QString family = QString::fromLatin1(candidate.family);
        // Skipping entered families keeps the registry free of duplicates when this runs again.
        if (fonts.windows_family(family)) continue;
        TrueTypeFamily entry;
        entry.family = family;
        bool complete = true;
        for (size_t face = 0; face < 4; ++face) {
            entry.names[face] = family + QLatin1String(FACE_SUFFIXES[face]);
            entry.files[face] = folder.filePath(QString::fromLatin1(candidate.files[face]));
            // The file-existence test runs before libharu is asked, so families with missing files
            // never reach the costlier load.
            complete = complete && is_file(entry.files[face]);
        }
        if (!complete || !libharu_loads(entry.files)) continue;
        fonts.windows_families.push_back(entry);
    }
}

bool add_fallback_family(FontRegistry& fonts, const QString& family,
                         const std::array<QString, 4>& files) {
    // Only the regular face is required.
    if (files[0].isEmpty() || !is_file(files[0])) return false;
    TrueTypeFamily entry;
    entry.family = family;
    for (size_t face = 0; face < 4; ++face) {
        entry.names[face] = family + QLatin1String(FACE_SUFFIXES[face]);
        // For example, a missing bold file leaves the name "DejaVu Sans-Bold" pointing at the
        // regular file.
        entry.files[face] = !files[face].isEmpty() && is_file(files[face]) ? files[face] : files[0];
    }
    if (!libharu_loads(entry.files)) return false;
    fonts.fallback_families.push_back(entry);
    return true;
}

void register_fallback_fonts(FontRegistry& fonts) {
    const QDir folder(QString::fromLatin1(DEJAVU_FOLDER));
    std::array<QString, 4> files;
    for (size_t face = 0; face < 4; ++face) {
        files[face] = folder.filePath(QString::fromLatin1(DEJAVU_FILES[face]));
    }
    // The result is ignored, so a missing DejaVu leaves the registry unchanged without any
    // message.
    add_fallback_family(fonts, QStringLiteral("DejaVu Sans"), files);
}

QStringList available_fonts(const FontRegistry& fonts) {
    QStringList families;
    for (const char* family : FONT_FAMILIES) families.append(QString::fromLatin1(family));
    for (const WindowsFontFamily& candidate : WIN_FONTS) {
        const QString family = QString::fromLatin1(candidate.family);
        // The families are listed in WIN_FONTS order, not in the order the registry holds them.
        if (fonts.windows_family(family)) families.append(family);
    }
    return families;
}

QString pdf_font_name(const FontRegistry& fonts, const QString& family, bool bold, bool italic) {
    const QString word = first_word(family.isEmpty() ? QString::fromLatin1(DEFAULT_FONT) : family);
    const int face = face_index(bold, italic);
    // A registered Windows family wins over the standard fonts when both match the first word.
    if (const TrueTypeFamily* entry = fonts.windows_family(word)) {
        return entry->names[static_cast<size_t>(face)];
    }
    static constexpr std::array<std::array<const char*, 4>, 3> STANDARD = {{
        {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
        {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
    }};
    size_t row = 0;  // anything unknown counts as Helvetica
    for (size_t i = 0; i < FONT_FAMILIES.size(); ++i) {
        // Row i of STANDARD answers entry i of FONT_FAMILIES; if several entries match, the last
        // one is used.
        if (word == QLatin1String(FONT_FAMILIES[i])) row = i;
    }
    return QString::fromLatin1(STANDARD[row][static_cast<size_t>(face)]);
}

}  // namespace lumbrel

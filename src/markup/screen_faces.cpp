#include "markup/screen_faces.h"

#include <QFontDatabase>
#include <map>
#include <mutex>

namespace lumbrel {

namespace {

struct Twin {
    const char* family;                 // the first word of the PDF family
    std::array<const char*, 4> screen;  // metric-compatible faces, best first
};

// Faces drawn to the same widths as the standard PDF fonts.
constexpr std::array<Twin, 3> STANDARD_TWINS = {{
    {"Helvetica", {"Liberation Sans", "Arimo", "Arial", "Helvetica"}},
    {"Times", {"Liberation Serif", "Tinos", "Times New Roman", "Times"}},
    {"Courier", {"Liberation Mono", "Cousine", "Courier New", "Courier"}},
}};

// Faces that stand in for a registered family when its files do not load.
constexpr std::array<Twin, 2> REGISTERED_TWINS = {{
    {"Arial", {"Liberation Sans", "Arimo", "Arial", "Helvetica"}},
    {"Calibri", {"Carlito", "Calibri", "", ""}},
}};

QStringList twin_families(const Twin& twin) {
    QStringList out;
    for (const char* family : twin.screen)
        if (*family) out.append(QString::fromLatin1(family));
    return out;
}

// The family the application's font database knows a file by, adding the
// file on first use; empty when it does not load. The font database is one
// per process, and so is this record of what was added to it.
QString family_of_file(const QString& file) {
    static std::mutex lock;
    static std::map<QString, QString> added;
    std::lock_guard<std::mutex> hold(lock);
    auto found = added.find(file);
    if (found != added.end()) return found->second;
    QString family;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) family = families.front();
    }
    added[file] = family;
    return family;
}

}  // namespace

QStringList screen_families(const FontRegistry& fonts, const QString& pdf_font_name) {
    const QString base = pdf_font_name.section(QLatin1Char('-'), 0, 0);
    if (const TrueTypeFamily* registered = fonts.windows_family(base)) {
        QStringList families;
        // All four faces, so that bold and italic find their own files.
        QString own;
        for (const QString& file : registered->files) {
            const QString family = family_of_file(file);
            if (own.isEmpty()) own = family;
        }
        if (!own.isEmpty()) families.append(own);
        for (const Twin& twin : REGISTERED_TWINS)
            if (base == QLatin1String(twin.family)) families += twin_families(twin);
        families.append(registered->family);
        families.removeDuplicates();
        return families;
    }
    for (const Twin& twin : STANDARD_TWINS)
        if (base == QLatin1String(twin.family)) return twin_families(twin);
    return twin_families(STANDARD_TWINS[0]);
}

QFont screen_font(const FontRegistry& fonts, const MarkupRecord& note, int pixel_size) {
    QFont font;
    font.setFamilies(
        screen_families(fonts, pdf_font_name(fonts, note.font, note.bold, note.italic)));
    font.setPixelSize(std::max(1, pixel_size));
    font.setBold(note.bold);
    font.setItalic(note.italic);
    font.setUnderline(note.underline);
    font.setKerning(false);
    return font;
}

}  // namespace lumbrel

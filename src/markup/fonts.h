#pragma once
// The font families a note may use, and their PDF font names.
//
// Besides the three built-in families (the standard PDF fonts), the Windows
// families of WIN_FONTS are offered when all four of their TrueType files
// are in the Windows fonts folder and the PDF drawing library (libharu) can
// load each of them. libharu keeps fonts per document, not per process, so
// registering a family means checking it once at start-up and remembering
// its files in a FontRegistry; every overlay document then loads the files
// it uses. The registry is made once, before the main window is built, and
// handed to whatever lists or draws fonts. It is never shared between
// threads while it changes.

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumbrel {

class LineMeasure;  // markup/text_setting.h

// A TrueType family with its four faces, indexed by 2 × italic + bold:
// regular, bold, italic, bold italic.
struct TrueTypeFamily {
    QString family;                // "Arial"
    std::array<QString, 4> names;  // "Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic"
    std::array<QString, 4> files;  // full paths of the font files
};

struct FontRegistry {
    // REG_FONTS: the Windows families that registered, in WIN_FONTS order.
    // Filled at start-up; never shrinks.
    std::vector<TrueTypeFamily> windows_families;
    // Families never offered in the font box whose glyphs stand in for
    // characters that a note's own font lacks (after the Windows families).
    std::vector<TrueTypeFamily> fallback_families;

    // The registered Windows family of that exact name, or null.
    const TrueTypeFamily* windows_family(const QString& family) const;
    // The file behind a PDF font name of a registered Windows family; none
    // for the standard PDF fonts and for anything unknown.
    std::optional<QString> font_file(const QString& pdf_font_name) const;

    // Measures lines in these fonts as the composer sets them. Made on first
    // use and kept, since loading a TrueType file costs far more than
    // measuring with it; a copy of the registry makes its own.
    LineMeasure& measure() const;

  private:
    struct MeasureSlot {
        MeasureSlot();
        MeasureSlot(const MeasureSlot&);
        MeasureSlot& operator=(const MeasureSlot&);
        ~MeasureSlot();
        std::mutex lock;
        std::unique_ptr<LineMeasure> measure;
    };
    mutable MeasureSlot measure_;
};

// Face index 0 to 3 for the style switches.
inline int face_index(bool bold, bool italic) {
    return (italic ? 2 : 0) + (bold ? 1 : 0);
}

// The Windows fonts folder: "Fonts" inside the folder named by the
// environment variable WINDIR, or inside "C:\Windows" when it is not set.
QString windows_fonts_folder();

// Registers the families of WIN_FONTS found in windows_fonts_folder(), in
// order, skipping those already registered. A family is entered only when
// all four files exist and libharu loads each of them as a TrueType font;
// otherwise it is silently left out. Does nothing when libharu cannot be
// used. Running it again only tries the families not yet entered.
void register_windows_fonts(FontRegistry& fonts);

// Where the system has DejaVu Sans (Linux), enters it as a fallback family
// for characters the standard fonts and the Windows families lack. Faces
// whose files are missing use the regular face. Silent when it is not found.
void register_fallback_fonts(FontRegistry& fonts);

// Enters one fallback family made of the given files (regular, bold,
// italic, bold italic; empty entries use the regular one) when libharu can
// load them. False when it cannot.
bool add_fallback_family(FontRegistry& fonts, const QString& family,
                         const std::array<QString, 4>& files);

// FONT_FAMILIES, then the registered Windows families in WIN_FONTS order.
QStringList available_fonts(const FontRegistry& fonts);

// The PDF font name for a family (empty: "Helvetica") in a style. Only the
// family's first word counts ("Times New Roman" is "Times"). A registered
// Windows family gives its registered name ("Calibri-Bold"); otherwise the
// standard font of Helvetica, Times or Courier, anything else counting as
// Helvetica ("Helvetica-Oblique", "Times-BoldItalic", "Courier").
QString pdf_font_name(const FontRegistry& fonts, const QString& family, bool bold = false,
                      bool italic = false);

}  // namespace lumbrel

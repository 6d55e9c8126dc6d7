#pragma once
// Setting one line of note text with the PDF drawing library (libharu):
// which font each character goes to, its bytes in that font's encoding and
// how wide the line is. The composer draws with it, and line breaking
// measures with it, so that a note breaks where its own face (bold and
// italic included) runs out of room, on screen and in the PDF alike.

#include <hpdf.h>

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "markup/fonts.h"
#include "markup/pdf_text.h"

namespace lumbrel {

class TextSetter {
  public:
    // A piece of one line of text set in one font.
    struct Run {
        HPDF_Font font = nullptr;
        std::string bytes;  // in the font's encoding: WinAnsi or UTF-8
        double width = 0;   // points, at the size asked for
    };

    // `doc` sets TrueType fonts in UTF-8 (the setter switches that on) and
    // outlives the setter; so does `fonts`. libharu failures land in the
    // document's error record, where the caller looks for them.
    TextSetter(HpdfDocument& doc, const FontRegistry& fonts);
    TextSetter(const TextSetter&) = delete;
    TextSetter& operator=(const TextSetter&) = delete;

    // The line cut into runs: the characters the font can show stay in it,
    // the others go to the first fallback family that has them (the
    // registered Windows families, then the fallback families, same style).
    // A character nobody has stays in a TrueType font, so that the text is
    // kept even where no glyph can be shown. `pdf_font_name` is a standard
    // PDF font name or one of a registered Windows family; `face` is the
    // style's face_index(); widths are measured at `size` points. Empty when
    // libharu failed.
    std::vector<Run> runs(const QString& line, const QString& pdf_font_name, int face, double size);

  private:
    struct Font {
        HPDF_Font font = nullptr;    // made on first use
        HPDF_FontDef def = nullptr;  // TrueType: for the glyph test
        std::string name;            // libharu's name for it
        bool standard = false;       // a standard font in WinAnsiEncoding
        bool has(char32_t c) const;
    };

    Font* standard_font(const QString& name);
    Font* truetype_font(const QString& file);  // null when libharu cannot load it
    HPDF_Font font_handle(Font& font);
    std::vector<Font*> fallbacks(const QString& primary_file, int face);

    HpdfDocument& doc_;
    const FontRegistry& fonts_;
    WinAnsiCharset winansi_;
    std::map<QString, std::unique_ptr<Font>> standard_;
    std::map<QString, std::unique_ptr<Font>> truetype_;  // by file; null when unusable
};

// Measures lines as the composer sets them, in a scratch document of its
// own that keeps the fonts it loaded. Safe to call from any thread: one
// line is measured at a time.
class LineMeasure {
  public:
    explicit LineMeasure(const FontRegistry& fonts);

    // The width in points of `line` in the PDF font (standard name or
    // registered name) and style at `size` points; none when libharu cannot
    // be used.
    std::optional<double> width(const QString& line, const QString& pdf_font_name, int face,
                                double size);

  private:
    std::mutex lock_;
    HpdfDocument doc_;
    std::unique_ptr<TextSetter> setter_;  // null when the document could not be made
};

}  // namespace lumbrel

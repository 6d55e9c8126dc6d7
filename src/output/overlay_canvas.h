#pragma once
// The overlay drawing of the composer: one libharu document with one page
// per marked page, each the size of its page as shown, on which the
// mark-ups are drawn in PDF coordinates. Used by composer.cpp only.

#include <hpdf.h>

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "markup/fonts.h"
#include "markup/markup_record.h"
#include "markup/pdf_text.h"

namespace lumbrel {

// A failure while composing; what() is the text shown after the program's
// own sentence.
class ComposeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class OverlayCanvas {
  public:
    // A piece of one line of text set in one font.
    struct TextRun {
        HPDF_Font font = nullptr;
        std::string bytes;  // in the font's encoding: WinAnsi or UTF-8
        double width = 0;   // points, at the size asked for
    };

    // Throws ComposeError when libharu cannot be used.
    explicit OverlayCanvas(const FontRegistry& fonts);
    OverlayCanvas(const OverlayCanvas&) = delete;
    OverlayCanvas& operator=(const OverlayCanvas&) = delete;

    // The drawing library takes pages of 3 to 14,400 units a side. The
    // factor by which a page of width × height points is drawn larger or
    // smaller to fit that range: 1 for every usual page; none when no
    // factor fits (a page far longer than it is wide).
    static std::optional<double> page_scale(double width, double height);

    // Starts a new page for a page of width × height points, drawn `scale`
    // times its size (see page_scale) so that drawing still goes in the
    // page's own points; drawing goes there.
    void begin_page(double width, double height, double scale = 1);
    HPDF_Page page() const { return page_; }
    const FontRegistry& fonts() const { return fonts_; }

    // The line cut into runs: the characters the font can show stay in it,
    // the others go to the first fallback family that has them (the
    // registered Windows families, then the fallback families, same style).
    // A character nobody has stays in a TrueType font, so that the text is
    // kept even where no glyph can be shown. `pdf_font_name` is a standard
    // PDF font name or one of a registered Windows family; `face` is the
    // style's face_index(); widths are measured at `size` points.
    std::vector<TextRun> text_runs(const QString& line, const QString& pdf_font_name, int face,
                                   double size);

    // Throws ComposeError when libharu reported an error since the last
    // check; `doing` says what was being done.
    void check(const char* doing);

    // The finished document.
    QByteArray finish();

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

    const FontRegistry& fonts_;
    HpdfDocument doc_;
    std::unique_ptr<WinAnsiCharset> winansi_;
    HPDF_Page page_ = nullptr;
    std::map<QString, std::unique_ptr<Font>> standard_;
    std::map<QString, std::unique_ptr<Font>> truetype_;  // by file; null when unusable
};

// Draws one mark-up record on the canvas's current page. `left` and `top`
// are the PDF coordinates of the page's top-left corner: a record point
// (x, y) lands at (left + x, top − y). Throws ComposeError for a record it
// cannot draw (a colour that is not #RRGGBB, a value that is not a number)
// and when libharu fails.
void draw_on_pdf(OverlayCanvas& canvas, const MarkupRecord& record, double left, double top);

}  // namespace lumbrel

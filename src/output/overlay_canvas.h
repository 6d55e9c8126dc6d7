#pragma once
// The overlay drawing of the composer: one libharu document with one page
// per marked page, each the size of its page as shown, on which the
// mark-ups are drawn in PDF coordinates. Used by composer.cpp only.

#include <hpdf.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "markup/fonts.h"
#include "markup/markup_record.h"
#include "markup/pdf_text.h"
#include "markup/text_setting.h"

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
    using TextRun = TextSetter::Run;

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

    // The line cut into runs as TextSetter::runs does, in this document's
    // fonts. Throws ComposeError when libharu fails.
    std::vector<TextRun> text_runs(const QString& line, const QString& pdf_font_name, int face,
                                   double size);

    // Throws ComposeError when libharu reported an error since the last
    // check; `doing` says what was being done.
    void check(const char* doing);

    // Saves the page's graphics state; returns how many states were saved
    // before, for restore_state.
    HPDF_UINT save_state();
    // Gives back every state saved since save_state returned `depth`, also
    // after a failure half-way through a drawing, which stays to be
    // reported by check(). libharu frees only a page's current state with
    // the page, so a state left saved would never be freed.
    void restore_state(HPDF_UINT depth);

    // The finished document.
    QByteArray finish();

    // The translucent look of a highlighter: what it paints multiplies with
    // what lies under it, so text under it stays dark.
    void use_multiply_blend();

  private:
    const FontRegistry& fonts_;
    HpdfDocument doc_;
    std::unique_ptr<TextSetter> setter_;
    HPDF_Page page_ = nullptr;
    HPDF_ExtGState multiply_ = nullptr;  // made on first use
};

// Draws one mark-up record on the canvas's current page. `left` and `top`
// are the PDF coordinates of the page's top-left corner: a record point
// (x, y) lands at (left + x, top − y). Throws ComposeError for a record it
// cannot draw (a colour that is not #RRGGBB, a value that is not a number)
// and when libharu fails.
void draw_on_pdf(OverlayCanvas& canvas, const MarkupRecord& record, double left, double top);

}  // namespace lumbrel

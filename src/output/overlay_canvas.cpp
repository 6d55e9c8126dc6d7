/*
 * Draws mark-up records onto pages of a separate overlay PDF built with libharu, turning each
 * record's colour, numbers and kind into path, fill and text operators. OverlayCanvas owns the
 * libharu document and its text setter: begin_page adds and sizes a page, draw_on_pdf draws one
 * record inside a saved graphics state, and finish serialises the whole document to bytes. Record
 * coordinates run downward from the page top and are flipped here, so a record at y sits at top -
 * y. libharu errors collect on doc_, and check() turns them into a ComposeError after each step;
 * bad record values throw ComposeError before they reach libharu.
 */
#include "output/overlay_canvas.h"

#include <algorithm>
#include <cmath>

#include "markup/unit_path.h"
#include "markup/wrap_lines.h"

namespace lumbrel {

namespace {

// The code prints as four hex digits and the detail as a decimal, so code 37 with detail 5 reads
// "error 0x0025, detail 5".
std::string libharu_failure(HPDF_STATUS code, HPDF_STATUS detail, const char* doing) {
    return QStringLiteral("The PDF drawing library failed while %1 (error 0x%2, detail %3).")
        .arg(QString::fromLatin1(doing))
        .arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0'))
        .arg(static_cast<unsigned>(detail))
        .toStdString();
}

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// Each channel is divided by 255, so "#FF8000" gives r = 1, g ≈ 0.502, b = 0; text that does not
// parse throws, naming the field and the text.
Rgb colour_of(const QString& text, const char* field) {
    const std::optional<QColor> colour = parse_colour_text(text);
    if (!colour) {
        throw ComposeError(
            QStringLiteral("A mark-up's %1 \"%2\" is not a colour of the form #RRGGBB.")
                .arg(QString::fromLatin1(field), text)
                .toStdString());
    }
    return {colour->red() / 255.0, colour->green() / 255.0, colour->blue() / 255.0};
}

// Rejects NaN and the infinities, which would otherwise go straight into the page's operators.
void require_number(double value, const char* field) {
    if (!std::isfinite(value)) {
        throw ComposeError(QStringLiteral("A mark-up's %1 is not a number.")
                               .arg(QString::fromLatin1(field))
                               .toStdString());
    }
}

HPDF_REAL real(double value) {
    return static_cast<HPDF_REAL>(value);
}

void stroke_style(HPDF_Page page, const Rgb& colour, double width) {
    HPDF_Page_SetRGBStroke(page, real(colour.r), real(colour.g), real(colour.b));
    HPDF_Page_SetLineWidth(page, real(width));
    HPDF_Page_SetLineJoin(page, HPDF_ROUND_JOIN);
    HPDF_Page_SetLineCap(page, HPDF_ROUND_END);
}

void fill_colour(HPDF_Page page, const Rgb& colour) {
    HPDF_Page_SetRGBFill(page, real(colour.r), real(colour.g), real(colour.b));
}

// Every point is checked before anything is drawn, so a bad point throws before a partial path
// exists. With left 50 and top 800, the point (10, 20) lands at (60, 780). An empty stroke draws
// nothing once its numbers pass.
void draw_ink(HPDF_Page page, const MarkupRecord& record, double left, double top) {
    require_number(record.line, "line width");
    for (const QPointF& p : record.points) {
        require_number(p.x(), "ink point");
        require_number(p.y(), "ink point");
    }
    if (record.points.empty()) return;
    stroke_style(page, colour_of(record.colour, "colour"), record.line);
    const QPointF& first = record.points.front();
    HPDF_Page_MoveTo(page, real(left + first.x()), real(top - first.y()));
    for (size_t i = 1; i < record.points.size(); ++i) {
        const QPointF& p = record.points[i];
        HPDF_Page_LineTo(page, real(left + p.x()), real(top - p.y()));
    }
    // A stroke of one point (a tap of the pen) is a dot on the page view;
    // a path of a lone move-to would paint nothing, a zero-length segment
    // with round caps paints the dot.
    if (record.points.size() == 1) {
        HPDF_Page_LineTo(page, real(left + first.x()), real(top - first.y()));
    }
    HPDF_Page_Stroke(page);
}

// Lines are spaced by a leading of 1.2 × size, and row r's baseline is top - y - size - r ×
// leading: at size 10, row 0 sits at top - y - 10 and row 1 at top - y - 22.
void draw_text(OverlayCanvas& canvas, const FontRegistry& fonts, const MarkupRecord& record,
               double x, double top, const Rgb& colour, const std::optional<Rgb>& fill) {
    require_number(record.size, "size");
    require_number(record.width, "width");
    HPDF_Page page = canvas.page();
    const double size = record.size;
    const QString font_name = pdf_font_name(fonts, record.font, record.bold, record.italic);
    const int face = face_index(record.bold, record.italic);
    const double leading = 1.2 * size;
    // Broken where the note's own face runs out of room, as on screen.
    const QStringList lines = note_lines(record, fonts);
    const double n = static_cast<double>(lines.size());

    // The background is n × leading + 4 tall, so three lines at size 10 give a 40 pt box starting
    // 2 pt left of x.
    if (fill) {
        // The background reaches 2 pt beyond the text block on every side.
        fill_colour(page, *fill);
        HPDF_Page_Rectangle(page, real(x - 2), real(top - record.y - n * leading - 2),
                            real(record.width + 4), real(n * leading + 4));
        HPDF_Page_Fill(page);
    }
    fill_colour(page, colour);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const double baseline = top - record.y - size - static_cast<double>(r) * leading;
        // A line may come back as several runs in different fonts; advance adds up their widths so
        // each run starts where the last ended, and the underline then spans the measured width.
        const std::vector<OverlayCanvas::TextRun> runs =
            canvas.text_runs(lines[r], font_name, face, size);
        double advance = 0;
        if (!runs.empty()) {
            HPDF_Page_BeginText(page);
            for (const OverlayCanvas::TextRun& run : runs) {
                HPDF_Page_SetFontAndSize(page, run.font, real(size));
                HPDF_Page_TextOut(page, real(x + advance), real(baseline), run.bytes.c_str());
                advance += run.width;
            }
            HPDF_Page_EndText(page);
        }
        // The underline sits 1.5 pt below the baseline and is never thinner than 0.5 pt: size 20
        // gives 1.2 pt. Empty lines get none.
        if (record.underline && !lines[r].isEmpty()) {
            HPDF_Page_SetRGBStroke(page, real(colour.r), real(colour.g), real(colour.b));
            HPDF_Page_SetLineWidth(page, real(std::max(0.5, 0.06 * size)));
            HPDF_Page_MoveTo(page, real(x), real(baseline - 1.5));
            HPDF_Page_LineTo(page, real(x + advance), real(baseline - 1.5));
            HPDF_Page_Stroke(page);
        }
    }
}

void draw_shape(OverlayCanvas& canvas, const MarkupRecord& record, double x, double top,
                const Rgb& colour, const std::optional<Rgb>& fill) {
    HPDF_Page page = canvas.page();
    require_number(record.w, "width");
    require_number(record.h, "height");
    const double w = record.w;
    const double h = record.h;
    // The box's top edge is top - y and its bottom is h lower; the stroke colour and width were
    // already set by draw_on_pdf.
    const double y_top = top - record.y;
    const double y_bottom = y_top - h;
    if (fill) fill_colour(page, *fill);

    const MarkKind kind = record.kind;
    if (kind == MarkKind::Rect) {
        HPDF_Page_Rectangle(page, real(x), real(y_bottom), real(w), real(h));
        // A fill paints the inside and strokes the outline in one operator; without one only the
        // outline is stroked.
        fill ? HPDF_Page_FillStroke(page) : HPDF_Page_Stroke(page);
    } else if (kind == MarkKind::Highlight) {
        // Without an outline, and translucent as a highlighter pen is: its
        // colour multiplies with the page, so black text under yellow stays
        // black, on screen, in readers and in print.
        if (fill) {
            // A highlight without a fill draws nothing at all.
            canvas.use_multiply_blend();
            HPDF_Page_Rectangle(page, real(x), real(y_bottom), real(w), real(h));
            HPDF_Page_Fill(page);
        }
    } else if (kind == MarkKind::Ellipse) {
        // fabs keeps the radii positive when w or h is negative; the centre stays the middle of
        // the box either way.
        HPDF_Page_Ellipse(page, real(x + w / 2), real(y_bottom + h / 2), real(std::fabs(w) / 2),
                          real(std::fabs(h) / 2));
        fill ? HPDF_Page_FillStroke(page) : HPDF_Page_Stroke(page);
    } else if (is_line_kind(kind)) {
        // The line runs from the box's top-left (x, y_top) to (x + w, y_top - h), so negative w or
        // h points it left or up.
        const double x2 = x + w;
        const double y2 = y_top - h;
        HPDF_Page_MoveTo(page, real(x), real(y_top));
        HPDF_Page_LineTo(page, real(x2), real(y2));
        HPDF_Page_Stroke(page);
        if (kind == MarkKind::Arrow) {
            // The head is a triangle of side s = 9 + 2 × line (13 pt for a line of 2) at 0.4
            // radians either side of the shaft, drawn back from the tip.
            const double angle = std::atan2(y2 - y_top, x2 - x);
            const double s = 9 + 2 * record.line;
            // The head is filled in the arrow's colour, never the record's fill.
            fill_colour(page, colour);
            HPDF_Page_MoveTo(page, real(x2), real(y2));
            HPDF_Page_LineTo(page, real(x2 - s * std::cos(angle - 0.4)),
                             real(y2 - s * std::sin(angle - 0.4)));
            HPDF_Page_LineTo(page, real(x2 - s * std::cos(angle + 0.4)),
                             real(y2 - s * std::sin(angle + 0.4)));
            HPDF_Page_ClosePath(page);
            HPDF_Page_Fill(page);
        }
    } else {
        // Tick, cross, star, and any kind nobody knows: the outline of
        // unit_path, stroked as open polylines, never filled.
        const std::vector<QPointF> outline = unit_path(kind);
        bool any = false;
        size_t start = 0;
        while (start < outline.size()) {
            size_t end = start;
            while (end < outline.size() && !is_path_break(outline[end])) ++end;
            if (end - start >= 2) {
                for (size_t i = start; i < end; ++i) {
                    const double px = x + outline[i].x() * w;
                    const double py = y_top - outline[i].y() * h;
                    i == start ? HPDF_Page_MoveTo(page, real(px), real(py))
                               : HPDF_Page_LineTo(page, real(px), real(py));
                }
                any = true;
            }
            start = end + 1;
        }
        // Strokes only when some run was drawn.
        if (any) HPDF_Page_Stroke(page);
    }
}

// The graphics state one mark-up draws in, given back on every way out
// (see OverlayCanvas::restore_state).
class SavedGraphicsState {
  public:
    // The depth is taken before the save, so restoring pops back to exactly the level the mark
    // started at.
    explicit SavedGraphicsState(OverlayCanvas& canvas)
        : canvas_(&canvas), depth_(canvas.save_state()) {}
    SavedGraphicsState(const SavedGraphicsState&) = delete;
    SavedGraphicsState& operator=(const SavedGraphicsState&) = delete;
    ~SavedGraphicsState() { restore(); }

    // Works once: clearing canvas_ makes the destructor a no-op after an explicit restore.
    void restore() {
        if (canvas_) canvas_->restore_state(depth_);
        canvas_ = nullptr;
    }

  private:
    OverlayCanvas* canvas_;
    HPDF_UINT depth_;
};

}  // namespace

// doc_ is tested before any call uses it; check() then catches any error raised while the text
// setter was made.
OverlayCanvas::OverlayCanvas(const FontRegistry& fonts) : fonts_(fonts) {
    if (!doc_) throw ComposeError("The PDF drawing library could not be started.");
    HPDF_SetCompressionMode(doc_.get(), HPDF_COMP_ALL);
    setter_ = std::make_unique<TextSetter>(doc_, fonts_);
    check("starting the overlay");
}

// A page inside the library's size limits keeps scale 1; one whose short side is too small is
// scaled up, one whose long side is too large down. None when no single scale satisfies both, or a
// side is zero, negative or not finite.
std::optional<double> OverlayCanvas::page_scale(double width, double height) {
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    // A hair inside the library's limits, which it checks in single
    // precision.
    const double smallest = (HPDF_MIN_PAGE_SIZE + 0.01) / std::min(width, height);
    const double largest = (HPDF_MAX_PAGE_SIZE - 1.0) / std::max(width, height);
    if (smallest > largest) return std::nullopt;
    return std::clamp(1.0, smallest, largest);
}

void OverlayCanvas::begin_page(double width, double height, double scale) {
    page_ = HPDF_AddPage(doc_.get());
    if (page_) {
        HPDF_Page_SetWidth(page_, real(width * scale));
        HPDF_Page_SetHeight(page_, real(height * scale));
        // Scaling the whole page lets records keep their coordinates in the source page's units.
        if (scale != 1) HPDF_Page_Concat(page_, real(scale), 0, 0, real(scale), 0, 0);
    }
    // A null page from HPDF_AddPage leaves an error on doc_, which this check throws.
    check("adding an overlay page");
}

HPDF_UINT OverlayCanvas::save_state() {
    const HPDF_UINT depth = HPDF_Page_GetGStateDepth(page_);
    HPDF_Page_GSave(page_);
    return depth;
}

void OverlayCanvas::restore_state(HPDF_UINT depth) {
    // After a failure libharu refuses every further call on the page, so
    // its own error is set aside (doc_ still holds it for check()); the
    // text block or path left open is ended, or the state would not pop.
    HPDF_ResetError(doc_.get());
    const HPDF_UINT16 mode = HPDF_Page_GetGMode(page_);
    if (mode == HPDF_GMODE_TEXT_OBJECT) HPDF_Page_EndText(page_);
    if (mode == HPDF_GMODE_PATH_OBJECT) HPDF_Page_EndPath(page_);
    // Stops if a restore fails, so a page that refuses calls cannot loop forever.
    while (HPDF_Page_GetGStateDepth(page_) > depth) {
        if (HPDF_Page_GRestore(page_) != HPDF_OK) break;
    }
}

void OverlayCanvas::check(const char* doing) {
    if (doc_.error() != 0) {
        const HPDF_STATUS code = doc_.error();
        const HPDF_STATUS detail = doc_.error_detail();
        // Cleared before throwing, so a later check does not report the same failure again.
        doc_.clear_error();
        throw ComposeError(libharu_failure(code, detail, doing));
    }
}

QByteArray OverlayCanvas::finish() {
    HPDF_SaveToStream(doc_.get());
    check("finishing the overlay");
    const HPDF_UINT32 size = HPDF_GetStreamSize(doc_.get());
    // The buffer is sized to the whole stream; read comes back as the count actually read, and the
    // truncate drops any unfilled tail.
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    HPDF_UINT32 read = size;
    const HPDF_STATUS status =
        HPDF_ReadFromStream(doc_.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &read);
    // Reading up to the end reports the end as an error; it is none.
    if (status == HPDF_STREAM_EOF) doc_.clear_error();
    check("reading the overlay");
    bytes.truncate(static_cast<qsizetype>(read));
    return bytes;
}

std::vector<OverlayCanvas::TextRun> OverlayCanvas::text_runs(const QString& line,
                                                             const QString& pdf_font_name, int face,
                                                             double size) {
    std::vector<TextRun> runs = setter_->runs(line, pdf_font_name, face, size);
    check("setting text");
    return runs;
}

void OverlayCanvas::use_multiply_blend() {
    // One multiply state is made per document and reused for every later highlight; setting it on
    // the page lasts until draw_on_pdf restores the mark's graphics state.
    if (!multiply_) {
        multiply_ = HPDF_CreateExtGState(doc_.get());
        if (multiply_) HPDF_ExtGState_SetBlendMode(multiply_, HPDF_BM_MULTIPLY);
        check("making the highlighter's blend");
    }
    HPDF_Page_SetExtGState(page_, multiply_);
    check("blending a highlighter");
}

void draw_on_pdf(OverlayCanvas& canvas, const MarkupRecord& record, double left, double top) {
    HPDF_Page page = canvas.page();
    // Saving before any setting keeps one mark's colours, width and blend from leaking into the
    // next.
    SavedGraphicsState state(canvas);
    if (record.kind == MarkKind::Ink) {
        draw_ink(page, record, left, top);
    } else {
        require_number(record.x, "x");
        require_number(record.y, "y");
        require_number(record.line, "line width");
        const double x = left + record.x;
        const Rgb colour = colour_of(record.colour, "colour");
        std::optional<Rgb> fill;
        // An empty fill string means no fill; any other text must be a colour or the mark throws.
        if (!record.fill.isEmpty()) fill = colour_of(record.fill, "fill");
        stroke_style(page, colour, record.line);
        if (record.kind == MarkKind::Text) {
            draw_text(canvas, canvas.fonts(), record, x, top, colour, fill);
        } else {
            draw_shape(canvas, record, x, top, colour, fill);
        }
    }
    // Restoring before check pops the state even when libharu failed; a ComposeError thrown
    // earlier restores it through the destructor instead.
    state.restore();
    canvas.check("drawing a mark-up");
}

}  // namespace lumbrel

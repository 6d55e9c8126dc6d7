#include "markup/wrap_lines.h"

#include <optional>
#include <string>

#include "markup/pdf_text.h"
#include "markup/text_setting.h"

namespace lumbrel {

namespace {

// Helvetica in a scratch document, for measuring only.
class HelveticaMeasure {
  public:
    HelveticaMeasure() : charset_(doc_.get()) {
        if (doc_) font_ = HPDF_GetFont(doc_.get(), "Helvetica", "WinAnsiEncoding");
        if (doc_.error() != 0) font_ = nullptr;
    }

    bool usable() const { return font_ != nullptr; }

    double width(const QString& line, double size) const {
        std::string bytes;
        long long wide_units = 0;
        for (const char32_t c : drawable_characters(line)) {
            if (const std::optional<unsigned char> b = charset_.encode(c)) {
                bytes.push_back(static_cast<char>(*b));
            } else if (is_wide_character(c)) {
                wide_units += 1000;
            } else {
                bytes.push_back('?');
            }
        }
        HPDF_TextWidth measured = {0, 0, 0, 0};
        if (!bytes.empty()) {
            measured = HPDF_Font_TextWidth(font_, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                           static_cast<HPDF_UINT>(bytes.size()));
        }
        // The width in thousandths of an em, a whole number, times the size:
        // one rounding step, so that a line measured here and by libharu's
        // own arithmetic compare equal.
        return static_cast<double>(measured.width + wide_units) * size / 1000.0;
    }

  private:
    HpdfDocument doc_;
    WinAnsiCharset charset_;
    HPDF_Font font_ = nullptr;
};

}  // namespace

std::optional<double> helvetica_width(const QString& line, double size) {
    const HelveticaMeasure measure;
    if (!measure.usable()) return std::nullopt;
    return measure.width(line, size);
}

QStringList wrap_lines(const QString& text, double size, double width_pt) {
    const HelveticaMeasure measure;
    return wrap_lines(text, width_pt, [&](const QString& line) -> std::optional<double> {
        if (!measure.usable()) return std::nullopt;
        return measure.width(line, size);
    });
}

QStringList note_lines(const MarkupRecord& note, const FontRegistry& fonts) {
    const QString font = pdf_font_name(fonts, note.font, note.bold, note.italic);
    const int face = face_index(note.bold, note.italic);
    LineMeasure& measure = fonts.measure();
    return wrap_lines(note.text, note.width, [&](const QString& line) {
        return measure.width(line, font, face, note.size);
    });
}

QStringList wrap_lines(const QString& text, double width_pt, const LineWidth& width_of) {
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        QString current;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            // An empty word (from a run of spaces) adds nothing to a line.
            // Measuring it anyway would end a line that holds one over-wide
            // word and, at the end of a paragraph, leave a blank line behind.
            if (word.isEmpty()) continue;
            const QString trial = (current + QLatin1Char(' ') + word).trimmed();
            if (current.isEmpty()) {
                current = trial;
                continue;
            }
            const std::optional<double> width = width_of(trial);
            if (!width) return paragraphs;  // no measure: line feeds only
            if (*width > width_pt) {
                lines.append(current);
                current = word;
            } else {
                current = trial;
            }
        }
        lines.append(current);
    }
    return lines;
}

}  // namespace lumbrel

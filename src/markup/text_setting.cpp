#include "markup/text_setting.h"

#include <hpdf_doc.h>
#include <hpdf_fontdef.h>

#include <QFile>
#include <algorithm>

namespace lumbrel {

bool TextSetter::Font::has(char32_t c) const {
    return def && c <= 0xFFFF && HPDF_TTFontDef_GetGlyphid(def, static_cast<HPDF_UINT16>(c)) != 0;
}

TextSetter::TextSetter(HpdfDocument& doc, const FontRegistry& fonts)
    : doc_(doc), fonts_(fonts), winansi_(doc.get()) {
    // TrueType fonts are set in UTF-8, so that any character they have can
    // be shown.
    if (doc_) HPDF_UseUTFEncodings(doc_.get());
}

TextSetter::Font* TextSetter::standard_font(const QString& name) {
    std::unique_ptr<Font>& slot = standard_[name];
    if (!slot) {
        slot = std::make_unique<Font>();
        slot->standard = true;
        slot->name = name.toStdString();
    }
    return slot.get();
}

TextSetter::Font* TextSetter::truetype_font(const QString& file) {
    auto found = truetype_.find(file);
    if (found != truetype_.end()) return found->second.get();
    std::unique_ptr<Font>& slot = truetype_[file];
    const QByteArray path = QFile::encodeName(file);
    const HPDF_STATUS before = doc_.error();
    const char* name = HPDF_LoadTTFontFromFile(doc_.get(), path.constData(), HPDF_TRUE);
    if (!name || doc_.error() != before) {
        // A font that was there at start-up and is not now: its characters
        // go to the next font that has them.
        if (before == 0) doc_.clear_error();
        return nullptr;
    }
    slot = std::make_unique<Font>();
    slot->name = name;
    slot->def = HPDF_Doc_FindFontDef(doc_.get(), name);
    return slot.get();
}

HPDF_Font TextSetter::font_handle(Font& font) {
    if (!font.font) {
        font.font = HPDF_GetFont(doc_.get(), font.name.c_str(),
                                 font.standard ? "WinAnsiEncoding" : "UTF-8");
    }
    return font.font;
}

std::vector<TextSetter::Font*> TextSetter::fallbacks(const QString& primary_file, int face) {
    std::vector<Font*> chain;
    auto add = [&](const std::vector<TrueTypeFamily>& families) {
        for (const TrueTypeFamily& family : families) {
            const QString& file = family.files[static_cast<size_t>(face)];
            if (file == primary_file) continue;
            Font* font = truetype_font(file);
            if (font && std::find(chain.begin(), chain.end(), font) == chain.end()) {
                chain.push_back(font);
            }
        }
    };
    add(fonts_.windows_families);
    add(fonts_.fallback_families);
    return chain;
}

std::vector<TextSetter::Run> TextSetter::runs(const QString& line, const QString& pdf_font_name,
                                              int face, double size) {
    if (!doc_) return {};
    Font* primary = nullptr;
    QString primary_file;
    if (const std::optional<QString> file = fonts_.font_file(pdf_font_name)) {
        primary_file = *file;
        primary = truetype_font(primary_file);
    }
    if (!primary) {
        // A registered family whose file cannot be loaded any more falls
        // back to Helvetica in the same style.
        primary = standard_font(primary_file.isEmpty()
                                    ? pdf_font_name
                                    : lumbrel::pdf_font_name(FontRegistry(), QString(),
                                                             (face & 1) != 0, (face & 2) != 0));
    }

    std::vector<Font*> chain;
    bool chain_made = false;
    auto font_for = [&](char32_t c) -> Font* {
        if (primary->standard ? winansi_.encode(c).has_value() : primary->has(c)) return primary;
        if (!chain_made) {
            chain = fallbacks(primary_file, face);
            chain_made = true;
        }
        for (Font* font : chain) {
            if (font->has(c)) return font;
        }
        // Nobody has a glyph for it. A TrueType font still keeps the
        // character in the file (shown as a missing-glyph box, found by a
        // search); only without any TrueType font does it become "?".
        if (!primary->standard || chain.empty()) return primary;
        return chain.front();
    };

    std::vector<Run> runs;
    Font* current = nullptr;
    std::u32string pending;
    bool failed = false;
    auto flush = [&]() {
        if (!current || pending.empty()) return;
        Run run;
        run.font = font_handle(*current);
        if (!run.font) {
            failed = true;
            pending.clear();
            return;
        }
        if (current->standard) {
            for (const char32_t c : pending) {
                const std::optional<unsigned char> byte = winansi_.encode(c);
                run.bytes.push_back(static_cast<char>(byte ? *byte : '?'));
            }
        } else {
            run.bytes = to_utf8(pending);
        }
        const HPDF_TextWidth measured =
            HPDF_Font_TextWidth(run.font, reinterpret_cast<const HPDF_BYTE*>(run.bytes.data()),
                                static_cast<HPDF_UINT>(run.bytes.size()));
        // The width in thousandths of an em, a whole number, times the size:
        // one rounding step, so that a line measured here and by libharu's
        // own arithmetic compare equal.
        run.width = static_cast<double>(measured.width) * size / 1000.0;
        runs.push_back(std::move(run));
        pending.clear();
    };
    for (const char32_t c : drawable_characters(line)) {
        Font* font = font_for(c);
        if (font != current) {
            flush();
            current = font;
        }
        pending.push_back(c);
    }
    flush();
    if (failed || doc_.error() != 0) return {};
    return runs;
}

LineMeasure::LineMeasure(const FontRegistry& fonts) {
    if (doc_) setter_ = std::make_unique<TextSetter>(doc_, fonts);
}

std::optional<double> LineMeasure::width(const QString& line, const QString& pdf_font_name,
                                         int face, double size) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!setter_ || doc_.error() != 0) return std::nullopt;
    double total = 0;
    for (const TextSetter::Run& run : setter_->runs(line, pdf_font_name, face, size)) {
        total += run.width;
    }
    if (doc_.error() != 0) {
        // A failure here leaves the measure unusable for this line only.
        doc_.clear_error();
        return std::nullopt;
    }
    return total;
}

FontRegistry::MeasureSlot::MeasureSlot() = default;
FontRegistry::MeasureSlot::MeasureSlot(const MeasureSlot&) {}
FontRegistry::MeasureSlot& FontRegistry::MeasureSlot::operator=(const MeasureSlot&) {
    std::lock_guard<std::mutex> hold(lock);
    measure.reset();
    return *this;
}
FontRegistry::MeasureSlot::~MeasureSlot() = default;

LineMeasure& FontRegistry::measure() const {
    std::lock_guard<std::mutex> hold(measure_.lock);
    if (!measure_.measure) measure_.measure = std::make_unique<LineMeasure>(*this);
    return *measure_.measure;
}

}  // namespace lumbrel

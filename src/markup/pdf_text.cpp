/*
 * Helpers for setting text with libharu: a document wrapper that keeps the first library error for
 * the caller to ask for, a byte table for WinAnsiEncoding read from the document's own encoder,
 * and filters that turn a line into code points libharu can take. Callers build the charset from
 * an HpdfDocument's handle and pass each line through drawable_characters before encoding it.
 */
#include "markup/pdf_text.h"

#include <QChar>
#include <QList>

namespace lumbrel {

HpdfDocument::HpdfDocument() : errors_(std::make_unique<Errors>()) {
    // errors_ is declared before doc_, so it already exists when its address goes to libharu as
    // the callback's user data.
    doc_ = HPDF_New(&HpdfDocument::on_error, errors_.get());
}

HpdfDocument::~HpdfDocument() {
    if (doc_) HPDF_Free(doc_);
}

void HpdfDocument::clear_error() {
    *errors_ = Errors();
    if (doc_) HPDF_ResetError(doc_);
}

void HpdfDocument::on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
    auto* errors = static_cast<Errors*>(user);
    // Only the first error is kept; later ones leave it as it is until clear_error().
    if (errors->code == 0) {
        errors->code = code;
        errors->detail = detail;
    }
}

WinAnsiCharset::WinAnsiCharset(HPDF_Doc doc) {
    if (!doc) return;
    HPDF_Encoder encoder = HPDF_GetEncoder(doc, "WinAnsiEncoding");
    if (!encoder) return;
    // Below the space the encoding names no characters.
    for (unsigned code = 0x20; code < 256; ++code) {
        unicode_[code] = HPDF_Encoder_GetUnicode(encoder, static_cast<HPDF_UINT16>(code));
    }
}

std::optional<unsigned char> WinAnsiCharset::encode(char32_t c) const {
    // Undefined bytes hold 0 in the table, so a 0 would otherwise match them.
    if (c == 0) return std::nullopt;
    // Most text is ASCII or Latin-1, where the byte is the code point itself.
    if (c < 256 && unicode_[c] == c) return static_cast<unsigned char>(c);
    // A character that its own byte does not stand for is looked for only among bytes 0x80 to
    // 0x9F; no other byte is searched.
    for (unsigned code = 0x80; code < 0xA0; ++code) {
        if (unicode_[code] == c) return static_cast<unsigned char>(code);
    }
    return std::nullopt;
}

std::u32string drawable_characters(const QString& line) {
    std::u32string out;
    out.reserve(static_cast<size_t>(line.size()));
    for (const char32_t c : line.toUcs4()) {
        if (c < 0x20 || c == 0x7F) {
            out.push_back(U' ');
        } else if (c > 0xFFFF) {
            out.push_back(U'\uFFFD');
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(U'\uFFFD');  // a lone surrogate
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool is_wide_character(char32_t c) {
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6)) {
        return true;  // CJK punctuation and full-width forms
    }
    switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
        case QChar::Script_Yi:
            return true;
        default:
            return false;
    }
}

std::string to_utf8(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()))
        .toUtf8()
        .toStdString();
}

}  // namespace lumbrel

#pragma once
// What the page view and the composer share about setting note text with the
// PDF drawing library (libharu): a document handle that keeps its errors,
// the standard fonts' character set (WinAnsiEncoding) and the characters of
// a line as the library can take them.

#include <hpdf.h>

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace lumbrel {

// A libharu document. libharu reports errors through a callback; it is
// never allowed to unwind through the library, so the first error is kept
// here and the caller asks for it.
class HpdfDocument {
  public:
    // get() is null when the library cannot be used (out of memory).
    HpdfDocument();
    ~HpdfDocument();
    HpdfDocument(const HpdfDocument&) = delete;
    HpdfDocument& operator=(const HpdfDocument&) = delete;

    HPDF_Doc get() const { return doc_; }
    explicit operator bool() const { return doc_ != nullptr; }

    // The first error since the last clear_error(), 0 when none.
    HPDF_STATUS error() const { return errors_->code; }
    HPDF_STATUS error_detail() const { return errors_->detail; }
    void clear_error();

  private:
    struct Errors {
        HPDF_STATUS code = 0;
        HPDF_STATUS detail = 0;
    };
    static void on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user);

    std::unique_ptr<Errors> errors_;  // a fixed address for the callback
    HPDF_Doc doc_ = nullptr;
};

// The standard fonts' character set as libharu's WinAnsiEncoding defines it,
// read from the document's own encoder.
class WinAnsiCharset {
  public:
    explicit WinAnsiCharset(HPDF_Doc doc);

    // The byte that stands for the character, or none when the encoding
    // lacks it.
    std::optional<unsigned char> encode(char32_t c) const;

  private:
    std::array<char32_t, 256> unicode_{};  // by byte; 0 where undefined
};

// The characters of one line of note text as the drawing library can take
// them: control characters become spaces (a line never holds a line feed),
// and characters beyond the 16-bit range, which libharu cannot set, become
// U+FFFD so that they do not vanish without a trace.
std::u32string drawable_characters(const QString& line);

// Characters set a full em wide in East Asian type (Han, kana, Hangul and
// their punctuation and full-width forms).
bool is_wide_character(char32_t c);

// UTF-8 bytes of code points.
std::string to_utf8(const std::u32string& text);

}  // namespace lumbrel

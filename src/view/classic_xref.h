#pragma once
// A file's classic cross-reference tables ("xref" sections of 20-byte
// entries), read where they stand: an object's entry is found by counting,
// without reading the rest of the table. QPDF reads every entry of a table
// into a map before anything else (tens of milliseconds for 40,000
// objects); the first look at a long document needs a handful of them.
//
// Only what is exactly as the format says is read: a file whose table is a
// cross-reference stream, or has one besides (/XRefStm), or whose entries
// are not 20 bytes, gives none, and is read by QPDF as a whole.
//
// Pure code: no Qt, no QPDF. Never throws.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace lumbrel {

struct XrefEntry {
    long long offset = 0;  // where "N G obj" starts, from the start of the file
    int generation = 0;
};

class ClassicXref {
  public:
    // The tables of `file`, from the last one (as "startxref" says) back
    // along /Prev; none when they are not classic tables as above, the
    // file starts anywhere but at "%PDF-", or the chain loops.
    static std::optional<ClassicXref> read(std::string_view file);

    // The entry of object `number` in the newest table that lists it; none
    // when that entry is free, or no table lists it, or it is not a sound
    // entry (`damaged()` then says so).
    std::optional<XrefEntry> entry(long long number) const;
    // An entry looked up so far was not as the format says: what was read
    // may not be what QPDF reads.
    bool damaged() const { return damaged_; }

    // The newest trailer's dictionary ("<< ... >>").
    std::string_view trailer() const { return trailer_; }
    // The entries of all tables, free and in use, old and new.
    long long entries() const;

  private:
    struct Subsection {
        long long first = 0;  // its first object's number
        long long count = 0;  // entries
        std::size_t at = 0;   // where its first entry starts
    };
    using Section = std::vector<Subsection>;

    // The section whose "xref" starts at `at`, and where its trailer's
    // dictionary starts; none when it is not one.
    static std::optional<std::pair<Section, std::size_t>> section_at(std::string_view file,
                                                                     std::size_t at);

    std::string_view file_;
    std::vector<Section> sections_;  // the newest first
    std::string_view trailer_;
    mutable bool damaged_ = false;
};

}  // namespace lumbrel

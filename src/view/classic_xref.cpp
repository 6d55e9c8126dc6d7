/*
 * Finds an object's offset in a file's classic cross-reference tables by arithmetic, without
 * parsing every entry. read walks "startxref" and the /Prev chain, collecting where each
 * subsection's entries begin (section_at), and keeps the newest trailer. entry then finds the
 * number's subsection, newest table first, and checks the entry's 20 bytes before trusting them.
 * Any deviation from the exact layout makes read give none, so the caller falls back to a full
 * reader. A malformed entry found later only sets damaged_.
 */
#include "view/classic_xref.h"

#include <algorithm>
#include <set>
#include <string>

#include "view/node_text.h"

namespace lumbrel {

namespace {

// Each entry: 10 digits of offset, a space, 5 digits of generation, a
// space, "n" or "f", and a two-byte end of line.
constexpr std::size_t ENTRY_BYTES = 20;
// "startxref" stands within the file's last kilobyte.
constexpr std::size_t TAIL_BYTES = 1024;
// Incremental updates a file may have had; more is taken as a loop.
constexpr int MAX_SECTIONS = 64;

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

// The unsigned integer at `at`, and where it ends; none when there is none
// or it is too long to be an offset or a count.
std::optional<std::pair<long long, std::size_t>> number_at(std::string_view text, std::size_t at) {
    const std::size_t start = at;
    long long value = 0;
    while (at < text.size() && is_digit(text[at])) {
        // At most 15 digits are taken (below 10^15), so `value` cannot overflow a long long; a
        // 16th digit gives none. For example, "4711 0" read from 0 gives (4711, 4).
        if (at - start >= 15) return std::nullopt;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    // No digit at `at` at all, such as a sign or a letter.
    if (at == start) return std::nullopt;
    return std::make_pair(value, at);
}

// The digits of `text` from `at`, `count` of them, as a number.
std::optional<long long> digits(std::string_view text, std::size_t at, std::size_t count) {
    // The caller must make sure `count` bytes exist from `at`; entry can, since section_at has
    // checked that every subsection's entries fit in the file.
    long long value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<std::pair<ClassicXref::Section, std::size_t>> ClassicXref::section_at(
    std::string_view file, std::size_t at) {
    // `at` must point at the keyword itself, exactly as the /Prev offset or "startxref" says, with
    // no leading space allowed.
    if (file.substr(at, 4) != "xref") return std::nullopt;
    at += 4;
    Section section;
    for (;;) {
        at = skip_space(file, at);
        // "trailer" ends the section, whatever number of subsections came before; the returned
        // position is just past the keyword.
        if (file.substr(at, 7) == "trailer") return std::make_pair(std::move(section), at + 7);
        const auto first = number_at(file, at);
        if (!first) return std::nullopt;
        std::size_t after = first->second;
        // The first number and the count must be separated by a single space, as the format writes
        // them.
        if (after >= file.size() || file[after] != ' ') return std::nullopt;
        const auto count = number_at(file, skip_space(file, after));
        if (!count) return std::nullopt;
        // The entries start on the next line.
        at = count->second;
        while (at < file.size() && (file[at] == ' ' || file[at] == '\t')) ++at;
        if (at < file.size() && file[at] == '\r') ++at;
        if (at < file.size() && file[at] == '\n') ++at;
        // Each subsection is skipped by size rather than parsed: a header "0 3" has 3 entries, so
        // its 60 bytes must lie inside the file and `at` moves 60 bytes on to the next header or
        // "trailer".
        const long long bytes = count->first * static_cast<long long>(ENTRY_BYTES);
        if (bytes < 0 || at + static_cast<std::size_t>(bytes) > file.size()) return std::nullopt;
        section.push_back({first->first, count->first, at});
        at += static_cast<std::size_t>(bytes);
    }
}

std::optional<ClassicXref> ClassicXref::read(std::string_view file) {
    if (file.substr(0, 5) != "%PDF-") return std::nullopt;
    // A file of 5000 bytes gives tail 3976, so a "startxref" before that offset is refused; rfind
    // gives the last one, that of the newest update.
    const std::size_t tail = file.size() > TAIL_BYTES ? file.size() - TAIL_BYTES : 0;
    const std::size_t keyword = file.rfind("startxref");
    if (keyword == std::string_view::npos || keyword < tail) return std::nullopt;
    // 9 is the length of "startxref"; the offset follows after any white space.
    const auto start = number_at(file, skip_space(file, keyword + 9));
    if (!start) return std::nullopt;

    ClassicXref xref;
    xref.file_ = file;
    std::set<long long> seen;
    long long at = start->first;
    for (int n = 0; n < MAX_SECTIONS; ++n) {
        // Offset 0 is where "%PDF-" stands, so it cannot hold a table. An offset already visited
        // means a /Prev loop.
        if (at <= 0 || at >= static_cast<long long>(file.size()) || !seen.insert(at).second)
            return std::nullopt;
        auto section = section_at(file, static_cast<std::size_t>(at));
        if (!section) return std::nullopt;
        const std::optional<std::string_view> trailer = first_value(file.substr(section->second));
        if (!trailer || trailer->substr(0, 2) != "<<") return std::nullopt;
        // A hybrid file lists some objects in a stream besides: QPDF reads
        // it as a whole.
        if (dictionary_entry(*trailer, "/XRefStm")) return std::nullopt;
        // Only the first section read, the newest, gives the trailer.
        if (xref.sections_.empty()) xref.trailer_ = *trailer;
        xref.sections_.push_back(std::move(section->first));
        const std::optional<std::string_view> previous = dictionary_entry(*trailer, "/Prev");
        // No /Prev: the oldest table is reached and the chain is complete.
        if (!previous) return xref;
        const auto prev_at = number_at(*previous, 0);
        // The /Prev value must be digits and nothing else, so "12 0 R" or a negative number is
        // refused.
        if (!prev_at || prev_at->second != previous->size()) return std::nullopt;
        at = prev_at->first;
    }
    // More than MAX_SECTIONS tables are treated as a loop.
    return std::nullopt;
}

long long ClassicXref::entries() const {
    long long count = 0;
    for (const Section& section : sections_)
        for (const Subsection& part : section) count += part.count;
    return count;
}

std::optional<XrefEntry> ClassicXref::entry(long long number) const {
    // Object 0 heads the free list and is never an object to read.
    if (number <= 0) return std::nullopt;
    for (const Section& section : sections_) {
        for (const Subsection& part : section) {
            if (number < part.first || number >= part.first + part.count) continue;
            // With a subsection starting at object 10, object 12's entry starts 2 × 20 = 40 bytes
            // after part.at.
            const std::size_t at =
                part.at + static_cast<std::size_t>(number - part.first) * ENTRY_BYTES;
            const std::string_view text = file_.substr(at, ENTRY_BYTES);
            const std::optional<long long> offset = digits(text, 0, 10);
            const std::optional<long long> generation = digits(text, 11, 5);
            const char kind = text[17];
            const std::string_view end = text.substr(18, 2);
            // The layout is checked byte by byte: 10 offset digits, a space at 10, 5 generation
            // digits, a space at 16, the kind at 17, and one of three two-byte line ends. For
            // example, "0000012345 00000 n\r\n" gives offset 12345 and generation 0.
            if (!offset || !generation || text[10] != ' ' || text[16] != ' ' ||
                (kind != 'n' && kind != 'f') || (end != " \n" && end != " \r" && end != "\r\n")) {
                // damaged_ is mutable so that this const lookup can still record that the table
                // cannot be relied on.
                damaged_ = true;
                return std::nullopt;
            }
            // A free entry in the newest table that lists the number hides any older entry for it;
            // it is not a fault.
            if (kind == 'f') return std::nullopt;
            if (*offset >= static_cast<long long>(file_.size())) {
                damaged_ = true;
                return std::nullopt;
            }
            // Five digits are at most 99999, so the generation fits in an int.
            return XrefEntry{*offset, static_cast<int>(*generation)};
        }
    }
    return std::nullopt;
}

}  // namespace lumbrel

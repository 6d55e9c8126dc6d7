/*
 * Reads PDF object syntax straight from raw text, without building objects. The Scanner finds
 * where each value, name, string or token ends, and the free functions build on it to locate an
 * object's value, a dictionary entry, the references a value holds, and a page-tree node rewritten
 * with only its first kid. value_end takes "N G R" as one value, which every lookup depends on.
 * The lookups give none when the text ends early or nests past MAX_NESTING. Results are views or
 * offsets into the caller's text, which must outlive them.
 */
#include "view/node_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace lumbrel {

namespace {

// Arrays and dictionaries within a node's value (an inherited resource
// dictionary, a box) nest a few levels; far deeper is not a node.
constexpr int MAX_NESTING = 32;

// NONE is npos, greater than any offset, so the `at >= size()` checks throughout also turn it
// away.
constexpr std::size_t NONE = std::string_view::npos;

bool is_space(char c) {
    // NUL counts as white space, as PDF syntax has it.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_delimiter(char c) {
    // These end a regular token, so "/Type/Page" reads as two names.
    switch (c) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%':
            return true;
        default:
            return false;
    }
}

// Holds only a view of the text and reports offsets into it; it never copies or owns the text.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Past white space and comments from `at`.
    std::size_t skip_space(std::size_t at) const {
        while (at < text_.size()) {
            if (is_space(text_[at])) {
                ++at;
            } else if (text_[at] == '%') {
                while (at < text_.size() && text_[at] != '\n' && text_[at] != '\r') ++at;
            } else {
                break;
            }
        }
        return at;
    }

    // The end of the value (or keyword) starting at `at`; NONE when the
    // text ends first or nests too deep.
    std::size_t skip_value(std::size_t at, int depth = 0) const {
        // `depth` counts the arrays and dictionaries entered; a value past MAX_NESTING levels is
        // refused rather than recursed into.
        if (at >= text_.size() || depth > MAX_NESTING) return NONE;
        const char c = text_[at];
        // "<<" must be tested before the single '<' of a hex string.
        if (c == '<' && at + 1 < text_.size() && text_[at + 1] == '<')
            return skip_items(at + 2, ">>", depth + 1);
        if (c == '[') return skip_items(at + 1, "]", depth + 1);
        if (c == '<') {
            // A hex string ends at the first '>', its digits unchecked.
            const std::size_t end = text_.find('>', at + 1);
            return end == NONE ? NONE : end + 1;
        }
        if (c == '(') return skip_string(at + 1);
        if (c == '/') return skip_regular(at + 1);
        // A closing bracket or brace where a value should start means the text is not a value
        // here.
        if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') return NONE;
        // Numbers and keywords such as true, null or R end at the next space or delimiter.
        return skip_regular(at);
    }

    // A regular token (a number, a keyword, a name's characters) from `at`.
    std::size_t skip_regular(std::size_t at) const {
        while (at < text_.size() && !is_space(text_[at]) && !is_delimiter(text_[at])) ++at;
        return at;
    }

    std::string_view slice(std::size_t from, std::size_t to) const {
        return text_.substr(from, to - from);
    }
    std::size_t size() const { return text_.size(); }
    char at(std::size_t i) const { return text_[i]; }
    bool starts_at(std::size_t i, std::string_view what) const {
        // With `i` at most the size, substr shortens the count, so a match running past the end is
        // simply false.
        return text_.substr(i, what.size()) == what;
    }

  private:
    // Values up to and past `close`.
    std::size_t skip_items(std::size_t at, std::string_view close, int depth) const {
        for (;;) {
            at = skip_space(at);
            if (at >= text_.size()) return NONE;
            // The closer is tested before any value, so "]" or ">>" ends the list; dictionary keys
            // and values are passed over alike, pairs unchecked.
            if (starts_at(at, close)) return at + close.size();
            at = skip_value(at, depth);
            if (at == NONE) return NONE;
        }
    }

    // A literal string's end: parentheses balance, a backslash escapes.
    std::size_t skip_string(std::size_t at) const {
        // `open` counts unclosed parentheses, starting at 1 for the one already passed: "(a(b)c)"
        // ends after the last ')'.
        int open = 1;
        while (at < text_.size()) {
            const char c = text_[at++];
            if (c == '\\') {
                // The escaped character is passed over, so "\)" does not close the string.
                ++at;
            } else if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                return at;
            }
        }
        return NONE;
    }

    std::string_view text_;
};

bool is_integer(std::string_view token) {
    if (token.empty()) return false;
    // One leading sign is allowed; "+" or "-" alone is not an integer.
    std::size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return false;
    return true;
}

// The end of the value at `at`, an indirect reference ("4 0 R", three
// tokens) taken whole; NONE as skip_value.
std::size_t value_end(const Scanner& scan, std::size_t at) {
    const std::size_t first_end = scan.skip_value(at);
    // Only an integer can begin a reference; anything else ends where skip_value says.
    if (first_end == NONE || !is_integer(scan.slice(at, first_end))) return first_end;
    const std::size_t second = scan.skip_space(first_end);
    if (second >= scan.size()) return first_end;
    const std::size_t second_end = scan.skip_value(second);
    if (second_end == NONE || !is_integer(scan.slice(second, second_end))) return first_end;
    const std::size_t third = scan.skip_space(second_end);
    // R must be a token of its own: in "4 0 Rx" the value is just "4".
    if (third < scan.size() && scan.at(third) == 'R' && scan.skip_regular(third) == third + 1)
        return third + 1;
    // Integers without a following R end after the first, so "[1 2 3]" reads as three values.
    return first_end;
}

// The first entry of the array whose text starts after its "[" at `at`.
// Empty when the array is.
std::optional<std::string_view> first_entry(const Scanner& scan, std::size_t at) {
    at = scan.skip_space(at);
    if (at >= scan.size()) return std::nullopt;
    // An empty array gives an empty view rather than none.
    if (scan.at(at) == ']') return std::string_view();
    const std::size_t end = value_end(scan, at);
    if (end == NONE) return std::nullopt;
    return scan.slice(at, end);
}

}  // namespace

namespace {

// Where the value of object `number` `generation` starts in `scan` (past
// "N G obj"); NONE when the text is not that object.
std::size_t object_value_at(const Scanner& scan, long long number, int generation) {
    // The header must be the number, the generation and "obj" as separate tokens; the integers
    // compare by value, so "007" matches 7.
    std::size_t at = scan.skip_space(0);
    const std::size_t number_end = scan.skip_regular(at);
    if (!is_integer(scan.slice(at, number_end)) ||
        std::atoll(std::string(scan.slice(at, number_end)).c_str()) != number)
        return NONE;
    at = scan.skip_space(number_end);
    const std::size_t generation_end = scan.skip_regular(at);
    if (!is_integer(scan.slice(at, generation_end)) ||
        std::atoi(std::string(scan.slice(at, generation_end)).c_str()) != generation)
        return NONE;
    at = scan.skip_space(generation_end);
    // "objx" is one token, not "obj".
    if (!scan.starts_at(at, "obj") || scan.skip_regular(at) != at + 3) return NONE;
    return scan.skip_space(at + 3);
}

// Collects the references in the value at `at` into `found`, leaving out
// the values of the `skipped` keys; the value's end, NONE when it does not
// read.
std::size_t collect_references(const Scanner& scan, std::size_t at, int depth,
                               const std::vector<std::string_view>& skipped,
                               std::vector<ObjectReference>& found) {
    if (at >= scan.size() || depth > MAX_NESTING) return NONE;
    // "<<" is tested first so a dictionary is not taken for a hex string.
    const bool dictionary = scan.starts_at(at, "<<");
    if (dictionary || scan.at(at) == '[') {
        const std::string_view close = dictionary ? ">>" : "]";
        at += dictionary ? 2 : 1;
        for (;;) {
            at = scan.skip_space(at);
            if (at >= scan.size()) return NONE;
            if (scan.starts_at(at, close)) return at + close.size();
            if (dictionary) {
                // A non-name where a key belongs makes the whole value unreadable.
                if (scan.at(at) != '/') return NONE;  // a key is a name
                const std::size_t key_end = scan.skip_value(at);
                const std::string_view key = scan.slice(at, key_end);
                at = scan.skip_space(key_end);
                // A skipped key's value is passed over whole, so no reference inside it is
                // collected.
                if (std::find(skipped.begin(), skipped.end(), key) != skipped.end()) {
                    at = value_end(scan, at);
                    if (at == NONE) return NONE;
                    continue;
                }
            }
            // Each remaining dictionary value and each array item is read one level deeper; keys
            // were consumed above and never count as references.
            at = collect_references(scan, at, depth + 1, skipped, found);
            if (at == NONE) return NONE;
        }
    }
    const std::size_t end = value_end(scan, at);
    if (end == NONE) return NONE;
    // A scalar that reads as a reference is recorded; numbers, names and strings only advance the
    // position.
    if (const std::optional<ObjectReference> reference = reference_of(scan.slice(at, end)))
        found.push_back(*reference);
    return end;
}

}  // namespace

std::optional<ObjectReference> reference_of(std::string_view text) {
    const Scanner scan(text);
    const std::size_t at = scan.skip_space(0);
    if (at >= scan.size()) return std::nullopt;
    const std::size_t end = value_end(scan, at);
    // The text must be exactly one reference: trailing text, or a plain integer (which value_end
    // ends before any R), gives none.
    if (end == NONE || scan.skip_space(end) != scan.size() || scan.at(end - 1) != 'R')
        return std::nullopt;
    const std::size_t number_end = scan.skip_regular(at);
    const std::size_t generation_at = scan.skip_space(number_end);
    ObjectReference reference;
    // Number and generation are read from the tokens value_end has already checked as integers.
    reference.number = std::atoll(std::string(scan.slice(at, number_end)).c_str());
    reference.generation =
        std::atoi(std::string(scan.slice(generation_at, scan.skip_regular(generation_at))).c_str());
    // "0 0 R" and negative numbers give none.
    if (reference.number <= 0 || reference.generation < 0) return std::nullopt;
    return reference;
}

std::optional<std::string_view> first_value(std::string_view text) {
    const Scanner scan(text);
    const std::size_t at = scan.skip_space(0);
    if (at >= scan.size()) return std::nullopt;
    const std::size_t end = value_end(scan, at);
    if (end == NONE) return std::nullopt;
    return scan.slice(at, end);
}

std::optional<std::string_view> object_value(std::string_view text, long long number,
                                             int generation) {
    const Scanner scan(text);
    const std::size_t at = object_value_at(scan, number, generation);
    if (at == NONE) return std::nullopt;
    const std::size_t end = value_end(scan, at);
    if (end == NONE) return std::nullopt;
    return scan.slice(at, end);
}

std::optional<std::string_view> dictionary_entry(std::string_view dictionary,
                                                 std::string_view key) {
    const Scanner scan(dictionary);
    std::size_t at = scan.skip_space(0);
    // Only the top level is searched; nested dictionaries are passed over whole by value_end.
    if (!scan.starts_at(at, "<<")) return std::nullopt;
    at += 2;
    for (;;) {
        at = scan.skip_space(at);
        if (at >= scan.size() || scan.starts_at(at, ">>") || scan.at(at) != '/')
            return std::nullopt;
        const std::size_t key_end = scan.skip_value(at);
        const std::size_t value_at = scan.skip_space(key_end);
        const std::size_t value_ends = value_end(scan, value_at);
        if (value_ends == NONE) return std::nullopt;
        // Keys compare byte for byte, slash included, so callers pass "/Kids"; with a key listed
        // twice the first wins.
        if (scan.slice(at, key_end) == key) return scan.slice(value_at, value_ends);
        at = value_ends;
    }
}

std::optional<std::vector<ObjectReference>> references_in(
    std::string_view value, const std::vector<std::string_view>& skipped) {
    const Scanner scan(value);
    std::vector<ObjectReference> found;
    const std::size_t at = scan.skip_space(0);
    // None only when the value does not read; a value holding no references gives an empty list.
    if (collect_references(scan, at, 0, skipped, found) == NONE) return std::nullopt;
    return found;
}

// Rebuilds the object's dictionary entry by entry as text, cutting /Kids down to its first entry:
// "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>" becomes "<</Type /Pages /Kids [4 0 R] /Count 2
// >>", its /Count unchanged.
std::optional<std::string> node_with_first_kid(std::string_view text, long long number,
                                               int generation) {
    const Scanner scan(text);
    std::size_t at = object_value_at(scan, number, generation);
    if (at == NONE || !scan.starts_at(at, "<<")) return std::nullopt;
    at += 2;

    std::string out = "<<";
    for (;;) {
        at = scan.skip_space(at);
        if (at >= scan.size()) return std::nullopt;
        // Nothing after the closing ">>", such as endobj, is read.
        if (scan.starts_at(at, ">>")) break;
        if (scan.at(at) != '/') return std::nullopt;  // a key is a name
        const std::size_t key_end = scan.skip_value(at);
        const std::size_t value_at = scan.skip_space(key_end);
        const std::size_t value_ends = value_end(scan, value_at);
        if (value_ends == NONE) return std::nullopt;
        const std::string_view key = scan.slice(at, key_end);
        out += key;
        out += ' ';
        // A /Kids that is not a direct array, such as a reference, is copied as it stands.
        if (key == "/Kids" && scan.at(value_at) == '[') {
            const std::optional<std::string_view> first = first_entry(scan, value_at + 1);
            // An empty /Kids comes out as "[]".
            if (!first) return std::nullopt;
            out += '[';
            out += *first;
            out += ']';
        } else {
            out += scan.slice(value_at, value_ends);
        }
        out += ' ';
        at = value_ends;
    }
    out += ">>";
    return out;
}

}  // namespace lumbrel

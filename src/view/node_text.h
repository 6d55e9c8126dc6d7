#pragma once
// Objects read from their text where the cross-reference table says they
// start, for a first look at a long document without parsing all of it.
// A page-tree node may list a million kids: QPDF parses such an array whole
// (more than half a second), where the first look needs only the first
// entry; and the first look needs only the objects page 1 draws with.
//
// Pure code: no Qt, no QPDF. Never throws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrel {

struct ObjectReference {
    long long number = 0;
    int generation = 0;
    bool operator==(const ObjectReference& other) const {
        return number == other.number && generation == other.generation;
    }
};

// The reference `text` is ("4 0 R", nothing else around it but white
// space); none when it is not one.
std::optional<ObjectReference> reference_of(std::string_view text);

// The text of the first value in `text`, past white space and comments
// (a reference taken whole); none when there is none or it does not end.
std::optional<std::string_view> first_value(std::string_view text);

// The text of the value of object `number` `generation`, whose text starts
// at `text` ("12 0 obj"): for a stream, its dictionary. None when the text
// is not that object, or its value does not end.
std::optional<std::string_view> object_value(std::string_view text, long long number,
                                             int generation);

// The text of the value of `key` ("/Pages") in `dictionary` ("<< ... >>"),
// a reference taken whole; none when the key is not there or the text is
// not a dictionary.
std::optional<std::string_view> dictionary_entry(std::string_view dictionary, std::string_view key);

// Every reference in the value `value`, in order, but for those in the
// values of the `skipped` keys ("/Parent"); none when the value does not
// read (cut off, or nested far deeper than any page's objects are).
std::optional<std::vector<ObjectReference>> references_in(
    std::string_view value, const std::vector<std::string_view>& skipped);

// `text` starts where object `number` `generation` starts ("12 0 obj").
// Its dictionary again, written out, with the value of /Kids, when it is an
// array, cut to its first entry ("[4 0 R]", or "[]"); none when the text is
// not that object's dictionary, or is nested deeper than a page-tree node
// ever is.
std::optional<std::string> node_with_first_kid(std::string_view text, long long number,
                                               int generation);

}  // namespace lumbrel

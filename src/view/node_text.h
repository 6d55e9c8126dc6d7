#pragma once
// A page-tree node read from its text, its /Kids cut to the first entry.
// A node may list a million kids: QPDF parses such an array whole (more
// than half a second), where the first look needs only the first entry.
// This reads the object where the cross-reference table says it starts and
// skips the rest of the array unparsed.
//
// Pure code: no Qt, no QPDF. Never throws.

#include <optional>
#include <string>
#include <string_view>

namespace lumbrel {

// `text` starts where object `number` `generation` starts ("12 0 obj").
// Its dictionary again, written out, with the value of /Kids, when it is an
// array, cut to its first entry ("[4 0 R]", or "[]"); none when the text is
// not that object's dictionary, or is nested deeper than a page-tree node
// ever is.
std::optional<std::string> node_with_first_kid(std::string_view text, long long number,
                                               int generation);

}  // namespace lumbrel

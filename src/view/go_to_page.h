#pragma once
// Which page a reader means by what they type in the page counter: a page
// number, or the document's own label for a page ("iv"). Pure code.

#include <QString>
#include <functional>
#include <optional>

namespace lumbrel {

// The page (from 0) that `typed` names among `count` pages: a number from 1
// to `count`, else the first page whose label (`label_of`, from 0) is the
// text, letter case ignored. None for anything else.
std::optional<int> page_named(const QString& typed, int count,
                              const std::function<QString(int)>& label_of);

}  // namespace lumbrel

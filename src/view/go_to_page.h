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

// A page's label as the document's page-label ranges give it: `prefix`,
// then `number` in `style` ("D" 1 2 3, "R" I II III, "r" i ii iii, "A" A..Z
// AA..ZZ, "a" a..z aa..zz); the prefix alone for any other style.
QString page_label_text(const QString& style, const QString& prefix, long long number);

}  // namespace lumbrel

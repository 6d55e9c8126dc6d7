#pragma once
// Every key and mouse gesture of the program, in the words the keys window
// (F1) shows them, grouped as the user meets them. Pure data: no widgets.

#include <vector>

namespace lumbrel {

struct KeyGuideEntry {
    const char* keys;  // as the user presses them: "Ctrl+G", "Shift+drag"
    const char* what;
};

struct KeyGuideGroup {
    const char* title;
    std::vector<KeyGuideEntry> entries;
};

const std::vector<KeyGuideGroup>& key_guide();

}  // namespace lumbrel

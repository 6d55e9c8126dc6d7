/*
 * The table the keys window shows, one group per column in the order given here; it only describes
 * keys, while the bindings themselves are made in bind_keys, so an entry must be changed by hand
 * when a binding changes.
 */
#include "app/key_guide.h"

namespace lumbrel {

const std::vector<KeyGuideGroup>& key_guide() {
    // A function-local static: built once, on the first call, and kept until the program ends, so
    // the returned reference never dangles. Its strings are literals, which live as long, so the
    // entries' char pointers stay valid too.
    static const std::vector<KeyGuideGroup> guide = {
        {"Reading",
         {
             {"Page Down, Space", "Down one screen"},
             {"Page Up", "Up one screen"},
             {"Arrow keys", "Scroll a little"},
             {"Home, End", "Top or end of the document"},
             {"Ctrl+Home, Ctrl+End", "First or last page"},
             {"Ctrl+G", "Go to a page by number or label (or click the page counter)"},
             {"Drag", "Move the page around"},
             {"Ctrl+plus, Ctrl+minus", "Zoom in or out"},
             {"Ctrl+wheel", "Zoom in or out about the pointer"},
             {"Ctrl+1", "Actual size"},
             {"Ctrl+0", "Fit the width"},
             {"Ctrl+9", "Fit the whole page"},
             {"Ctrl+F", "Find text"},
             {"F3, Shift+F3", "Next or previous match"},
             {"Shift+drag", "Select text"},
             {"Ctrl+C", "Copy the selected text"},
             {"Click a link", "Follow it"},
             {"F4", "Show or hide the side panel"},
             {"Ctrl+Shift+N", "Night reading: light text on dark pages"},
             {"F1", "This list"},
         }},
        {"Mark-ups",
         {
             {"Ctrl+T", "Type text: then click where it goes"},
             {"Click a mark-up", "Select it"},
             {"Drag a mark-up", "Move it; drag a handle to resize it"},
             {"Double-click a mark-up", "Edit its text"},
             {"Right-click a mark-up", "Delete it"},
             {"Arrow keys", "Nudge the selected mark-up (Shift: ten times as far)"},
             {"Ctrl+D", "Duplicate the selected mark-up"},
             {"Delete", "Delete the selected mark-up"},
             {"Ctrl+Z", "Undo"},
             {"Ctrl+Y, Ctrl+Shift+Z", "Redo"},
             {"Escape", "Put the tool down, or stop editing"},
         }},
        {"Files",
         {
             {"Ctrl+O", "Open a PDF"},
             {"Ctrl+S", "Save a copy with the mark-ups"},
             {"Ctrl+P", "Print"},
             {"Ctrl+E", "Edit the favourite folders"},
             {"Drop a PDF on the window", "Open it"},
         }},
    };
    // Every caller gets the same vector; it is const, so no caller can add or reorder groups.
    return guide;
}

}  // namespace lumbrel

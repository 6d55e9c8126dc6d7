#pragma once
// One titled group of folder buttons on the toolbar's top row.

#include <QString>
#include <functional>

#include "folders/folder_lists.h"
#include "platform/timer_queue.h"

class QWidget;

namespace lumbrel {

inline constexpr const char* UNNAMED_CAPTION = "(unnamed)";
inline constexpr const char* CHOOSE_FOLDER_HINT =
    "Click to choose this button's folder (asked once, then remembered)";

struct FolderGroupSpec {
    QString heading;
    FolderList items;
    QString tint;
    std::function<void(int index)> on_click;               // left click, with the entry's position
    std::function<void()> on_right_click;                  // any button of the group
    std::function<QString(const QString& path)> hint_for;  // first tooltip line for a path
};

// "{first line}\nRight-click to rename or repoint"
QString folder_button_tooltip(const FolderEntry& entry,
                              const std::function<QString(const QString&)>& hint_for);

// Builds the group: the heading over a strip of one button per entry.
QWidget* make_folder_group(QWidget* host, const FolderGroupSpec& spec, TimerQueue* timers);

}  // namespace lumbrel

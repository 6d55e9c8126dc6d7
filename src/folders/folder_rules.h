#pragma once
// The small rules behind the folder buttons and the folder editor, kept free
// of widgets: how a button names itself in titles, which folder a saved file
// went into and what the status line says about it, where the editor opens,
// and the question about folders that are not there.
//
// Folder paths here are texts exactly as the user or a dialog gave them:
// nothing is expanded, resolved or looked up on disk.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace lumbrel {

// Which list a folder button belongs to.
enum class FolderButtonKind { open_from, save_to };

// The entry's name in titles and statuses: its label, or "this folder" when
// it has none.
QString title_label(const QString& label);

// The title of the folder chooser shown when a button has no usable folder:
// `path_set` tells a folder that has gone from one never chosen.
QString folder_chooser_title(FolderButtonKind kind, const QString& label, bool path_set);

// The folder a file path lies in, as written: the text before its last
// slash of either kind. A file directly in a root keeps the root's slash
// ("C:\x.pdf" gives "C:\", "/x.pdf" gives "/"). Empty when there is no slash.
QString folder_of_file(const QString& file);

// The last component of a folder path ("D:\Tax\2024\" gives "2024"); a root
// has none and gives its own text.
QString folder_name(const QString& folder);

// Two folders compared the way Windows names them: letter case and the kind
// of slash do not matter, nor does a trailing slash; nothing else is
// resolved (no links, no "..", no relative parts).
bool same_windows_folder(const QString& a, const QString& b);

// The status after a Save To button wrote `target`: "Saved to {label}" when
// the file went into the button's own folder, else
// "Saved to {label} \ {name of the folder it went into}".
QString saved_to_status(const QString& label, const QString& button_folder, const QString& target);

// Where the folder editor opens: centred over the main window's width (the
// half-difference floored) and 90 px below its top edge, never at a negative
// coordinate. `main_window` is the main window's area on the screen.
QPoint editor_position(const QRect& main_window, int dialog_width);

// One line of the editor's question about missing folders:
// "{section}: {label}  ->  {path}".
QString missing_folder_line(const QString& section, const QString& label, const QString& path);

// The whole question, the lines in the order given.
QString missing_folders_question(const QStringList& lines);

}  // namespace lumbrel

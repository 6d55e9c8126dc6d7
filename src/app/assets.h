#pragma once
// The program's own files beside it: the icon and the artwork under
// "assets/". None of them is needed for the program to work.

#include <QPixmap>
#include <QString>
#include <optional>

namespace lumbrel {

// The full path of an asset given by its relative name (forward slashes
// allowed) inside `asset_dir`, the folder the program reads its files from.
QString resource_path(const QString& asset_dir, const QString& name);

// The asset scaled (Lanczos) to exactly `height` pixels, its width in
// proportion (see scaled_width), drawn over `backdrop`. None when the file
// is missing or unreadable, or the colour text is not a colour.
std::optional<QPixmap> load_asset(const QString& asset_dir, const QString& name, int height,
                                  const QString& backdrop);

}  // namespace lumbrel

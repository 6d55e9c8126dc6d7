#include "app/assets.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "app/image_resize.h"

namespace lumbrel {

QString resource_path(const QString& asset_dir, const QString& name) {
    return QDir::cleanPath(QDir(asset_dir).filePath(name));
}

std::optional<QPixmap> load_asset(const QString& asset_dir, const QString& name, int height,
                                  const QString& backdrop) {
    const QString path = resource_path(asset_dir, name);
    if (!QFileInfo(path).isFile() || height < 1) return std::nullopt;
    const QColor colour = QColor::fromString(backdrop);
    if (!colour.isValid()) return std::nullopt;
    // The artwork is PNG: named, Qt reads it with its own decoder instead of
    // loading every image plugin to ask which one knows the file.
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull() || image.height() < 1) return std::nullopt;
    const QSize size(scaled_width(image.width(), image.height(), height), height);
    const QImage scaled = lanczos_resize(image, size);
    if (scaled.isNull()) return std::nullopt;
    return QPixmap::fromImage(composite_over(scaled, colour));
}

}  // namespace lumbrel

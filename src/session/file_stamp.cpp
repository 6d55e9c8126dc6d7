#include "session/file_stamp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace lumbrel {

namespace {

qint64 modified_ms_of(const QFileInfo& info) {
    return info.lastModified().toMSecsSinceEpoch();
}

}  // namespace

FileStamp stamp_of(const QString& path, const QByteArray& bytes) {
    FileStamp stamp;
    stamp.size = bytes.size();
    stamp.modified_ms = modified_ms_of(QFileInfo(path));
    stamp.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return stamp;
}

DiskState compare_with_disk(const QString& path, const FileStamp& stamp) {
    const QFileInfo info(path);
    if (!info.isFile()) return DiskState::Gone;
    if (info.size() != stamp.size) return DiskState::Changed;
    if (modified_ms_of(info) == stamp.modified_ms) return DiskState::Same;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return DiskState::Gone;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return DiskState::Gone;
    return hash.result() == stamp.sha256 ? DiskState::Same : DiskState::Changed;
}

}  // namespace lumbrel

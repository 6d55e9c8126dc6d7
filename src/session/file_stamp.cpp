/*
 * Makes a stamp from bytes that were read and the file's current modification time, and compares a
 * stamp with the file on disk. The comparison checks size, then time, then a SHA-256 of the file's
 * bytes, so the file is read only when the cheaper checks cannot decide.
 */
#include "session/file_stamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "platform/sha256.h"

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
    stamp.sha256 = sha256_of(bytes);
    return stamp;
}

DiskState compare_with_disk(const QString& path, const FileStamp& stamp) {
    const QFileInfo info(path);
    if (!info.isFile()) return DiskState::Gone;
    // A different size is a change found without reading, and the same size and time count as the
    // same; only the same size with another time is hashed.
    if (info.size() != stamp.size) return DiskState::Changed;
    if (modified_ms_of(info) == stamp.modified_ms) return DiskState::Same;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return DiskState::Gone;
    const std::optional<QByteArray> hash = sha256_of(file);
    // A read that fails part way counts as Gone, not Changed.
    if (!hash || file.error() != QFileDevice::NoError) return DiskState::Gone;
    return *hash == stamp.sha256 ? DiskState::Same : DiskState::Changed;
}

}  // namespace lumbrel

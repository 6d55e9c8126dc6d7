#pragma once
// What the program read from a document's file: its size, its modification
// time and a hash of its bytes. Compared with the file on disk, it tells
// whether another program has changed the file since, so that nothing the
// other program wrote is overwritten or removed unasked.
//
// No widgets; any thread.

#include <QByteArray>
#include <QString>

namespace lumbrel {

struct FileStamp {
    qint64 size = -1;        // -1: nothing was read
    qint64 modified_ms = 0;  // since the epoch, UTC
    QByteArray sha256;       // of the bytes, raw

    bool empty() const { return size < 0; }
    // The hash as text, for names and files.
    QString hash_text() const { return QString::fromLatin1(sha256.toHex()); }
    bool operator==(const FileStamp& other) const {
        return size == other.size && modified_ms == other.modified_ms && sha256 == other.sha256;
    }
};

// The stamp of `bytes`, read from `path`: the file's modification time as it
// is now.
FileStamp stamp_of(const QString& path, const QByteArray& bytes);

enum class DiskState {
    Same,     // the file holds what the stamp describes
    Changed,  // it holds other bytes
    Gone,     // there is no file there, or it cannot be read
};

// Whether the file at `path` still holds what `stamp` describes. A file of
// the same size and time is taken as unchanged; otherwise its bytes are read
// and hashed, so that a file only touched, or written again with the same
// bytes, still counts as the same.
DiskState compare_with_disk(const QString& path, const FileStamp& stamp);

}  // namespace lumbrel

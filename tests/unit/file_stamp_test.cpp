// The stamp of what was read from a document's file, and whether the file
// on disk still holds it: the hash agrees with the published test vectors
// (in memory and read from a file in pieces), and a file only touched or
// written again with the same bytes still counts as the same. (A file of
// the same size and time is taken as unchanged without being read.)
#include "session/file_stamp.h"

#include "platform/sha256.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lumbrel::DiskState;

struct Vector {
    QByteArray input;
    const char* hex;
};

TEST(Sha256, AgreesWithThePublishedVectorsInMemoryAndReadInPieces) {
    const Vector vectors[] = {
        {QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // A million bytes: read from a device, it takes more than one piece.
        {QByteArray(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(lumbrel::sha256_of(v.input).toHex(), QByteArray(v.hex)) << v.input.size();
        QBuffer device;
        device.setData(v.input);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const std::optional<QByteArray> read = lumbrel::sha256_of(device);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->toHex(), QByteArray(v.hex)) << v.input.size();
    }
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void set_modified(const QString& path, const QDateTime& when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(FileStamp, TellsTheSameFileFromAChangedOrMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    // Larger than one piece of the reading, so that the file's hash is
    // taken in pieces too.
    QByteArray original(3 * 1024 * 1024 + 17, 'x');
    original[12345] = 'y';
    write(path, original);
    set_modified(path, QDateTime::fromSecsSinceEpoch(1700000000));
    const lumbrel::FileStamp stamp = lumbrel::stamp_of(path, original);
    EXPECT_EQ(stamp.size, original.size());
    EXPECT_EQ(stamp.sha256, lumbrel::sha256_of(original));

    struct Case {
        const char* what;
        QByteArray bytes;  // empty: the file is removed
        bool touch;
        DiskState expected;
    };
    QByteArray one_byte_changed = original;
    one_byte_changed[2 * 1024 * 1024] = 'z';
    const Case cases[] = {
        {"untouched", original, false, DiskState::Same},
        {"touched only", original, true, DiskState::Same},
        {"one byte changed and touched", one_byte_changed, true, DiskState::Changed},
        {"grown", original + "more", true, DiskState::Changed},
        {"removed", QByteArray(), false, DiskState::Gone},
    };
    for (const Case& c : cases) {
        if (c.bytes.isEmpty()) {
            QFile::remove(path);
        } else {
            write(path, c.bytes);
            set_modified(path, c.touch ? QDateTime::fromSecsSinceEpoch(1800000000)
                                       : QDateTime::fromSecsSinceEpoch(1700000000));
        }
        EXPECT_EQ(lumbrel::compare_with_disk(path, stamp), c.expected) << c.what;
    }
}

}  // namespace

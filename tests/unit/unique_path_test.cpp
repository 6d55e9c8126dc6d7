/*
 * Checks two output helpers against a real temporary folder: unique_path, which picks a name not
 * yet taken by adding a number, and write_file_atomically, which replaces a file whole or fails
 * without leaving anything behind.
 */
#include "output/unique_path.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/file_writing.h"

using namespace lumbrel;

namespace {

// Creates an empty file; the QFile closes it when it leaves scope. A failing ASSERT_TRUE here only
// returns from this helper, not from the test.
void touch(const QDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(UniquePath, NumbersTheFirstFreeName) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    for (const char* name : {"report.pdf", "report (2).pdf", "notes", "a.tar.gz", ".hidden"})
        touch(dir, QString::fromLatin1(name));
    struct Case {
        const char* target;
        const char* expected;
    };
    // The number goes before the last extension, so "a.tar.gz" becomes "a.tar (2).gz". A name
    // starting with a dot, such as ".hidden", takes it at the end. "report (2).pdf" already
    // exists, so report gets 3.
    const Case cases[] = {
        {"fresh.pdf", "fresh.pdf"},   {"report.pdf", "report (3).pdf"}, {"notes", "notes (2)"},
        {"a.tar.gz", "a.tar (2).gz"}, {".hidden", ".hidden (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(unique_path(dir.filePath(QString::fromLatin1(c.target))),
                  dir.filePath(QString::fromLatin1(c.expected)));
    }
}

TEST(FileWriting, ReplacesWholeOrLeavesTheOldFile) {
    QTemporaryDir tmp;
    const QString target = QDir(tmp.path()).filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(write_file_atomically(target, "first"));
    ASSERT_TRUE(write_file_atomically(target, "second version"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second version"));
    // A folder standing where the file should go: the write fails with a
    // reason and nothing beside it is left behind.
    const QString folder = QDir(tmp.path()).filePath(QStringLiteral("taken.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(write_file_atomically(folder, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    // The only file left is out.pdf, so the failed write left no temporary file in the folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

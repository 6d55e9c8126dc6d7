// Files written whole or not at all, and moved without ever losing one:
// which file a path leads to, the permissions and times a replacement
// keeps, and the system's own words for every failure.

#include "app/file_writing.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_mounts.h"

namespace lumbrel {
namespace {

using testing::StagedFileCalls;

// Opening failure is not reported: a missing or unreadable file reads back as an empty array, so a
// test expecting contents fails on the comparison instead.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so callers can name paths like "a/report.pdf" in a fresh
// temporary folder. The chmod afterwards sets the exact mode whatever the umask is, so a test's
// "before" permissions are known.
void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Zero-initialised before the call, and the call's result is not checked; the tests use it only on
// files they have just made or moved.
struct stat stat_of(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The mask keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits:
// a regular file with st_mode 0100640 gives 0640.
mode_t mode_of(const QString& path) {
    return stat_of(path).st_mode & 07777;
}

// A modification time far from now, with nanoseconds, so that a kept time
// cannot be mistaken for a fresh one.
void set_old_time(const QString& path) {
    // The first entry is the access time and the second the modification time, as utimensat takes
    // them; both are set to the same instant.
    const timespec times[2] = {{1500000000, 123456789}, {1500000000, 123456789}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Both seconds and nanoseconds must match, so a copy that kept only whole seconds counts as a
// different time.
bool same_time(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Hidden names are listed so that dot-prefixed part files left beside a target show up. The list
// is sorted, so two listings of the same folder compare equal whatever order the directory
// returns.
std::vector<QString> entries(const QString& dir) {
    std::vector<QString> names;
    for (const QString& name :
         QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// umask can only be read by setting it, so a throwaway value is set and the old mask put straight
// back. With a mask of 022 a new file is expected at 0666 & ~022 = 0644.
mode_t current_umask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

TEST(FileIdentity, SameFileWhateverPathLeadsToIt) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a/report.pdf");
    put(a, "one");
    put(dir.filePath("b/other.pdf"), "one");
    QDir().mkpath(dir.filePath("c"));
    // A hard link: a second name for the very same file, in another folder.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(),
                     QFile::encodeName(dir.filePath("c/report.pdf")).constData()),
              0);
    // A symbolic link to the folder "a", so "a-link/report.pdf" reaches the file by another route.
    ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("a-link")));
    struct Case {
        const char* name;
        QString first, second;
        bool same;
    };
    // The trailing slash in the link case checks that a folder reached through its link, written
    // as a folder path, still matches.
    const Case cases[] = {
        {"one path", a, a, true},
        {"a hard link", a, dir.filePath("c/report.pdf"), true},
        {"through a linked folder", a, dir.filePath("a-link/report.pdf"), true},
        {"a folder and its link", dir.filePath("a"), dir.filePath("a-link/"), true},
        {"the same bytes in another file", a, dir.filePath("b/other.pdf"), false},
        {"two folders", dir.filePath("a"), dir.filePath("b"), false},
        {"nothing there", a, dir.filePath("a/missing.pdf"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in both orders, so same_file must give the same answer whichever path comes
        // first.
        EXPECT_EQ(same_file(c.first, c.second), c.same);
        EXPECT_EQ(same_file(c.second, c.first), c.same);
    }
    // A path with nothing behind it has no identity at all: an empty optional, not a value that
    // could match another.
    EXPECT_FALSE(file_identity(to_fs_path(dir.filePath("a/missing.pdf"))));
}

// The permissions a written file ends up with.
TEST(WholeFileWrite, KeepsThePermissionsItShould) {
    QTemporaryDir dir;
    const QString origin = dir.filePath("origin.pdf");
    put(origin, "origin", 0640);
    struct Case {
        const char* name;
        std::optional<mode_t> existing;  // the target before, when there is one
        std::optional<QString> permissions_from;
        mode_t expected;
    };
    // Expected modes per case: a new file gets 0666 less the umask, a replaced file keeps its own
    // mode, and permissions_from overrides both with the origin's 0640.
    const Case cases[] = {
        {"a new file", std::nullopt, std::nullopt, mode_t(0666 & ~current_umask())},
        {"replacing a private file", mode_t(0600), std::nullopt, 0600},
        {"replacing a read-only file", mode_t(0444), std::nullopt, 0444},
        {"taken from another file", mode_t(0600), origin, 0640},
        {"a new file taking another's", std::nullopt, origin, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own target, so one case's file never becomes the next case's
        // "existing" one.
        const QString target = dir.filePath(QStringLiteral("target-%1.pdf").arg(c.name));
        if (c.existing) put(target, "old", *c.existing);
        ReplaceOptions options;
        if (c.permissions_from) options.permissions_from = to_fs_path(*c.permissions_from);
        QString error;
        ASSERT_TRUE(write_file_atomically(target, "new content", &error, options))
            << error.toStdString();
        EXPECT_EQ(read_all(target), QByteArray("new content"));
        EXPECT_EQ(mode_of(target), c.expected);
    }
}

TEST(WholeFileWrite, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.pdf");
    put(real, "old", 0600);
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.pdf")));
    // The write goes through the link's path; the checks below show the link stays a link while
    // the file it leads to gets the new bytes and keeps its 0600.
    ASSERT_TRUE(write_file_atomically(dir.filePath("link.pdf"), "new"));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.pdf")).isSymLink());
    EXPECT_EQ(read_all(real), QByteArray("new"));
    EXPECT_EQ(mode_of(real), mode_t(0600));
}

// Every failure leaves the old file whole, leaves nothing beside it, and
// says why in the system's words.
TEST(WholeFileWrite, FailuresNameTheirCauseAndLeaveTheOldFile) {
    struct Case {
        const char* name;
        // The object stage returns keeps the staged failure in force for as long as it lives; the
        // cases returning nullptr fail on the real file system alone.
        std::function<std::unique_ptr<StagedFileCalls>()> stage;
        QString target;  // relative to the folder
        QString cause;
    };
    // 256 KiB, well past the 1000 bytes after which the staged disk fills, so that failure comes
    // part-way through the data.
    const QByteArray big(256 * 1024, 'x');
    const Case cases[] = {
        {"the disk fills up part-way",
         [] { return std::make_unique<StagedFileCalls>(testing::disk_filling_up_after(1000)); },
         "report.pdf", "No space left on device"},
        {"the disk is full from the start",
         [] { return std::make_unique<StagedFileCalls>(testing::disk_filling_up_after(0)); },
         "report.pdf", "No space left on device"},
        {"the flush to the disk fails",
         [] { return std::make_unique<StagedFileCalls>(testing::flush_failing()); }, "report.pdf",
         "Input/output error"},
        {"no such folder", [] { return nullptr; }, "gone/report.pdf", "No such file or directory"},
        {"a folder stands at the target", [] { return nullptr; }, "folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString old_file = dir.filePath("report.pdf");
        put(old_file, "the old report", 0600);
        QDir().mkpath(dir.filePath("folder"));
        // Taken after the old file and the folder exist; an equal listing afterwards means the
        // failed write left no new file beside them.
        const std::vector<QString> before = entries(dir.path());
        QString error;
        {
            // Held only inside this block, so the staged failure has ended before the old file is
            // read back below.
            const auto staged = c.stage();
            EXPECT_FALSE(write_file_atomically(dir.filePath(c.target), big, &error));
        }
        EXPECT_EQ(error, c.cause);
        EXPECT_EQ(read_all(old_file), QByteArray("the old report"));
        EXPECT_EQ(entries(dir.path()), before);
    }
}

// A replacement that is never committed (a job cut off part-way) leaves the
// target as it was and takes its new file with it.
TEST(WholeFileWrite, AnUncommittedReplacementLeavesNoTrace) {
    QTemporaryDir dir;
    const QString target = dir.filePath("report.pdf");
    put(target, "old");
    {
        // Opened and written but never committed; leaving the block destroys it, which has to
        // remove the new file and leave the target as it was.
        ReplacementFile file(to_fs_path(target));
        std::string error;
        ASSERT_TRUE(file.open(&error)) << error;
        ASSERT_TRUE(file.write("half of it", 10, &error)) << error;
        EXPECT_EQ(read_all(target), QByteArray("old"));
        EXPECT_EQ(entries(dir.path()).size(), 2u);  // the target and the new file beside it
    }
    EXPECT_EQ(read_all(target), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), std::vector<QString>{"report.pdf"});
}

TEST(FileMove, OntoTheSameFileDoesNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("in/report.pdf");
    const QString link = dir.filePath("out/report.pdf");
    put(file, "only copy");
    QDir().mkpath(dir.filePath("out"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    QString error;
    // The destination is a hard link to the source, so moving would delete the only copy;
    // move_file must report SameFile and touch neither name.
    EXPECT_EQ(move_file(file, link, &error), MoveResult::SameFile);
    EXPECT_EQ(read_all(file), QByteArray("only copy"));
    EXPECT_EQ(read_all(link), QByteArray("only copy"));
}

// Within a volume a move is a rename; across volumes a copy that keeps the
// permissions and the modification time, after which the old file goes.
TEST(FileMove, KeepsPermissionsAndTime) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString folder;
    };
    std::vector<Case> cases{{"same volume", dir.filePath("moved")}};
    // A second folder under /dev/shm; the across-volumes case runs only when it really lies on
    // another volume than the main temporary folder.
    QTemporaryDir shm(QStringLiteral("/dev/shm/lumbrel-test-XXXXXX"));
    if (shm.isValid() && testing::on_other_volumes(shm.path(), dir.path())) {
        cases.push_back({"across volumes", shm.path()});
    } else {
        std::cout << "[   NOTE   ] no second volume at /dev/shm: only the move within a volume\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = dir.filePath(QStringLiteral("in/%1.pdf").arg(c.name));
        put(from, "private report", 0600);
        set_old_time(from);
        const struct stat before = stat_of(from);
        QDir().mkpath(c.folder);
        const QString to = QDir(c.folder).filePath("report.pdf");
        // The destination already holds a 0644 file; after the move it must carry the source's
        // 0600 and old time, not anything of the file it replaced.
        put(to, "replaced", 0644);
        QString error;
        ASSERT_EQ(move_file(from, to, &error), MoveResult::Moved) << error.toStdString();
        EXPECT_FALSE(QFile::exists(from));
        EXPECT_EQ(read_all(to), QByteArray("private report"));
        const struct stat after = stat_of(to);
        EXPECT_EQ(after.st_mode & 07777, mode_t(0600));
        EXPECT_TRUE(same_time(before, after));
        // Only the moved file is left in the folder: a copy across volumes leaves no partial file
        // behind.
        EXPECT_EQ(entries(c.folder), std::vector<QString>{"report.pdf"});
    }
}

TEST(FileMove, AFailureLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString from = dir.filePath("report.pdf");
    put(from, "only copy");
    QString error;
    // The destination's folder does not exist, so the move fails with the system's own message and
    // the source must still hold its bytes.
    EXPECT_EQ(move_file(from, dir.filePath("gone/report.pdf"), &error), MoveResult::Failed);
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    EXPECT_EQ(read_all(from), QByteArray("only copy"));
}

}  // namespace
}  // namespace lumbrel

namespace lumbrel {
namespace {

// The names of the program's part files, and only those, tell their writer.
TEST(PartFiles, OnlyTheProgramsNamesTellTheirWriter) {
    // From the cases, an owner is read only from a hidden name that ends in ".lumbrel-", a decimal
    // process number, "-", eight lowercase letters or digits, and ".part", after a file name. The
    // second case shows that an earlier "lumbrel-" inside the file's own name does not confuse the
    // reading.
    const struct {
        const char* name;
        std::optional<std::uint64_t> owner;
    } cases[] = {
        {".report.pdf.lumbrel-4242-abc12xyz.part", 4242},
        {".a.b.lumbrel-x.pdf.lumbrel-7-00000000.part", 7},
        {"report.pdf.lumbrel-4242-abc12xyz.part", std::nullopt},   // not hidden
        {".report.pdf.lumbrel-4242-abc12xy.part", std::nullopt},   // short suffix
        {".report.pdf.lumbrel--abc12xyz.part", std::nullopt},      // no process
        {".report.pdf.lumbrel-42a-abc12xyz.part", std::nullopt},   // not a number
        {".report.pdf.lumbrel-4242-ABC12XYZ.part", std::nullopt},  // not our letters
        {".report.pdf.abc12xyz.part", std::nullopt},               // an older program's
        {".report.pdf.lumbrel-4242-abc12xyz.partx", std::nullopt},
        {".lumbrel-4242-abc12xyz.part", std::nullopt},  // no file named
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(part_file_owner(c.name), c.owner);
    }
}

// A write into a folder clears the part files a killed writer left there;
// a running writer's, and every other file, stay.
TEST(PartFiles, AbandonedOnesGoBeforeTheNextWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The child exits at once and waitpid reaps it, so its process number belongs to a writer that
    // is no longer running.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // Shadows the helper put above: writes one byte and returns the full path for the existence
    // checks.
    auto put = [&dir](const QString& name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return dir.filePath(name);
    };
    const QString abandoned = put(QStringLiteral(".big.pdf.lumbrel-%1-aaaaaaaa.part").arg(dead));
    // Named after the test's parent process, which is still running, so this part file must
    // survive the cleanup.
    const QString running =
        put(QStringLiteral(".big.pdf.lumbrel-%1-bbbbbbbb.part").arg(::getppid()));
    // None of these is the program's own part-file name: an older-style part file, the document
    // itself, and a name that is not hidden.
    const QStringList others = {put(QStringLiteral(".big.pdf.cccccccc.part")),
                                put(QStringLiteral("big.pdf")),
                                put(QStringLiteral("notes.lumbrel-%1-dddddddd.part").arg(dead))};
    // Only this write into the folder triggers the cleanup; nothing else is called between making
    // the files and checking them.
    ASSERT_TRUE(write_file_atomically(dir.filePath(QStringLiteral("new.pdf")), "new"));
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(running));
    for (const QString& other : others)
        EXPECT_TRUE(QFileInfo::exists(other)) << other.toStdString();
    // A folder of that name is no file to remove.
    ASSERT_TRUE(
        QDir().mkpath(dir.filePath(QStringLiteral(".d.lumbrel-%1-eeeeeeee.part").arg(dead))));
    // A folder carrying a dead process's part-file name is not a part file; it must still be there
    // after the cleanup.
    remove_abandoned_part_files(to_fs_path(dir.path()));
    EXPECT_TRUE(
        QFileInfo(dir.filePath(QStringLiteral(".d.lumbrel-%1-eeeeeeee.part").arg(dead))).isDir());
}

}  // namespace
}  // namespace lumbrel

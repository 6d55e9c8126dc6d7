// Save As…, Ctrl+S and Move…: the copies written, the questions asked, the
// statuses and settings, and what failures leave behind.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "document_fixtures.h"
#include "pdf_fixtures.h"
#include "test_mounts.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Gives an empty array when the file cannot be opened. A check on a missing file therefore
// compares against empty bytes instead of stopping.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Output and error text are joined, so a check finds a message on either stream. A tool that does
// not start or finish within 30000 ms yields what little was printed, and the check fails.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// A text mark at (72, 72), on page 0 unless another page is given.
MarkupRecord note(const QString& text, int page = 0) {
    MarkupRecord r;
    r.kind = MarkKind::Text;
    r.page = page;
    r.x = 72;
    r.y = 72;
    r.text = text;
    return r;
}

// Sets only the kind, the position and the colour. The page, size and fill keep the defaults of
// MarkupRecord.
MarkupRecord box() {
    MarkupRecord r;
    r.kind = MarkKind::Rect;
    r.x = 100;
    r.y = 100;
    r.colour = QStringLiteral("#0000FF");
    return r;
}

// Uses a colour name instead of the "#RRGGBB" form the other marks use. It is the mark the
// compose-warning test expects to fail.
MarkupRecord bad_colour_box() {
    MarkupRecord r = box();
    r.colour = QStringLiteral("blue");
    return r;
}

// The result of stat is ignored. The struct is zero-initialised, so a failed call returns all
// zeros rather than garbage.
struct stat stat_of(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Owner read and write only. Access and modification times are both set to the same fixed second,
// with a nanosecond part that is not zero, so a move that rounds or resets the time is caught.
void make_private_and_old(const QString& path) {
    ::chmod(QFile::encodeName(path).constData(), 0600);
    const timespec times[2] = {{1500000000, 123456789}, {1500000000, 123456789}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Hidden entries are listed too, so a dot-named file left behind by a write would show. Sorting by
// name makes the lists comparable with QCOMPARE.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fills the volume at `dir` to the last byte.
void fill_up(const QString& dir) {
    // Called after the volume is mounted, so the filler lands on the small volume and not on the
    // folder beneath it.
    QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
    // Unbuffered, so each write reaches the file at once and the loop sees the short write as soon
    // as space runs out.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    // Stops at the first write that is short or fails (-1). By then every free byte has been used.
    while (filler.write(block) == block.size()) {
    }
}

// A missing or unreadable settings file yields an empty object. A contains check then returns
// false instead of failing the test.
SettingsRecord settings_file(const TestEnv& env) {
    return parse_settings(read_all(env.services.settings_paths.path).toStdString())
        .value_or(SettingsRecord::object());
}

}  // namespace

class SavingTest : public QObject {
    Q_OBJECT
  private slots:
    void save_as_without_marks_copies_the_file_byte_for_byte() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("docs/report.pdf"), fixtures::make_pages(2));
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("Out"));
        QDir().mkpath(out);
        h.start(pdf);
        // The dialog answer must be queued before Ctrl+S, because the save dialog is asked for
        // while the key is handled.
        h.env.dialogs.save_answers.push_back(QDir(out).filePath(QStringLiteral("report.pdf")));
        QTest::keyClick(h.window.get(), Qt::Key_S, Qt::ControlModifier);
        const auto& request = h.env.dialogs.save_requests.at(0);
        QCOMPARE(request.title, QStringLiteral("Save a copy as\u2026"));
        QCOMPARE(request.initial_name, QStringLiteral("report.pdf"));
        // The first Save As starts in the document's own folder, given by its canonical path.
        QCOMPARE(request.start_dir, QFileInfo(pdf).canonicalPath());
        QCOMPARE(request.default_suffix, QStringLiteral("pdf"));
        QCOMPARE(request.filters, QStringList{QStringLiteral("PDF files (*.pdf)")});
        // With no marks the copy is the source byte for byte; nothing is composed.
        QCOMPARE(read_all(QDir(out).filePath(QStringLiteral("report.pdf"))), read_all(pdf));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(out)));
        // The folder is stored with native separators, in the same form the status message shows.
        QCOMPARE(QString::fromStdString(settings_file(h.env)["last_save_dir"].get<std::string>()),
                 QDir::toNativeSeparators(out));
        // The next Save As… starts where the last copy went.
        h.viewer->parts().output->save_as();
        QCOMPARE(h.env.dialogs.save_requests.at(1).start_dir, QDir::toNativeSeparators(out));
    }

    void save_as_burns_the_marks_in() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(2)));
        // Two marks, one with text, so pdftotext can find it in the copy.
        h.viewer->session()->markups().reset({note(QStringLiteral("Paid in full")), box()});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("marked.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        h.viewer->parts().output->save_as();
        // qpdf --check confirms the composed copy is well-formed. pdftotext confirms the note's
        // text made it in.
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), out})
                    .contains(QStringLiteral("No syntax or stream encoding errors")));
        QVERIFY(run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")})
                    .contains(QStringLiteral("Paid in full")));
        // The viewer keeps the bytes as read and the marks as records.
        QCOMPARE(h.viewer->session()->markups().size(), size_t(2));
        QVERIFY(h.env.dialogs.messages.empty());
    }

    void nothing_happens_without_a_document_or_when_cancelled() {
        ViewerHarness h;
        // Started with no document open.
        h.start();
        // Ctrl+S and Move both do nothing without a document: no save or folder dialog is asked
        // for.
        QTest::keyClick(h.window.get(), Qt::Key_S, Qt::ControlModifier);
        h.viewer->parts().output->file_it();
        QVERIFY(h.env.dialogs.save_requests.empty());
        QVERIFY(h.env.dialogs.folder_requests.empty());
        QVERIFY(open_and_wait(*h.viewer,
                              h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(1))));
        // No answer is queued, so the save dialog is cancelled. It is asked for once, and the
        // status stays empty.
        h.viewer->parts().output->save_as();  // cancelled
        QCOMPARE(h.env.dialogs.save_requests.size(), size_t(1));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
    }

    void a_failed_write_leaves_the_old_file_whole() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(1));
        h.start(pdf);
        h.viewer->session()->markups().reset({note(QStringLiteral("hello"))});
        // A folder where the copy should go cannot be replaced by a file.
        const QString blocked = QDir(h.env.home()).filePath(QStringLiteral("blocked.pdf"));
        QDir().mkpath(blocked);
        h.env.dialogs.save_answers.push_back(blocked);
        h.viewer->parts().output->save_as();
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QVERIFY(h.env.dialogs.messages[0].text.startsWith(QStringLiteral("Could not save.\n\n")));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        // A failed save does not store the folder as the next starting place.
        QVERIFY(!settings_file(h.env).contains("last_save_dir"));
        QVERIFY(QFileInfo(blocked).isDir());
        // Saving over the open document's own file asks, then replaces it
        // whole.
        h.env.dialogs.save_answers.push_back(pdf);
        h.env.dialogs.ok_cancel_answers.push_back(true);
        h.viewer->parts().output->save_as();
        QCOMPARE(h.env.dialogs.save_requests.back().own_file, QFileInfo(pdf).canonicalFilePath());
        QCOMPARE(h.env.dialogs.questions.back().detail,
                 QStringLiteral("Replace report.pdf? The marks will be saved into it; you can "
                                "still change them later in Corvantle Lumbrel."));
        QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                    .contains(QStringLiteral("hello")));
        // The session still holds the bytes as first read, not the composed copy now on disk.
        // Later saves therefore draw the marks onto the clean pages once.
        QCOMPARE(h.viewer->session()->bytes(), fixtures::make_pages(1));
    }

    void moving_a_document_without_marks_moves_the_file_itself() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        h.start(pdf);
        const QByteArray on_disk = read_all(pdf);
        // The folder answer is queued before file_it asks for it.
        h.env.dialogs.folder_answers.push_back(dest);
        h.viewer->parts().output->file_it();
        QCOMPARE(h.env.dialogs.folder_requests.at(0).title,
                 QStringLiteral("File this PDF into\u2026"));
        // The first Move starts at the document's current folder. After the move it starts at the
        // last destination.
        QCOMPARE(h.env.dialogs.folder_requests.at(0).detail, QFileInfo(pdf).absolutePath());
        const QString moved = QDir(dest).filePath(QStringLiteral("report.pdf"));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(read_all(moved), on_disk);
        // The session follows the file to its new canonical path, and the window title keeps the
        // file name.
        QCOMPARE(h.viewer->session()->path(), QFileInfo(moved).canonicalFilePath());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("report.pdf \u2014 Corvantle Lumbrel"));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Filed to %1").arg(dest));
        QCOMPARE(QString::fromStdString(settings_file(h.env)["last_file_dir"].get<std::string>()),
                 QDir::toNativeSeparators(dest));
        // The next Move… starts where the file went.
        h.viewer->parts().output->file_it();
        QCOMPARE(h.env.dialogs.folder_requests.at(1).detail, QDir::toNativeSeparators(dest));
    }

    void moving_a_marked_document_writes_the_marks_and_removes_the_old_file() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        h.start(pdf);
        // A box with no text, so the marks alone make the moved bytes differ from the source.
        h.viewer->session()->markups().reset({box()});  // no text at all
        QVERIFY(h.viewer->parts().output->file_into(dest));
        const QString moved = QDir(dest).filePath(QStringLiteral("report.pdf"));
        QVERIFY(!QFileInfo::exists(pdf));
        // The moved file is a composed copy, not the original bytes.
        QVERIFY(read_all(moved) != fixtures::make_pages(1));
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), moved})
                    .contains(QStringLiteral("No syntax")));
    }

    void a_file_of_the_same_name_data() {
        QTest::addColumn<int>("answer");  // Dialogs::Answer
        QTest::addColumn<QString>("lands_as");
        // Filed already holds report.pdf and report (2).pdf. Answering No therefore picks report
        // (3).pdf, the first name not taken.
        QTest::newRow("yes replaces") << int(Dialogs::Answer::Yes) << QStringLiteral("report.pdf");
        QTest::newRow("no numbers") << int(Dialogs::Answer::No) << QStringLiteral("report (3).pdf");
        // An empty name marks the cancelled case, where nothing moves and both files stay.
        QTest::newRow("cancel keeps both") << int(Dialogs::Answer::Cancel) << QString();
    }
    void a_file_of_the_same_name() {
        QFETCH(int, answer);
        QFETCH(QString, lands_as);
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        // An existing file of the same name in the destination is what triggers the three-way
        // question.
        const QString existing =
            h.env.put_file(QStringLiteral("Filed/report.pdf"), QByteArray("older"));
        h.env.put_file(QStringLiteral("Filed/report (2).pdf"), QByteArray("older too"));
        h.start(pdf);
        // The answer travels through the data table as an int and is turned back into a
        // Dialogs::Answer here.
        h.env.dialogs.yes_no_cancel_answers.push_back(Dialogs::Answer(answer));
        const bool moved = h.viewer->parts().output->file_into(dest);
        QCOMPARE(h.env.dialogs.questions.at(0).detail,
                 QStringLiteral(
                     "report.pdf already exists in that folder.\n\n"
                     "Yes  \u2014  replace it\nNo   \u2014  keep both (save as a numbered copy)"));
        // file_into reports success exactly when the file landed somewhere.
        QCOMPARE(moved, !lands_as.isEmpty());
        // On cancel the source stays in place and the older file keeps its contents.
        if (lands_as.isEmpty()) {
            QVERIFY(QFileInfo::exists(pdf));
            QCOMPARE(read_all(existing), QByteArray("older"));
            return;
        }
        QCOMPARE(read_all(QDir(dest).filePath(lands_as)), fixtures::make_pages(1));
        // The window title follows the name the file landed under, numbered or not.
        QCOMPARE(h.window->windowTitle(), lands_as + QStringLiteral(" \u2014 Corvantle Lumbrel"));
        QVERIFY(!QFileInfo::exists(pdf));
    }

    void the_same_folder_or_a_vanished_file_moves_nothing() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        h.start(pdf);
        // The document's own folder, spelled with a trailing "/./". It must still be recognised as
        // the same folder, so nothing moves and the status says so.
        QVERIFY(!h.viewer->parts().output->file_into(QFileInfo(pdf).absolutePath() +
                                                     QStringLiteral("/./")));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Already in that folder"));
        QVERIFY(QFileInfo::exists(pdf));
        // Once the file is gone, Move does not ask for a folder at all. It says where the file was
        // and points to Save As instead.
        QFile::remove(pdf);
        h.viewer->parts().output->file_it();
        QVERIFY(h.env.dialogs.folder_requests.empty());
        QCOMPARE(h.env.dialogs.messages.at(0).text,
                 QStringLiteral("This file is no longer at:\n%1\n\nUse Save As\u2026 instead.")
                     .arg(QDir::toNativeSeparators(h.viewer->session()->path())));
    }

    void a_failed_move_leaves_the_old_file_in_place() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        // A folder named like the document stands at the target.
        QDir().mkpath(QDir(dest).filePath(QStringLiteral("report.pdf")));
        h.start(pdf);
        for (const bool marked : {true, false}) {
            // Clearing first means the second pass (marked false) runs with no marks at all.
            h.viewer->session()->markups().reset();
            if (marked) h.viewer->session()->markups().reset({note(QStringLiteral("x"))});
            // The name already exists, so the replace question is asked. Answering Yes still fails
            // because a directory cannot be replaced by a file.
            h.env.dialogs.yes_no_cancel_answers.push_back(Dialogs::Answer::Yes);
            QVERIFY(!h.viewer->parts().output->file_into(dest));
            QVERIFY(h.env.dialogs.messages.back().text.startsWith(
                QStringLiteral("Could not file the PDF.\n\n")));
            // After each failure the source bytes and the session's path are unchanged.
            QCOMPARE(read_all(pdf), fixtures::make_pages(1));
            QCOMPARE(h.viewer->session()->path(), QFileInfo(pdf).canonicalFilePath());
        }
    }

    // The folder chosen holds the open file itself under another path: a
    // hard link of it under its own name, or the document's folder shown
    // again through a bind mount. Moving would copy the file onto itself
    // and then delete it.
    void moving_onto_the_same_file_by_another_path_data() {
        QTest::addColumn<bool>("bind_mount");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("link_name");  // of a hard link in the folder
        // Each link name is tried with and without marks; the bind-mount rows need no link.
        const QString same = QStringLiteral("report.pdf");
        const QString other = QStringLiteral("signed copy.pdf");
        QTest::newRow("hard link") << false << false << same;
        QTest::newRow("hard link, with marks") << false << true << same;
        QTest::newRow("hard link of another name") << false << false << other;
        QTest::newRow("hard link of another name, with marks") << false << true << other;
        QTest::newRow("bind mount") << true << false << QString();
        QTest::newRow("bind mount, with marks") << true << true << QString();
    }
    void moving_onto_the_same_file_by_another_path() {
        QFETCH(bool, bind_mount);
        QFETCH(bool, marked);
        QFETCH(QString, link_name);
        ViewerHarness h;
        const QByteArray original = fixtures::make_pages(2);
        const QString pdf = h.env.put_file(QStringLiteral("in/report.pdf"), original);
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        std::unique_ptr<ScopedMount> mount;
        if (bind_mount) {
            QString why;
            // The document's folder is mounted again at Filed, so Filed/report.pdf is the same
            // file. When the machine allows no mount, the row is skipped.
            mount = ScopedMount::bind(QFileInfo(pdf).absolutePath(), dest, &why);
            if (!mount) QSKIP(qPrintable(QStringLiteral("no bind mount here: ") + why));
        } else {
            // The hard link is made in the test itself. link returns 0 on success.
            QCOMPARE(::link(QFile::encodeName(pdf).constData(),
                            QFile::encodeName(dest + QLatin1Char('/') + link_name).constData()),
                     0);
        }
        h.start(pdf);
        if (marked) h.viewer->session()->markups().reset({note(QStringLiteral("Paid")), box()});
        h.env.dialogs.folder_answers.push_back(dest);
        h.viewer->parts().output->file_it();
        // Said as the user finds it: the same folder, or this file in it.
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 bind_mount
                     ? QStringLiteral("Already in that folder")
                     : QStringLiteral("That folder already holds this file, as %1").arg(link_name));
        // No replace question and no error are shown. The move is recognised as a no-op before any
        // writing.
        QVERIFY(h.env.dialogs.questions.empty());
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(read_all(pdf), original);
        QCOMPARE(
            read_all(QDir(dest).filePath(bind_mount ? QStringLiteral("report.pdf") : link_name)),
            original);
        QCOMPARE(h.viewer->session()->path(), QFileInfo(pdf).canonicalFilePath());
        // Only report.pdf is left in the source folder, so no temporary file was left behind and
        // the file was not deleted.
        QCOMPARE(entries(QFileInfo(pdf).absolutePath()), QStringList{QStringLiteral("report.pdf")});
        // Locals are destroyed in reverse order, so the mount would be undone before the viewer.
        // Stopping the viewer here ends it first.
        h.stop();
    }

    // A private file stays private after every kind of move, and a plain
    // move keeps its modification time.
    void a_move_keeps_permissions_and_time_data() {
        QTest::addColumn<bool>("other_volume");
        QTest::addColumn<bool>("marked");
        QTest::newRow("same volume") << false << false;
        QTest::newRow("same volume, with marks") << false << true;
        QTest::newRow("across volumes") << true << false;
        QTest::newRow("across volumes, with marks") << true << true;
    }
    void a_move_keeps_permissions_and_time() {
        QFETCH(bool, other_volume);
        QFETCH(bool, marked);
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        // Made private and given a known time before the viewer starts, so later checks compare
        // against these values.
        make_private_and_old(pdf);
        const struct stat before = stat_of(pdf);
        QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        std::unique_ptr<ScopedMount> mount;
        std::unique_ptr<QTemporaryDir> shm;
        if (other_volume) {
            QString why;
            // A small volume mounted over Filed puts the destination on another filesystem.
            mount = ScopedMount::tmpfs(dest, 4096, &why);
            if (!mount) {
                // Without a mount, a temporary folder under /dev/shm is tried instead. The row is
                // skipped if that is not on another volume either.
                shm =
                    std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/lumbrel-test-XXXXXX"));
                if (!shm->isValid() || !on_other_volumes(shm->path(), pdf))
                    QSKIP(qPrintable(QStringLiteral("no second volume: ") + why));
                dest = shm->path();
            }
            QVERIFY(on_other_volumes(dest, pdf));
        }
        h.start(pdf);
        if (marked) h.viewer->session()->markups().reset({box()});
        QVERIFY(h.viewer->parts().output->file_into(dest));
        const QString moved = QDir(dest).filePath(QStringLiteral("report.pdf"));
        QVERIFY(!QFileInfo::exists(pdf));
        // An unmarked move keeps the source bytes; a marked one writes a composed copy.
        QCOMPARE(read_all(moved) == fixtures::make_pages(1), !marked);
        const struct stat after = stat_of(moved);
        // The permission bits stay 0600 in every case, whether the file was renamed, copied across
        // volumes or composed anew.
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
        // The modification time, down to the nanosecond, is checked only for unmarked moves; a
        // composed copy is new content.
        if (!marked) {
            QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        // Only the moved file is in the destination, with no temporary files left over.
        QCOMPARE(entries(dest), QStringList{QStringLiteral("report.pdf")});
        h.stop();
    }

    // A write that fails says why in the system's words and leaves every
    // file as it was: a disk that is full (a small volume of its own where
    // the machine allows one), one that fills up part-way, a flush that
    // fails.
    void failed_writes_name_their_cause_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause");
        QTest::newRow("full volume")
            << QStringLiteral("tmpfs") << QStringLiteral("No space left on device");
        QTest::newRow("filling up part-way")
            << QStringLiteral("short write") << QStringLiteral("No space left on device");
        QTest::newRow("flush fails")
            << QStringLiteral("flush") << QStringLiteral("Input/output error");
    }
    void failed_writes_name_their_cause() {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(3));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Out"));
        QDir().mkpath(dest);
        // An older copy in the destination that each failed write must leave intact.
        const QString old_copy =
            h.env.put_file(QStringLiteral("Out/copy.pdf"), QByteArray("old copy"));
        std::unique_ptr<ScopedMount> mount;
        std::unique_ptr<StagedFileCalls> staged;
        if (how == QStringLiteral("tmpfs")) {
            QString why;
            mount = ScopedMount::tmpfs(dest, 64, &why);
            if (!mount) QSKIP(qPrintable(QStringLiteral("no volume of our own: ") + why));
            // Mounting over Out hides the file written before, so the old copy is written again
            // onto the new volume before it is filled.
            QVERIFY(fixtures::write_file(old_copy, QByteArray("old copy")));
            fill_up(dest);
        }
        // Taken before the viewer starts, so any file left behind by the failed writes would show
        // up in the comparison.
        const QStringList before = entries(dest);
        h.start(pdf);
        h.viewer->session()->markups().reset({note(QStringLiteral("Paid in full")), box()});
        // The staged file calls are set up only after the document is open, so opening it is not
        // affected.
        if (how == QStringLiteral("short write"))
            staged = std::make_unique<StagedFileCalls>(disk_filling_up_after(200));
        if (how == QStringLiteral("flush"))
            staged = std::make_unique<StagedFileCalls>(flush_failing());

        h.env.dialogs.save_answers.push_back(old_copy);
        h.viewer->parts().output->save_as();
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        // The message ends with the system's own wording of the cause.
        QCOMPARE(h.env.dialogs.messages[0].text, QStringLiteral("Could not save.\n\n") + cause);
        // Staged anew before the move, which must fail with the same cause as the save.
        if (how == QStringLiteral("short write")) {
            staged.reset();
            staged = std::make_unique<StagedFileCalls>(disk_filling_up_after(200));
        }
        QVERIFY(!h.viewer->parts().output->file_into(dest));
        QCOMPARE(h.env.dialogs.messages.size(), size_t(2));
        QCOMPARE(h.env.dialogs.messages[1].text,
                 QStringLiteral("Could not file the PDF.\n\n") + cause);
        // The staging ends before the files are read back.
        staged.reset();

        QCOMPARE(read_all(old_copy), QByteArray("old copy"));
        QCOMPARE(entries(dest), before);
        QCOMPARE(read_all(pdf), fixtures::make_pages(3));
        QCOMPARE(h.viewer->session()->path(), QFileInfo(pdf).canonicalFilePath());
        h.stop();
    }

    // The engine shows a page that QPDF does not find (a damaged page
    // tree): the composed copy would lack it, so nothing is written.
    void a_copy_that_would_lose_pages_writes_nothing() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(2));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        const QString old_copy =
            h.env.put_file(QStringLiteral("Filed/copy.pdf"), QByteArray("old copy"));
        h.start(pdf);
        // The viewer now counts three pages while the file holds two. That mismatch makes the
        // composed copy unusable for both the save and the move.
        count_a_page_the_file_lacks(*h.viewer);
        h.viewer->session()->markups().reset({box()});
        const QString why = QStringLiteral(
            "The copy with your mark-ups came out with 2 pages where the document has 3 pages, "
            "so it was not used. The file may be damaged.");
        h.env.dialogs.save_answers.push_back(old_copy);
        h.viewer->parts().output->save_as();
        // Filed has only the old copy, and the move fails too, so the source is neither written
        // nor removed.
        QVERIFY(!h.viewer->parts().output->file_into(dest));
        QCOMPARE(h.env.dialogs.messages.size(), size_t(2));
        QCOMPARE(h.env.dialogs.messages[0].text, QStringLiteral("Could not save.\n\n") + why);
        QCOMPARE(h.env.dialogs.messages[1].text,
                 QStringLiteral("Could not file the PDF.\n\n") + why);
        QCOMPARE(read_all(old_copy), QByteArray("old copy"));
        QCOMPARE(entries(dest), QStringList{QStringLiteral("copy.pdf")});
        QCOMPARE(read_all(pdf), fixtures::make_pages(2));
        QCOMPARE(h.viewer->session()->path(), QFileInfo(pdf).canonicalFilePath());
        // No save succeeded, so no starting folder was stored.
        QVERIFY(!settings_file(h.env).contains("last_save_dir"));
    }

    // A protected document's copy keeps its protection: it needs the same
    // password, and the program reads it back with that password.
    void a_protected_document_is_saved_protected() {
        ViewerHarness h;
        // The password is queued before start, because the document asks for it as it opens.
        h.env.dialogs.password_answers.push_back(QStringLiteral("secret"));
        h.start(
            h.env.put_file(QStringLiteral("locked.pdf"),
                           fixtures::encrypt(fixtures::make_pages(2), QStringLiteral("secret"))));
        QVERIFY(h.viewer->session());
        h.viewer->session()->markups().reset({note(QStringLiteral("Paid in full"), 1)});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("marked.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(h.env.dialogs.messages.empty());
        // Without the password pdftotext cannot read the copy. With it the note's text is found.
        QVERIFY(run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")})
                    .contains(QStringLiteral("Incorrect password")));
        QVERIFY(run(QStringLiteral("pdftotext"),
                    {QStringLiteral("-upw"), QStringLiteral("secret"), out, QStringLiteral("-")})
                    .contains(QStringLiteral("Paid in full")));
        // Only the password prompt from opening is counted. The save reuses that password and does
        // not ask again.
        QCOMPARE(h.env.dialogs.password_prompts.size(), size_t(1));  // only the opening's
    }

    // The pages of a file whose attachments alone are encrypted open
    // without a password, and take the marks without it too: no question
    // is asked, the copy has the marks, and its attachment is still there,
    // still encrypted with its own password.
    void composing_needs_no_password_opening_did_not_need() {
        ViewerHarness h;
        // Only the attachments are encrypted, so the pages open without a password.
        const QByteArray source = fixtures::attachments_only_encrypted(QStringLiteral("files-pw"));
        const QString pdf = h.env.put_file(QStringLiteral("files.pdf"), source);
        h.start(pdf);
        QVERIFY(h.viewer->session());
        h.viewer->session()->markups().reset({note(QStringLiteral("Paid in full"))});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("marked.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(h.env.dialogs.password_prompts.empty());
        QVERIFY2(h.env.dialogs.messages.empty(),
                 qPrintable(h.env.dialogs.messages.empty() ? QString()
                                                           : h.env.dialogs.messages[0].text));
        const QByteArray copy = read_all(out);
        // The copy begins with the source bytes and is longer, so the marks were added after the
        // unchanged original.
        QVERIFY(copy.startsWith(source));
        QVERIFY(copy.size() > source.size());
        QVERIFY(run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")})
                    .contains(QStringLiteral("Paid in full")));
        QVERIFY(run(QStringLiteral("qpdf"),
                    {QStringLiteral("--password=files-pw"), QStringLiteral("--check"), out})
                    .contains(QStringLiteral("No syntax or stream encoding errors")));
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--password=files-pw"),
                                             QStringLiteral("--list-attachments"), out})
                    .contains(QStringLiteral("secret.txt")));
        // The attachment still decrypts with its own password, and a wrong password does not give
        // the same text.
        QCOMPARE(fixtures::decrypted_attachment(copy, QStringLiteral("files-pw")),
                 std::optional<std::string>(fixtures::SECRET_ATTACHMENT_TEXT));
        QVERIFY(fixtures::decrypted_attachment(copy, QStringLiteral("wrong")) !=
                std::optional<std::string>(fixtures::SECRET_ATTACHMENT_TEXT));
        // The source file itself is left unchanged.
        QCOMPARE(read_all(pdf), source);
    }

    // A page the drawing library cannot draw on goes without its marks;
    // the copy has every other mark, and the warning names the page.
    void a_page_without_its_marks_is_named() {
        ViewerHarness h;
        fixtures::PageSpec letter;
        fixtures::PageSpec strip;
        // A page 2 points wide and 14400 high, which the drawing library cannot draw on.
        strip.width = 2;
        strip.height = 14400;
        h.start(h.env.put_file(QStringLiteral("strip.pdf"), fixtures::make_pdf({letter, strip})));
        MarkupRecord on_strip = box();
        // A box on that page, as wide as the page, next to an ordinary box on page 0.
        on_strip.page = 1;
        on_strip.x = 0;
        on_strip.w = 2;
        h.viewer->session()->markups().reset({box(), on_strip});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("marked.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(h.viewer->parts().output->save_as());
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        // The lost marks are a warning, not an error. The copy is still written, and the message
        // counts pages from 1.
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("warning"));
        QVERIFY2(h.env.dialogs.messages[0].text.startsWith(
                     QStringLiteral("Your mark-ups on page 2 could not be drawn there")),
                 qPrintable(h.env.dialogs.messages[0].text));
        QVERIFY(QFileInfo::exists(out));
    }

    // Marks that cannot be composed: the warning says what became of the
    // document, which goes out without them.
    void the_compose_warning_names_saving_and_moving() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        h.start(pdf);
        // A mark that composing cannot use, so both the save and the move go ahead without marks.
        h.viewer->session()->markups().reset({bad_colour_box()});
        h.env.dialogs.save_answers.push_back(
            QDir(h.env.home()).filePath(QStringLiteral("copy.pdf")));
        h.viewer->parts().output->save_as();
        QVERIFY(h.viewer->parts().output->file_into(dest));
        // One warning for each operation, each naming what happened: saved without marks, or moved
        // without them.
        QCOMPARE(h.env.dialogs.messages.size(), size_t(2));
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("warning"));
        QVERIFY2(h.env.dialogs.messages[0].text.startsWith(QStringLiteral(
                     "Could not add your mark-ups to the PDF, so it was saved without them.\n\n")),
                 qPrintable(h.env.dialogs.messages[0].text));
        QVERIFY2(h.env.dialogs.messages[1].text.startsWith(QStringLiteral(
                     "Could not add your mark-ups to the PDF, so it was moved without them.\n\n")),
                 qPrintable(h.env.dialogs.messages[1].text));
        // The moved file is the unchanged source, and the old path is gone.
        QCOMPARE(read_all(QDir(dest).filePath(QStringLiteral("report.pdf"))),
                 fixtures::make_pages(1));
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

// Mounts need a mount namespace of the test's own, entered while it runs
// one thread.
QTEST_MAIN_WRAPPER(SavingTest, enter_private_mount_namespace(); QTEST_MAIN_SETUP())
#include "saving_test.moc"

// Save As…, Ctrl+S and Move…: the copies written, the questions asked, the
// statuses and settings, and what failures leave behind.
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "pdf_fixtures.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

MarkupRecord note(const QString& text, int page = 0) {
    MarkupRecord r;
    r.kind = QStringLiteral("text");
    r.page = page;
    r.x = 72;
    r.y = 72;
    r.text = text;
    return r;
}

MarkupRecord box() {
    MarkupRecord r;
    r.kind = QStringLiteral("rect");
    r.x = 100;
    r.y = 100;
    r.colour = QStringLiteral("#0000FF");
    return r;
}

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
        const QString pdf = h.env.put_file(QStringLiteral("docs/report.pdf"), fixtures::make_pages(2));
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("Out"));
        QDir().mkpath(out);
        h.start(pdf);
        h.env.dialogs.save_answers.push_back(QDir(out).filePath(QStringLiteral("report.pdf")));
        QTest::keyClick(h.window.get(), Qt::Key_S, Qt::ControlModifier);
        const auto& request = h.env.dialogs.save_requests.at(0);
        QCOMPARE(request.title, QStringLiteral("Save a copy as\u2026"));
        QCOMPARE(request.initial_name, QStringLiteral("report.pdf"));
        QCOMPARE(request.start_dir, QFileInfo(pdf).canonicalPath());
        QCOMPARE(request.default_suffix, QStringLiteral("pdf"));
        QCOMPARE(request.filters, QStringList{QStringLiteral("PDF files (*.pdf)")});
        QCOMPARE(read_all(QDir(out).filePath(QStringLiteral("report.pdf"))), read_all(pdf));
        QCOMPARE(h.viewer->status->text(), QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(out)));
        QCOMPARE(QString::fromStdString(settings_file(h.env)["last_save_dir"].get<std::string>()),
                 QDir::toNativeSeparators(out));
        // The next Save As… starts where the last copy went.
        h.viewer->save_as();
        QCOMPARE(h.env.dialogs.save_requests.at(1).start_dir, QDir::toNativeSeparators(out));
    }

    void save_as_burns_the_marks_in() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(2)));
        h.viewer->markups.reset({note(QStringLiteral("Paid in full")), box()});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("marked.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        h.viewer->save_as();
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}).contains(QStringLiteral("No syntax or stream encoding errors")));
        QVERIFY(run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")}).contains(QStringLiteral("Paid in full")));
        // The viewer keeps the bytes as read and the marks as records.
        QCOMPARE(h.viewer->markups.size(), size_t(2));
        QVERIFY(h.env.dialogs.messages.empty());
    }

    void nothing_happens_without_a_document_or_when_cancelled() {
        ViewerHarness h;
        h.start();
        QTest::keyClick(h.window.get(), Qt::Key_S, Qt::ControlModifier);
        h.viewer->file_it();
        QVERIFY(h.env.dialogs.save_requests.empty());
        QVERIFY(h.env.dialogs.folder_requests.empty());
        h.viewer->open_file(h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(1)));
        h.viewer->save_as();  // cancelled
        QCOMPARE(h.env.dialogs.save_requests.size(), size_t(1));
        QCOMPARE(h.viewer->status->text(), QString());
    }

    void a_failed_write_leaves_the_old_file_whole() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(1));
        h.start(pdf);
        h.viewer->markups.reset({note(QStringLiteral("hello"))});
        // A folder where the copy should go cannot be replaced by a file.
        const QString blocked = QDir(h.env.home()).filePath(QStringLiteral("blocked.pdf"));
        QDir().mkpath(blocked);
        h.env.dialogs.save_answers.push_back(blocked);
        h.viewer->save_as();
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QVERIFY(h.env.dialogs.messages[0].text.startsWith(QStringLiteral("Could not save.\n\n")));
        QCOMPARE(h.viewer->status->text(), QString());
        QVERIFY(!settings_file(h.env).contains("last_save_dir"));
        QVERIFY(QFileInfo(blocked).isDir());
        // Saving over the open document's own file replaces it whole.
        h.env.dialogs.save_answers.push_back(pdf);
        h.viewer->save_as();
        QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("hello")));
        QCOMPARE(h.viewer->data, fixtures::make_pages(1));
    }

    void moving_a_document_without_marks_moves_the_file_itself() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        h.start(pdf);
        // Changed on disk since it was opened: the file itself moves.
        fixtures::write_file(pdf, fixtures::make_pages(2));
        const QByteArray on_disk = read_all(pdf);
        h.env.dialogs.folder_answers.push_back(dest);
        h.viewer->file_it();
        QCOMPARE(h.env.dialogs.folder_requests.at(0).title, QStringLiteral("File this PDF into\u2026"));
        QCOMPARE(h.env.dialogs.folder_requests.at(0).detail, QFileInfo(pdf).absolutePath());
        const QString moved = QDir(dest).filePath(QStringLiteral("report.pdf"));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(read_all(moved), on_disk);
        QCOMPARE(*h.viewer->path, QFileInfo(moved).canonicalFilePath());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("report.pdf \u2014 Corvantle Lumbrel"));
        QCOMPARE(h.viewer->status->text(), QStringLiteral("Filed to %1").arg(dest));
        QCOMPARE(QString::fromStdString(settings_file(h.env)["last_file_dir"].get<std::string>()),
                 QDir::toNativeSeparators(dest));
        // The next Move… starts where the file went.
        h.viewer->file_it();
        QCOMPARE(h.env.dialogs.folder_requests.at(1).detail, QDir::toNativeSeparators(dest));
    }

    void moving_a_marked_document_writes_the_marks_and_removes_the_old_file() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(dest);
        h.start(pdf);
        h.viewer->markups.reset({box()});  // no text at all
        QVERIFY(h.viewer->file_into(dest));
        const QString moved = QDir(dest).filePath(QStringLiteral("report.pdf"));
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(read_all(moved) != fixtures::make_pages(1));
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), moved}).contains(QStringLiteral("No syntax")));
    }

    void a_file_of_the_same_name_data() {
        QTest::addColumn<int>("answer");  // Dialogs::Answer
        QTest::addColumn<QString>("lands_as");
        QTest::newRow("yes replaces") << int(Dialogs::Answer::Yes) << QStringLiteral("report.pdf");
        QTest::newRow("no numbers") << int(Dialogs::Answer::No) << QStringLiteral("report (3).pdf");
        QTest::newRow("cancel keeps both") << int(Dialogs::Answer::Cancel) << QString();
    }
    void a_file_of_the_same_name() {
        QFETCH(int, answer);
        QFETCH(QString, lands_as);
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        const QString existing = h.env.put_file(QStringLiteral("Filed/report.pdf"), QByteArray("older"));
        h.env.put_file(QStringLiteral("Filed/report (2).pdf"), QByteArray("older too"));
        h.start(pdf);
        h.env.dialogs.yes_no_cancel_answers.push_back(Dialogs::Answer(answer));
        const bool moved = h.viewer->file_into(dest);
        QCOMPARE(h.env.dialogs.questions.at(0).detail,
                 QStringLiteral("report.pdf already exists in that folder.\n\n"
                                "Yes  \u2014  replace it\nNo   \u2014  keep both (save as a numbered copy)"));
        QCOMPARE(moved, !lands_as.isEmpty());
        if (lands_as.isEmpty()) {
            QVERIFY(QFileInfo::exists(pdf));
            QCOMPARE(read_all(existing), QByteArray("older"));
            return;
        }
        QCOMPARE(read_all(QDir(dest).filePath(lands_as)), fixtures::make_pages(1));
        QCOMPARE(h.window->windowTitle(), lands_as + QStringLiteral(" \u2014 Corvantle Lumbrel"));
        QVERIFY(!QFileInfo::exists(pdf));
    }

    void the_same_folder_or_a_vanished_file_moves_nothing() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        h.start(pdf);
        QVERIFY(!h.viewer->file_into(QFileInfo(pdf).absolutePath() + QStringLiteral("/./")));
        QCOMPARE(h.viewer->status->text(), QStringLiteral("Already in that folder"));
        QVERIFY(QFileInfo::exists(pdf));
        QFile::remove(pdf);
        h.viewer->file_it();
        QVERIFY(h.env.dialogs.folder_requests.empty());
        QCOMPARE(h.env.dialogs.messages.at(0).text,
                 QStringLiteral("This file is no longer at:\n%1\n\nUse Save As\u2026 instead.")
                     .arg(QDir::toNativeSeparators(*h.viewer->path)));
    }

    void a_failed_move_leaves_the_old_file_in_place() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("in/report.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        // A folder named like the document stands at the target.
        QDir().mkpath(QDir(dest).filePath(QStringLiteral("report.pdf")));
        h.start(pdf);
        for (const bool marked : {true, false}) {
            h.viewer->markups.reset();
            if (marked) h.viewer->markups.reset({note(QStringLiteral("x"))});
            h.env.dialogs.yes_no_cancel_answers.push_back(Dialogs::Answer::Yes);
            QVERIFY(!h.viewer->file_into(dest));
            QVERIFY(h.env.dialogs.messages.back().text.startsWith(QStringLiteral("Could not file the PDF.\n\n")));
            QCOMPARE(read_all(pdf), fixtures::make_pages(1));
            QCOMPARE(*h.viewer->path, QFileInfo(pdf).canonicalFilePath());
        }
    }
};

QTEST_MAIN(SavingTest)
#include "saving_test.moc"

// The user's work outlives the program and other programs: unsaved marks
// kept in a recovery journal and offered back, and the document's file
// never overwritten or removed once another program has changed it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "notices/notice_bar.h"
#include "notices/recovery_bars.h"
#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "session/document_watch.h"
#include "session/journal_keeper.h"
#include "session/recovery_journal.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

MarkupRecord note(const QString& text, double y = 100) {
    MarkupRecord r;
    r.kind = MarkKind::Text;
    r.x = 72;
    r.y = y;
    r.size = 12;
    r.text = text;
    return r;
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int pages_in(const QString& pdf) {
    return run_tool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf})
        .trimmed()
        .toInt();
}

QStringList journals(const TestEnv& env, const QString& pattern = QStringLiteral("*.journal")) {
    return QDir(recovery_dir_under(env.services.settings_paths.dir))
        .entryList({pattern}, QDir::Files);
}

QPushButton* button_on(NoticeBar* bar, const QString& text) {
    if (!bar) return nullptr;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Two notes placed as two steps, then the journal's delay passes.
void mark_twice(ViewerHarness& h) {
    MarkupModel& marks = h.viewer->session()->markups();
    marks.add(note(QStringLiteral("first")), QStringLiteral("Add"));
    marks.add(note(QStringLiteral("second"), 200), QStringLiteral("Add"));
    h.env.timers.advance(JOURNAL_DELAY_MS);
}

}  // namespace

class KeptWorkTest : public QObject {
    Q_OBJECT
  private slots:
    // From the first unsaved change the journal is written within two
    // seconds; it goes once nothing is unsaved.
    void the_journal_follows_the_unsaved_marks() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2));
        h.start(pdf);
        MarkupModel& marks = h.viewer->session()->markups();
        marks.add(note(QStringLiteral("hello")), QStringLiteral("Add"));
        QVERIFY(journals(h.env).isEmpty());
        h.env.timers.advance(JOURNAL_DELAY_MS - 1);
        // Changes going on do not put the write off.
        marks.add(note(QStringLiteral("more"), 200), QStringLiteral("Add"));
        h.env.timers.advance(1);
        QCOMPARE(journals(h.env).size(), 1);
        const QString file = h.viewer->session()->journal()->file();
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const std::optional<JournalEntry> entry = parse_journal(written.readAll());
        QVERIFY(entry);
        QCOMPARE(entry->document_path, QFileInfo(pdf).canonicalFilePath());
        QCOMPARE(entry->records, marks.records());
        QCOMPARE(entry->stamp.sha256, h.viewer->session()->file_stamp().sha256);
        // Every change undone: nothing is unsaved, nothing is kept.
        marks.undo();
        marks.undo();
        QVERIFY(journals(h.env).isEmpty());
        // Saved: the journal goes with the unsaved state.
        marks.add(note(QStringLiteral("again")), QStringLiteral("Add"));
        h.env.timers.advance(JOURNAL_DELAY_MS);
        QCOMPARE(journals(h.env).size(), 1);
        h.env.dialogs.save_answers.push_back(QDir(h.env.home()).filePath(QStringLiteral("c.pdf")));
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(journals(h.env).isEmpty());
        // Printing and the question before another file keep the marks at
        // once, before the delay.
        marks.add(note(QStringLiteral("late")), QStringLiteral("Add"));
        h.env.dialogs.save_changes_answers.push_back(Dialogs::SaveChoice::Cancel);
        h.viewer->open_file(pdf);
        QCOMPARE(journals(h.env).size(), 1);
        // Discarded by the user: gone.
        h.env.dialogs.save_changes_answers.push_back(Dialogs::SaveChoice::Discard);
        QVERIFY(open_and_wait(*h.viewer, pdf));
        QVERIFY(journals(h.env).isEmpty());
        QVERIFY(!h.viewer->parts().recovery->restore_bar());
    }

    // The program ends without a word on the marks (killed, the session
    // ended): the next opening of the document offers them back.
    void kept_marks_are_offered_on_opening_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("offered");
        QTest::newRow("as left") << QStringLiteral("as left") << true;
        QTest::newRow("document changed") << QStringLiteral("document changed") << true;
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << false;
        QTest::newRow("missing") << QStringLiteral("missing") << false;
    }
    void kept_marks_are_offered_on_opening() {
        QFETCH(QString, state);
        QFETCH(bool, offered);
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2));
        h.start(pdf);
        mark_twice(h);
        const std::vector<MarkupRecord> kept = h.viewer->session()->markups().records();
        const QString file = h.viewer->session()->journal()->file();
        h.stop();  // no question: as a killed program
        QVERIFY(QFileInfo::exists(file));
        if (state == QLatin1String("document changed"))
            fixtures::write_file(pdf, fixtures::make_pages(3));
        if (state == QLatin1String("unreadable")) {
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("{\"kind\": \"Corvantle Lumbrel recovery journal\", \"records\": [1");
        }
        if (state == QLatin1String("missing")) QFile::remove(file);

        h.start(pdf);
        NoticeBar* bar = h.viewer->parts().recovery->restore_bar();
        QCOMPARE(bool(bar), offered);
        if (state == QLatin1String("unreadable")) {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(QFileInfo::exists(file + QStringLiteral(".bad")));
        }
        if (!offered) {
            QVERIFY(h.viewer->session()->markups().empty());
            return;
        }
        QCOMPARE(bar->headline()->text(), restore_offer_text(2, h.env.clock.now()));
        QCOMPARE(bar->detail()->text().contains(QStringLiteral("changed")),
                 state == QLatin1String("document changed"));
        button_on(bar, QStringLiteral("Restore"))->click();
        QCoreApplication::processEvents();
        MarkupModel& marks = h.viewer->session()->markups();
        QCOMPARE(marks.records(), kept);
        QVERIFY(h.canvas_texts().contains(QStringLiteral("second")));
        QVERIFY(h.viewer->session()->has_unsaved_marks());
        QVERIFY(!marks.can_undo());  // the history starts here
        QVERIFY(h.window->windowTitle().startsWith(QStringLiteral("\u2022 ")));
        // The marks now live in this run's journal alone.
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(journals(h.env).size(), 1);
        QVERIFY(!h.viewer->parts().recovery->restore_bar());
    }

    // A copy saved here gives its marks back on opening; kept changes to
    // them take their place on Restore, never doubling them.
    void restored_marks_replace_those_a_copy_gave_back() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2));
        const QString copy = QDir(h.env.home()).filePath(QStringLiteral("copy.pdf"));
        h.start(pdf);
        mark_twice(h);
        h.env.dialogs.save_answers.push_back(copy);
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(open_and_wait(*h.viewer, copy));
        MarkupModel& marks = h.viewer->session()->markups();
        QCOMPARE(int(marks.size()), 2);
        MarkupRecord moved = marks[1];
        moved.y = 400;
        marks.replace(1, moved, QStringLiteral("Move"));
        h.env.timers.advance(JOURNAL_DELAY_MS);
        const std::vector<MarkupRecord> kept = marks.records();
        h.stop();
        h.start(copy);
        NoticeBar* bar = h.viewer->parts().recovery->restore_bar();
        QVERIFY(bar);
        button_on(bar, QStringLiteral("Restore"))->click();
        QCOMPARE(h.viewer->session()->markups().records(), kept);
        QVERIFY(h.viewer->session()->has_unsaved_marks());
    }

    void discarding_the_offer_drops_the_journal() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2));
        h.start(pdf);
        mark_twice(h);
        h.stop();
        h.start(pdf);
        NoticeBar* bar = h.viewer->parts().recovery->restore_bar();
        QVERIFY(bar);
        button_on(bar, QStringLiteral("Discard"))->click();
        QCoreApplication::processEvents();
        QVERIFY(journals(h.env).isEmpty());
        QVERIFY(h.viewer->session()->markups().empty());
        h.stop();
        h.start(pdf);
        QVERIFY(!h.viewer->parts().recovery->restore_bar());
    }

    // A start without a file lists the documents with kept marks that
    // still exist, newest first.
    void a_start_without_a_file_offers_the_documents() {
        ViewerHarness h;
        const QString a = h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(1));
        const QString b = h.env.put_file(QStringLiteral("b.pdf"), fixtures::make_pages(1));
        const QString gone = h.env.put_file(QStringLiteral("gone.pdf"), fixtures::make_pages(1));
        for (const QString& pdf : {gone, b, a}) {
            h.start(pdf);
            h.env.clock.fixed = h.env.clock.fixed.addSecs(60);
            mark_twice(h);
            h.stop();
        }
        QFile::remove(gone);
        h.start(std::nullopt, false);
        NoticeBar* bar = h.viewer->parts().recovery->documents_bar();
        QVERIFY(bar);
        QCOMPARE(bar->headline()->text(), QStringLiteral("Marks on 2 documents were not saved."));
        QPushButton* open = button_on(bar, QStringLiteral("Open\u2026"));
        QVERIFY(open && open->menu());
        const QList<QAction*> listed = open->menu()->actions();
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed[0]->text().startsWith(QStringLiteral("a.pdf")));
        QVERIFY(listed[1]->text().startsWith(QStringLiteral("b.pdf")));
        listed[1]->trigger();
        QVERIFY(wait_for_opening(*h.viewer));
        QCOMPARE(h.viewer->session()->file_name(), QStringLiteral("b.pdf"));
        QVERIFY(h.viewer->parts().recovery->restore_bar());
        QVERIFY(!h.viewer->parts().recovery->documents_bar());
    }

    // Another program saves new content over the open file; then the user
    // moves the document, or saves over it: both contents exist afterwards.
    void a_file_changed_by_another_program_is_never_overwritten() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("a/doc.pdf"), fixtures::make_pages(1));
        const QString dest = QDir(h.env.home()).filePath(QStringLiteral("b"));
        QDir().mkpath(dest);
        h.start(pdf);
        h.viewer->session()->markups().add(note(QStringLiteral("mine")), QStringLiteral("Add"));
        const QByteArray theirs = fixtures::make_pages(3);
        fixtures::write_file(pdf, theirs);

        // Saving over it is refused, and says why.
        h.env.dialogs.save_answers.push_back(pdf);
        h.env.dialogs.ok_cancel_answers.push_back(true);
        QVERIFY(!h.viewer->parts().output->save_as());
        QCOMPARE(h.env.dialogs.messages.back().text,
                 QStringLiteral("Could not save.\n\ndoc.pdf was changed by another program since "
                                "it was opened. It was not replaced: save your copy under another "
                                "name."));
        QCOMPARE(read_all(pdf), theirs);

        // Moving files the user's copy and leaves theirs in place.
        QVERIFY(h.viewer->parts().output->file_into(dest));
        const QString moved = QDir(dest).filePath(QStringLiteral("doc.pdf"));
        QCOMPARE(read_all(pdf), theirs);
        QCOMPARE(pages_in(moved), 1);
        QVERIFY(run_tool(QStringLiteral("pdftotext"), {moved, QStringLiteral("-")})
                    .contains(QStringLiteral("mine")));
        QVERIFY(h.env.dialogs.messages.back().text.startsWith(
            QStringLiteral("doc.pdf was changed by another program since it was opened. It "
                           "stays in ")));
        QCOMPARE(h.viewer->session()->path(), QFileInfo(moved).canonicalFilePath());
        QVERIFY(!h.viewer->session()->has_unsaved_marks());
        // The copy is the document's file now, and what it holds is known:
        // a later move takes it along as usual.
        const QString further = QDir(h.env.home()).filePath(QStringLiteral("c"));
        QDir().mkpath(further);
        QVERIFY(h.viewer->parts().output->file_into(further));
        QVERIFY(!QFileInfo::exists(moved));
    }

    // The file changes under the window: a bar offers to reload it, with or
    // without the unsaved marks.
    void a_changed_file_can_be_reloaded_data() {
        QTest::addColumn<int>("answer");  // to the question about the marks
        QTest::addColumn<int>("marks_after");
        QTest::newRow("keep the marks") << int(Dialogs::Answer::Yes) << 1;
        QTest::newRow("drop the marks") << int(Dialogs::Answer::No) << 0;
        QTest::newRow("cancel") << int(Dialogs::Answer::Cancel) << 1;
    }
    void a_changed_file_can_be_reloaded() {
        QFETCH(int, answer);
        QFETCH(int, marks_after);
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(1));
        h.start(pdf);
        h.viewer->session()->markups().add(note(QStringLiteral("mine")), QStringLiteral("Add"));
        h.viewer->parts().editor->redraw();
        fixtures::write_file(pdf, fixtures::make_pages(3));
        // The system tells of the change; a moment later it is looked at.
        NoticeBar* bar = wait_for_reload_offer(h);
        QVERIFY(bar);
        QCOMPARE(bar->headline()->text(),
                 QStringLiteral("doc.pdf was changed by another program."));
        h.env.dialogs.yes_no_cancel_answers.push_back(Dialogs::Answer(answer));
        button_on(bar, QStringLiteral("Reload"))->click();
        QVERIFY(wait_for_opening(*h.viewer));
        const bool reloaded = Dialogs::Answer(answer) != Dialogs::Answer::Cancel;
        QCOMPARE(h.viewer->session()->page_count(), reloaded ? 3 : 1);
        QCOMPARE(int(h.viewer->session()->markups().size()), marks_after);
        QVERIFY(wait_for_renders(*h.viewer));
        QCOMPARE(h.canvas_texts().contains(QStringLiteral("mine")), marks_after > 0);
        QCOMPARE(h.viewer->session()->has_unsaved_marks(), marks_after > 0);
        // One journal at most: the marks are kept once.
        h.env.timers.advance(JOURNAL_DELAY_MS);
        QCOMPARE(journals(h.env).size(), marks_after);
        // Reading it again makes the bar go for good.
        QCoreApplication::processEvents();
        if (reloaded) QVERIFY(!h.viewer->parts().recovery->reload_bar());
    }
};

QTEST_MAIN(KeptWorkTest)
#include "kept_work_test.moc"

// Opening a file in the background: the window keeps answering and the
// document on show stays, marks and all, while another file opens, even
// when the engine is busy drawing a page that takes it a long time.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "busy_engine.h"
#include "pdf_fixtures.h"
#include "view/document_opening.h"
#include "view/open_rules.h"
#include "view/pdf_engine.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

const QString TITLE_SUFFIX = QStringLiteral(" \u2014 Corvantle Lumbrel");

// Runs the window's event loop for a while.
void run_events_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace

class BackgroundOpeningTest : public QObject {
    Q_OBJECT

    void start_good(ViewerHarness& h) {
        h.start(h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(2)));
        h.set_canvas_width(800, 500);
        QVERIFY(h.viewer->session());
    }

  private slots:
    void the_window_answers_while_the_engine_is_busy() {
        ViewerHarness h;
        start_good(h);
        PdfViewer& v = *h.viewer;
        const PdfEngineDocument* shown = engine_of(v);
        const QString other = h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(3));
        {
            BusyEngine busy;
            v.open_file(other);
            // The file is being opened, and the document on show stays.
            QVERIFY(v.opening());
            QCOMPARE(v.parts().status_strip->status()->text(),
                     QStringLiteral("Opening other.pdf\u2026"));
            run_events_for(150);
            QVERIFY(v.opening());
            QCOMPARE(engine_of(v), shown);
            QCOMPARE(h.window->windowTitle(), QStringLiteral("good.pdf") + TITLE_SUFFIX);
            // The keys still move the view, with the engine taken.
            QTest::keyClick(h.window.get(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(v.parts().view->current_page(), 2);
            QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 2 of 2"));
            QVERIFY(!busy.gave_up());
        }
        // The new document shows as soon as the engine is free.
        QVERIFY(wait_for_renders(v));
        QVERIFY(engine_of(v) != shown);
        QCOMPARE(QFileInfo(v.session()->path()).fileName(), QStringLiteral("other.pdf"));
        QCOMPARE(v.parts().view->layout().size(), size_t(3));
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
        QVERIFY(h.env.dialogs.messages.empty());
    }

    // Two files opened one after the other before either is ready: the
    // later one wins, and nothing is said about the earlier one.
    void a_later_opening_replaces_one_under_way() {
        ViewerHarness h;
        start_good(h);
        PdfViewer& v = *h.viewer;
        const QString first = h.env.put_file(QStringLiteral("first.pdf"), fixtures::make_pages(1));
        const QString second =
            h.env.put_file(QStringLiteral("second.pdf"), fixtures::make_pages(3));
        const QString broken =
            h.env.put_file(QStringLiteral("broken.pdf"), QByteArray("%PDF-1.4 no"));
        for (const QString& earlier : {first, broken}) {
            {
                BusyEngine busy;
                v.open_file(earlier);
                v.open_file(second);
                QCOMPARE(v.parts().status_strip->status()->text(),
                         QStringLiteral("Opening second.pdf\u2026"));
            }
            QVERIFY(wait_for_renders(v));
            run_events_for(50);  // an earlier result, were it handed on
            QCOMPARE(QFileInfo(v.session()->path()).fileName(), QStringLiteral("second.pdf"));
            QCOMPARE(v.parts().view->layout().size(), size_t(3));
            h.env.timers.advance(1000);
            QVERIFY(h.env.dialogs.messages.empty());
        }
    }

    // A mark made on the document on show while another file opens is not
    // lost without a question.
    void marks_made_while_opening_are_asked_about() {
        using Choice = Dialogs::SaveChoice;
        for (const Choice answer : {Choice::Cancel, Choice::Discard}) {
            ViewerHarness h;
            start_good(h);
            PdfViewer& v = *h.viewer;
            const QString other =
                h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(3));
            {
                BusyEngine busy;
                v.open_file(other);  // no marks yet: no question
                QVERIFY(h.env.dialogs.questions.empty());
                v.parts().editor->choose_tool(Tool::Rect);
                v.parts().editor->place_mark(canvas_point(v, 0, 100, 100).x(),
                                             canvas_point(v, 0, 100, 100).y());
                v.parts().editor->choose_tool(std::nullopt);
                QCOMPARE(v.session()->markups().size(), size_t(1));
                h.env.dialogs.save_changes_answers.push_back(answer);
            }
            QVERIFY(wait_for_renders(v));
            QCOMPARE(h.env.dialogs.questions.size(), size_t(1));
            QVERIFY(h.env.dialogs.questions[0].detail.contains(QStringLiteral("good.pdf")));
            if (answer == Choice::Cancel) {
                QCOMPARE(QFileInfo(v.session()->path()).fileName(), QStringLiteral("good.pdf"));
                QCOMPARE(v.session()->markups().size(), size_t(1));
                QVERIFY(v.session()->markups().is_modified());
                QCOMPARE(v.parts().status_strip->status()->text(), QString());
            } else {
                QCOMPARE(QFileInfo(v.session()->path()).fileName(), QStringLiteral("other.pdf"));
                QVERIFY(v.session()->markups().empty());
            }
        }
    }

    // A page that keeps the engine for many seconds: the file being opened
    // goes to a fresh copy of the program, and this window closes, unless a
    // print job would be cut off or the copy cannot start.
    void a_stuck_engine_hands_the_file_to_a_fresh_copy() {
        const struct {
            const char* name;
            bool printing;
            bool copy_starts;
            bool hands_over;
        } cases[] = {
            {"handed over", false, true, true},
            {"a print job runs", true, true, false},
            {"the copy cannot start", false, false, false},
        };
        for (const auto& c : cases) {
            ViewerHarness h;
            FakeProgramStarter starter;
            starter.accept = c.copy_starts;
            h.env.services.starter = &starter;
            start_good(h);
            PdfViewer& v = *h.viewer;
            const QString other =
                h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(3));
            QFile::remove(h.env.services.settings_paths.path);
            {
                BusyEngine busy;
                v.parts().output->set_printing(c.printing);
                v.open_file(other);
                run_events_for(ENGINE_STUCK_MS / 2);
                QVERIFY2(starter.started.empty(), c.name);  // not stuck yet
                if (c.hands_over) {
                    QTRY_VERIFY_WITH_TIMEOUT(!starter.started.empty(), 3000);
                    QVERIFY(!busy.gave_up());
                    QCOMPARE(starter.started, std::vector<QString>{other});
                    QVERIFY2(!h.window->isVisible(), c.name);
                    QVERIFY(!v.opening());
                    // The new copy finds the window's place and size stored.
                    QFile stored(h.env.services.settings_paths.path);
                    QVERIFY(stored.open(QIODevice::ReadOnly));
                    QVERIFY(stored.readAll().contains("\"geometry\""));
                    continue;
                }
                run_events_for(ENGINE_STUCK_MS / 2 + 500);
                QVERIFY2(!busy.gave_up(), c.name);
                QVERIFY2(starter.started.empty(), c.name);
                QVERIFY2(h.window->isVisible(), c.name);
                QVERIFY(v.opening());
            }
            v.parts().output->set_printing(false);
            QVERIFY(wait_for_renders(v));
            QCOMPARE(QFileInfo(v.session()->path()).fileName(), QStringLiteral("other.pdf"));
        }
    }

    // At start-up the window shows neither the empty state nor pages until
    // the file named on the command line is open.
    void start_up_shows_a_blank_view_until_the_pages_come() {
        ViewerHarness h;
        const QString path = h.env.put_file(QStringLiteral("start.pdf"), fixtures::make_pages(2));
        BusyEngine busy;
        h.window = std::make_unique<MainWindow>();
        h.viewer = std::make_unique<PdfViewer>(h.window.get(), h.env.services, path);
        h.window->show();
        run_events_for(50);
        QVERIFY(h.viewer->opening());
        QVERIFY(!h.viewer->session());
        for (const QString& text : h.canvas_texts()) QVERIFY2(text.isEmpty(), qPrintable(text));
        busy.release();
        QVERIFY(wait_for_renders(*h.viewer));
        QVERIFY(h.viewer->session());
        QCOMPARE(h.viewer->parts().view->layout().size(), size_t(2));
        QVERIFY(h.canvas_texts().isEmpty());
    }

    // The opening on its own: the result comes to the receiver's thread,
    // says why a file could not be read, and never comes once the opening
    // is given up.
    void an_opening_hands_its_result_to_the_receiver_or_to_no_one() {
        TestEnv env;
        const QString good = env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(2));
        const QString missing = QDir(env.home()).filePath(QStringLiteral("missing.pdf"));
        QObject receiver;
        struct Case {
            QString path;
            bool opens;
        };
        for (const Case& c : {Case{good, true}, Case{missing, false}}) {
            std::optional<OpeningResult> got;
            QThread* ran_on = nullptr;
            std::shared_ptr<DocumentOpening> opening = DocumentOpening::start(c.path);
            opening->when_done(&receiver, [&](OpeningResult result) {
                ran_on = QThread::currentThread();
                got = std::move(result);
            });
            QTRY_VERIFY(got.has_value());
            QCOMPARE(ran_on, receiver.thread());
            QCOMPARE(got->path, c.path);
            QCOMPARE(got->opened.document.has_value(), c.opens);
            QCOMPARE(got->read_error.isEmpty(), c.opens);
            if (c.opens) QCOMPARE(got->opened.document->sizes.size(), size_t(2));
        }
        // Given up before it finished, and after: nothing is handed on.
        for (const bool wait_first : {false, true}) {
            bool called = false;
            std::shared_ptr<DocumentOpening> opening = DocumentOpening::start(good);
            if (wait_first) run_events_for(300);
            opening->when_done(&receiver, [&](OpeningResult) { called = true; });
            opening.reset();
            run_events_for(300);
            QVERIFY(!called);
        }
    }
};

QTEST_MAIN(BackgroundOpeningTest)
#include "background_opening_test.moc"

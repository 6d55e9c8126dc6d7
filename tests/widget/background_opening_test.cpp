// Opening a file in the background: the window keeps answering and the
// document on show stays, marks and all, while another file opens; a page
// that keeps its engine process busy holds up nothing else.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <csignal>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "engine/engine_document.h"
#include "pdf_fixtures.h"
#include "sanitized_slowdown.h"
#include "view/document_opening.h"
#include "view/open_rules.h"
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

bool process_runs(std::int64_t id) {
    return id > 0 && ::kill(static_cast<pid_t>(id), 0) == 0;
}

void set_fault(TestEnv& env, const QString& fault) {
    EngineSettings settings = env.engine->settings();
    settings.test_fault = fault;
    env.engine->set_settings(settings);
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
    // A page that never comes (its engine process hangs on it): the window
    // answers, and another file opens at once, in the same window, while
    // the stuck process is ended with its document.
    void opening_another_file_while_a_page_is_stuck() {
        ViewerHarness h;
        set_fault(h.env, QStringLiteral("hang:render"));
        h.start(h.env.put_file(QStringLiteral("stuck.pdf"), fixtures::make_pages(2)), false);
        h.window->show();
        PdfViewer& v = *h.viewer;
        QVERIFY(v.session());
        run_events_for(300);
        QVERIFY(!v.parts().view->render_idle());  // the first page is stuck
        const std::int64_t stuck = engine_of(v)->process_id();
        QVERIFY(process_runs(stuck));
        // The keys still move the view.
        QTest::keyClick(h.window.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v.parts().view->current_page(), 2);

        set_fault(h.env, QString());
        const QString other = h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(3));
        QElapsedTimer took;
        took.start();
        v.open_file(other);
        QVERIFY(wait_for_renders(v));
        QVERIFY2(took.elapsed() < 2000 * SANITIZED_SLOWDOWN,
                 qPrintable(QString::number(took.elapsed())));
        QCOMPARE(QFileInfo(v.session()->path()).fileName(), QStringLiteral("other.pdf"));
        QCOMPARE(v.parts().view->layout().size(), size_t(3));
        QVERIFY(v.parts().view->failed_pages().empty());
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("other.pdf") + TITLE_SUFFIX);
        QTRY_VERIFY_WITH_TIMEOUT(!process_runs(stuck), 2000);
        QVERIFY(h.env.dialogs.messages.empty());
    }

    // The document replaced again and again while its page is being drawn
    // (the drawing never ends: its engine process hangs on it): each
    // replaced document's process ends with it, nothing of one arrives in
    // the next, and the window stays whole. Built with the sanitizers, the
    // same loop looks for memory and threading faults.
    void replacing_the_document_while_a_page_is_drawn() {
        ViewerHarness h;
        set_fault(h.env, QStringLiteral("hang:render"));
        const QString a = h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(2));
        const QString b = h.env.put_file(QStringLiteral("b.pdf"), fixtures::make_pages(3));
        h.start(a, false);
        h.window->show();
        PdfViewer& v = *h.viewer;
        std::vector<std::int64_t> replaced;
        // LUMBREL_REPLACE_ROUNDS asks for more rounds: a thousand under
        // ThreadSanitizer, by hand.
        const int ROUNDS = std::max(250, qEnvironmentVariableIntValue("LUMBREL_REPLACE_ROUNDS"));
        for (int round = 0; round < ROUNDS; ++round) {
            QTRY_VERIFY(!v.parts().view->render_idle());  // a page is being drawn
            replaced.push_back(engine_of(v)->process_id());
            QVERIFY(open_and_wait(v, round % 2 ? a : b));
            QVERIFY(v.session());
            QCOMPARE(v.parts().view->layout().size(), size_t(round % 2 ? 2 : 3));
            QVERIFY(v.parts().view->failed_pages().empty());
        }
        QVERIFY(h.env.dialogs.messages.empty());
        for (std::int64_t id : replaced) QTRY_VERIFY_WITH_TIMEOUT(!process_runs(id), 3000);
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
            v.open_file(earlier);
            v.open_file(second);
            QCOMPARE(v.parts().status_strip->status()->text(),
                     QStringLiteral("Opening second.pdf\u2026"));
            QVERIFY(wait_for_renders(v));
            run_events_for(300);  // an earlier result, were it handed on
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
            // The opening's result comes through the event loop: until it
            // runs, the opening is under way.
            v.open_file(other);  // no marks yet: no question
            QVERIFY(h.env.dialogs.questions.empty());
            v.parts().editor->choose_tool(Tool::Rect);
            v.parts().editor->place_mark(canvas_point(v, 0, 100, 100).x(),
                                         canvas_point(v, 0, 100, 100).y());
            v.parts().editor->choose_tool(std::nullopt);
            QCOMPARE(v.session()->markups().size(), size_t(1));
            h.env.dialogs.save_changes_answers.push_back(answer);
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

    // At start-up the window shows neither the empty state nor pages until
    // the file named on the command line is open.
    void start_up_shows_a_blank_view_until_the_pages_come() {
        ViewerHarness h;
        const QString path = h.env.put_file(QStringLiteral("start.pdf"), fixtures::make_pages(2));
        h.window = std::make_unique<MainWindow>();
        h.viewer = std::make_unique<PdfViewer>(h.window.get(), h.env.services, path);
        h.window->show();
        QCoreApplication::processEvents();
        QVERIFY(h.viewer->opening());
        QVERIFY(!h.viewer->session());
        for (const QString& text : h.canvas_texts()) QVERIFY2(text.isEmpty(), qPrintable(text));
        QVERIFY(wait_for_renders(*h.viewer));
        QVERIFY(h.viewer->session());
        QCOMPARE(h.viewer->parts().view->layout().size(), size_t(2));
        QVERIFY(h.canvas_texts().isEmpty());
    }

    // The opening on its own: the result comes to the receiver's thread,
    // says why a file could not be read, and never comes once the opening
    // is given up; an opening given up ends its engine process.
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
            std::shared_ptr<DocumentOpening> opening = DocumentOpening::start(c.path, env.engine);
            opening->when_done(&receiver, [&](OpeningResult result) {
                ran_on = QThread::currentThread();
                got = std::move(result);
            });
            QTRY_VERIFY(got.has_value());
            QCOMPARE(ran_on, receiver.thread());
            QCOMPARE(got->path, c.path);
            QCOMPARE(got->opened.document.has_value(), c.opens);
            QCOMPARE(got->read_error.isEmpty(), c.opens);
            if (c.opens) {
                QCOMPARE(got->opened.document->sizes.size(), size_t(2));
                const std::int64_t engine = got->opened.document->engine->process_id();
                QVERIFY(process_runs(engine));
                got.reset();
                QTRY_VERIFY_WITH_TIMEOUT(!process_runs(engine), 2000);
            }
        }
        // Given up before it finished, and after: nothing is handed on.
        for (const bool wait_first : {false, true}) {
            bool called = false;
            std::shared_ptr<DocumentOpening> opening = DocumentOpening::start(good, env.engine);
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

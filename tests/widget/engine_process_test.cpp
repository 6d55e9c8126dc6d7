// The engine process under faults: whatever it does at any kind of request
// (crash, hang, take memory without end, die halfway through its answer),
// the window answers, the marks and their history stay, the request ends in
// its own message, and the document works again once the fault is gone.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "app/pdfviewer.h"
#include "engine/engine_document.h"
#include "find/find_bar.h"
#include "find/text_selection.h"
#include "output/document_output.h"
#include "pdf_fixtures.h"
#include "sanitized_slowdown.h"
#include "view/document_links.h"
#include "view/open_rules.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Short limits, so that a hang ends soon; a cap far above what a page
// takes, far below the machine's memory.
constexpr int TEST_LIMIT_MS = 1500;
constexpr quint64 TEST_CAP_BYTES = 768ull * 1024 * 1024;

const char* const FAULT_KINDS[] = {"crash", "hang", "allocate", "die-mid-answer"};

bool sanitized() {
#ifdef LUMBREL_SANITIZED
    return true;
#else
    return false;
#endif
}

void set_fault(TestEnv& env, const QString& fault) {
    EngineSettings settings = env.engine->settings();
    settings.test_fault = fault;
    settings.request_limit_ms = TEST_LIMIT_MS;
    if (!sanitized()) settings.memory_cap_bytes = TEST_CAP_BYTES;
    env.engine->set_settings(settings);
}

// The window's thread kept answering: a 10 ms timer's worst lateness while
// `until` did not hold, in milliseconds.
int worst_stall_until(const std::function<bool()>& until, int limit_ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    int worst = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, static_cast<int>(now - last - 10));
        last = now;
    });
    tick.start();
    while (!until() && clock.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return worst;
}

QPushButton* retry_button(const PdfViewer& v) {
    for (QGraphicsItem* item : v.parts().view->canvas()->scene()->items()) {
        auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item);
        if (!proxy || !proxy->isVisible()) continue;
        if (auto* button = qobject_cast<QPushButton*>(proxy->widget())) return button;
    }
    return nullptr;
}

}  // namespace

class EngineProcessTest : public QObject {
    Q_OBJECT

    // A document on show with a mark and its undo step, the engine
    // limits short.
    void start_marked(ViewerHarness& h) {
        set_fault(h.env, QString());
        h.start(h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf()));
        h.set_canvas_width(800, 600);
        PdfViewer& v = *h.viewer;
        QVERIFY(v.session());
        v.session()->engine()->set_request_limit(TEST_LIMIT_MS);
        v.parts().editor->choose_tool(Tool::Rect);
        const QPointF at = canvas_point(v, 0, 100, 100);
        v.parts().editor->place_mark(at.x(), at.y());
        v.parts().editor->choose_tool(std::nullopt);
        QCOMPARE(v.session()->markups().size(), size_t(1));
    }

    // The fault takes effect in the next engine process.
    static void fail_next_process(ViewerHarness& h, const QString& fault) {
        set_fault(h.env, fault);
        h.viewer->session()->engine()->end_process_now();
    }

    static void marks_intact(ViewerHarness& h) {
        PdfViewer& v = *h.viewer;
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QVERIFY(v.session()->has_unsaved_marks());
        v.parts().editor->undo();
        QCOMPARE(v.session()->markups().size(), size_t(0));
        v.parts().editor->redo();
        QCOMPARE(v.session()->markups().size(), size_t(1));
    }

  private slots:
    void a_page_that_fails_says_so_and_retry_draws_it() {
        for (const char* kind : FAULT_KINDS) {
            if (sanitized() && QByteArray(kind) == "allocate") continue;  // no cap there
            ViewerHarness h;
            start_marked(h);
            PdfViewer& v = *h.viewer;
            fail_next_process(h, QStringLiteral("%1:render").arg(QLatin1String(kind)));
            v.parts().view->zoom(1.25);
            v.parts().view->render_now();
            const int stall = worst_stall_until([&] { return v.parts().view->render_idle(); });
            QVERIFY2(v.parts().view->render_idle(), kind);
            QVERIFY2(stall < 200 * SANITIZED_SLOWDOWN,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(kind).arg(stall)));
            QVERIFY2(!v.parts().view->failed_pages().empty(), kind);
            QVERIFY2(h.canvas_texts().contains(QStringLiteral("This page could not be drawn.")),
                     kind);
            marks_intact(h);
            QCOMPARE(v.parts().editor->items().empty(), false);  // the mark is still drawn

            // Retry, with the fault gone: each page is drawn.
            set_fault(h.env, QString());
            const std::set<int> failed = v.parts().view->failed_pages();
            for (size_t clicked = 0; clicked < failed.size(); ++clicked) {
                QPushButton* retry = retry_button(v);
                QVERIFY2(retry, kind);
                retry->click();
                QVERIFY(wait_for_renders(v));
                QCOMPARE(v.parts().view->failed_pages().size(), failed.size() - clicked - 1);
            }
            QVERIFY(!retry_button(v));
            QVERIFY(!h.canvas_texts().contains(QStringLiteral("This page could not be drawn.")));
            for (int page : failed) QVERIFY(v.parts().view->whole_pages().count(page));
        }
    }

    void a_search_that_fails_says_so() {
        for (const char* kind : FAULT_KINDS) {
            if (sanitized() && QByteArray(kind) == "allocate") continue;
            ViewerHarness h;
            start_marked(h);
            PdfViewer& v = *h.viewer;
            fail_next_process(h, QStringLiteral("%1:find").arg(QLatin1String(kind)));
            FindBar* bar = v.parts().area->find_bar();
            bar->open();
            bar->field()->setText(QStringLiteral("zebracorn"));
            const int stall = worst_stall_until([&] { return !bar->searching(); }, 60000);
            QVERIFY2(!bar->searching(), kind);
            QVERIFY2(stall < 200 * SANITIZED_SLOWDOWN,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(kind).arg(stall)));
            QVERIFY2(bar->count_text().contains(QStringLiteral("could not be searched")),
                     qPrintable(bar->count_text()));
            marks_intact(h);
            // Without the fault, the same search finds all three.
            set_fault(h.env, QString());
            bar->field()->setText(QString());
            bar->field()->setText(QStringLiteral("zebracorn"));
            QTRY_VERIFY_WITH_TIMEOUT(!bar->searching(), 20000);
            QCOMPARE(bar->hit_count(), 3);
        }
    }

    void links_and_selection_that_fail_leave_the_window_working() {
        for (const char* kind : FAULT_KINDS) {
            if (sanitized() && QByteArray(kind) == "allocate") continue;
            // The links: none, and the pages are drawn all the same.
            {
                ViewerHarness h;
                set_fault(h.env, QStringLiteral("%1:navigation").arg(QLatin1String(kind)));
                h.start(h.env.put_file(QStringLiteral("reader.pdf"), fixtures::reader_pdf()));
                PdfViewer& v = *h.viewer;
                QVERIFY(v.session());
                DocumentLinks& links = v.session()->links();
                QTRY_VERIFY_WITH_TIMEOUT(links.failed(), 20000);
                QVERIFY(!links.ready());
                QVERIFY(links.outline().empty());
                QVERIFY(wait_for_renders(v));
                QVERIFY(v.parts().view->failed_pages().empty());
            }
            // The text under a drag: nothing selected, nothing waited for.
            {
                ViewerHarness h;
                start_marked(h);
                PdfViewer& v = *h.viewer;
                fail_next_process(h, QStringLiteral("%1:selection").arg(QLatin1String(kind)));
                const QPointF from = canvas_point(v, 0, 60, 84);
                const QPointF to = canvas_point(v, 0, 260, 84);
                QElapsedTimer took;
                took.start();
                shift_drag(v, from, to);
                QVERIFY2(took.elapsed() < 2500 * SANITIZED_SLOWDOWN,
                         qPrintable(QString::number(took.elapsed())));
                QVERIFY(v.parts().area->selection()->empty());
                marks_intact(h);
            }
        }
    }

    // Composing runs in an engine process of its own: when that fails, Save
    // As says so and writes the document without the marks, which stay
    // unsaved in the window; once the fault is gone they go in.
    void a_copy_whose_composing_fails_says_so() {
        for (const char* kind : FAULT_KINDS) {
            if (sanitized() && QByteArray(kind) == "allocate") continue;
            ViewerHarness h;
            start_marked(h);
            PdfViewer& v = *h.viewer;
            set_fault(h.env, QStringLiteral("%1:compose").arg(QLatin1String(kind)));
            const QString out = QDir(h.env.home()).filePath(QStringLiteral("copy.pdf"));
            h.env.dialogs.save_answers.push_back(out);
            v.parts().output->save_as();
            QVERIFY2(!h.env.dialogs.messages.empty(), kind);
            QVERIFY2(h.env.dialogs.messages.front().text.contains(
                         QStringLiteral("The PDF engine stopped while adding the mark-ups.")),
                     qPrintable(h.env.dialogs.messages.front().text));
            QVERIFY2(QFile::exists(out), kind);
            marks_intact(h);

            set_fault(h.env, QString());
            h.env.dialogs.messages.clear();
            const QString again = QDir(h.env.home()).filePath(QStringLiteral("again.pdf"));
            h.env.dialogs.save_answers.push_back(again);
            v.parts().output->save_as();
            QVERIFY2(h.env.dialogs.messages.empty(), kind);
            QVERIFY(QFile(again).size() > QFile(out).size());  // the marks went in
        }
    }

    // An opening whose engine process fails: the reason, and the document
    // on show stays as it was.
    void an_opening_that_fails_keeps_the_document_on_show() {
        for (const char* kind : FAULT_KINDS) {
            if (sanitized() && QByteArray(kind) == "allocate") continue;
            ViewerHarness h;
            start_marked(h);
            PdfViewer& v = *h.viewer;
            const EngineDocument* shown = engine_of(v);
            set_fault(h.env, QStringLiteral("%1:open").arg(QLatin1String(kind)));
            const QString other =
                h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(2));
            h.env.dialogs.save_changes_answers.push_back(Dialogs::SaveChoice::Discard);
            v.open_file(other);
            const int stall = worst_stall_until([&] { return !v.opening(); }, 20000);
            QVERIFY2(!v.opening(), kind);
            QVERIFY2(stall < 200 * SANITIZED_SLOWDOWN,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(kind).arg(stall)));
            QCOMPARE(engine_of(v), shown);
            h.env.timers.advance(1000);
            QVERIFY(!h.env.dialogs.messages.empty());
            QVERIFY2(h.env.dialogs.messages.back().text.endsWith(
                         QString::fromLatin1(REASON_ENGINE_FAILED)),
                     qPrintable(h.env.dialogs.messages.back().text));
            // The document on show still draws.
            set_fault(h.env, QString());
            v.parts().view->zoom(1.2);
            v.parts().view->render_now();
            QVERIFY(wait_for_renders(v));
            QVERIFY(v.parts().view->failed_pages().empty());
        }
    }
};

QTEST_MAIN(EngineProcessTest)
#include "engine_process_test.moc"

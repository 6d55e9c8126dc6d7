// Saving a long document: the window goes on drawing while the engine
// process composes the copy, holds the user's input meanwhile, says how far
// it has come with a Cancel beside it, and a Cancel writes nothing.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/pdfviewer.h"
#include "app/status_strip.h"
#include "output/document_output.h"
#include "pdf_fixtures.h"
#include "session/document_session.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// With a mark on every page, long enough that composing the copy takes
// well over half a second.
constexpr int PAGES = 3000;

MarkupRecord box_on(int page) {
    MarkupRecord r;
    r.kind = MarkKind::Rect;
    r.page = page;
    r.x = 72;
    r.y = 72;
    r.w = 100;
    r.h = 50;
    return r;
}

// Runs `look` every 20 ms on the window's thread until stopped: what the
// window shows while the copy is composed.
class Watcher {
  public:
    explicit Watcher(std::function<void()> look) : look_(std::move(look)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look_(); });
        timer_.start(20);
    }

  private:
    std::function<void()> look_;
    QTimer timer_;
};

}  // namespace

class LongSaveTest : public QObject {
    Q_OBJECT

    void start_with_a_mark(ViewerHarness& h) {
        h.start(h.env.put_file(QStringLiteral("long.pdf"), fixtures::make_pages(PAGES)));
        QVERIFY(h.viewer->session());
        std::vector<MarkupRecord> marks;
        for (int page = 1; page < PAGES; ++page) marks.push_back(box_on(page));
        h.viewer->session()->markups().reset(marks);
        // One made now: the marks differ from what was saved.
        h.viewer->session()->markups().add(box_on(0), QStringLiteral("Add"));
    }

  private slots:
    // The status says how far the copy has come, with a Cancel; the keys and
    // clicks meanwhile wait (Ctrl+O asks nothing); the copy is written whole.
    void a_long_save_shows_its_progress_and_holds_input() {
        ViewerHarness h;
        start_with_a_mark(h);
        PdfViewer& v = *h.viewer;
        StatusStrip& strip = *v.parts().status_strip;
        QStringList seen;
        bool cancel_shown = false;
        bool tried_to_open = false;
        Watcher watcher([&] {
            if (!v.parts().output->composing()) return;
            const QString text = strip.status()->text();
            if (!seen.contains(text)) seen << text;
            if (strip.cancel_button()->isVisible()) cancel_shown = true;
            if (!tried_to_open) {
                tried_to_open = true;
                QTest::keyClick(h.window.get(), Qt::Key_O, Qt::ControlModifier);
            }
        });
        const QString target = QDir(h.env.dir.path()).filePath(QStringLiteral("copy.pdf"));
        QVERIFY(v.parts().output->write_copy(target));
        QVERIFY(tried_to_open);
        QVERIFY(h.env.dialogs.open_requests.empty());
        QVERIFY2(cancel_shown, qPrintable(seen.join(QStringLiteral(" | "))));
        bool progress = false;
        for (const QString& text : seen)
            if (text.startsWith(QStringLiteral("Saving\u2026 ")) && text.endsWith(QLatin1Char('%')))
                progress = true;
        QVERIFY2(progress, qPrintable(seen.join(QStringLiteral(" | "))));
        QVERIFY(!strip.cancel_button()->isVisible());
        QVERIFY(!v.parts().output->composing());
        QVERIFY(QFile::exists(target));
        QVERIFY(QFile(target).size() > QFile(v.session()->path()).size());
        QVERIFY(!v.session()->has_unsaved_marks());
    }

    // Cancel stops the copy: nothing is written, nothing is said but that,
    // and the marks stay unsaved.
    void cancel_writes_nothing() {
        ViewerHarness h;
        start_with_a_mark(h);
        PdfViewer& v = *h.viewer;
        StatusStrip& strip = *v.parts().status_strip;
        bool clicked = false;
        Watcher watcher([&] {
            if (clicked || !strip.cancel_button()->isVisible()) return;
            clicked = true;
            QTest::mouseClick(strip.cancel_button(), Qt::LeftButton);
        });
        const QString target = QDir(h.env.dir.path()).filePath(QStringLiteral("copy.pdf"));
        QVERIFY(!v.parts().output->write_copy(target));
        QVERIFY(clicked);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(h.env.dir.path())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral("copy")),
                 QStringList());
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(strip.status()->text(), QStringLiteral("Cancelled: nothing was written"));
        QVERIFY(v.session()->has_unsaved_marks());
        QVERIFY(!strip.cancel_button()->isVisible());
    }
};

QTEST_MAIN(LongSaveTest)
#include "long_save_test.moc"

// A long document shows its first page at a first look, before the engine
// process has checked the whole of it, and then settles: pages of other
// sizes take their place, the view stays where it was, and marks made in
// the meantime stay.
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "pdf_fixtures.h"
#include "session/document_session.h"
#include "view/page_view.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

constexpr int PAGES = 20000;  // long enough that the whole check takes a while

MarkupRecord note_on(int page, const QString& text) {
    MarkupRecord r;
    r.kind = MarkKind::Text;
    r.page = page;
    r.x = 72;
    r.y = 100;
    r.size = 12;
    r.text = text;
    return r;
}

// What the window showed when the opening handed over.
struct FirstLookSeen {
    bool settling = false;
    std::vector<QSizeF> sizes;
    const DocumentSession* session = nullptr;
};

// Starts the window on `path` and runs its events until the opening hands
// over the document, first look or whole.
FirstLookSeen start_until_shown(ViewerHarness& h, const QString& path) {
    h.window = std::make_unique<MainWindow>();
    h.viewer = std::make_unique<PdfViewer>(h.window.get(), h.env.services, path);
    h.window->show();
    while (h.viewer->opening()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    FirstLookSeen seen;
    seen.settling = h.viewer->settling();
    if (h.viewer->session()) {
        seen.sizes = h.viewer->session()->page_sizes();
        seen.session = h.viewer->session();
    }
    return seen;
}

}  // namespace

class LongDocumentsTest : public QObject {
    Q_OBJECT

  private slots:
    // Page 3 is landscape: the first look takes it for a portrait page like
    // page 1, and the whole document puts it right, with the note made on
    // page 2 in between still there and the view still on page 1.
    void first_look_settles_to_the_whole_document() {
        std::vector<fixtures::PageSpec> specs(PAGES);
        specs[2].width = 792;
        specs[2].height = 612;
        ViewerHarness h;
        const QString path = h.env.put_file(QStringLiteral("long.pdf"), fixtures::make_pdf(specs));
        const FirstLookSeen seen = start_until_shown(h, path);
        PdfViewer& v = *h.viewer;
        QVERIFY(v.session());
        QVERIFY2(seen.settling, "a long document opens at a first look");
        QCOMPARE(int(seen.sizes.size()), PAGES);
        QCOMPARE(seen.sizes[2], QSizeF(612, 792));  // taken to be page 1's size
        v.session()->markups().add(note_on(1, QStringLiteral("made early")), QStringLiteral("Add"));

        QVERIFY(wait_for_renders(v));
        QVERIFY(!v.settling());
        QCOMPARE(v.session()->page_count(), PAGES);
        QCOMPARE(v.session()->page_sizes()[2], QSizeF(792, 612));
        QCOMPARE(v.parts().view->layout().size(), size_t(PAGES));
        const std::vector<MarkupRecord> records = v.session()->markups().records();
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(records[0].text, QStringLiteral("made early"));
        QCOMPARE(records[0].page, 1);
        QVERIFY(v.session()->has_unsaved_marks());
        QCOMPARE(v.parts().view->current_page(), 1);
        // The engine process goes on with the whole document: a later page
        // draws.
        QTest::keyClick(h.window.get(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(wait_for_renders(v));
        QCOMPARE(v.parts().view->current_page(), PAGES);
        QVERIFY(v.parts().view->render_idle());
    }

    // Every page the size of page 1: the first look was the document, and
    // nothing is replaced when it settles.
    void plain_long_document_stays_as_shown() {
        ViewerHarness h;
        const QString path =
            h.env.put_file(QStringLiteral("plain.pdf"), fixtures::make_pages(PAGES));
        const FirstLookSeen seen = start_until_shown(h, path);
        QVERIFY(seen.settling);
        QVERIFY(wait_for_renders(*h.viewer));
        QCOMPARE(h.viewer->session(), seen.session);
        QCOMPARE(h.viewer->session()->page_sizes(), seen.sizes);
    }

    // A short document opens whole at once, as it always did.
    void short_document_opens_whole() {
        ViewerHarness h;
        const QString path = h.env.put_file(QStringLiteral("short.pdf"), fixtures::make_pages(20));
        const FirstLookSeen seen = start_until_shown(h, path);
        QVERIFY(h.viewer->session());
        QVERIFY(!seen.settling);
    }
};

QTEST_MAIN(LongDocumentsTest)
#include "long_documents_test.moc"

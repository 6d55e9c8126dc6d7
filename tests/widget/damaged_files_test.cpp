// Damaged files: each one ends in the document shown (from QPDF's repair,
// the file itself untouched) or in a clear message, and opening, composing
// and printing it all end. Left unchecked, several of these files make the
// engine spin for good on the window's thread while it holds the engine
// lock; a watchdog turns such a hang into a failure.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/constants.h"
#include "hang_guard.h"
#include "output/composer.h"
#include "pdf_fixtures.h"
#include "printing/printing.h"
#include "view/open_rules.h"
#include "view/page_info.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;
using lumbrel::fixtures::LinearizedDamage;
using lumbrel::test_support::HangGuard;

namespace {

const QString TITLE_SUFFIX = QStringLiteral(" \u2014 Corvantle Lumbrel");

// The pages a PDF holds as QPDF reads it; -1 when it cannot be read.
int pages_in(const QByteArray& pdf) {
    const std::optional<PageInfo> info = read_page_info(pdf, QString());
    return info ? int(info->sizes.size()) : -1;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets a print job's outcome come back: events, then the timer queue.
bool job_finished(ViewerHarness& h) {
    QCoreApplication::processEvents();
    h.env.timers.advance(0);
    return !h.viewer->printing();
}

std::string label(const char* what) {
    return std::string(what) + " " + QTest::currentDataTag();
}

}  // namespace

class DamagedFilesTest : public QObject {
    Q_OBJECT
  private:
    // Every damaged file, with what the program shows of it: its page
    // count (-1: refused as damaged) and the size of its pages.
    void damaged_files() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSizeF>("size");
        const QSizeF none;
        const QSizeF small(300, 400);
        QTest::newRow("linearized, page tree gone (engine 4, QPDF 0)")
            << fixtures::damaged_linearized(4, LinearizedDamage::PageTreeGone) << -1 << none;
        QTest::newRow("linearized, page count wrong (engine 9, QPDF 4)")
            << fixtures::damaged_linearized(4, LinearizedDamage::PageCountWrong) << 4 << small;
        QTest::newRow("root claims four pages (engine 4, QPDF 1)")
            << fixtures::miscounted_pages(4) << 1 << small;
        QTest::newRow("108-level chain whose last node lists itself")
            << fixtures::page_chain(108, true, false) << -1 << none;
        QTest::newRow("108-level chain looping, with a page")
            << fixtures::page_chain(108, true, true) << 1 << small;
        QTest::newRow("2000-level chain with a page")
            << fixtures::page_chain(2000, false, true) << 1 << small;
        QTest::newRow("swapped xref offsets") << fixtures::swapped_xref_offsets() << 1 << small;
    }

  private slots:
    // Opened over a document with marks: a refused file leaves that
    // document, marks and all; a repaired one is shown from memory and can
    // be composed and printed.
    void opening_shows_the_repair_or_keeps_the_document_data() { damaged_files(); }
    void opening_shows_the_repair_or_keeps_the_document() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        QFETCH(QSizeF, size);
        ViewerHarness h;
        const QString good = h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(2));
        const QString bad = h.env.put_file(QStringLiteral("damaged.pdf"), bytes);
        h.start(good);
        h.viewer->session()->markups().reset(
            {note_record(0, 100, 120, QStringLiteral("Unsaved note")),
             note_record(1, 40, 60, QStringLiteral("Second note"))});
        h.viewer->parts().editor->redraw();
        const EngineDocument* shown = engine_of(*h.viewer);
        const QByteArray shown_data = h.viewer->session()->bytes();
        {
            HangGuard guard(label("opening"));
            QVERIFY(open_and_wait(*h.viewer, bad));
        }
        h.env.timers.advance(150);
        QCOMPARE(file_bytes(bad), bytes);  // the file itself is never written

        if (pages < 0) {
            QCOMPARE(engine_of(*h.viewer), shown);
            QCOMPARE(h.viewer->session()->bytes(), shown_data);
            QCOMPARE(h.viewer->session()->path(), QFileInfo(good).canonicalFilePath());
            QCOMPARE(h.window->windowTitle(), QStringLiteral("good.pdf") + TITLE_SUFFIX);
            QCOMPARE(h.viewer->session()->markups().size(), size_t(2));
            QCOMPARE(h.viewer->session()->markups()[0].text, QStringLiteral("Unsaved note"));
            QCOMPARE(h.viewer->session()->markups()[1].page, 1);
            QCOMPARE(h.viewer->parts().view->layout().size(), size_t(2));
            QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
            QCOMPARE(h.env.dialogs.messages[0].text,
                     QStringLiteral("Could not open:\n%1\n\n%2").arg(bad, REASON_DAMAGED));
            return;
        }

        QVERIFY(engine_of(*h.viewer) != shown);
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("damaged.pdf") + TITLE_SUFFIX);
        QCOMPARE(h.viewer->session()->page_sizes(), std::vector<QSizeF>(size_t(pages), size));
        QCOMPARE(h.viewer->parts().view->layout().size(), size_t(pages));
        QVERIFY(wait_for_renders(*h.viewer));
        QVERIFY(!h.viewer->parts().view->whole_pages().empty());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QString::fromLatin1(REPAIRED_NOTICE));
        // Everything downstream works on the repaired bytes, which QPDF
        // reads with every page the view shows.
        QVERIFY(h.viewer->session()->bytes() != bytes);
        QCOMPARE(pages_in(h.viewer->session()->bytes()), pages);

        h.viewer->session()->markups().reset(
            {note_record(pages - 1, 50, 50, QStringLiteral("Checked"))});
        QByteArray composed;
        {
            HangGuard guard(label("composing"));
            QString failure;
            composed = h.viewer->parts()
                           .output->composed_pdf(OutputAction::Save, &failure)
                           .value_or(QByteArray());
        }
        QVERIFY(h.env.dialogs.messages.empty());
        QVERIFY(composed != h.viewer->session()->bytes());
        QCOMPARE(pages_in(composed), pages);

        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, pages));
        {
            HangGuard guard(label("printing"));
            h.viewer->parts().output->print_it();
            QVERIFY(h.viewer->printing());
            while (!job_finished(h)) QTest::qWait(20);
        }
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Sent to printer"));
        QCOMPARE(pages_in(file_bytes(out)), pages);
    }

    // Damage that QPDF can neither read past nor repair, where the engine
    // draws the page as other readers do: shown as the engine reads it, in
    // its own process, with a word that the file is damaged. The bytes stay
    // the file's.
    void what_only_the_engine_reads_is_shown() {
        const struct {
            const char* name;
            QByteArray bytes;
        } cases[] = {
            {"the page tree's root is a page", fixtures::pages_node_is_a_page()},
            {"a trailer nested 600 deep", fixtures::deeply_nested_trailer(600)},
            {"a broken cross-reference stream", fixtures::broken_xref_stream()},
        };
        for (const auto& c : cases) {
            ViewerHarness h;
            const QString path = h.env.put_file(QStringLiteral("damaged.pdf"), c.bytes);
            {
                HangGuard guard(c.name);
                h.start(path);
            }
            h.env.timers.advance(150);
            QVERIFY(wait_for_renders(*h.viewer));
            QVERIFY2(h.env.dialogs.messages.empty(),
                     qPrintable(h.env.dialogs.messages.empty() ? QString()
                                                               : h.env.dialogs.messages[0].text));
            QVERIFY2(h.viewer->session(), c.name);
            QVERIFY2(h.viewer->session()->page_count() >= 1, c.name);
            QVERIFY2(!h.viewer->parts().view->whole_pages().empty(), c.name);
            QVERIFY2(h.viewer->parts().view->failed_pages().empty(), c.name);
            // Shown as the engine reads it, from QPDF's repair, or (where
            // QPDF finds its objects again on its own) as it is.
            const bool damaged = h.viewer->session()->damaged();
            const bool repaired = h.viewer->session()->repaired();
            const QString notice = damaged    ? QString::fromLatin1(DAMAGED_NOTICE)
                                   : repaired ? QString::fromLatin1(REPAIRED_NOTICE)
                                              : QString();
            QCOMPARE(h.viewer->parts().status_strip->status()->text(), notice);
            if (!repaired) QCOMPARE(h.viewer->session()->bytes(), c.bytes);
            qInfo("%s: %d page(s), %s", c.name, h.viewer->session()->page_count(),
                  damaged    ? "as the engine reads it"
                  : repaired ? "from QPDF's repair"
                             : "as it is");
        }
    }

    // The damaged bytes themselves, handed to the composer and to the print
    // job as they are: both end, the print job with the pages QPDF can
    // repair or with a reason.
    void the_bytes_compose_and_print_to_an_end_data() { damaged_files(); }
    void the_bytes_compose_and_print_to_an_end() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        TestEnv env;
        {
            HangGuard guard(label("composing the bytes"));
            const ComposedPdf composed = lumbrel::composed_pdf(
                bytes, QString(), {note_record(0, 50, 50, QStringLiteral("Checked"))}, env.fonts);
            // A copy QPDF can read, or the bytes back with the failure's warning.
            QVERIFY(composed.failed() ? composed.bytes == bytes && !composed.warning.isEmpty()
                                      : pages_in(composed.bytes) >= 0);
        }
        const QString out = QDir(env.home()).filePath(QStringLiteral("printed.pdf"));
        QDir().mkpath(env.home());
        std::optional<QString> failure;
        {
            HangGuard guard(label("printing the bytes"));
            try {
                print_to_pdf_file(bytes, QString(), out, 72);
            } catch (const PrintError& e) {
                failure = QString::fromUtf8(e.what());
            }
        }
        if (pages < 0) {
            QVERIFY(failure);
            QVERIFY2(failure->contains(QStringLiteral("damaged")), qPrintable(*failure));
        } else {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QCOMPARE(pages_in(file_bytes(out)), pages);
        }
    }
};

QTEST_MAIN(DamagedFilesTest)
#include "damaged_files_test.moc"

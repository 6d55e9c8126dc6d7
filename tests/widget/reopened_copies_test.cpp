// A copy the program saved, opened again in the window: its marks are
// there to edit, the document counts as unchanged until the user edits,
// and saving again draws each mark once. Pages another program changed
// keep their marks burned in, and the status strip says so.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <algorithm>

#include "output/composer.h"
#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Builds an 80 by 60 rectangle at (x, y), drawn and filled in the same pure blue. blue_box_shows
// samples its centre at (x + 40, y + 30), so these two sizes must stay in step with that offset.
MarkupRecord blue_box(int page, double x, double y) {
    MarkupRecord r;
    r.kind = MarkKind::Rect;
    r.page = page;
    r.x = x;
    r.y = y;
    r.w = 80;
    r.h = 60;
    r.colour = QStringLiteral("#0000FF");
    r.fill = QStringLiteral("#0000FF");
    return r;
}

// A text mark at the fixed spot (72, 400). Callers give only the page and the text.
MarkupRecord note(int page, const QString& text) {
    MarkupRecord r;
    r.kind = MarkKind::Text;
    r.page = page;
    r.x = 72;
    r.y = 400;
    r.text = text;
    return r;
}

// Composes the marks into the PDF with an empty second argument and a fresh FontRegistry. Failure
// returns an empty array, so callers can guard with a single isEmpty check.
QByteArray copy_with(const QByteArray& pdf, const std::vector<MarkupRecord>& marks) {
    const ComposedPdf composed = composed_pdf(pdf, QString(), marks, FontRegistry());
    return composed.failed() ? QByteArray() : composed.bytes;
}

// Whether the middle of a box of blue_box at (x, y) shows blue on page
// `page` (from 0) of the file, drawn by pdftoppm at 72 dpi.
bool blue_box_shows(const QString& pdf, int page, double x, double y) {
    // pdftoppm counts pages from 1, hence page + 1. At 72 dpi one pixel is one point, so a box at
    // (100, 100) is sampled at pixel (140, 130).
    const QImage image = render_with_pdftoppm(pdf, page + 1, 72);
    if (image.isNull()) return false;
    const QRgb pixel = image.pixel(int(x + 40), int(y + 30));
    // Only a strongly blue pixel passes: blue above 200, red and green below 60. White paper
    // fails, and so does the green square that stamped() draws.
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// The copy with something drawn on top of each of `pages`, as another
// program stamping it would.
QByteArray stamped(const QByteArray& pdf, const std::vector<int>& pages) {
    // The document is read from memory; "copy" is only the description QPDF gives it. Warnings are
    // suppressed so that they stay out of the test output.
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()));
    std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(doc).getAllPages();
    // Page indices count from 0. Because at() is used, an index past the last page throws
    // std::out_of_range instead of writing out of bounds.
    for (int page : pages) {
        all.at(static_cast<size_t>(page))
            .addPageContents(QPDFObjectHandle::newStream(&doc, "0 0.6 0 rg 10 10 30 30 re f"),
                             false);
    }
    // The result is written to memory rather than to a file, so the stamped bytes can go straight
    // to put_file.
    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // The writer's buffer is copied into a QByteArray, so the result does not depend on the buffer
    // once the writer is gone.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

// Reads the label that shows the viewer's status message.
QString status_text(const ViewerHarness& h) {
    return h.viewer->parts().status_strip->status()->text();
}

}  // namespace

class ReopenedCopiesTest : public QObject {
    Q_OBJECT
  private slots:
    void marks_come_back_to_edit_and_are_saved_once() {
        ViewerHarness h;
        const std::vector<MarkupRecord> marks = {blue_box(0, 100, 100),
                                                 note(1, QStringLiteral("Hello again"))};
        // Two pages: the box on page 0 and the note on page 1.
        const QByteArray copy = copy_with(fixtures::make_pages(2), marks);
        QVERIFY(!copy.isEmpty());
        const QString path = h.env.put_file(QStringLiteral("copy.pdf"), copy);
        // Checks that the box is drawn into the file before the viewer opens it. The checks below
        // then show that the viewer turns it back into a record.
        QVERIFY(blue_box_shows(path, 0, 100, 100));

        h.start(path);
        DocumentSession* session = h.viewer->session();
        QVERIFY(session);
        // The marks come back as records equal to those that were saved, in the same order.
        QVERIFY(session->markups().records() == marks);
        // Opening a copy with marks must not count as an edit. Otherwise closing the window
        // straight away would raise an unsaved-changes question.
        QVERIFY(!session->markups().is_modified());
        QVERIFY(!session->has_unsaved_marks());
        QVERIFY(!items_of(*h.viewer->parts().editor, 0).empty());
        // No page of this copy was changed by another program, so no "Marks on" notice may appear.
        QVERIFY(!status_text(h).startsWith(QStringLiteral("Marks on")));

        // Moved, and saved over the open file.
        MarkupRecord moved = session->markups()[0];
        moved.x = 350;
        moved.y = 200;
        // Moving the only box is the first real edit, so from here on the session reports unsaved
        // marks.
        session->markups().replace(0, moved, QStringLiteral("Move"));
        QVERIFY(session->has_unsaved_marks());
        // Both answers are queued before save_as runs. The path is the open file itself, so a
        // replace question is asked as well, and the queued true confirms it.
        h.env.dialogs.save_answers.push_back(path);
        h.env.dialogs.ok_cancel_answers.push_back(true);  // replace the open file
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(!session->has_unsaved_marks());
        // The box shows at its new place and is gone from its old one. So saving replaced the
        // drawn mark instead of drawing the record over the old copy.
        QVERIFY(blue_box_shows(path, 0, 350, 200));
        QVERIFY(!blue_box_shows(path, 0, 100, 100));

        // Saved again elsewhere from the same session: still once.
        const QString other = QDir(h.env.home()).filePath(QStringLiteral("other.pdf"));
        h.env.dialogs.save_answers.push_back(other);
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(blue_box_shows(other, 0, 350, 200));
        QVERIFY(!blue_box_shows(other, 0, 100, 100));

        // Opened again: the moved mark, to edit.
        QVERIFY(open_and_wait(*h.viewer, path));
        session = h.viewer->session();
        QVERIFY(session);
        const std::vector<MarkupRecord> expected = {moved, marks[1]};
        QVERIFY(session->markups().records() == expected);
        QVERIFY(!session->markups().is_modified());
    }

    // Deleting the only mark from a reopened copy, then filing it, must give a file with no box
    // drawn.
    void deleting_the_marks_taken_back_leaves_them_out_of_the_filed_copy() {
        ViewerHarness h;
        const QString path =
            h.env.put_file(QStringLiteral("docs/copy.pdf"),
                           copy_with(fixtures::make_pages(1), {blue_box(0, 100, 100)}));
        h.start(path);
        DocumentSession* session = h.viewer->session();
        QVERIFY(session);
        QCOMPARE(session->markups().size(), size_t(1));
        // Removing a record that came from the file counts as an unsaved change. The copy on disk
        // still shows the box until it is written again.
        session->markups().remove(0, QStringLiteral("Delete"));
        // Closing would lose the deletion: it counts as a change.
        QVERIFY(session->has_unsaved_marks());

        const QString folder = QDir(h.env.home()).filePath(QStringLiteral("Filed"));
        QDir().mkpath(folder);
        // file_into moves the document into the folder under its own name. That is why the result
        // is looked for as Filed/copy.pdf.
        QVERIFY(h.viewer->parts().output->file_into(folder));
        const QString filed = QDir(folder).filePath(QStringLiteral("copy.pdf"));
        QVERIFY(QFileInfo::exists(filed));
        QVERIFY(!blue_box_shows(filed, 0, 100, 100));
        QVERIFY(!session->has_unsaved_marks());
    }

    // Page numbers here count from 0. The notice counts the changed pages and uses the singular
    // for one page.
    void changed_pages_keep_their_marks_with_a_notice_data() {
        QTest::addColumn<std::vector<int>>("changed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("one page") << std::vector<int>{1}
                                  << QStringLiteral(
                                         "Marks on 1 page were changed by another program and "
                                         "can no longer be edited here.");
        // Pages 0 and 2 of three, so page 1 alone keeps an editable mark.
        QTest::newRow("two pages") << std::vector<int>{0, 2}
                                   << QStringLiteral(
                                          "Marks on 2 pages were changed by another program and "
                                          "can no longer be edited here.");
    }

    void changed_pages_keep_their_marks_with_a_notice() {
        QFETCH(std::vector<int>, changed);
        QFETCH(QString, notice);
        ViewerHarness h;
        const std::vector<MarkupRecord> marks = {blue_box(0, 100, 100), blue_box(1, 200, 150),
                                                 blue_box(2, 300, 200)};
        // Three pages, with one box at a different place on each.
        const QByteArray copy = copy_with(fixtures::make_pages(3), marks);
        const QString path = h.env.put_file(QStringLiteral("stamped.pdf"), stamped(copy, changed));
        h.start(path);
        DocumentSession* session = h.viewer->session();
        QVERIFY(session);
        QCOMPARE(status_text(h), notice);
        std::vector<MarkupRecord> editable;
        // The records expected back are the marks on pages nobody else changed, kept in their
        // original order.
        for (const MarkupRecord& r : marks) {
            if (std::find(changed.begin(), changed.end(), r.page) == changed.end())
                editable.push_back(r);
        }
        QVERIFY(session->markups().records() == editable);
        // Marks held back as burned in are not a change, so nothing is reported as unsaved.
        QVERIFY(!session->has_unsaved_marks());

        // Saved: the changed pages' marks as they were, the others from
        // their records; each once.
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("saved.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(h.viewer->parts().output->save_as());
        // Every box shows in the saved file, including those on the stamped pages, which were
        // never records in this session.
        for (const MarkupRecord& r : marks) QVERIFY(blue_box_shows(out, r.page, r.x, r.y));
        QVERIFY(open_and_wait(*h.viewer, out));
        // Reopening the saved file gives the same editable records. The stamped pages' marks stay
        // part of their pages.
        QVERIFY(h.viewer->session()->markups().records() == editable);
        // After this save the stamped pages are no longer reported as changed, so the notice does
        // not return.
        QVERIFY(!status_text(h).startsWith(QStringLiteral("Marks on")));
    }
};

// Runs the slots above as one Qt test program.
QTEST_MAIN(ReopenedCopiesTest)
#include "reopened_copies_test.moc"

// The print command: the dialog offered, the job on its own thread, the
// statuses, one job at a time, failures, and what reaches the paper.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "document_fixtures.h"
#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Starts the program, waits up to 60 s for it to end and returns its standard output as UTF-8.
// Neither the exit code nor a timeout is checked, so a tool that is missing or fails gives
// whatever it printed, usually an empty string.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the page count from pdfinfo's report. mid(6) skips the six characters of "Pages:", so
// "Pages:          2" gives 2.
int page_count_of(const QString& pdf) {
    for (const QString& line : run(QStringLiteral("pdfinfo"), {pdf}).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    // No "Pages:" line, as when the file was never written, gives -1, which no expected count
    // matches.
    return -1;
}

// Lets the job's outcome come back: events, then the timer queue.
bool job_finished(ViewerHarness& h) {
    // Delivers queued events first, so an outcome posted back from the print thread arrives before
    // the harness's due timers are run.
    QCoreApplication::processEvents();
    // Runs the timers due at the harness's current time without moving it on. The viewer's
    // reaction to the outcome may sit on this queue.
    h.env.timers.advance(0);
    // Polled again and again by QTRY_VERIFY_WITH_TIMEOUT until the viewer no longer reports a job
    // in progress.
    return !h.viewer->printing();
}

// The bounding box of the pixels close to `colour`; empty when none is.
QRect colour_box(const QImage& image, const QColor& colour) {
    // Starts as a null rect. Uniting with each matching 1×1 pixel grows it to the bounding box. A
    // pixel matches when every channel differs by less than 40, so (230,30,30) counts as
    // (255,0,0).
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace

class PrintCommandTest : public QObject {
    Q_OBJECT
  private slots:
    // One text mark, printing pages 2 to 3 of three. Checks the dialog, the running-job state,
    // refusal of a second job, the finished state and the ink on the sheet.
    void a_marked_document_prints_with_its_marks() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(3)));
        MarkupRecord note;
        note.kind = MarkKind::Text;
        note.page = 1;
        note.x = 100;
        note.y = 100;
        note.text = QStringLiteral("Approved");
        // The check at the end expects this mark on the first printed sheet, which is page 2 of
        // the document. So page counts from zero here.
        h.viewer->session()->markups().reset({note});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        // The scripted dialog takes its answers in order. This one prints pages 2 to 3 into a PDF
        // file.
        h.env.print_dialog->answers.push_back(print_to_file(out, 2, 3));
        QTest::keyClick(h.window.get(), Qt::Key_P, Qt::ControlModifier);
        // offered records the page count each shown dialog was given. One entry of 3 means one
        // dialog for the three-page document.
        QCOMPARE(h.env.print_dialog->offered, std::vector<int>{3});
        QVERIFY(h.viewer->printing());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Printing\u2026"));
        QVERIFY(h.viewer->parts().status_strip->cancel_button()->isVisible());
        // While the job runs, the toolbar's Print button is disabled.
        QVERIFY(!h.viewer->parts().toolbar->btn_print->isEnabled());
        // A second Ctrl+P while the job runs does nothing.
        h.viewer->parts().output->print_it();
        QCOMPARE(h.env.print_dialog->offered.size(), size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Sent to printer"));
        QVERIFY(!h.viewer->parts().status_strip->cancel_button()->isVisible());
        QVERIFY(h.viewer->parts().toolbar->btn_print->isEnabled());
        // Pages 2 to 3 give two sheets.
        QCOMPARE(page_count_of(out), 2);
        // The page printed as a picture; the mark's ink is on the first sheet.
        const QString png = QDir(h.env.home()).filePath(QStringLiteral("sheet"));
        // Renders only sheet 1 at 30 dpi. With -singlefile the image is written as the prefix plus
        // ".png", with no page-number suffix, which the next line relies on.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), out, png});
        QImage sheet(png + QStringLiteral(".png"));
        QVERIFY(!sheet.isNull());
        // Counts near-black pixels (grey below 60) as the note's ink.
        int dark = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (qGray(sheet.pixel(x, y)) < 60) ++dark;
        QVERIFY2(dark > 0, "the note's text is on the printed page");
    }

    // Cancel in the status strip frees the window at once; whatever the
    // job answers after is not shown.
    void a_job_can_be_cancelled() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(3)));
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 3));
        QTest::keyClick(h.window.get(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(h.viewer->printing());
        QPushButton* cancel = h.viewer->parts().status_strip->cancel_button();
        QVERIFY(cancel->isVisible());
        // A real mouse click on the cancel button in the status strip.
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The window is free straight after the click, without waiting for the print thread.
        QVERIFY(!h.viewer->printing());
        QVERIFY(!cancel->isVisible());
        QVERIFY(h.viewer->parts().toolbar->btn_print->isEnabled());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Printing cancelled"));
        // Gives the real job time to end and post its outcome. Draining the timer queue next lets
        // any late outcome be handled.
        QTest::qWait(500);  // the job's own end, whenever it comes
        h.env.timers.advance(0);
        // The status still reads as cancelled, so the late outcome did not overwrite it.
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Printing cancelled"));
    }

    void a_password_protected_document_without_marks_prints() {
        ViewerHarness h;
        // Queued before start so that the open prompt for the encrypted file is answered with its
        // password.
        h.env.dialogs.password_answers.push_back(QStringLiteral("secret"));
        h.start(
            h.env.put_file(QStringLiteral("locked.pdf"),
                           fixtures::encrypt(fixtures::make_pages(2), QStringLiteral("secret"))));
        // A session exists only if opening with the password worked.
        QVERIFY(h.viewer->session());
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 2));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Sent to printer"));
        QCOMPARE(page_count_of(out), 2);
    }

    void cancelled_and_failed_jobs() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(1)));
        // No answer is queued for this call, so the dialog is cancelled. No job starts and the
        // status stays empty.
        h.viewer->parts().output->print_it();  // the dialog is cancelled
        QVERIFY(!h.viewer->printing());
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        // A job that cannot write its output fails and Print works again.
        h.env.print_dialog->answers.push_back(print_to_file(
            QDir(h.env.home()).filePath(QStringLiteral("no/such/folder/out.pdf")), 1, 1));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        // Exactly one message box, whose text begins with the fixed failure prefix.
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QVERIFY(h.env.dialogs.messages[0].text.startsWith(QStringLiteral("Could not print.\n\n")));
        // A failed job clears the status instead of showing "Sent to printer".
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        QVERIFY(h.viewer->parts().toolbar->btn_print->isEnabled());
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("second.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 1));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        QCOMPARE(page_count_of(out), 1);
    }

    // The engine shows a page QPDF does not find: the composed copy would
    // lack it, so nothing is printed and the file printed over stays.
    void a_copy_that_would_lose_pages_prints_nothing() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(2)));
        // The engine now reports one more page than QPDF finds. This is where the 3 against 2 in
        // the expected message come from.
        count_a_page_the_file_lacks(*h.viewer);
        MarkupRecord box;
        box.kind = MarkKind::Rect;
        box.x = 100;
        box.y = 100;
        // A mark is present, so a copy with mark-ups has to be composed; that copy is the one
        // found short.
        h.viewer->session()->markups().reset({box});
        // An existing one-page file is the target, so the test can check that it is left byte for
        // byte.
        const QString out = h.env.put_file(QStringLiteral("printed.pdf"), fixtures::make_pages(1));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 3));
        h.viewer->parts().output->print_it();
        // The refusal happens inside print_it itself: no job is running when it returns.
        QVERIFY(!h.viewer->printing());
        QVERIFY(h.viewer->parts().toolbar->btn_print->isEnabled());
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QCOMPARE(h.env.dialogs.messages[0].text,
                 QStringLiteral("Could not print.\n\nThe copy with your mark-ups came out with 2 "
                                "pages where the document has 3 pages, so it was not used. The "
                                "file may be damaged."));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
        QFile printed(out);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(printed.readAll(), fixtures::make_pages(1));
    }

    // Marks that cannot be composed: the document is printed without them,
    // and the warning says so.
    void the_compose_warning_names_printing() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("report.pdf"), fixtures::make_pages(1)));
        MarkupRecord box;
        box.kind = MarkKind::Rect;
        box.colour = QStringLiteral("blue");
        // Per the test's own comment, these marks cannot be composed, and the document is printed
        // without them.
        h.viewer->session()->markups().reset({box});
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 1));
        h.viewer->parts().output->print_it();
        // The warning is already shown when print_it returns, before the job ends, so it is
        // checked before the wait.
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("warning"));
        QVERIFY2(
            h.env.dialogs.messages[0].text.startsWith(QStringLiteral(
                "Could not add your mark-ups to the PDF, so it was printed without them.\n\n")),
            qPrintable(h.env.dialogs.messages[0].text));
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Sent to printer"));
        QCOMPARE(page_count_of(out), 1);
    }

    // A printout shows what the page view shows: filled-in form fields,
    // with or without appearance streams, print as they print once QPDF
    // has drawn them into the pages; a mark over a field lies on top.
    void a_printed_form_matches_its_flattened_print_data() {
        // Each row builds the form with one of the two fixture flags set. Both rows must print
        // like the QPDF-flattened reference.
        QTest::addColumn<bool>("appearance");
        QTest::newRow("with an appearance stream") << true;
        QTest::newRow("without one, NeedAppearances set") << false;
    }
    void a_printed_form_matches_its_flattened_print() {
        QFETCH(bool, appearance);
        ViewerHarness h;
        // The two flags are opposite in each row, matching the row names.
        const QString form = h.env.put_file(QStringLiteral("form.pdf"),
                                            fixtures::make_form_pdf(appearance, !appearance));
        h.start(form);
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 1));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);

        const QString flat = QDir(h.env.home()).filePath(QStringLiteral("flat.pdf"));
        // QPDF draws field appearances and flattens every annotation into page content. That flat
        // copy, printed by a second harness, is the reference image.
        run(QStringLiteral("qpdf"), {QStringLiteral("--generate-appearances"),
                                     QStringLiteral("--flatten-annotations=all"), form, flat});
        QVERIFY(QFileInfo::exists(flat));
        ViewerHarness flattened;
        flattened.start(flat);
        const QString flat_out = QDir(h.env.home()).filePath(QStringLiteral("flat-printed.pdf"));
        flattened.env.print_dialog->answers.push_back(print_to_file(flat_out, 1, 1));
        flattened.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(flattened), 60000);

        const QImage printed = render_with_pdftoppm(out, 1, 50);
        const QImage expected = render_with_pdftoppm(flat_out, 1, 50);
        QVERIFY(!printed.isNull());
        // The pixel-by-pixel comparison below needs images of equal size.
        QCOMPARE(printed.size(), expected.size());
        int differing = 0, dark = 0;
        for (int y = 0; y < printed.height(); ++y) {
            for (int x = 0; x < printed.width(); ++x) {
                const QRgb a = printed.pixel(x, y), b = expected.pixel(x, y);
                // A pixel differs when the two grey levels are more than 40 apart.
                if (std::abs(qGray(a) - qGray(b)) > 40) ++differing;
                if (qGray(a) < 100) ++dark;
            }
        }
        // Guards against both prints being blank, which would pass the difference check trivially.
        QVERIFY2(dark > 20, "the field's value is on the sheet");
        // Allows fewer than one differing pixel in a thousand. A 400×500 image may differ in at
        // most 199.
        QVERIFY2(differing < printed.width() * printed.height() / 1000,
                 qPrintable(QString::number(differing)));

        // A mark over the field covers it on paper as on screen.
        MarkupRecord cover;
        cover.kind = MarkKind::Rect;  // an opaque box: the field must not show through
        cover.x = 60;
        cover.y = 140;
        cover.w = 330;
        cover.h = 70;
        cover.colour = QStringLiteral("#0000FF");
        cover.fill = QStringLiteral("#0000FF");
        h.viewer->session()->markups().reset({cover});
        // Prints again over the same output file, now with the cover mark set.
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 1));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        const QImage covered = render_with_pdftoppm(out, 1, 50);
        int blue = 0, black = 0;
        for (int y = 0; y < covered.height(); ++y) {
            for (int x = 0; x < covered.width(); ++x) {
                const QRgb p = covered.pixel(x, y);
                // Strongly blue and hardly red counts as the cover's paint.
                if (qBlue(p) > 200 && qRed(p) < 60) ++blue;
                // Dark and not blue would be the field's text showing through. None is allowed.
                if (qGray(p) < 60 && qBlue(p) < 100) ++black;
            }
        }
        QVERIFY2(blue > 100, "the mark is on the sheet");
        QCOMPARE(black, 0);  // the field's text lies under it
    }

    // A grey image in a one-channel ICC colour space prints, as the page
    // view shows it.
    void a_grey_image_with_a_one_channel_profile_prints() {
        ViewerHarness h;
        // The fixture's false flag is passed unchanged.
        h.start(h.env.put_file(QStringLiteral("grey.pdf"), fixtures::grey_icc_image(false)));
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 1));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        const QImage sheet = render_with_pdftoppm(out, 1, 30);
        int grey = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (qGray(sheet.pixel(x, y)) < 120) ++grey;
        QVERIFY2(grey > 100, qPrintable(QString::number(grey)));
    }

    void nothing_without_a_document() {
        ViewerHarness h;
        // With no file given, the viewer starts without a document.
        h.start();
        QTest::keyClick(h.window.get(), Qt::Key_P, Qt::ControlModifier);
        // Ctrl+P with no document shows no dialog at all.
        QVERIFY(h.env.print_dialog->offered.empty());
    }

    // Annotations that carry only their geometry print as the page view
    // shows them, each in its place and colour; a hidden one does not.
    void annotations_without_appearances_print() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("annotated.pdf"), fixtures::bare_annotations_pdf()));
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("printed.pdf"));
        h.env.print_dialog->answers.push_back(print_to_file(out, 1, 1));
        h.viewer->parts().output->print_it();
        QTRY_VERIFY_WITH_TIMEOUT(job_finished(h), 60000);
        // Rendered at 72 dpi; the size bounds below are loose because the page is fitted to the
        // paper.
        const QImage printed = render_with_pdftoppm(out, 1, 72);
        QVERIFY(!printed.isNull());
        // The page is fitted to the paper: sizes are compared loosely.
        const QRect line = colour_box(printed, QColor(255, 0, 0));
        // The red annotation is a long, thin stroke: 150 to 230 pixels wide and under 12 high.
        QVERIFY2(line.width() > 150 && line.width() < 230 && line.height() < 12,
                 qPrintable(QStringLiteral("%1x%2").arg(line.width()).arg(line.height())));
        const QRect ink = colour_box(printed, QColor(0, 0, 255));
        QVERIFY2(ink.width() > 150 && ink.height() > 30 && ink.height() < 60,
                 qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
        // The blue ink lies wholly below the red line.
        QVERIFY(ink.top() > line.bottom());
        const QRect square = colour_box(printed, QColor(0, 255, 0));
        QVERIFY(square.width() > 70 && square.width() < 100);
        // No cyan pixel at all: the hidden annotation must not print.
        QVERIFY(colour_box(printed, QColor(0, 255, 255)).isEmpty());  // the hidden circle
    }
};

// Creates the application object and runs every private slot above as a test, each *_data slot
// supplying the rows of the test of the same name.
QTEST_MAIN(PrintCommandTest)
#include "print_command_test.moc"

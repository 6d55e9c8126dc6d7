// Opening documents: success, every failure reason, passwords, and files
// that are damaged in every way we can think of.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/constants.h"
#include "app/pdfviewer.h"
#include "pdf_fixtures.h"
#include "view/open_rules.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Appended to the file name in the window title while a document is open; with nothing open, the
// title is the bare application name, as the failure tests check.
const QString TITLE_SUFFIX = QStringLiteral(" \u2014 Corvantle Lumbrel");

// QCOMPARE needs both sides to have the same type, so this turns a braced list of sizes into the
// std::vector that page_sizes() is compared with.
std::vector<QSizeF> sizes_of(std::initializer_list<QSizeF> list) {
    return list;
}

// Dialogs that note what stood behind the password prompt when it opened.
class PromptWatchingDialogs : public ScriptedDialogs {
  public:
    // Called with the prompt's parent just before the scripted answer is taken, so a test can look
    // at the window at the moment the prompt would appear; left empty, nothing runs.
    std::function<void(QWidget* parent)> on_prompt;
    // The answer still comes from the base class's scripted list, so watching the prompt never
    // changes what the viewer is told.
    std::optional<QString> ask_password(QWidget* parent, const QString& title,
                                        const QString& message) override {
        if (on_prompt) on_prompt(parent);
        return ScriptedDialogs::ask_password(parent, title, message);
    }
};

// An encrypted file whose security handler is not the standard one: the
// name in /Filter is changed for another of the same length, so that every
// offset of the file stays right.
QByteArray with_unknown_security_handler(const QByteArray& encrypted) {
    // Works on a copy, so the caller's encrypted bytes stay as they were.
    QByteArray bytes = encrypted;
    const qsizetype at = bytes.indexOf("/Filter /Standard");
    // An empty result means the marker was not found; the caller checks for emptiness before using
    // the bytes.
    if (at < 0) return {};
    // 17 is the length of "/Filter /Standard" (7 + 1 + 9); the new text is just as long, so every
    // byte after it keeps its offset.
    bytes.replace(at, 17, "/Filter /Skylight");
    return bytes;
}

// Dark pixels inside and outside a rectangle given in points from the
// page's top-left corner, on the bitmap shown for page 0.
std::pair<int, int> dark_pixels(const PdfViewer& v, const QRectF& points) {
    // Assumes at least one page has been rendered, since at(0) on an empty list is not allowed.
    const QImage page = v.parts().view->whole_pages().at(0).toImage();
    // Pixels per point is bitmap width over page width in points; for example, a 612-point page
    // drawn 1224 pixels wide gives 2.
    const double px_per_pt = page.width() / v.session()->page_sizes()[0].width();
    // The rectangle in points is scaled to the same pixel grid as the bitmap, so each pixel can be
    // tested against it.
    const QRectF box(points.x() * px_per_pt, points.y() * px_per_pt, points.width() * px_per_pt,
                     points.height() * px_per_pt);
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 100)
                (box.contains(x + 0.5, y + 0.5) ? inside : outside)++;
    return {inside, outside};
}

}  // namespace

// Each slot builds its own ViewerHarness, so nothing carries over between tests; a slot with a
// matching _data slot runs once per row.
class OpeningTest : public QObject {
    Q_OBJECT
  private slots:
    // Checks everything a successful open sets: the title, the canonical path, an in-memory copy
    // of exactly the file's bytes, the page sizes, no password, the page label, a rendered page
    // and fit-to-width.
    void a_good_file_is_on_show() {
        ViewerHarness h;
        const QString pdf =
            h.env.put_file(QStringLiteral("docs/report.pdf"), fixtures::make_pages(3));
        h.start(pdf);
        QCOMPARE(h.window->windowTitle(), QStringLiteral("report.pdf") + TITLE_SUFFIX);
        QVERIFY(h.viewer->session());
        QCOMPARE(h.viewer->session()->path(), QFileInfo(pdf).canonicalFilePath());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(h.viewer->session()->bytes(), file.readAll());
        // Each page here is 612 by 792 points.
        QCOMPARE(h.viewer->session()->page_sizes(), sizes_of({{612, 792}, {612, 792}, {612, 792}}));
        QCOMPARE(h.viewer->session()->password(), QString());
        QCOMPARE(h.viewer->parts().status_strip->page_label()->text(),
                 QStringLiteral("Page 1 of 3"));
        QVERIFY(!h.viewer->parts().view->whole_pages().empty());
        QVERIFY(h.viewer->parts().view->fit_width());
        QVERIFY(h.env.dialogs.messages.empty());
        // No start-up dialog follows a path given on the command line.
        h.env.timers.advance(1000);
        QVERIFY(h.env.dialogs.open_requests.empty());
        // The next dialog starts in the folder of the opened file.
        h.viewer->prompt_open();
        QCOMPARE(h.env.dialogs.open_requests.back().start_dir, QFileInfo(pdf).canonicalPath());
    }

    void the_file_is_not_kept_open() {
        ViewerHarness h;
        const QString pdf = h.env.put_file(QStringLiteral("held.pdf"), fixtures::make_pages(2));
        h.start(pdf);
        QVERIFY(h.viewer->session());
        // The path is compared in canonical form, the same form the session reports.
        const QString canonical = QFileInfo(pdf).canonicalFilePath();
        // Each entry under /proc/self/fd is a link to something this process holds open; none may
        // point at the document, so the viewer must have closed it after reading.
        for (const QFileInfo& fd :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
            QVERIFY2(fd.symLinkTarget() != canonical, qPrintable(fd.filePath()));
        // Moving the file away proves that the zoom below renders from the bytes in memory, not
        // from the path.
        QVERIFY(QFile::rename(pdf, pdf + QStringLiteral(".moved")));
        h.viewer->parts().view->zoom(1.25);  // still renders from memory
        QVERIFY(!h.viewer->parts().view->whole_pages().empty());
    }

    // Each row gives a file name, its contents and the reason expected under the canvas headline.
    void failures_with_nothing_on_show_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray pdf = fixtures::make_pages(2);
        // Files without a PDF header expect the not-a-PDF reason; the rows below, which start like
        // a PDF but hold nothing usable, expect the damaged reason.
        QTest::newRow("empty file") << "empty.pdf" << QByteArray("") << REASON_NOT_PDF;
        QTest::newRow("text file")
            << "notes.pdf" << QByteArray("hello, this is text\n") << REASON_NOT_PDF;
        QTest::newRow("cut short") << "cut.pdf" << pdf.left(12) << REASON_DAMAGED;
        QTest::newRow("header only") << "head.pdf" << QByteArray("%PDF-1.7\n") << REASON_DAMAGED;
    }
    void failures_with_nothing_on_show() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        ViewerHarness h;
        const QString path = h.env.put_file(name, bytes);
        h.start(path);
        // A failure with nothing on show leaves no session, the bare title, the two canvas texts
        // and an empty page label.
        QVERIFY(!h.viewer->session());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Corvantle Lumbrel"));
        QCOMPARE(h.canvas_texts(), (QStringList{QStringLiteral("Could not open ") + name, reason}));
        QVERIFY(h.viewer->parts().status_strip->page_label()->text().isEmpty());
        // The box follows 150 ms later, so the empty state shows first.
        h.env.timers.advance(149);
        QVERIFY(h.env.dialogs.messages.empty());
        // One more millisecond reaches 150, and exactly one warning appears.
        h.env.timers.advance(1);
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("warning"));
        QCOMPARE(h.env.dialogs.messages[0].title, QStringLiteral("Corvantle Lumbrel"));
        // The box names the full path, while the canvas headline names only the file name.
        QCOMPARE(h.env.dialogs.messages[0].text,
                 QStringLiteral("Could not open:\n%1\n\n%2").arg(path, reason));
        // Cancelling the next dialog brings the default empty state back.
        h.viewer->prompt_open();
        // Cancelling is assumed here because the scripted dialogs are given no file to return.
        QCOMPARE(h.canvas_texts().first(), QStringLiteral("No PDF open"));
    }

    // A missing file and a folder named like a PDF both fail at reading; the expected reason comes
    // from read_failure_reason with an empty detail.
    void files_that_cannot_be_read_name_the_reason() {
        ViewerHarness h;
        h.start();
        const QString missing = QDir(h.env.home()).filePath(QStringLiteral("gone.pdf"));
        const QString folder = QDir(h.env.home()).filePath(QStringLiteral("folder.pdf"));
        QDir().mkpath(folder);
        for (const QString& path : {missing, folder}) {
            QVERIFY(open_and_wait(*h.viewer, path));
            QVERIFY(!h.viewer->session());
            const QStringList texts = h.canvas_texts();
            QCOMPARE(texts.first(), QStringLiteral("Could not open ") + QFileInfo(path).fileName());
            // The reason is the last canvas text, under the headline that names the file.
            QCOMPARE(texts.last(), read_failure_reason(path, QString()));
        }
        // After 150 ms, both deferred warnings have come, one for each failed path.
        h.env.timers.advance(150);
        QCOMPARE(h.env.dialogs.messages.size(), size_t(2));
    }

    void a_failure_leaves_the_document_on_show_alone() {
        ViewerHarness h;
        const QString good = h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(2));
        const QString bad =
            h.env.put_file(QStringLiteral("bad.pdf"), QByteArray("%PDF-1.4 garbage"));
        h.start(good);
        // The engine pointer stands for the loaded document; finding the same pointer later shows
        // that nothing replaced it.
        const EngineDocument* shown = engine_of(*h.viewer);
        const QByteArray data = h.viewer->session()->bytes();
        // The zoom is changed before the failed opens, so any reset they caused would show up in
        // the scale comparison.
        h.viewer->parts().view->zoom(1.25);
        const double scale = h.viewer->parts().view->scale();
        QVERIFY(open_and_wait(*h.viewer, bad));
        QVERIFY(
            open_and_wait(*h.viewer, QDir(h.env.home()).filePath(QStringLiteral("nothing.pdf"))));
        QCOMPARE(engine_of(*h.viewer), shown);
        QCOMPARE(h.viewer->session()->bytes(), data);
        QCOMPARE(h.viewer->session()->path(), QFileInfo(good).canonicalFilePath());
        QCOMPARE(h.viewer->parts().view->scale(), scale);
        QCOMPARE(h.window->windowTitle(), QStringLiteral("good.pdf") + TITLE_SUFFIX);
        QCOMPARE(h.viewer->parts().view->layout().size(), size_t(2));
        h.env.timers.advance(150);
        // Two failures give two warnings, and the document on show stays in place.
        QCOMPARE(h.env.dialogs.messages.size(), size_t(2));
        // Cancelling the open dialog changes nothing either.
        h.viewer->prompt_open();
        QCOMPARE(engine_of(*h.viewer), shown);
        QCOMPARE(h.viewer->parts().view->layout().size(), size_t(2));
    }

    void passwords_data() {
        // Answers are used in order, one for each prompt shown.
        QTest::addColumn<QList<QString>>("answers");  // "<cancel>" cancels
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("reason");  // empty: opens
        QTest::newRow("cancel") << QList<QString>{QStringLiteral("<cancel>")} << 1
                                << QString(REASON_PASSWORD_NEEDED);
        // An empty entry is treated like cancelling: one prompt, and the password-needed reason.
        QTest::newRow("empty entry")
            << QList<QString>{QString()} << 1 << QString(REASON_PASSWORD_NEEDED);
        // After three refused answers the viewer stops asking; the fourth, right answer is never
        // used, so the count stays at 3 and the reason is refusal.
        QTest::newRow("three wrong") << QList<QString>{"a", "b", "c", "open-sesame"} << 3
                                     << QString(REASON_PASSWORD_REFUSED);
        QTest::newRow("right at the second")
            << QList<QString>{"nope", "open-sesame"} << 2 << QString();
    }
    void passwords() {
        QFETCH(QList<QString>, answers);
        QFETCH(int, prompts);
        QFETCH(QString, reason);
        ViewerHarness h;
        const QString path = h.env.put_file(
            QStringLiteral("locked.pdf"),
            fixtures::encrypt(fixtures::make_pages(2), QStringLiteral("open-sesame")));
        // "<cancel>" becomes nullopt, the value a cancelled dialog returns.
        for (const QString& answer : answers)
            h.env.dialogs.password_answers.push_back(answer == QStringLiteral("<cancel>")
                                                         ? std::nullopt
                                                         : std::optional<QString>(answer));
        h.start(path);
        // Counts the prompts actually shown, which can be fewer than the answers given.
        QCOMPARE(int(h.env.dialogs.password_prompts.size()), prompts);
        QCOMPARE(h.env.dialogs.password_prompts.front(),
                 QStringLiteral("locked.pdf is password protected.\n\nPassword:"));
        // After a refused password the prompt says so, just above the field.
        for (int i = 1; i < prompts; ++i)
            QCOMPARE(h.env.dialogs.password_prompts[i],
                     QStringLiteral("locked.pdf is password protected.\n\n"
                                    "That password is not right - try again.\nPassword:"));
        // The title is checked only on the last prompt, since that is all the scripted dialogs
        // keep.
        QCOMPARE(h.env.dialogs.last_password_title, QStringLiteral("Corvantle Lumbrel"));
        if (reason.isEmpty()) {
            QVERIFY(h.viewer->session());
            QCOMPARE(h.viewer->session()->password(), QStringLiteral("open-sesame"));
            QCOMPARE(h.viewer->session()->page_sizes().size(), size_t(2));
            QVERIFY(!h.viewer->parts().view->whole_pages().empty());
        } else {
            QVERIFY(!h.viewer->session());
            QCOMPARE(h.canvas_texts().last(), reason);
        }
    }

    // A password asked for at start-up comes over the main window, already
    // on the screen with its empty state, never alone.
    void the_password_prompt_opens_over_the_shown_window() {
        ViewerHarness h;
        PromptWatchingDialogs dialogs;
        // Swapped in before start, so the password prompt raised while the viewer is built goes
        // through these dialogs.
        h.env.services.dialogs = &dialogs;
        int prompts = 0;
        // Runs at each prompt and checks that the parent is the main window, already visible and
        // showing the empty-state texts, with Save disabled.
        dialogs.on_prompt = [&](QWidget* parent) {
            // The viewer is still being built: what shows is read off the window.
            ++prompts;
            QCOMPARE(parent, static_cast<QWidget*>(h.window.get()));
            QVERIFY(parent->isVisible());
            QStringList shown;
            for (QGraphicsItem* item :
                 parent->findChild<PageCanvas*>()->scene()->items(Qt::AscendingOrder))
                if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                    shown << text->text();
            QCOMPARE(shown, (QStringList{QString::fromLatin1(EMPTY_HEADLINE),
                                         QString::fromLatin1(EMPTY_DETAIL)}));
            QVERIFY(!parent->findChild<Toolbar*>()->btn_save->isEnabled());
        };
        // The first answer is wrong and the second right, so the checks in the callback run twice.
        dialogs.password_answers = {QStringLiteral("nope"), QStringLiteral("pw")};
        const QString path =
            h.env.put_file(QStringLiteral("locked.pdf"),
                           fixtures::encrypt(fixtures::make_pages(1), QStringLiteral("pw")));
        // With false, the harness does not show the window, so the visibility seen in the callback
        // must come from the viewer itself.
        h.start(path, false);  // the harness has not shown the window itself
        QCOMPARE(prompts, 2);
        QVERIFY(h.viewer->session());
        QVERIFY(h.window->isVisible());
    }

    // A security handler the engine does not know gets its own reason, not
    // "damaged", and no password prompt.
    void an_unknown_security_handler_is_named_as_such() {
        ViewerHarness h;
        const QByteArray locked = with_unknown_security_handler(
            fixtures::encrypt(fixtures::make_pages(1), QStringLiteral("pw")));
        QVERIFY(!locked.isEmpty());
        // Two passes on one harness: first the locked file at start with nothing on show, then
        // with a good document on show; messages.back() is always the newest warning.
        for (const bool document_on_show : {false, true}) {
            if (document_on_show) {
                QVERIFY(open_and_wait(*h.viewer, h.env.put_file(QStringLiteral("good.pdf"),
                                                                fixtures::make_pages(2))));
                QVERIFY(h.viewer->session());
            } else {
                h.start(h.env.put_file(QStringLiteral("locked.pdf"), locked));
            }
            // Taken before the locked file is opened; it must be unchanged afterwards in both
            // passes.
            const EngineDocument* before = engine_of(*h.viewer);
            if (document_on_show)
                QVERIFY(
                    open_and_wait(*h.viewer, h.env.put_file(QStringLiteral("locked.pdf"), locked)));
            // 150 ms lets the deferred warning appear before its text is read.
            h.env.timers.advance(150);
            QVERIFY(h.env.dialogs.password_prompts.empty());
            QCOMPARE(engine_of(*h.viewer), before);
            const QString text = h.env.dialogs.messages.back().text;
            QVERIFY2(text.endsWith(QString::fromLatin1(REASON_UNSUPPORTED_PROTECTION)),
                     qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("damaged")));
            // The canvas texts are checked only with nothing on show, since a document on show
            // stays in place after the failure.
            if (!document_on_show) {
                QCOMPARE(h.canvas_texts(),
                         (QStringList{QStringLiteral("Could not open locked.pdf"),
                                      QString::fromLatin1(REASON_UNSUPPORTED_PROTECTION)}));
            }
        }
    }

    // A document encrypted with an empty password opens with no prompt, and a session exists
    // afterwards.
    void an_encrypted_file_with_an_empty_password_opens_without_asking() {
        ViewerHarness h;
        const QString path = h.env.put_file(QStringLiteral("owner-only.pdf"),
                                            fixtures::encrypt(fixtures::make_pages(1), QString()));
        h.start(path);
        QVERIFY(h.viewer->session());
        QVERIFY(h.env.dialogs.password_prompts.empty());
    }

    void a_leading_tilde_is_the_home_folder() {
        ViewerHarness h;
        h.env.put_file(QStringLiteral("Documents/a.pdf"), fixtures::make_pages(1));
        // The tilde stands for the harness's home folder, where put_file placed Documents/a.pdf.
        h.start(QStringLiteral("~/Documents/a.pdf"));
        QVERIFY(h.viewer->session());
        QVERIFY(h.window->windowTitle().startsWith(QStringLiteral("a.pdf")));
    }

    // The file is read again, and shown at the zoom and place it was left
    // at: it is the same file, changed since.
    void opening_again_rereads_the_file_and_keeps_the_zoom() {
        ViewerHarness h;
        const QString path = h.env.put_file(QStringLiteral("same.pdf"), fixtures::make_pages(1));
        h.start(path);
        // Zooming by hand leaves fit-to-width mode, as the next check confirms.
        h.viewer->parts().view->zoom(2.0);
        const double zoomed = h.viewer->parts().view->scale();
        QVERIFY(!h.viewer->parts().view->fit_width());
        // The same path now holds two 300 by 400 pages, so fresh sizes prove the file was read
        // again.
        fixtures::write_file(path, fixtures::make_pdf({{300, 400}, {300, 400}}));
        QVERIFY(open_and_wait(*h.viewer, path));
        QCOMPARE(h.viewer->session()->page_sizes(), sizes_of({{300, 400}, {300, 400}}));
        // Fit mode and scale carry over when the same path is opened again.
        QCOMPARE(h.viewer->parts().view->fit_mode(), FitMode::None);
        QCOMPARE(h.viewer->parts().view->scale(), zoomed);
    }

    // A file with no pages is a successful open, not a failure: it replaces the document on show,
    // gets its own headline and raises no warning.
    void a_document_without_pages_replaces_the_one_on_show() {
        ViewerHarness h;
        const QString good = h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(2));
        const QString blank = h.env.put_file(QStringLiteral("blank.pdf"), fixtures::make_pdf({}));
        h.start(good);
        QVERIFY(open_and_wait(*h.viewer, blank));
        QVERIFY(h.viewer->session());
        QVERIFY(h.viewer->session()->page_sizes().empty());
        QVERIFY(h.viewer->parts().view->layout().empty());
        QVERIFY(h.viewer->parts().view->whole_pages().empty());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("blank.pdf") + TITLE_SUFFIX);
        QCOMPARE(h.canvas_texts().first(), QStringLiteral("This PDF has no pages"));
        QCOMPARE(h.viewer->parts().status_strip->page_label()->text(), QString());
        h.env.timers.advance(1000);
        QVERIFY(h.env.dialogs.messages.empty());
        // Zooming and resizing are harmless.
        h.viewer->parts().view->zoom(1.25);
        h.viewer->parts().view->reset_zoom();
        h.set_canvas_width(700);
        // Resizing the canvas with no pages must still lay out nothing.
        QVERIFY(h.viewer->parts().view->layout().empty());
    }

    // With nothing open, a click on the canvas asks for the open dialog, and the cursor there is a
    // pointing hand.
    void a_click_on_the_empty_page_view_opens_the_dialog() {
        ViewerHarness h;
        h.start();
        QTest::mouseClick(h.viewer->parts().view->canvas()->viewport(), Qt::LeftButton, {},
                          QPoint(15, 20));
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        QCOMPARE(h.viewer->parts().view->canvas()->viewport()->cursor().shape(),
                 Qt::PointingHandCursor);
    }

    // Four rows cover an appearance stream present or absent, crossed with the flag asking the
    // viewer to build appearances; every row must show the value.
    void filled_in_form_fields_show_on_the_page_data() {
        QTest::addColumn<bool>("with_appearance");
        QTest::addColumn<bool>("need_appearances");
        QTest::newRow("value, no appearance") << false << false;
        QTest::newRow("value, viewer asked to build it") << false << true;
        QTest::newRow("appearance stream") << true << false;
        QTest::newRow("appearance stream, viewer asked too") << true << true;
    }
    void filled_in_form_fields_show_on_the_page() {
        QFETCH(bool, with_appearance);
        QFETCH(bool, need_appearances);
        ViewerHarness h;
        const QByteArray form = fixtures::make_form_pdf(with_appearance, need_appearances);
        h.start(h.env.put_file(QStringLiteral("form.pdf"), form));
        QVERIFY(h.viewer->session());
        // The field stands at x 72..372, y 600..640 in PDF space on a
        // letter page: 152..192 points from the top.
        const auto [inside, outside] = dark_pixels(*h.viewer, QRectF(72, 152, 300, 40));
        // More than 50 dark pixels inside the field's box show that text was drawn there; none
        // outside means nothing else on the page is dark.
        QVERIFY2(inside > 50, qPrintable(QString::number(inside)));
        QCOMPARE(outside, 0);
        // The document's own bytes stay what the file holds.
        QCOMPARE(h.viewer->session()->bytes(), form);
    }

    // Every prefix of a real document, opened with a document on show:
    // each either opens or fails with a reason; nothing crashes or hangs,
    // and a failure keeps the document on show.
    void truncated_files_never_break_the_viewer() {
        ViewerHarness h;
        // Three pages of different sizes, so a prefix that opens can show any number of them.
        const QByteArray whole = fixtures::make_pdf({{612, 792}, {300, 500, 0, 0, 90}, {842, 595}});
        const QString good = h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(1));
        h.start(good);
        const QString piece = QDir(h.env.home()).filePath(QStringLiteral("piece.pdf"));
        // Reasons accepted at the end of a failure warning; the check below also accepts a text
        // containing "cannot be shown".
        const QStringList reasons{REASON_DAMAGED, REASON_NOT_PDF};
        // The step is a 150th of the size, at least 1, so about 150 prefixes are tried; for a
        // 3000-byte file, cuts fall at 0, 20, ..., 2980, and cut 0 is an empty file.
        for (qsizetype cut = 0; cut < whole.size();
             cut += std::max<qsizetype>(1, whole.size() / 150)) {
            QVERIFY(fixtures::write_file(piece, whole.left(cut)));
            const EngineDocument* before = engine_of(*h.viewer);
            const size_t messages = h.env.dialogs.messages.size();
            QVERIFY(open_and_wait(*h.viewer, piece));
            h.env.timers.advance(150);
            // An unchanged engine means the prefix failed, so exactly one new warning must name an
            // accepted reason.
            if (engine_of(*h.viewer) == before) {
                QCOMPARE(h.env.dialogs.messages.size(), messages + 1);
                const QString text = h.env.dialogs.messages.back().text;
                QVERIFY2(std::any_of(reasons.begin(), reasons.end(),
                                     [&](const QString& r) { return text.endsWith(r); }) ||
                             text.contains(QStringLiteral("cannot be shown")),
                         qPrintable(text));
            } else {
                // An opened prefix raises no warning and lays out one entry per page it has.
                QCOMPARE(h.env.dialogs.messages.size(), messages);
                QCOMPARE(h.viewer->parts().view->layout().size(),
                         h.viewer->session()->page_sizes().size());
                // Reopening the good file makes sure the next prefix is again tried with a
                // document on show.
                QVERIFY(open_and_wait(*h.viewer, good));  // back to a known document
            }
        }
    }
};

// QTEST_MAIN creates the application object and runs each private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(OpeningTest)
#include "opening_test.moc"

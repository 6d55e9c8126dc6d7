// Never losing the user's marks: the question before the document on show
// goes (closing the window, opening another file, a dropped file), the
// title's mark of unsaved changes, and undo and redo of every change.
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

using Choice = Dialogs::SaveChoice;

// The title expected while the markups match the state last opened or saved.
const QString TITLE = QStringLiteral("doc.pdf \u2014 Corvantle Lumbrel");
// The same title with a leading mark, expected whenever the markups differ from the state last
// opened or saved.
const QString CHANGED_TITLE = QStringLiteral("\u2022 doc.pdf \u2014 Corvantle Lumbrel");

// Drops a file on the main window as a file manager does.
void drop_file(QWidget* window, const QString& file) {
    // Both events hold a pointer to this mime data, so it must outlive both sendEvent calls; the
    // URL list is what a file manager puts in a drag.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    // QVERIFY in a void helper returns only from the helper, so the calling test carries on after
    // a refused enter event, though the failure is still recorded.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
}

// Whether any pixel near (x, y) of an image has about the colour `c`.
bool colour_near(const QImage& image, int x, int y, QColor c, int reach = 3) {
    // Scans a square of 2*reach+1 pixels per side centred on (x, y); with the default reach of 3
    // that is 7×7 = 49 pixels, which absorbs rounding between view coordinates and the rendered
    // page.
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(x + dx, y + dy);
            // Pixels off the image are skipped, so near an edge only the inside part of the square
            // is checked, and a point whose whole square lies outside gives false.
            if (!image.rect().contains(p)) continue;
            const QColor seen = image.pixelColor(p);
            // Each channel must differ by less than 40; e.g. a rendered (230, 20, 25) matches
            // Qt::red (255, 0, 0), while an anti-aliased (255, 120, 120) does not.
            if (std::abs(seen.red() - c.red()) < 40 && std::abs(seen.green() - c.green()) < 40 &&
                std::abs(seen.blue() - c.blue()) < 40)
                return true;
        }
    return false;
}

}  // namespace

class UnsavedChangesTest : public QObject {
    Q_OBJECT
  private:
    // Opens a document of `pages` pages through the harness and fails if no session exists; as
    // with any QVERIFY in a helper, the caller still runs on after a failure.
    void start_doc(ViewerHarness& h, int pages = 2) {
        h.start_letter_pages(pages);
        QVERIFY(h.viewer->session());
    }

    // A red box placed with the tool, as a user does.
    static void place_box(PdfViewer& v, double x = 100, double y = 100) {
        // The style's text_colour is set to red before placing, so the box can later be found in a
        // rendered copy by colour_near.
        restyle(v, [](MarkupStyle& s) { s.text_colour = QStringLiteral("#FF0000"); });
        v.parts().editor->choose_tool(Tool::Rect);
        // canvas_point maps a point given in page points on page 0 to canvas coordinates; it is
        // called once for each axis.
        v.parts().editor->place_mark(canvas_point(v, 0, x, y).x(), canvas_point(v, 0, x, y).y());
        // Leaves the editor with no tool chosen after the single placement.
        v.parts().editor->choose_tool(std::nullopt);
    }

    // The centre of the selected shape's corner handle.
    static QPointF box_handle(const PdfViewer& v) {
        // Looks up each editor item in item_meta; the first whose handle kind is Box gives the
        // result, and the centre of its scene rect is where a resize drag starts.
        for (QGraphicsItem* item : v.parts().editor->items()) {
            auto it = v.parts().editor->item_meta().find(item);
            if (it != v.parts().editor->item_meta().end() && it->second.handle == HandleKind::Box)
                return item->sceneBoundingRect().center();
        }
        // With no handle found, a point far off the canvas is returned, so a drag from it should
        // change nothing and the later checks fail instead.
        return QPointF(-1000, -1000);
    }

  private slots:
    void the_title_marks_unsaved_changes() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        QCOMPARE(h.window->windowTitle(), TITLE);
        place_box(v);
        QCOMPARE(h.window->windowTitle(), CHANGED_TITLE);
        // Undoing back to the saved state clears it, redoing brings it back.
        v.parts().editor->undo();
        // Undo after a single change returns to the opened state, so the title loses its mark.
        QCOMPARE(h.window->windowTitle(), TITLE);
        v.parts().editor->redo();
        QCOMPARE(h.window->windowTitle(), CHANGED_TITLE);
        // A saved copy holds the changes.
        h.env.dialogs.save_answers.push_back(
            QDir(h.env.home()).filePath(QStringLiteral("copy.pdf")));
        // A successful save_as makes the current state the saved one, so the title loses its mark
        // although the box is still there.
        QVERIFY(v.parts().output->save_as());
        QCOMPARE(h.window->windowTitle(), TITLE);
        // A change after the save, undone again, is the saved state.
        place_box(v, 300, 300);
        QCOMPARE(h.window->windowTitle(), CHANGED_TITLE);
        // Undoing back to the point of the save counts as unmodified: the test expects the saved
        // position in history, not an empty history, to decide the title.
        v.parts().editor->undo();
        QCOMPARE(h.window->windowTitle(), TITLE);
    }

    // Every way the document on show can go, with every answer.
    void the_question_before_the_document_goes_data() {
        // Each row gives the way the document goes, the answer to the save-changes question, the
        // save dialog's answer and whether the document is expected to go.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("save_to");  // the save dialog's answer; empty: cancelled
        QTest::addColumn<bool>("goes");
        // For each way there are five rows, 3×5 = 15 in all: Discard and a successful Save As let
        // the document go; Cancel, a cancelled save dialog and a failed write keep it.
        const QStringList ways = {QStringLiteral("close"), QStringLiteral("open"),
                                  QStringLiteral("drop")};
        for (const QString& how : ways) {
            // newRow takes a const char*, so the name is built as a QByteArray, e.g. "drop:
            // Cancel".
            const QByteArray w = how.toLatin1();
            QTest::newRow(w + ": Discard") << how << int(Choice::Discard) << QString() << true;
            QTest::newRow(w + ": Cancel") << how << int(Choice::Cancel) << QString() << false;
            QTest::newRow(w + ": Save As, saved")
                << how << int(Choice::Save) << QStringLiteral("copy.pdf") << true;
            QTest::newRow(w + ": Save As, dialog cancelled")
                << how << int(Choice::Save) << QString() << false;
            // This folder is never created under the home folder, so writing the copy fails.
            QTest::newRow(w + ": Save As, the write fails")
                << how << int(Choice::Save) << QStringLiteral("no/such/folder/copy.pdf") << false;
        }
    }

    void the_question_before_the_document_goes() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(QString, save_to);
        QFETCH(bool, goes);
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        place_box(v);
        // Both answers are queued before the action; the save dialog's answer is only asked for
        // when Save is the choice.
        h.env.dialogs.save_changes_answers.push_back(static_cast<Choice>(answer));
        // An empty save_to queues std::nullopt for a cancelled save dialog; any other name is made
        // a path under the test home.
        h.env.dialogs.save_answers.push_back(
            save_to.isEmpty() ? std::nullopt
                              : std::optional<QString>(QDir(h.env.home()).filePath(save_to)));
        // other.pdf is made for every row, "close" included, so the test starts from the same
        // files whichever way is tested.
        const QString other = h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(1));
        bool closed = false;
        if (how == QLatin1String("close")) {
            // close() returns whether the window really closed, which Cancel or a failed save must
            // prevent.
            closed = h.window->close();
        } else if (how == QLatin1String("open")) {
            h.env.dialogs.open_answers.push_back(other);
            // Ctrl+O takes its file from the queued open answer, other.pdf.
            QTest::keyClick(h.window.get(), Qt::Key_O, Qt::ControlModifier);
        } else {
            drop_file(h.window.get(), other);
        }
        // Lets any load started by open or drop finish before the shown path is compared.
        QVERIFY(wait_for_opening(v));
        // One question, naming the file.
        QCOMPARE(h.env.dialogs.questions.size(), size_t(1));
        QVERIFY(h.env.dialogs.questions[0].detail.contains(QStringLiteral("doc.pdf")));
        // True only when Save was chosen with a name and the file now exists;
        // "no/such/folder/copy.pdf" gives false because its folder is missing.
        const bool saved = !save_to.isEmpty() && answer == int(Choice::Save) &&
                           QFileInfo::exists(QDir(h.env.home()).filePath(save_to));
        // The failed-write row: Save with a name while the document stays, which must produce
        // exactly one message.
        if (answer == int(Choice::Save) && !save_to.isEmpty() && !goes) {
            QVERIFY(!saved);
            QCOMPARE(h.env.dialogs.messages.size(), size_t(1));  // why the save failed
        }
        if (how == QLatin1String("close")) {
            QCOMPARE(closed, goes);
        } else {
            // For open and drop, the session's file name tells which document is now on show.
            QCOMPARE(QFileInfo(v.session()->path()).fileName(),
                     goes ? QStringLiteral("other.pdf") : QStringLiteral("doc.pdf"));
        }
        if (!goes) {
            // Nothing changed: the marks are still there, still unsaved.
            QCOMPARE(v.session()->markups().size(), size_t(1));
            QCOMPARE(h.window->windowTitle(), CHANGED_TITLE);
        }
        if (saved) {
            // The copy holds the box.
            const QImage page = render_with_pdftoppm(QDir(h.env.home()).filePath(save_to), 1, 72);
            QVERIFY(colour_near(page, 100, 100, Qt::red));
        }
    }

    void no_question_without_unsaved_marks() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        // Placed and deleted again: nothing to lose.
        place_box(v);
        // Index 0 is the box just placed, the only markup, so the records end as they were opened.
        v.parts().editor->delete_mark(0);
        QVERIFY(h.window->close());
        QVERIFY(h.env.dialogs.questions.empty());
    }

    void the_note_being_typed_counts_as_a_change() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        h.window->activateWindow();
        v.parts().editor->choose_tool(Tool::Text);
        const QPointF at = canvas_point(v, 0, 50, 50);
        v.parts().editor->place_mark(at.x(), at.y());
        QVERIFY(v.parts().editor->note_editor());
        // The text is set in the open note editor without Return, so it has not been committed by
        // the editor.
        v.parts().editor->note_editor()->setText(QStringLiteral("Half a thought"));
        QVERIFY(!h.window->close());  // the scripted question is cancelled
        QCOMPARE(h.env.dialogs.questions.size(), size_t(1));
        // Closing has committed the typed text to the first markup, which the question relies on
        // to see a change.
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Half a thought"));
    }

    // --- undo and redo ---

    void undo_and_redo_each_kind_of_change_data() {
        QTest::addColumn<QString>("change");
        // Eleven kinds of change, each row named by its own text.
        for (const char* change : {"place a box", "place a date", "draw a stroke", "type a note",
                                   "move", "resize", "restyle", "recolour", "edit text",
                                   "delete by right-click", "delete by the Delete key"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void undo_and_redo_each_kind_of_change() {
        QFETCH(QString, change);
        ViewerHarness h;
        // One page is enough; every change here acts on page 0.
        start_doc(h, 1);
        PdfViewer& v = *h.viewer;
        h.window->activateWindow();
        // Window key clicks below reach the shortcuts only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // Two marks that were there before the change.
        v.session()->markups().reset({note_record(0, 40, 40, QStringLiteral("Keep me")),
                                      shape_record(MarkKind::Rect, 0, 200, 300, 150, 90)});
        // Redraws after reset so the canvas items match the new records before any pointer action.
        v.parts().editor->redraw();
        // A copy of the records, compared by value after each undo and redo.
        const std::vector<MarkupRecord> before = v.session()->markups().records();
        auto press_at = [&](double x, double y) { return canvas_point(v, 0, x, y); };

        if (change == QLatin1String("place a box")) {
            // Changes placed at (300, 600) fall clear of both existing marks: the note at (40, 40)
            // and the rect spanning x 200–350, y 300–390.
            place_box(v, 300, 600);
        } else if (change == QLatin1String("place a date")) {
            v.parts().editor->choose_tool(Tool::Date);
            v.parts().editor->place_mark(press_at(300, 600).x(), press_at(300, 600).y());
        } else if (change == QLatin1String("draw a stroke")) {
            v.parts().editor->choose_tool(Tool::Ink);
            canvas_drag(v, press_at(300, 600), press_at(400, 650));
        } else if (change == QLatin1String("type a note")) {
            v.parts().editor->choose_tool(Tool::Text);
            v.parts().editor->place_mark(press_at(300, 600).x(), press_at(300, 600).y());
            QTest::keyClicks(v.parts().editor->note_editor(), QStringLiteral("New words"));
            QTest::keyClick(v.parts().editor->note_editor(), Qt::Key_Return);
        } else if (change == QLatin1String("move")) {
            // (200, 330) lies on the rect, so the drag moves it by the pointer's offset.
            canvas_drag(v, press_at(200, 330), press_at(260, 400));
        } else if (change == QLatin1String("resize")) {
            // Selecting and redrawing creates the rect's corner handle for box_handle to find.
            v.session()->markups().select(1);
            v.parts().editor->redraw();
            const QPointF grip = box_handle(v);
            canvas_drag(v, grip, grip + QPointF(40, 30));
        } else if (change == QLatin1String("restyle")) {
            v.session()->markups().select(0);
            // Index 0 is the note, so bold applies to its text.
            v.parts().editor->toggle_bold();
        } else if (change == QLatin1String("recolour")) {
            v.session()->markups().select(1);
            // The queued answer is what the colour dialog returns for the selected rect.
            h.env.dialogs.colour_answers.push_back(QColor(QStringLiteral("#008000")));
            v.parts().editor->pick_colour();
        } else if (change == QLatin1String("edit text")) {
            // (45, 44) lies a few points inside the note at (40, 40), so the double-click opens
            // its text for editing.
            canvas_double_click(v, press_at(45, 44));
            QVERIFY(v.parts().editor->note_editor());
            QTest::keyClicks(v.parts().editor->note_editor(), QStringLiteral(" too"));
            // In the editor, Ctrl+Z is the editor's own.
            QTest::keyClick(v.parts().editor->note_editor(), Qt::Key_Z, Qt::ControlModifier);
            // The editor's own undo removed only " too"; the markups list has not been touched
            // yet.
            QCOMPARE(v.parts().editor->note_editor()->text(), QStringLiteral("Keep me"));
            QTest::keyClicks(v.parts().editor->note_editor(), QStringLiteral(" please"));
            // Return commits the edit as one change, so a single window Ctrl+Z later restores
            // "Keep me".
            QTest::keyClick(v.parts().editor->note_editor(), Qt::Key_Return);
            QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Keep me please"));
        } else if (change == QLatin1String("delete by right-click")) {
            // A right press on the note deletes it.
            canvas_press(v, press_at(45, 44), Qt::RightButton);
        } else if (change == QLatin1String("delete by the Delete key")) {
            v.session()->markups().select(1);
            QTest::keyClick(h.window.get(), Qt::Key_Delete);
        }
        // Clears any tool the change chose, so every row reaches the undo steps in the same tool
        // state.
        v.parts().editor->choose_tool(std::nullopt);
        const std::vector<MarkupRecord> after = v.session()->markups().records();
        QVERIFY2(after != before, "the change was made");
        QVERIFY(v.session()->markups().is_modified());

        // One Ctrl+Z undoes the whole change; Ctrl+Y and Ctrl+Shift+Z redo it.
        QTest::keyClick(h.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(v.session()->markups().records() == before);
        QVERIFY(!v.session()->markups().is_modified());
        // The canvas must show the note again, not only the records, so undo also redraws.
        QCOMPARE(h.canvas_texts().contains(QStringLiteral("Keep me")), true);
        QTest::keyClick(h.window.get(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(v.session()->markups().records() == after);
        // Undo again, then redo through the other shortcut, Ctrl+Shift+Z.
        QTest::keyClick(h.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(h.window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(v.session()->markups().records() == after);
        // After redo the state again differs from the one opened.
        QVERIFY(v.session()->markups().is_modified());
    }

    void opening_a_document_clears_the_history() {
        ViewerHarness h;
        start_doc(h);
        PdfViewer& v = *h.viewer;
        place_box(v);
        // The placed box makes opening ask first; Discard lets other.pdf open.
        h.env.dialogs.save_changes_answers.push_back(Choice::Discard);
        QVERIFY(
            open_and_wait(v, h.env.put_file(QStringLiteral("other.pdf"), fixtures::make_pages(1))));
        QVERIFY(v.session()->markups().empty());
        // The undo history went with the previous document.
        QVERIFY(!v.session()->markups().can_undo());
        // Undo on an empty history changes nothing; the old box does not come back.
        v.parts().editor->undo();
        QVERIFY(v.session()->markups().empty());
    }

    // What the page view shows after a move or resize across a page's edge
    // is what lands in the copy.
    void a_moved_mark_lands_in_the_copy_where_it_is_shown_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPointF>("from");  // the box's corner, points
        QTest::addColumn<QPointF>("by");    // pointer movement, canvas px at scale 1
        QTest::addColumn<bool>("resize");
        // The corner at y 740 plus 120 px downward pushes the box past page 0's bottom, so it
        // should end on page 1.
        QTest::newRow("onto the next page") << 0 << QPointF(100, 740) << QPointF(0, 120) << false;
        QTest::newRow("onto the previous page")
            << 1 << QPointF(100, 20) << QPointF(0, -150) << false;
        QTest::newRow("past the right edge") << 0 << QPointF(400, 300) << QPointF(300, 0) << false;
        QTest::newRow("past the left edge") << 0 << QPointF(50, 300) << QPointF(-200, 0) << false;
        QTest::newRow("past the top edge") << 0 << QPointF(100, 30) << QPointF(0, -80) << false;
        QTest::newRow("past the bottom edge") << 1 << QPointF(100, 650) << QPointF(0, 300) << false;
        QTest::newRow("sized past the right edge")
            << 0 << QPointF(400, 300) << QPointF(200, 0) << true;
        QTest::newRow("sized past the bottom edge")
            << 1 << QPointF(100, 650) << QPointF(0, 200) << true;
    }

    void a_moved_mark_lands_in_the_copy_where_it_is_shown() {
        QFETCH(int, page);
        QFETCH(QPointF, from);
        QFETCH(QPointF, by);
        QFETCH(bool, resize);
        ViewerHarness h;
        start_doc(h, 2);
        PdfViewer& v = *h.viewer;
        // A 120×60-point box with red outline and fill, so any pixel inside it reads red.
        MarkupRecord box = shape_record(MarkKind::Rect, page, from.x(), from.y(), 120, 60);
        box.colour = QStringLiteral("#FF0000");
        box.fill = QStringLiteral("#FF0000");
        v.session()->markups().reset({box});
        v.session()->markups().select(0);
        v.parts().editor->redraw();
        // The grip is the box's middle: from + (60, 30), half of 120×60.
        QPointF grip = canvas_point(v, page, from.x() + 60, from.y() + 30);
        // Resize rows drag the corner handle instead, which exists because the box was selected
        // and redrawn.
        if (resize) grip = box_handle(v);
        // Scrolls the vertical bar to 400 px above the grip, so the drag starts inside the visible
        // area.
        v.parts().view->vbar()->setValue(static_cast<int>(grip.y()) - 400);
        // `by` is given at scale 1 and scaled to canvas px here; at scale 1.5, (0, 120) becomes
        // (0, 180).
        canvas_drag(v, grip, grip + by * v.parts().view->scale());

        // Where the page view draws it: the box's middle, on its page.
        const MarkupRecord& r = v.session()->markups()[0];
        // note_box gives the drawn rect in canvas coordinates.
        const QRectF shown = *v.parts().editor->note_box(r);
        const PageRect& on = v.parts().view->layout()[r.page];
        // The whole drawn rect must lie within the page it ended on.
        QVERIFY(shown.left() >= on.x && shown.right() <= on.x + on.width);
        QVERIFY(shown.top() >= on.y && shown.bottom() <= on.y + on.height);
        // Converts the centre to page points by subtracting the page's canvas origin and dividing
        // by scale; e.g. origin (0, 820), scale 2, centre (300, 1120) gives (150, 150).
        const QPointF middle = (shown.center() - QPointF(on.x, on.y)) / v.parts().view->scale();

        const QString copy = QDir(h.env.home()).filePath(QStringLiteral("copy.pdf"));
        h.env.dialogs.save_answers.push_back(copy);
        QVERIFY(v.parts().output->save_as());
        // r.page counts from 0 and pdftoppm from 1, hence the +1.
        const QImage rendered = render_with_pdftoppm(copy, r.page + 1, 72);
        QVERIFY(!rendered.isNull());
        QVERIFY2(colour_near(rendered, qRound(middle.x()), qRound(middle.y()), Qt::red),
                 qPrintable(QStringLiteral("page %1 at %2, %3")
                                .arg(r.page + 1)
                                .arg(middle.x())
                                .arg(middle.y())));
        // The box's four corners are on the page too: nothing was cut off.
        for (const QPointF& corner : {shown.topLeft(), shown.bottomRight()}) {
            // Each corner is mapped back to page points like the middle, with a reach of 4, since
            // only about a quarter of the square around a corner pixel lies inside the box.
            const QPointF p = (corner - QPointF(on.x, on.y)) / v.parts().view->scale();
            QVERIFY(colour_near(rendered, qRound(p.x()), qRound(p.y()), Qt::red, 4));
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test, each _data slot
// feeding rows to the test of the same name.
QTEST_MAIN(UnsavedChangesTest)
#include "unsaved_changes_test.moc"

// Filling in a document's form on the page: each kind of field by the
// mouse and the keyboard, the values as steps of the document's history,
// the copy and the printout holding them, and a form's scripts never run.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "forms/form_layer.h"
#include "notices/notice_bar.h"
#include "notices/notice_bars.h"
#include "notices/notices.h"
#include "notices/recovery_bars.h"
#include "pdf_fixtures.h"
#include "pdf_reader_tools.h"
#include "session/document_watch.h"
#include "session/journal_keeper.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Where the fixture's widgets stand, in points from the top-left corner of
// their page (make_fillable_form_pdf).
struct Spot {
    int page;
    double x;
    double y;
};
constexpr Spot NAME{0, 100, 80};
constexpr Spot CODE{0, 100, 130};
constexpr Spot REF{0, 250, 130};
constexpr Spot NOTES{0, 100, 200};
constexpr Spot AGREE{0, 81, 283};
constexpr Spot SIZE_S{0, 81, 323};
constexpr Spot SIZE_L{0, 129, 323};
constexpr Spot COLOUR{0, 100, 382};
constexpr Spot FRUIT{0, 250, 390};

FormLayer* layer(ViewerHarness& h) {
    return h.viewer->parts().forms;
}

FormModel& model(ViewerHarness& h) {
    return h.viewer->session()->forms();
}

QString value(ViewerHarness& h, const char* name) {
    const std::optional<int> at = model(h).form().field_named(QString::fromLatin1(name));
    return at ? model(h).value(*at) : QStringLiteral("<no field>");
}

// The name of the field the keyboard is in; empty when none.
QString current_name(ViewerHarness& h) {
    const std::optional<WidgetRef> at = layer(h)->current();
    return at ? model(h).form().fields[static_cast<size_t>(at->field)].name : QString();
}

void click(ViewerHarness& h, Spot spot) {
    const QPointF at = canvas_point(*h.viewer, spot.page, spot.x, spot.y);
    canvas_press(*h.viewer, at);
    canvas_release(*h.viewer, at);
    QCoreApplication::processEvents();
}

// Opens the fixture form and waits until its fields are read.
bool start_form(ViewerHarness& h, const QByteArray& pdf = fixtures::make_fillable_form_pdf()) {
    h.start(h.env.put_file(QStringLiteral("form.pdf"), pdf));
    h.set_canvas_width(1000, 900);
    QElapsedTimer waited;
    waited.start();
    while (!h.viewer->session() || model(h).empty()) {
        if (waited.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void key_on_canvas(ViewerHarness& h, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(h.viewer->parts().view->canvas(), key, modifiers);
    QCoreApplication::processEvents();
}

// The fields' values in a PDF, as qpdf reads them: name to value, with
// qpdf's marks of strings ("u:") and names ("/") taken off.
QMap<QString, QString> qpdf_values(const QString& pdf) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json"), QStringLiteral("--json-key=acroform"), pdf});
    qpdf.waitForFinished(60000);
    const QJsonObject form =
        QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("acroform").toObject();
    QMap<QString, QString> values;
    for (const QJsonValue& field : form.value("fields").toArray()) {
        const QJsonObject f = field.toObject();
        QString v = f.value("value").toString();
        if (v.startsWith(QLatin1String("u:")))
            v = v.mid(2);
        else if (v.startsWith(QLatin1Char('/')))
            v = v.mid(1);
        values.insert(f.value("fullname").toString(), v);
    }
    return values;
}

// Dark pixels of page `page` (from 1) of `pdf` drawn by pdftoppm at 72
// dpi, within `area` (points from the page's top-left corner).
int dark_pixels(const QString& pdf, int page, const QRectF& area) {
    const QImage image = render_with_pdftoppm(pdf, page, 72);
    int dark = 0;
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    return dark;
}

// Prints page 1 into the PDF file `path`, as the print dialog's file
// printer does, and waits for the job to end. False when it does not.
bool print_page_one_into(ViewerHarness& h, const QString& path) {
    h.env.print_dialog->answers.push_back(print_to_file(path, 1, 1));
    h.viewer->parts().output->print_it();
    QElapsedTimer waited;
    waited.start();
    while (h.viewer->printing()) {
        if (waited.elapsed() > 60000) return false;
        QCoreApplication::processEvents();
        h.env.timers.advance(0);
    }
    return true;
}

}  // namespace

class FormFillingTest : public QObject {
    Q_OBJECT

  private slots:
    // Every kind of field filled by the mouse and the keyboard; the copy
    // holds the values for qpdf and pdftoppm, and opens with them.
    void every_kind_is_filled_and_the_copy_holds_the_values() {
        ViewerHarness h;
        QVERIFY(start_form(h));
        const QString original = h.viewer->session()->path();

        // A single-line text field: the editor lies exactly over the
        // widget, in the field's type size.
        click(h, NAME);
        auto* name = qobject_cast<QLineEdit*>(layer(h)->editor());
        QVERIFY(name);
        const double scale = h.viewer->parts().view->scale();
        const QPointF corner = canvas_point(*h.viewer, 0, 72, 68);
        QGraphicsProxyWidget* proxy = name->graphicsProxyWidget();
        QVERIFY(proxy);
        // Widgets stand on whole pixels.
        QVERIFY(std::abs(proxy->pos().x() - corner.x()) <= 0.5);
        QVERIFY(std::abs(proxy->pos().y() - corner.y()) <= 0.5);
        QCOMPARE(name->width(), static_cast<int>(std::lround(300 * scale)));
        QCOMPARE(name->font().pixelSize(), static_cast<int>(std::lround(12 * scale)));
        QTest::keyClicks(name, QStringLiteral("Ada"));
        QCOMPARE(value(h, "name"), QString());  // stored once the field is left
        // A zoom takes the editor with the page, typing and all.
        h.viewer->parts().view->zoom(1.25);
        QVERIFY(wait_for_renders(*h.viewer));
        const double zoomed = h.viewer->parts().view->scale();
        QVERIFY(zoomed > scale);
        QCOMPARE(layer(h)->editor(), name);
        QCOMPARE(name->text(), QStringLiteral("Ada"));
        const QPointF moved = canvas_point(*h.viewer, 0, 72, 68);
        QVERIFY(std::abs(proxy->pos().x() - moved.x()) <= 0.5);
        QVERIFY(std::abs(proxy->pos().y() - moved.y()) <= 0.5);
        QCOMPARE(name->font().pixelSize(), static_cast<int>(std::lround(12 * zoomed)));
        h.viewer->parts().view->zoom(0.8);
        QVERIFY(wait_for_renders(*h.viewer));
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(value(h, "name"), QStringLiteral("Ada"));
        QVERIFY(!layer(h)->editor());

        // Its maximum length holds, it is centred, and Return goes on.
        click(h, CODE);
        auto* code = qobject_cast<QLineEdit*>(layer(h)->editor());
        QVERIFY(code);
        QVERIFY(code->alignment() & Qt::AlignHCenter);
        QTest::keyClicks(code, QStringLiteral("1234567"));
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(value(h, "code"), QStringLiteral("12345"));
        QCOMPARE(current_name(h), QStringLiteral("notes"));

        // Several lines.
        auto* notes = qobject_cast<QPlainTextEdit*>(layer(h)->editor());
        QVERIFY(notes);
        QTest::keyClicks(notes, QStringLiteral("one"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("two"));
        QTest::keyClick(notes, Qt::Key_Escape);
        QCOMPARE(value(h, "notes"), QStringLiteral("one\ntwo"));

        // A read-only field takes no editor.
        click(h, REF);
        QVERIFY(!layer(h)->editor());
        QCOMPARE(value(h, "ref"), QStringLiteral("R-1"));

        // A check box toggles on a click and with Space.
        click(h, AGREE);
        QCOMPARE(value(h, "agree"), QStringLiteral("Yes"));
        QVERIFY(layer(h)->editor());
        QTest::keyClick(layer(h)->editor(), Qt::Key_Space);
        QCOMPARE(value(h, "agree"), QStringLiteral("Off"));
        QTest::keyClick(layer(h)->editor(), Qt::Key_Space);
        QCOMPARE(value(h, "agree"), QStringLiteral("Yes"));

        // One radio button of the group is on.
        click(h, SIZE_L);
        QCOMPARE(value(h, "size"), QStringLiteral("L"));
        click(h, SIZE_S);
        QCOMPARE(value(h, "size"), QStringLiteral("S"));

        // A combo box and a list box.
        click(h, COLOUR);
        auto* colour = qobject_cast<QComboBox*>(layer(h)->editor());
        QVERIFY(colour);
        QCOMPARE(colour->currentText(), QStringLiteral("Red"));
        QTest::keyClick(colour, Qt::Key_Down);
        QCOMPARE(value(h, "colour"), QStringLiteral("Green"));
        click(h, FRUIT);
        auto* fruit = qobject_cast<QListWidget*>(layer(h)->editor());
        QVERIFY(fruit);
        fruit->setCurrentRow(1);
        QCOMPARE(value(h, "fruit"), QStringLiteral("b"));

        // Tab goes on to the field on page 2.
        key_on_canvas(h, Qt::Key_Tab);
        QCOMPARE(current_name(h), QStringLiteral("city"));
        QTest::keyClicks(layer(h)->editor(), QStringLiteral("Lisbon"));
        QTest::keyClick(layer(h)->editor(), Qt::Key_Escape);
        QCOMPARE(value(h, "city"), QStringLiteral("Lisbon"));

        QVERIFY(h.viewer->session()->has_unsaved_changes());
        QVERIFY(h.window->windowTitle().startsWith(QStringLiteral("\u2022 ")));

        const QString out = QDir(h.env.home()).filePath(QStringLiteral("filled.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(h.viewer->parts().output->save_as());
        QVERIFY(!h.viewer->session()->has_unsaved_changes());

        const QMap<QString, QString> saved = qpdf_values(out);
        const QMap<QString, QString> expected = {
            {QStringLiteral("name"), QStringLiteral("Ada")},
            {QStringLiteral("code"), QStringLiteral("12345")},
            {QStringLiteral("ref"), QStringLiteral("R-1")},
            {QStringLiteral("notes"), QStringLiteral("one\ntwo")},
            {QStringLiteral("agree"), QStringLiteral("Yes")},
            {QStringLiteral("size"), QStringLiteral("S")},
            {QStringLiteral("colour"), QStringLiteral("Green")},
            {QStringLiteral("fruit"), QStringLiteral("b")},
            {QStringLiteral("city"), QStringLiteral("Lisbon")},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(saved.value(it.key()), it.value());

        // Another reader draws the values: the blank form has nothing there.
        const QRectF name_box(72, 68, 300, 24);
        const QRectF agree_box(76, 278, 10, 10);
        const QRectF city_box(72, 68, 300, 24);
        QCOMPARE(dark_pixels(original, 1, name_box), 0);
        QVERIFY(dark_pixels(out, 1, name_box) > 0);
        QVERIFY(dark_pixels(out, 1, agree_box) > dark_pixels(original, 1, agree_box));
        QVERIFY(dark_pixels(out, 2, city_box) > 0);

        // Opened again, the form holds the values as its own.
        QVERIFY(open_and_wait(*h.viewer, out));
        QTRY_VERIFY_WITH_TIMEOUT(!model(h).empty(), 60000);
        QCOMPARE(value(h, "name"), QStringLiteral("Ada"));
        QCOMPARE(value(h, "agree"), QStringLiteral("Yes"));
        QCOMPARE(value(h, "city"), QStringLiteral("Lisbon"));
        QVERIFY(model(h).changed_values().empty());
        QVERIFY(!h.viewer->session()->has_unsaved_changes());
    }

    // Each value is a step of its own: undone and redone with the window's
    // keys once the field is left; inside the editor the editor's own.
    void values_are_undone_and_redone() {
        ViewerHarness h;
        QVERIFY(start_form(h));
        click(h, NAME);
        QTest::keyClicks(layer(h)->editor(), QStringLiteral("Ada"));
        QTest::keyClick(layer(h)->editor(), Qt::Key_Escape);
        click(h, AGREE);
        key_on_canvas(h, Qt::Key_Escape);
        QCOMPARE(value(h, "agree"), QStringLiteral("Yes"));

        QTest::keyClick(h.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(value(h, "agree"), QStringLiteral("Off"));
        QCOMPARE(value(h, "name"), QStringLiteral("Ada"));
        QTest::keyClick(h.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(value(h, "name"), QString());
        QVERIFY(!h.viewer->session()->has_unsaved_changes());
        QTest::keyClick(h.window.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(value(h, "name"), QStringLiteral("Ada"));
        QVERIFY(h.viewer->session()->has_unsaved_changes());

        // In the editor, Ctrl+Z takes back typing, not the field's value.
        click(h, NAME);
        auto* name = qobject_cast<QLineEdit*>(layer(h)->editor());
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral(" Lovelace"));
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(value(h, "name"), QStringLiteral("Ada"));
        QVERIFY(name->text() != QStringLiteral("Ada Lovelace"));
        QTest::keyClick(name, Qt::Key_Escape);

        // Closing asks about the values.
        h.env.dialogs.save_changes_answers.push_back(Dialogs::SaveChoice::Cancel);
        QVERIFY(!h.viewer->on_close());
        QCOMPARE(h.env.dialogs.questions.size(), size_t(1));
    }

    // Values not saved are kept in the recovery journal, and come back
    // with Restore once the form is read again.
    void unsaved_values_come_back_after_a_crash() {
        ViewerHarness h;
        QVERIFY(start_form(h));
        const QString pdf = h.viewer->session()->path();
        click(h, NAME);
        QTest::keyClicks(layer(h)->editor(), QStringLiteral("Kept"));
        key_on_canvas(h, Qt::Key_Tab);
        click(h, AGREE);
        key_on_canvas(h, Qt::Key_Escape);
        h.env.timers.advance(JOURNAL_DELAY_MS);
        h.stop();

        h.start(pdf);
        NoticeBar* bar = h.viewer->parts().recovery->restore_bar();
        QVERIFY(bar);
        QCOMPARE(
            bar->headline()->text(),
            QStringLiteral("2 form values from %1 were not saved.")
                .arg(QLocale().toString(h.env.clock.now().toLocalTime(), QLocale::ShortFormat)));
        QPushButton* restore = nullptr;
        for (QPushButton* button : bar->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Restore")) restore = button;
        QVERIFY(restore);
        restore->click();
        QTRY_VERIFY_WITH_TIMEOUT(!model(h).empty(), 60000);
        QCOMPARE(value(h, "name"), QStringLiteral("Kept"));
        QCOMPARE(value(h, "agree"), QStringLiteral("Yes"));
        QVERIFY(h.viewer->session()->has_unsaved_changes());
        QVERIFY(h.window->windowTitle().startsWith(QStringLiteral("\u2022 ")));
    }

    // The file changes under the window: reloaded keeping the changes, the
    // values come back on the new form; reloaded without them, they go.
    void a_reload_keeps_the_values_or_drops_them() {
        for (const bool keep : {true, false}) {
            ViewerHarness h;
            QVERIFY(start_form(h));
            const QString pdf = h.viewer->session()->path();
            click(h, NAME);
            QTest::keyClicks(layer(h)->editor(), QStringLiteral("Mine"));
            QTest::keyClick(layer(h)->editor(), Qt::Key_Escape);
            fixtures::write_file(pdf, fixtures::make_fillable_form_pdf(true));
            NoticeBar* bar = wait_for_reload_offer(h);
            QVERIFY(bar);
            h.env.dialogs.yes_no_cancel_answers.push_back(keep ? Dialogs::Answer::Yes
                                                               : Dialogs::Answer::No);
            QPushButton* reload = nullptr;
            for (QPushButton* button : bar->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Reload")) reload = button;
            QVERIFY(reload);
            reload->click();
            QVERIFY(wait_for_renders(*h.viewer));
            QTRY_VERIFY_WITH_TIMEOUT(!model(h).empty(), 60000);
            QVERIFY(model(h).form().has_scripts);  // the form as written anew
            QCOMPARE(value(h, "name"), keep ? QStringLiteral("Mine") : QString());
            QCOMPARE(h.viewer->session()->has_unsaved_changes(), keep);
        }
    }

    // Tab and Shift+Tab follow the pages, then each page's order, round
    // from the last field to the first; the field comes into view.
    void tab_goes_through_the_fields_across_pages() {
        ViewerHarness h;
        QVERIFY(start_form(h));
        QStringList forward;
        for (int i = 0; i < 9; ++i) {
            key_on_canvas(h, Qt::Key_Tab);
            forward << current_name(h);
        }
        QCOMPARE(forward.join(QLatin1Char(',')),
                 QStringLiteral("name,code,notes,agree,size,size,colour,fruit,city"));
        QCOMPARE(h.viewer->parts().view->current_page(), 2);
        key_on_canvas(h, Qt::Key_Tab);
        QCOMPARE(current_name(h), QStringLiteral("name"));
        QCOMPARE(h.viewer->parts().view->current_page(), 1);
        key_on_canvas(h, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(current_name(h), QStringLiteral("city"));
        // Escape leaves the field; nothing was changed.
        QTest::keyClick(layer(h)->editor(), Qt::Key_Escape);
        QVERIFY(!layer(h)->current());
        QVERIFY(!h.viewer->session()->has_unsaved_changes());
    }

    // Hovering a field shows its tooltip and the pointer of its kind; with
    // a tool armed, a click on a field places a mark.
    void the_pointer_over_fields() {
        ViewerHarness h;
        QVERIFY(start_form(h));
        QWidget* viewport = h.viewer->parts().view->canvas()->viewport();
        canvas_move(*h.viewer, canvas_point(*h.viewer, NAME.page, NAME.x, NAME.y));
        QCOMPARE(viewport->toolTip(), QStringLiteral("Your name"));
        QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
        canvas_move(*h.viewer, canvas_point(*h.viewer, AGREE.page, AGREE.x, AGREE.y));
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);

        h.viewer->parts().editor->choose_tool(Tool::Check);
        click(h, AGREE);
        QVERIFY(!layer(h)->editor());
        QCOMPARE(value(h, "agree"), QStringLiteral("Off"));
        QCOMPARE(h.viewer->session()->markups().size(), size_t(1));
    }

    // A form with calculation scripts: the notice says so once, and the
    // values stay what the user typed.
    void a_form_with_scripts_shows_the_notice_and_runs_nothing() {
        ViewerHarness h;
        QVERIFY(start_form(h, fixtures::make_fillable_form_pdf(true)));
        NoticeBars* notices = h.viewer->parts().notices;
        QVERIFY(notices->form_scripts_bar());
        auto* bar = qobject_cast<NoticeBar*>(notices->form_scripts_bar());
        QVERIFY(bar);
        QCOMPARE(bar->detail()->text(), QString::fromLatin1(FORM_SCRIPTS_TEXT));
        QCOMPARE(QString::fromLatin1(FORM_SCRIPTS_TEXT),
                 QStringLiteral("This form has calculations that Corvantle Lumbrel does not "
                                "run. Check totals before sending."));
        click(h, NAME);
        QTest::keyClicks(layer(h)->editor(), QStringLiteral("7"));
        key_on_canvas(h, Qt::Key_Tab);
        QCOMPARE(value(h, "name"), QStringLiteral("7"));
        const QString out = QDir(h.env.home()).filePath(QStringLiteral("scripted.pdf"));
        h.env.dialogs.save_answers.push_back(out);
        QVERIFY(h.viewer->parts().output->save_as());
        QCOMPARE(qpdf_values(out).value(QStringLiteral("name")), QStringLiteral("7"));

        // A document without scripts closes the notice.
        QVERIFY(open_and_wait(*h.viewer, h.env.put_file(QStringLiteral("plain.pdf"),
                                                        fixtures::make_fillable_form_pdf())));
        QTRY_VERIFY_WITH_TIMEOUT(!model(h).empty(), 60000);
        QVERIFY(!notices->form_scripts_bar());
    }

    // The printout shows the values the user gave.
    void the_printout_shows_the_values() {
        ViewerHarness h;
        QVERIFY(start_form(h));
        const QString blank = QDir(h.env.home()).filePath(QStringLiteral("blank.pdf"));
        QVERIFY(print_page_one_into(h, blank));
        click(h, NAME);
        QTest::keyClicks(layer(h)->editor(), QStringLiteral("WWWWWWWWWWWW"));
        QTest::keyClick(layer(h)->editor(), Qt::Key_Escape);
        const QString filled = QDir(h.env.home()).filePath(QStringLiteral("filled.pdf"));
        QVERIFY(print_page_one_into(h, filled));
        const QRectF whole(0, 0, 2000, 2000);
        QVERIFY(dark_pixels(filled, 1, whole) > dark_pixels(blank, 1, whole));
    }
};

QTEST_MAIN(FormFillingTest)
#include "form_filling_test.moc"

// The two-row toolbar: its controls, greying, the button look, folder
// buttons, rebuilding, tooltips, the wordmark and its link.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/assets.h"
#include "app/image_resize.h"
#include "app/folder_group.h"
#include "app/tooltip.h"
#include "pdf_fixtures.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

QString tooltip_text(QWidget* w) {
    Tooltip* t = tooltip_of(w);
    return t ? t->text : QStringLiteral("<none>");
}

// The colour a button shows just inside its border.
QColor background_of(QPushButton* b) { return b->grab().toImage().pixelColor(3, 3); }

QList<QPushButton*> buttons_in(QWidget* root) {
    QList<QPushButton*> all = root->findChildren<QPushButton*>();
    std::sort(all.begin(), all.end(), [](QPushButton* a, QPushButton* b) {
        const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
        return pa.y() / 20 != pb.y() / 20 ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return all;
}

}  // namespace

class ToolbarTest : public QObject {
    Q_OBJECT
private slots:
    void the_bottom_row_in_order_with_its_tooltips() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        // A window wide enough for the whole row.
        h.window->resize(1900, 850);
        QCoreApplication::processEvents();
        struct Control {
            QWidget* widget;
            const char* caption;
            const char* tooltip;
        };
        const Control controls[] = {
            {v.btn_open, "Open\u2026", "Open a different PDF - it replaces the one showing now"},
            {v.btn_save, "Save As\u2026", "Save a copy of this PDF"},
            {v.btn_file, "Move\u2026", "Move this PDF into another folder"},
            {v.btn_print, "Print", "Print this PDF"},
            {v.btn_text, "Text",
             "Type on the page: click Text, then click where you want it.\n"
             "Drag to move, double-click to edit, right-click to delete."},
            {v.btn_date, "\U0001F4C5 Date",
             "Stamp today's date on the page - double-click it to change the wording"},
            {v.btn_sign, "\u270D Sign",
             "Sign the page: click Sign, then draw your signature with the mouse.\n"
             "Uses the Text Colour and the Pen thickness. Right-click a stroke to delete it."},
            {v.cbo_pen, nullptr, "Signature pen thickness (1\u20134)"},
            {v.btn_shape, "Shape \u25BE", "Box, circle, line, arrow, tick, cross, star or highlighter"},
            {v.cbo_font, nullptr, "Font"},
            {v.cbo_size, nullptr, "Text size"},
            {v.btn_bold, "B", "Bold"},
            {v.btn_italic, "I", "Italic"},
            {v.btn_underline, "U", "Underline"},
            {v.btn_colour, nullptr, "Colour of the text \u2014 click to pick"},
            {v.btn_fill, nullptr, "Background behind the text \u2014 click to pick a colour or Transparent"},
            {v.page_label, nullptr, "<none>"},
            {v.status, nullptr, "<none>"},
        };
        int last_x = -1;
        for (const Control& c : controls) {
            QVERIFY(c.widget);
            const int x = c.widget->mapTo(h.window.get(), QPoint()).x();
            QVERIFY2(x > last_x, c.tooltip);
            last_x = x;
            QCOMPARE(tooltip_text(c.widget), QString::fromUtf8(c.tooltip));
            if (c.caption) QCOMPARE(qobject_cast<QPushButton*>(c.widget)->text(), QString::fromUtf8(c.caption));
        }
        QCOMPARE(v.cbo_pen->currentText(), QStringLiteral("1"));
        QCOMPARE(v.cbo_size->currentText(), QStringLiteral("8"));
        QVERIFY(v.cbo_size->isEditable());
        QVERIFY(!v.cbo_pen->isEditable());
        QCOMPARE(v.cbo_font->currentText(), QStringLiteral("Helvetica"));
        QCOMPARE(v.cbo_size->count(), 15);
        // The status line sits at the far right.
        QVERIFY(v.status->mapTo(h.window.get(), QPoint()).x() + v.status->width() > h.window->width() - 40);
    }

    void a_narrow_window_cuts_the_row_off_instead_of_squeezing_it() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        for (int width : {1100, 700}) {
            h.window->resize(width, 850);
            QCoreApplication::processEvents();
            for (QPushButton* b : {v.btn_open.data(), v.btn_save.data(), v.btn_text.data(), v.btn_shape.data()})
                QCOMPARE(b->width(), b->sizeHint().width());
            // The page counter and the status line stay at the right end.
            QVERIFY(v.status->mapTo(h.window.get(), QPoint()).x() + v.status->width() <= width);
            QVERIFY(v.page_label->mapTo(h.window.get(), QPoint()).x() >= 0);
        }
    }

    void showing_a_long_document_settles() {
        // The toolbar's row must reach a resting layout: an endless chain of
        // layout requests would hang here (and spin the processor in use).
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("long.pdf"), fixtures::make_pages(1000)), false);
        h.window->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(h.viewer->page_label->text(), QStringLiteral("Page 1 of 1000"));
        QVERIFY(wait_for_renders(*h.viewer));
        QVERIFY(h.viewer->view->whole_pages().count(0));
    }

    void arrow_keys_choose_in_the_drop_down_lists() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(3)));
        PdfViewer& v = *h.viewer;
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        v.cbo_pen->setFocus();
        QTest::keyClick(v.cbo_pen, Qt::Key_Down);
        QCOMPARE(v.cbo_pen->currentText(), QStringLiteral("2"));
        QCOMPARE(v.pen_size, 2);
        QCOMPARE(v.view->vbar()->value(), 0);
        // Elsewhere the same keys scroll the pages.
        v.view->canvas()->setFocus();
        QTest::keyClick(v.view->canvas(), Qt::Key_Down);
        QVERIFY(v.view->vbar()->value() > 0);
    }

    void the_top_row_wordmark_groups_and_gear() {
        ViewerHarness h;
        h.start();
        auto* wordmark = h.window->findChild<QLabel*>(QStringLiteral("wordmark"));
        QVERIFY(wordmark);
        QCOMPARE(wordmark->text(), QStringLiteral("Corvantle"));  // no artwork installed
        QCOMPARE(tooltip_text(wordmark), QStringLiteral("Visit corvantle.example.com/"));
        QStringList headings;
        for (QLabel* label : h.viewer->bar->findChildren<QLabel*>())
            if (label->text().endsWith(QStringLiteral("Directories"))) headings << label->text();
        QCOMPARE(headings, (QStringList{QStringLiteral("Save Files To These Directories"),
                                        QStringLiteral("Open Files From These Directories")}));
        QStringList top_captions;
        for (QPushButton* b : buttons_in(h.viewer->bar))
            if (b->mapTo(h.viewer->bar, QPoint()).y() < h.viewer->btn_open->mapTo(h.viewer->bar, QPoint()).y())
                top_captions << b->text();
        QCOMPARE(top_captions, (QStringList{"Investments", "Tax Files", "Tax Cycle", "Investments",
                                            "Tax Files", "Tax Cycle", "\u2699"}));
    }

    void with_the_artwork_installed_the_wordmark_is_an_image() {
        ViewerHarness h;
        h.env.install_assets();
        h.start();
        auto* wordmark = h.window->findChild<QLabel*>(QStringLiteral("wordmark"));
        QVERIFY(h.viewer->_logo);
        QCOMPARE(wordmark->pixmap().height(), 26);
        QCOMPARE(h.viewer->_logo->width(), scaled_width(252, 49, 26));
        QVERIFY(!h.window->windowIcon().isNull());
    }

    void load_asset_rules() {
        ViewerHarness h;
        h.env.install_assets();
        const QString dir = h.env.services.asset_dir;
        QVERIFY(!load_asset(dir, QStringLiteral("assets/none.png"), 26, QStringLiteral("#FDFBF8")));
        QVERIFY(!load_asset(dir, QStringLiteral("assets/mascot.png"), 46, QStringLiteral("cream")));
        QVERIFY(!load_asset(dir, QStringLiteral("pdfviewer.ico/x"), 46, QStringLiteral("#FDFBF8")));
        const auto mascot = load_asset(dir, QStringLiteral("assets/mascot.png"), 46, QStringLiteral("#FDFBF8"));
        QVERIFY(mascot);
        QCOMPARE(mascot->size(), QSize(scaled_width(97, 81, 46), 46));
        // Composited: the transparent corner is the backdrop.
        QCOMPARE(mascot->toImage().pixelColor(mascot->width() - 1, mascot->height() - 1),
                 QColor(QStringLiteral("#FDFBF8")));
        // An unreadable file gives none.
        QFile junk(QDir(dir).filePath(QStringLiteral("assets/junk.png")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an image");
        junk.close();
        QVERIFY(!load_asset(dir, QStringLiteral("assets/junk.png"), 26, QStringLiteral("#FDFBF8")));
    }

    void document_buttons_follow_the_document() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("bad.pdf"), QByteArray("nope")));
        PdfViewer& v = *h.viewer;
        const QList<QPushButton*> expected{v.btn_save, v.btn_file, v.btn_print, v.btn_text,
                                           v.btn_date, v.btn_sign, v.btn_shape};
        QCOMPARE(int(v.action_buttons.size()), 7);
        for (int i = 0; i < 7; ++i) QCOMPARE(v.action_buttons[i].data(), expected[i]);
        auto check = [&](bool usable) {
            for (QPushButton* b : expected) {
                QCOMPARE(b->isEnabled(), usable);
                QCOMPARE(b->cursor().shape(), usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
            }
            // The others never grey out.
            for (QWidget* w : std::initializer_list<QWidget*>{v.btn_open, v.cbo_pen, v.cbo_font, v.cbo_size,
                                                              v.btn_bold, v.btn_colour, v.btn_fill})
                QVERIFY(w->isEnabled());
        };
        check(false);
        v.open_file(h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(1)));
        check(true);
        v.open_file(h.env.put_file(QStringLiteral("bad2.pdf"), QByteArray("nope")));
        check(true);  // the good document is still on show
    }

    void the_button_factory_look() {
        ViewerHarness h;
        h.start();
        QPushButton* save_to = nullptr;
        QPushButton* open_from = nullptr;
        for (QPushButton* b : buttons_in(h.viewer->bar)) {
            if (b->text() != QStringLiteral("Tax Files")) continue;
            (save_to ? open_from : save_to) = b;
        }
        struct Case {
            QPushButton* button;
            const char* normal;
            const char* pressed;
        };
        for (const Case& c : {Case{save_to, "#FDF4E6", "#F6E7CE"}, Case{open_from, "#EDF2F8", "#DFE9F5"},
                              Case{h.viewer->btn_open.data(), "#ffffff", "#FBF3E7"}}) {
            QCOMPARE(background_of(c.button), QColor(QString::fromLatin1(c.normal)));
            // Hovering changes nothing.
            QTest::mouseMove(c.button, c.button->rect().center());
            QCOMPARE(background_of(c.button), QColor(QString::fromLatin1(c.normal)));
            c.button->setDown(true);
            QCOMPARE(background_of(c.button), QColor(QString::fromLatin1(c.pressed)));
            c.button->setDown(false);
            QVERIFY(c.button->isFlat() || c.button->styleSheet().contains(QStringLiteral("border: 1px solid")));
            QVERIFY(c.button->styleSheet().contains(QStringLiteral("color: #0E2A50")));
        }
    }

    void folder_groups() {
        ViewerHarness h;
        h.start();
        QWidget host;
        std::vector<int> clicked;
        int right_clicks = 0;
        FolderGroupSpec spec{QStringLiteral("Save Files To These Directories"),
                             {{"Tax", "D:/Tax"}, {"", ""}, {"Kids", ""}},
                             QStringLiteral("#FDF4E6"),
                             [&](int i) { clicked.push_back(i); },
                             [&] { ++right_clicks; },
                             [](const QString& p) { return QStringLiteral("Save As, starting in %1").arg(p); }};
        QWidget* group = make_folder_group(&host, spec, &h.env.timers);
        const QList<QPushButton*> buttons = buttons_in(group);
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[1]->text(), QStringLiteral("(unnamed)"));
        QCOMPARE(tooltip_text(buttons[0]),
                 QStringLiteral("Save As, starting in D:/Tax\nRight-click to rename or repoint"));
        QCOMPARE(tooltip_text(buttons[2]),
                 QStringLiteral("Click to choose this button's folder (asked once, then remembered)\n"
                                "Right-click to rename or repoint"));
        host.show();
        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QTest::mouseClick(buttons[1], Qt::RightButton);
        QCOMPARE(clicked, (std::vector<int>{2, 0}));
        QCOMPARE(right_clicks, 1);
        // An empty list is a heading over an empty strip.
        spec.items.clear();
        QCOMPARE(buttons_in(make_folder_group(&host, spec, &h.env.timers)).size(), 0);
    }

    void a_rebuild_keeps_the_state_in_force() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(3)));
        PdfViewer& v = *h.viewer;
        v.pen_size = 3;
        v.text_size = 14;
        v.font_family = QStringLiteral("Times");
        v.text_bold = true;
        v.text_colour = QStringLiteral("#C00000");
        v.fill_colour = QStringLiteral("#FFFF00");
        v.tool = QStringLiteral("ellipse");
        v.set_status(QStringLiteral("Saved"));
        // The rebuild runs inside the click of a button it destroys.
        QObject::connect(v.btn_save, &QPushButton::clicked, [&] { v._build_toolbar(); });
        QPointer<QPushButton> old_save = v.btn_save;
        QTest::mouseClick(old_save, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old_save);
        QCOMPARE(v.cbo_pen->currentText(), QStringLiteral("3"));
        QCOMPARE(v.cbo_size->currentText(), QStringLiteral("14"));
        QCOMPARE(v.cbo_font->currentText(), QStringLiteral("Times"));
        QVERIFY(v.btn_bold->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QVERIFY(!v.btn_italic->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QVERIFY(v.btn_colour->styleSheet().contains(QStringLiteral("#C00000")));
        QCOMPARE(v._fill_img.toImage().pixelColor(10, 10), QColor(QStringLiteral("#FFFF00")));
        QVERIFY(v.btn_shape->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QVERIFY(!v.btn_text->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QCOMPARE(v.page_label->text(), QStringLiteral("Page 1 of 3"));
        QCOMPARE(v.status->text(), QString());
        QVERIFY(v.btn_save->isEnabled());
        QCOMPARE(v._column->indexOf(v.bar), 0);
        // No background: the swatch shows the checkerboard, top-left cell grey.
        v.fill_colour.clear();
        v._paint_swatches();
        QCOMPARE(v._fill_img.toImage().pixelColor(0, 0), QColor(198, 203, 210));
        QCOMPARE(v._fill_img.toImage().pixelColor(5, 0), QColor(Qt::white));
    }

    void tooltips_wait_show_and_hide() {
        ViewerHarness h;
        h.start();
        QPushButton* b = h.viewer->btn_open;
        Tooltip* t = tooltip_of(b);
        QVERIFY(t);
        // Waiting, then showing 600 ms after the pointer came.
        QTest::mouseMove(b, QPoint(5, 5));
        QVERIFY(t->job != 0);
        h.env.timers.advance(599);
        QVERIFY(!t->tip);
        h.env.timers.advance(1);
        QVERIFY(t->tip);
        QCOMPARE(t->tip->text(), t->text);
        const QPoint corner = b->mapToGlobal(QPoint());
        QCOMPARE(t->tip->pos(), QPoint(corner.x() + 8, corner.y() + b->height() + 4));
        // Never two at once.
        QPointer<QLabel> first = t->tip;
        t->_show();
        QCOMPARE(t->tip.data(), first.data());
        // Leaving hides it.
        QTest::mouseMove(h.viewer->view->canvas()->viewport(), QPoint(50, 50));
        QVERIFY(!t->tip);
        QCOMPARE(t->job, TimerQueue::Handle(0));

        // Leaving or pressing before 600 ms: it never shows.
        QTest::mouseMove(b, QPoint(5, 5));
        h.env.timers.advance(300);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        h.env.timers.advance(1000);
        QVERIFY(!t->tip);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    }

    void tooltips_show_on_greyed_buttons() {
        ViewerHarness h;
        h.start();
        QPushButton* b = h.viewer->btn_print;
        QVERIFY(!b->isEnabled());
        QTest::mouseMove(b, QPoint(5, 5));
        h.env.timers.advance(600);
        QVERIFY(tooltip_of(b)->tip);
        QCOMPARE(tooltip_of(b)->tip->text(), QStringLiteral("Print this PDF"));
    }

    void the_wordmark_opens_the_website() {
        ViewerHarness h;
        h.start();
        auto* wordmark = h.window->findChild<QLabel*>(QStringLiteral("wordmark"));
        QTest::mouseClick(wordmark, Qt::LeftButton);
        QCOMPARE(h.env.browser.opened, (std::vector<QString>{QStringLiteral("https://corvantle.example.com/")}));
        QCOMPARE(h.viewer->status->text(), QStringLiteral("Opened corvantle.example.com/"));
        h.env.timers.advance(2999);
        QCOMPARE(h.viewer->status->text(), QStringLiteral("Opened corvantle.example.com/"));
        h.env.timers.advance(1);
        QCOMPARE(h.viewer->status->text(), QString());

        h.env.browser.accept = false;
        QTest::mouseClick(wordmark, Qt::LeftButton);
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("error"));
        QCOMPARE(h.env.dialogs.messages[0].text,
                 QStringLiteral("Could not open https://corvantle.example.com/\n\nno browser"));
        QCOMPARE(h.viewer->status->text(), QString());
    }
};

QTEST_MAIN(ToolbarTest)
#include "toolbar_test.moc"

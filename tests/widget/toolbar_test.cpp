// The two-row toolbar: its controls, greying, the button look, folder
// buttons, rebuilding, tooltips, the wordmark and its link.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <QGlyphRun>
#include <QHelpEvent>
#include <QMenu>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>

#include "app/assets.h"
#include "app/folder_group.h"
#include "app/icons.h"
#include "app/image_resize.h"
#include "app/overflow_row.h"
#include "app/popups.h"
#include "app/status_strip.h"
#include "app/toolbar_parts.h"
#include "app/tooltip.h"
#include "pdf_fixtures.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Every control of the toolbar a person can use: the wordmark, the folder
// buttons, the gear, and the bottom row's buttons, lists and captions.
std::vector<QWidget*> toolbar_controls(PdfViewer& v) {
    // The wordmark is put first by hand and then skipped in the loop, so it is listed once whether
    // or not it is one of the three control types.
    std::vector<QWidget*> controls{v.parts().toolbar->wordmark};
    // findChildren searches the whole subtree. Only push buttons, combo boxes and ClickableLabels
    // count, so headings and layout containers are left out.
    for (QWidget* w : v.parts().toolbar->findChildren<QWidget*>())
        if ((qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<ClickableLabel*>(w)) &&
            w != v.parts().toolbar->wordmark.data())
            controls.push_back(w);
    return controls;
}

// Gives rectangles in window coordinates, in toolbar_controls' order. Two lists taken before and
// after an action compare equal only if no control moved or changed size.
std::vector<QRect> places_of(PdfViewer& v) {
    std::vector<QRect> places;
    for (QWidget* w : toolbar_controls(v))
        places.emplace_back(w->mapTo(v.parts().window, QPoint()), w->size());
    return places;
}

bool inside_window(ViewerHarness& h, QWidget* w) {
    // True only if the control's whole rectangle lies in the window, so a control cut off at the
    // right edge fails.
    return h.window->rect().contains(QRect(w->mapTo(h.window.get(), QPoint()), w->size()));
}

// Each control that shows is inside the window, at no less than its natural
// size, and clear of every other; with `all`, every control shows.
void check_whole(ViewerHarness& h, PdfViewer& v, bool all = false) {
    std::vector<QRect> shown;
    for (QWidget* w : toolbar_controls(v)) {
        // Builds a failure label from the object name plus, for push buttons, the caption, so a
        // QVERIFY2 failure names the control at fault.
        const QString name =
            w->objectName() + QLatin1Char(' ') +
            (qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text() : QString());
        if (!w->isVisible()) {
            // A hidden control is accepted only when all is false, and hidden controls are left
            // out of the overlap check.
            QVERIFY2(!all, qPrintable(name));
            continue;
        }
        QVERIFY2(inside_window(h, w), qPrintable(name));
        // A width below sizeHint means the layout squeezed the control.
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name));
        const QRect place(w->mapTo(h.window.get(), QPoint()), w->size());
        // Each shown control is tested against every one checked before it, so each pair is
        // compared once.
        for (const QRect& other : shown) QVERIFY2(!place.intersects(other), qPrintable(name));
        shown.push_back(place);
    }
}

// The longest messages the status line is given: a hint of the Sign tool,
// and a file name of any length.
QStringList longest_messages() {
    // Both messages far exceed the status line. One is the Sign hint plus 200 'x'. The other is
    // "Saved to " plus 40 copies of "/a long folder name", made by replacing each of 40 slashes:
    // 40 × 19 = 760 characters.
    return {QStringLiteral("Draw your signature on the page (press and drag). It uses the Text "
                           "Colour. ") +
                QString(200, QLatin1Char('x')),
            QStringLiteral("Saved to ") +
                QString(40, QLatin1Char('/'))
                    .replace(QLatin1Char('/'), QStringLiteral("/a long folder name"))};
}

// The characters of `text` that no installed font can draw in `font`:
// they would show as empty boxes.
QString missing_glyphs(const QString& text, const QFont& font) {
    QString missing;
    // Each line is laid out on its own, and blank lines are skipped because they draw no glyphs.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) continue;
        QTextLayout layout(line, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // QTextLayout already falls back to other installed fonts, so glyph index 0, a font's
        // undefined glyph, remains only for characters none can draw. The whole line is appended,
        // so the result holds the offending lines, not single characters.
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.glyphIndexes().contains(0)) missing += line;
    }
    return missing;
}

QAction* action_named(QMenu* menu, const QString& text) {
    // Returns the first action whose text matches exactly, ellipsis included, or nullptr when none
    // has it.
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QString tooltip_text(QWidget* w) {
    Tooltip* t = tooltip_of(w);
    return t ? t->text : QStringLiteral("<none>");
}

// The colour a button shows just inside its border.
QColor background_of(QPushButton* b) {
    // grab() renders the button in its current state, so setDown(true) changes the sampled pixel
    // without a real mouse press.
    return b->grab().toImage().pixelColor(3, 3);
}

QList<QPushButton*> buttons_in(QWidget* root) {
    QList<QPushButton*> all = root->findChildren<QPushButton*>();
    // Sorts into reading order by bucketing global y in 20-pixel bands and ordering by x within a
    // band; global coordinates let buttons with different parents compare. For example, y 25 and
    // 38 share band 1 and sort by x, while 39 and 41 fall in bands 1 and 2.
    std::sort(all.begin(), all.end(), [](QPushButton* a, QPushButton* b) {
        const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
        return pa.y() / 20 != pb.y() / 20 ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return all;
}

}  // namespace

// Each slot builds its own harness and viewer. Most start with a small generated PDF so the
// document buttons are enabled.
class ToolbarTest : public QObject {
    Q_OBJECT
  private slots:
    void the_bottom_row_in_order_with_its_tooltips() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        // A window wide enough for the whole row.
        h.window->resize(1900, 850);
        // At 1900 px no control goes to an overflow menu, so each one has a real position to
        // compare.
        QCoreApplication::processEvents();
        struct Control {
            QWidget* widget;
            const char* caption;
            const char* tooltip;
        };
        const Control controls[] = {
            {v.parts().toolbar->btn_open, "Open\u2026",
             "Open a different PDF - it replaces the one showing now"},
            {v.parts().toolbar->btn_save, "Save As\u2026", "Save a copy of this PDF"},
            {v.parts().toolbar->btn_file, "Move\u2026", "Move this PDF into another folder"},
            {v.parts().toolbar->btn_print, "Print", "Print this PDF"},
            {v.parts().toolbar->btn_text, "Text",
             "Type on the page: click Text, then click where you want it.\n"
             "Drag to move, double-click to edit, right-click to delete."},
            {v.parts().toolbar->btn_date, "Date",
             "Stamp today's date on the page - double-click it to change the wording"},
            {v.parts().toolbar->btn_sign, "Sign",
             "Sign the page: click Sign, then draw your signature with the mouse.\n"
             "Uses the Text Colour and the Pen thickness. Right-click a stroke to delete it."},
            {v.parts().toolbar->cbo_pen, nullptr, "Signature pen thickness (1\u20134)"},
            {v.parts().toolbar->btn_shape, "Shape",
             "Box, circle, line, arrow, tick, cross, star or highlighter"},
            {v.parts().toolbar->cbo_font, nullptr, "Font"},
            {v.parts().toolbar->cbo_size, nullptr, "Text size"},
            {v.parts().toolbar->btn_bold, "B", "Bold"},
            {v.parts().toolbar->btn_italic, "I", "Italic"},
            {v.parts().toolbar->btn_underline, "U", "Underline"},
            {v.parts().toolbar->btn_colour, nullptr, "Colour of the text \u2014 click to pick"},
            {v.parts().toolbar->btn_fill, nullptr,
             "Background behind the text \u2014 click to pick a colour or Transparent"},
        };
        // Starts below any real x, so the first control passes. Each later control must lie
        // strictly right of the one before, which fixes the order of the table.
        int last_x = -1;
        for (const Control& c : controls) {
            QVERIFY(c.widget);
            const int x = c.widget->mapTo(h.window.get(), QPoint()).x();
            QVERIFY2(x > last_x, c.tooltip);
            last_x = x;
            QCOMPARE(tooltip_text(c.widget), QString::fromUtf8(c.tooltip));
            // Combo boxes and the two colour swatches have no caption entry, so only buttons with
            // a caption are cast and compared.
            if (c.caption)
                QCOMPARE(qobject_cast<QPushButton*>(c.widget)->text(),
                         QString::fromUtf8(c.caption));
        }
        // Start-up defaults are pen 1, text size 8 from a list of 15, and Helvetica. The size list
        // is editable, so a size can be typed, while the pen list accepts only its own entries.
        QCOMPARE(v.parts().toolbar->cbo_pen->currentText(), QStringLiteral("1"));
        QCOMPARE(v.parts().toolbar->cbo_size->currentText(), QStringLiteral("8"));
        QVERIFY(v.parts().toolbar->cbo_size->isEditable());
        QVERIFY(!v.parts().toolbar->cbo_pen->isEditable());
        QCOMPARE(v.parts().toolbar->cbo_font->currentText(), QStringLiteral("Helvetica"));
        QCOMPARE(v.parts().toolbar->cbo_size->count(), 15);
        // The signs are drawn beside the captions; Shape's arrow after it.
        for (QPushButton* b :
             {v.parts().toolbar->btn_date.data(), v.parts().toolbar->btn_sign.data(),
              v.parts().toolbar->btn_shape.data()})
            QVERIFY(!b->icon().isNull());
        // A right-to-left direction puts a push button's icon after its caption, which is how the
        // Shape arrow ends up on the right.
        QCOMPARE(v.parts().toolbar->btn_shape->layoutDirection(), Qt::RightToLeft);
        // The page counter and the status line have the strip under the
        // page view to themselves: the counter at its left, the status line
        // at the right, then the zoom controls and "?" at the far right.
        QWidget* strip = v.parts().status_strip;
        // The strip starts at or below the page area's bottom edge and spans the full window
        // width.
        QVERIFY(strip->mapTo(h.window.get(), QPoint()).y() >= v.parts().area->geometry().bottom());
        QCOMPARE(strip->width(), h.window->width());
        QVERIFY(v.parts().status_strip->page_label()->parentWidget() == strip &&
                v.parts().status_strip->status()->parentWidget() == strip);
        QVERIFY(v.parts().status_strip->page_label()->x() < v.parts().status_strip->status()->x());
        StatusStrip& bottom = *v.parts().status_strip;
        // From left to right, the status line must end before the zoom-out button, followed by the
        // zoom box, zoom in, fit width, fit page and the keys button. The keys button's right edge
        // is within 40 px of the strip's end.
        QVERIFY(bottom.status()->x() + bottom.status()->width() <= bottom.zoom_out_button()->x());
        QVERIFY(bottom.zoom_out_button()->x() < bottom.zoom_box()->x());
        QVERIFY(bottom.zoom_box()->x() < bottom.zoom_in_button()->x());
        QVERIFY(bottom.zoom_in_button()->x() < bottom.fit_width_button()->x());
        QVERIFY(bottom.fit_width_button()->x() < bottom.fit_page_button()->x());
        QVERIFY(bottom.fit_page_button()->x() < bottom.keys_button()->x());
        QVERIFY(bottom.keys_button()->geometry().right() > strip->width() - 40);
    }

    // At the window's first size, on a plain or a doubled pixel density
    // (the same test runs with QT_SCALE_FACTOR=2), every control shows whole,
    // also while the status line shows a message far longer than it.
    void every_control_shows_whole_at_the_first_size() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(17)));
        PdfViewer& v = *h.viewer;
        // The first size is 1100 by 850 screen pixels; on a doubled screen
        // the test makes the window that large in Qt's pixels all the same.
        if (h.window->devicePixelRatio() == 1) QCOMPARE(h.window->size(), QSize(1100, 850));
        // The size is pinned only at ratio 1, where Qt pixels and screen pixels agree. The resize
        // then gives both densities the same layout to check.
        h.window->resize(1100, 850);
        QCoreApplication::processEvents();
        // Taken with no message showing; each later list must equal it.
        const std::vector<QRect> before = places_of(v);
        check_whole(h, v, true);
        // Neither overflow menu holds anything, and both "»" buttons stay hidden.
        QVERIFY(v.parts().toolbar->top_row->hidden_items().empty());
        QVERIFY(v.parts().toolbar->bottom_row->hidden_items().empty());
        QVERIFY(!v.parts().toolbar->top_row->overflow_button()->isVisible());
        QVERIFY(!v.parts().toolbar->bottom_row->overflow_button()->isVisible());

        for (const QString& message : longest_messages()) {
            // text() keeps the full message, while only the drawn text is shortened.
            v.set_status(message);
            QCoreApplication::processEvents();
            QCOMPARE(v.parts().status_strip->status()->text(), message);
            check_whole(h, v, true);
            // The message takes no room from the controls: none moved.
            QCOMPARE(places_of(v), before);
            // Cut short, and whole in its tooltip.
            auto* line = v.parts().status_strip->status();
            // The message is elided with a trailing ellipsis, and the drawn text fits inside the
            // label's contents rectangle.
            QVERIFY(line->is_elided());
            QVERIFY(line->shown_text().endsWith(QChar(0x2026)));
            QVERIFY(QFontMetrics(line->font()).horizontalAdvance(line->shown_text()) <=
                    line->contentsRect().width());
            // A ToolTip help event is sent straight to the label at 5,5. QTRY retries because the
            // tooltip appears after the event is handled.
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), line->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(line, &help);
            QTRY_COMPARE(QToolTip::text(), message);
            // The page counter stays readable beside it.
            QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 1 of 17"));
            // The counter and the status label are compared in strip coordinates, so they must not
            // overlap, and the counter's full text must fit its own width.
            const QRect counter(
                v.parts().status_strip->page_label()->mapTo(v.parts().status_strip, QPoint()),
                v.parts().status_strip->page_label()->size());
            const QRect status(
                v.parts().status_strip->status()->mapTo(v.parts().status_strip, QPoint()),
                v.parts().status_strip->status()->size());
            QVERIFY(!counter.intersects(status));
            QVERIFY(QFontMetrics(v.parts().status_strip->page_label()->font())
                        .horizontalAdvance(v.parts().status_strip->page_label()->text()) <=
                    v.parts().status_strip->page_label()->width());
        }
        // A short message shows whole, with no tooltip of its own.
        v.set_status(QStringLiteral("Saved to Tax Files"));
        auto* line = v.parts().status_strip->status();
        // A short message is drawn whole, and the label reports no elision.
        QVERIFY(!line->is_elided());
        QCOMPARE(line->shown_text(), QStringLiteral("Saved to Tax Files"));
    }

    // Lighting a tool or B, I, U never moves its neighbours: a click aimed
    // at a control lands on it.
    void lit_controls_keep_their_places() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2)));
        PdfViewer& v = *h.viewer;
        const std::vector<QRect> before = places_of(v);
        // Turning on Text, Bold and Underline restyles each of their buttons. The Text tool also
        // puts a hint on the status line, which is checked next.
        QTest::mouseClick(v.parts().toolbar->btn_text, Qt::LeftButton);
        QTest::mouseClick(v.parts().toolbar->btn_bold, Qt::LeftButton);
        QTest::mouseClick(v.parts().toolbar->btn_underline, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(v.parts().editor->tool() && v.parts().editor->style().bold &&
                v.parts().editor->style().underline);
        QVERIFY(!v.parts().status_strip->status()->text().isEmpty());
        // Equal lists mean the lit look kept each control's size and place.
        QCOMPARE(places_of(v), before);
    }

    // In a narrower window what does not fit goes into the row's "»" menu:
    // exactly the controls that no longer show, in their order, and the
    // menu's entries work like the controls.
    void a_narrow_window_offers_the_rest_in_a_menu() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2)));
        PdfViewer& v = *h.viewer;
        for (int width : {900, 700, MIN_WINDOW_WIDTH}) {
            h.window->resize(width, 850);
            // The window must really take each width asked for, the last being the smallest
            // allowed. The top row hides nothing at 900 px but does at narrower widths, while the
            // bottom row already hides controls at 900.
            QCoreApplication::processEvents();
            QCOMPARE(h.window->width(), width);
            // The folder row is the shorter: it keeps everything at 900 px.
            QCOMPARE(v.parts().toolbar->top_row->hidden_items().empty(), width == 900);
            QVERIFY(!v.parts().toolbar->bottom_row->hidden_items().empty());
            for (OverflowRow* row : {v.parts().toolbar->top_row, v.parts().toolbar->bottom_row}) {
                const std::vector<QWidget*> hidden = row->hidden_items();
                std::vector<QWidget*> offered;
                for (QAction* entry : row->overflow_menu()->actions()) {
                    if (entry->isSeparator()) continue;
                    // Each menu entry names the control it stands for through
                    // OVERFLOW_CONTROL_PROPERTY. Separators are skipped, and consecutive entries
                    // for the same control are collapsed, because one control may give several
                    // entries.
                    auto* item = qobject_cast<QWidget*>(
                        entry->property(OVERFLOW_CONTROL_PROPERTY).value<QObject*>());
                    if (offered.empty() || offered.back() != item) offered.push_back(item);
                }
                // The menu must offer exactly the hidden controls in the same order, none of them
                // still visible, and the "»" button shows only when something is hidden.
                QCOMPARE(offered, hidden);
                for (QWidget* item : hidden) QVERIFY(!item->isVisible());
                QCOMPARE(row->overflow_button()->isVisible(), !hidden.empty());
                if (!hidden.empty()) QVERIFY(inside_window(h, row->overflow_button()));
            }
            // Whatever shows, shows whole; nothing is squeezed.
            check_whole(h, v);
            // Open and Save keep exactly their natural width, so the row neither squeezes nor
            // stretches them.
            for (QPushButton* b :
                 {v.parts().toolbar->btn_open.data(), v.parts().toolbar->btn_save.data()})
                QCOMPARE(b->width(), b->sizeHint().width());
        }

        // At 700 px the style controls are in the menu and work from there.
        h.window->resize(700, 850);
        QCoreApplication::processEvents();
        // At 700 px the font list is hidden, so its choices are reached through a "Font" submenu
        // of the bottom row's menu.
        QVERIFY(!v.parts().toolbar->cbo_font->isVisible());
        QMenu* menu = v.parts().toolbar->bottom_row->overflow_menu();
        QAction* font = action_named(menu, QStringLiteral("Font"));
        QVERIFY(font && font->menu());
        QAction* times = action_named(font->menu(), QStringLiteral("Times"));
        QVERIFY(times);
        // Choosing from the submenu sets the editor's style and also updates the hidden combo box,
        // so the two stay in step.
        times->trigger();
        QCOMPARE(v.parts().editor->style().font_family, QStringLiteral("Times"));
        QCOMPARE(v.parts().toolbar->cbo_font->currentText(), QStringLiteral("Times"));
        // The menu is fetched again before each use rather than kept. The Bold entry is checkable
        // and shows the new state once triggered.
        action_named(v.parts().toolbar->bottom_row->overflow_menu(), QStringLiteral("Bold"))
            ->trigger();
        QVERIFY(v.parts().editor->style().bold);
        QVERIFY(action_named(v.parts().toolbar->bottom_row->overflow_menu(), QStringLiteral("Bold"))
                    ->isChecked());
        // The background pop-up opens at the "»" button it was chosen from.
        action_named(v.parts().toolbar->bottom_row->overflow_menu(),
                     QStringLiteral("Background Colour\u2026"))
            ->trigger();
        QVERIFY(v.parts().editor->fill_picker());
        QWidget* more = v.parts().toolbar->bottom_row->overflow_button();
        // The picker is accepted either about 2 px below the "»" button in global coordinates,
        // within one pixel, or wholly above the button.
        QVERIFY(std::abs(v.parts().editor->fill_picker()->y() -
                         (more->mapToGlobal(QPoint()).y() + more->height() + 2)) <= 1 ||
                v.parts().editor->fill_picker()->y() + v.parts().editor->fill_picker()->height() <=
                    more->mapToGlobal(QPoint()).y());
        // Closed so the picker does not stay open during the next steps.
        v.parts().editor->close_fill_picker();
        // And the folders of a hidden group from the top row's menu.
        h.window->resize(MIN_WINDOW_WIDTH, 850);
        QCoreApplication::processEvents();
        QAction* open_group = action_named(v.parts().toolbar->top_row->overflow_menu(),
                                           QStringLiteral("Open Files From These Directories"));
        QVERIFY(open_group && open_group->menu());
        // The group entry's submenu has one action per folder source, so hidden folder buttons
        // stay reachable.
        QCOMPARE(open_group->menu()->actions().size(),
                 qsizetype(v.parts().folders->sources().size()));
    }

    void showing_a_long_document_settles() {
        // The toolbar's row must reach a resting layout: an endless chain of
        // layout requests would hang here (and spin the processor in use).
        ViewerHarness h;
        // start() is given false here, and the test shows the window itself. Two passes of
        // processEvents let layout requests posted during the first pass be handled.
        h.start(h.env.put_file(QStringLiteral("long.pdf"), fixtures::make_pages(1000)), false);
        h.window->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(h.viewer->parts().status_strip->page_label()->text(),
                 QStringLiteral("Page 1 of 1000"));
        // The wait must end with renders done, and page 0 must be among the pages shown whole.
        QVERIFY(wait_for_renders(*h.viewer));
        QVERIFY(h.viewer->parts().view->whole_pages().count(0));
    }

    void arrow_keys_choose_in_the_drop_down_lists() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(3)));
        PdfViewer& v = *h.viewer;
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        v.parts().toolbar->cbo_pen->setFocus();
        // Down in the closed pen list moves from 1 to 2 and passes the new thickness to the
        // editor's style.
        QTest::keyClick(v.parts().toolbar->cbo_pen, Qt::Key_Down);
        QCOMPARE(v.parts().toolbar->cbo_pen->currentText(), QStringLiteral("2"));
        QCOMPARE(v.parts().editor->style().pen_size, 2);
        // The scroll bar stays at 0 because the list used the key and it never reached the page
        // view.
        QCOMPARE(v.parts().view->vbar()->value(), 0);
        // Elsewhere the same keys scroll the pages.
        v.parts().view->canvas()->setFocus();
        QTest::keyClick(v.parts().view->canvas(), Qt::Key_Down);
        // With the canvas focused, the same key scrolls the pages down.
        QVERIFY(v.parts().view->vbar()->value() > 0);
    }

    void the_top_row_wordmark_groups_and_gear() {
        ViewerHarness h;
        h.start();
        auto* wordmark = h.window->findChild<QLabel*>(QStringLiteral("wordmark"));
        QVERIFY(wordmark);
        QCOMPARE(wordmark->text(), QStringLiteral("Corvantle"));  // no artwork installed
        QCOMPARE(tooltip_text(wordmark), QStringLiteral("Visit corvantle.example.com/"));
        QStringList headings;
        // Headings are found by their "Directories" suffix, in findChildren order, which puts the
        // save group before the open group.
        for (QLabel* label : h.viewer->parts().toolbar->findChildren<QLabel*>())
            if (label->text().endsWith(QStringLiteral("Directories"))) headings << label->text();
        QCOMPARE(headings, (QStringList{QStringLiteral("Save Files To These Directories"),
                                        QStringLiteral("Open Files From These Directories")}));
        QStringList top_captions;
        // Top-row buttons are those above the Open button's y within the toolbar, in reading
        // order: three save folders, three open folders, then the gear with no caption.
        for (QPushButton* b : buttons_in(h.viewer->parts().toolbar))
            if (b->mapTo(h.viewer->parts().toolbar, QPoint()).y() <
                h.viewer->parts().toolbar->btn_open->mapTo(h.viewer->parts().toolbar, QPoint()).y())
                top_captions << b->text();
        QCOMPARE(top_captions, (QStringList{"Investments", "Tax Files", "Tax Cycle", "Investments",
                                            "Tax Files", "Tax Cycle", ""}));
        // The gear is a drawing, not a letter of some font.
        QVERIFY(!h.viewer->parts().toolbar->btn_gear->icon().isNull());
    }

    void with_the_artwork_installed_the_wordmark_is_an_image() {
        ViewerHarness h;
        h.env.install_assets();
        h.start();
        auto* wordmark = h.window->findChild<QLabel*>(QStringLiteral("wordmark"));
        // With artwork installed, the wordmark shows a 26-pixel-high image, and the logo's width
        // is what scaled_width gives for 252, 49 and 26. The window also gets an icon.
        QVERIFY(h.viewer->parts().toolbar->_logo);
        QCOMPARE(wordmark->pixmap().height(), 26);
        QCOMPARE(h.viewer->parts().toolbar->_logo->width(), scaled_width(252, 49, 26));
        QVERIFY(!h.window->windowIcon().isNull());
    }

    void load_asset_rules() {
        ViewerHarness h;
        h.env.install_assets();
        const QString dir = h.env.services.asset_dir;
        // Three inputs give no pixmap: a missing file, the backdrop "cream", which the loader
        // refuses, and a path inside "pdfviewer.ico".
        QVERIFY(!load_asset(dir, QStringLiteral("assets/none.png"), 26, QStringLiteral("#FDFBF8")));
        QVERIFY(!load_asset(dir, QStringLiteral("assets/mascot.png"), 46, QStringLiteral("cream")));
        QVERIFY(!load_asset(dir, QStringLiteral("pdfviewer.ico/x"), 46, QStringLiteral("#FDFBF8")));
        const auto mascot =
            load_asset(dir, QStringLiteral("assets/mascot.png"), 46, QStringLiteral("#FDFBF8"));
        QVERIFY(mascot);
        // At height 46 the mascot takes its width from scaled_width(97, 81, 46).
        QCOMPARE(mascot->size(), QSize(scaled_width(97, 81, 46), 46));
        // Composited: the transparent corner is the backdrop.
        QCOMPARE(mascot->toImage().pixelColor(mascot->width() - 1, mascot->height() - 1),
                 QColor(QStringLiteral("#FDFBF8")));
        // An unreadable file gives none.
        QFile junk(QDir(dir).filePath(QStringLiteral("assets/junk.png")));
        // A file holding text instead of image data must give no pixmap at all.
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an image");
        junk.close();
        QVERIFY(!load_asset(dir, QStringLiteral("assets/junk.png"), 26, QStringLiteral("#FDFBF8")));
    }

    void document_buttons_follow_the_document() {
        ViewerHarness h;
        // The first document cannot be loaded, so start-up leaves no document showing and the
        // document buttons disabled.
        h.start(h.env.put_file(QStringLiteral("bad.pdf"), QByteArray("nope")));
        PdfViewer& v = *h.viewer;
        const QList<QPushButton*> expected{
            v.parts().toolbar->btn_save, v.parts().toolbar->btn_file, v.parts().toolbar->btn_print,
            v.parts().toolbar->btn_text, v.parts().toolbar->btn_date, v.parts().toolbar->btn_sign,
            v.parts().toolbar->btn_shape};
        // The toolbar's action_buttons must list exactly these seven, in this order.
        QCOMPARE(int(v.parts().toolbar->action_buttons.size()), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(v.parts().toolbar->action_buttons[i].data(), expected[i]);
        // Each document button must be enabled with a pointing hand, or disabled with the arrow
        // cursor. The listed other controls stay enabled in each state checked.
        auto check = [&](bool usable) {
            for (QPushButton* b : expected) {
                QCOMPARE(b->isEnabled(), usable);
                QCOMPARE(b->cursor().shape(), usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
            }
            // The others never grey out.
            for (QWidget* w : std::initializer_list<QWidget*>{
                     v.parts().toolbar->btn_open, v.parts().toolbar->cbo_pen,
                     v.parts().toolbar->cbo_font, v.parts().toolbar->cbo_size,
                     v.parts().toolbar->btn_bold, v.parts().toolbar->btn_colour,
                     v.parts().toolbar->btn_fill})
                QVERIFY(w->isEnabled());
        };
        check(false);
        QVERIFY(
            open_and_wait(v, h.env.put_file(QStringLiteral("good.pdf"), fixtures::make_pages(1))));
        check(true);
        // A failed open after a good one leaves the good document showing, so the buttons stay
        // enabled.
        QVERIFY(open_and_wait(v, h.env.put_file(QStringLiteral("bad2.pdf"), QByteArray("nope"))));
        check(true);  // the good document is still on show
    }

    void the_button_factory_look() {
        ViewerHarness h;
        h.start();
        QPushButton* save_to = nullptr;
        QPushButton* open_from = nullptr;
        // Both groups have a "Tax Files" button. In reading order the save group's comes first, so
        // the first match becomes save_to and the second open_from.
        for (QPushButton* b : buttons_in(h.viewer->parts().toolbar)) {
            if (b->text() != QStringLiteral("Tax Files")) continue;
            (save_to ? open_from : save_to) = b;
        }
        struct Case {
            QPushButton* button;
            const char* normal;
            const char* pressed;
        };
        // Each case gives the colour at rest and when held down, and Open rests on white.
        for (const Case& c :
             {Case{save_to, "#FDF4E6", "#F6E7CE"}, Case{open_from, "#EDF2F8", "#DFE9F5"},
              Case{h.viewer->parts().toolbar->btn_open.data(), "#ffffff", "#FBF3E7"}}) {
            QCOMPARE(background_of(c.button), QColor(QString::fromLatin1(c.normal)));
            // Hovering changes nothing.
            QTest::mouseMove(c.button, c.button->rect().center());
            QCOMPARE(background_of(c.button), QColor(QString::fromLatin1(c.normal)));
            // setDown changes the look without emitting clicked, so no folder action runs here.
            c.button->setDown(true);
            QCOMPARE(background_of(c.button), QColor(QString::fromLatin1(c.pressed)));
            c.button->setDown(false);
            // Each button is either flat or has a 1 px solid border in its style sheet, and all
            // three share one text colour.
            QVERIFY(c.button->isFlat() ||
                    c.button->styleSheet().contains(QStringLiteral("border: 1px solid")));
            QVERIFY(c.button->styleSheet().contains(QStringLiteral("color: #0E2A50")));
        }
    }

    void folder_groups() {
        ViewerHarness h;
        h.start();
        QWidget host;
        std::vector<int> clicked;
        int right_clicks = 0;
        // The three items are a named folder with a path, an entry with neither name nor path, and
        // a named one without a path. The last three members handle a left click with its index, a
        // right click, and the tooltip text.
        FolderGroupSpec spec{
            QStringLiteral("Save Files To These Directories"),
            {{"Tax", "D:/Tax"}, {"", ""}, {"Kids", ""}},
            QStringLiteral("#FDF4E6"),
            [&](int i) { clicked.push_back(i); },
            [&] { ++right_clicks; },
            [](const QString& p) { return QStringLiteral("Save As, starting in %1").arg(p); }};
        QWidget* group = make_folder_group(&host, spec, &h.env.timers);
        const QList<QPushButton*> buttons = buttons_in(group);
        QCOMPARE(buttons.size(), 3);
        // An empty name shows as "(unnamed)".
        QCOMPARE(buttons[1]->text(), QStringLiteral("(unnamed)"));
        // A button with a path uses the spec's tooltip text plus the right-click hint. One without
        // a path gets a fixed prompt instead.
        QCOMPARE(tooltip_text(buttons[0]),
                 QStringLiteral("Save As, starting in D:/Tax\nRight-click to rename or repoint"));
        QCOMPARE(
            tooltip_text(buttons[2]),
            QStringLiteral("Click to choose this button's folder (asked once, then remembered)\n"
                           "Right-click to rename or repoint"));
        // The host must be shown for test clicks to reach its buttons.
        host.show();
        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QTest::mouseClick(buttons[1], Qt::RightButton);
        // Left clicks pass the item's index in the order clicked. The right click on the unnamed
        // button reaches the right-click handler, which takes no index.
        QCOMPARE(clicked, (std::vector<int>{2, 0}));
        QCOMPARE(right_clicks, 1);
        // An empty list is a heading over an empty strip.
        spec.items.clear();
        // With no items the group is still built, just with no buttons.
        QCOMPARE(buttons_in(make_folder_group(&host, spec, &h.env.timers)).size(), 0);
    }

    void a_rebuild_keeps_the_state_in_force() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(3)));
        PdfViewer& v = *h.viewer;
        // Each field is changed through restyle, one at a time, so the toolbar shows each value
        // before the rebuild.
        restyle(v, [](MarkupStyle& s) { s.pen_size = 3; });
        restyle(v, [](MarkupStyle& s) { s.text_size = 14; });
        restyle(v, [](MarkupStyle& s) { s.font_family = QStringLiteral("Times"); });
        restyle(v, [](MarkupStyle& s) { s.bold = true; });
        restyle(v, [](MarkupStyle& s) { s.text_colour = QStringLiteral("#C00000"); });
        restyle(v, [](MarkupStyle& s) { s.fill_colour = QStringLiteral("#FFFF00"); });
        // The ellipse tool belongs to Shape, so the Shape button is lit and the Text button is
        // not.
        v.parts().editor->choose_tool(Tool::Ellipse);
        v.set_status(QStringLiteral("Saved"));
        // The rebuild runs inside the click of a button it destroys.
        QObject::connect(v.parts().toolbar->btn_save, &QPushButton::clicked,
                         [&] { rebuild_toolbar(v); });
        // The rebuild is connected to Save's click, so the toolbar is torn down while its own
        // button's clicked signal is running.
        QPointer<QPushButton> old_save = v.parts().toolbar->btn_save;
        QTest::mouseClick(old_save, Qt::LeftButton);
        // The old button is freed through deferred deletion. Delivering those events makes the
        // QPointer go null, which shows it was destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old_save);
        // The new toolbar must show the style in force: the list values, "#F0DFC2" as the lit look
        // on Bold and Shape only, the text colour on the colour button, and yellow in the fill
        // swatch.
        QCOMPARE(v.parts().toolbar->cbo_pen->currentText(), QStringLiteral("3"));
        QCOMPARE(v.parts().toolbar->cbo_size->currentText(), QStringLiteral("14"));
        QCOMPARE(v.parts().toolbar->cbo_font->currentText(), QStringLiteral("Times"));
        QVERIFY(v.parts().toolbar->btn_bold->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QVERIFY(!v.parts().toolbar->btn_italic->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QVERIFY(v.parts().toolbar->btn_colour->styleSheet().contains(QStringLiteral("#C00000")));
        QCOMPARE(v.parts().toolbar->fill_image.toImage().pixelColor(10, 10),
                 QColor(QStringLiteral("#FFFF00")));
        QVERIFY(v.parts().toolbar->btn_shape->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QVERIFY(!v.parts().toolbar->btn_text->styleSheet().contains(QStringLiteral("#F0DFC2")));
        QCOMPARE(v.parts().status_strip->page_label()->text(), QStringLiteral("Page 1 of 3"));
        // The status line is not part of the toolbar: its message stays.
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Saved"));
        QVERIFY(v.parts().toolbar->btn_save->isEnabled());
        QCOMPARE(v.parts().column->indexOf(v.parts().toolbar), 0);
        // No background: the swatch shows the checkerboard, top-left cell grey.
        restyle(v, [](MarkupStyle& s) { s.fill_colour.clear(); });
        // With no fill colour the swatch is drawn as a checkerboard, grey at 0,0 and white at 5,0,
        // so a cell boundary lies within the first five pixels.
        QCOMPARE(v.parts().toolbar->fill_image.toImage().pixelColor(0, 0), QColor(198, 203, 210));
        QCOMPARE(v.parts().toolbar->fill_image.toImage().pixelColor(5, 0), QColor(Qt::white));
    }

    void tooltips_wait_show_and_hide() {
        ViewerHarness h;
        h.start();
        QPushButton* b = h.viewer->parts().toolbar->btn_open;
        Tooltip* t = tooltip_of(b);
        QVERIFY(t);
        // Waiting, then showing 600 ms after the pointer came.
        QTest::mouseMove(b, QPoint(5, 5));
        // A non-zero job means a show is scheduled on the harness timer queue once the pointer
        // enters.
        QVERIFY(t->job != 0);
        // At 599 ms there is no label yet. At 600 the label exists and carries the tooltip text.
        h.env.timers.advance(599);
        QVERIFY(!t->tip);
        h.env.timers.advance(1);
        QVERIFY(t->tip);
        QCOMPARE(t->tip->text(), t->text);
        const QPoint corner = b->mapToGlobal(QPoint());
        // The label sits 8 px right of the button's left edge and 4 px below its bottom, in global
        // coordinates.
        QCOMPARE(t->tip->pos(), QPoint(corner.x() + 8, corner.y() + b->height() + 4));
        // Never two at once.
        QPointer<QLabel> first = t->tip;
        t->_show();
        QCOMPARE(t->tip.data(), first.data());
        // Leaving hides it.
        QTest::mouseMove(h.viewer->parts().view->canvas()->viewport(), QPoint(50, 50));
        // Moving onto the canvas viewport counts as leaving the button, so the label goes and job
        // returns to 0.
        QVERIFY(!t->tip);
        QCOMPARE(t->job, TimerQueue::Handle(0));

        // Leaving or pressing before 600 ms: it never shows.
        QTest::mouseMove(b, QPoint(5, 5));
        h.env.timers.advance(300);
        // A press 300 ms in cancels the pending show, and after 1000 ms more there is still no
        // label.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        h.env.timers.advance(1000);
        QVERIFY(!t->tip);
        // The release matches the press, so no button is left held down.
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    }

    void tooltips_show_on_greyed_buttons() {
        ViewerHarness h;
        h.start();
        QPushButton* b = h.viewer->parts().toolbar->btn_print;
        // With no document Print is disabled, yet its tooltip shows after the same 600 ms with its
        // own text.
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
        // The click asks the harness browser to open the site once. The status line confirms it
        // for 3000 ms: still there at 2999, gone at 3000.
        QCOMPARE(h.env.browser.opened,
                 (std::vector<QString>{QStringLiteral("https://corvantle.example.com/")}));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Opened corvantle.example.com/"));
        h.env.timers.advance(2999);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(),
                 QStringLiteral("Opened corvantle.example.com/"));
        h.env.timers.advance(1);
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());

        // With the browser refusing, the error message quotes the address and the reason the
        // harness browser gives, and the status line stays empty.
        h.env.browser.accept = false;
        QTest::mouseClick(wordmark, Qt::LeftButton);
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("error"));
        QCOMPARE(h.env.dialogs.messages[0].text,
                 QStringLiteral("Could not open https://corvantle.example.com/\n\nno browser"));
        QCOMPARE(h.viewer->parts().status_strip->status()->text(), QString());
    }

    // The signs are drawings of their own, sharp at a doubled density.
    void icons_load_and_draw() {
        // Six symbols, each loaded and drawn at two densities.
        for (Symbol symbol : {Symbol::Date, Symbol::Sign, Symbol::Tip, Symbol::Gear, Symbol::Caret,
                              Symbol::Remove}) {
            const QIcon icon = symbol_icon(symbol);
            QVERIFY2(!icon.isNull(), qPrintable(symbol_file(symbol)));
            const QImage plain = icon.pixmap(QSize(16, 16), 1.0).toImage();
            const QPixmap sharp_pixmap = icon.pixmap(QSize(16, 16), 2.0);
            const QImage sharp = sharp_pixmap.toImage();
            // At ratio 2 the pixmap is 32x32 with a device pixel ratio of 2, so it still covers 16
            // logical pixels.
            QCOMPARE(sharp_pixmap.devicePixelRatio(), 2.0);
            QCOMPARE(plain.size(), QSize(16, 16));
            // Drawn at 32 px rather than a 16 px image blown up.
            QCOMPARE(sharp.size(), QSize(32, 32));
            // More than 20 pixels above half opacity means the drawing is not blank.
            int inked = 0;
            for (int y = 0; y < sharp.height(); ++y)
                for (int x = 0; x < sharp.width(); ++x)
                    if (qAlpha(sharp.pixel(x, y)) > 128) ++inked;
            QVERIFY2(inked > 20, qPrintable(symbol_file(symbol)));
            // The 16-pixel image enlarged by nearest neighbour must differ from the 32-pixel one,
            // so the icon is redrawn at each size and not scaled up.
            const QImage blown_up =
                plain.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .convertToFormat(sharp.format());
            QVERIFY(blown_up != sharp);
            // Greyed out, the same drawing, fainter.
            const QImage faded = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
            // The disabled pixmap must have a lower alpha than the normal one in at least one
            // pixel.
            int darker = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (qAlpha(faded.pixel(x, y)) < qAlpha(plain.pixel(x, y))) ++darker;
            QVERIFY(darker > 0);
        }
    }

    // No text of the window, its bars, its menus or its pop-ups needs a
    // font the machine may lack: nothing draws as an empty box.
    void every_sign_draws_without_a_missing_glyph() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2)));
        PdfViewer& v = *h.viewer;
        // 700 ms on the harness clock lets the first-run bars appear, so their texts are checked
        // too.
        h.env.timers.advance(700);  // the first-run bars
        v.parts().notices->show_update_banner(QStringLiteral("v.Crv090920261"));
        // The fill picker and shape menu are opened, and the window is narrowed to its minimum, so
        // the overflow menus hold entries to check.
        v.parts().editor->open_fill_picker(v.parts().toolbar->fill_anchor());
        v.parts().editor->show_shape_menu(v.parts().toolbar->shape_anchor());
        h.window->resize(MIN_WINDOW_WIDTH, 850);
        QCoreApplication::processEvents();
        v.parts().toolbar->top_row->overflow_menu();
        v.parts().toolbar->bottom_row->overflow_menu();
        int texts = 0;
        // Empty texts are skipped and not counted.
        auto check = [&](const QString& text, const QFont& font) {
            if (text.isEmpty()) return;
            ++texts;
            QCOMPARE(missing_glyphs(text, font), QString());
        };
        // Collects the window's children, the fill picker's children, which are not among the
        // window's, and each top-level menu.
        QList<QWidget*> widgets = h.window->findChildren<QWidget*>();
        widgets += v.parts().editor->fill_picker()->findChildren<QWidget*>();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w)) widgets << menu;
        for (QWidget* w : widgets) {
            // Polishing applies the style sheet first, so each text is checked in the font it is
            // drawn with.
            w->ensurePolished();
            if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b->text(), b->font());
            if (auto* l = qobject_cast<QLabel*>(w)) check(l->text(), l->font());
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i) check(c->itemText(i), c->font());
            // Tooltip texts are checked in a fixed 9-point font, not the widget's own font.
            if (Tooltip* t = tooltip_of(w)) check(t->text, QFont(QStringLiteral("Segoe UI"), 9));
            // Action texts are checked too, including one level of submenu entries.
            for (QAction* a : w->actions()) {
                check(a->text(), w->font());
                if (a->menu())
                    for (QAction* inner : a->menu()->actions())
                        check(inner->text(), a->menu()->font());
            }
        }
        check(h.window->windowTitle(), h.window->font());
        // More than 60 texts checked shows the search really reached the window's texts rather
        // than an empty set.
        QVERIFY(texts > 60);
        // The same check finds a sign no font here has.
        QVERIFY(
            !missing_glyphs(QStringLiteral("\U0001F4C5 Date"), v.parts().toolbar->btn_date->font())
                 .isEmpty());
    }

    // Pop-ups open wholly on the screen, whichever edge their control is at.
    void pop_ups_stay_on_the_screen() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("doc.pdf"), fixtures::make_pages(2)));
        PdfViewer& v = *h.viewer;
        // The available area of the screen is what each pop-up must fit inside.
        const QRect screen = available_area_of(h.window.get());
        // A window wider than the screen puts the swatch past its right edge.
        h.window->resize(screen.width() + 400, 850);
        // The window is 400 px wider than the screen and placed at its top-left, which puts the
        // fill swatch within 150 px of the right edge or past it.
        h.window->move(screen.topLeft());
        QCoreApplication::processEvents();
        QVERIFY(v.parts().toolbar->btn_fill->mapToGlobal(QPoint()).x() + 150 > screen.right());
        v.parts().editor->open_fill_picker(v.parts().toolbar->fill_anchor());
        QVERIFY(v.parts().editor->fill_picker());
        // The picker's frame, decorations included, must still be wholly on screen.
        QVERIFY(screen.contains(v.parts().editor->fill_picker()->frameGeometry()));
        v.parts().editor->close_fill_picker();
        // The window's foot at the screen's foot: the shape menu opens above.
        h.window->resize(1100, 850);
        // Placed so the Shape button sits 40 px above the screen's foot, which leaves no room for
        // the menu below it.
        h.window->move(screen.right() - 600,
                       screen.bottom() - 40 -
                           v.parts().toolbar->btn_shape->mapTo(h.window.get(), QPoint()).y());
        QCoreApplication::processEvents();
        v.parts().editor->show_shape_menu(v.parts().toolbar->shape_anchor());
        QMenu* menu = nullptr;
        // The menu is found among top-level widgets by its "shape_menu" name, taking a visible
        // one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("shape_menu") && w->isVisible())
                menu = qobject_cast<QMenu*>(w);
        QVERIFY(menu);
        // Retried, because the menu may be placed after it is shown.
        QTRY_VERIFY(screen.contains(menu->geometry()));
        menu->close();
        // A tooltip at the right edge.
        Tooltip* tip = tooltip_of(v.parts().toolbar->btn_fill);
        // The swatch's tooltip, at the screen's right edge, is shown directly, skipping the 600 ms
        // wait, and hidden afterwards.
        tip->_show();
        QVERIFY(tip->tip);
        QVERIFY(screen.contains(tip->tip->geometry()));
        tip->_hide();
    }
};

// QTEST_MAIN supplies main() and runs each private slot. The .moc include is needed because this
// Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(ToolbarTest)
#include "toolbar_test.moc"

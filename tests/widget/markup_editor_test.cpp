// The mark-up editor on a bare page view, without the window around it:
// arming tools, placing a mark, what attach() lets go of, and that nothing
// it hooked up outlives it.
#include <QApplication>
#include <QComboBox>
#include <QGraphicsPathItem>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/toolbar.h"
#include "markup/markup_editor.h"
#include "view/page_canvas.h"
#include "view/page_view.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

class WhitePages : public PageRenderer {
  public:
    QImage render_part(int, QSize page_pixels, QRect part) const override {
        QImage image(part.isEmpty() ? page_pixels : part.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
};

// A page view of two letter pages at scale 1, and an editor on it.
struct Bench {
    TestEnv env;
    PageView view{&env.timers};
    MarkupModel model;
    std::unique_ptr<MarkupEditor> editor;

    Bench() {
        view.resize(700, 900);
        view.show();
        view.set_document(std::make_shared<WhitePages>(), {QSizeF(612, 792), QSizeF(612, 792)});
        view.set_scale(1);
        QCoreApplication::processEvents();
        editor = std::make_unique<MarkupEditor>(
            &view,
            MarkupEditor::Services{&env.dialogs, &env.fonts, &env.clock, &env.timers, &view});
    }

    QPointF at(int page, double x, double y) const {
        const PageRect& r = view.layout().at(page);
        return QPointF(r.x + x, r.y + y);
    }
};

}  // namespace

class MarkupEditorTest : public QObject {
    Q_OBJECT
  private slots:
    // Without a model there is nothing to arm a tool for; with one, the
    // same tool again disarms it, and each change is told.
    void tools_arm_only_with_a_model() {
        Bench b;
        QSignalSpy tools(b.editor.get(), &MarkupEditor::tool_changed);
        b.editor->choose_tool(Tool::Rect);
        QVERIFY(!b.editor->tool());
        QCOMPARE(tools.count(), 0);
        b.editor->attach(&b.model);
        b.editor->choose_tool(Tool::Rect);
        QCOMPARE(b.editor->tool(), std::optional<Tool>(Tool::Rect));
        QVERIFY(b.editor->text_mode());
        b.editor->choose_tool(Tool::Ink);
        QCOMPARE(b.editor->tool(), std::optional<Tool>(Tool::Ink));
        b.editor->choose_tool(Tool::Ink);
        QVERIFY(!b.editor->tool() && !b.editor->text_mode());
        QCOMPARE(tools.count(), 3);
        QCOMPARE(tools.last().at(0).value<std::optional<Tool>>(), std::nullopt);
    }

    // A press with a shape tool places that shape in the style in force,
    // selected and drawn; the press with no tool is left to the window.
    void a_press_places_the_armed_shape() {
        Bench b;
        b.editor->attach(&b.model);
        MarkupStyle style;
        style.text_colour = QStringLiteral("#C00000");
        b.editor->set_style(style);
        QVERIFY(!b.editor->press_on_page(b.at(1, 100, 50)));
        QVERIFY(b.model.empty());
        b.editor->choose_tool(Tool::Star);
        QVERIFY(b.editor->press_on_page(b.at(1, 100, 50)));
        QCOMPARE(b.model.size(), size_t(1));
        const MarkupRecord& r = b.model[0];
        QCOMPARE(r.kind, MarkKind::Star);
        QCOMPARE(r.page, 1);
        QCOMPARE(QPointF(r.x, r.y), QPointF(100, 50));
        QCOMPARE(r.colour, QStringLiteral("#C00000"));
        QCOMPARE(b.model.selected(), std::optional<int>(0));
        QVERIFY(!items_of(*b.editor, 0).empty());
        QVERIFY(handle_of(*b.editor, 0, HandleKind::Box));
        // A kind nobody knows is drawn all the same, as the star.
        b.model.reset({shape_record(MarkKind::Other, 0, 100, 100)});
        b.editor->redraw();
        const std::vector<QGraphicsItem*> drawn = items_of(*b.editor, 0);
        QCOMPARE(drawn.size(), size_t(1));
        QVERIFY(dynamic_cast<QGraphicsPathItem*>(drawn[0]));
    }

    // attach() ends whatever was under way on the model it leaves, in one
    // call: the note being typed goes, a drag puts its mark back, the items
    // go and the tool is disarmed. The style stays.
    void attach_lets_go_of_everything() {
        Bench b;
        b.editor->attach(&b.model);
        MarkupStyle style;
        style.bold = true;
        b.editor->set_style(style);
        b.editor->choose_tool(Tool::Text);
        b.editor->press_on_page(b.at(0, 60, 80));
        QVERIFY(b.editor->note_editor());
        QCOMPARE(b.model.size(), size_t(1));
        MarkupModel other;
        other.reset({shape_record(MarkKind::Rect, 0, 300, 300)});
        QSignalSpy tools(b.editor.get(), &MarkupEditor::tool_changed);
        b.editor->attach(&other);
        QVERIFY(!b.editor->note_editor() && !b.editor->note_index());
        QVERIFY(b.model.empty());  // the new note was never stored
        QVERIFY(!b.editor->tool() && !b.editor->text_mode());
        QCOMPARE(tools.count(), 1);
        QVERIFY(b.editor->items().empty() && b.editor->item_meta().empty());
        QVERIFY(b.editor->style().bold);

        // A drag under way: its mark goes back to where it was.
        b.editor->redraw();
        const QPointF corner = b.at(0, 300, 300);
        QVERIFY(b.editor->press_on_mark(corner, b.view.canvas()->mapFromScene(corner)));
        QVERIFY(b.editor->drag_state());
        b.editor->drag(corner + QPointF(40, 40));
        QCOMPARE(other[0].x, 340.0);
        b.editor->attach(nullptr);
        QVERIFY(!b.editor->drag_state());
        QCOMPARE(QPointF(other[0].x, other[0].y), QPointF(300, 300));
        QVERIFY(!other.is_modified());
        QVERIFY(b.editor->items().empty());
        // Nothing is edited without a model.
        b.editor->choose_tool(Tool::Rect);
        QVERIFY(!b.editor->tool());
        QVERIFY(!b.editor->press_on_page(b.at(0, 10, 10)));
    }

    // The viewer goes while the window stays: the toolbar's size box losing
    // the keyboard as it goes, a press in the window with the background
    // pop-up open, and the keys reach no part that is gone.
    void nothing_calls_into_a_viewer_that_is_gone() {
        ViewerHarness h;
        h.start_letter_pages(1);
        PdfViewer& v = *h.viewer;
        v.parts().editor->open_fill_picker(v.parts().toolbar->fill_anchor());
        h.env.timers.advance(1);
        QVERIFY(v.parts().editor->fill_dismiss_armed());
        QPointer<QWidget> popup = v.parts().editor->fill_picker();
        QPointer<QLineEdit> size_box = v.parts().toolbar->cbo_size->lineEdit();
        h.window->activateWindow();
        size_box->setFocus();
        QCoreApplication::processEvents();
        h.viewer.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!popup);
        // The viewer's parts in the window go with it: the focused size box
        // lost the keyboard on its way out, with nothing left to call.
        QVERIFY(!size_box);
        QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(h.window.get(), Qt::Key_Escape);
        QTest::keyClick(h.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(MarkupEditorTest)
#include "markup_editor_test.moc"

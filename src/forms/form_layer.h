#pragma once
// Filling in the form on the page: the values the user changed drawn over
// their fields, and the editor placed over the field being filled.
//
// The page view shows what the engine draws from its copy of the document,
// the form as opened. A value the user changed is drawn here, over its
// field, at every zoom: an opaque box the size of the widget covers the
// old look and shows the new value in the field's type size and
// alignment, under the marks. The engine is never asked to draw the page
// again for a value, which keeps typing immediate; copies and printouts
// get the values into the document itself (form_pdf.h).
//
// A click on a text or choice field puts an editor exactly over the
// widget; a click on a check box or radio button toggles it and leaves the
// keyboard on it (Space toggles again). Tab and Shift+Tab go through the
// fields in the document's order, across pages, Return in a single-line
// field goes on to the next, Escape leaves the field. The text typed
// becomes the field's value, one step of the document's history, when the
// field is left; inside the editor Ctrl+Z is the editor's own.
//
// The window's thread only.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>
#include <vector>

#include "forms/form_fields.h"

class QGraphicsItem;
class QGraphicsProxyWidget;
class QWidget;

namespace lumbrel {

class FormModel;
class PageView;

class FormLayer : public QObject {
    Q_OBJECT
  public:
    explicit FormLayer(PageView* view, QObject* parent = nullptr);
    ~FormLayer() override;
    FormLayer(const FormLayer&) = delete;
    FormLayer& operator=(const FormLayer&) = delete;

    // Fills `model` from now on; none lets go (the editor closes, keeping
    // what was typed).
    void attach(FormModel* model);
    FormModel* model() const { return model_; }

    // The fillable widget under `canvas_at` (canvas px); none elsewhere.
    std::optional<WidgetRef> widget_at(QPointF canvas_at) const;
    // A press at `canvas_at`: true when it was on a fillable field, which
    // is then filled in.
    bool press(QPointF canvas_at);
    // The pointer over `view_pos` (viewport px): true over a field, which
    // then has the pointer (its tooltip, an I-beam or a pointing hand).
    bool hover(QPoint view_pos);

    // Goes to the next field in the document's order (the previous one
    // when `forward` is false), bringing it into view.
    void go_to_next(bool forward);
    // Opens widget `ref` for filling: an editor, or the keyboard on a button.
    void open(WidgetRef ref);
    // Leaves the field being filled, keeping its value.
    void leave();
    // The field being filled, and its editor; none when none is.
    std::optional<WidgetRef> current() const { return current_; }
    QWidget* editor() const { return editor_; }

    // Draws the changed values at the pages' places (after a zoom or a
    // change of layout), and puts the editor back over its field.
    void redraw();

  signals:
    void status_message(const QString& text);

  protected:
    // Tab and Shift+Tab on the page go through the form, when the document
    // has one.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Keys;
    QRectF canvas_rect(const FormWidget& widget) const;
    const FormField* field(int index) const;
    void toggle(WidgetRef ref);
    // Stores what the editor holds as the field's value.
    void commit();
    void close_editor();
    void clear_items();
    void place_editor();

    PageView* view_;
    FormModel* model_ = nullptr;
    std::vector<QGraphicsItem*> items_;
    std::optional<WidgetRef> current_;
    QPointer<QWidget> editor_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    Keys* keys_ = nullptr;
    bool closing_ = false;
};

}  // namespace lumbrel

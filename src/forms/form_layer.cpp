/*
 * Draws the values the user changed over their fields and keeps one editor widget at a time over
 * the field being filled. The page view's `laid_out` signal and the model's `value_changed` and
 * `form_read` signals all lead to `redraw()`, which rebuilds a `ValueItem` for each laid-out
 * widget of each changed field and moves the open editor to match the new layout. `open()` wraps
 * an editor in a scene proxy and puts a `Keys` filter on it, which routes Tab, Return, Escape and
 * Space back to the layer. `leave()` stores the value through `commit()` before `close_editor()`
 * tears the editor down. `current_`, `editor_`, `proxy_`, `keys_` and `closing_` change together,
 * and `closing_` stops `leave()` from running again while the editor is being closed.
 */
#include "forms/form_layer.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "forms/form_model.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// Over the page, under the marks: the marks go on top of the form in every
// copy as well.
constexpr double VALUE_Z = -0.25;
// Above the value items at VALUE_Z, so the open editor covers the value drawn for its own field.
constexpr double EDITOR_Z = 1;
// Multiplied by the view's scale before use: at scale 2 the text sits 4 px in from each side.
constexpr double TEXT_INSET = 2;  // points, left and right of a field's text
// Set only on text and choice editors; the focus ring of a button keeps no background, so the
// button shows through it.
constexpr const char* EDITOR_LOOK =
    "background: white; color: black; border: 1px solid #3584e4; padding: 0px; margin: 0px;";
// The same blue as the editor's border in EDITOR_LOOK.
constexpr QRgb FOCUS_COLOUR = 0x3584e4;
// Fills the row of a list whose option the value picks.
constexpr QRgb CHOSEN_ROW = 0x99c1f1;

// The name of the history step that `FormModel::set_value` records for a change to this field.
QString step_name(const FormField& field) {
    return field.is_button() ? QStringLiteral("Tick") : QStringLiteral("Fill in");
}

// `shown_font_size` gives points, and the scale turns them into canvas pixels, rounded and kept at
// 1 or more. Example: 10 points at scale 1.5 gives 15 px, and 0.3 points at scale 1 rounds to 0
// and is raised to 1.
QFont field_font(const FormField& field, double box_height_points, double scale) {
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    const double points = shown_font_size(field, box_height_points);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * scale))));
    return font;
}

// A left alignment falls through the switch to the same result as any other value.
Qt::Alignment text_alignment(const FormField& field) {
    switch (field.alignment) {
        case FieldAlignment::Centre:
            return Qt::AlignHCenter;
        case FieldAlignment::Right:
            return Qt::AlignRight;
        case FieldAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

// A value the user gave a field, drawn over the field's widget: it covers
// what the engine drew of the old value.
class ValueItem : public QGraphicsItem {
  public:
    // `night`: the page is shown with its lightness turned round, white
    // paper dark and black type light, and so is the value.
    ValueItem(const FormField& field, int widget, const QRectF& rect, double scale, bool night)
        : field_(field),
          widget_(widget),
          rect_(rect),
          scale_(scale),
          paper_(night ? Qt::black : Qt::white),
          ink_(night ? Qt::white : Qt::black) {
        // Keeps the value above the page, which the header note explains.
        setZValue(VALUE_Z);
        // The item takes no mouse buttons, so a click on a drawn value does not stop at the item.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    // In canvas pixels at the scale the item was built with; after a zoom, `redraw()` builds new
    // items.
    QRectF boundingRect() const override { return rect_; }
    // Paper fills the whole box first, so what the engine drew of the old value does not show. The
    // box's height is turned back into points so the type size follows the same rule as the
    // editor's.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(rect_, paper_);
        // Example: a box 40 px high at scale 2 is 20 points high.
        const double box_points = rect_.height() / scale_;
        if (field_.is_button()) {
            paint_button(painter);
        } else if (field_.kind == FieldKind::List) {
            paint_list(painter, box_points);
        } else {
            QString text = field_.value;
            if (field_.kind == FieldKind::Combo) {
                // A combo box shows the option's text for the value; `value()` keeps the raw text
                // when the index lies past the end of `options`.
                if (const std::optional<int> at = choice_index(field_, text))
                    text = field_.options.value(*at, text);
            }
            // One bullet for each character, so the length of a password shows but not its text.
            if (field_.flags & FIELD_PASSWORD) text = QString(text.size(), QChar(0x2022));
            painter->setFont(field_font(field_, box_points, scale_));
            painter->setPen(ink_);
            const double inset = TEXT_INSET * scale_;
            const QRectF inner = rect_.adjusted(inset, 0, -inset, 0);
            painter->setClipRect(rect_);
            // A multi-line value starts at the top, one inset down, and wraps at words; a
            // single-line value is centred from top to bottom.
            if (field_.multi_line())
                painter->drawText(inner.adjusted(0, inset, 0, 0),
                                  text_alignment(field_) | Qt::AlignTop | Qt::TextWordWrap, text);
            else
                painter->drawText(inner, text_alignment(field_) | Qt::AlignVCenter, text);
        }
        painter->restore();
    }

  private:
    // The button is drawn in a square with sides equal to the box's shorter side, centred in the
    // box. Example: a 30×20 px box gives a 20 px square, and a radio dot of radius 5 px. The pen
    // is 0.75 points wide, and never less than 1 px.
    void paint_button(QPainter* painter) {
        const double side = std::min(rect_.width(), rect_.height());
        const QRectF box(rect_.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const bool on = shows_on(field_, widget_, field_.value);
        painter->setPen(QPen(ink_, std::max(1.0, scale_ * 0.75)));
        if (field_.kind == FieldKind::Radio) {
            painter->drawEllipse(box.adjusted(1, 1, -1, -1));
            if (on) {
                painter->setBrush(ink_);
                painter->drawEllipse(box.center(), side / 4, side / 4);
            }
            return;
        }
        painter->drawRect(box.adjusted(1, 1, -1, -1));
        // A check box that is off shows only its square.
        if (!on) return;
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.2, box.top() + side * 0.55);
        tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.78);
        tick.lineTo(box.left() + side * 0.82, box.top() + side * 0.25);
        painter->setPen(
            QPen(ink_, std::max(1.5, side * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(tick);
    }
    // A list with type size 0 takes the box's height in points, up to 12, rather than a size that
    // fits one line into the whole box, so that several rows show. Each row is 1.2 times the pixel
    // size high. Example: 12 points at scale 2 gives 24 px type and 28.8 px rows. In a box 100 px
    // high, rows start at 0, 28.8, 57.6 and 86.4, and the row at 115.2 ends the loop.
    void paint_list(QPainter* painter, double box_points) {
        FormField sized = field_;
        if (sized.font_size <= 0) sized.font_size = std::min(12.0, box_points);
        const QFont font = field_font(sized, box_points, scale_);
        painter->setFont(font);
        const double line = font.pixelSize() * 1.2;
        const std::optional<int> chosen = choice_index(field_, field_.value);
        painter->setClipRect(rect_);
        for (int i = 0; i < field_.options.size(); ++i) {
            const QRectF row(rect_.left(), rect_.top() + i * line, rect_.width(), line);
            if (row.top() > rect_.bottom()) break;
            if (chosen && *chosen == i) painter->fillRect(row, QColor(CHOSEN_ROW));
            painter->setPen(ink_);
            painter->drawText(row.adjusted(TEXT_INSET * scale_, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, field_.options[i]);
        }
    }

    // A copy of the field, so the item shows the value the field had when `redraw()` built it.
    FormField field_;
    int widget_;
    QRectF rect_;
    double scale_;
    QColor paper_;
    QColor ink_;
};

// The keyboard on a check box or radio button: a ring round it, the
// button itself showing through.
class FocusRing : public QWidget {
  public:
    // Both attributes leave the widget's background undrawn, so only the ring covers the button.
    FocusRing() {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    // A 2 px pen inset by 1 px stays inside the widget's edges.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(QColor(FOCUS_COLOUR), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// Ctrl+Y is checked on its own as well as the platform's Undo and Redo sequences.
bool is_undo_key(QKeyEvent* key) {
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
}

}  // namespace

// The keys of the editor: Tab, Shift+Tab, Return, Escape and Space come to
// the form before the window's shortcuts; leaving the editor stores its
// value.
class FormLayer::Keys : public QObject {
  public:
    // Owned by the layer. `close_editor()` deletes it later, since it may be handling the very
    // event that closes the editor.
    Keys(FormLayer* layer, bool button, bool single_line, bool own_undo)
        : QObject(layer),
          layer_(layer),
          button_(button),
          single_line_(single_line),
          own_undo_(own_undo) {}

  protected:
    // Accepting a ShortcutOverride makes Qt send the key to the editor as an ordinary key press,
    // rather than to a window shortcut.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride: {
                auto* key = static_cast<QKeyEvent*>(event);
                const bool plain = !(key->modifiers() &
                                     (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
                // In a text or choice editor, every key without Ctrl, Alt or Meta is kept.
                // Example: `a` typed in a line edit reaches the editor, while Ctrl+S on a check
                // box still reaches the window's shortcut.
                if ((plain && !button_) || key->key() == Qt::Key_Escape ||
                    key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                    (button_ && key->key() == Qt::Key_Space) || (own_undo_ && is_undo_key(key))) {
                    event->accept();
                    return true;
                }
                break;
            }
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
                    layer_->go_to_next(true);
                    return true;
                }
                if (key->key() == Qt::Key_Backtab ||
                    (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
                    layer_->go_to_next(false);
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    layer_->leave();
                    return true;
                }
                // In a multi-line field, Return reaches the editor and starts a new line.
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && single_line_) {
                    layer_->go_to_next(true);
                    return true;
                }
                if (button_ && key->key() == Qt::Key_Space && layer_->current()) {
                    layer_->toggle(*layer_->current());
                    return true;
                }
                break;
            }
            // `press()` returns early when the click is on the widget already open, so a click on
            // a button's ring is toggled here instead.
            case QEvent::MouseButtonPress:
                // A click on the button the keyboard is on toggles it again.
                if (button_ && layer_->current()) {
                    layer_->toggle(*layer_->current());
                    return true;
                }
                break;
            // Leaving closes the editor, and with it this filter. Tab moves on through KeyPress
            // above, before any FocusOut.
            case QEvent::FocusOut: {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                // A combo box's list, or another window for a moment, keeps
                // the field open.
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                    layer_->leave();
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // The layer whose field this editor fills; the three flags are fixed when `open()` makes the
    // editor.
    FormLayer* layer_;
    bool button_;
    bool single_line_;
    bool own_undo_;
};

// `laid_out` redraws the values and moves the editor after a zoom or a change of layout. The
// canvas filter catches Tab on the page.
FormLayer::FormLayer(PageView* view, QObject* parent) : QObject(parent), view_(view) {
    connect(view_, &PageView::laid_out, this, &FormLayer::redraw);
    view_->canvas()->installEventFilter(this);
    // With the keyboard on no part of the window, Tab comes to the window.
    if (view_->window() != view_) view_->window()->installEventFilter(this);
}

// The window counts only when it is not the view itself and no widget, or the window itself, has
// the keyboard. Tab is taken only when a form with fields is attached, and only when the scene's
// focus is on no item or on the editor's proxy, so an open field moves on as well.
bool FormLayer::eventFilter(QObject* watched, QEvent* event) {
    const bool on_window = watched == view_->window() && watched != view_ &&
                           (!QApplication::focusWidget() || QApplication::focusWidget() == watched);
    if ((watched == view_->canvas() || on_window) && event->type() == QEvent::KeyPress && model_ &&
        !model_->empty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        // A note being typed keeps its keys.
        QGraphicsItem* focus =
            view_->canvas()->scene() ? view_->canvas()->scene()->focusItem() : nullptr;
        if ((key->key() == Qt::Key_Tab || back) && (!focus || focus == proxy_)) {
            go_to_next(!back);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Stores any value still being typed and removes the value items from the scene.
FormLayer::~FormLayer() {
    attach(nullptr);
}

// `leave()` runs against the old model, so text typed into it is stored there before the model
// changes. When the model is destroyed, the editor closes without `commit()`, since there is no
// model left to store into.
void FormLayer::attach(FormModel* model) {
    if (model_) {
        leave();
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    clear_items();
    if (!model_) return;
    connect(model_, &FormModel::value_changed, this, [this] { redraw(); });
    connect(model_, &FormModel::form_read, this, [this] { redraw(); });
    connect(model_, &QObject::destroyed, this, [this] {
        model_ = nullptr;
        close_editor();
        clear_items();
    });
    redraw();
}

// Null with no model or an index out of range. The pointer points into the model's vector and is
// looked up again on each call rather than kept.
const FormField* FormLayer::field(int index) const {
    if (!model_ || index < 0 || index >= static_cast<int>(model_->form().fields.size()))
        return nullptr;
    return &model_->form().fields[static_cast<size_t>(index)];
}

// The page's origin on the canvas plus the widget's rectangle scaled. Example: a page at (0,
// 1200), a widget at (72, 100) of 144×20 points and scale 1.5 give (108, 1350) and 216×30 px. A
// page outside the layout gives an empty rectangle, which `redraw()` skips.
QRectF FormLayer::canvas_rect(const FormWidget& widget) const {
    if (widget.page < 0 || widget.page >= static_cast<int>(view_->layout().size())) return {};
    const PageRect& page = view_->layout()[static_cast<size_t>(widget.page)];
    const double s = view_->scale();
    return QRectF(page.x + widget.rect.x() * s, page.y + widget.rect.y() * s,
                  widget.rect.width() * s, widget.rect.height() * s);
}

// The topmost widget at the point decides: when its field cannot be filled, the result is none,
// even when a fillable widget lies under it.
std::optional<WidgetRef> FormLayer::widget_at(QPointF canvas_at) const {
    if (!model_ || model_->empty()) return std::nullopt;
    const std::optional<PagePoint> on = view_->page_at(canvas_at);
    if (!on) return std::nullopt;
    const std::optional<WidgetRef> hit =
        lumbrel::widget_at(model_->form(), on->page, QPointF(on->x, on->y));
    if (!hit || !field(hit->field)->fillable()) return std::nullopt;
    return hit;
}

// A press off every fillable field leaves the open one, storing its value, and returns false so
// that the caller handles the press. A press on a check box or radio button both opens it and
// toggles it.
bool FormLayer::press(QPointF canvas_at) {
    const std::optional<WidgetRef> hit = widget_at(canvas_at);
    if (!hit) {
        leave();
        return false;
    }
    if (current_ && *current_ == *hit) return true;  // the editor has it
    open(*hit);
    if (field(hit->field)->is_button()) toggle(*hit);
    return true;
}

// Off a field, only the tooltip is cleared and the cursor is left as it is. The tooltip is set
// only when it differs from the one shown.
bool FormLayer::hover(QPoint view_pos) {
    QWidget* viewport = view_->canvas()->viewport();
    const std::optional<WidgetRef> hit = widget_at(view_->canvas()->mapToScene(view_pos));
    if (!hit) {
        if (!viewport->toolTip().isEmpty()) viewport->setToolTip(QString());
        return false;
    }
    const FormField* f = field(hit->field);
    viewport->setCursor(f->is_button() ? Qt::PointingHandCursor : Qt::IBeamCursor);
    if (viewport->toolTip() != f->tooltip) viewport->setToolTip(f->tooltip);
    return true;
}

// The new state comes from `toggled_value` for the widget clicked; the model's `value_changed`
// then leads to `redraw()`.
void FormLayer::toggle(WidgetRef ref) {
    const FormField* f = field(ref.field);
    if (!f || !f->is_button() || !model_) return;
    model_->set_value(ref.field, toggled_value(*f, ref.widget), step_name(*f));
}

// `from` is read before `leave()`, which resets `current_`. The order is rebuilt from the form on
// each call. The view is centred on the next widget only when part of it lies outside the
// viewport.
void FormLayer::go_to_next(bool forward) {
    if (!model_) return;
    const std::vector<WidgetRef> order = tab_order(model_->form());
    const std::optional<WidgetRef> from = current_;
    const std::optional<WidgetRef> next = next_in_order(order, from, forward);
    if (!next) return;
    leave();
    const FormField* f = field(next->field);
    const FormWidget& widget = f->widgets[static_cast<size_t>(next->widget)];
    // Brought into view only when not all of it shows.
    QGraphicsView* canvas = view_->canvas();
    const QRectF shown = canvas->mapToScene(canvas->viewport()->rect()).boundingRect();
    if (!shown.contains(canvas_rect(widget))) view_->centre_on(widget.page, widget.rect);
    open(*next);
}

// Any open field is stored and closed first, so at most one editor exists at a time.
void FormLayer::open(WidgetRef ref) {
    leave();
    const FormField* f = field(ref.field);
    if (!f || !f->fillable() || ref.widget < 0 || ref.widget >= static_cast<int>(f->widgets.size()))
        return;
    QWidget* editor = nullptr;
    bool single_line = false;
    bool own_undo = false;
    switch (f->kind) {
        case FieldKind::Text:
            if (f->multi_line()) {
                auto* text = new QPlainTextEdit(f->value);
                text->setFrameShape(QFrame::NoFrame);
                // Keeps the Tab key from being typed into the text.
                text->setTabChangesFocus(true);
                editor = text;
            } else {
                auto* line = new QLineEdit(f->value);
                line->setFrame(false);
                line->setAlignment(text_alignment(*f) | Qt::AlignVCenter);
                // The line edit stops taking characters at the field's /MaxLen.
                if (f->max_length > 0) line->setMaxLength(f->max_length);
                if (f->flags & FIELD_PASSWORD) line->setEchoMode(QLineEdit::Password);
                editor = line;
                single_line = true;
            }
            own_undo = true;
            break;
        case FieldKind::Combo: {
            auto* combo = new QComboBox;
            combo->addItems(f->options);
            // The combo box takes typing only when the field has FIELD_EDIT. A value that matches
            // no option leaves no row current, and in a combo box one may type into, that value is
            // shown as typed text.
            const bool typed = f->flags & FIELD_EDIT;
            combo->setEditable(typed);
            const std::optional<int> at = choice_index(*f, f->value);
            combo->setCurrentIndex(at.value_or(-1));
            if (typed && !at) combo->setEditText(f->value);
            const int index = ref.field;
            // `activated` comes only from the user's choice, so setting the current index above
            // stores nothing. The field is looked up by index each time, and a null result, such
            // as after the model is gone, stores nothing.
            connect(combo, &QComboBox::activated, this, [this, index](int chosen) {
                if (const FormField* now = field(index))
                    model_->set_value(index, choice_value(*now, chosen), step_name(*now));
            });
            editor = combo;
            single_line = true;
            own_undo = typed;
            break;
        }
        case FieldKind::List: {
            auto* list = new QListWidget;
            list->addItems(f->options);
            list->setFrameShape(QFrame::NoFrame);
            if (const std::optional<int> at = choice_index(*f, f->value)) list->setCurrentRow(*at);
            const int index = ref.field;
            // The choice, not the current row: the list makes its first row
            // current when it takes the focus, choosing nothing.
            connect(list, &QListWidget::itemSelectionChanged, this, [this, list, index] {
                const QList<QListWidgetItem*> chosen = list->selectedItems();
                if (chosen.isEmpty() || closing_) return;
                if (const FormField* now = field(index))
                    model_->set_value(index, choice_value(*now, list->row(chosen.front())),
                                      step_name(*now));
            });
            editor = list;
            break;
        }
        case FieldKind::CheckBox:
        case FieldKind::Radio: {
            // The ring takes the keyboard, so Space and Tab reach its `Keys` filter.
            auto* ring = new FocusRing;
            ring->setFocusPolicy(Qt::StrongFocus);
            editor = ring;
            break;
        }
        case FieldKind::PushButton:
        case FieldKind::Signature:
            return;
    }
    if (!f->is_button()) editor->setStyleSheet(QString::fromLatin1(EDITOR_LOOK));
    if (!f->tooltip.isEmpty()) editor->setToolTip(f->tooltip);
    // The state is set before the proxy is made, since `place_editor()` reads `current_` and
    // `editor_`.
    current_ = ref;
    editor_ = editor;
    keys_ = new Keys(this, f->is_button(), single_line, own_undo);
    editor->installEventFilter(keys_);
    // In a combo box one may type into, the keys go to its line edit, so that widget is watched as
    // well.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(keys_);
    // The scene takes the proxy, and the proxy holds the editor.
    proxy_ = view_->canvas()->scene()->addWidget(editor);
    proxy_->setZValue(EDITOR_Z);
    place_editor();
    // The canvas, then the scene's focus item, then the widget: each level must hold the keyboard
    // for key presses to reach the editor.
    view_->canvas()->setFocus();
    view_->canvas()->scene()->setFocusItem(proxy_);
    QWidget* focus = editor;
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
        focus = combo->lineEdit();
    focus->setFocus(Qt::OtherFocusReason);
    // The cursor goes after the last character, with nothing selected.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->end(false);
    if (!f->tooltip.isEmpty()) emit status_message(f->tooltip);
}

// Called by `redraw()`, so the editor follows each zoom. Its size is rounded to whole pixels and
// kept at 4 px or more. A list with type size 0 gets the same size rule as `paint_list`, so the
// editor's rows match the drawn ones.
void FormLayer::place_editor() {
    if (!editor_ || !proxy_ || !current_) return;
    const FormField* f = field(current_->field);
    if (!f) return;
    const FormWidget& widget = f->widgets[static_cast<size_t>(current_->widget)];
    const QRectF rect = canvas_rect(widget);
    proxy_->setPos(rect.topLeft());
    editor_->setFixedSize(std::max(4, static_cast<int>(std::lround(rect.width()))),
                          std::max(4, static_cast<int>(std::lround(rect.height()))));
    FormField sized = *f;
    if (f->kind == FieldKind::List && sized.font_size <= 0)
        sized.font_size = std::min(12.0, widget.rect.height());
    editor_->setFont(field_font(sized, widget.rect.height(), view_->scale()));
}

// For a combo box one may type into, text equal to an option's displayed text is stored as that
// option's value, and any other text is stored as typed. Example: options "Red" with value "r":
// typing "Red" stores "r", and typing "Blue" stores "Blue".
void FormLayer::commit() {
    if (!editor_ || !current_ || !model_) return;
    const FormField* f = field(current_->field);
    if (!f) return;
    QString value = f->value;
    if (auto* line = qobject_cast<QLineEdit*>(editor_.data())) {
        value = line->text();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor_.data())) {
        value = text->toPlainText();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor_.data())) {
        if (!combo->isEditable()) return;  // each choice was stored as it was made
        const QString typed = combo->currentText();
        const qsizetype at = f->options.indexOf(typed);
        value = at >= 0 ? choice_value(*f, static_cast<int>(at)) : typed;
    } else {
        return;  // lists and buttons store each change as it is made
    }
    model_->set_value(current_->field, value, step_name(*f));
}

// Hiding the proxy in `close_editor()` can send the editor a FocusOut, which comes back here;
// `closing_` keeps that call from committing again. `said` is read before `close_editor()` resets
// `current_`.
void FormLayer::leave() {
    if (closing_ || !editor_) {
        current_.reset();
        return;
    }
    const bool said =
        current_ && field(current_->field) && !field(current_->field)->tooltip.isEmpty();
    commit();
    close_editor();
    if (said) emit status_message(QString());  // the field's tooltip goes with it
}

// The members are cleared before anything is hidden or deleted, so any call made while hiding
// finds no editor. The proxy is hidden at once and deleted later, together with the editor it
// holds.
void FormLayer::close_editor() {
    closing_ = true;
    QGraphicsProxyWidget* proxy = proxy_;
    proxy_ = nullptr;
    editor_ = nullptr;
    current_.reset();
    if (keys_) keys_->deleteLater();  // it may be running this very key press
    keys_ = nullptr;
    if (proxy) {
        proxy->hide();
        proxy->deleteLater();
    }
    closing_ = false;
    // The keyboard goes back to the page.
    if (view_->canvas()->scene()) view_->canvas()->scene()->setFocusItem(nullptr);
}

// `items_` owns the value items: each is taken out of its scene and then deleted.
void FormLayer::clear_items() {
    for (QGraphicsItem* item : items_) {
        if (item->scene()) item->scene()->removeItem(item);
        delete item;
    }
    items_.clear();
}

// The editor is placed before the early returns, so it follows the layout even when no values are
// drawn. Changed values whose names match no field are skipped, and so are widgets on pages
// outside the layout.
void FormLayer::redraw() {
    clear_items();
    place_editor();
    if (!model_ || model_->empty()) return;
    QGraphicsScene* scene = view_->canvas()->scene();
    if (!scene) return;
    const std::vector<FieldValue> changed = model_->changed_values();
    for (const FieldValue& v : changed) {
        const std::optional<int> index = model_->form().field_named(v.name);
        if (!index) continue;
        const FormField& f = model_->form().fields[static_cast<size_t>(*index)];
        for (size_t w = 0; w < f.widgets.size(); ++w) {
            const QRectF rect = canvas_rect(f.widgets[w]);
            if (rect.isEmpty()) continue;
            auto* item =
                new ValueItem(f, static_cast<int>(w), rect, view_->scale(), view_->night());
            scene->addItem(item);
            items_.push_back(item);
        }
    }
}

}  // namespace lumbrel

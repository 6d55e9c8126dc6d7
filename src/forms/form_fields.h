#pragma once
// The interactive form of a document as the window holds it: plain records
// of its fields and their widgets, read in the engine process (form_pdf.h),
// and the rules a value follows as the user fills it in.
//
// Coordinates are PDF points from the top-left corner of the widget's page
// as shown (crop box, rotation applied), as mark-up records have them.
//
// Pure code: no widgets, no PDF parsing. Any thread.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumbrel {

enum class FieldKind : quint8 { Text, CheckBox, Radio, Combo, List, PushButton, Signature };

// Field flags (/Ff) this program acts on.
inline constexpr quint32 FIELD_READ_ONLY = 1u << 0;
inline constexpr quint32 FIELD_MULTI_LINE = 1u << 12;
inline constexpr quint32 FIELD_PASSWORD = 1u << 13;
inline constexpr quint32 FIELD_NO_TOGGLE_TO_OFF = 1u << 14;
inline constexpr quint32 FIELD_EDIT = 1u << 18;  // a combo box one may type into

// A button's value when none of its states is on.
inline constexpr const char* OFF_STATE = "Off";

// Text alignment (/Q).
enum class FieldAlignment : quint8 { Left = 0, Centre = 1, Right = 2 };

// One place a field shows on a page.
struct FormWidget {
    int page = 0;   // counted from 0
    QRectF rect;    // points, top-left of the page as shown
    int order = 0;  // its place in its page's /Annots
    // A check box's or radio button's state when on (its export value);
    // empty for other kinds.
    QString on_state;
};

struct FormField {
    QString name;  // fully qualified
    FieldKind kind = FieldKind::Text;
    quint32 flags = 0;
    QString tooltip;       // /TU
    double font_size = 0;  // from /DA; 0 sizes the type to fit the box
    FieldAlignment alignment = FieldAlignment::Left;
    int max_length = 0;  // /MaxLen; 0 for none
    // Text and choices: the text. Buttons: the state that is on, or OFF_STATE.
    QString value;
    // Choices: what the list shows, and the value each gives (the same
    // when the document gives only one).
    QStringList options;
    QStringList option_values;
    std::vector<FormWidget> widgets;

    bool read_only() const { return flags & FIELD_READ_ONLY; }
    bool multi_line() const { return kind == FieldKind::Text && (flags & FIELD_MULTI_LINE); }
    bool is_button() const { return kind == FieldKind::CheckBox || kind == FieldKind::Radio; }
    // Whether the user may change the value here: signatures and push
    // buttons never, read-only fields never.
    bool fillable() const;
};

struct FormInfo {
    std::vector<FormField> fields;
    // The form carries scripts (calculations, formats, validations, actions
    // on its fields): this program never runs them.
    bool has_scripts = false;

    bool empty() const { return fields.empty(); }
    // The field named `name`; none when there is none.
    std::optional<int> field_named(const QString& name) const;
};

// A field's value set by the user.
struct FieldValue {
    QString name;
    QString value;
    bool operator==(const FieldValue& o) const { return name == o.name && value == o.value; }
};

// One widget of one field.
struct WidgetRef {
    int field = 0;
    int widget = 0;
    bool operator==(const WidgetRef& o) const { return field == o.field && widget == o.widget; }
};

// `typed` as the field takes it: a single-line field keeps one line, and
// a field with a maximum length keeps that many characters.
QString fitted_value(const FormField& field, const QString& typed);

// The value a click (or Space) on widget `widget` of a button field gives
// it: a check box turns on or off; a radio button turns its state on, and
// off again only when the field allows no state to be on.
QString toggled_value(const FormField& field, int widget);

// Whether widget `widget` of a button field shows as on for `value`.
bool shows_on(const FormField& field, int widget, const QString& value);

// The value a choice field takes when option `index` is picked.
QString choice_value(const FormField& field, int index);
// The option a choice field's value picks; none when it picks none.
std::optional<int> choice_index(const FormField& field, const QString& value);

// The widgets the user fills in, in the document's order: by page, then by
// their order in the page's /Annots. Fields that cannot be filled are left
// out.
std::vector<WidgetRef> tab_order(const FormInfo& form);

// The widget after `from` in `order` (before it when `forward` is false),
// round from the end to the start. None when `order` is empty. A `from`
// not in `order` (or none) gives the first (or the last).
std::optional<WidgetRef> next_in_order(const std::vector<WidgetRef>& order,
                                       std::optional<WidgetRef> from, bool forward);

// The type size in points a text field shows its value in, in a box of
// `box_height` points: the field's own, or (size 0) one that fits the box.
double shown_font_size(const FormField& field, double box_height);

// The widget of `form` whose rectangle holds `point` (points) on `page`;
// the last in the page's order when several do, as it is drawn on top.
std::optional<WidgetRef> widget_at(const FormInfo& form, int page, QPointF point);

// The text of /DA's type size ("/Helv 12 Tf 0 g" gives 12); 0 when none.
double size_in_appearance(const QString& appearance);

}  // namespace lumbrel

/*
 * Rules for filling a form's fields, kept apart from drawing: trimming typed text to fit a field,
 * the on and off states of check boxes and radio buttons, choice options by index or value, the
 * order that Tab follows, hit testing, and font sizes. Fields and their widgets are addressed by
 * WidgetRef indices into FormInfo::fields and each field's widgets. tab_order builds the list that
 * next_in_order walks.
 */
#include "forms/form_fields.h"

#include <QRegularExpression>
#include <algorithm>

namespace lumbrel {

namespace {

// Type that fits the box: the box's height less its padding, within what
// stays readable and what a form field commonly uses.
constexpr double FIELD_PADDING = 2;  // points, above and below
// Automatic sizes stay between these two point sizes; LINE_FACTOR turns a line's height into a
// font size.
constexpr double SMALLEST_AUTO_SIZE = 4;
constexpr double LARGEST_AUTO_SIZE = 12;
constexpr double LINE_FACTOR = 1.15;

}  // namespace

// Read-only fields, signatures and push buttons take no input, so tab_order leaves them out.
bool FormField::fillable() const {
    if (read_only()) return false;
    return kind != FieldKind::Signature && kind != FieldKind::PushButton;
}

// With duplicate names, the earliest field wins.
std::optional<int> FormInfo::field_named(const QString& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

QString fitted_value(const FormField& field, const QString& typed) {
    QString value = typed;
    if (field.kind == FieldKind::Text && !field.multi_line()) {
        // A single line: what was pasted with line breaks joins up.
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    // max_length counts UTF-16 units: with a limit of 3, "ab" followed by one emoji is 4 units,
    // the third is a high surrogate, so the cut moves to 2 and gives "ab".
    if (field.kind == FieldKind::Text && field.max_length > 0 && value.size() > field.max_length) {
        // Never cut a character in two.
        qsizetype cut = field.max_length;
        if (cut > 0 && value.at(cut - 1).isHighSurrogate()) --cut;
        value.truncate(cut);
    }
    return value;
}

bool shows_on(const FormField& field, int widget, const QString& value) {
    if (!field.is_button() || widget < 0 || widget >= static_cast<int>(field.widgets.size()))
        return false;
    const QString& on = field.widgets[static_cast<size_t>(widget)].on_state;
    // A widget without an on-state never shows on, even when the value is empty.
    return !on.isEmpty() && value == on;
}

QString toggled_value(const FormField& field, int widget) {
    if (!field.is_button() || widget < 0 || widget >= static_cast<int>(field.widgets.size()))
        return field.value;
    const QString& on = field.widgets[static_cast<size_t>(widget)].on_state;
    if (on.isEmpty()) return field.value;
    const bool is_on = field.value == on;
    // Any widget whose on-state differs from the value turns the field on; clicking one that is
    // already on gives the off state, except for a radio with FIELD_NO_TOGGLE_TO_OFF, which stays
    // on.
    if (!is_on) return on;
    if (field.kind == FieldKind::Radio && (field.flags & FIELD_NO_TOGGLE_TO_OFF)) return on;
    return QString::fromLatin1(OFF_STATE);
}

QString choice_value(const FormField& field, int index) {
    if (index < 0) return QString();
    // An export value is preferred to the display text; an index past the export values but within
    // the options gives the display text.
    if (index < field.option_values.size()) return field.option_values[index];
    if (index < field.options.size()) return field.options[index];
    return QString();
}

std::optional<int> choice_index(const FormField& field, const QString& value) {
    // A value is looked up among the export values first, then among the display texts.
    const qsizetype by_value = field.option_values.indexOf(value);
    if (by_value >= 0) return static_cast<int>(by_value);
    const qsizetype by_text = field.options.indexOf(value);
    if (by_text >= 0) return static_cast<int>(by_text);
    return std::nullopt;
}

std::vector<WidgetRef> tab_order(const FormInfo& form) {
    struct Placed {
        int page;
        int order;
        WidgetRef ref;
    };
    std::vector<Placed> placed;
    for (size_t f = 0; f < form.fields.size(); ++f) {
        const FormField& field = form.fields[f];
        if (!field.fillable()) continue;
        for (size_t w = 0; w < field.widgets.size(); ++w) {
            const FormWidget& widget = field.widgets[w];
            placed.push_back(
                {widget.page, widget.order, WidgetRef{static_cast<int>(f), static_cast<int>(w)}});
        }
    }
    // A stable sort keeps widgets with the same page and order in field-then-widget order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.page != b.page ? a.page < b.page : a.order < b.order;
    });
    std::vector<WidgetRef> order;
    order.reserve(placed.size());
    for (const Placed& p : placed) order.push_back(p.ref);
    return order;
}

std::optional<WidgetRef> next_in_order(const std::vector<WidgetRef>& order,
                                       std::optional<WidgetRef> from, bool forward) {
    if (order.empty()) return std::nullopt;
    const auto at = from ? std::find(order.begin(), order.end(), *from) : order.end();
    // With no start, or a start not in the list, forward begins at the first widget and backward
    // at the last.
    if (at == order.end()) return forward ? order.front() : order.back();
    const auto index = at - order.begin();
    const auto count = static_cast<decltype(index)>(order.size());
    // Adding count - 1 instead of subtracting 1 keeps the modulo non-negative: index 0 going
    // backward among 5 gives (0 + 4) % 5 = 4.
    return order[static_cast<size_t>((index + (forward ? 1 : count - 1)) % count)];
}

double shown_font_size(const FormField& field, double box_height) {
    // An explicit size always wins; a multi-line field uses the largest automatic size whatever
    // its height.
    if (field.font_size > 0) return field.font_size;
    if (field.multi_line()) return LARGEST_AUTO_SIZE;
    // A 20-point box gives (20 - 4) / 1.15 ≈ 13.9, clamped to 12; a 10-point box gives about 5.2.
    const double fits = (box_height - 2 * FIELD_PADDING) / LINE_FACTOR;
    return std::clamp(fits, SMALLEST_AUTO_SIZE, LARGEST_AUTO_SIZE);
}

// Unlike tab_order, this also finds widgets of fields that take no input.
std::optional<WidgetRef> widget_at(const FormInfo& form, int page, QPointF point) {
    std::optional<WidgetRef> found;
    int found_order = -1;
    for (size_t f = 0; f < form.fields.size(); ++f) {
        const FormField& field = form.fields[f];
        for (size_t w = 0; w < field.widgets.size(); ++w) {
            const FormWidget& widget = field.widgets[w];
            if (widget.page != page || !widget.rect.contains(point)) continue;
            // Among overlapping widgets the largest order wins, and on a tie the later field or
            // widget replaces the earlier one.
            if (widget.order < found_order) continue;
            found = WidgetRef{static_cast<int>(f), static_cast<int>(w)};
            found_order = widget.order;
        }
    }
    return found;
}

double size_in_appearance(const QString& appearance) {
    static const QRegularExpression size_operator(
        QStringLiteral("([0-9]*\\.?[0-9]+)\\s+Tf(?![A-Za-z])"));
    double size = 0;
    // The last font setting wins, as when the appearance is drawn.
    QRegularExpressionMatchIterator it = size_operator.globalMatch(appearance);
    while (it.hasNext()) size = it.next().captured(1).toDouble();
    return size;
}

}  // namespace lumbrel

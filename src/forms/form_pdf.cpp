#include "forms/form_pdf.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>
#include <set>

namespace lumbrel {

namespace {

QString text_of(QPDFObjectHandle value) {
    if (value.isString()) return QString::fromStdString(value.getUTF8Value());
    if (value.isName()) return QString::fromStdString(value.getName()).mid(1);
    return QString();
}

FieldKind kind_of(QPDFFormFieldObjectHelper& field) {
    const std::string type = field.getFieldType();
    if (type == "/Tx") return FieldKind::Text;
    if (type == "/Sig") return FieldKind::Signature;
    if (type == "/Ch") return (field.getFlags() & ff_ch_combo) ? FieldKind::Combo : FieldKind::List;
    if (type == "/Btn") {
        if (field.isPushbutton()) return FieldKind::PushButton;
        if (field.isRadioButton()) return FieldKind::Radio;
        return FieldKind::CheckBox;
    }
    return FieldKind::PushButton;  // of no kind this program fills
}

// The state a button widget shows when on: the name in its normal
// appearances other than /Off.
QString on_state_of(QPDFAnnotationObjectHelper& widget) {
    QPDFObjectHandle ap = widget.getObjectHandle().getKey("/AP");
    if (!ap.isDictionary()) return QString();
    QPDFObjectHandle normal = ap.getKey("/N");
    if (!normal.isDictionary()) return QString();
    for (const std::string& key : normal.getKeys())
        if (key != "/Off") return QString::fromStdString(key).mid(1);
    return QString();
}

bool is_script_action(QPDFObjectHandle action) {
    return action.isDictionary() && action.getKey("/S").isNameAndEquals("/JavaScript");
}

// Additional actions (formats, keystrokes, validations, calculations) or a
// script run on activation, on `object` or the fields above it.
bool carries_scripts(QPDFObjectHandle object) {
    std::set<QPDFObjGen> seen;
    for (int depth = 0; object.isDictionary() && depth < 32; ++depth) {
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second) break;
        QPDFObjectHandle more = object.getKey("/AA");
        if (more.isDictionary() && !more.getKeys().empty()) return true;
        if (is_script_action(object.getKey("/A"))) return true;
        object = object.getKey("/Parent");
    }
    return false;
}

void read_options(QPDFFormFieldObjectHelper& field, FormField* out) {
    QPDFObjectHandle options = field.getInheritableFieldValue("/Opt");
    if (!options.isArray()) return;
    for (QPDFObjectHandle option : options.aitems()) {
        if (option.isArray() && option.getArrayNItems() >= 2) {
            out->option_values.push_back(text_of(option.getArrayItem(0)));
            out->options.push_back(text_of(option.getArrayItem(1)));
        } else {
            const QString text = text_of(option);
            out->option_values.push_back(text);
            out->options.push_back(text);
        }
    }
}

FormField field_record(QPDFFormFieldObjectHelper& field) {
    FormField out;
    out.name = QString::fromStdString(field.getFullyQualifiedName());
    out.kind = kind_of(field);
    out.flags = static_cast<quint32>(field.getFlags());
    QPDFObjectHandle tooltip = field.getInheritableFieldValue("/TU");
    if (tooltip.isString()) out.tooltip = QString::fromStdString(tooltip.getUTF8Value());
    out.font_size = size_in_appearance(QString::fromStdString(field.getDefaultAppearance()));
    const int q = field.getQuadding();
    out.alignment = q == 1   ? FieldAlignment::Centre
                    : q == 2 ? FieldAlignment::Right
                             : FieldAlignment::Left;
    QPDFObjectHandle max_length = field.getInheritableFieldValue("/MaxLen");
    if (max_length.isInteger() && max_length.getIntValue() > 0)
        out.max_length = static_cast<int>(std::min<long long>(max_length.getIntValue(), 1 << 20));
    if (out.kind == FieldKind::Combo || out.kind == FieldKind::List) read_options(field, &out);
    QPDFObjectHandle value = field.getValue();
    if (out.is_button())
        out.value = value.isName() ? text_of(value) : QString::fromLatin1(OFF_STATE);
    else if (value.isArray() && value.getArrayNItems() > 0)
        out.value = text_of(value.getArrayItem(0));  // one of several chosen: the first
    else
        out.value = text_of(value);
    return out;
}

// Widths of Helvetica's characters from the space to the tilde, in
// thousandths of the type size: for fonts that give none of their own, the
// standard fonts most forms name.
constexpr int HELVETICA_WIDTHS[] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
constexpr int DEFAULT_WIDTH = 556;

// The width of `text` (in the font's single-byte encoding) at `size`, by
// the font's own /Widths where it has them.
double text_width(const QByteArray& text, double size, QPDFObjectHandle font) {
    QPDFObjectHandle widths = font.isDictionary() ? font.getKey("/Widths") : QPDFObjectHandle();
    QPDFObjectHandle first = font.isDictionary() ? font.getKey("/FirstChar") : QPDFObjectHandle();
    const bool own = widths.isArray() && first.isInteger();
    double total = 0;
    for (const char c : text) {
        const int code = static_cast<unsigned char>(c);
        double width = DEFAULT_WIDTH;
        if (own) {
            const int at = code - static_cast<int>(first.getIntValue());
            double w = 0;
            if (at >= 0 && at < widths.getArrayNItems() &&
                widths.getArrayItem(at).getValueAsNumber(w))
                width = w;
        } else if (code >= 32 && code <= 126) {
            width = HELVETICA_WIDTHS[code - 32];
        }
        total += width * size / 1000;
    }
    return total;
}

// The font the appearance `da` names, from the appearance's resources.
QPDFObjectHandle font_named_in(const QString& da, QPDFObjectHandle resources) {
    static const QRegularExpression name(QStringLiteral("/([^\\s/]+)\\s+[0-9.]+\\s+Tf"));
    const QRegularExpressionMatch found = name.match(da);
    if (!found.hasMatch() || !resources.isDictionary()) return QPDFObjectHandle();
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return QPDFObjectHandle();
    return fonts.getKey("/" + found.captured(1).toStdString());
}

// A text field's appearance as the page shows it, which QPDF's own does
// not: the field's alignment (/Q), its lines one under another from the
// top of a multi-line box, a single line centred in its height, in the
// font and colour of the field's /DA at the size the page uses (an
// automatic size fits the box). QPDF's stream gives the font resources;
// nothing changes when it made none.
void set_text_look(QPDFAnnotationObjectHelper& widget, const FormField& field, const QString& text,
                   const std::string& default_appearance) {
    QPDFObjectHandle normal = widget.getAppearanceStream("/N");
    if (!normal.isStream()) return;
    QPDFObjectHandle box = normal.getDict().getKey("/BBox");
    if (!box.isRectangle()) return;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    QString appearance = QString::fromStdString(default_appearance);
    if (appearance.isEmpty()) return;
    const double height = r.ury - r.lly;
    const double size = shown_font_size(field, height);
    static const QRegularExpression tf(QStringLiteral("[0-9]*\\.?[0-9]+(\\s+Tf)"));
    appearance.replace(tf, QString::number(size) + QStringLiteral("\\1"));
    const QPDFObjectHandle font = font_named_in(appearance, normal.getDict().getKey("/Resources"));
    constexpr double inset = 2;
    const double leading = size * 1.15;
    // The baseline of the first line: below the top of a multi-line box, in
    // the middle of a single line (capitals stand about 0.7 of the size).
    const double first_baseline =
        field.multi_line() ? r.ury - inset - size : r.lly + (height - size * 0.7) / 2;
    std::string content = "/Tx BMC\nq\nBT\n" + appearance.toStdString() + "\n";
    const QStringList lines =
        field.multi_line() ? text.split(QLatin1Char('\n')) : QStringList{text};
    double x_before = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // The standard fonts' encoding: what it lacks shows as "?", as
        // QPDF's own appearances do.
        const QByteArray bytes = lines[i].toLatin1();
        const double room = (r.urx - r.llx) - 2 * inset;
        const double width = text_width(bytes, size, font);
        double x = r.llx + inset;
        if (field.alignment == FieldAlignment::Centre) x += std::max(0.0, (room - width) / 2);
        if (field.alignment == FieldAlignment::Right) x += std::max(0.0, room - width);
        // Each line moves from where the line before began.
        const double dx = x - x_before;
        const double dy = i == 0 ? first_baseline : -leading;
        content += QStringLiteral("%1 %2 Td ").arg(dx).arg(dy).toStdString();
        content += QPDFObjectHandle::newString(bytes.toStdString()).unparse() + " Tj\n";
        x_before = x;
    }
    content += "ET\nQ\nEMC\n";
    // A stream of its own: QPDF writes its own text into the one it made
    // as it writes the document.
    QPDF* pdf = widget.getObjectHandle().getOwningQPDF();
    if (!pdf) return;
    QPDFObjectHandle look = QPDFObjectHandle::newStream(pdf, content);
    for (const char* key : {"/Type", "/Subtype", "/BBox", "/Matrix", "/Resources"}) {
        QPDFObjectHandle value = normal.getDict().getKey(key);
        if (!value.isNull()) look.getDict().replaceKey(key, value);
    }
    QPDFObjectHandle ap = widget.getObjectHandle().getKey("/AP");
    if (ap.isDictionary()) ap.replaceKey("/N", look);
}

}  // namespace

FormInfo read_form(const QByteArray& data, const QString& password) {
    FormInfo form;
    try {
        QPDF pdf;
        qpdf_pages::open_document(pdf, data, password);
        QPDFAcroFormDocumentHelper acroform(pdf);
        if (!acroform.hasAcroForm()) return form;
        QPDFObjectHandle calculations = pdf.getRoot().getKey("/AcroForm").getKey("/CO");
        form.has_scripts = calculations.isArray() && calculations.getArrayNItems() > 0;
        // Widgets of one field (the buttons of a radio group) may come as
        // fields of their own: one record for each name.
        std::map<QString, size_t> field_index;
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (size_t p = 0; p < pages.size(); ++p) {
            const QTransform shown = qpdf_pages::to_shown(pages[p].getObjectHandle());
            int order = 0;
            for (QPDFAnnotationObjectHelper& widget :
                 acroform.getWidgetAnnotationsForPage(pages[p])) {
                QPDFFormFieldObjectHelper field = acroform.getFieldForAnnotation(widget);
                if (field.isNull()) continue;
                if (carries_scripts(widget.getObjectHandle()) ||
                    carries_scripts(field.getObjectHandle()))
                    form.has_scripts = true;
                const QString key = QString::fromStdString(field.getFullyQualifiedName());
                auto found = field_index.find(key);
                if (found == field_index.end()) {
                    found = field_index.emplace(key, form.fields.size()).first;
                    form.fields.push_back(field_record(field));
                }
                FormField& record = form.fields[found->second];
                const QPDFObjectHandle::Rectangle r = widget.getRect();
                FormWidget placed;
                placed.page = static_cast<int>(p);
                placed.rect = shown.mapRect(QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)))
                                  .normalized();
                placed.order = order++;
                if (record.is_button()) placed.on_state = on_state_of(widget);
                // A check box shows its state in its widget when its field
                // keeps no value of its own.
                if (record.kind == FieldKind::CheckBox && !field.getValue().isName()) {
                    const std::string state = widget.getAppearanceState();
                    if (!state.empty() && state != "/Off")
                        record.value = QString::fromStdString(state).mid(1);
                }
                record.widgets.push_back(placed);
            }
        }
    } catch (...) {
        return FormInfo{};
    }
    return form;
}

std::optional<QByteArray> with_form_values(const QByteArray& data, const QString& password,
                                           const std::vector<FieldValue>& values, QString* error) {
    if (values.empty()) return data;
    try {
        QPDF pdf;
        qpdf_pages::open_document(pdf, data, password);
        QPDFAcroFormDocumentHelper acroform(pdf);
        std::map<QString, QString> wanted;
        for (const FieldValue& v : values) wanted[v.name] = v.value;
        // Text the standard fonts cannot show (beyond Latin-1) shows as "?"
        // in the appearances written here: readers are asked to make their
        // own from the values then.
        bool beyond_standard_fonts = false;
        if (acroform.hasAcroForm()) {
            for (QPDFFormFieldObjectHelper& field : acroform.getFormFields()) {
                const auto it = wanted.find(QString::fromStdString(field.getFullyQualifiedName()));
                if (it == wanted.end()) continue;
                // The buttons of a radio group share the group's value: it
                // is set once, on the group.
                if (field.isRadioButton() && field.getObjectHandle().getKey("/T").isNull() &&
                    !field.getParent().isNull())
                    field = field.getParent();
                FormField record = field_record(field);
                if (!record.fillable()) continue;
                const std::string value = it->second.toStdString();
                if (record.is_button()) {
                    // QPDF sets the field's value and each widget's state.
                    field.setV(QPDFObjectHandle::newName("/" + value));
                    wanted.erase(it);
                    continue;
                }
                field.setV(value, false);
                const QString& text = it->second;
                if (!std::all_of(text.cbegin(), text.cend(),
                                 [](QChar c) { return c.unicode() <= 0xff; }))
                    beyond_standard_fonts = true;
                for (QPDFAnnotationObjectHelper& widget : acroform.getAnnotationsForField(field)) {
                    field.generateAppearance(widget);
                    if (record.kind != FieldKind::Text) continue;
                    // A password shows as stars, in every reader.
                    const QString shown = fitted_value(record, it->second);
                    set_text_look(widget, record,
                                  (record.flags & FIELD_PASSWORD)
                                      ? QString(shown.size(), QLatin1Char('*'))
                                      : shown,
                                  field.getDefaultAppearance());
                }
                wanted.erase(it);
            }
        }
        if (beyond_standard_fonts)
            pdf.getRoot()
                .getKey("/AcroForm")
                .replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
        return qpdf_pages::written(pdf);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    } catch (...) {
        if (error) *error = QStringLiteral("The form could not be written.");
    }
    return std::nullopt;
}

}  // namespace lumbrel

// The form's fields as plain records: what is read from a document, the
// rules a value follows, the order of the fields, and values written back
// into the document.

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

#ifndef POINTERHOLDER_TRANSITION
// This must be defined before any qpdf header is included. Level 4 has qpdf's headers use
// std::shared_ptr in place of PointerHolder, as the Buffer pointers below expect. The #ifndef
// leaves alone a level the build already sets.
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "forms/form_fields.h"
#include "forms/form_pdf.h"
#include "pdf_fixtures.h"

namespace lumbrel {
namespace {

// A missing name records a test failure and returns a static default field. The caller can then go
// on reading members without indexing past the end of fields.
const FormField& field(const FormInfo& form, const char* name) {
    const std::optional<int> at = form.field_named(QString::fromLatin1(name));
    EXPECT_TRUE(at.has_value()) << name;
    static const FormField none;
    return at ? form.fields[static_cast<size_t>(*at)] : none;
}

QString value_of(const FormInfo& form, const char* name) {
    return field(form, name).value;
}

// The content of the normal appearance of field `name`'s first widget in
// `pdf`; empty when there is none.
std::string appearance_of(const QByteArray& pdf_bytes, const std::string& name) {
    // Warnings are silenced so that the fixture's quirks do not clutter the test output. The field
    // is matched by its fully qualified name. Its first widget's /N stream is decoded with
    // qpdf_dl_generalized, which undoes the usual filters so that the text operators can be
    // searched as plain text.
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("filled", pdf_bytes.constData(), static_cast<size_t>(pdf_bytes.size()));
    QPDFAcroFormDocumentHelper acroform(pdf);
    for (QPDFFormFieldObjectHelper& f : acroform.getFormFields()) {
        if (f.getFullyQualifiedName() != name) continue;
        for (QPDFAnnotationObjectHelper& widget : acroform.getAnnotationsForField(f)) {
            const std::shared_ptr<Buffer> data =
                widget.getAppearanceStream("/N").getStreamData(qpdf_dl_generalized);
            return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
    }
    return std::string();
}

// Where the first line of an appearance starts, from its left edge.
double first_line_x(const std::string& content) {
    // The first number on the line holding the first " Td" is Td's x operand. If no newline comes
    // before it, rfind gives npos, and npos + 1 wraps to 0, so the whole start of the content is
    // read.
    const size_t td = content.find(" Td");
    if (td == std::string::npos) return -1;
    const size_t line = content.rfind('\n', td);
    return QString::fromStdString(content.substr(line + 1, td - line - 1))
        .split(QLatin1Char(' '))
        .value(0)
        .toDouble();
}

// The fixture has nine fields across two pages. Rects are in points from the page's top-left
// corner, so the reader must have flipped PDF's bottom-up y. "ref" is the one field that cannot be
// filled.
TEST(FormReading, ReadsEveryKindWithItsPlaceAndSettings) {
    const FormInfo form = read_form(fixtures::make_fillable_form_pdf(), QString());
    ASSERT_EQ(form.fields.size(), 9u);
    EXPECT_FALSE(form.has_scripts);
    struct Case {
        const char* name;
        FieldKind kind;
        int page;
        QRectF rect;  // points from the top-left of the page
        bool fillable;
    };
    const Case cases[] = {
        {"name", FieldKind::Text, 0, QRectF(72, 68, 300, 24), true},
        {"code", FieldKind::Text, 0, QRectF(72, 118, 128, 24), true},
        {"ref", FieldKind::Text, 0, QRectF(220, 118, 152, 24), false},
        {"notes", FieldKind::Text, 0, QRectF(72, 162, 300, 90), true},
        {"agree", FieldKind::CheckBox, 0, QRectF(72, 274, 18, 18), true},
        {"size", FieldKind::Radio, 0, QRectF(72, 314, 18, 18), true},
        {"colour", FieldKind::Combo, 0, QRectF(72, 372, 128, 20), true},
        {"fruit", FieldKind::List, 0, QRectF(220, 372, 152, 80), true},
        {"city", FieldKind::Text, 1, QRectF(72, 68, 300, 24), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormField& f = field(form, c.name);
        EXPECT_EQ(f.kind, c.kind);
        ASSERT_FALSE(f.widgets.empty());
        EXPECT_EQ(f.widgets[0].page, c.page);
        EXPECT_EQ(f.widgets[0].rect, c.rect);
        EXPECT_EQ(f.fillable(), c.fillable);
    }
    // A font size of 0, as "code" has, means the size is chosen to fit the box; see
    // shown_font_size below.
    const FormField& name = field(form, "name");
    EXPECT_EQ(name.tooltip, QStringLiteral("Your name"));
    EXPECT_EQ(name.font_size, 12);
    const FormField& code = field(form, "code");
    EXPECT_EQ(code.max_length, 5);
    EXPECT_EQ(code.alignment, FieldAlignment::Centre);
    EXPECT_EQ(code.font_size, 0);
    EXPECT_TRUE(field(form, "notes").multi_line());
    EXPECT_EQ(value_of(form, "ref"), QStringLiteral("R-1"));
    // An unticked box reads "Off". The state it shows when ticked, "Yes", is kept on its widget.
    EXPECT_EQ(value_of(form, "agree"), QStringLiteral("Off"));
    EXPECT_EQ(field(form, "agree").widgets[0].on_state, QStringLiteral("Yes"));
    // The radio group "size" is one field with two widgets, each with its own on state and place.
    const FormField& size = field(form, "size");
    ASSERT_EQ(size.widgets.size(), 2u);
    EXPECT_EQ(size.widgets[1].on_state, QStringLiteral("L"));
    EXPECT_EQ(size.widgets[1].rect, QRectF(120, 314, 18, 18));
    EXPECT_EQ(
        field(form, "colour").options,
        QStringList({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")}));
    EXPECT_EQ(value_of(form, "colour"), QStringLiteral("Red"));
    // A list keeps what it shows ("Apple") apart from the value it stores ("a").
    const FormField& fruit = field(form, "fruit");
    EXPECT_EQ(fruit.options, QStringList({QStringLiteral("Apple"), QStringLiteral("Banana")}));
    EXPECT_EQ(fruit.option_values, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

// A document without a form, or bytes that are not a PDF, give an empty FormInfo rather than a
// failure.
TEST(FormReading, FindsScriptsAndNothingInDocumentsWithoutForm) {
    EXPECT_TRUE(read_form(fixtures::make_fillable_form_pdf(true), QString()).has_scripts);
    EXPECT_TRUE(read_form(fixtures::make_pages(2), QString()).empty());
    EXPECT_TRUE(read_form(QByteArray("not a pdf"), QString()).empty());
}

// fitted_value joins the lines of a single-line field with spaces, treating "\r\n" as one break,
// and leaves a multi-line field as it is. The max_length limit counts UTF-16 units. "abcd" plus an
// emoji is six units, so cutting at five would split the emoji's surrogate pair; the whole emoji
// goes instead. A combo field has no limit here, so its text is kept whole.
TEST(FormRules, ValuesFitTheirField) {
    FormField single;
    FormField limited;
    limited.max_length = 5;
    FormField multi;
    multi.flags = FIELD_MULTI_LINE;
    FormField combo;
    combo.kind = FieldKind::Combo;
    const QString emoji = QString::fromUtf8("abcd\xF0\x9F\x98\x80");  // four letters and one emoji
    struct Case {
        const FormField* field;
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {&single, QStringLiteral("one\ntwo\r\nthree"), QStringLiteral("one two three")},
        {&multi, QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo")},
        {&limited, QStringLiteral("1234567"), QStringLiteral("12345")},
        {&limited, QStringLiteral("123"), QStringLiteral("123")},
        {&limited, emoji, QStringLiteral("abcd")},  // never half a character
        {&combo, QStringLiteral("anything at all"), QStringLiteral("anything at all")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitted_value(*c.field, c.typed), c.kept) << c.typed.toStdString();
}

// For a check box, toggled_value switches between its widget's on state and "Off". For a radio,
// clicking a widget gives that widget's on state. shows_on is true only for the widget whose on
// state equals the value.
TEST(FormRules, ButtonsToggle) {
    const FormInfo form = read_form(fixtures::make_fillable_form_pdf(), QString());
    FormField agree = field(form, "agree");
    agree.value = toggled_value(agree, 0);
    EXPECT_EQ(agree.value, QStringLiteral("Yes"));
    EXPECT_TRUE(shows_on(agree, 0, agree.value));
    agree.value = toggled_value(agree, 0);
    EXPECT_EQ(agree.value, QStringLiteral("Off"));
    EXPECT_FALSE(shows_on(agree, 0, agree.value));

    FormField size = field(form, "size");
    size.value = toggled_value(size, 1);
    EXPECT_EQ(size.value, QStringLiteral("L"));
    EXPECT_TRUE(shows_on(size, 1, size.value));
    EXPECT_FALSE(shows_on(size, 0, size.value));
    size.value = toggled_value(size, 0);
    EXPECT_EQ(size.value, QStringLiteral("S"));
    // Off again by a click on the button that is on, unless the field says no.
    EXPECT_EQ(toggled_value(size, 0), QStringLiteral("Off"));
    size.flags |= FIELD_NO_TOGGLE_TO_OFF;
    EXPECT_EQ(toggled_value(size, 0), QStringLiteral("S"));
    // A widget that does not exist changes nothing.
    EXPECT_EQ(toggled_value(size, 7), size.value);
}

// choice_value maps an index to the stored value, or to an empty string when the index is out of
// range. choice_index accepts either the stored value or the shown text, and gives nullopt when it
// is neither.
TEST(FormRules, ChoicesGiveTheirValues) {
    const FormInfo form = read_form(fixtures::make_fillable_form_pdf(), QString());
    const FormField& fruit = field(form, "fruit");
    EXPECT_EQ(choice_value(fruit, 1), QStringLiteral("b"));
    EXPECT_EQ(choice_index(fruit, QStringLiteral("b")), 1);
    EXPECT_EQ(choice_index(fruit, QStringLiteral("Apple")), 0);
    EXPECT_EQ(choice_index(fruit, QStringLiteral("Cherry")), std::nullopt);
    EXPECT_EQ(choice_value(fruit, 5), QString());
}

// Order is by page and then by the widgets' place among the page's annotations, so "size" appears
// once for each of its two widgets. next_in_order wraps at both ends. With no current widget it
// starts at the front going forward and at the back going back, and with an empty order it gives
// nullopt.
TEST(FormRules, TabOrderFollowsPagesThenAnnotationsAndWrapsRound) {
    FormInfo form = read_form(fixtures::make_fillable_form_pdf(), QString());
    // Given out of order: the order comes from the widgets, not the list.
    std::swap(form.fields.front(), form.fields.back());
    const std::vector<WidgetRef> order = tab_order(form);
    QStringList names;
    for (const WidgetRef& ref : order) names << form.fields[static_cast<size_t>(ref.field)].name;
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("name,code,notes,agree,size,size,colour,fruit,city"));
    EXPECT_EQ(next_in_order(order, order.back(), true), order.front());
    EXPECT_EQ(next_in_order(order, order.front(), false), order.back());
    EXPECT_EQ(next_in_order(order, order[1], true), order[2]);
    EXPECT_EQ(next_in_order(order, std::nullopt, true), order.front());
    EXPECT_EQ(next_in_order(order, std::nullopt, false), order.back());
    EXPECT_EQ(next_in_order({}, std::nullopt, true), std::nullopt);
}

// The size is the operand before the last "Tf", so "/F1 8 Tf /F2 10 Tf" gives 10. No "Tf", or no
// text at all, gives 0.
TEST(FormRules, TypeSizeAndPlaces) {
    struct Case {
        QString appearance;
        double size;
    };
    const Case cases[] = {
        {QStringLiteral("/Helv 12 Tf 0 g"), 12},
        {QStringLiteral("/Helv 0 Tf 0 g"), 0},
        {QStringLiteral("0 g /F1 9.5 Tf"), 9.5},
        {QStringLiteral("/F1 8 Tf /F2 10 Tf"), 10},
        {QStringLiteral("0 g"), 0},
        {QString(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(size_in_appearance(c.appearance), c.size) << c.appearance.toStdString();

    // A field's own size wins over the box height. A size of 0 grows with the box, never goes past
    // its height, and stays above 0 even for a box 1 point high.
    FormField own;
    own.font_size = 9;
    EXPECT_EQ(shown_font_size(own, 100), 9);
    FormField fits;
    const double small = shown_font_size(fits, 10);
    const double large = shown_font_size(fits, 20);
    EXPECT_LT(small, large);
    EXPECT_LE(large, 20);
    EXPECT_GT(shown_font_size(fits, 1), 0);  // never nothing, however small the box

    // The point (125, 320) lies inside the second "size" widget (x 120 to 138, y 314 to 332). The
    // same point on page 1 hits nothing, because the page is part of the lookup.
    const FormInfo form = read_form(fixtures::make_fillable_form_pdf(), QString());
    const std::optional<WidgetRef> hit = widget_at(form, 0, QPointF(125, 320));
    ASSERT_TRUE(hit);
    EXPECT_EQ(form.fields[static_cast<size_t>(hit->field)].name, QStringLiteral("size"));
    EXPECT_EQ(hit->widget, 1);
    EXPECT_EQ(widget_at(form, 1, QPointF(125, 320)), std::nullopt);
    EXPECT_EQ(widget_at(form, 0, QPointF(500, 760)), std::nullopt);
}

// The nine values cover every kind of field, one read-only field and one unknown name. Afterwards
// the form still has all nine fields, "ref" keeps "R-1", and "code", which was given no value,
// stays empty.
TEST(FormFilling, ValuesGoIntoTheDocumentAndTheFormStays) {
    const QByteArray original = fixtures::make_fillable_form_pdf();
    const std::vector<FieldValue> values = {
        {QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
        {QStringLiteral("notes"), QStringLiteral("first\nsecond")},
        {QStringLiteral("agree"), QStringLiteral("Yes")},
        {QStringLiteral("size"), QStringLiteral("L")},
        {QStringLiteral("colour"), QStringLiteral("Blue")},
        {QStringLiteral("fruit"), QStringLiteral("b")},
        {QStringLiteral("city"), QStringLiteral("Lisbon")},
        {QStringLiteral("ref"), QStringLiteral("changed")},      // read-only: stays
        {QStringLiteral("missing"), QStringLiteral("ignored")},  // no such field
    };
    QString error;
    const std::optional<QByteArray> filled = with_form_values(original, QString(), values, &error);
    ASSERT_TRUE(filled) << error.toStdString();
    const FormInfo form = read_form(*filled, QString());
    ASSERT_EQ(form.fields.size(), 9u);
    EXPECT_EQ(value_of(form, "name"), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(value_of(form, "notes"), QStringLiteral("first\nsecond"));
    EXPECT_EQ(value_of(form, "agree"), QStringLiteral("Yes"));
    EXPECT_EQ(value_of(form, "size"), QStringLiteral("L"));
    EXPECT_EQ(value_of(form, "colour"), QStringLiteral("Blue"));
    EXPECT_EQ(value_of(form, "fruit"), QStringLiteral("b"));
    EXPECT_EQ(value_of(form, "city"), QStringLiteral("Lisbon"));
    EXPECT_EQ(value_of(form, "ref"), QStringLiteral("R-1"));
    EXPECT_EQ(value_of(form, "code"), QString());
    // A multi-line value shows line by line in the field's appearance.
    const std::string content = appearance_of(*filled, "notes");
    const size_t first = content.find("(first) Tj");
    const size_t second = content.find("(second) Tj");
    ASSERT_NE(first, std::string::npos) << content;
    ASSERT_NE(second, std::string::npos) << content;
    EXPECT_LT(first, second);
    // The second line one line further down, where the first began.
    EXPECT_NE(content.find("0 -13.8 Td (second) Tj"), std::string::npos) << content;
    // Emptied again: the value goes.
    const std::optional<QByteArray> emptied = with_form_values(
        *filled, QString(),
        {{QStringLiteral("name"), QString()}, {QStringLiteral("agree"), QStringLiteral("Off")}});
    ASSERT_TRUE(emptied);
    const FormInfo again = read_form(*emptied, QString());
    EXPECT_EQ(value_of(again, "name"), QString());
    EXPECT_EQ(value_of(again, "agree"), QStringLiteral("Off"));
    EXPECT_EQ(value_of(again, "city"), QStringLiteral("Lisbon"));
}

// Every reader shows the text where the page does: by the field's
// alignment.
TEST(FormFilling, TextStandsAsTheFieldAligns) {
    // "name" is left-aligned and starts 2 points in. "code" is centred in a box 128 wide, so its
    // start is roughly (128 − text width) / 2. The bounds 50 to 64 allow for the width of "ab".
    const QByteArray original = fixtures::make_fillable_form_pdf();
    const std::optional<QByteArray> filled =
        with_form_values(original, QString(),
                         {{QStringLiteral("code"), QStringLiteral("ab")},
                          {QStringLiteral("name"), QStringLiteral("ab")}});
    ASSERT_TRUE(filled);
    const double centred = first_line_x(appearance_of(*filled, "code"));  // box 128 wide
    const double left = first_line_x(appearance_of(*filled, "name"));
    EXPECT_EQ(left, 2);
    EXPECT_GT(centred, 50);
    EXPECT_LT(centred, 64);
}

// A password field keeps its value, and shows it as stars.
TEST(FormFilling, APasswordShowsAsStars) {
    // /Ff is set to FIELD_PASSWORD on "city" directly in the document, which is then written to
    // memory and filled. The stored value stays "secret", while the appearance shows one star per
    // character: six letters give "******".
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    const QByteArray original = fixtures::make_fillable_form_pdf();
    pdf.processMemoryFile("form", original.constData(), static_cast<size_t>(original.size()));
    for (QPDFFormFieldObjectHelper& f : QPDFAcroFormDocumentHelper(pdf).getFormFields())
        if (f.getFullyQualifiedName() == "city")
            f.getObjectHandle().replaceKey("/Ff", QPDFObjectHandle::newInteger(FIELD_PASSWORD));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    const QByteArray locked(reinterpret_cast<const char*>(buffer->getBuffer()),
                            static_cast<qsizetype>(buffer->getSize()));
    const std::optional<QByteArray> filled =
        with_form_values(locked, QString(), {{QStringLiteral("city"), QStringLiteral("secret")}});
    ASSERT_TRUE(filled);
    const FormInfo form = read_form(*filled, QString());
    EXPECT_EQ(value_of(form, "city"), QStringLiteral("secret"));
    const std::string look = appearance_of(*filled, "city");
    EXPECT_EQ(look.find("secret"), std::string::npos) << look;
    EXPECT_NE(look.find("(******) Tj"), std::string::npos) << look;
}

// Text the standard fonts cannot show keeps its value, and readers are
// asked to draw the fields themselves; Latin-1 text is drawn here.
TEST(FormFilling, TextBeyondTheStandardFontsAsksReadersToDrawIt) {
    // In both cases the value is stored unchanged. Only text the standard fonts cannot draw, the
    // Greek here, sets /NeedAppearances to true in the AcroForm dictionary.
    const QByteArray original = fixtures::make_fillable_form_pdf();
    struct Case {
        const char* name;
        QString value;
        bool readers_draw;
    } cases[] = {
        {"Latin-1", QStringLiteral("Ren\u00e9e M\u00fcller"), false},
        {"Greek", QStringLiteral("\u0395\u03bb\u03ad\u03bd\u03b7"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> filled =
            with_form_values(original, QString(), {{QStringLiteral("name"), c.value}});
        ASSERT_TRUE(filled);
        EXPECT_EQ(value_of(read_form(*filled, QString()), "name"), c.value);
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("filled", filled->constData(), static_cast<size_t>(filled->size()));
        QPDFObjectHandle need = pdf.getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
        EXPECT_EQ(need.isBool() && need.getBoolValue(), c.readers_draw);
    }
}

// With no values the very same bytes come back. Bytes that cannot be read give nullopt and fill in
// the error text.
TEST(FormFilling, WithoutValuesTheBytesStayAndUnreadableBytesFail) {
    const QByteArray original = fixtures::make_fillable_form_pdf();
    EXPECT_EQ(with_form_values(original, QString(), {}), original);
    QString error;
    EXPECT_EQ(with_form_values(QByteArray("not a pdf"), QString(),
                               {{QStringLiteral("name"), QStringLiteral("x")}}, &error),
              std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace lumbrel

#include "view/page_info.h"

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "view/page_tree_check.h"

namespace lumbrel {

namespace {

// The rendering engine keeps page geometry in 32-bit floats. Everything below
// follows its arithmetic step by step so that the sizes come out bit for bit
// the same as the ones the engine reports.

// A real number as the engine reads it: digits accumulated in float, one
// fraction digit at a time with a fixed table of scales (at most eleven
// fraction digits count). This is not the correctly rounded value for every
// input, and that difference shows in the last bit of some sizes.
float engine_real(const std::string& text) {
    static constexpr float kFractionScales[] = {
        0.1f,       0.01f,       0.001f,       0.0001f,       0.00001f,      0.000001f,
        0.0000001f, 0.00000001f, 0.000000001f, 0.0000000001f, 0.00000000001f};
    constexpr size_t kScaleCount = sizeof(kFractionScales) / sizeof(kFractionScales[0]);
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };

    const size_t len = text.size();
    if (len == 0) return 0;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+') {
        ++i;
    } else if (text[0] == '-') {
        negative = true;
        ++i;
    }
    while (i < len && (text[i] == '+' || text[i] == '-')) ++i;
    float value = 0;
    while (i < len && text[i] != '.') {
        value = value * 10 + static_cast<float>(digit(text[i]));
        ++i;
    }
    if (i < len && text[i] == '.') {
        ++i;
        size_t scale = 0;
        while (i < len) {
            const float step = kFractionScales[scale] * static_cast<float>(digit(text[i]));
            value += step;
            ++scale;
            if (scale == kScaleCount) break;
            ++i;
        }
    }
    return negative ? -value : value;
}

// An integer as the engine stores it: 32 bits, zero when it does not fit,
// negative values below INT_MIN clamped.
struct EngineInteger {
    bool is_signed = false;
    std::int32_t signed_value = 0;
    std::uint32_t unsigned_value = 0;
};

EngineInteger engine_integer(long long value) {
    EngineInteger n;
    if (value >= 0) {
        n.unsigned_value = value <= std::numeric_limits<std::uint32_t>::max()
                               ? static_cast<std::uint32_t>(value)
                               : 0;
        n.signed_value = static_cast<std::int32_t>(n.unsigned_value);
        return n;
    }
    n.is_signed = true;
    n.signed_value = value < -static_cast<long long>(std::numeric_limits<std::int32_t>::max())
                         ? std::numeric_limits<std::int32_t>::min()
                         : static_cast<std::int32_t>(value);
    return n;
}

// The value of a number object as a float; anything that is not a number
// counts as 0.
float number_value(QPDFObjectHandle obj) {
    if (obj.isInteger()) {
        const EngineInteger n = engine_integer(obj.getIntValue());
        return n.is_signed ? static_cast<float>(n.signed_value)
                           : static_cast<float>(n.unsigned_value);
    }
    if (obj.isReal()) return engine_real(obj.getRealValue());
    return 0;
}

// The value of an object as an integer: numbers (reals truncated and
// saturated), booleans as 0 or 1, anything else 0.
int integer_value(QPDFObjectHandle obj) {
    if (obj.isInteger()) return engine_integer(obj.getIntValue()).signed_value;
    if (obj.isReal()) {
        const float f = engine_real(obj.getRealValue());
        if (f != f) return 0;
        if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
        if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(f);
    }
    if (obj.isBool()) return obj.getBoolValue() ? 1 : 0;
    return 0;
}

struct Box {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;

    bool empty() const { return left >= right || bottom >= top; }
    float width() const { return right - left; }
    float height() const { return top - bottom; }

    void normalize() {
        if (left > right) std::swap(left, right);
        if (bottom > top) std::swap(bottom, top);
    }

    void intersect(Box other) {
        other.normalize();
        left = std::max(left, other.left);
        bottom = std::max(bottom, other.bottom);
        right = std::min(right, other.right);
        top = std::min(top, other.top);
        if (left > right || bottom > top) *this = Box();
    }
};

// An attribute of the page, inherited through the /Parent chain when the
// page does not carry it. Stops on a loop in the chain.
QPDFObjectHandle page_attribute(QPDFObjectHandle page, const std::string& key) {
    std::set<QPDFObjGen> visited;
    QPDFObjectHandle node = page;
    // Direct dictionaries have no object number to remember; a chain of them
    // cannot loop, but bound it anyway.
    for (int depth = 0; node.isDictionary() && depth < 100000; ++depth) {
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second) break;
        QPDFObjectHandle value = node.getKey(key);
        if (!value.isNull()) return value;
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

// A page box: an array of exactly four entries, normalised; an empty box
// otherwise.
Box page_box(QPDFObjectHandle page, const std::string& key) {
    Box box;
    QPDFObjectHandle array = page_attribute(page, key);
    if (!array.isArray() || array.getArrayNItems() != 4) return box;
    box.left = number_value(array.getArrayItem(0));
    box.bottom = number_value(array.getArrayItem(1));
    box.right = number_value(array.getArrayItem(2));
    box.top = number_value(array.getArrayItem(3));
    box.normalize();
    return box;
}

// Quarter turns of the page, 0 to 3.
int page_quarter_turns(QPDFObjectHandle page) {
    QPDFObjectHandle rotate = page_attribute(page, "/Rotate");
    const int turns = rotate.isNull() ? 0 : (integer_value(rotate) / 90) % 4;
    return turns < 0 ? turns + 4 : turns;
}

}  // namespace

namespace qpdf_pages {

QSizeF shown_size(QPDFObjectHandle page) {
    Box media = page_box(page, "/MediaBox");
    if (media.empty()) media = Box{0, 0, 612, 792};
    Box shown = page_box(page, "/CropBox");
    if (shown.empty()) {
        shown = media;
    } else {
        shown.intersect(media);
    }
    float width = shown.width();
    float height = shown.height();
    const int turns = page_quarter_turns(page);
    if (turns == 1 || turns == 3) std::swap(width, height);
    return QSizeF(static_cast<double>(width), static_cast<double>(height));
}

QTransform to_shown(QPDFObjectHandle page) {
    Box media = page_box(page, "/MediaBox");
    if (media.empty()) media = Box{0, 0, 612, 792};
    Box shown = page_box(page, "/CropBox");
    if (shown.empty())
        shown = media;
    else
        shown.intersect(media);
    const double l = shown.left, b = shown.bottom, r = shown.right, t = shown.top;
    switch (page_quarter_turns(page)) {
        case 1:
            return QTransform(0, 1, 1, 0, -b, -l);
        case 2:
            return QTransform(-1, 0, 0, 1, r, -b);
        case 3:
            return QTransform(0, -1, -1, 0, t, r);
        default:
            return QTransform(1, 0, 0, -1, -l, t);
    }
}

double user_unit(QPDFObjectHandle page) {
    if (!page.isDictionary()) return 1;
    double unit = 1;
    if (!page.getKey("/UserUnit").getValueAsNumber(unit)) return 1;
    // Anything a reader cannot draw at (zero, negative, absurd) counts as 1.
    return std::isfinite(unit) && unit > 1e-3 && unit < 1e3 ? unit : 1;
}

bool has_form_fields(QPDF& pdf) {
    try {
        QPDFObjectHandle acroform = pdf.getRoot().getKey("/AcroForm");
        if (!acroform.isDictionary()) return false;
        QPDFObjectHandle fields = acroform.getKey("/Fields");
        return fields.isArray() && fields.getArrayNItems() > 0;
    } catch (...) {
        return false;
    }
}

void open_document(QPDF& pdf, const QByteArray& data, const QString& password) {
    pdf.setSuppressWarnings(true);
    const std::string pw = password.toUtf8().toStdString();
    pdf.processMemoryFile("document", data.constData(), static_cast<size_t>(data.size()),
                          pw.c_str());
}

bool encrypts_attachments_only(QPDF& pdf) noexcept {
    try {
        QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
        if (!encrypt.isDictionary()) return false;
        QPDFObjectHandle version = encrypt.getKey("/V");
        return version.isInteger() && version.getIntValue() >= 4 &&
               encrypt.getKey("/StmF").isNameAndEquals("/Identity") &&
               encrypt.getKey("/StrF").isNameAndEquals("/Identity");
    } catch (...) {
        return false;
    }
}

bool open_attachments_only_encrypted(QPDF& pdf, const QByteArray& data) {
    // QPDF checks passwords all the same: it reads the document here
    // without one, given a key that decrypts nothing of what the check
    // reads.
    try {
        pdf.setSuppressWarnings(true);
        pdf.setPasswordIsHexKey(true);
        pdf.processMemoryFile("document", data.constData(), static_cast<size_t>(data.size()),
                              "00000000000000000000000000000000");
        return encrypts_attachments_only(pdf);
    } catch (...) {
        return false;
    }
}

}  // namespace qpdf_pages

namespace {

// A widget of a field that has a value (/V, possibly inherited) but no
// appearance dictionary: a viewer has to build its look itself.
bool widget_lacks_appearance(QPDFAcroFormDocumentHelper& form, QPDFAnnotationObjectHelper& widget) {
    if (widget.getObjectHandle().getKey("/AP").isDictionary()) return false;
    QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(widget);
    if (field.isNull()) return false;
    return !field.getValue().isNull();
}

}  // namespace

std::optional<PageInfo> read_page_info(const QByteArray& data, const QString& password,
                                       QString* error) {
    DocumentCheck check = check_document(data, password);
    switch (check.verdict) {
        case DocumentCheck::Verdict::Sound:
        case DocumentCheck::Verdict::Repaired:
            return std::move(check.info);
        case DocumentCheck::Verdict::NeedsPassword:
        case DocumentCheck::Verdict::Unreadable:
            break;
    }
    if (error) *error = check.problem;
    return std::nullopt;
}

namespace qpdf_pages {

bool draw_form_fields(QPDF& pdf) {
    QPDFAcroFormDocumentHelper form(pdf);
    if (!form.hasAcroForm()) return false;
    // With /NeedAppearances qpdf rebuilds every text and choice field and
    // clears the flag.
    form.generateAppearancesIfNeeded();
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // Without it, filled-in widgets lacking an appearance stream are
    // still blank: build those alone, leaving the others as they are.
    for (QPDFPageObjectHelper& page : pages) {
        for (QPDFAnnotationObjectHelper& widget : form.getWidgetAnnotationsForPage(page)) {
            if (!widget_lacks_appearance(form, widget)) continue;
            QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(widget);
            const std::string type = field.getFieldType();
            if (type == "/Tx" || type == "/Ch") field.generateAppearance(widget);
        }
    }
    // The rendering engine draws annotations but never widgets, whatever
    // their appearance streams: draw them into the page content.
    QPDFPageDocumentHelper(pdf).flattenAnnotations();
    return true;
}

QByteArray written(QPDF& pdf) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      static_cast<qsizetype>(buffer->getSize()));
}

}  // namespace qpdf_pages

std::optional<QByteArray> with_form_fields_drawn(const QByteArray& data, const QString& password) {
    try {
        QPDF pdf;
        qpdf_pages::open_document(pdf, data, password);
        if (!qpdf_pages::draw_form_fields(pdf)) return data;
        return qpdf_pages::written(pdf);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace lumbrel

/*
 * Converts the mark-kind, tool and handle enumerators to their stored names and back. KIND_NAMES
 * names the mark kinds, and SHAPE_TOOL_KINDS pairs each shape tool with the kind it places. A
 * shape tool therefore shares its name with its kind, while Text, Date and Ink tools are matched
 * by hand. The shape predicates and the shape/tool mappings all read SHAPE_TOOL_KINDS.
 */
#include "markup/kinds.h"

#include <array>
#include <utility>

namespace lumbrel {

namespace {

// Other has no row, so it gets the empty name and serves as the result for any unlisted name.
constexpr std::array<std::pair<MarkKind, const char*>, 10> KIND_NAMES = {{
    {MarkKind::Text, "text"},
    {MarkKind::Ink, "ink"},
    {MarkKind::Rect, "rect"},
    {MarkKind::Ellipse, "ellipse"},
    {MarkKind::Line, "line"},
    {MarkKind::Arrow, "arrow"},
    {MarkKind::Check, "check"},
    {MarkKind::Cross, "cross"},
    {MarkKind::Star, "star"},
    {MarkKind::Highlight, "highlight"},
}};

// Text, Date and Ink have no row, so shape_of gives none for them, and the kinds Text and Ink are
// not shapes.
constexpr std::array<std::pair<Tool, MarkKind>, 8> SHAPE_TOOL_KINDS = {{
    {Tool::Rect, MarkKind::Rect},
    {Tool::Ellipse, MarkKind::Ellipse},
    {Tool::Line, MarkKind::Line},
    {Tool::Arrow, MarkKind::Arrow},
    {Tool::Check, MarkKind::Check},
    {Tool::Cross, MarkKind::Cross},
    {Tool::Star, MarkKind::Star},
    {Tool::Highlight, MarkKind::Highlight},
}};

}  // namespace

QString to_string(MarkKind kind) {
    for (const auto& [k, name] : KIND_NAMES)
        if (k == kind) return QString::fromLatin1(name);
    return QString();
}

MarkKind mark_kind_from_string(const QString& name) {
    for (const auto& [k, known] : KIND_NAMES)
        if (name == QLatin1String(known)) return k;
    // An empty or unknown name, including "date", reads as Other.
    return MarkKind::Other;
}

QString to_string(Tool tool) {
    switch (tool) {
        case Tool::Text:
            return QStringLiteral("text");
        case Tool::Date:
            return QStringLiteral("date");
        case Tool::Ink:
            return QStringLiteral("ink");
        default:
            // Every tool not handled above has a row in SHAPE_TOOL_KINDS, so the dereference finds
            // a kind.
            return to_string(*shape_of(tool));
    }
}

std::optional<Tool> tool_from_string(const QString& name) {
    if (name == QLatin1String("text")) return Tool::Text;
    if (name == QLatin1String("date")) return Tool::Date;
    if (name == QLatin1String("ink")) return Tool::Ink;
    // An unknown name becomes Other, which has no tool, so the result is none.
    return tool_for_shape(mark_kind_from_string(name));
}

QString to_string(HandleKind kind) {
    switch (kind) {
        case HandleKind::Width:
            return QStringLiteral("width");
        case HandleKind::Size:
            return QStringLiteral("size");
        case HandleKind::Wide:
            return QStringLiteral("wide");
        case HandleKind::Box:
            return QStringLiteral("box");
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

bool is_shape_kind(MarkKind kind) {
    return tool_for_shape(kind).has_value();
}

bool is_line_kind(MarkKind kind) {
    return kind == MarkKind::Line || kind == MarkKind::Arrow;
}

std::optional<MarkKind> shape_of(Tool tool) {
    for (const auto& [t, kind] : SHAPE_TOOL_KINDS)
        if (t == tool) return kind;
    return std::nullopt;
}

std::optional<Tool> tool_for_shape(MarkKind kind) {
    for (const auto& [tool, k] : SHAPE_TOOL_KINDS)
        if (k == kind) return tool;
    return std::nullopt;
}

}  // namespace lumbrel

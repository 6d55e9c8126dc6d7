// The names of the mark-up kinds and tools where they are stored or listed,
// and how tools and shapes pair up.

#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "markup/constants.h"
#include "markup/kinds.h"
#include "markup/markup_record.h"

namespace lumbrel {
namespace {

// Each kind is checked three ways: its stored name, reading that name back to the same kind, and
// its label. The label can differ from the name, as Check is stored as "check" but shown as
// "Tick".
TEST(MarkKinds, EveryKindHasOneNameThatReadsBack) {
    const struct {
        MarkKind kind;
        const char* name;
        const char* label;
    } cases[] = {
        {MarkKind::Text, "text", "Note"},   {MarkKind::Ink, "ink", "Signature"},
        {MarkKind::Rect, "rect", "Box"},    {MarkKind::Ellipse, "ellipse", "Circle"},
        {MarkKind::Line, "line", "Line"},   {MarkKind::Arrow, "arrow", "Arrow"},
        {MarkKind::Check, "check", "Tick"}, {MarkKind::Cross, "cross", "Cross"},
        {MarkKind::Star, "star", "Star"},   {MarkKind::Highlight, "highlight", "Highlighter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_string(c.kind), QString::fromLatin1(c.name));
        // Reading each name back to its own kind also shows that no two of these kinds share a
        // name.
        EXPECT_EQ(mark_kind_from_string(QString::fromLatin1(c.name)), c.kind);
        EXPECT_EQ(kind_label(c.kind), QString::fromLatin1(c.label));
    }
}

// A kind nobody knows stays a mark: drawn as a star, called "Mark".
TEST(MarkKinds, UnknownNamesReadAsOther) {
    // Matching is exact. "Text" with a capital, " rect" with a leading space and the empty string
    // all read as Other. So does "date", though Tool::Date goes by that name.
    for (const char* name : {"", "Text", "stamp", " rect", "date"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mark_kind_from_string(QString::fromLatin1(name)), MarkKind::Other);
    }
    // Other has no stored name, so to_string gives an empty string instead of a name that would
    // read back.
    EXPECT_EQ(to_string(MarkKind::Other), QString());
    EXPECT_EQ(kind_label(MarkKind::Other), QStringLiteral("Mark"));
    EXPECT_FALSE(is_shape_kind(MarkKind::Other));
    // A record of kind Other is not a shape, yet it still counts as a mark.
    EXPECT_TRUE(counts_as_mark(MarkupRecord{MarkKind::Other}));
}

TEST(Tools, NamesReadBackAndOthersReadAsNone) {
    const struct {
        Tool tool;
        const char* name;
        std::optional<MarkKind> shape;
    } cases[] = {
        {Tool::Text, "text", std::nullopt},
        {Tool::Date, "date", std::nullopt},
        {Tool::Ink, "ink", std::nullopt},
        {Tool::Rect, "rect", MarkKind::Rect},
        {Tool::Ellipse, "ellipse", MarkKind::Ellipse},
        {Tool::Line, "line", MarkKind::Line},
        {Tool::Arrow, "arrow", MarkKind::Arrow},
        {Tool::Check, "check", MarkKind::Check},
        {Tool::Cross, "cross", MarkKind::Cross},
        {Tool::Star, "star", MarkKind::Star},
        {Tool::Highlight, "highlight", MarkKind::Highlight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_string(c.tool), QString::fromLatin1(c.name));
        EXPECT_EQ(tool_from_string(QString::fromLatin1(c.name)), c.tool);
        EXPECT_EQ(shape_of(c.tool), c.shape);
        // The pairing runs both ways for every tool that makes a shape: shape_of(Tool::Rect) is
        // MarkKind::Rect, and tool_for_shape(MarkKind::Rect) is Tool::Rect.
        if (c.shape) EXPECT_EQ(tool_for_shape(*c.shape), c.tool);
    }
    for (const char* name : {"", "shape", "Ink", "stamp"})
        EXPECT_EQ(tool_from_string(QString::fromLatin1(name)), std::nullopt) << name;
    // Text and Ink have tools, but those tools make no shape, so no kind leads back to them.
    EXPECT_EQ(tool_for_shape(MarkKind::Text), std::nullopt);
    EXPECT_EQ(tool_for_shape(MarkKind::Ink), std::nullopt);
    EXPECT_EQ(tool_for_shape(MarkKind::Other), std::nullopt);
}

// The shape menu lists every shape kind once, and nothing else.
TEST(Tools, TheShapeMenuCoversTheShapeKinds) {
    // ASSERT stops the test before the loop if the sizes differ, because the loop indexes both
    // arrays with the same position.
    ASSERT_EQ(SHAPE_TOOLS.size(), SHAPE_KINDS.size());
    for (size_t i = 0; i < SHAPE_TOOLS.size(); ++i) {
        // The two lists must also be in the same order, not just hold the same kinds.
        EXPECT_EQ(SHAPE_TOOLS[i].kind, SHAPE_KINDS[i]);
        EXPECT_TRUE(is_shape_kind(SHAPE_KINDS[i]));
        EXPECT_TRUE(tool_for_shape(SHAPE_KINDS[i]).has_value());
    }
    // Of the kinds tried here, only Line and Arrow are line kinds.
    EXPECT_TRUE(is_line_kind(MarkKind::Line) && is_line_kind(MarkKind::Arrow));
    EXPECT_FALSE(is_line_kind(MarkKind::Rect) || is_line_kind(MarkKind::Other));
}

}  // namespace
}  // namespace lumbrel

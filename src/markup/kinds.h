#pragma once
// The kinds of mark-up, the tools that make them, the handles that size a
// selected mark and the roles of the items drawn for them. Names in text
// are for whatever stores or lists them; the program itself works with the
// enumerators.

#include <QString>
#include <optional>

namespace lumbrel {

// What a record draws. `Other` stands for a kind nobody knows: it is drawn
// as a star and called "Mark".
enum class MarkKind { Text, Ink, Rect, Ellipse, Line, Arrow, Check, Cross, Star, Highlight, Other };

// What a press on the page makes while the tool is armed. The shape tools
// make the shape of the same name; Date makes a note of today's date.
enum class Tool { Text, Date, Ink, Rect, Ellipse, Line, Arrow, Check, Cross, Star, Highlight };

// The handles of a selected mark: a note's wrapping width and type size,
// a shape's width alone, and a shape's far corner (a line's end).
enum class HandleKind { Width, Size, Wide, Box };

// What an item on the page canvas stands for: part of a mark, or a handle.
enum class ItemRole { Mark, Handle };

// The stored names: "text", "ink", "rect", "ellipse", "line", "arrow",
// "check", "cross", "star", "highlight". `Other` has the empty name; any
// name not listed reads as `Other`.
QString to_string(MarkKind kind);
MarkKind mark_kind_from_string(const QString& name);

// "text", "date", "ink" and the shape names; none for any other name.
QString to_string(Tool tool);
std::optional<Tool> tool_from_string(const QString& name);

// "width", "size", "wide", "box".
QString to_string(HandleKind kind);

// True for the eight kinds of the shape menu.
bool is_shape_kind(MarkKind kind);
bool is_line_kind(MarkKind kind);  // a line or an arrow: a start and an end, no box

// The shape a tool places; none for Text, Date and Ink.
std::optional<MarkKind> shape_of(Tool tool);
// The tool that places a shape kind; none for the kinds that are no shape.
std::optional<Tool> tool_for_shape(MarkKind kind);

}  // namespace lumbrel

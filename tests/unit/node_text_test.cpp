// A page-tree node read from its text with /Kids cut to its first entry:
// the rest of the dictionary comes through as written, whatever strings,
// comments and nesting it holds, and text that is not the node is refused.
#include "view/node_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

TEST(NodeText, CutsKidsToTheFirstEntryAndKeepsTheRest) {
    const std::string deep =
        "12 0 obj << /A " + std::string(40, '[') + std::string(40, ']') + " >>";
    const Case cases[] = {
        {"plain", "12 0 obj\n<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>\nendobj",
         "<</Type /Pages /Kids [4 0 R] /Count 3 >>"},
        {"no spaces", "12 0 obj<</Type/Pages/Count 2/Kids[4 0 R 5 0 R]>>endobj",
         "<</Type /Pages /Count 2 /Kids [4 0 R] >>"},
        {"empty kids", "12 0 obj << /Kids [ ] /Count 0 >>", "<</Kids [] /Count 0 >>"},
        {"kids by reference", "12 0 obj << /Kids 7 0 R >>", "<</Kids 7 0 R >>"},
        {"strings, comments and nesting around the kids",
         "12 0 obj << /T (a >> ] /Kids [9 0 R] \\) (nested) end) % /Kids [8 0 R]\n"
         "/H <3E3E5D> /Resources << /Font << /F1 3 0 R >> /ProcSet [/PDF [/Text]] >> "
         "/Kids [ % first\n 4 0 R 5 0 R ] /MediaBox [0 0 612 792] >>",
         "<</T (a >> ] /Kids [9 0 R] \\) (nested) end) /H <3E3E5D> "
         "/Resources << /Font << /F1 3 0 R >> /ProcSet [/PDF [/Text]] >> /Kids [4 0 R] "
         "/MediaBox [0 0 612 792] >>"},
        {"another object", "13 0 obj << /Kids [4 0 R] >>", std::nullopt},
        {"another generation", "12 1 obj << /Kids [4 0 R] >>", std::nullopt},
        {"not a dictionary", "12 0 obj [4 0 R] endobj", std::nullopt},
        {"cut off", "12 0 obj << /Kids [4 0 R 5 0", std::nullopt},
        {"a string never closed", "12 0 obj << /T (open >>", std::nullopt},
        {"a key that is not a name", "12 0 obj << 5 /Kids >>", std::nullopt},
        {"nested too deep", deep, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumbrel::node_with_first_kid(c.text, 12, 0), c.expected) << c.name;
    }
}

}  // namespace

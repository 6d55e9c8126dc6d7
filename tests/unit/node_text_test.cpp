// Objects read from their text: a page-tree node with /Kids cut to its
// first entry (the rest of the dictionary comes through as written,
// whatever strings, comments and nesting it holds), an object's value, a
// dictionary's entry, and the references a value holds; text that is not
// what is asked for is refused.
#include "view/node_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

TEST(NodeText, CutsKidsToTheFirstEntryAndKeepsTheRest) {
    // Forty arrays nested inside each other are more than node_with_first_kid accepts, so the text
    // is refused.
    const std::string deep =
        "12 0 obj << /A " + std::string(40, '[') + std::string(40, ']') + " >>";
    // The output is written out again, not cut from the input. "<<" is joined to the first key,
    // tokens are parted by single spaces and comments are dropped, but strings, including hex
    // strings, stay as written. Only the top-level /Kids is cut; the /Kids inside a string or a
    // comment is left alone.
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
        // The object header must name object 12 in generation 0; any other number or generation is
        // refused.
        EXPECT_EQ(lumbrel::node_with_first_kid(c.text, 12, 0), c.expected) << c.name;
    }
}

struct ReferencesCase {
    const char* name;
    std::string value;
    std::optional<std::vector<lumbrel::ObjectReference>> expected;
};

// Every reference is found, at any depth, but not in strings, comments,
// names or the values of the keys left out; a value that does not read
// gives none.
TEST(NodeText, FindsTheReferencesOfAValue) {
    using lumbrel::ObjectReference;
    // Values under these keys are passed over, so the page's /Parent 2 0 R and the 10 0 R in /Dest
    // are not reported.
    const std::vector<std::string_view> skipped = {"/Parent", "/Dest"};
    // References come in reading order, and their generation is kept, so 7 1 R gives {7, 1}. In
    // "[1 2 3 0 R 4 5]" only the two numbers right before R form a reference. A value that does
    // not read gives nullopt, which differs from an empty list.
    const ReferencesCase cases[] = {
        {"page",
         "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] "
         "/Resources << /Font << /F1 6 0 R >> /XObject << /Im 7 1 R >> >> >>",
         std::vector<ObjectReference>{{4, 0}, {5, 0}, {6, 0}, {7, 1}}},
        {"not in strings, comments, names or skipped keys",
         "<< /T (8 0 R) /H <3820302052> % 9 0 R\n /N /R /Dest [10 0 R /Fit] /K 11 0 R >>",
         std::vector<ObjectReference>{{11, 0}}},
        {"numbers that are not references", "[1 2 3 0 R 4 5]",
         std::vector<ObjectReference>{{3, 0}}},
        {"a bare reference", "12 0 R", std::vector<ObjectReference>{{12, 0}}},
        {"none", "<< /Length 42 >>", std::vector<ObjectReference>{}},
        {"cut off", "<< /A [1 0 R", std::nullopt},
        {"a key that is not a name", "<< 5 0 R >>", std::nullopt},
    };
    for (const ReferencesCase& c : cases) {
        EXPECT_EQ(lumbrel::references_in(c.value, skipped), c.expected) << c.name;
    }
}

TEST(NodeText, ReadsValuesEntriesAndReferences) {
    using lumbrel::ObjectReference;
    // An object's value: a stream's is its dictionary.
    EXPECT_EQ(lumbrel::object_value("7 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream", 7, 0),
              std::optional<std::string_view>("<< /Length 3 >>"));
    EXPECT_EQ(lumbrel::object_value("7 0 obj 12 0 R endobj", 7, 0),
              std::optional<std::string_view>("12 0 R"));
    EXPECT_FALSE(lumbrel::object_value("7 0 objx << >>", 7, 0));
    EXPECT_FALSE(lumbrel::object_value("7 0 obj << /A (open >>", 7, 0));

    const std::string_view dictionary = "<< /Root 1 0 R /Size 12 /ID [<AB> <CD>] >>";
    // The entry is the raw text of a top-level key's value, with a whole array kept as one. A
    // missing key, or text that is not a dictionary, gives nothing.
    EXPECT_EQ(lumbrel::dictionary_entry(dictionary, "/Root"),
              std::optional<std::string_view>("1 0 R"));
    EXPECT_EQ(lumbrel::dictionary_entry(dictionary, "/ID"),
              std::optional<std::string_view>("[<AB> <CD>]"));
    EXPECT_FALSE(lumbrel::dictionary_entry(dictionary, "/Prev"));
    EXPECT_FALSE(lumbrel::dictionary_entry("[/Root 1 0 R]", "/Root"));

    // Spaces around the reference are allowed. Object number 0, negative numbers, extra tokens and
    // a reference inside a string are not references.
    EXPECT_EQ(lumbrel::reference_of(" 3 2 R "), std::optional<ObjectReference>({3, 2}));
    for (const char* not_one : {"3 2", "3 R", "/R", "0 0 R", "-3 0 R", "3 0 R 4", "(3 0 R)"})
        EXPECT_FALSE(lumbrel::reference_of(not_one)) << not_one;
    // Leading spaces and comments are skipped, and only the first whole value is returned.
    EXPECT_EQ(lumbrel::first_value("  % note\n[1 2] 3"), std::optional<std::string_view>("[1 2]"));
}

}  // namespace

// The command line: which file opens, what is ignored, and the replies that
// end the program before its window opens.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/constants.h"

namespace {

using lumbrel::CommandAction;
using lumbrel::CommandLine;
using lumbrel::parse_command_line;
using lumbrel::reply_to;

// Turns the raw UTF-8 strings into the QStringList that parse_command_line takes. The expected
// ignored list goes through it too, so both sides compare as QStringList. An empty vector gives an
// empty list.
QStringList list(const std::vector<const char*>& arguments) {
    QStringList out;
    for (const char* argument : arguments) out.append(QString::fromUtf8(argument));
    return out;
}

// One row of the table: the arguments after the program name, and everything the parse and its
// reply must produce from them.
struct Case {
    const char* name;
    std::vector<const char*> arguments;
    CommandAction action;
    // Empty when no file is named, even when the first argument is "" and so holds the first
    // place, which leaves a following file ignored.
    std::optional<QString> path;
    // The file arguments after the first, in order. Each one gets its own line on standard error.
    std::vector<const char*> ignored;
    int exit_code;    // -1: the window opens
    const char* err;  // standard error, exactly
};

class CommandLineTable : public ::testing::TestWithParam<Case> {};

// reply_to is given exactly the CommandLine the parse returned, so a case fails if either the
// parse or the reply strays.
TEST_P(CommandLineTable, ChoosesTheFileAndTheReply) {
    const Case& c = GetParam();
    const CommandLine line = parse_command_line(list(c.arguments));
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.ignored, list(c.ignored));
    const lumbrel::CommandReply reply = reply_to(line);
    // A reply without an exit code means the program goes on to open its window. value_or(-1) maps
    // that to the table's -1, so one column covers both outcomes.
    EXPECT_EQ(reply.exit_code.value_or(-1), c.exit_code);
    // Compared byte for byte, so the wording, the quotes and each line's trailing newline all
    // count.
    EXPECT_EQ(reply.err.toStdString(), c.err);
}

// Cases that expect the first file compare against this value, so their argument text must match
// it exactly.
const QString REPORT = QStringLiteral("/home/ann/report.pdf");

// Help wins over version and over unknown options wherever it stands, and keeps a file already
// given. An unknown option still records the file, names only the first unknown option and exits
// with 2. After "--", "--help" is read as a path. The last argument names each test after its
// case, so names use underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTable,
    ::testing::Values(
        Case{"nothing", {}, CommandAction::open_window, std::nullopt, {}, -1, ""},
        Case{"one_file", {"/home/ann/report.pdf"}, CommandAction::open_window, REPORT, {}, -1, ""},
        Case{"an_empty_argument_is_no_file",
             {""},
             CommandAction::open_window,
             std::nullopt,
             {},
             -1,
             ""},
        Case{"a_missing_file_still_opens_the_window",
             {"/no/such.pdf"},
             CommandAction::open_window,
             QStringLiteral("/no/such.pdf"),
             {},
             -1,
             ""},
        Case{"a_second_file_is_ignored_aloud",
             {"/home/ann/report.pdf", "b.pdf"},
             CommandAction::open_window,
             REPORT,
             {"b.pdf"},
             -1,
             "lumbrel: one file opens at a time; ignoring 'b.pdf'\n"},
        Case{"every_further_file_is_named",
             {"/home/ann/report.pdf", "b.pdf", "c d.pdf"},
             CommandAction::open_window,
             REPORT,
             {"b.pdf", "c d.pdf"},
             -1,
             "lumbrel: one file opens at a time; ignoring 'b.pdf'\n"
             "lumbrel: one file opens at a time; ignoring 'c d.pdf'\n"},
        Case{"an_empty_first_argument_still_takes_the_first_place",
             {"", "b.pdf"},
             CommandAction::open_window,
             std::nullopt,
             {"b.pdf"},
             -1,
             "lumbrel: one file opens at a time; ignoring 'b.pdf'\n"},
        Case{"a_lone_dash_is_a_file",
             {"-"},
             CommandAction::open_window,
             QStringLiteral("-"),
             {},
             -1,
             ""},
        Case{"after_two_dashes_a_dash_starts_a_file",
             {"--", "--help"},
             CommandAction::open_window,
             QStringLiteral("--help"),
             {},
             -1,
             ""},
        Case{"help", {"--help"}, CommandAction::show_help, std::nullopt, {}, 0, ""},
        Case{"short_help", {"-h"}, CommandAction::show_help, std::nullopt, {}, 0, ""},
        Case{"help_after_a_file",
             {"/home/ann/report.pdf", "--help"},
             CommandAction::show_help,
             REPORT,
             {},
             0,
             ""},
        Case{"help_wins_over_version",
             {"--version", "--help"},
             CommandAction::show_help,
             std::nullopt,
             {},
             0,
             ""},
        Case{"help_wins_over_an_unknown_option",
             {"--frobnicate", "-h"},
             CommandAction::show_help,
             std::nullopt,
             {},
             0,
             ""},
        Case{"version", {"--version"}, CommandAction::show_version, std::nullopt, {}, 0, ""},
        Case{"unknown_option",
             {"--frobnicate", "/home/ann/report.pdf"},
             CommandAction::usage_error,
             REPORT,
             {},
             2,
             "lumbrel: unknown option '--frobnicate'\n"
             "Try 'lumbrel --help' for more information.\n"},
        Case{"the_first_unknown_option_is_named",
             {"-x", "--y"},
             CommandAction::usage_error,
             std::nullopt,
             {},
             2,
             "lumbrel: unknown option '-x'\nTry 'lumbrel --help' for more information.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Built from APP_NAME and APP_VERSION, so the check holds whatever those constants say; nothing
// goes to standard error.
TEST(CommandLineReplies, VersionNamesTheProgramAndItsVersion) {
    const lumbrel::CommandReply reply = reply_to(parse_command_line(list({"--version"})));
    EXPECT_EQ(reply.out.toStdString(),
              std::string(lumbrel::APP_NAME) + " " + lumbrel::APP_VERSION + "\n");
    EXPECT_TRUE(reply.err.isEmpty());
}

TEST(CommandLineReplies, HelpShowsUsageAndEveryOption) {
    const lumbrel::CommandReply reply = reply_to(parse_command_line(list({"--help"})));
    EXPECT_TRUE(reply.out.startsWith(QStringLiteral("Usage: lumbrel [FILE.pdf]\n")));
    // "--  " with its two spaces looks for the end-of-options entry as an option column of its
    // own, since a bare "--" would also match inside "--help" or "--version".
    for (const char* option : {"-h, --help", "--version", "--  "}) {
        EXPECT_TRUE(reply.out.contains(QString::fromLatin1(option))) << option;
    }
    EXPECT_TRUE(reply.err.isEmpty());
}

}  // namespace

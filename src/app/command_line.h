#pragma once
// The program's command line: one optional PDF to open, and the two
// questions every program answers (--help, --version). Pure: main prints
// the reply and exits with its code, or opens the window.
//
// Rules:
//   - the first file named is the one to open; an empty one counts as none;
//     every further file is ignored, with a line on standard error;
//   - "--" ends the options: what follows are files, even when they start
//     with a dash;
//   - --help (-h) and --version answer on standard output and exit 0,
//     wherever they stand, --help first;
//   - any other option is a usage error: a line on standard error, exit 2;
//   - a file that cannot be opened is no error here: the window opens and
//     says why.

#include <QString>
#include <QStringList>
#include <optional>

namespace lumbrel {

// The exit code of a command line the program does not understand.
inline constexpr int EXIT_USAGE = 2;

enum class CommandAction { open_window, show_help, show_version, usage_error };

struct CommandLine {
    CommandAction action = CommandAction::open_window;
    std::optional<QString> path;  // the file to open; none: the open dialog follows
    QStringList ignored;          // further files, not opened
    QString bad_option;           // usage_error: the option not understood
};

// `arguments` without the program's own name.
CommandLine parse_command_line(const QStringList& arguments);

// What the program prints before it opens its window, or instead of it.
struct CommandReply {
    QString out;                   // for standard output
    QString err;                   // for standard error
    std::optional<int> exit_code;  // none: go on and open the window
};

CommandReply reply_to(const CommandLine& line);

}  // namespace lumbrel

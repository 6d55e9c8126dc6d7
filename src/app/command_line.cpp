/*
 * Turns the argument list into a CommandLine, and that into a CommandReply, without printing
 * anything itself. parse_command_line walks the arguments once, noting the flags, the first file
 * and any later files. It picks the action only after the walk, so --help wins over --version, and
 * --version wins over an unknown option, whatever their order. reply_to turns the action into text
 * for standard output or standard error plus an exit code. For open_window it leaves the code
 * empty, so the caller goes on to open the window.
 */
#include "app/command_line.h"

#include "app/constants.h"

namespace lumbrel {

namespace {

constexpr const char* PROGRAM = "lumbrel";

// A lone "-" is not longer than one character, so it is treated as a file rather than an option.
bool is_option(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

QString usage_text() {
    return QStringLiteral(
               "Usage: %1 [FILE.pdf]\n"
               "%2: read, mark up, file and print PDF documents.\n"
               "\n"
               "Opens FILE.pdf, or offers the open dialog when no file is given.\n"
               "One file opens at a time: further files are ignored.\n"
               "\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n"
               "  --             the next argument is a file, even if it starts with '-'\n")
        .arg(QLatin1String(PROGRAM), QLatin1String(APP_NAME));
}

}  // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    CommandLine line;
    bool help = false;
    bool version = false;
    bool options_ended = false;
    bool file_named = false;
    for (const QString& argument : arguments) {
        // Once "--" has been seen, every later argument, dashes included, goes to the file branch
        // below.
        if (!options_ended && is_option(argument)) {
            if (argument == QLatin1String("--")) {
                options_ended = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                help = true;
            } else if (argument == QLatin1String("--version")) {
                version = true;
            } else if (line.bad_option.isEmpty()) {
                line.bad_option = argument;
            }
            continue;
        }
        // The first non-option argument takes the file slot even when it is empty. With ""
        // followed by "a.pdf", path stays unset and "a.pdf" goes to ignored.
        if (!file_named) {
            file_named = true;
            if (!argument.isEmpty()) line.path = argument;
        } else {
            line.ignored.append(argument);
        }
    }
    if (help) {
        line.action = CommandAction::show_help;
    } else if (version) {
        line.action = CommandAction::show_version;
    } else if (!line.bad_option.isEmpty()) {
        line.action = CommandAction::usage_error;
    }
    return line;
}

CommandReply reply_to(const CommandLine& line) {
    CommandReply reply;
    switch (line.action) {
        case CommandAction::show_help:
            reply.out = usage_text();
            reply.exit_code = 0;
            break;
        case CommandAction::show_version:
            reply.out =
                QStringLiteral("%1 %2\n").arg(QLatin1String(APP_NAME), QLatin1String(APP_VERSION));
            reply.exit_code = 0;
            break;
        case CommandAction::usage_error:
            reply.err = QStringLiteral(
                            "%1: unknown option '%2'\nTry '%1 --help' for more "
                            "information.\n")
                            .arg(QLatin1String(PROGRAM), line.bad_option);
            reply.exit_code = EXIT_USAGE;
            break;
        // No exit code is set, so the caller opens the window; ignored files only produce warnings
        // on standard error.
        case CommandAction::open_window:
            for (const QString& file : line.ignored) {
                reply.err += QStringLiteral("%1: one file opens at a time; ignoring '%2'\n")
                                 .arg(QLatin1String(PROGRAM), file);
            }
            break;
    }
    return reply;
}

}  // namespace lumbrel

/*
 * Builds the text of this program's desktop entry, with the program file quoted and escaped for
 * its Exec line.
 */
#include "notices/desktop_entry.h"

namespace lumbrel {

// Example: "/opt/My App/run" holds a space and becomes "/opt/My App/run" in double quotes; a plain
// path stays as it is, and an empty argument becomes a pair of quotes.
QString desktop_exec_argument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        if (reserved.contains(c)) quote = true;
    QString out;
    if (quote) {
        out += QLatin1Char('"');
        for (const QChar c : argument) {
            // Inside quotes these four take a backslash.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    } else {
        out = argument;
    }
    // The entry's string rules read a backslash as an escape of its own.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // "%" is doubled so the desktop does not read it as a field code like %f.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return out;
}

QString desktop_entry_text(const QString& program) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Corvantle Lumbrel\n"
               "Comment=Read, mark up and file PDF documents\n"
               "Exec=%1 %f\n"
               "Icon=corvantle-lumbrel\n"
               "Terminal=false\n"
               "MimeType=application/pdf;\n"
               "Categories=Office;Viewer;\n")
        .arg(desktop_exec_argument(program));
}

}  // namespace lumbrel

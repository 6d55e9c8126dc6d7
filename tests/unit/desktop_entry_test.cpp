/*
 * Checks the text of a desktop launcher entry: how a single Exec argument is quoted and escaped,
 * and that a full entry names the application, runs the given path with a file placeholder and
 * claims PDF files.
 */
#include "notices/desktop_entry.h"

#include <gtest/gtest.h>
#include <QStringList>

using namespace lumbrel;

TEST(DesktopEntry, ExecArgumentsAreQuotedWhereTheRulesAsk) {
    struct Case {
        const char* argument;
        const char* written;  // as it stands in the file
    };
    // The written column is the C++ literal of the file text. A $ ends up behind two backslashes
    // inside quotes, a % is only doubled, and an empty argument becomes a pair of quotes.
    const Case cases[] = {
        {"/usr/bin/lumbrel", "/usr/bin/lumbrel"},
        {"/home/ann/My Apps/lumbrel", "\"/home/ann/My Apps/lumbrel\""},
        {"/opt/a$b/lumbrel", "\"/opt/a\\\\$b/lumbrel\""},
        {"/opt/say \"hi\"/lumbrel", "\"/opt/say \\\\\"hi\\\\\"/lumbrel\""},
        {"/opt/100%/lumbrel", "/opt/100%%/lumbrel"},
        {"/opt/back\\slash/lumbrel", "\"/opt/back\\\\\\\\slash/lumbrel\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        // Names a failing case by its input, since all cases share one loop.
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(desktop_exec_argument(QString::fromUtf8(c.argument)),
                  QString::fromUtf8(c.written));
    }
}

TEST(DesktopEntry, NamesTheProgramAndWhatItOpens) {
    // The space in the path forces quoting on the Exec line.
    const QString text = desktop_entry_text(QStringLiteral("/home/ann/lumbrel build/lumbrel"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    for (const char* line :
         {"Type=Application", "Name=Corvantle Lumbrel",
          "Exec=\"/home/ann/lumbrel build/lumbrel\" %f", "MimeType=application/pdf;"}) {
        // Only presence is checked, so the lines after the header may come in any order.
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    }
}

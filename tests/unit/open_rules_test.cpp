/*
 * Checks the helpers used when opening a file: tilde expansion, the reason given for refused or
 * unreadable bytes, limits on page sizes, and the exact wording of the failure and password
 * messages. Each test calls one helper with fixed inputs and compares the result word for word, so
 * any change to a message's text must be matched here.
 */
#include "view/open_rules.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <limits>

using namespace lumbrel;

TEST(OpenRules, TildeBecomesTheHomeFolderAndNothingElseChanges) {
    EXPECT_EQ(expand_tilde(QStringLiteral("~/Documents/a.pdf"), QStringLiteral("/home/ann")),
              QStringLiteral("/home/ann/Documents/a.pdf"));
    EXPECT_EQ(expand_tilde(QStringLiteral("~\\Documents\\a.pdf"), QStringLiteral("C:\\Users\\ann")),
              QStringLiteral("C:\\Users\\ann\\Documents\\a.pdf"));
    // Only a tilde at the very start that is followed by a slash or backslash is replaced. A tilde
    // inside a name, or a path with no tilde, comes back unchanged.
    EXPECT_EQ(expand_tilde(QStringLiteral("docs/~a.pdf"), QStringLiteral("/home/ann")),
              QStringLiteral("docs/~a.pdf"));
    EXPECT_EQ(expand_tilde(QStringLiteral("rel/a.pdf"), QStringLiteral("/home/ann")),
              QStringLiteral("rel/a.pdf"));
}

TEST(OpenRules, RefusedBytesAreDamagedOnlyWhenTheyStartLikeAPdf) {
    EXPECT_EQ(refused_reason("%PDF-1.7 broken"), QString(REASON_DAMAGED));
    // The five bytes "%PDF-" are enough to count as damaged. Without the dash, when empty, or
    // after a leading space, the bytes count as not a PDF.
    EXPECT_EQ(refused_reason("%PDF-"), QString(REASON_DAMAGED));
    EXPECT_EQ(refused_reason("%PDF"), QString(REASON_NOT_PDF));
    EXPECT_EQ(refused_reason(""), QString(REASON_NOT_PDF));
    EXPECT_EQ(refused_reason(" %PDF-1.7"), QString(REASON_NOT_PDF));
}

TEST(OpenRules, ReadFailuresSayWhatIsWrong) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    EXPECT_EQ(read_failure_reason(missing, QString()),
              QStringLiteral("The file is not there any more, or never was."));
    // This case passes the temporary directory itself, which exists, so it is told apart from the
    // missing name above.
    EXPECT_EQ(read_failure_reason(dir.path(), QString()),
              QStringLiteral("This is a folder, not a file."));
}

TEST(OpenRules, PageSizesThatCannotBeShown) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero and 14400 by 14400 points pass, and an empty list has no problem. Each bad size is
    // placed second, so the message must count pages from one.
    EXPECT_FALSE(page_size_problem({{612, 792}, {0, 0}, {14400, 14400}}));
    EXPECT_FALSE(page_size_problem({}));
    for (const QSizeF& bad :
         {QSizeF(inf, 792), QSizeF(612, nan), QSizeF(-1, 792), QSizeF(612, MAX_PAGE_POINTS * 2)}) {
        const auto problem = page_size_problem({{612, 792}, bad});
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->startsWith(QStringLiteral("Page 2 has a size that cannot be shown")));
    }
}

TEST(OpenRules, MessagesWordForWord) {
    EXPECT_EQ(open_failure_message(QStringLiteral("/tmp/x.pdf"), QString(REASON_NOT_PDF)),
              QStringLiteral("Could not open:\n/tmp/x.pdf\n\nThis is not a PDF file."));
    EXPECT_EQ(password_prompt_text(QStringLiteral("/home/ann/locked.pdf")),
              QStringLiteral("locked.pdf is password protected.\n\nPassword:"));
    // After a refused password the prompt says so, just above the field.
    EXPECT_EQ(password_prompt_text(QStringLiteral("/home/ann/locked.pdf"), true),
              QStringLiteral("locked.pdf is password protected.\n\n"
                             "That password is not right - try again.\nPassword:"));
    // Only the part after the last slash is kept, and its inner dots stay.
    EXPECT_EQ(file_name_of(QStringLiteral("/a/b/report.final.pdf")),
              QStringLiteral("report.final.pdf"));
}

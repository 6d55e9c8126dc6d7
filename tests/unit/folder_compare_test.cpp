// The pure rules of the folder buttons and the folder editor: folder
// comparison the Windows way, the Save To status, chooser titles, the
// editor's placement and its question about missing folders.
#include "folders/folder_rules.h"

#include <gtest/gtest.h>

using namespace lumbrel;

// same_windows_folder compares the two paths as text, in the Windows way. Case and the direction
// of slashes do not matter, and neither does one trailing slash. Nothing is resolved, though:
// "..", "." and a relative path stay as written, so they differ from the folder they would lead
// to. A drive root such as "C:\" keeps its slash, which keeps it apart from bare "C:".
TEST(FolderCompare, WindowsRuleIgnoresCaseAndSlashesAndResolvesNothing) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Two empty paths count as the same folder; an empty path against a real one does not.
    const Case cases[] = {
        {"D:\\Tax Files", "D:\\Tax Files", true},
        {"D:\\Tax Files", "d:\\tax files", true},
        {"D:/Tax Files/2024", "d:\\TAX FILES\\2024", true},
        {"\\\\server\\share\\Tax", "//SERVER/share/tax", true},
        {"D:\\Tax\\", "D:\\Tax", true},          // a trailing slash names the same folder
        {"C:\\", "c:/", true},                   // roots keep their slash
        {"C:\\", "C:", false},                   // "C:" is the drive's current folder
        {"D:\\Tax\\2024", "D:\\Tax", false},     // a sub-folder is another folder
        {"D:\\Tax\\..\\Tax", "D:\\Tax", false},  // ".." is not resolved
        {"D:\\Tax\\.", "D:\\Tax", false},        // nor is "."
        {"Tax", "D:\\Tax", false},               // nor a relative path
        {"/home/ann/Tax", "/home/ann/tax", true},
        {"", "", true},
        {"", "D:\\Tax", false},
    };
    // Each pair is tried in both orders, so the rule must give the same answer whichever path
    // comes first.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(same_windows_folder(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same);
        EXPECT_EQ(same_windows_folder(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.same);
    }
}

// folder_of_file cuts at the last slash of either kind, so mixed slashes still work. Where that
// slash belongs to a root, as in "C:\report.pdf" or "/report.pdf", the root keeps it. folder_name
// then gives the last part of the folder, or the whole root when there is no last part.
TEST(FolderCompare, FolderOfAFileAndItsName) {
    struct Case {
        const char* file;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"D:/Tax Files/2024/report.pdf", "D:/Tax Files/2024", "2024"},
        {"D:\\Tax Files\\report.pdf", "D:\\Tax Files", "Tax Files"},
        {"D:\\Tax Files/mixed\\report.pdf", "D:\\Tax Files/mixed", "mixed"},
        {"C:\\report.pdf", "C:\\", "C:\\"},
        {"/report.pdf", "/", "/"},
        {"/home/ann/report.pdf", "/home/ann", "ann"},
        {"\\\\server\\share\\report.pdf", "\\\\server\\share", "share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString folder = folder_of_file(QString::fromUtf8(c.file));
        EXPECT_EQ(folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(folder_name(folder), QString::fromUtf8(c.name));
    }
    // A trailing backslash is dropped before the last part is taken, so "D:\Tax\2024\" still gives
    // "2024".
    EXPECT_EQ(folder_name(QStringLiteral("D:\\Tax\\2024\\")), QStringLiteral("2024"));
}

TEST(FolderCompare, SavedToStatusNamesTheFolderOnlyWhenItDiffers) {
    struct Case {
        const char* label;
        const char* button_folder;
        const char* target;
        const char* status;
    };
    const Case cases[] = {
        {"Tax Files", "D:\\Tax", "D:/Tax/report.pdf", "Saved to Tax Files"},
        {"Tax Files", "D:\\Tax", "d:/TAX/report.pdf", "Saved to Tax Files"},
        {"Tax Files", "D:\\Tax\\", "D:/Tax/report.pdf", "Saved to Tax Files"},
        {"Tax Files", "D:\\Tax", "D:/Tax/2024/report.pdf", "Saved to Tax Files \\ 2024"},
        // Any other folder shows only its own name, however far away.
        {"Tax Files", "D:\\Tax", "E:/Archive/Old/2024/report.pdf", "Saved to Tax Files \\ 2024"},
        {"Tax Files", "D:\\Tax", "D:/Tax/../Tax/report.pdf", "Saved to Tax Files \\ Tax"},
        {"Tax Files", "D:\\Tax", "C:/report.pdf", "Saved to Tax Files \\ C:/"},
        {"", "/home/ann", "/home/ann/x.pdf", "Saved to this folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(saved_to_status(QString::fromUtf8(c.label), QString::fromUtf8(c.button_folder),
                                  QString::fromUtf8(c.target)),
                  QString::fromUtf8(c.status));
    }
}

// A set path means the button points at a folder that is missing; both kinds then share one
// message. An unset path asks for "the folder" for open_from and "the main folder" for save_to. An
// empty label is shown as "this folder".
TEST(FolderCompare, ChooserTitles) {
    using K = FolderButtonKind;
    struct Case {
        K kind;
        const char* label;
        bool path_set;
        const char* title;
    };
    const Case cases[] = {
        {K::open_from, "Tax Files", false, "Choose the folder for \"Tax Files\""},
        {K::save_to, "Tax Files", false, "Choose the main folder for \"Tax Files\""},
        {K::open_from, "Tax Files", true,
         "\"Tax Files\" points at a folder that is not there. Choose it again\u2026"},
        {K::save_to, "Tax Files", true,
         "\"Tax Files\" points at a folder that is not there. Choose it again\u2026"},
        {K::save_to, "", false, "Choose the main folder for \"this folder\""},
        {K::open_from, "", true,
         "\"this folder\" points at a folder that is not there. Choose it again\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(folder_chooser_title(c.kind, QString::fromUtf8(c.label), c.path_set),
                  QString::fromUtf8(c.title));
    }
}

// The cases fit x = left + floor((window width − dialog width) / 2) and y = top + 90, each held at
// 0 or more. For example, 100 + floor(400 / 2) = 300 and 50 + 90 = 140. With width 401 and dialog
// 700, (−299) / 2 floors to −150, giving 350; truncating towards zero would give 351. For "exactly
// at zero", 70 − 70 = 0 and −90 + 90 = 0.
TEST(FolderEditorRules, PlacementCentresFloorsAndNeverGoesNegative) {
    struct Case {
        const char* name;
        QRect main_window;
        int dialog_width;
        QPoint position;
    };
    const Case cases[] = {
        {"centred", QRect(100, 50, 1100, 850), 700, QPoint(300, 140)},
        {"odd difference floors", QRect(100, 50, 1101, 850), 700, QPoint(300, 140)},
        {"wider dialog floors towards minus infinity", QRect(500, 0, 401, 850), 700,
         QPoint(350, 90)},
        {"wider dialog at the screen's left edge", QRect(0, 0, 560, 400), 700, QPoint(0, 90)},
        {"window reaching above the screen", QRect(10, -95, 1100, 850), 700, QPoint(210, 0)},
        {"both negative", QRect(-300, -200, 560, 400), 700, QPoint(0, 0)},
        {"exactly at zero", QRect(70, -90, 560, 400), 700, QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editor_position(c.main_window, c.dialog_width), c.position);
    }
}

// Each line reads "kind: label  ->  path", with two spaces on each side of the arrow. The question
// puts the lines, each indented by two spaces, between a heading and the closing question, with a
// blank line on either side.
TEST(FolderEditorRules, MissingFoldersQuestion) {
    const QStringList lines{missing_folder_line("Open From", "Bank", "D:\\Bank"),
                            missing_folder_line("Save To", "Tax", "/no/tax")};
    EXPECT_EQ(lines[0], QStringLiteral("Open From: Bank  ->  D:\\Bank"));
    EXPECT_EQ(missing_folders_question(lines),
              QStringLiteral("These folders are not there right now:\n\n"
                             "  Open From: Bank  ->  D:\\Bank\n"
                             "  Save To: Tax  ->  /no/tax\n\n"
                             "Save anyway? (You will be asked to pick the folder when you use "
                             "the button.)"));
}

// The folder buttons and the "Filing Folders" editor: from a first start
// through choosing folders, saving and opening with one click, to editing
// both lists; the chooser's titles and first folders, what a cancel keeps,
// and the editor's rows, question, placement and ways out.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/constants.h"
#include "app/toolbar_parts.h"
#include "app/tooltip.h"
#include "folders/folder_editor.h"
#include "folders/folder_rules.h"
#include "pdf_fixtures.h"
#include "platform/qt_services.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

// Every folder-button tooltip ends with this line, so each expected tooltip below is its own text
// with this appended, and the two are compared as one whole string.
const QString RIGHT_CLICK_LINE = QStringLiteral("\nRight-click to rename or repoint");
// Expected tooltip of a button whose entry has no folder yet. On a first start all three default
// buttons in both groups carry it.
const QString CHOOSE_HINT =
    QStringLiteral("Click to choose this button's folder (asked once, then remembered)") +
    RIGHT_CLICK_LINE;

// Expected tooltip of a Save To button whose entry holds `folder`. The path is inserted exactly as
// given, so a test must pass the same string that was stored, e.g. save_hint(tax) after tax was
// chosen.
QString save_hint(const QString& folder) {
    return QStringLiteral("Save As, starting in %1").arg(folder) + RIGHT_CLICK_LINE;
}

// Open From counterpart of save_hint. Any change to the wording in the toolbar must be made here
// too, because tooltips are compared whole.
QString open_hint(const QString& folder) {
    return QStringLiteral("Open a PDF from %1").arg(folder) + RIGHT_CLICK_LINE;
}

// The toolbar's folder buttons split by group, each list kept in the order findChildren returned
// them.
struct FolderButtons {
    QList<FolderButton*> save_to;
    QList<FolderButton*> open_from;
};

// The folder buttons of the toolbar now on show, split into the two groups
// (the Save To group is built first).
FolderButtons folder_buttons(PdfViewer& v) {
    // The split rests on child order: the first destinations().size() buttons count as Save To and
    // the rest as Open From. With three destinations and three sources, buttons 0–2 and 3–5.
    const QList<FolderButton*> all = v.parts().toolbar->findChildren<FolderButton*>();
    const int split = static_cast<int>(v.parts().folders->destinations().size());
    // mid(split) without a length takes everything after the split, so emptied lists give two
    // empty halves rather than an error.
    return {all.mid(0, split), all.mid(split)};
}

// Button captions in list order, compared against label lists such as the three defaults.
QStringList captions(const QList<FolderButton*>& buttons) {
    QStringList out;
    for (QPushButton* b : buttons) out << b->text();
    return out;
}

QStringList tooltips(const QList<FolderButton*>& buttons) {
    QStringList out;
    // A button with no tooltip object adds an empty string, so the result keeps one slot per
    // button and a missing tooltip shows as a mismatch rather than a shorter list.
    for (QPushButton* b : buttons) out << (tooltip_of(b) ? tooltip_of(b)->text : QString());
    return out;
}

// The gear on the toolbar, one of the four ways the editor is opened in these tests.
QPushButton* gear_button(PdfViewer& v) {
    return v.parts().toolbar->btn_gear;
}

// Returns an empty array when the file cannot be opened, so a missing settings file and an empty
// one read alike; the before-and-after byte comparisons rely on this.
QByteArray read_all(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The settings file as it is on disk now.
SettingsRecord stored(const TestEnv& env) {
    // A missing or unparsable file falls back to an empty object, so contains() checks report
    // false instead of failing the test.
    return parse_settings(read_all(env.services.settings_paths.path).toStdString())
        .value_or(SettingsRecord::object());
}

// A stored list as entries, exactly as written.
FolderList stored_list(const TestEnv& env, const char* key) {
    // The file is read afresh on every call, so this shows what was written to disk, not what the
    // viewer holds in memory.
    const SettingsRecord record = stored(env);
    FolderList list;
    // A missing key gives an empty list; tests that must tell "never stored" apart from "stored
    // empty" use stored() and contains() instead.
    if (!record.contains(key)) return list;
    for (const SettingsRecord& item : record[key]) {
        // Exactly "label" then "path", both texts; anything else shows up as
        // an entry no test expects.
        if (!item.is_object() || item.size() != 2 || item.begin().key() != "label" ||
            !item["label"].is_string() || !item.contains("path") || !item["path"].is_string()) {
            // The raw JSON of the odd item goes in the path, so a failing comparison prints
            // exactly what was stored.
            list.push_back({QStringLiteral("<malformed>"), QString::fromStdString(item.dump())});
            continue;
        }
        // Label and path are taken as written, with no trimming, so stray spaces saved by the
        // editor would show up in comparisons.
        list.push_back({QString::fromStdString(item["label"].get<std::string>()),
                        QString::fromStdString(item["path"].get<std::string>())});
    }
    return list;
}

// Creates the folder under the test home, parents included ("Tax/2024" creates Tax as well), and
// returns its full path whether or not mkpath succeeded.
QString make_dir(const TestEnv& env, const QString& name) {
    const QString path = QDir(env.home()).filePath(name);
    QDir().mkpath(path);
    return path;
}

// Runs `steps` on the folder editor as soon as it shows, then closes it
// without a result if the steps left it open; `open` is what opens it.
// Returns whether the editor showed.
bool with_editor(QWidget* main_window, const std::function<void(FolderEditor&)>& steps,
                 const std::function<void()>& open) {
    // Becomes true only when the timer finds exactly one visible editor, so an editor that never
    // opens, or a second one, leaves the result false.
    bool shown = false;
    // A zero-delay single-shot timer fires from inside the event loop that open() enters. That is
    // how the steps get to run while a modal editor is still inside open().
    QTimer timer;
    timer.setSingleShot(true);
    // Captures by reference. This holds because the timer is stopped and destroyed before this
    // function returns.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QList<FolderEditor*> editors = main_window->findChildren<FolderEditor*>();
        // If the editor is not yet visible when the timer fires, the check returns without trying
        // again, so the steps never run and the helper reports false.
        if (editors.size() != 1 || !editors[0]->isVisible()) return;
        shown = true;
        // Held as a QPointer because the steps may close and delete the editor, for example
        // through Save. Then the pointer turns null and the reject below is skipped.
        QPointer<FolderEditor> editor = editors[0];
        steps(*editor);
        // Rejecting ends the editor's modal loop so open() can return. Without it, steps that left
        // the editor open would hang the test.
        if (editor && editor->isVisible()) editor->reject();
    });
    // Started before open() because a modal open() does not return until the editor closes.
    timer.start(0);
    open();
    // If open() came back without any editor showing, stopping the timer keeps it from firing
    // later against this finished frame.
    timer.stop();
    return shown;
}

// Lets nested layouts pass a change in size up to the dialog.
void settle() {
    // Runs pending events several times so posted layout requests can climb through nested layouts
    // before a height is read. A single round may leave the dialog at its old size.
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

QStringList row_texts(const FolderSection& section) {
    QStringList out;
    // Each row reads as "label|path" from the live line edits, untrimmed, so an empty row reads
    // "|".
    for (const auto& row : section.rows) out << row->label->text() + "|" + row->path->text();
    return out;
}

}  // namespace

// Each slot builds its own ViewerHarness (loops build one per case), so settings, scripted dialogs
// and the toolbar start fresh each time. The ScriptedDialogs record every request and replay
// queued answers; a dialog with no answer queued comes back cancelled.
class FoldersTest : public QObject {
    Q_OBJECT
  private slots:
    // The favourite folders stand in the side bar of every file and folder
    // dialog, from the start and whenever the lists change.
    void every_dialog_offers_the_favourite_folders() {
        // Both folders are made before start(), so the favourites can be checked against real
        // paths.
        ViewerHarness h;
        const QString tax = QDir(h.env.home()).filePath(QStringLiteral("Tax"));
        const QString inbox = QDir(h.env.home()).filePath(QStringLiteral("Inbox"));
        QDir().mkpath(tax);
        QDir().mkpath(inbox);
        h.start();
        QCOMPARE(h.env.dialogs.favourites, QStringList());
        // The first list has an entry with an empty path and the second repeats tax. The result
        // holds tax and inbox once each, in order of first appearance, destinations before
        // sources: empty paths are left out and duplicates collapse.
        h.viewer->parts().folders->set_lists(
            {{QStringLiteral("Tax Files"), tax}, {"Empty", ""}},
            {{QStringLiteral("Inbox"), inbox}, {QStringLiteral("Tax again"), tax}});
        QCOMPARE(h.env.dialogs.favourites, (QStringList{tax, inbox}));

        // The system's dialogs show them after their own places.
        QtDialogs dialogs;
        // QtDialogs drives the real Qt file dialogs. A folder that does not exist is passed too,
        // to check that it is kept out of the side bar.
        dialogs.set_favourite_folders({tax, inbox, QStringLiteral("/no/such/folder")});
        QList<QUrl> shown;
        // Queues a check for when the modal dialog's event loop is running: it copies the side bar
        // URLs, then rejects the dialog so the call returns a cancelled result.
        auto look_and_close = [&shown] {
            QTimer::singleShot(0, [&shown] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                shown = dialog->sidebarUrls();
                dialog->reject();
            });
        };
        // Must be queued before each dialog call, because the call blocks until its dialog closes.
        look_and_close();
        // The rejected chooser yields a false result, so the assertions that follow depend only on
        // what the side bar showed.
        QVERIFY(!dialogs.choose_folder(h.window.get(), QStringLiteral("File this PDF into"),
                                       h.env.home()));
        QVERIFY(shown.contains(QUrl::fromLocalFile(tax)));
        QVERIFY(shown.contains(QUrl::fromLocalFile(inbox)));
        QVERIFY(!shown.contains(QUrl::fromLocalFile(QStringLiteral("/no/such/folder"))));
        shown.clear();
        // The same favourites must appear in the file-open dialog too, not only in the folder
        // chooser.
        look_and_close();
        QVERIFY(!dialogs.open_file(h.window.get(), QStringLiteral("Open PDF"), h.env.home(),
                                   {QStringLiteral("PDF files (*.pdf)")}));
        QVERIFY(shown.contains(QUrl::fromLocalFile(inbox)));
    }

    // --- the whole journey ---

    void from_a_first_start_to_edited_lists() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        // The default labels, the same for both groups on a first start.
        const QStringList defaults{"Investments", "Tax Files", "Tax Cycle"};

        // A first start: the defaults on both groups, none with a folder,
        // nothing of them stored yet.
        FolderButtons buttons = folder_buttons(v);
        QCOMPARE(captions(buttons.save_to), defaults);
        QCOMPARE(captions(buttons.open_from), defaults);
        QCOMPARE(tooltips(buttons.save_to), QStringList(3, CHOOSE_HINT));
        QCOMPARE(tooltips(buttons.open_from), QStringList(3, CHOOSE_HINT));
        // On a first start the defaults exist only in memory; neither key is on disk until
        // something is stored.
        QVERIFY(!stored(h.env).contains("destinations"));
        QVERIFY(!stored(h.env).contains("sources"));

        // put_file writes the two-page fixture under the test home and returns its path.
        const QString document =
            h.env.put_file(QStringLiteral("Inbox/report.pdf"), fixtures::make_pages(2));
        QVERIFY(open_and_wait(v, document));
        QVERIFY(v.session());
        // The inbox path is taken from the opened document, and it is where the first folder
        // chooser is expected to start.
        const QString inbox = QFileInfo(v.session()->path()).absolutePath();
        const QString tax = make_dir(h.env, QStringLiteral("Tax"));
        const QString year = make_dir(h.env, QStringLiteral("Tax/2024"));
        const QString investments = make_dir(h.env, QStringLiteral("Investments"));
        const QString bank = make_dir(h.env, QStringLiteral("Bank"));
        // Each numbered step queues the scripted answers first and then checks the requests the
        // dialogs recorded, which pile up across steps.
        ScriptedDialogs& d = h.env.dialogs;

        // 1. Save To "Tax Files": its folder is asked for once, then the save
        // dialog opens in it.
        d.folder_answers = {tax};
        // The answer is a file inside tax, so the save lands directly in the chosen folder.
        d.save_answers = {tax + QStringLiteral("/report.pdf")};
        // Held as a QPointer because the save rebuilds the toolbar and deletes this button. The
        // check below sees it turn null once deferred deletes run.
        QPointer<FolderButton> clicked = buttons.save_to[1];
        QTest::mouseClick(clicked, Qt::LeftButton);
        // One folder question, because Tax Files had no folder yet.
        QCOMPARE(d.folder_requests.size(), size_t(1));
        QCOMPARE(d.folder_requests[0].title,
                 QStringLiteral("Choose the main folder for \"Tax Files\""));
        // The chooser's starting folder is recorded as detail. Here it is the open document's
        // folder.
        QCOMPARE(d.folder_requests[0].detail, inbox);
        QCOMPARE(d.save_requests.size(), size_t(1));
        QCOMPARE(d.save_requests[0].title, QStringLiteral("Save into Tax Files"));
        QCOMPARE(d.save_requests[0].start_dir, tax);
        // The save dialog suggests the document's own file name, with "pdf" as the default suffix
        // and a single PDF filter.
        QCOMPARE(d.save_requests[0].initial_name, QStringLiteral("report.pdf"));
        QCOMPARE(d.save_requests[0].default_suffix, QStringLiteral("pdf"));
        QCOMPARE(d.save_requests[0].filters, QStringList{QStringLiteral("PDF files (*.pdf)")});
        // The written file starts with the PDF header, showing a real write took place and not
        // just a dialog.
        QVERIFY(read_all(tax + QStringLiteral("/report.pdf")).startsWith("%PDF"));
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Saved to Tax Files"));
        // The click carried on although the rebuild replaced its button.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!clicked);
        // Fetched again, because the earlier pointers belonged to the replaced toolbar.
        buttons = folder_buttons(v);
        QCOMPARE(tooltips(buttons.save_to),
                 (QStringList{CHOOSE_HINT, save_hint(tax), CHOOSE_HINT}));
        QCOMPARE(tooltips(buttons.open_from), QStringList(3, CHOOSE_HINT));
        // Once one folder is chosen, the whole destinations list is written, defaults included
        // with empty paths, and the sources list beside it.
        QCOMPARE(stored_list(h.env, "destinations"),
                 (FolderList{{"Investments", ""}, {"Tax Files", tax}, {"Tax Cycle", ""}}));
        QCOMPARE(stored_list(h.env, "sources"),
                 (FolderList{{"Investments", ""}, {"Tax Files", ""}, {"Tax Cycle", ""}}));

        // 2. Again, into a sub-folder: no folder question this time.
        d.save_answers = {year + QStringLiteral("/report.pdf")};
        // `buttons` was fetched again above, so index 1 is the live Tax Files button.
        QTest::mouseClick(buttons.save_to[1], Qt::LeftButton);
        // Still one folder request: the stored folder exists, so nothing is asked.
        QCOMPARE(d.folder_requests.size(), size_t(1));
        QCOMPARE(d.save_requests.size(), size_t(2));
        // The save dialog starts in the stored folder again, not in the sub-folder used last time.
        QCOMPARE(d.save_requests[1].start_dir, tax);
        QVERIFY(read_all(year + QStringLiteral("/report.pdf")).startsWith("%PDF"));
        QCOMPARE(v.parts().status_strip->status()->text(),
                 QStringLiteral("Saved to Tax Files \\ 2024"));
        // Saving into a sub-folder does not repoint the entry; it keeps tax.
        QCOMPARE(stored_list(h.env, "destinations")[1], (FolderEntry{"Tax Files", tax}));

        // 3. Open From "Investments": asked once, starting where the last
        // document was opened from, then the open dialog in the new folder.
        const QString last_open = setting_text(v.parts().settings->record(), "last_open_dir");
        QVERIFY(!last_open.isEmpty());
        // A real file, so the scripted open answer points at something that can be opened.
        h.env.put_file(QStringLiteral("Investments/statement.pdf"), fixtures::make_pages(1));
        d.folder_answers = {investments};
        d.open_answers = {investments + QStringLiteral("/statement.pdf")};
        QTest::mouseClick(buttons.open_from[0], Qt::LeftButton);
        // Opening runs asynchronously; the assertions that follow need the new session to be in
        // place.
        QVERIFY(wait_for_opening(v));
        QCOMPARE(d.folder_requests.size(), size_t(2));
        // The Open From title has no "main", unlike the Save To one.
        QCOMPARE(d.folder_requests[1].title,
                 QStringLiteral("Choose the folder for \"Investments\""));
        QCOMPARE(d.folder_requests[1].detail, last_open);
        QCOMPARE(d.open_requests.back().title, QStringLiteral("Open from Investments"));
        QCOMPARE(d.open_requests.back().start_dir, investments);
        // The open dialog offers PDF and all files, while the save dialog offered PDF only.
        QCOMPARE(d.open_requests.back().filters, (QStringList{QStringLiteral("PDF files (*.pdf)"),
                                                              QStringLiteral("All files (*)")}));
        QVERIFY(v.session() && v.session()->path().endsWith(QStringLiteral("statement.pdf")));
        buttons = folder_buttons(v);
        QCOMPARE(tooltips(buttons.open_from),
                 (QStringList{open_hint(investments), CHOOSE_HINT, CHOOSE_HINT}));
        // The Save To entry of the same label is a separate entry.
        QCOMPARE(tooltips(buttons.save_to),
                 (QStringList{CHOOSE_HINT, save_hint(tax), CHOOSE_HINT}));
        // Only the Open From entry took the new folder. Entries with the same label in the two
        // groups are stored apart.
        QCOMPARE(stored_list(h.env, "sources"),
                 (FolderList{{"Investments", investments}, {"Tax Files", ""}, {"Tax Cycle", ""}}));
        QCOMPARE(stored_list(h.env, "destinations")[0], (FolderEntry{"Investments", ""}));

        // 4. The editor, from the gear: rename, remove, add, repoint.
        const bool shown = with_editor(
            h.window.get(),
            [&](FolderEditor& editor) {
                // Sections are keyed by their heading text; at() throws if a heading is absent.
                FolderSection& save_to = editor.sections.at(QStringLiteral("Save To"));
                FolderSection& open_from = editor.sections.at(QStringLiteral("Open From"));
                QCOMPARE(row_texts(save_to),
                         (QStringList{"Investments|", "Tax Files|" + tax, "Tax Cycle|"}));
                QCOMPARE(row_texts(open_from),
                         (QStringList{"Investments|" + investments, "Tax Files|", "Tax Cycle|"}));
                // A padded label, to check that saving trims it to "Shares".
                save_to.rows[0]->label->setText(QStringLiteral("  Shares  "));
                // widgets[3] is the row's remove button. Removing Tax Cycle leaves two Save To
                // rows.
                QTest::mouseClick(static_cast<QPushButton*>(save_to.rows[2]->widgets[3]),
                                  Qt::LeftButton);
                // The add button appends a fourth row (index 3) to Open From, which is then filled
                // in.
                QTest::mouseClick(open_from.add, Qt::LeftButton);
                open_from.rows[3]->label->setText(QStringLiteral("Bank"));
                open_from.rows[3]->path->setText(bank);
                // Repoints Open From's Tax Files to the sub-folder, while Save To's Tax Files
                // stays on tax.
                open_from.rows[1]->path->setText(year);
                // Save closes and deletes the editor, so with_editor's reject is skipped.
                QTest::mouseClick(editor.save_button, Qt::LeftButton);
            },
            [&] { QTest::mouseClick(gear_button(v), Qt::LeftButton); });
        QVERIFY(shown);
        QVERIFY(d.questions.empty());  // every folder is there
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Folders saved"));
        buttons = folder_buttons(v);
        // The stored caption is the trimmed label, and the removed row's button is gone.
        QCOMPARE(captions(buttons.save_to), (QStringList{"Shares", "Tax Files"}));
        QCOMPARE(tooltips(buttons.save_to), (QStringList{CHOOSE_HINT, save_hint(tax)}));
        QCOMPARE(captions(buttons.open_from),
                 (QStringList{"Investments", "Tax Files", "Tax Cycle", "Bank"}));
        QCOMPARE(tooltips(buttons.open_from), (QStringList{open_hint(investments), open_hint(year),
                                                           CHOOSE_HINT, open_hint(bank)}));
        QCOMPARE(stored_list(h.env, "destinations"),
                 (FolderList{{"Shares", ""}, {"Tax Files", tax}}));
        QCOMPARE(stored_list(h.env, "sources"), (FolderList{{"Investments", investments},
                                                            {"Tax Files", year},
                                                            {"Tax Cycle", ""},
                                                            {"Bank", bank}}));
        // The in-memory lists equal what is on disk, so no part of the app holds a different copy.
        QCOMPARE(v.parts().folders->destinations(), stored_list(h.env, "destinations"));
        QCOMPARE(v.parts().folders->sources(), stored_list(h.env, "sources"));
    }

    // --- the folder buttons ---

    void the_chooser_titles_and_first_folders() {
        // One row per situation: the group, whether the entry points at a folder that has gone,
        // whether a last folder is remembered, whether a document is open, and the expected title
        // and start folder.
        struct Case {
            const char* name;
            bool save_to;
            bool stored_path;    // the entry points at a folder that has gone
            bool last_dir;       // "last_file_dir" / "last_open_dir" set
            bool document_file;  // an open document with a file
            const char* title;
            const char* start;  // "last", "document" or "home"
        };
        // Taken together, the cases show a remembered last folder winning whenever it is set.
        // Without one, Save To starts in the document's folder, and Open From, here with no
        // document, starts in home.
        const Case cases[] = {
            {"save, never chosen, remembered folder", true, false, true, true,
             "Choose the main folder for \"Tax Files\"", "last"},
            {"save, never chosen, document's folder", true, false, false, true,
             "Choose the main folder for \"Tax Files\"", "document"},
            {"save, folder gone", true, true, false, true,
             "\"Tax Files\" points at a folder that is not there. Choose it again\u2026",
             "document"},
            {"open, never chosen, remembered folder", false, false, true, false,
             "Choose the folder for \"Tax Files\"", "last"},
            {"open, never chosen, home", false, false, false, false,
             "Choose the folder for \"Tax Files\"", "home"},
            {"open, folder gone", false, true, true, true,
             "\"Tax Files\" points at a folder that is not there. Choose it again\u2026", "last"},
        };
        // A fresh harness per case, so recorded requests and settings never carry over.
        for (const Case& c : cases) {
            ViewerHarness h;
            h.start();
            PdfViewer& v = *h.viewer;
            // A failed QVERIFY here returns from the whole test, not just this case.
            if (c.document_file)
                QVERIFY(open_and_wait(
                    v, h.env.put_file(QStringLiteral("Inbox/a.pdf"), fixtures::make_pages(1))));
            const QString gone = QDir(h.env.home()).filePath(QStringLiteral("Gone"));
            FolderActions& folders = *v.parts().folders;
            const auto list = [&] {
                return c.save_to ? folders.destinations() : folders.sources();
            };
            if (c.stored_path) {
                // Copies both lists and points entry 1 (Tax Files) of the tested group at a path
                // that was never made, leaving the other list as it was.
                FolderList destinations = folders.destinations(), sources = folders.sources();
                (c.save_to ? destinations : sources)[1].path = gone;
                folders.set_lists(destinations, sources);
            }
            const QString last = make_dir(h.env, QStringLiteral("Last"));
            // Both last-folder keys are cleared in memory so that only the case's flag decides.
            // Then only the matching key is set.
            v.parts().settings->record()["last_file_dir"] = "";
            v.parts().settings->record()["last_open_dir"] = "";
            if (c.last_dir)
                v.parts().settings->record()[c.save_to ? "last_file_dir" : "last_open_dir"] =
                    last.toStdString();
            // Taken after the in-memory changes, because a cancelled chooser must leave the file
            // byte for byte as it is now.
            const QByteArray settings_before = read_all(h.env.services.settings_paths.path);
            const FolderList before = list();

            // Cancelled: nothing is stored, nothing else is shown.
            if (c.save_to)
                v.parts().folders->file_to(1);
            else
                v.parts().folders->open_from(1);
            // No folder answer is queued, so the chooser comes back cancelled. Exactly one chooser
            // must have been shown, and QVERIFY2 names the failing case.
            QVERIFY2(h.env.dialogs.folder_requests.size() == 1, c.name);
            const auto& request = h.env.dialogs.folder_requests[0];
            QCOMPARE(request.title, QString::fromUtf8(c.title));
            const QString start = QString::fromLatin1(c.start);
            // Turns the case's start word into a path. "document" needs an open session, and every
            // case that uses it has one.
            const QString expected = start == "last" ? last
                                     : start == "document"
                                         ? QFileInfo(v.session()->path()).absolutePath()
                                         : h.env.home();
            QVERIFY2(request.detail == expected, c.name);
            QVERIFY(h.env.dialogs.save_requests.empty());
            QVERIFY(h.env.dialogs.open_requests.empty());
            // The entry keeps its path unchanged, the gone folder included.
            QVERIFY(list() == before);
            QCOMPARE(read_all(h.env.services.settings_paths.path), settings_before);
        }
    }

    void a_folder_that_has_gone_is_asked_for_once_then_remembered() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(1)));
        PdfViewer& v = *h.viewer;
        {
            // Points Save To's Tax Files at a folder that was never created.
            FolderList changed = v.parts().folders->destinations();
            changed[1].path = QDir(h.env.home()).filePath(QStringLiteral("Deleted"));
            v.parts().folders->set_lists(changed, v.parts().folders->sources());
        }
        const QString again = make_dir(h.env, QStringLiteral("Again"));
        // Only one folder answer is queued, so the second file_to must not ask again.
        h.env.dialogs.folder_answers = {again};
        v.parts().folders->file_to(1);  // the save dialog is cancelled
        v.parts().folders->file_to(1);
        QCOMPARE(h.env.dialogs.folder_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.folder_requests[0].title,
                 QStringLiteral(
                     "\"Tax Files\" points at a folder that is not there. Choose it again\u2026"));
        // Both clicks reached the save dialog, the second one with no question first.
        QCOMPARE(h.env.dialogs.save_requests.size(), size_t(2));
        QCOMPARE(h.env.dialogs.save_requests[1].start_dir, again);
        // Cancelling the save dialog kept the newly chosen folder, saved.
        QCOMPARE(stored_list(h.env, "destinations")[1], (FolderEntry{"Tax Files", again}));
        QCOMPARE(tooltips(folder_buttons(v).save_to)[1], save_hint(again));
        // A cancelled save leaves no status text.
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
    }

    void a_save_to_click_needs_a_document_and_a_valid_index() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        const QString tax = make_dir(h.env, QStringLiteral("Tax"));
        {
            FolderList changed = v.parts().folders->destinations();
            // Tax Files points at an existing folder, so a valid click could go straight to the
            // save dialog.
            changed[1].path = tax;
            v.parts().folders->set_lists(changed, v.parts().folders->sources());
        }
        // Answers are queued, so any dialog that did open would be answered and would show up
        // among the requests.
        h.env.dialogs.folder_answers = {tax};
        h.env.dialogs.open_answers = {};
        // With no document open, no Save To click does anything. That holds for valid indexes (0,
        // 1) and for ones outside the three entries (-1, 3, 99).
        for (int index : {-1, 0, 1, 3, 99}) v.parts().folders->file_to(index);
        // Open From is tried only with indexes outside the list here, since a valid one would open
        // a dialog even without a document.
        for (int index : {-1, 3, 99}) v.parts().folders->open_from(index);
        QVERIFY(h.env.dialogs.folder_requests.empty());
        QVERIFY(h.env.dialogs.save_requests.empty());
        QVERIFY(h.env.dialogs.open_requests.empty());
        QVERIFY(h.env.dialogs.messages.empty());
        QCOMPARE(v.parts().status_strip->status()->text(), QString());

        // Opening from a button needs no document.
        h.env.put_file(QStringLiteral("Tax/old.pdf"), fixtures::make_pages(1));
        {
            FolderList changed = v.parts().folders->sources();
            // Open From's Tax Cycle points at tax, so no chooser is needed.
            changed[2].path = tax;
            v.parts().folders->set_lists(v.parts().folders->destinations(), changed);
        }
        h.env.dialogs.open_answers = {tax + QStringLiteral("/old.pdf")};
        v.parts().folders->open_from(2);
        QVERIFY(wait_for_opening(v));
        QVERIFY(h.env.dialogs.folder_requests.empty());
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.open_requests[0].title, QStringLiteral("Open from Tax Cycle"));
        QVERIFY(v.session());
        QVERIFY(v.session()->path().endsWith(QStringLiteral("old.pdf")));
    }

    void an_open_from_folder_stays_when_the_open_dialog_is_cancelled() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        const QString bank = make_dir(h.env, QStringLiteral("Bank"));
        h.env.dialogs.folder_answers = {bank};
        // No open answer is queued, so the open dialog is cancelled.
        v.parts().folders->open_from(1);  // no file chosen
        QCOMPARE(h.env.dialogs.open_requests.size(), size_t(1));
        QCOMPARE(h.env.dialogs.open_requests[0].start_dir, bank);
        QVERIFY(!v.session());
        // The chosen folder is kept in memory and on disk although no file was opened, and only
        // for the Open From entry.
        QCOMPARE(v.parts().folders->sources()[1], (FolderEntry{"Tax Files", bank}));
        QCOMPARE(v.parts().folders->destinations()[1], (FolderEntry{"Tax Files", ""}));
        QCOMPARE(stored_list(h.env, "sources")[1], (FolderEntry{"Tax Files", bank}));
        QCOMPARE(stored_list(h.env, "destinations")[1], (FolderEntry{"Tax Files", ""}));
    }

    void a_failed_write_shows_its_error_and_no_status() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(1)));
        PdfViewer& v = *h.viewer;
        const QString tax = make_dir(h.env, QStringLiteral("Tax"));
        h.env.dialogs.folder_answers = {tax};
        // The answer names a file inside a folder that does not exist, so the write fails.
        h.env.dialogs.save_answers = {tax + QStringLiteral("/no such folder/a.pdf")};
        // Entry 0 has no folder, so the chooser is asked first and answered with tax.
        v.parts().folders->file_to(0);
        QCOMPARE(h.env.dialogs.messages.size(), size_t(1));
        QCOMPARE(h.env.dialogs.messages[0].kind, QStringLiteral("error"));
        // The error text begins with a fixed line and a blank line; whatever follows is not
        // pinned.
        QVERIFY(h.env.dialogs.messages[0].text.startsWith(QStringLiteral("Could not save.\n\n")));
        QCOMPARE(v.parts().status_strip->status()->text(), QString());
        // The chosen folder stays stored although the save failed.
        QCOMPARE(stored_list(h.env, "destinations")[0], (FolderEntry{"Investments", tax}));
    }

    void the_note_being_typed_is_stored_before_the_first_dialog() {
        ViewerHarness h;
        h.start(h.env.put_file(QStringLiteral("a.pdf"), fixtures::make_pages(1)));
        PdfViewer& v = *h.viewer;
        // The Text tool plus a mark 60 units inside the first page's corner opens a note editor.
        v.parts().editor->choose_tool(Tool::Text);
        const PageRect& page = v.parts().view->layout()[0];
        v.parts().editor->place_mark(page.x + 60, page.y + 60);
        QVERIFY(v.parts().editor->note_editor());
        // The text is typed but not yet committed.
        v.parts().editor->note_editor()->setText(QStringLiteral("Filed"));
        v.parts().folders->file_to(0);  // the folder chooser is cancelled
        QCOMPARE(h.env.dialogs.folder_requests.size(), size_t(1));
        // The note editor closed and its text became a single markup before the chooser appeared.
        QVERIFY(!v.parts().editor->note_editor());
        QCOMPARE(v.session()->markups().size(), size_t(1));
        QCOMPARE(v.session()->markups()[0].text, QStringLiteral("Filed"));
    }

    // --- the folder editor ---

    void the_editor_shows_both_lists_with_its_texts() {
        // Runs twice, without and then with the installed artwork, so the mascot is checked both
        // ways.
        for (bool artwork : {false, true}) {
            ViewerHarness h;
            if (artwork) h.env.install_assets();
            h.start();
            PdfViewer& v = *h.viewer;
            // Two Save To rows, one without a folder, and one Open From row.
            v.parts().folders->set_lists({{"Tax", "/some/where"}, {"Kids", ""}}, {{"Bank", ""}});
            QVERIFY(with_editor(
                h.window.get(),
                [&](FolderEditor& e) {
                    QCOMPARE(e.windowTitle(), QStringLiteral("Filing Folders"));
                    // Modal, the active modal widget, and parented to the main window, so the main
                    // window is blocked while it is open.
                    QVERIFY(e.isModal());
                    QVERIFY(QApplication::activeModalWidget() == &e);
                    QVERIFY(e.parentWidget() == h.window.get());
                    // result stays false until a save succeeds.
                    QVERIFY(!e.result);
                    QStringList texts;
                    // Collects every label's text, so the fixed texts are checked by presence, not
                    // by position.
                    for (QLabel* label : e.findChildren<QLabel*>()) texts << label->text();
                    for (const char* text :
                         {"Corvantle Lumbrel", "These Are The Buttons On Your Toolbar",
                          "Rename them, point them at any folder, add or remove. Saved for next "
                          "time.",
                          "Save To", "The buttons you save PDFs into", "Open From",
                          "The buttons you open PDFs from", "Button Name", "Folder"})
                        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
                    // The about text and the link text are fixed; the link shows a pointing hand.
                    QCOMPARE(e.about_label->text(), QStringLiteral("Version 1.4 (Crv-20260808-3)"));
                    QCOMPARE(e.link_label->text(), QStringLiteral("corvantle.example.com/"));
                    QCOMPARE(e.link_label->cursor().shape(), Qt::PointingHandCursor);
                    // _mascot and mascot_label exist only when the artwork was installed, and the
                    // image is shown 46 pixels high.
                    QCOMPARE(bool(e._mascot), artwork);
                    QCOMPARE(e.mascot_label != nullptr, artwork);
                    if (artwork) QCOMPARE(e.mascot_label->pixmap().height(), 46);

                    QCOMPARE(row_texts(e.sections.at("Save To")),
                             (QStringList{"Tax|/some/where", "Kids|"}));
                    QCOMPARE(row_texts(e.sections.at("Open From")), QStringList{"Bank|"});
                    // e.rows holds the rows of both sections together: 2 + 1 = 3.
                    QCOMPARE(e.rows.size(), size_t(3));
                    const FolderRow& row = *e.sections.at("Save To").rows[0];
                    // The columns run label, path, Browse, remove.
                    QCOMPARE(static_cast<QPushButton*>(row.widgets[2])->text(),
                             QStringLiteral("Browse\u2026"));
                    // The cross is drawn, not written: no font needed.
                    QCOMPARE(row.widgets[3]->objectName(), QStringLiteral("remove_folder"));
                    QVERIFY(!static_cast<QPushButton*>(row.widgets[3])->icon().isNull());
                    QVERIFY(row.widgets[0] == row.label);
                    QVERIFY(row.widgets[1] == row.path);
                    QCOMPARE(e.save_button->text(), QStringLiteral("Save"));
                    QCOMPARE(e.cancel_button->text(), QStringLiteral("Cancel"));
                    // Cancel sits to the left of Save.
                    QVERIFY(e.cancel_button->mapTo(&e, QPoint()).x() <
                            e.save_button->mapTo(&e, QPoint()).x());
                    // The dialog works on copies.
                    row.label->setText(QStringLiteral("Changed"));
                    // The label edited just above has not reached the list in memory.
                    QCOMPARE(v.parts().folders->destinations()[0].label, QStringLiteral("Tax"));

                    // The link opens the website and nothing else, even when it fails.
                    QTest::mouseClick(e.link_label, Qt::LeftButton);
                    QCOMPARE(
                        h.env.browser.opened,
                        std::vector<QString>{QStringLiteral("https://corvantle.example.com/")});
                    // The browser now reports failure. The click must still show no message and no
                    // status, and it must leave the editor open.
                    h.env.browser.accept = false;
                    QTest::mouseClick(e.link_label, Qt::LeftButton);
                    QVERIFY(h.env.dialogs.messages.empty());
                    QCOMPARE(v.parts().status_strip->status()->text(), QString());
                    QVERIFY(e.isVisible());
                },
                [&] { v.parts().folders->edit(); }));
        }
    }

    void six_rows_at_most_and_removal_closes_the_gap() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        // Save To keeps its three defaults and Open From gets four entries, so there are 3 + 4 = 7
        // rows before any add.
        v.parts().folders->set_lists(v.parts().folders->destinations(),
                                     {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
        QVERIFY(with_editor(
            h.window.get(),
            [&](FolderEditor& e) {
                FolderSection& save_to = e.sections.at("Save To");
                FolderSection& open_from = e.sections.at("Open From");
                QVERIFY(save_to.add->isEnabled());
                QCOMPARE(save_to.add->text(), QStringLiteral("+ Add Folder"));
                // Settled before measuring, so the first height is the laid-out size.
                settle();
                const int height_with_three = e.height();
                // Three clicks take Save To from 3 rows up to the limit of 6.
                for (int i = 0; i < 3; ++i) QTest::mouseClick(save_to.add, Qt::LeftButton);
                QCOMPARE(save_to.rows.size(), size_t(6));
                settle();
                const int height_with_six = e.height();
                QVERIFY(height_with_six > height_with_three);  // the dialog follows its content
                // At six the add button is disabled and its cursor falls back to the arrow.
                QVERIFY(!save_to.add->isEnabled());
                QCOMPARE(save_to.add->cursor().shape(), Qt::ArrowCursor);
                // At the limit neither add_row nor a click on the disabled button adds anything:
                // still 6, and the last row is the empty one left by the last click.
                e.add_row("Save To", "Seventh");
                QTest::mouseClick(save_to.add, Qt::LeftButton);
                QCOMPARE(save_to.rows.size(), size_t(6));
                QCOMPARE(row_texts(save_to).back(), QStringLiteral("|"));
                // Removing any row makes room again.
                QTest::mouseClick(static_cast<QPushButton*>(save_to.rows[4]->widgets[3]),
                                  Qt::LeftButton);
                // Removing row 5 of 6 brings Save To back to five rows and enables adding again.
                QCOMPARE(save_to.rows.size(), size_t(5));
                QVERIFY(save_to.add->isEnabled());
                QCOMPARE(save_to.add->cursor().shape(), Qt::PointingHandCursor);
                settle();
                const int height_with_five = e.height();
                // Five rows sit between three and six in height, so the dialog shrinks as well as
                // grows.
                QVERIFY(height_with_five < height_with_six && height_with_five > height_with_three);

                // The second of four goes: three and four move up to table rows 2 and 3.
                QCOMPARE(e.rows.size(), size_t(9));
                // A shared_ptr copy keeps the row struct alive after removal, so its widgets list
                // can still be checked below.
                const std::shared_ptr<FolderRow> second = open_from.rows[1];
                // A QPointer to the row's label, to see the widget really deleted.
                QPointer<QWidget> second_label = second->label;
                // remove_row takes the section's heading and the row's pointer.
                e.remove_row("Open From", second.get());
                QCOMPARE(row_texts(open_from), (QStringList{"A|", "C|", "D|"}));
                QCOMPARE(e.rows.size(), size_t(8));
                QVERIFY(std::none_of(e.rows.begin(), e.rows.end(),
                                     [&](auto& r) { return r == second; }));
                // Entries start at grid row 1, so entry i sits on grid row i + 1: A on 1, C on 2,
                // D on 3, with no gap left where B was.
                for (int i = 0; i < 3; ++i)
                    for (int column = 0; column < 4; ++column) {
                        int row = -1, col = -1, rows = 0, cols = 0;
                        const int at = open_from.grid->indexOf(open_from.rows[i]->widgets[column]);
                        QVERIFY(at >= 0);
                        open_from.grid->getItemPosition(at, &row, &col, &rows, &cols);
                        QCOMPARE(row, i + 1);
                        QCOMPARE(col, column);
                    }
                // None of the removed row's widgets remains in the grid.
                for (QWidget* w : second->widgets) QCOMPARE(open_from.grid->indexOf(w), -1);
                // Deletion is deferred; once deferred deletes run, the label is gone.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY(!second_label);
                settle();
                // Losing an Open From row shrinks the dialog too.
                QVERIFY(e.height() < height_with_five);
            },
            [&] { v.parts().folders->edit(); }));
    }

    void save_reads_open_from_first_and_asks_about_missing_folders() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        const QString tax = make_dir(h.env, QStringLiteral("Tax"));
        const QString bank = make_dir(h.env, QStringLiteral("Bank"));
        const QString a_file = h.env.put_file(QStringLiteral("note.txt"), "not a folder");
        // Both lists are emptied, so the typed rows are the only ones in the editor.
        v.parts().folders->set_lists({}, {});
        ScriptedDialogs& d = h.env.dialogs;
        // The first question is answered Cancel (false), the second OK (true).
        d.ok_cancel_answers = {false, true};
        QVERIFY(with_editor(
            h.window.get(),
            [&](FolderEditor& e) {
                struct Row {
                    const char* section;
                    QString label;
                    QString path;
                };
                const Row typed[] = {
                    {"Save To", "  Tax  ", "  " + tax + "  "},
                    {"Save To", "Gone", "/no/such/save"},
                    {"Save To", "", tax},  // no label: dropped
                    // A blank label: dropped, and never asked about.
                    {"Save To", "   ", "/no/such/either"},
                    {"Save To", "Notes", a_file},  // a file is not a folder
                    {"Open From", "Old", "/no/such/open"},
                    {"Open From", "Bank", bank},
                    {"Open From", "Later", "   "},  // no folder yet: not missing
                };
                // add_row with a label and path fills the row as if it had been typed.
                for (const Row& r : typed) e.add_row(r.section, r.label, r.path);

                QTest::mouseClick(e.save_button, Qt::LeftButton);
                QCOMPARE(d.questions.size(), size_t(1));
                QCOMPARE(d.questions[0].title, QStringLiteral("Corvantle Lumbrel"));
                // Open From comes first, then Save To in row order. Each entry reads "group: label
                // ->  path". Only rows with a non-blank label and a non-blank path that is not an
                // existing folder are listed, which is why the file path appears and the
                // blank-label row does not.
                const QString question =
                    QStringLiteral(
                        "These folders are not there right now:\n\n"
                        "  Open From: Old  ->  /no/such/open\n"
                        "  Save To: Gone  ->  /no/such/save\n"
                        "  Save To: Notes  ->  %1\n\n"
                        "Save anyway? (You will be asked to pick the folder when you "
                        "use the button.)")
                        .arg(a_file);
                QCOMPARE(d.questions[0].detail, question);
                // Cancel: back in the dialog, every edit as it was.
                QVERIFY(e.isVisible());
                QVERIFY(!e.result);
                // All five Save To rows are still there, untrimmed, including the ones saving
                // would drop.
                QCOMPARE(e.sections.at("Save To").rows.size(), size_t(5));
                QCOMPARE(e.sections.at("Save To").rows[0]->label->text(),
                         QStringLiteral("  Tax  "));
                QCOMPARE(e.sections.at("Open From").rows[0]->path->text(),
                         QStringLiteral("/no/such/open"));
                QCOMPARE(v.parts().status_strip->status()->text(), QString());

                // The second save asks again, gets OK, and closes the editor with a result.
                QTest::mouseClick(e.save_button, Qt::LeftButton);
                QCOMPARE(d.questions.size(), size_t(2));
                QVERIFY(e.result);
                QVERIFY(!e.isVisible());
            },
            [&] { v.parts().folders->edit(); }));
        // The outcome: labels and paths trimmed, rows without a label dropped, a blank path stored
        // as empty, missing folders kept as typed.
        const FolderList save_to{{"Tax", tax}, {"Gone", "/no/such/save"}, {"Notes", a_file}};
        const FolderList open_from{{"Old", "/no/such/open"}, {"Bank", bank}, {"Later", ""}};
        QCOMPARE(v.parts().folders->destinations(), save_to);
        QCOMPARE(v.parts().folders->sources(), open_from);
        QCOMPARE(stored_list(h.env, "destinations"), save_to);
        QCOMPARE(stored_list(h.env, "sources"), open_from);
        QCOMPARE(v.parts().status_strip->status()->text(), QStringLiteral("Folders saved"));
        QCOMPARE(captions(folder_buttons(v).save_to), (QStringList{"Tax", "Gone", "Notes"}));
    }

    void cancel_escape_and_the_close_box_change_nothing() {
        // A way of leaving the editor without saving. Each must leave the lists, the file, the
        // status and the toolbar as they were.
        struct Way {
            const char* name;
            std::function<void(FolderEditor&)> leave;
        };
        const Way ways[] = {
            {"Cancel", [](FolderEditor& e) { QTest::mouseClick(e.cancel_button, Qt::LeftButton); }},
            {"Escape in an entry",
             [](FolderEditor& e) {
                 // Escape inside a label entry must close the whole dialog, not just end editing
                 // in the entry.
                 QLineEdit* entry = e.rows[0]->label;
                 entry->setFocus();
                 QTest::keyClick(entry, Qt::Key_Escape);
             }},
            {"Escape on the dialog", [](FolderEditor& e) { QTest::keyClick(&e, Qt::Key_Escape); }},
            {"close box", [](FolderEditor& e) { e.close(); }},
        };
        for (const Way& way : ways) {
            ViewerHarness h;
            h.start();
            PdfViewer& v = *h.viewer;
            // Snapshots taken before the editor opens.
            const FolderList destinations = v.parts().folders->destinations(),
                             sources = v.parts().folders->sources();
            // On a first start the settings file may not exist, and leaving must not create it.
            const bool had_file = QFile::exists(h.env.services.settings_paths.path);
            const QByteArray settings_before = read_all(h.env.services.settings_paths.path);
            // A QPointer to the toolbar, so a rebuild would show as a changed or null pointer.
            QPointer<Toolbar> bar = v.parts().toolbar;
            bool closed = false;
            QVERIFY(with_editor(
                h.window.get(),
                [&](FolderEditor& e) {
                    // Edits in both sections (a rename, an add, a remove), so there is something a
                    // leave could wrongly keep.
                    e.rows[0]->label->setText(QStringLiteral("Renamed"));
                    QTest::mouseClick(e.sections.at("Open From").add, Qt::LeftButton);
                    QTest::mouseClick(static_cast<QPushButton*>(e.rows[1]->widgets[3]),
                                      Qt::LeftButton);
                    way.leave(e);
                    // Read here, before with_editor's own reject, so `closed` reflects this way of
                    // leaving alone.
                    closed = !e.isVisible();
                    QVERIFY(!e.result);
                },
                [&] { v.parts().folders->edit(); }));
            QVERIFY2(closed, way.name);
            QVERIFY(v.parts().folders->destinations() == destinations);
            QVERIFY(v.parts().folders->sources() == sources);
            QCOMPARE(QFile::exists(h.env.services.settings_paths.path), had_file);
            QCOMPARE(read_all(h.env.services.settings_paths.path), settings_before);
            QCOMPARE(v.parts().status_strip->status()->text(), QString());
            QCOMPARE(v.parts().toolbar, bar.data());  // not rebuilt
            // Once the editor closes it is gone from the window's children.
            QVERIFY(h.window->findChildren<FolderEditor*>().isEmpty());
        }
    }

    void browse_starts_in_the_rows_folder_when_it_is_there() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        const QString tax = make_dir(h.env, QStringLiteral("Tax"));
        // A nested folder with spaces in its name, used as the chooser's answer.
        const QString picked =
            make_dir(h.env, QStringLiteral("A rather long folder name/that goes deep"));
        struct Case {
            const char* name;
            QString text;
            std::optional<QString> answer;
            QString start;
            QString after;
        };
        // Each case gives the path field's text, the scripted answer (nullopt cancels), the
        // expected start folder and the field's text afterwards. The start is the trimmed text
        // when it names an existing folder and empty otherwise; a cancel keeps the text.
        const Case cases[] = {
            {"existing folder", tax, picked, tax, picked},
            {"existing folder with spaces", "  " + tax + " ", picked, tax, picked},
            {"missing folder", "/no/such/folder", picked, QString(), picked},
            {"empty", QString(), picked, QString(), picked},
            {"cancelled", tax, std::nullopt, tax, tax},
        };
        QVERIFY(with_editor(
            h.window.get(),
            [&](FolderEditor& e) {
                for (const Case& c : cases) {
                    QLineEdit* path = e.rows[0]->path;
                    path->setText(c.text);
                    // Requests are cleared per case, so index 0 is always this click's request.
                    h.env.dialogs.folder_requests.clear();
                    h.env.dialogs.folder_answers = {c.answer};
                    QTest::mouseClick(static_cast<QPushButton*>(e.rows[0]->widgets[2]),
                                      Qt::LeftButton);
                    QVERIFY2(h.env.dialogs.folder_requests.size() == 1, c.name);
                    QCOMPARE(h.env.dialogs.folder_requests[0].title,
                             QStringLiteral("Choose a folder"));
                    QVERIFY2(h.env.dialogs.folder_requests[0].detail == c.start, c.name);
                    QVERIFY2(path->text() == c.after, c.name);
                    // After a pick, the cursor sits at the end of the new text.
                    if (c.answer) QCOMPARE(path->cursorPosition(), int(path->text().size()));
                }
                QVERIFY(v.parts().folders->destinations()[0].path.isEmpty());  // only the dialog
                                                                               // changed
            },
            [&] { v.parts().folders->edit(); }));
    }

    void the_editor_is_placed_over_the_main_window_never_off_screen() {
        {
            ViewerHarness h;
            h.start();
            // A main window 1100 pixels wide, placed at 120,80.
            h.window->setGeometry(QRect(120, 80, 1100, 850));
            QCoreApplication::processEvents();
            // The client area's corner in global coordinates, the base the placement is measured
            // from.
            const QPoint corner = h.window->mapToGlobal(QPoint(0, 0));
            QVERIFY(with_editor(
                h.window.get(),
                [&](FolderEditor& e) {
                    QVERIFY(e.width() < 1100);
                    // Centred across the main window: with the dialog W wide, x = corner.x + (1100
                    // − W) / 2, and y is 90 below the corner.
                    QCOMPARE(e.x(), corner.x() + (1100 - e.width()) / 2);
                    QCOMPARE(e.y(), corner.y() + 90);
                },
                [&] { h.viewer->parts().folders->edit(); }));
        }
        {
            // A main window narrower than the dialog at the screen's left
            // edge, reaching above the screen's top.
            ViewerHarness h;
            h.start();
            // A window partly off the screen on the left and the top, and narrower than the
            // dialog.
            h.window->setGeometry(QRect(-400, -200, 560, 500));
            QCoreApplication::processEvents();
            const QPoint corner = h.window->mapToGlobal(QPoint(0, 0));
            // Guards the setup: with the corner above −90, the centring rule would put the dialog
            // above the top edge and left of the left edge.
            QVERIFY(corner.x() < 0 && corner.y() < -90);
            QVERIFY(with_editor(
                h.window.get(),
                [&](FolderEditor& e) {
                    QVERIFY(e.width() > 560);
                    // Both coordinates come out as 0 instead of the negative values the centring
                    // rule would give.
                    QCOMPARE(e.pos(), QPoint(0, 0));
                },
                [&] { h.viewer->parts().folders->edit(); }));
        }
    }

    void the_gear_a_right_click_and_ctrl_e_open_one_editor() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        // The main window must be active so the Ctrl+E keystroke and the clicks reach it.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // Four ways to open the editor, and each must open exactly one.
        const std::pair<const char*, std::function<void()>> ways[] = {
            {"gear", [&] { QTest::mouseClick(gear_button(v), Qt::LeftButton); }},
            {"right-click on Save To",
             [&] { QTest::mouseClick(folder_buttons(v).save_to[2], Qt::RightButton); }},
            {"right-click on Open From",
             [&] { QTest::mouseClick(folder_buttons(v).open_from[0], Qt::RightButton); }},
            {"Ctrl+E", [&] { QTest::keyClick(h.window.get(), Qt::Key_E, Qt::ControlModifier); }},
        };
        for (const auto& [name, open] : ways) {
            const bool shown = with_editor(
                h.window.get(),
                [&](FolderEditor&) {
                    // A second request while it is open brings no second editor.
                    v.parts().folders->edit();
                    QCOMPARE(h.window->findChildren<FolderEditor*>().size(), 1);
                },
                open);
            QVERIFY2(shown, name);
            // No folder question was asked, so the right-click opened the editor instead of acting
            // as a click.
            QVERIFY(h.env.dialogs.folder_requests.empty());  // a right-click is not a click
            // Made active again after each editor closes, so the next way's input reaches the main
            // window.
            h.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        }
    }

    void emptied_lists_show_empty_groups_and_come_back_at_the_next_start() {
        ViewerHarness h;
        h.start();
        PdfViewer& v = *h.viewer;
        const QString tax = make_dir(h.env, QStringLiteral("Tax"));
        // Three rows in all, one of them pointing at a real folder.
        v.parts().folders->set_lists({{"Tax", tax}, {"Kids", ""}}, {{"Bank", ""}});
        QVERIFY(with_editor(
            h.window.get(),
            [&](FolderEditor& e) {
                // Removes Save To's first row until that section is empty, then Open From's, until
                // no row is left.
                while (!e.rows.empty()) {
                    const QString section =
                        e.sections.at("Save To").rows.empty() ? "Open From" : "Save To";
                    e.remove_row(section, e.sections.at(section).rows.front().get());
                }
                // Called directly; with no rows there is no missing folder, so no question is
                // asked.
                e.on_save();
            },
            [&] { v.parts().folders->edit(); }));
        QVERIFY(v.parts().folders->destinations().empty());
        QVERIFY(v.parts().folders->sources().empty());
        QVERIFY(folder_buttons(v).save_to.isEmpty());
        QVERIFY(folder_buttons(v).open_from.isEmpty());
        // Stored as empty arrays, not as missing keys.
        QVERIFY(stored(h.env)["destinations"].is_array() && stored(h.env)["destinations"].empty());
        QVERIFY(stored(h.env)["sources"].is_array() && stored(h.env)["sources"].empty());
        // Stops and starts the same harness, so the settings file written above is kept.
        h.stop();

        h.start();
        // At the next start, the stored empty lists give back the three defaults in both groups.
        const FolderList defaults{{"Investments", ""}, {"Tax Files", ""}, {"Tax Cycle", ""}};
        QCOMPARE(h.viewer->parts().folders->destinations(), defaults);
        QCOMPARE(h.viewer->parts().folders->sources(), defaults);
    }
};

// QTEST_MAIN creates the application object and runs every private slot in turn; the moc include
// is needed because the Q_OBJECT class sits in this .cpp.
QTEST_MAIN(FoldersTest)
#include "folders_test.moc"

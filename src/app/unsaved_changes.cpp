// Unsaved changes: the question asked before the document on show goes,
// whether the window closes or another file opens.
#include <algorithm>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "markup/markup_editor.h"
#include "view/open_rules.h"

namespace lumbrel {

// Changes that leave no mark on the page (a note placed and deleted again)
// lose nothing when dropped.
bool PdfViewer::_document_changed() const {
    if (!doc || !markups.is_modified()) return false;
    const std::vector<MarkupRecord>& records = markups.records();
    return std::any_of(records.begin(), records.end(), counts_as_mark);
}

bool PdfViewer::_may_discard_changes(const QString& doing) {
    _markup_editor->commit_note();  // the note being typed is part of the changes
    if (!_document_changed()) return true;
    const QString name = path ? file_name_of(*path) : QStringLiteral("this document");
    const Dialogs::SaveChoice choice = services.dialogs->ask_save_changes(
        root, QString::fromLatin1(APP_NAME),
        QStringLiteral("Save the changes to %1 before %2?\n\n"
                       "Your marks are kept only in a copy you save with them.")
            .arg(name, doing));
    switch (choice) {
        case Dialogs::SaveChoice::Discard:
            return true;
        case Dialogs::SaveChoice::Save:
            // A save that fails or is cancelled keeps the document on show.
            return save_as();
        case Dialogs::SaveChoice::Cancel:
            break;
    }
    return false;
}

}  // namespace lumbrel

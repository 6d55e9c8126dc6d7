// Opening the folder editor and applying what it hands back.
#include <QPointer>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "folders/folder_editor.h"

namespace lumbrel {

void PdfViewer::edit_destinations() {
    // The editor is modal, so the user cannot open a second one; a call from
    // code while it is open brings the open one forward instead.
    for (FolderEditor* open :
         root->findChildren<FolderEditor*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!open->isVisible()) continue;
        open->raise();
        open->activateWindow();
        return;
    }

    QPointer<FolderEditor> editor = new FolderEditor(this);
    editor->exec();
    if (!editor) return;  // the main window went while the editor was open
    std::optional<FolderEditor::Result> result = std::move(editor->result);
    delete editor;
    if (!result) return;  // cancelled: nothing changes, nothing is written

    sources = std::move(result->first);
    destinations = std::move(result->second);
    _save_folders();
    _build_toolbar();
    set_status(QStringLiteral("Folders saved"));
}

}  // namespace lumbrel

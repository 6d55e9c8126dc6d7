// What a click on a folder button does: an Open From button opens a PDF from
// its folder, a Save To button writes a marked-up copy into its folder. A
// button without a usable folder asks for one once and remembers it.
#include <QFileInfo>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "markup/markup_editor.h"
#include "folders/folder_rules.h"

namespace lumbrel {

namespace {

// Folder paths are used exactly as written; a relative one is taken from the
// working folder.
bool is_existing_folder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

}  // namespace

void PdfViewer::_save_folders() {
    store_folder_lists(settings, destinations, sources);
    save_settings_now();
}

void PdfViewer::open_from(int index) {
    if (index < 0 || index >= static_cast<int>(sources.size())) return;
    const QString label = title_label(sources[index].label);

    if (!is_existing_folder(sources[index].path)) {
        QString start = setting_text(settings, "last_open_dir");
        if (start.isEmpty()) start = services.home;
        const std::optional<QString> chosen = services.dialogs->choose_folder(
            root,
            folder_chooser_title(FolderButtonKind::open_from, sources[index].label,
                                 !sources[index].path.isEmpty()),
            start);
        if (!chosen) return;
        sources[index].path = *chosen;
        _save_folders();
        // This replaces the button being clicked: from here on only the
        // lists are used, never the old toolbar.
        _build_toolbar();
    }

    const QString folder = sources[index].path;
    const std::optional<QString> file = services.dialogs->open_file(
        root, QStringLiteral("Open from %1").arg(label), folder,
        {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")});
    if (file) open_file(*file);
}

void PdfViewer::file_to(int index) {
    if (index < 0 || index >= static_cast<int>(destinations.size())) return;
    if (data.isEmpty() || !doc) return;
    // Before any dialog: the note being typed belongs in the copy, and stays
    // stored even if the user cancels below.
    _markup_editor->commit_note();
    const QString label = title_label(destinations[index].label);

    if (!is_existing_folder(destinations[index].path)) {
        QString start = setting_text(settings, "last_file_dir");
        if (start.isEmpty()) start = _start_dir();
        const std::optional<QString> chosen = services.dialogs->choose_folder(
            root,
            folder_chooser_title(FolderButtonKind::save_to, destinations[index].label,
                                 !destinations[index].path.isEmpty()),
            start);
        if (!chosen) return;
        destinations[index].path = *chosen;
        _save_destinations();
        // This replaces the button being clicked: from here on only the
        // lists are used, never the old toolbar.
        _build_toolbar();
    }

    const QString folder = destinations[index].path;
    const QString name = path ? QFileInfo(*path).fileName() : QStringLiteral("document.pdf");
    const std::optional<QString> target =
        services.dialogs->save_file(root, QStringLiteral("Save into %1").arg(label), folder, name,
                                    QStringLiteral("pdf"), {QStringLiteral("PDF files (*.pdf)")});
    if (!target) return;
    // On failure _write_copy has shown its own message.
    if (!_write_copy(*target)) return;
    set_status(saved_to_status(label, folder, *target));
}

}  // namespace lumbrel

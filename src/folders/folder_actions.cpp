// What a click on a folder button does: an Open From button opens a PDF from
// its folder, a Save To button writes a marked-up copy into its folder. A
// button without a usable folder asks for one once and remembers it.
#include "folders/folder_actions.h"

#include <QFileInfo>

#include <QPointer>

#include "app/settings.h"
#include "folders/folder_editor.h"
#include "folders/folder_rules.h"
#include "output/document_output.h"
#include "session/document_session.h"

namespace lumbrel {

namespace {

// Folder paths are used exactly as written; a relative one is taken from the
// working folder.
bool is_existing_folder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

}  // namespace

FolderActions::FolderActions(QWidget* window, const ViewerServices& services,
                             SettingsStore& settings, DocumentOutput& output, QObject* parent)
    : QObject(parent),
      window_(window),
      services_(services),
      settings_(settings),
      output_(output),
      destinations_(load_destinations(settings.record())),
      sources_(load_sources(settings.record(), destinations_)) {}

void FolderActions::save_lists() {
    store_folder_lists(settings_.record(), destinations_, sources_);
    settings_.save();
}

void FolderActions::set_lists(FolderList destinations, FolderList sources) {
    destinations_ = std::move(destinations);
    sources_ = std::move(sources);
    emit lists_changed();
}

void FolderActions::open_from(int index) {
    if (index < 0 || index >= static_cast<int>(sources_.size())) return;
    const QString label = title_label(sources_[index].label);

    if (!is_existing_folder(sources_[index].path)) {
        QString start = setting_text(settings_.record(), "last_open_dir");
        if (start.isEmpty()) start = services_.home;
        const std::optional<QString> chosen = services_.dialogs->choose_folder(
            window_,
            folder_chooser_title(FolderButtonKind::open_from, sources_[index].label,
                                 !sources_[index].path.isEmpty()),
            start);
        if (!chosen) return;
        sources_[index].path = *chosen;
        save_lists();
        // This replaces the button being clicked: from here on only the
        // lists are used, never the old toolbar.
        emit lists_changed();
    }

    const QString folder = sources_[index].path;
    const std::optional<QString> file = services_.dialogs->open_file(
        window_, QStringLiteral("Open from %1").arg(label), folder,
        {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")});
    if (file) emit open_requested(*file);
}

void FolderActions::file_to(int index) {
    if (index < 0 || index >= static_cast<int>(destinations_.size())) return;
    DocumentSession* session = output_.session();
    if (!session) return;
    // Before any dialog: the note being typed belongs in the copy, and stays
    // stored even if the user cancels below.
    output_.take_marks_in_progress();
    const QString label = title_label(destinations_[index].label);

    if (!is_existing_folder(destinations_[index].path)) {
        QString start = setting_text(settings_.record(), "last_file_dir");
        if (start.isEmpty()) start = output_.start_dir();
        const std::optional<QString> chosen = services_.dialogs->choose_folder(
            window_,
            folder_chooser_title(FolderButtonKind::save_to, destinations_[index].label,
                                 !destinations_[index].path.isEmpty()),
            start);
        if (!chosen) return;
        destinations_[index].path = *chosen;
        save_lists();
        // This replaces the button being clicked: from here on only the
        // lists are used, never the old toolbar.
        emit lists_changed();
    }

    const QString folder = destinations_[index].path;
    const QString name = session->file_name();
    const std::optional<QString> target = services_.dialogs->save_file(
        window_, QStringLiteral("Save into %1").arg(label), folder, name, QStringLiteral("pdf"),
        {QStringLiteral("PDF files (*.pdf)")});
    if (!target) return;
    // On failure the copy has shown its own message.
    if (!output_.write_copy(*target)) return;
    emit status(saved_to_status(label, folder, *target));
}

void FolderActions::edit() {
    // The editor is modal, so the user cannot open a second one; a call from
    // code while it is open brings the open one forward instead.
    for (FolderEditor* open :
         window_->findChildren<FolderEditor*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!open->isVisible()) continue;
        open->raise();
        open->activateWindow();
        return;
    }

    QPointer<FolderEditor> editor = new FolderEditor(window_, services_, destinations_, sources_);
    editor->exec();
    if (!editor) return;  // the main window went while the editor was open
    std::optional<FolderEditor::Result> result = std::move(editor->result);
    delete editor;
    if (!result) return;  // cancelled: nothing changes, nothing is written

    sources_ = std::move(result->first);
    destinations_ = std::move(result->second);
    save_lists();
    emit lists_changed();
    emit status(QStringLiteral("Folders saved"));
}

}  // namespace lumbrel

/*
 * Shows Qt's modal dialogs behind the Dialogs interface: file, folder and colour pickers, a
 * password prompt and message boxes. Each call builds its dialog on the stack and runs it with
 * exec(), which blocks until it closes. Cancelling, or an empty selection, becomes nullopt or a
 * Cancel answer. The three file and folder pickers add the folders kept by set_favourite_folders
 * to their side bar through offer_favourites. save_file asks its own overwrite question when the
 * caller names a file it owns, so that one file alone is not asked about.
 */
#include "platform/qt_services.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lumbrel {

// The dialog's own places stay first. Empty names, folders that no longer exist and folders
// already listed are skipped.
void QtDialogs::offer_favourites(QFileDialog& dialog) const {
    QList<QUrl> places = dialog.sidebarUrls();
    for (const QString& folder : favourites_) {
        const QUrl url = QUrl::fromLocalFile(folder);
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !places.contains(url))
            places.append(url);
    }
    dialog.setSidebarUrls(places);
}

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& title,
                                            const QString& start_dir, const QStringList& filters) {
    QFileDialog dialog(parent, title, start_dir, filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    offer_favourites(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::ask_password(QWidget* parent, const QString& title,
                                               const QString& message) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    // The layout and widgets are parented to the dialog, so they are freed with it when the
    // function returns.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(message, &dialog));
    auto* entry = new QLineEdit(&dialog);
    entry->setEchoMode(QLineEdit::Password);
    // Every typed character shows as a bullet, whatever the style's default.
    entry->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    layout->addWidget(entry);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    entry->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The text is read after exec; the entry still exists because the dialog is still in scope.
    return entry->text();
}

std::optional<QString> QtDialogs::save_file(QWidget* parent, const QString& title,
                                            const QString& start_dir, const QString& initial_name,
                                            const QString& default_suffix,
                                            const QStringList& filters, const QString& own_file) {
    QFileDialog dialog(parent, title, start_dir, filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added when the typed name has none.
    dialog.setDefaultSuffix(default_suffix);
    // Preselects initial_name inside start_dir.
    dialog.selectFile(QDir(start_dir).filePath(initial_name));
    offer_favourites(dialog);
    // The caller asks its own question before `own_file` is replaced; any
    // other file there is asked about here, as the dialog would.
    if (!own_file.isEmpty()) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A No to the overwrite question shows the dialog again rather than giving up. Cancelling the
    // dialog still returns nullopt.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().first();
        // Canonical paths are compared, so a link or relative path to own_file counts as the
        // caller's own file and is returned without a question.
        if (own_file.isEmpty() || !QFileInfo::exists(chosen) ||
            QFileInfo(chosen).canonicalFilePath() == QFileInfo(own_file).canonicalFilePath())
            return chosen;
        const auto answer =
            QMessageBox::question(parent, title,
                                  QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                      .arg(QFileInfo(chosen).fileName()));
        if (answer == QMessageBox::Yes) return chosen;
    }
}

std::optional<QString> QtDialogs::choose_folder(QWidget* parent, const QString& title,
                                                const QString& start_dir) {
    QFileDialog dialog(parent, title, start_dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    offer_favourites(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QColor> QtDialogs::choose_colour(QWidget* parent, const QString& title,
                                               const QColor& initial) {
    // getColor returns an invalid colour when the user cancels.
    const QColor chosen = QColorDialog::getColor(initial, parent, title);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

Dialogs::Answer QtDialogs::ask_yes_no_cancel(QWidget* parent, const QString& title,
                                             const QString& text) {
    // Cancel is the default button, so Enter without a choice cancels.
    const auto button = QMessageBox::question(
        parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Cancel);
    if (button == QMessageBox::Yes) return Answer::Yes;
    if (button == QMessageBox::No) return Answer::No;
    return Answer::Cancel;
}

Dialogs::SaveChoice QtDialogs::ask_save_changes(QWidget* parent, const QString& title,
                                                const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    // Despite its label, this button returns SaveChoice::Save.
    QPushButton* save = box.addButton(QStringLiteral("Save As\u2026"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape clicks Cancel. Any close that clicks neither save nor discard ends in Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return SaveChoice::Save;
    if (box.clickedButton() == discard) return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

bool QtDialogs::ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) {
    // Ok is the default button; any other way out gives false.
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

}  // namespace lumbrel

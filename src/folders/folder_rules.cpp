/*
 * Text rules for folder paths, all done on the strings alone. A few private helpers find the last
 * slash of either kind and strip trailing slashes while keeping a root intact. The public
 * functions build on them: folder_of_file and folder_name split a path, same_windows_folder
 * compares two, and saved_to_status joins both into a status line. The other functions format the
 * chooser title, the editor's position and the missing-folder question.
 */
#include "folders/folder_rules.h"

#include <cmath>

namespace lumbrel {

namespace {

bool is_slash(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Drops trailing slashes that do not belong to a root: "C:\Tax\" becomes
// "C:\Tax", while "C:\" and "/" stay as they are.
QString without_trailing_slashes(QString folder) {
    // The size check keeps "/" whole, and the ':' check keeps "C:\" whole; "C:\Tax\\" loses two
    // characters and becomes "C:\Tax".
    while (folder.size() > 1 && is_slash(folder.back()) &&
           folder.at(folder.size() - 2) != QLatin1Char(':'))
        folder.chop(1);
    return folder;
}

int last_slash(const QString& text) {
    // lastIndexOf gives -1 when a kind is absent, so the result is -1 only when the text has no
    // slash of either kind.
    return std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

QString title_label(const QString& label) {
    return label.isEmpty() ? QStringLiteral("this folder") : label;
}

QString folder_chooser_title(FolderButtonKind kind, const QString& label, bool path_set) {
    const QString name = title_label(label);
    if (path_set)
        return QStringLiteral("\"%1\" points at a folder that is not there. Choose it again\u2026")
            .arg(name);
    if (kind == FolderButtonKind::open_from)
        return QStringLiteral("Choose the folder for \"%1\"").arg(name);
    return QStringLiteral("Choose the main folder for \"%1\"").arg(name);
}

QString folder_of_file(const QString& file) {
    const int at = last_slash(file);
    if (at < 0) return QString();
    const QString folder = file.left(at);
    // The file sits in a root: keep the root's slash.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char(':'))) return file.left(at + 1);
    return folder;
}

QString folder_name(const QString& folder) {
    const QString trimmed = without_trailing_slashes(folder);
    // When there is no slash, the index -1 makes mid take the whole text; "C:\" leaves an empty
    // name, and "C:" leaves a name ending in ':', so both return the trimmed text.
    const QString name = trimmed.mid(last_slash(trimmed) + 1);
    return name.isEmpty() || name.endsWith(QLatin1Char(':')) ? trimmed : name;
}

bool same_windows_folder(const QString& a, const QString& b) {
    auto normal = [](const QString& folder) {
        QString text = without_trailing_slashes(folder);
        text.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Case folding and the one slash kind make "c:/TAX/" and "C:\Tax" compare equal.
        return text.toCaseFolded();
    };
    return normal(a) == normal(b);
}

QString saved_to_status(const QString& label, const QString& button_folder, const QString& target) {
    const QString name = title_label(label);
    const QString folder = folder_of_file(target);
    if (same_windows_folder(folder, button_folder)) return QStringLiteral("Saved to %1").arg(name);
    return QStringLiteral("Saved to %1 \\ %2").arg(name, folder_name(folder));
}

QPoint editor_position(const QRect& main_window, int dialog_width) {
    // Floored, not truncated: a dialog wider than the window sits half the
    // difference to the left, rounded away from the window.
    const int half = static_cast<int>(std::floor((main_window.width() - dialog_width) / 2.0));
    return QPoint(std::max(0, main_window.x() + half), std::max(0, main_window.y() + 90));
}

QString missing_folder_line(const QString& section, const QString& label, const QString& path) {
    return QStringLiteral("%1: %2  ->  %3").arg(section, label, path);
}

QString missing_folders_question(const QStringList& lines) {
    QStringList indented;
    for (const QString& line : lines) indented << QStringLiteral("  ") + line;
    return QStringLiteral("These folders are not there right now:\n\n") +
           indented.join(QLatin1Char('\n')) +
           QStringLiteral(
               "\n\nSave anyway? (You will be asked to pick the folder when you use "
               "the button.)");
}

}  // namespace lumbrel

/*
 * Chooses the folder for the program's own files by looking for any of three known files, first in
 * the program's folder, then in the data folder resolved from it, falling back to the program's
 * folder.
 */
#include "app/asset_location.h"

#include <QDir>
#include <QFileInfo>

namespace lumbrel {

namespace {

bool holds_program_files(const QString& dir) {
    for (const char* name : {"pdfviewer.ico", "assets/wordmark.png", "assets/mascot.png"}) {
        if (QFileInfo(QDir(dir).filePath(QString::fromLatin1(name))).isFile()) return true;
    }
    return false;
}

}  // namespace

QString find_asset_dir(const QString& program_dir, const QString& data_dir_from_program) {
    if (holds_program_files(program_dir)) return program_dir;
    // cleanPath folds the "..": "/opt/p/bin" with "../share/corvantle-lumbrel" gives
    // "/opt/p/share/corvantle-lumbrel".
    const QString data_dir = QDir::cleanPath(QDir(program_dir).filePath(data_dir_from_program));
    // An empty relative path is not tried as a data folder.
    if (!data_dir_from_program.isEmpty() && holds_program_files(data_dir)) return data_dir;
    return program_dir;
}

}  // namespace lumbrel

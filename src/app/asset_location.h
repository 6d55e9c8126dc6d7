#pragma once
// Where the program finds its own files ("pdfviewer.ico", "assets/…"):
// beside the program (the build tree; an installation on Windows), or in
// the data folder of an installation on Linux, found from the program's
// folder so that an installation can move (PREFIX/bin/lumbrel reads
// PREFIX/share/corvantle-lumbrel).

#include <QString>

namespace lumbrel {

// The data folder relative to the installed program's folder, a build
// setting ("../share/corvantle-lumbrel" for the usual layout).
inline constexpr const char* DATA_DIR_FROM_PROGRAM = LUMBREL_DATA_DIR_FROM_BIN;

// The program's own folder when it holds any of the program's files, else
// the data folder (`data_dir_from_program` resolved against
// `program_dir`) when that does, else the program's own folder: every file
// is optional, and each caller falls back when one is missing.
QString find_asset_dir(const QString& program_dir, const QString& data_dir_from_program =
                                                       QString::fromLatin1(DATA_DIR_FROM_PROGRAM));

}  // namespace lumbrel

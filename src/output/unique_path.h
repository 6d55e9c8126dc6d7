#pragma once
// Naming files that would otherwise replace another. Pure code.

#include <QString>

namespace lumbrel {

// `target` itself when nothing exists there; otherwise the first of
// "{stem} (2){extension}", "{stem} (3){extension}", … in the same folder
// that does not exist, where the extension is the last one with its dot
// (possibly empty): "report (3).pdf", "notes (2)".
QString unique_path(const QString& target);

}  // namespace lumbrel

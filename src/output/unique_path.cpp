/*
 * Returns target when nothing exists there. Otherwise tries "stem (n)extension" for n = 2, 3, … in
 * its folder and returns the first that does not exist, with no upper bound.
 */
#include "output/unique_path.h"

#include <QDir>
#include <QFileInfo>

namespace lumbrel {

QString unique_path(const QString& target) {
    if (!QFileInfo::exists(target)) return target;
    const QFileInfo info(target);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    const QString stem = dot > 0 ? name.left(dot) : name;
    // ".bashrc" gives ".bashrc (2)"; "a.tar.gz" gives "a.tar (2).gz".
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate =
            info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension));
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

}  // namespace lumbrel

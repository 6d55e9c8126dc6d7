/*
 * Small text rules for opening a file, each a free function with no shared state: a leading tilde
 * is expanded, a file's name is taken, the engine's refusal, a read failure or a bad page size is
 * turned into a reason, and reasons are set into the message box and password prompt texts.
 */
#include "view/open_rules.h"

#include <QFileInfo>
#include <cmath>

namespace lumbrel {

QString expand_tilde(const QString& path, const QString& home) {
    // Only the first character is replaced: "~/a.pdf" with home "/h" becomes "/h/a.pdf".
    if (path.startsWith(QLatin1Char('~'))) return home + path.mid(1);
    return path;
}

QString file_name_of(const QString& path) {
    return QFileInfo(path).fileName();
}

QString refused_reason(const QByteArray& bytes) {
    // Refused bytes that still start with the PDF header count as damaged; any other start means
    // not a PDF at all.
    return QString::fromLatin1(bytes.startsWith("%PDF-") ? REASON_DAMAGED : REASON_NOT_PDF);
}

QString read_failure_reason(const QString& path, const QString& system_error) {
    const QFileInfo info(path);
    // Order matters: a missing path is not readable either, so existence is tested before
    // permission, and the system's own wording is used only when none of these explains it.
    if (!info.exists()) return QStringLiteral("The file is not there any more, or never was.");
    if (info.isDir()) return QStringLiteral("This is a folder, not a file.");
    if (!info.isReadable()) return QStringLiteral("You do not have permission to read this file.");
    if (system_error.isEmpty()) return QStringLiteral("The file could not be read.");
    return QStringLiteral("The file could not be read (%1).").arg(system_error);
}

std::optional<QString> page_size_problem(const std::vector<QSizeF>& sizes) {
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width(), h = sizes[i].height();
        // NaN and infinities fail isfinite; the first bad page wins, counted from 1: a third page
        // 300000 wide gives "Page 3 has a size that cannot be shown (300000 x 792 points)."
        const bool sane = std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0 &&
                          w <= MAX_PAGE_POINTS && h <= MAX_PAGE_POINTS;
        if (!sane)
            return QStringLiteral("Page %1 has a size that cannot be shown (%2 x %3 points).")
                .arg(i + 1)
                .arg(w)
                .arg(h);
    }
    return std::nullopt;
}

QString open_failure_message(const QString& path, const QString& reason) {
    return QStringLiteral("Could not open:\n%1\n\n%2").arg(path, reason);
}

QString password_prompt_text(const QString& path, bool after_refusal) {
    const QString retry =
        after_refusal ? QString::fromLatin1(PASSWORD_RETRY_LINE) + QLatin1Char('\n') : QString();
    return QStringLiteral("%1 is password protected.\n\n%2Password:")
        .arg(file_name_of(path), retry);
}

QString fixed_marks_notice(int pages) {
    return QStringLiteral(
               "Marks on %1 %2 were changed by another program and can no longer be edited here.")
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

}  // namespace lumbrel

/*
 * Decides which link addresses are handed outside the program: http and https with a host pass as
 * they are, and mailto is rebuilt from its path with only its subject and body query items.
 * Everything else gives none.
 */
#include "view/link_address.h"

#include <QUrl>
#include <QUrlQuery>

namespace lumbrel {

std::optional<QString> followed_address(const QString& uri) {
    // StrictMode makes malformed input invalid instead of repaired, so it is refused just below.
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty()) return std::nullopt;
        return url.toString(QUrl::FullyEncoded);
    }
    if (scheme != QLatin1String("mailto")) return std::nullopt;
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
    QUrlQuery kept;
    // Keys match letter case ignored and are written lowercased: "Subject=Hi&cc=x" keeps only
    // "subject=Hi".
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        const QString name = key.toLower();
        if (name == QLatin1String("subject") || name == QLatin1String("body"))
            kept.addQueryItem(name, value);
    }
    if (!kept.isEmpty()) mail.setQuery(kept);
    if (!mail.isValid()) return std::nullopt;
    return mail.toString(QUrl::FullyEncoded);
}

}  // namespace lumbrel

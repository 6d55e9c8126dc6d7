/*
 * Opens a web address in the desktop's browser after a strict parse, refusing invalid or
 * scheme-less addresses and giving each refusal's reason when asked.
 */
#include "platform/qt_services.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumbrel {

bool DesktopBrowser::open_url(const QString& url, QString* reason) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty()) {
        if (reason) *reason = QStringLiteral("The address is not valid.");
        return false;
    }
    if (QDesktopServices::openUrl(address)) return true;
    if (reason) *reason = QStringLiteral("No web browser accepted the address.");
    return false;
}

}  // namespace lumbrel

#pragma once
// Which link addresses the program opens outside itself. Pure code.

#include <QString>
#include <optional>

namespace lumbrel {

// The address the program opens for a link to `uri`, in the browser or the
// mail program: http and https with a host, and mailto with its address,
// subject and body only (an attachment, copies or anything else a link
// could slip into a new mail are dropped). None for every other address.
std::optional<QString> followed_address(const QString& uri);

}  // namespace lumbrel

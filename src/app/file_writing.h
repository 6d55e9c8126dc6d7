#pragma once
// Writing whole files without ever leaving a half-written one behind.

#include <QByteArray>
#include <QString>

namespace lumbrel {

// Writes `bytes` to `target` through a file beside it that replaces the
// target in one step, so that a full disk, a crash or any failure leaves an
// existing target whole. False, with the reason in `error`, on failure.
bool write_file_atomically(const QString& target, const QByteArray& bytes,
                           QString* error = nullptr);

}  // namespace lumbrel

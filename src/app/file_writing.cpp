/*
 * Adapts the platform file-system helpers to Qt paths. Paths are converted to std::filesystem
 * form, and the reasons the helpers give as std::string come back to the caller as QString.
 * write_file_atomically drives a ReplacementFile through open, write and commit. move_file tries a
 * rename first, and falls back to a copy followed by a removal only when the two paths are known
 * to be different files.
 */
#include "app/file_writing.h"

#include <QFile>
#include <string>

namespace lumbrel {

bool write_file_atomically(const QString& target, const QByteArray& bytes, QString* error,
                           const ReplaceOptions& options) {
    ReplacementFile file(to_fs_path(target), options);
    std::string why;
    // Short-circuit: the first failing step ends the chain, and `why` then holds that step's
    // reason.
    if (file.open(&why) &&
        file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()), &why) &&
        file.commit(&why)) {
        return true;
    }
    // `error` may be null, in which case the reason is dropped.
    if (error) *error = QString::fromUtf8(why);
    return false;
}

MoveResult move_file(const QString& from, const QString& to, QString* error) {
    const std::filesystem::path source = to_fs_path(from);
    const std::filesystem::path target = to_fs_path(to);
    // A rename of a file onto itself does nothing and reports success; a
    // copy onto itself followed by removing the old file would lose it.
    if (lumbrel::same_file(source, target)) return MoveResult::SameFile;
    std::string why;
    switch (rename_file(source, target, &why)) {
        case RenameResult::Renamed:
            return MoveResult::Moved;
        case RenameResult::Failed:
            if (error) *error = QString::fromUtf8(why);
            return MoveResult::Failed;
        // Only this case goes on to the copy; any other failure is reported as it stands.
        case RenameResult::OtherVolume:
            break;
    }
    if (!copy_file_whole(source, target, &why)) {
        if (error) *error = QString::fromUtf8(why);
        return MoveResult::Failed;
    }
    // The copy is whole and flushed. Should both paths lead to one file
    // after all, the old file is the copy and must stay.
    const std::optional<bool> differ = different_files(from, to);
    // Holds only when the optional is set and false; an empty optional falls through to the next
    // test.
    if (differ == false) return MoveResult::Moved;
    if (!differ) {
        if (error) {
            *error = QStringLiteral(
                "The PDF was copied to its new place, but the old file was kept: the system "
                "cannot tell whether the two are one file.");
        }
        return MoveResult::Failed;
    }
    if (!remove_file(source, &why)) {
        if (error) {
            *error = QStringLiteral(
                         "The PDF was copied to its new place, but the old file could not be "
                         "removed.\n\n%1")
                         .arg(QString::fromUtf8(why));
        }
        return MoveResult::Failed;
    }
    return MoveResult::Moved;
}

bool same_file(const QString& a, const QString& b) {
    return lumbrel::same_file(to_fs_path(a), to_fs_path(b));
}

std::optional<bool> different_files(const QString& a, const QString& b) {
    const std::optional<FileIdentity> first = file_identity(to_fs_path(a));
    const std::optional<FileIdentity> second = file_identity(to_fs_path(b));
    // None as soon as either path has no identity, for example a path that does not exist.
    if (!first || !second) return std::nullopt;
    return *first != *second;
}

std::filesystem::path to_fs_path(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString from_fs_path(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

}  // namespace lumbrel

#pragma once
// The small rules of opening a document that need no window: the path the
// user meant, the name shown for it, and the reasons shown when it fails.
// Pure code: no widgets.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace lumbrel {

inline constexpr const char* REASON_DAMAGED = "This file is damaged, or only partly downloaded.";
inline constexpr const char* REASON_NOT_PDF = "This is not a PDF file.";
inline constexpr const char* REASON_PASSWORD_NEEDED = "Password needed to open this one.";
inline constexpr const char* REASON_PASSWORD_REFUSED = "That password was not accepted.";
// The status line after opening a file whose damage was repaired in memory.
inline constexpr const char* REPAIRED_NOTICE =
    "This file is damaged: showing what could be read from it. The file itself is unchanged.";
// The engine process crashed, ran out of its memory or of time on the file.
inline constexpr const char* REASON_ENGINE_FAILED =
    "The PDF engine stopped while reading this file: it may be damaged, or too much to read.";
// The status line after opening a damaged file that only the engine could
// read: nothing could repair it, so a copy keeps the damage.
inline constexpr const char* DAMAGED_NOTICE =
    "This file is damaged: showing what the PDF engine could read from it. The file itself is "
    "unchanged.";
inline constexpr const char* REASON_UNSUPPORTED_PROTECTION =
    "This file is protected in a way this program cannot open.";
// Shown above the password field after a password was refused.
inline constexpr const char* PASSWORD_RETRY_LINE = "That password is not right - try again.";

// PDFium's error code for a document that needs a password (or got a wrong one).
inline constexpr int PDFIUM_PASSWORD = 4;
// PDFium's error code for a file encrypted by a security handler it does
// not support (a /Filter other than /Standard, an unknown revision).
inline constexpr int PDFIUM_SECURITY = 5;
inline constexpr int PASSWORD_TRIES = 3;

// No page may be larger than this many points either way (PDF itself stops
// at 14,400); larger sizes are damage, not paper.
inline constexpr double MAX_PAGE_POINTS = 200000;

// A leading tilde becomes the home folder; nothing else changes, and a
// relative path stays relative.
QString expand_tilde(const QString& path, const QString& home);

// The last part of a path, extension included.
QString file_name_of(const QString& path);

// Why the engine refused bytes for a reason other than a password.
QString refused_reason(const QByteArray& bytes);

// Why a file could not be read into memory, in the user's words.
QString read_failure_reason(const QString& path, const QString& system_error);

// None when every page size can be shown; otherwise the reason.
std::optional<QString> page_size_problem(const std::vector<QSizeF>& sizes);

// "Could not open:\n{path}\n\n{reason}"
QString open_failure_message(const QString& path, const QString& reason);

// "{file name} is password protected.\n\nPassword:"; after a refused
// password the retry line stands just above the field:
// "{file name} is password protected.\n\nThat password is not right - try again.\nPassword:"
// The status line after opening a copy this program wrote, when the marks
// on `pages` of its pages stay burned in: another program changed those
// pages since (or their record of the marks cannot be read).
QString fixed_marks_notice(int pages);

QString password_prompt_text(const QString& path, bool after_refusal = false);

}  // namespace lumbrel

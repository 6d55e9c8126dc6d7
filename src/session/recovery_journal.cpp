/*
 * Keeps the unsaved marks and form values of each running document in a JSON journal file of its
 * own, in one folder. format_journal and parse_journal turn a JournalEntry into indented JSON and
 * back, and parse_journal checks the kind text and the version before it reads any other field.
 * RecoveryStore names each new file from a hash of the document's path plus the time, the process
 * id and a counter, and writes it through write_file_atomically. read_all reads the folder back,
 * sets unreadable files aside as .bad and sorts the rest newest first; newest_for and offered both
 * filter that sorted list.
 */
#include "session/recovery_journal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <atomic>

#include "app/file_writing.h"
#include "markup/record_json.h"

namespace lumbrel {

namespace {

// Written into every journal and checked first on reading, so a JSON file of any other sort in the
// folder fails to parse and is set aside.
constexpr const char* JOURNAL_KIND = "Corvantle Lumbrel recovery journal";
// parse_journal refuses any journal whose "version" is not exactly this, rather than read it with
// the wrong layout.
constexpr int JOURNAL_VERSION = 1;
constexpr const char* JOURNAL_SUFFIX = ".journal";
// Added to the name of a journal that cannot be read; read_all lists only names ending in
// .journal, so a file set aside is never read again.
constexpr const char* BAD_SUFFIX = ".bad";
// A journal larger than this is no journal the program wrote.
constexpr qint64 MAX_JOURNAL_BYTES = 256LL * 1024 * 1024;

// Case is ignored on Windows only, as path_key lower-cases there, so both treat the same pair of
// paths as one document.
bool same_document(const QString& a, const QString& b) {
#ifdef _WIN32
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// The first 24 hex digits (96 bits) of the SHA-256 of the path, used as the prefix of a journal's
// file name; the key is hex digits only, whatever characters the path holds.
QString path_key(const QString& document_path) {
#ifdef _WIN32
    const QByteArray name = document_path.toLower().toUtf8();
#else
    const QByteArray name = document_path.toUtf8();
#endif
    return QString::fromLatin1(
        QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(24));
}

// Sets a journal that cannot be read aside, so that it is neither offered
// nor lost.
void set_aside(const QString& file) {
    // QFile::rename does not overwrite, so an older .bad of the same name is removed first;
    // otherwise the rename fails and the file is read and set aside again on every call.
    const QString bad = file + QLatin1String(BAD_SUFFIX);
    QFile::remove(bad);
    QFile::rename(file, bad);
}

}  // namespace

QString recovery_dir_under(const QString& settings_dir) {
    return QDir(settings_dir).filePath(QStringLiteral("recovery"));
}

QByteArray format_journal(const JournalEntry& entry) {
    QJsonObject o;
    o[QStringLiteral("kind")] = QLatin1String(JOURNAL_KIND);
    o[QStringLiteral("version")] = JOURNAL_VERSION;
    o[QStringLiteral("path")] = entry.document_path;
    // JSON numbers are doubles, so size and time are stored as such; whole numbers up to 2^53 come
    // back exact.
    o[QStringLiteral("size")] = static_cast<double>(entry.stamp.size);
    o[QStringLiteral("modified_ms")] = static_cast<double>(entry.stamp.modified_ms);
    o[QStringLiteral("sha256")] = entry.stamp.hash_text();
    // Stored in UTC with milliseconds and read back with the same format, so sorting on `written`
    // keeps the order in which journals were written.
    o[QStringLiteral("written")] = entry.written.toUTC().toString(Qt::ISODateWithMs);
    o[QStringLiteral("records")] = records_to_json(entry.records);
    QJsonArray values;
    for (const FieldValue& v : entry.form_values)
        values.append(
            QJsonObject{{QStringLiteral("name"), v.name}, {QStringLiteral("value"), v.value}});
    o[QStringLiteral("form_values")] = values;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<JournalEntry> parse_journal(const QByteArray& bytes, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<JournalEntry> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // Truncated or other non-JSON bytes fail here with the parser's own message.
    if (parse.error != QJsonParseError::NoError) return fail(parse.errorString());
    const QJsonObject o = doc.object();
    if (!doc.isObject() ||
        o.value(QStringLiteral("kind")).toString() != QLatin1String(JOURNAL_KIND))
        return fail(QStringLiteral("not a recovery journal"));
    if (o.value(QStringLiteral("version")).toInt() != JOURNAL_VERSION)
        return fail(QStringLiteral("a journal of another version"));
    JournalEntry entry;
    entry.document_path = o.value(QStringLiteral("path")).toString();
    // A missing size becomes -1, not 0, a value no real file's size equals.
    entry.stamp.size = static_cast<qint64>(o.value(QStringLiteral("size")).toDouble(-1));
    entry.stamp.modified_ms =
        static_cast<qint64>(o.value(QStringLiteral("modified_ms")).toDouble());
    entry.stamp.sha256 =
        QByteArray::fromHex(o.value(QStringLiteral("sha256")).toString().toLatin1());
    entry.written =
        QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
    // Only the path and the time are required; without them the entry could neither be matched to
    // a document nor ordered.
    if (entry.document_path.isEmpty() || !entry.written.isValid())
        return fail(QStringLiteral("the document or the time is missing"));
    QString why;
    std::optional<std::vector<MarkupRecord>> records =
        records_from_json(o.value(QStringLiteral("records")).toArray(), &why);
    if (!o.value(QStringLiteral("records")).isArray() || !records)
        return fail(QStringLiteral("the marks cannot be read: %1").arg(why));
    entry.records = std::move(*records);
    // Journals written before forms could be filled have no values.
    for (const QJsonValue& value : o.value(QStringLiteral("form_values")).toArray()) {
        const QJsonObject v = value.toObject();
        if (!v.value(QStringLiteral("name")).isString() ||
            !v.value(QStringLiteral("value")).isString())
            return fail(QStringLiteral("a form value cannot be read"));
        entry.form_values.push_back({v.value(QStringLiteral("name")).toString(),
                                     v.value(QStringLiteral("value")).toString()});
    }
    return entry;
}

QString RecoveryStore::new_file_for(const QString& document_path) const {
    // Shared by every store in the process, so two journals named for the same document in the
    // same millisecond still differ: KEY-MS-PID-0.journal, then KEY-MS-PID-1.journal.
    static std::atomic<int> counter{0};
    return QDir(dir_).filePath(QStringLiteral("%1-%2-%3-%4%5")
                                   .arg(path_key(document_path))
                                   .arg(QDateTime::currentMSecsSinceEpoch())
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(counter++)
                                   .arg(QLatin1String(JOURNAL_SUFFIX)));
}

bool RecoveryStore::write(const JournalEntry& entry, QString* error) const {
    // mkpath also succeeds when the folder already exists, so it runs before every write, and the
    // folder is made only when the first journal is written.
    if (!QDir().mkpath(dir_)) {
        if (error) *error = QStringLiteral("The folder %1 cannot be made.").arg(dir_);
        return false;
    }
    return write_file_atomically(entry.file, format_journal(entry), error);
}

void RecoveryStore::remove(const QString& file) const {
    // An empty name, for a document with no journal yet, is ignored.
    if (!file.isEmpty()) QFile::remove(file);
}

std::vector<JournalEntry> RecoveryStore::read_all() const {
    std::vector<JournalEntry> all;
    const QFileInfoList files = QDir(dir_).entryInfoList(
        {QStringLiteral("*") + QLatin1String(JOURNAL_SUFFIX)}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        // A file over MAX_JOURNAL_BYTES is set aside without being read; one that merely cannot be
        // opened is skipped but left in place, so it is tried again on the next call.
        if (info.size() > MAX_JOURNAL_BYTES || !file.open(QIODevice::ReadOnly)) {
            if (info.size() > MAX_JOURNAL_BYTES) set_aside(info.absoluteFilePath());
            continue;
        }
        std::optional<JournalEntry> entry = parse_journal(file.readAll());
        file.close();
        if (!entry) {
            set_aside(info.absoluteFilePath());
            continue;
        }
        entry->file = info.absoluteFilePath();
        all.push_back(std::move(*entry));
    }
    // Newest first by the time written inside the journal, not the file's own time; newest_for and
    // offered both depend on this order.
    std::sort(all.begin(), all.end(),
              [](const JournalEntry& a, const JournalEntry& b) { return a.written > b.written; });
    return all;
}

std::optional<JournalEntry> RecoveryStore::newest_for(const QString& document_path,
                                                      const QString& except) const {
    for (JournalEntry& entry : read_all()) {
        // The first match in the newest-first list is the newest; `except` passes over the journal
        // that the document on show is writing now.
        if (same_document(entry.document_path, document_path) && entry.file != except)
            return std::move(entry);
    }
    return std::nullopt;
}

std::vector<JournalEntry> RecoveryStore::offered(int limit) const {
    std::vector<JournalEntry> list;
    // As the list is newest first, the first journal seen for a document is kept and its older
    // ones are passed over; a journal whose document no longer exists is skipped and does not
    // count towards `limit`.
    for (JournalEntry& entry : read_all()) {
        if (static_cast<int>(list.size()) >= limit) break;
        if (!QFileInfo(entry.document_path).isFile()) continue;
        const bool listed = std::any_of(list.begin(), list.end(), [&](const JournalEntry& e) {
            return same_document(e.document_path, entry.document_path);
        });
        if (!listed) list.push_back(std::move(entry));
    }
    return list;
}

QString restore_offer_text(int marks, const QDateTime& written, int form_values) {
    // Shown in local time and the user's short format, though stored in UTC.
    const QString when = QLocale().toString(written.toLocalTime(), QLocale::ShortFormat);
    if (form_values > 0) {
        const QString values = form_values == 1 ? QStringLiteral("1 form value")
                                                : QStringLiteral("%1 form values").arg(form_values);
        // Example: 2 marks and 1 value give "2 marks and 1 form value from … were not saved."; 0
        // marks and 1 value give "1 form value from … was not saved."
        const QString marks_text = marks == 0   ? QString()
                                   : marks == 1 ? QStringLiteral("1 mark and ")
                                                : QStringLiteral("%1 marks and ").arg(marks);
        // The verb is singular only when a single form value stands alone.
        const bool one = marks == 0 && form_values == 1;
        return QStringLiteral("%1%2 from %3 %4 not saved.")
            .arg(marks_text, values, when, one ? QStringLiteral("was") : QStringLiteral("were"));
    }
    // Without form values, 1 mark gives "was" and any other count, 0 included, gives "were".
    return marks == 1 ? QStringLiteral("1 mark from %1 was not saved.").arg(when)
                      : QStringLiteral("%1 marks from %2 were not saved.").arg(marks).arg(when);
}

}  // namespace lumbrel

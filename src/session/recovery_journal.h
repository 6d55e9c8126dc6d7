#pragma once
// The recovery journal: the unsaved marks of an open document, kept in a
// file of their own under the settings folder ("recovery/") so that they
// outlive a crash, a killed process or a lost session. Each running
// document writes its own journal file, whole or not at all; whichever
// start opens the document next finds it and offers the marks back.
//
// A journal names the document's file and what was read from it (size,
// time, hash of its bytes), so that a document changed since can be told
// apart. No widgets; the window's thread.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "forms/form_fields.h"
#include "markup/markup_record.h"
#include "session/file_stamp.h"

namespace lumbrel {

struct JournalEntry {
    QString file;           // the journal's own file
    QString document_path;  // the document's file, resolved
    FileStamp stamp;        // what was read from it
    QDateTime written;      // when the marks were last kept, UTC
    std::vector<MarkupRecord> records;
    // The values the user gave the document's form.
    std::vector<FieldValue> form_values;
};

// The folder of journals.
class RecoveryStore {
  public:
    // `dir`: the folder the journals go in; made when the first is written.
    explicit RecoveryStore(QString dir) : dir_(std::move(dir)) {}
    const QString& dir() const { return dir_; }

    // A file name for a new journal of `document_path`, unique to this
    // process and moment, so that two running copies never share one.
    QString new_file_for(const QString& document_path) const;

    // Writes `entry` to `entry.file` whole or not at all.
    bool write(const JournalEntry& entry, QString* error = nullptr) const;
    // Removes a journal; nothing when it is not there.
    void remove(const QString& file) const;

    // The newest readable journal of `document_path`, other than `except`
    // (the journal of the document on show). A journal that cannot be read
    // is kept beside as NAME.bad and never offered again.
    std::optional<JournalEntry> newest_for(const QString& document_path,
                                           const QString& except = QString()) const;
    // The newest journal of each document that still exists, newest first,
    // at most `limit`.
    std::vector<JournalEntry> offered(int limit) const;

  private:
    // Every readable journal in the folder; unreadable ones are set aside.
    std::vector<JournalEntry> read_all() const;

    QString dir_;
};

// Reads one journal file's bytes; none when they are not a whole journal.
std::optional<JournalEntry> parse_journal(const QByteArray& bytes, QString* error = nullptr);
QByteArray format_journal(const JournalEntry& entry);

// The folder of journals beside the settings file at `settings_dir`.
QString recovery_dir_under(const QString& settings_dir);

// "3 marks from 17 Dec 2026 08:40 were not saved." in the user's date
// format; with values of the form, "2 marks and 1 form value from …".
QString restore_offer_text(int marks, const QDateTime& written, int form_values = 0);

}  // namespace lumbrel

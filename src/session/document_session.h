#pragma once
// One open document: the file it came from, the bytes read from it and the
// password that opened them, the engine's copy with its page sizes, the
// links, labels and outline read from it, the user's marks with their
// history, and the place the user is at. Opening a file makes a new session
// and lets the old one go whole, so nothing of one document can leak into
// the next.
//
// All calls come from the window's thread.

#include <QObject>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "engine/engine_document.h"
#include "find/find_results.h"
#include "forms/form_model.h"
#include "markup/markup_model.h"
#include "session/file_stamp.h"
#include "view/navigation.h"

namespace lumbrel {

class Clock;
class DocumentLinks;
class DocumentWatch;
class JournalKeeper;
class PageView;
class RecoveryStore;
class TimerQueue;

class DocumentSession : public QObject {
    Q_OBJECT
  public:
    // `path` is the file as the user named it; the session keeps its
    // canonical form (or the absolute one for a file that cannot be
    // resolved). `stamp` tells what was read from the file.
    DocumentSession(const QString& path, OpenedDocument document, const QString& password,
                    const FileStamp& stamp = {}, QObject* parent = nullptr);
    ~DocumentSession() override;
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    const QString& path() const { return path_; }
    QString file_name() const;
    QString folder() const;
    // The file was moved (or written anew) at `path`: it is the document's
    // file from now on.
    void moved_to(const QString& path);
    // What was read from the file, or last written to it by this program:
    // the file on disk differs from it once another program changes it.
    const FileStamp& file_stamp() const { return stamp_; }
    void set_file_stamp(const FileStamp& stamp) { stamp_ = stamp; }

    // The document's own bytes (QPDF's repair of them for a damaged file):
    // copies and moves are composed from these.
    const QByteArray& bytes() const { return bytes_; }
    // The bytes the engine shows: form fields drawn into the pages. A
    // printout is composed from these, so that it shows what the view shows.
    const QByteArray& engine_bytes() const { return shown_bytes_; }
    const QString& password() const { return password_; }
    // A password found later to open more of the document (its
    // attachments) than the one it was opened with.
    void set_password(const QString& password) { password_ = password; }
    bool repaired() const { return repaired_; }
    // Shown as the engine reads it: QPDF could neither read nor repair it.
    bool damaged() const { return damaged_; }

    // The document in its engine process; shared with the page view's
    // render worker and the text search, which may still hold it for a
    // moment after the session is gone. Its process ends with the session.
    const std::shared_ptr<EngineDocument>& engine() const { return engine_; }
    // The engine process goes on with the session that takes this one's
    // place (the whole document after its first look): it does not end
    // with this one.
    void hand_over_engine() { engine_handed_over_ = true; }
    // Every page's size in points as shown, one list shared with the view.
    const std::shared_ptr<const std::vector<QSizeF>>& shared_page_sizes() const { return sizes_; }
    const std::vector<QSizeF>& page_sizes() const { return *sizes_; }
    int page_count() const { return static_cast<int>(sizes_->size()); }

    // The marks taken back from a copy this program wrote come into the
    // model as the opened state; the pages whose marks stay burned in are
    // counted for the notice.
    bool took_back_marks() const { return took_back_marks_; }
    int pages_with_fixed_marks() const { return pages_with_fixed_marks_; }

    MarkupModel& markups() { return markups_; }
    const MarkupModel& markups() const { return markups_; }
    // The values the user gives the document's form; its fields are read
    // with the links (read_links_once_drawn).
    FormModel& forms() { return forms_; }
    const FormModel& forms() const { return forms_; }
    bool has_form_fields() const { return has_form_fields_; }

    // Whether the marks differ from what was last saved in a way the user
    // would lose: a note placed and deleted again loses nothing, but marks
    // taken back from the file and deleted are a change.
    bool has_unsaved_marks() const;
    // The marks as above, or any value of the form that differs from the
    // one last saved: what closing the document would lose.
    bool has_unsaved_changes() const { return has_unsaved_marks() || forms_.has_unsaved_values(); }
    // Both the marks and the form's values as they stand went with the file.
    void mark_saved();

    // Links, page labels and the outline, read off the window's thread once
    // the view has drawn its first pages.
    DocumentLinks& links() { return *links_; }
    const DocumentLinks& links() const { return *links_; }
    void read_links_once_drawn(const PageView* view);

    // Keeps the unsaved marks in a recovery journal in `store` from now on,
    // for as long as the session lasts.
    void keep_journal(const RecoveryStore& store, TimerQueue& timers, const Clock& clock);
    // None until keep_journal.
    JournalKeeper* journal() const { return journal_.get(); }
    // Watches the file for other programs writing over it from now on.
    void watch_file(TimerQueue& timers);
    // None until watch_file.
    DocumentWatch* watch() const { return watch_.get(); }

    // What the find bar found in this document.
    FindResults& find_results() { return find_; }

    // Where the user is in the document: the page at the top of the view
    // and the point of it at the view's top edge.
    const Destination& place() const { return place_; }
    void set_place(const Destination& place) { place_ = place; }

  signals:
    // moved_to named another file.
    void file_moved();

  private:
    QString path_;
    QByteArray bytes_;
    QByteArray shown_bytes_;
    QString password_;
    bool repaired_ = false;
    bool damaged_ = false;
    std::shared_ptr<EngineDocument> engine_;
    bool engine_handed_over_ = false;
    std::shared_ptr<const std::vector<QSizeF>> sizes_;
    bool took_back_marks_ = false;
    int pages_with_fixed_marks_ = 0;
    MarkupModel markups_;
    FormModel forms_;
    bool has_form_fields_ = false;
    DocumentLinks* links_;  // a child of the session
    FindResults find_;
    Destination place_;
    FileStamp stamp_;
    std::unique_ptr<DocumentWatch> watch_;
    // Last, so that it goes first: it may write the marks as it goes.
    std::unique_ptr<JournalKeeper> journal_;
};

}  // namespace lumbrel

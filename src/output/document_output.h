#pragma once
// What leaves the window with the user's marks: a marked-up copy (Save As…,
// the Save To buttons), the document filed into another folder (Move…) and
// printing. It works on the open document's session, asks its questions
// through the dialogs it was given, and tells the window what to show
// through signals.
//
// All calls come from the window's thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "app/constants.h"
#include "app/services.h"
#include "session/file_stamp.h"

class QWidget;

namespace lumbrel {

class DocumentSession;
class PrintProgress;
class SettingsStore;
enum class OutputAction;  // output/composer.h
struct ComposedPdf;
class ComposeProgress;
struct FieldValue;

class DocumentOutput : public QObject {
    Q_OBJECT
  public:
    // `window` is the parent of the dialogs; `settings` keeps the folders
    // last used. Both outlive this object.
    DocumentOutput(QWidget* window, const ViewerServices& services, SettingsStore& settings,
                   QObject* parent = nullptr);
    ~DocumentOutput() override;

    // The document the actions work on; none disables them.
    void set_session(DocumentSession* session);
    DocumentSession* session() const;
    // Before a dialog that leads to a copy: the note being typed is stored
    // now, and stays stored even if the user cancels.
    void take_marks_in_progress() { emit about_to_use_marks(); }

    // Asks where to save a copy, then writes it. False when nothing was
    // written (cancelled or failed: a failure has shown its message).
    bool save_as();
    // Writes a marked-up copy at `target`; a failure shows its message.
    bool write_copy(const QString& target);
    // Asks for a folder, then files the document into it.
    void file_it();
    // Moves the document's file into `dest_dir`, its marks burned in.
    bool file_into(const QString& dest_dir);
    // The system's print dialog, then the marked-up document printed in the
    // background.
    void print_it();
    // Stops the print job under way before its next page: nothing more is
    // sent, and a file being printed into keeps what it held.
    void cancel_print();
    // Stops the composition under way: nothing is written or printed.
    void cancel_compose();
    bool composing() const { return compose_progress_ != nullptr; }
    bool printing() const { return printing_; }
    // Marks a print job as under way or over, as a job's start and end do:
    // for tests that stand in for a job.
    void set_printing(bool printing);

    // The document's bytes for `action`, marks burned in (or, after a
    // warning that names the action, without them). None when the copy would
    // lose pages (`*failure` then says why) or the user stopped it
    // (`*failure` empty): the caller writes and prints nothing.
    // `*marks_left_out` (if given) says whether the marks could not go in at
    // all: then they stay unsaved in the window.
    //
    // The engine process composes while the window goes on drawing; the
    // user's input waits (compose_started) but for the Cancel beside the
    // status, which shows how far it has come once it takes longer than
    // half a second.
    std::optional<QByteArray> composed_pdf(OutputAction action, QString* failure,
                                           bool* marks_left_out = nullptr);

    // The folder the document is in, or the home folder without one.
    QString start_dir() const;

  signals:
    // Before the marks are read: the note being typed belongs in the copy.
    void about_to_use_marks();
    void status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);
    // The document's file has a new name or place.
    void file_moved();
    void printing_changed(bool printing);
    // A print job's progress ("Printing page 12 of 340…"), shown with a way
    // to cancel it until printing_changed(false).
    void print_progress(const QString& text);
    // A composition began (the user's input waits but for its Cancel), has
    // come so far ("Saving… 40 %"), is over.
    void compose_started();
    void compose_progress(const QString& text);
    void compose_ended();

  private:
    bool ready_to_file();
    bool file_copy_into(const QString& target, const QString& dest_dir);
    // The document's file is now `target`: `written` is what was written
    // there, if the file is new.
    void finish_filing(const QString& target, const QString& dest_dir,
                       const std::optional<FileStamp>& written, bool marks_left_out);
    void print_done(quint64 job, const std::optional<QString>& failure);
    ComposedPdf compose_in_background(OutputAction action, const QByteArray& source,
                                      const QString& password,
                                      const std::vector<FieldValue>& values, bool draw_fields);

    QWidget* window_;
    ViewerServices services_;
    SettingsStore& settings_;
    QPointer<DocumentSession> session_;
    bool printing_ = false;
    // The print job under way: its number (a job cancelled or over no
    // longer counts) and its progress, which the print thread reports to.
    quint64 print_job_ = 0;
    std::shared_ptr<PrintProgress> print_progress_;
    std::shared_ptr<ComposeProgress> compose_progress_;  // the composition under way
    // Lives as long as this object: a print job's outcome checks it on the
    // window's thread before it is handed over.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumbrel

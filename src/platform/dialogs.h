#pragma once
// Everything that waits for the user in a standard dialog. The viewer only
// talks to this interface; the real one wraps Qt's dialogs, tests pass a
// scripted one.

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace lumbrel {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal open-file dialog. `filters` are Qt filter texts in order
    // ("PDF files (*.pdf)"). None when cancelled.
    virtual std::optional<QString> open_file(QWidget* parent, const QString& title,
                                             const QString& start_dir,
                                             const QStringList& filters) = 0;

    // A modal text prompt with OK and Cancel whose entry masks every
    // character. None when cancelled.
    virtual std::optional<QString> ask_password(QWidget* parent, const QString& title,
                                                const QString& message) = 0;

    // A modal save-file dialog starting in `start_dir` with `initial_name`;
    // it adds `default_suffix` ("pdf") to a name without one and asks before
    // an existing file is replaced, except `own_file`, which the caller asks
    // about itself. None when cancelled.
    virtual std::optional<QString> save_file(QWidget* parent, const QString& title,
                                             const QString& start_dir, const QString& initial_name,
                                             const QString& default_suffix,
                                             const QStringList& filters,
                                             const QString& own_file = QString()) = 0;

    // The user's favourite folders, which every file and folder dialog
    // offers beside its own places from now on.
    virtual void set_favourite_folders(const QStringList& folders) { (void)folders; }

    // A modal chooser of existing folders. None when cancelled.
    virtual std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                                 const QString& start_dir) = 0;

    // A modal colour chooser. None when cancelled.
    virtual std::optional<QColor> choose_colour(QWidget* parent, const QString& title,
                                                const QColor& initial) = 0;

    enum class Answer { Yes, No, Cancel };
    // A yes/no/cancel question; closing the box counts as Cancel.
    virtual Answer ask_yes_no_cancel(QWidget* parent, const QString& title,
                                     const QString& text) = 0;
    enum class SaveChoice { Save, Discard, Cancel };
    // Asks what becomes of unsaved changes, with the buttons "Save As…",
    // "Discard" and "Cancel"; Escape and closing the box count as Cancel.
    virtual SaveChoice ask_save_changes(QWidget* parent, const QString& title,
                                        const QString& text) = 0;
    // An OK/Cancel question; true for OK.
    virtual bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) = 0;

    // Modal message boxes with one OK button.
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
};

}  // namespace lumbrel

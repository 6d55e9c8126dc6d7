#pragma once
// Everything that waits for the user in a standard dialog. The viewer only
// talks to this interface; the real one wraps Qt's dialogs, tests pass a
// scripted one.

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

    // Modal message boxes with one OK button.
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
};

}  // namespace lumbrel

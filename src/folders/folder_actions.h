#pragma once
// The favourite folders and what their buttons do: an Open From button
// opens a PDF from its folder, a Save To button writes a marked-up copy into
// its folder, and the folder editor changes both lists. A button without a
// usable folder asks for one once and remembers it.
//
// All calls come from the window's thread.

#include <QObject>
#include <QString>

#include "app/constants.h"
#include "app/services.h"
#include "folders/folder_lists.h"

class QWidget;

namespace lumbrel {

class DocumentOutput;
class SettingsStore;

class FolderActions : public QObject {
    Q_OBJECT
  public:
    // Reads both lists from `settings`. `window`, `settings` and `output`
    // outlive this object.
    FolderActions(QWidget* window, const ViewerServices& services, SettingsStore& settings,
                  DocumentOutput& output, QObject* parent = nullptr);

    const FolderList& destinations() const { return destinations_; }  // Save To
    const FolderList& sources() const { return sources_; }            // Open From

    // Replaces both lists, and with them the buttons, without writing the
    // settings (the folder editor's Save and a chosen folder write them).
    void set_lists(FolderList destinations, FolderList sources);

    void open_from(int index);
    void file_to(int index);
    // The folder editor; its Save replaces both lists.
    void edit();

  signals:
    void open_requested(const QString& path);
    // A list changed: the buttons are built anew from the lists.
    void lists_changed();
    void status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);

  private:
    void save_lists();

    QWidget* window_;
    ViewerServices services_;
    SettingsStore& settings_;
    DocumentOutput& output_;
    FolderList destinations_;
    FolderList sources_;
};

}  // namespace lumbrel

#pragma once
// FolderEditor: the modal "Filing Folders" dialog that names the toolbar's
// folder buttons and points them at folders, for both lists at once. It
// works on copies of the viewer's lists and changes nothing of the viewer;
// after a Save, `result` holds the new lists for edit_destinations to apply.
//
// The constructor builds and places the dialog; showing it modally is the
// caller's (edit_destinations). Escape, Cancel and the close box end it
// with no result.

#include <QDialog>
#include <QPixmap>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/services.h"
#include "folders/folder_lists.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace lumbrel {

inline constexpr const char* SAVE_TO_SECTION = "Save To";
inline constexpr const char* OPEN_FROM_SECTION = "Open From";
inline constexpr const char* SAVE_TO_SUBTITLE = "The buttons you save PDFs into";
inline constexpr const char* OPEN_FROM_SUBTITLE = "The buttons you open PDFs from";
inline constexpr int EDITOR_MASCOT_HEIGHT = 46;

// One folder row of a section.
struct FolderRow {
    QLineEdit* label = nullptr;  // the row's label entry and its text
    QLineEdit* path = nullptr;   // the row's path entry and its text
    // Label entry, path entry, "Browse…" button, "✕" button.
    std::array<QWidget*, 4> widgets{};
};

// One section of the dialog ("Save To" or "Open From").
struct FolderSection {
    QGridLayout* grid = nullptr;  // row 0: the headings; rows 1…: the folder rows
    std::vector<std::shared_ptr<FolderRow>> rows;  // display order
    QPushButton* add = nullptr;                    // "+ Add Folder"
};

class FolderEditor : public QDialog {
    Q_OBJECT
  public:
    // The new lists after a Save: (Open From, Save To), in that order.
    using Result = std::pair<FolderList, FolderList>;

    // Opens over `window` with copies of the two lists; `services` gives
    // the dialogs, the browser and the program's own files.
    FolderEditor(QWidget* window, const ViewerServices& services, const FolderList& destinations,
                 const FolderList& sources);

    ViewerServices services;
    std::optional<Result> result;
    std::vector<std::shared_ptr<FolderRow>> rows;  // both sections, in creation order
    std::map<QString, FolderSection> sections;     // by title
    std::optional<QPixmap> _mascot;                // none when the asset is missing
    QLabel* mascot_label = nullptr;
    QLabel* about_label = nullptr;
    QLabel* link_label = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* cancel_button = nullptr;

    // A button in the dialog's look, not yet placed.
    QPushButton* _flat(QWidget* parent, const QString& text, std::function<void()> command,
                       bool primary = false);
    void _section(const QString& title, const QString& subtitle, const FolderList& items,
                  const QString& tint);
    void add_row(const QString& section, const QString& label = QString(),
                 const QString& path = QString());
    void remove_row(const QString& section, const FolderRow* row);
    void _sync_add_button(const QString& section);
    void browse(QLineEdit* path);
    void on_save();
    void open_link();

  private:
    void _place_row(QGridLayout* grid, const FolderRow& row, int table_row);
    QVBoxLayout* column_ = nullptr;
};

}  // namespace lumbrel

/*
 * Builds a modal dialog that shows two sections of folder rows, Save To and then Open From, where
 * each row has an editable name, a folder path, a Browse button and a remove button. On Save, the
 * dialog puts both lists into `result`. The constructor stacks a header, the two sections, an
 * about line and a footer in one vertical column. `_section` registers each section in `sections`
 * under its title and fills it through `add_row`, which also appends each row to `rows`.
 * `remove_row` takes a row out of both containers and places the rest again so that grid rows stay
 * contiguous. `_sync_add_button` keeps each section's "+ Add Folder" button disabled at the row
 * cap.
 */
#include "folders/folder_editor.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/assets.h"
#include "app/constants.h"
#include "app/icons.h"
#include "app/main_window.h"
#include "app/toolbar_parts.h"
#include "folders/folder_rules.h"

namespace lumbrel {

namespace {

constexpr int SIDE_MARGIN = 18;
constexpr const char* LINK_COLOUR = "#1B5FA8";
constexpr const char* SAVE_TO_SECTION_TINT = "#FDF4E6";
constexpr const char* OPEN_FROM_SECTION_TINT = "#EDF2F8";

// Turns the file's `const char*` constants (colours, fonts, titles) into QString by reading them
// as Latin-1.
QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// The first `arg` call fills %1 with the colour and %2 with the family, and the second `arg` fills
// %3 with the point size.
QString label_style(const char* family, int points, const char* colour) {
    return QStringLiteral("color: %1; font-family: '%2'; font-size: %3pt;")
        .arg(latin(colour), latin(family))
        .arg(points);
}

// The part of the address after its last "//".
QString address_without_scheme(const QString& url) {
    // Example: "a//b//c" has its last "//" at index 4, so the result is mid(6), which is "c". A
    // string without "//" comes back whole.
    const int at = url.lastIndexOf(QStringLiteral("//"));
    return at < 0 ? url : url.mid(at + 2);
}

// A 1 px horizontal rule with the dialog's side margins.
QWidget* horizontal_rule(QWidget* parent, int above) {
    // The holder widget carries the side margins and the space above, so the 1 px frame inside it
    // spans only the width between the margins.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(SIDE_MARGIN, above, SIDE_MARGIN, 0);
    auto* line = new QFrame(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(latin(CREAM_EDGE)));
    layout->addWidget(line);
    return holder;
}

// Spacing is zero so that only explicit `addSpacing` and `addStretch` calls separate the items.
// The returned layout has no parent until a caller adds it with `addLayout`.
QHBoxLayout* band(int left, int top, int right, int bottom) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    return layout;
}

// An entry of the folder rows. `chars` is its width in digits; `gap` the
// clear space to its right, which belongs to the entry's cell.
QLineEdit* make_entry(QWidget* parent, const QString& text, int chars, int gap) {
    auto* entry = new QLineEdit(text, parent);
    entry->setStyleSheet(
        QStringLiteral("QLineEdit { background: #ffffff; color: %1; border: 1px solid %2;"
                       " font-family: 'Segoe UI'; font-size: 10pt; padding: 2px 0px;"
                       " margin: 3px %3px 3px 0px; }"
                       "QLineEdit:focus { border: 1px solid %4; }")
            .arg(latin(NAVY), latin(CREAM_EDGE))
            .arg(gap)
            .arg(latin(TAN)));
    // Polishing applies the style sheet's font before `fontMetrics` is read below, so the width is
    // measured in the font the entry will actually show.
    entry->ensurePolished();
    // Digits, the frame, the entry's own inner margins and the gap.
    const int width =
        entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 2 + 4 + gap;
    // Example: with a digit advance of 7 px, 18 chars and a gap of 8, the minimum width is 7*18 +
    // 2 + 4 + 8 = 140 px.
    entry->setMinimumWidth(width);
    return entry;
}

}  // namespace

FolderEditor::FolderEditor(QWidget* window, const ViewerServices& given,
                           const FolderList& destinations, const FolderList& sources)
    : QDialog(window), services(given) {
    // The object name lets the `QDialog#folder_editor` selector colour only the dialog itself, not
    // the widgets inside it.
    setObjectName(QStringLiteral("folder_editor"));
    setWindowTitle(QStringLiteral("Filing Folders"));
    setStyleSheet(QStringLiteral("QDialog#folder_editor { background: %1; }").arg(latin(CREAM)));
    const QString icon_path = resource_path(services.asset_dir, QStringLiteral("pdfviewer.ico"));
    // The icon is set only when the file exists and loads as a non-null icon; otherwise the dialog
    // keeps its default icon.
    if (QFileInfo(icon_path).isFile()) {
        const QIcon icon(icon_path);
        if (!icon.isNull()) setWindowIcon(icon);
    }

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The size follows the content: the user cannot resize the dialog, and
    // it grows and shrinks as rows come and go.
    column_->setSizeConstraint(QLayout::SetFixedSize);

    // Header: three lines of text at the left, the mascot at the right.
    QHBoxLayout* header = band(SIDE_MARGIN, 14, SIDE_MARGIN, 0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* name = new QLabel(latin(APP_NAME), this);
    name->setStyleSheet(label_style(UI_FONT_SEMIBOLD, 14, NAVY));
    auto* headline = new QLabel(QStringLiteral("These Are The Buttons On Your Toolbar"), this);
    headline->setStyleSheet(label_style(UI_FONT_SEMIBOLD, 11, NAVY));
    auto* hint = new QLabel(
        QStringLiteral(
            "Rename them, point them at any folder, add or remove. Saved for next time."),
        this);
    hint->setStyleSheet(label_style(UI_FONT, 9, STATUS_FG));
    lines->addWidget(name, 0, Qt::AlignLeft);
    lines->addSpacing(4);
    lines->addWidget(headline, 0, Qt::AlignLeft);
    lines->addSpacing(2);
    lines->addWidget(hint, 0, Qt::AlignLeft);
    header->addLayout(lines);
    header->addStretch(1);
    _mascot = load_asset(services.asset_dir, QStringLiteral("assets/mascot.png"),
                         EDITOR_MASCOT_HEIGHT, latin(CREAM));
    // The mascot and its spacing are added only when `load_asset` yields a pixmap, so a missing
    // asset just leaves the header without it.
    if (_mascot) {
        header->addSpacing(10);
        mascot_label = new QLabel(this);
        mascot_label->setPixmap(*_mascot);
        header->addWidget(mascot_label, 0, Qt::AlignTop);
    }
    column_->addLayout(header);
    column_->addWidget(horizontal_rule(this, 12));

    // Save To is built above Open From. `on_save` reads the two sections in the reverse order.
    _section(latin(SAVE_TO_SECTION), latin(SAVE_TO_SUBTITLE), destinations,
             latin(SAVE_TO_SECTION_TINT));
    _section(latin(OPEN_FROM_SECTION), latin(OPEN_FROM_SUBTITLE), sources,
             latin(OPEN_FROM_SECTION_TINT));

    column_->addWidget(horizontal_rule(this, 14));

    // The about line: the version, then the link to the maker's website.
    QHBoxLayout* about = band(SIDE_MARGIN, 8, SIDE_MARGIN, 0);
    about_label = new QLabel(QStringLiteral("Version %1").arg(latin(APP_VERSION)), this);
    about_label->setStyleSheet(label_style(UI_FONT, 9, STATUS_FG));
    about->addWidget(about_label);
    about->addSpacing(8);
    // The label shows the address without its scheme, but a click opens the full `website_url`.
    auto* link = new ClickableLabel(address_without_scheme(services.website_url), this);
    link->setStyleSheet(label_style(UI_FONT, 9, LINK_COLOUR) +
                        QStringLiteral(" text-decoration: underline;"));
    link->setCursor(Qt::PointingHandCursor);
    link->on_click = [this] { open_link(); };
    link_label = link;
    about->addWidget(link);
    about->addStretch(1);
    column_->addLayout(about);

    // Footer: Cancel, then Save at the right edge.
    QHBoxLayout* footer = band(SIDE_MARGIN, 10, SIDE_MARGIN, 16);
    footer->addStretch(1);
    // Cancel rejects the dialog, so `result` stays empty.
    cancel_button = _flat(this, QStringLiteral("Cancel"), [this] { reject(); });
    footer->addWidget(cancel_button);
    footer->addSpacing(8);
    save_button = _flat(
        this, QStringLiteral("Save"), [this] { on_save(); }, true);
    footer->addWidget(save_button);
    column_->addLayout(footer);

    // Escape and the close box reject the dialog, which leaves `result`
    // empty: QDialog does both.

    // Centred over the main window, 90 px below its top edge.
    column_->activate();
    // The layout is activated and the dialog sized first, so that `width()` is final before it is
    // used for the position.
    adjustSize();
    // `parentWidget()` is dereferenced here, so the dialog needs a non-null `window`.
    const QRect main_window(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size());
    move(editor_position(main_window, width()));
    setModal(true);
}

QPushButton* FolderEditor::_flat(QWidget* parent, const QString& text,
                                 std::function<void()> command, bool primary) {
    auto* button = new QPushButton(text, parent);
    // `primary` reverses the colours: navy with white text for Save, and white with navy text for
    // the other buttons.
    const QString background = primary ? latin(NAVY) : QStringLiteral("#ffffff");
    const QString foreground = primary ? QStringLiteral("#ffffff") : latin(NAVY);
    const QString pressed = primary ? QStringLiteral("#17395F") : QStringLiteral("#F4E9D8");
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " padding: 6px 18px; font-family: 'Segoe UI'; font-size: 10pt; }"
                       "QPushButton:hover { background: %1; }"
                       "QPushButton:pressed { background: %4; color: %2; }"
                       "QPushButton:disabled { color: #A3ABB8; }")
            .arg(background, foreground, latin(CREAM_EDGE), pressed));
    button->setCursor(Qt::PointingHandCursor);
    // Return in an entry must not press a button behind the user's back.
    button->setAutoDefault(false);
    button->setDefault(false);
    // Connecting with `this` as the context ends the command's link to the button once the dialog
    // is gone. A null command leaves the button unconnected.
    if (command) QObject::connect(button, &QPushButton::clicked, this, std::move(command));
    return button;
}

void FolderEditor::_section(const QString& title, const QString& subtitle, const FolderList& items,
                            const QString& tint) {
    QHBoxLayout* head = band(SIDE_MARGIN, 12, SIDE_MARGIN, 2);
    auto* tag = new QLabel(title, this);
    tag->setStyleSheet(QStringLiteral("background: %1; padding: 2px 8px; ").arg(tint) +
                       label_style(UI_FONT_SEMIBOLD, 10, NAVY));
    head->addWidget(tag);
    head->addSpacing(8);
    auto* sub = new QLabel(subtitle, this);
    sub->setStyleSheet(label_style(UI_FONT, 9, STATUS_FG));
    head->addWidget(sub);
    head->addStretch(1);
    column_->addLayout(head);

    auto* table = new QWidget(this);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Column 1 holds the folder entries; stretching it gives them all the spare width.
    grid->setColumnStretch(1, 1);
    const QString heading_style = label_style(UI_FONT_SEMIBOLD, 9, NAVY) +
                                  QStringLiteral(" padding-top: 2px; padding-bottom: 4px;");
    int column = 0;
    // Only columns 0 and 1 get headings; the Browse and remove columns stay unlabelled.
    for (const char* heading : {"Button Name", "Folder"}) {
        auto* label = new QLabel(latin(heading), table);
        label->setStyleSheet(heading_style);
        grid->addWidget(label, 0, column++, Qt::AlignLeft);
    }
    column_->addWidget(table);

    QHBoxLayout* add_line = band(SIDE_MARGIN, 2, SIDE_MARGIN, 2);
    QPushButton* add =
        _flat(this, QStringLiteral("+ Add Folder"), [this, title] { add_row(title); });
    add_line->addWidget(add);
    add_line->addStretch(1);
    column_->addLayout(add_line);

    // The grid and the add button are stored before any row is added, because `add_row` finds the
    // section through the map and uses its grid.
    FolderSection& section = sections[title];
    section.grid = grid;
    section.add = add;
    for (const FolderEntry& item : items) add_row(title, item.label, item.path);
    _sync_add_button(title);
}

void FolderEditor::add_row(const QString& section_title, const QString& label,
                           const QString& path) {
    auto found = sections.find(section_title);
    if (found == sections.end()) return;
    FolderSection& section = found->second;
    // Both sections share the MAX_DESTINATIONS cap. A call at the cap returns without adding a
    // row.
    if (static_cast<int>(section.rows.size()) >= MAX_DESTINATIONS) return;

    QWidget* table = section.grid->parentWidget();
    auto row = std::make_shared<FolderRow>();
    row->label = make_entry(table, label, 18, 8);
    row->path = make_entry(table, path, 52, 8);
    // Through the QPointer, Browse does nothing once the entry has been deleted.
    QPointer<QLineEdit> path_entry = row->path;
    QPushButton* browse_button = _flat(table, QStringLiteral("Browse\u2026"), [this, path_entry] {
        if (path_entry) browse(path_entry);
    });
    browse_button->setStyleSheet(browse_button->styleSheet() +
                                 QStringLiteral("QPushButton { margin: 3px 6px 3px 0px; }"));
    // The raw pointer serves only as an identity key in `remove_row`. A click for a row that is
    // already gone matches nothing there.
    const FolderRow* record = row.get();
    QPushButton* remove_button = _flat(
        table, QString(), [this, section_title, record] { remove_row(section_title, record); });
    remove_button->setObjectName(QStringLiteral("remove_folder"));
    remove_button->setIcon(symbol_icon(Symbol::Remove));
    remove_button->setAccessibleName(QStringLiteral("Remove this folder"));
    remove_button->setStyleSheet(remove_button->styleSheet() +
                                 QStringLiteral("QPushButton { margin: 3px 0px; }"));
    row->widgets = {row->label, row->path, browse_button, remove_button};

    // Row 0 holds the headings, so a section's n-th row, counting from zero, goes in grid row n+1.
    _place_row(section.grid, *row, static_cast<int>(section.rows.size()) + 1);
    section.rows.push_back(row);
    // `rows` collects the rows of both sections. Each section's own `rows` keeps its order for
    // placing and for `on_save`.
    rows.push_back(row);
    // A long folder shows its last part, the one that tells folders apart.
    if (!path.isEmpty()) row->path->end(false);
    _sync_add_button(section_title);
}

void FolderEditor::_place_row(QGridLayout* grid, const FolderRow& row, int table_row) {
    for (int column = 0; column < 4; ++column) {
        QWidget* widget = row.widgets[column];
        // Removing the widget before adding it again keeps it from being registered in two cells.
        // This also lets `remove_row` close gaps by placing rows again.
        grid->removeWidget(widget);
        grid->addWidget(widget, table_row, column, column == 0 ? Qt::AlignLeft : Qt::Alignment());
    }
}

void FolderEditor::remove_row(const QString& section_title, const FolderRow* row) {
    auto found = sections.find(section_title);
    if (found == sections.end()) return;
    FolderSection& section = found->second;
    auto is_row = [row](const std::shared_ptr<FolderRow>& r) { return r.get() == row; };
    auto at = std::find_if(section.rows.begin(), section.rows.end(), is_row);
    // An unknown or already removed row leaves everything as it was.
    if (at == section.rows.end()) return;
    // This copy keeps the FolderRow alive while its widgets are taken down after the row has left
    // both lists.
    const std::shared_ptr<FolderRow> gone = *at;
    section.rows.erase(at);
    rows.erase(std::remove_if(rows.begin(), rows.end(), is_row), rows.end());
    for (QWidget* widget : gone->widgets) {
        section.grid->removeWidget(widget);
        widget->hide();
        // The "✕" button may be running the click that got here.
        widget->deleteLater();
    }
    // The remaining rows are renumbered 1..n. Example: removing the second of three rows moves the
    // third from grid row 3 to grid row 2.
    for (size_t i = 0; i < section.rows.size(); ++i)
        _place_row(section.grid, *section.rows[i], static_cast<int>(i) + 1);
    _sync_add_button(section_title);
}

void FolderEditor::_sync_add_button(const QString& section_title) {
    auto found = sections.find(section_title);
    if (found == sections.end() || !found->second.add) return;
    // This uses the same test as `add_row`, so the button is disabled exactly when a further add
    // would be refused.
    const bool full = static_cast<int>(found->second.rows.size()) >= MAX_DESTINATIONS;
    found->second.add->setEnabled(!full);
    found->second.add->setCursor(full ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void FolderEditor::browse(QLineEdit* path_entry) {
    // The entry is checked again after the chooser returns, in case it was deleted while the
    // chooser was open.
    QPointer<QLineEdit> entry = path_entry;
    const QString current = entry->text().trimmed();
    // No start folder when the text names none: the chooser uses its own.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const std::optional<QString> chosen =
        services.dialogs->choose_folder(this, QStringLiteral("Choose a folder"), start);
    if (!chosen || !entry) return;
    entry->setText(*chosen);
    // `end(false)` moves the cursor to the end without selecting, so a long path shows its last
    // part.
    entry->end(false);
}

void FolderEditor::on_save() {
    // Read in the order the lists are handed back, Open From first, so the
    // question lists missing folders in that order too.
    FolderList open_from, save_to;
    QStringList missing;
    const std::pair<const char*, FolderList*> order[] = {{OPEN_FROM_SECTION, &open_from},
                                                         {SAVE_TO_SECTION, &save_to}};
    for (const auto& [title, list] : order) {
        auto found = sections.find(latin(title));
        if (found == sections.end()) continue;
        for (const auto& row : found->second.rows) {
            const QString label = row->label->text().trimmed();
            const QString path = row->path->text().trimmed();
            // A named row with an empty path is kept, and it is not counted as missing.
            if (label.isEmpty()) continue;  // an unnamed row is dropped
            list->push_back({label, path});
            // Only a non-empty path that does not name an existing folder is listed. Each listed
            // line carries its section title, its label and its path.
            if (!path.isEmpty() && !QFileInfo(path).isDir())
                missing << missing_folder_line(latin(title), label, path);
        }
    }
    // When the user declines, `result` is not set and the dialog stays open with the rows as they
    // were.
    if (!missing.isEmpty() &&
        !services.dialogs->ask_ok_cancel(this, latin(APP_NAME), missing_folders_question(missing)))
        return;  // back to the dialog, every edit as it was
    // The first element of `Result` is the Open From list and the second is the Save To list.
    result = Result{std::move(open_from), std::move(save_to)};
    accept();
}

void FolderEditor::open_link() {
    // The link only opens the page: a browser that refuses is not reported.
    QString reason;
    services.browser->open_url(services.website_url, &reason);
}

}  // namespace lumbrel

/*
 * Builds the keys dialog from the key guide: one column per group, the title across the top and a
 * bold key beside a wrapped description per row, then the night switch and a Close button.
 * show_for keeps a single window per parent, and the window deletes itself when closed.
 */
#include "app/keys_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/key_guide.h"

namespace lumbrel {

namespace {

QLabel* cell(const QString& text, QWidget* parent, bool keys) {
    auto* label = new QLabel(text, parent);
    // Plain text, so a key name is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        keys ? QStringLiteral("color: %1; font-weight: bold;").arg(QString::fromLatin1(NAVY))
             : QStringLiteral("color: #333333;"));
    return label;
}

}  // namespace

KeysWindow::KeysWindow(QWidget* parent, bool night, std::function<void(bool)> set_night)
    : QDialog(parent) {
    setObjectName(QStringLiteral("keys_window"));
    setWindowTitle(QStringLiteral("Keys and mouse - %1").arg(QString::fromLatin1(APP_NAME)));
    // Closing deletes the window, so the next show_for finds no child and builds a fresh one with
    // the current night state.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(
        QStringLiteral("QDialog { background: #ffffff; } QLabel { font-family: 'Segoe "
                       "UI'; font-size: 9pt; }"));
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(28);
    for (const KeyGuideGroup& group : key_guide()) {
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(4);
        auto* title = new QLabel(QString::fromUtf8(group.title), this);
        title->setStyleSheet(QStringLiteral("color: %1; font-size: 11pt; font-weight: bold;")
                                 .arg(QString::fromLatin1(NAVY)));
        grid->addWidget(title, 0, 0, 1, 2);
        int row = 1;
        for (const KeyGuideEntry& entry : group.entries) {
            grid->addWidget(cell(QString::fromUtf8(entry.keys), this, true), row, 0, Qt::AlignTop);
            QLabel* what = cell(QString::fromUtf8(entry.what), this, false);
            what->setWordWrap(true);
            what->setMinimumWidth(180);
            grid->addWidget(what, row, 1, Qt::AlignTop);
            ++row;
        }
        // The stretch row below the last entry takes the spare height, so a shorter group sits at
        // the top: Files, with 5 entries in rows 1 to 5, stretches row 6.
        grid->setRowStretch(row, 1);
        columns->addLayout(grid, 1);
    }
    outer->addLayout(columns);
    night_ = new QCheckBox(QStringLiteral("Night reading: light text on dark pages (Ctrl+Shift+N)"),
                           this);
    night_->setObjectName(QStringLiteral("night_switch"));
    night_->setChecked(night);
    connect(night_, &QCheckBox::toggled, this, [set_night](bool on) {
        // set_night may be empty; then the switch only changes its own state.
        if (set_night) set_night(on);
    });
    outer->addSpacing(8);
    outer->addWidget(night_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    outer->addWidget(buttons);
}

KeysWindow* KeysWindow::show_for(QWidget* parent, bool night, std::function<void(bool)> set_night) {
    // An existing window keeps the callback it was built with; the `night` and `set_night` passed
    // now are then unused.
    auto* window = parent->findChild<KeysWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) window = new KeysWindow(parent, night, std::move(set_night));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void KeysWindow::show_night(bool night) {
    // Blocked, so following the state does not emit toggled and hand the change back to set_night.
    const QSignalBlocker quiet(night_);
    night_->setChecked(night);
}

}  // namespace lumbrel

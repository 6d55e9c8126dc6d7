/*
 * Builds the recovery bars as children of the window, each standing in the column just above the
 * page view: a reload offer, a restore offer and a list of documents with unsaved marks. Each kind
 * has its own QPointer, which goes null when its bar is destroyed, and a new offer first closes
 * the one of its kind on show. Every button closes its bar before running the caller's action, and
 * does nothing once this object has gone.
 */
#include "notices/recovery_bars.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

#include "notices/notice_bar.h"

namespace lumbrel {

namespace {

constexpr NoticeBarLook RECOVERY_BAR_LOOK{"#FDEFE3", "#F6E0CC"};

// Counts the entry's records that counts_as_mark accepts; the cast narrows count_if's difference
// type to the int that restore_offer_text takes.
int marks_in(const JournalEntry& entry) {
    return static_cast<int>(
        std::count_if(entry.records.begin(), entry.records.end(), counts_as_mark));
}

// One menu line: the file name, a dash, its folder with the platform's separators, and in
// parentheses the restore offer text without its last character.
QString document_line(const JournalEntry& entry) {
    const QFileInfo info(entry.document_path);
    return QStringLiteral("%1 \u2014 %2 (%3)")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()),
             restore_offer_text(marks_in(entry), entry.written,
                                static_cast<int>(entry.form_values.size()))
                 .chopped(1));
}

}  // namespace

// Removes whichever of the three bars is still on show, so none stays in the column after this
// object.
RecoveryBars::~RecoveryBars() {
    close_restore_offer();
    close_documents_offer();
    close_reload_offer();
}

// Null once the bar has been destroyed, since the QPointer then holds null.
NoticeBar* RecoveryBars::reload_bar() const {
    return qobject_cast<NoticeBar*>(reload_bar_.data());
}

void RecoveryBars::offer_reload(const QString& name, std::function<void()> reload,
                                std::function<void()> keep_mine) {
    // Only one reload bar stands at a time, so an earlier one is removed first.
    close_reload_offer();
    auto* bar =
        new NoticeBar(place_.window, RECOVERY_BAR_LOOK,
                      QStringLiteral("%1 was changed by another program.").arg(name), QString());
    bar->setObjectName(QStringLiteral("reload_bar"));
    QPointer<RecoveryBars> self(this);
    // Closing before the action lets an action that opens a new reload offer keep it; the other
    // order would remove the new bar.
    auto answer = [self](std::function<void()> action) {
        return [self, action] {
            if (!self) return;
            self->close_reload_offer();
            action();
        };
    };
    bar->add_button(QStringLiteral("Reload"), answer(std::move(reload)), true);
    bar->add_button(QStringLiteral("Keep Mine"), answer(std::move(keep_mine)));
    reload_bar_ = bar;
    insert_notice_bar(place_.column, place_.page_view, bar);
}

void RecoveryBars::close_reload_offer() {
    // Nothing happens when no bar is on show or it is already destroyed.
    if (reload_bar_) remove_notice_bar(place_.column, reload_bar_);
}

NoticeBar* RecoveryBars::restore_bar() const {
    return qobject_cast<NoticeBar*>(restore_bar_.data());
}

NoticeBar* RecoveryBars::documents_bar() const {
    return qobject_cast<NoticeBar*>(documents_bar_.data());
}

void RecoveryBars::offer_restore(const JournalEntry& entry, bool changed,
                                 std::function<void()> restore, std::function<void()> discard) {
    close_restore_offer();
    // The detail line appears only when `changed`; otherwise it is empty.
    auto* bar = new NoticeBar(
        place_.window, RECOVERY_BAR_LOOK,
        restore_offer_text(marks_in(entry), entry.written,
                           static_cast<int>(entry.form_values.size())),
        changed ? QStringLiteral("The document has changed since; the marks may not fit it.")
                : QString());
    bar->setObjectName(QStringLiteral("restore_bar"));
    // The buttons act once, then the bar goes; a bar outliving this object
    // does nothing.
    QPointer<RecoveryBars> self(this);
    auto answer = [self](std::function<void()> action) {
        return [self, action] {
            if (!self) return;
            self->close_restore_offer();
            action();
        };
    };
    // The first button made stands rightmost.
    bar->add_button(QStringLiteral("Restore"), answer(std::move(restore)), true);
    bar->add_button(QStringLiteral("Discard"), answer(std::move(discard)));
    restore_bar_ = bar;
    insert_notice_bar(place_.column, place_.page_view, bar);
}

void RecoveryBars::close_restore_offer() {
    if (restore_bar_) remove_notice_bar(place_.column, restore_bar_);
}

void RecoveryBars::offer_documents(const std::vector<JournalEntry>& entries,
                                   std::function<void(const QString& path)> open) {
    close_documents_offer();
    // An empty list closes the earlier bar and shows none.
    if (entries.empty()) return;
    // One entry names its file, e.g. "Marks on report.pdf were not saved."; three entries give
    // "Marks on 3 documents were not saved."
    const QString headline =
        entries.size() == 1
            ? QStringLiteral("Marks on %1 were not saved.")
                  .arg(QFileInfo(entries.front().document_path).fileName())
            : QStringLiteral("Marks on %1 documents were not saved.").arg(entries.size());
    auto* bar = new NoticeBar(place_.window, RECOVERY_BAR_LOOK, headline,
                              QStringLiteral("Open a document to get its marks back."));
    bar->setObjectName(QStringLiteral("recovered_documents_bar"));
    QPointer<RecoveryBars> self(this);
    // Shared by every Open button and menu item: closes the bar, then opens the chosen path, which
    // each captures by value.
    auto open_one = [self, open](const QString& path) {
        if (!self) return;
        self->close_documents_offer();
        open(path);
    };
    if (entries.size() == 1) {
        const QString path = entries.front().document_path;
        bar->add_button(
            QStringLiteral("Open"), [open_one, path] { open_one(path); }, true);
    } else {
        // No action of its own: the menu set below opens instead, with one item per entry in the
        // order given.
        QPushButton* button = bar->add_button(QStringLiteral("Open\u2026"), nullptr, true);
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("recovered_documents_menu"));
        for (const JournalEntry& entry : entries) {
            const QString path = entry.document_path;
            menu->addAction(document_line(entry), [open_one, path] { open_one(path); });
        }
        button->setMenu(menu);
    }
    bar->add_button(QStringLiteral("Not now"), [self] {
        if (self) self->close_documents_offer();
    });
    documents_bar_ = bar;
    insert_notice_bar(place_.column, place_.page_view, bar);
}

void RecoveryBars::close_documents_offer() {
    if (documents_bar_) remove_notice_bar(place_.column, documents_bar_);
}

}  // namespace lumbrel

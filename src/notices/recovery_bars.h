#pragma once
// The bars that keep the user's work safe: on opening a document whose
// recovery journal holds unsaved marks ("Restore" or "Discard"); at a start
// without a file, the documents that have such marks; and when another
// program changes the open document's file ("Reload" or "Keep Mine").
//
// The window's thread. The bars are the window's children; each goes when
// answered, or when a new offer takes its place.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "notices/notice_bars.h"
#include "session/recovery_journal.h"

namespace lumbrel {

class NoticeBar;

class RecoveryBars : public QObject {
    Q_OBJECT
  public:
    explicit RecoveryBars(const NoticePlace& place) : place_(place) {}
    ~RecoveryBars() override;

    // Offers the marks of `entry` for the document on show. `changed`: the
    // document's file is no longer what the marks were made on.
    void offer_restore(const JournalEntry& entry, bool changed, std::function<void()> restore,
                       std::function<void()> discard);
    void close_restore_offer();

    // Offers the documents of `entries` (newest first): choosing one opens
    // it, where its own offer follows.
    void offer_documents(const std::vector<JournalEntry>& entries,
                         std::function<void(const QString& path)> open);
    void close_documents_offer();

    // The file `name` of the document on show was changed by another
    // program.
    void offer_reload(const QString& name, std::function<void()> reload,
                      std::function<void()> keep_mine);
    void close_reload_offer();

    NoticeBar* restore_bar() const;
    NoticeBar* documents_bar() const;
    NoticeBar* reload_bar() const;

  private:
    NoticePlace place_;
    QPointer<QWidget> restore_bar_;
    QPointer<QWidget> documents_bar_;
    QPointer<QWidget> reload_bar_;
};

}  // namespace lumbrel

/*
 * Declares the Qt-backed implementations of the Dialogs, TimerQueue and Browser interfaces.
 * QtDialogs keeps a list of favourite folders and adds it to the side bar of each file or folder
 * dialog it shows. QtTimerQueue hands out numbered handles, each mapped to a pending QTimer
 * parented to one owner object. DesktopBrowser passes addresses to the desktop's browser.
 */
#pragma once
// The real platform: Qt's dialogs, Qt timers, the desktop's browser and
// the system's way of starting a program.

#include <QObject>
#include <QString>
#include <map>
#include <memory>

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/timer_queue.h"

// Forward declarations keep this header from including the QTimer and QFileDialog headers.
class QTimer;

class QFileDialog;

namespace lumbrel {

class QtDialogs : public Dialogs {
  public:
    std::optional<QString> open_file(QWidget* parent, const QString& title,
                                     const QString& start_dir, const QStringList& filters) override;
    std::optional<QString> ask_password(QWidget* parent, const QString& title,
                                        const QString& message) override;
    std::optional<QString> save_file(QWidget* parent, const QString& title,
                                     const QString& start_dir, const QString& initial_name,
                                     const QString& default_suffix, const QStringList& filters,
                                     const QString& own_file) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                         const QString& start_dir) override;
    std::optional<QColor> choose_colour(QWidget* parent, const QString& title,
                                        const QColor& initial) override;
    Answer ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text) override;
    SaveChoice ask_save_changes(QWidget* parent, const QString& title,
                                const QString& text) override;
    bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    // The list is copied, and every dialog shown afterwards uses it.
    void set_favourite_folders(const QStringList& folders) override { favourites_ = folders; }

  private:
    // Puts the favourite folders into `dialog`'s side bar, after its own.
    void offer_favourites(QFileDialog& dialog) const;

    QStringList favourites_;
};

class QtTimerQueue : public TimerQueue {
  public:
    QtTimerQueue();
    ~QtTimerQueue() override;
    Handle schedule(int delay_ms, std::function<void()> work) override;
    void cancel(Handle handle) override;
    void cancel_all() override;

  private:
    // Deleting a QObject deletes its children, so destroying the queue also destroys any timer
    // still parented here.
    std::unique_ptr<QObject> owner_;  // parent of every pending timer
    // Maps each handle to its pending timer, so cancel can find the timer by handle.
    std::map<Handle, QTimer*> pending_;
    // The handle the next schedule call gives out, starting at 1.
    Handle next_ = 1;
};

class DesktopBrowser : public Browser {
  public:
    bool open_url(const QString& url, QString* reason) override;
};

}  // namespace lumbrel

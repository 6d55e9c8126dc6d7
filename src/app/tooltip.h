#pragma once
// Tooltip: the hover label of one control. It waits `delay` ms after the
// pointer enters, then shows the text in a small borderless pop-up just
// below the control; leaving the control or pressing a mouse button on it
// hides it (or stops it from ever showing). It lives as long as its
// control, as the control's child.

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/timer_queue.h"

class QLabel;
class QWidget;

namespace lumbrel {

inline constexpr int TOOLTIP_DELAY_MS = 600;

class Tooltip : public QObject {
    Q_OBJECT
  public:
    Tooltip(QWidget* widget, const QString& text, TimerQueue* timers, int delay = TOOLTIP_DELAY_MS);
    ~Tooltip() override;

    QWidget* widget;
    QString text;
    int delay;
    QPointer<QLabel> tip;        // the pop-up while it shows
    TimerQueue::Handle job = 0;  // the pending show while waiting

    void _schedule();
    void _show();
    void _hide();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TimerQueue* timers_;
};

// The tooltip attached to a control, if any.
Tooltip* tooltip_of(QWidget* widget);

}  // namespace lumbrel

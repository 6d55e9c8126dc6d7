/*
 * Shows a control's hover label after a delay, driven by an event filter on the control. Enter
 * starts a timer-queue job, while Leave or a press cancels it and hides the label. The pending job
 * handle and the label pointer are the shared state: _schedule replaces any pending job, the job
 * zeroes its handle before showing, and _hide cancels, zeroes and removes. The label has no
 * parent, so the destructor deletes it itself.
 */
#include "app/tooltip.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "app/popups.h"

namespace lumbrel {

Tooltip::Tooltip(QWidget* control, const QString& label_text, TimerQueue* timers, int wait)
    : QObject(control), widget(control), text(label_text), delay(wait), timers_(timers) {
    // Greyed-out controls still hear the pointer come and go.
    control->setAttribute(Qt::WA_Hover, true);
    control->installEventFilter(this);
}

Tooltip::~Tooltip() {
    // The pending job captures `this`, so it is cancelled before the object goes.
    timers_->cancel(job);
    delete tip;
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget) {
        switch (event->type()) {
            case QEvent::Enter:
                _schedule();
                break;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                _hide();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Tooltip::_schedule() {
    timers_->cancel(job);
    job = timers_->schedule(delay, [this] {
        // Cleared first, so a later _hide never cancels a job that has already run.
        job = 0;
        _show();
    });
}

void Tooltip::_show() {
    // A second show while the label is up does nothing.
    if (tip) return;
    // No parent: the label is its own top-level pop-up window.
    auto* label = new QLabel(text);
    label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe1; color: #202020; border: 1px solid #202020;"
                       " padding: 3px 6px; font-family: 'Segoe UI'; font-size: 9pt; }"));
    label->adjustSize();
    // Just below the control, 8 px in, and wholly on the screen.
    place_popup(label, widget, QPoint(8, 4));
    label->show();
    tip = label;
}

void Tooltip::_hide() {
    timers_->cancel(job);
    job = 0;
    if (tip) {
        tip->hide();
        tip->deleteLater();
        // Cleared at once, so the next Enter builds a fresh label while the old one awaits
        // deletion.
        tip = nullptr;
    }
}

Tooltip* tooltip_of(QWidget* widget) {
    // Only direct children count, so a tooltip on a nested control is not returned for its
    // container.
    return widget ? widget->findChild<Tooltip*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace lumbrel

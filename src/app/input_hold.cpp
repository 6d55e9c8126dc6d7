/*
 * An application-wide event filter, in place from construction to destruction along with a busy
 * cursor, swallows input bound for the window's own widgets and for shortcuts owned under it; the
 * allowed widget's subtree and other top-level windows still get theirs.
 */
#include "app/input_hold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace lumbrel {

namespace {

bool is_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputHold::InputHold(QWidget* window, QWidget* allowed) : window_(window), allowed_(allowed) {
    qApp->installEventFilter(this);
    if (window_) window_->setCursor(Qt::BusyCursor);
}

InputHold::~InputHold() {
    qApp->removeEventFilter(this);
    if (window_) window_->unsetCursor();
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    // Once the window is gone its QPointer reads null and nothing is held.
    if (!is_input(event->type()) || !window_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        // Shortcuts reach their QShortcut or QAction, not a widget: held
        // when they belong to the window.
        if (event->type() != QEvent::Shortcut) return false;
        QObject* owner = watched;
        while (owner && owner != window_) owner = owner->parent();
        // A shortcut owned outside the window, or with no owner chain reaching it, passes.
        return owner == window_;
    }
    // Only the window's own widgets wait: a box over it answers.
    if (widget->window() != window_) return false;
    if (allowed_ && (widget == allowed_ || allowed_->isAncestorOf(widget))) return false;
    // A close event arrives accepted; dropping it alone would still let the window close, so it is
    // marked ignored.
    if (event->type() == QEvent::Close) event->ignore();
    return true;
}

}  // namespace lumbrel

/*
 * Links widgets to the placement arithmetic: the usable area of the screen under a control, the
 * anchor mapped to global coordinates, and an already sized pop-up moved there.
 */
#include "app/popups.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/popup_placement.h"

namespace lumbrel {

QRect available_area_of(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (widget) {
        // The screen under the control itself, which may not be the one most
        // of its window is on.
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        if (QScreen* under = QGuiApplication::screenAt(centre)) screen = under;
    }
    // Falls back to the primary screen; with no screen at all, the empty rectangle makes
    // popup_position_for skip placement.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint popup_position_for(const QWidget* anchor, QSize size, QPoint offset) {
    const QRect anchor_rect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QRect area = available_area_of(anchor);
    // QRect::bottomLeft is the anchor's last row inside it, so the extra pixel opens the pop-up
    // just below.
    if (area.isEmpty()) return anchor_rect.bottomLeft() + QPoint(offset.x(), offset.y() + 1);
    return popup_position(size, anchor_rect, area, offset);
}

void place_popup(QWidget* popup, const QWidget* anchor, QPoint offset) {
    if (!popup || !anchor) return;
    popup->move(popup_position_for(anchor, popup->size(), offset));
}

}  // namespace lumbrel

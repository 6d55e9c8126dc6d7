#pragma once
// The main window's size and position as stored under "geometry": in the
// window system's pixels, not Qt's scaled ones, so that at 150 % a stored
// "1100x850" opens a window 1100 by 850 screen pixels large, and settings
// written at 100 % read the same.
//
// A window closed at the size and place it was given comes back with the
// very text it was given, although scaled pixels cannot hit every screen
// pixel.

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

#include "app/geometry.h"

class QWidget;

namespace lumbrel {

class WindowPlacement {
  public:
    // Sizes and places `window` from a stored geometry text; a text the
    // window cannot use counts as `fallback`. A position on no screen now
    // attached (a monitor unplugged) is left to the window system.
    void restore(QWidget* window, const QString& stored, const QString& fallback);

    // The geometry text of `window` as it is now.
    QString capture(const QWidget* window) const;

  private:
    std::optional<WindowGeometry> stored_;  // as read, in screen pixels
    QSize restored_size_;                   // what it became in Qt's pixels
    std::optional<QPoint> restored_pos_;
};

}  // namespace lumbrel

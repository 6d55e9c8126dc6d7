/*
 * Moves the stored geometry between window-system pixels and Qt's scaled ones. restore parses the
 * text, picks the screen whose device area meets the stored rectangle, scales the numbers for it,
 * and records both the stored numbers and what Qt made of them. capture scales back, then puts the
 * stored numbers in place wherever the size or position still equals what restore recorded, so
 * rounding cannot drift over repeated runs. Without an earlier restore, capture only converts.
 */
#include "app/window_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace lumbrel {

namespace {

// A screen's area in the window system's pixels: its corner is shared with
// Qt's pixels, its size is scaled.
QRect device_area(const QScreen* screen) {
    // A screen at (0,0), 1280 by 720 in Qt's pixels with ratio 1.5, gives 1920 by 1080; fractions
    // are cut off.
    const QRect area = screen->geometry();
    const double scale = screen->devicePixelRatio();
    return QRect(area.topLeft(), QSize(static_cast<int>(area.width() * scale),
                                       static_cast<int>(area.height() * scale)));
}

}  // namespace

void WindowPlacement::restore(QWidget* window, const QString& stored, const QString& fallback) {
    std::optional<WindowGeometry> device = parse_geometry(stored);
    // The fallback is read only when the stored text does not parse; if neither parses, the window
    // and the recorded state stay as they were.
    if (!device) device = parse_geometry(fallback);
    if (!device) return;
    stored_ = device;

    QScreen* screen = nullptr;
    if (device->has_position) {
        const QRect wanted(device->x, device->y, device->width, device->height);
        // The first attached screen that meets the rectangle wins; with no stored position, no
        // screen is chosen and the position is left alone.
        for (QScreen* candidate : QGuiApplication::screens())
            if (device_area(candidate).intersects(wanted)) {
                screen = candidate;
                break;
            }
    }
    QScreen* measure = screen ? screen : window->screen();
    // With no screen at all, the numbers are used unscaled.
    if (!measure) measure = QGuiApplication::primaryScreen();
    const WindowGeometry scaled = measure
                                      ? from_device_pixels(*device, measure->geometry().topLeft(),
                                                           measure->devicePixelRatio())
                                      : *device;
    window->resize(scaled.width, scaled.height);
    // Qt may give a size other than the one asked for, so capture compares against what the window
    // actually became.
    restored_size_ = window->size();
    // Cleared so that a position recorded by an earlier restore is never compared against.
    restored_pos_.reset();
    if (screen) {
        window->move(scaled.x, scaled.y);
        restored_pos_ = window->pos();
    }
}

QString WindowPlacement::capture(const QWidget* window) const {
    WindowGeometry now;
    now.width = window->width();
    now.height = window->height();
    now.x = window->pos().x();
    now.y = window->pos().y();
    now.has_position = true;
    const QScreen* screen = window->screen();
    WindowGeometry device =
        screen ? to_device_pixels(now, screen->geometry().topLeft(), screen->devicePixelRatio())
               : now;
    // Unchanged since it was restored: the stored numbers, exactly.
    if (stored_ && window->size() == restored_size_) {
        device.width = stored_->width;
        device.height = stored_->height;
    }
    // The stored position is used only if it existed and was applied, and the window has not moved
    // since.
    if (stored_ && stored_->has_position && restored_pos_ && window->pos() == *restored_pos_) {
        device.x = stored_->x;
        device.y = stored_->y;
    }
    return format_geometry(device.width, device.height, device.x, device.y);
}

}  // namespace lumbrel

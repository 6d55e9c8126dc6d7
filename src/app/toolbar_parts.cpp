/*
 * Gives the toolbar's controls their shared look and small behaviours: a style-sheet builder for
 * factory buttons, a label and a push button that hand particular mouse presses to a callback, two
 * event filters, and a maker for vertical rules. Each filter is created as a QObject child of the
 * widget it watches, so it is destroyed with that widget and needs no cleanup of its own. The
 * callbacks are plain std::function fields; while one is empty, the press goes to the base class
 * as usual.
 */
#include "app/toolbar_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "app/constants.h"

namespace lumbrel {

// The tint is matched without regard to case against the two folder-group tints; any other tint,
// BUTTON_TINT among them, gets the default pressed colour.
QString pressed_colour_for(const QString& tint) {
    if (tint.compare(QLatin1String(SAVE_TO_TINT), Qt::CaseInsensitive) == 0)
        return QStringLiteral("#F6E7CE");
    if (tint.compare(QLatin1String(OPEN_FROM_TINT), Qt::CaseInsensitive) == 0)
        return QStringLiteral("#DFE9F5");
    return QStringLiteral("#FBF3E7");
}

// Hover repeats the resting background, so nothing changes under the pointer. The pressed colour
// follows the tint even when `lit` is set.
QString factory_button_style(const QString& tint, int pad, bool lit) {
    const QString background = lit ? QString::fromLatin1(LIT_BACKGROUND) : tint;
    const QString border = lit ? QString::fromLatin1(LIT_BORDER) : QString::fromLatin1(CREAM_EDGE);
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3;"
               " padding: 6px %4px; font-family: 'Segoe UI'; font-size: 10pt; }"
               "QPushButton:hover { background: %1; }"
               "QPushButton:pressed { background: %5; }"
               "QPushButton:disabled { color: #A3ABB8; }")
        .arg(background, QString::fromLatin1(NAVY), border)
        .arg(pad)
        .arg(pressed_colour_for(tint));
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // Only a first-button press with a callback set is consumed; any other press goes to QLabel.
    if (event->button() == Qt::LeftButton && on_click) {
        event->accept();
        on_click();
        return;
    }
    QLabel::mousePressEvent(event);
}

void FolderButton::mousePressEvent(QMouseEvent* event) {
    // Left presses are never taken here, so the button's ordinary click still works.
    if (event->button() == Qt::RightButton && on_right_click) {
        event->accept();
        on_right_click();
        return;
    }
    QPushButton::mousePressEvent(event);
}

FocusOutHook::FocusOutHook(QWidget* watched, std::function<void()> on_focus_out)
    : QObject(watched), on_focus_out_(std::move(on_focus_out)) {
    watched->installEventFilter(this);
}

bool FocusOutHook::eventFilter(QObject* watched, QEvent* event) {
    // The filter never consumes the event, so the widget still gets its own FocusOut.
    if (event->type() == QEvent::FocusOut && on_focus_out_) on_focus_out_();
    return QObject::eventFilter(watched, event);
}

KeepArrowKeys::KeepArrowKeys(QWidget* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

bool KeepArrowKeys::eventFilter(QObject* watched, QEvent* event) {
    // Accepting the override for Up and Down makes Qt deliver them to the widget as key presses
    // instead of firing a shortcut bound to them; other keys are left alone.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) event->accept();
    }
    return QObject::eventFilter(watched, event);
}

QFrame* make_rule(QWidget* host, int left, int right, int top, int bottom) {
    // The rule sits in a holder whose margins give the clear space.
    auto* holder = new QFrame(host);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(left, top, right, bottom);
    auto* line = new QFrame(holder);
    // Only the width is fixed, so the line stretches to the holder's height less the top and
    // bottom margins.
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(CREAM_EDGE)));
    layout->addWidget(line);
    return holder;
}

}  // namespace lumbrel

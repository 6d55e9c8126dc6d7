/*
 * A graphics view that turns toolkit input into calls to the std::function members the viewer
 * sets; where a member is unset, the event mostly falls through to QGraphicsView's own handling.
 * pressed_ marks a first-button gesture the canvas itself took, so that later moves go to on_drag
 * and the release to on_release only for that gesture, while presses on embedded widgets reach the
 * scene instead. Mouse callbacks get both scene and viewport coordinates.
 */
#include "view/page_canvas.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "app/constants.h"

namespace lumbrel {

PageCanvas::PageCanvas(QWidget* parent) : QGraphicsView(parent) {
    auto* scene = new QGraphicsScene(this);
    // Pages are laid out afresh at every zoom; a spatial index would be
    // rebuilt each time for a few thousand items that a scan handles fine.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor(QString::fromLatin1(PAGE_BG)));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // With no anchors, zooming or resizing moves nothing by itself; the viewer's own scrolling
    // decides what stays in sight.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    // A fixed scene rect keeps the scroll range from following the items' bounds on its own; it
    // starts empty.
    setSceneRect(0, 0, 0, 0);
    // Needed so moves with no button held arrive at all, feeding on_hover.
    setMouseTracking(true);
}

double PageCanvas::view_top() const {
    return mapToScene(0, 0).y();
}
double PageCanvas::view_left() const {
    return mapToScene(0, 0).x();
}
int PageCanvas::view_width() const {
    return viewport()->width();
}
int PageCanvas::fitted_view_width() const {
    // A shown bar is already outside the viewport; a hidden one is subtracted so pages fitted now
    // still fit once it appears: viewport 800, bar extent 15, width 785.
    if (verticalScrollBar()->isVisible()) return view_width();
    return view_width() -
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}
int PageCanvas::view_height() const {
    return viewport()->height();
}

void PageCanvas::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // The viewport's width is passed, not the widget's, so the scroll bar is already left out.
    if (on_resize) on_resize(viewport()->width());
}

void PageCanvas::wheelEvent(QWheelEvent* event) {
    // Events with both deltas zero are not passed on; every wheel event is accepted, so
    // QGraphicsView never scrolls on its own.
    if (on_wheel && (!event->angleDelta().isNull() || !event->pixelDelta().isNull()))
        on_wheel(event->angleDelta(), event->pixelDelta(), event->modifiers(), event->position());
    event->accept();
}

bool PageCanvas::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Other native gestures, or a zoom with no handler, go to the default handling.
        if (gesture->gestureType() == Qt::ZoomNativeGesture && on_pinch) {
            on_pinch(gesture->value(), gesture->position());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void PageCanvas::mousePressEvent(QMouseEvent* event) {
    // A right press is consumed only when a handler is set.
    if (event->button() == Qt::RightButton && on_right_press) {
        on_right_press(event->position().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // An embedded note editor takes its own presses.
    if (itemAt(event->position().toPoint()) && itemAt(event->position().toPoint())->isWidget()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // From here moves and the release belong to this press until the release clears the flag.
    pressed_ = true;
    press_modifiers_ = event->modifiers();
    const QPoint view_pos = event->position().toPoint();
    if (on_press) on_press(mapToScene(view_pos), view_pos);
    event->accept();
}

void PageCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        QGraphicsView::mouseMoveEvent(event);
        // A move with another button held, such as the right one, is not hover.
        if (on_hover && event->buttons() == Qt::NoButton) on_hover(event->position().toPoint());
        return;
    }
    const QPoint view_pos = event->position().toPoint();
    if (on_drag) on_drag(mapToScene(view_pos), view_pos);
    event->accept();
}

void PageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // A release the canvas did not take as its own press goes to the default handling.
    if (event->button() != Qt::LeftButton || !pressed_) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    const QPoint view_pos = event->position().toPoint();
    if (on_release) on_release(mapToScene(view_pos), view_pos);
    event->accept();
}

void PageCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !on_double_click) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint view_pos = event->position().toPoint();
    if (itemAt(view_pos) && itemAt(view_pos)->isWidget()) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    // A double-click starts a gesture like a press, so the moves and the release that follow reach
    // on_drag and on_release.
    pressed_ = true;
    on_double_click(mapToScene(view_pos), view_pos);
    event->accept();
}

}  // namespace lumbrel

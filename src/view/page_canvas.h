#pragma once
// The page canvas: a scene of page items in one scroll area. It only turns
// the toolkit's events into calls the viewer handles; the viewer decides.

#include <QGraphicsView>
#include <functional>

class QGraphicsScene;

namespace lumbrel {

class PageCanvas : public QGraphicsView {
    Q_OBJECT
  public:
    explicit PageCanvas(QWidget* parent = nullptr);

    std::function<void(int width)> on_resize;
    // A wheel or touchpad turn: its angle (120 = one notch) and, where the
    // device reports it, its movement in pixels; where the pointer is.
    std::function<void(QPoint angle, QPoint pixels, Qt::KeyboardModifiers, QPointF view_pos)>
        on_wheel;
    // A pinch: the growth (0.1 = 10 % larger) about a viewport point.
    std::function<void(double growth, QPointF view_pos)> on_pinch;
    // First mouse button: press, motion while held, release; canvas pixels
    // (scene coordinates) and the pointer's position in the viewport.
    std::function<void(QPointF canvas_pos, QPoint view_pos)> on_press;
    std::function<void(QPointF canvas_pos, QPoint view_pos)> on_drag;
    std::function<void(QPointF canvas_pos, QPoint view_pos)> on_release;
    // The press that completes a double-click of the first button.
    std::function<void(QPointF canvas_pos, QPoint view_pos)> on_double_click;
    std::function<void(QPoint view_pos)> on_right_press;
    // The pointer moving with no button held.
    std::function<void(QPoint view_pos)> on_hover;

    // The keys held at the last press of the first button.
    Qt::KeyboardModifiers press_modifiers() const { return press_modifiers_; }

    // The canvas y and x coordinates at the top-left of the visible area.
    double view_top() const;
    double view_left() const;
    int view_width() const;
    // The width pages are fitted to once a document longer than the view
    // shows: the view's, less the vertical scroll bar's while that is not
    // shown.
    int fitted_view_width() const;
    int view_height() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
    Qt::KeyboardModifiers press_modifiers_;
};

}  // namespace lumbrel

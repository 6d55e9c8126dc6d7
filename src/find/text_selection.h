#pragma once
// Text selected on a page by dragging with Shift held: the text along the
// reading order between the two points, shown highlighted, ready to copy.

#include <QObject>
#include <QPointF>
#include <memory>
#include <optional>
#include <vector>

#include "find/page_text.h"
#include "find/scene_marks.h"
#include "view/page_layout.h"

namespace lumbrel {

class PageView;

class TextSelection : public QObject {
    Q_OBJECT
  public:
    explicit TextSelection(PageView* view);
    ~TextSelection() override;

    void set_document(std::shared_ptr<const PageText> text);
    // Starts a selection at a point of a page, and moves its other end
    // (kept on the same page).
    void begin(const PagePoint& at);
    void extend(const PagePoint& at);
    void clear();
    // A drag that began a selection is in progress until the button goes up.
    bool dragging() const { return dragging_; }
    void end_drag() { dragging_ = false; }

    bool empty() const { return span_.text.isEmpty(); }
    QString text() const { return span_.text; }
    // Whether a canvas point lies on the selected text.
    bool contains(QPointF canvas_pos) const;

  private:
    void draw();
    void clear_marks();

    PageView* view_;
    std::shared_ptr<const PageText> text_;
    std::optional<PagePoint> from_;
    TextSpan span_;
    bool dragging_ = false;
    SceneMarks marks_;
};

}  // namespace lumbrel

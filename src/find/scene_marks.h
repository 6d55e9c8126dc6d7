#pragma once
// Boxes drawn over the pages (found words, selected text), added to the
// page canvas's scene and taken away again. The scene owns its items and
// deletes them when it goes: boxes held past the scene (while the window's
// parts are taken down) are let go, never deleted twice.

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPointer>
#include <vector>

namespace lumbrel {

class SceneMarks {
  public:
    SceneMarks() = default;
    ~SceneMarks() { clear(); }
    SceneMarks(const SceneMarks&) = delete;
    SceneMarks& operator=(const SceneMarks&) = delete;

    // A filled box at `area` (canvas pixels), at height `z`.
    void add(QGraphicsScene* scene, const QRectF& area, const QColor& fill, double z) {
        scene_ = scene;
        QGraphicsRectItem* box = scene->addRect(area, Qt::NoPen, fill);
        box->setZValue(z);
        boxes_.push_back(box);
    }

    void clear() {
        if (scene_)
            for (QGraphicsItem* box : boxes_) delete box;
        boxes_.clear();
    }

    bool contains(QPointF canvas_pos) const {
        for (QGraphicsItem* box : boxes_)
            if (box->sceneBoundingRect().contains(canvas_pos)) return true;
        return false;
    }

  private:
    QPointer<QGraphicsScene> scene_;
    std::vector<QGraphicsItem*> boxes_;
};

}  // namespace lumbrel

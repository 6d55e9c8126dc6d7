#pragma once
// A viewer on the offscreen platform with scripted services, and small
// readers of what the page canvas shows.

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <memory>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "fake_services.h"
#include "view/page_canvas.h"

namespace lumbrel::testing {

struct ViewerHarness {
    TestEnv env;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PdfViewer> viewer;

    // Builds the viewer (optionally opening a path) and shows the window.
    void start(const std::optional<QString>& path = std::nullopt, bool show = true) {
        window = std::make_unique<MainWindow>();
        viewer = std::make_unique<PdfViewer>(window.get(), env.services, path);
        if (show) {
            window->show();
            QCoreApplication::processEvents();
        }
    }

    void stop() {
        viewer.reset();
        window.reset();
    }

    ~ViewerHarness() { stop(); }

    // The texts drawn on the page canvas, top to bottom.
    QStringList canvas_texts() const {
        QStringList texts;
        QList<QGraphicsItem*> all = viewer->canvas->scene()->items(Qt::AscendingOrder);
        std::sort(all.begin(), all.end(),
                  [](QGraphicsItem* a, QGraphicsItem* b) { return a->pos().y() < b->pos().y(); });
        for (QGraphicsItem* item : all)
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
        return texts;
    }

    // Sizes the window so that the page canvas is exactly `width` pixels wide.
    void set_canvas_width(int width, int height = 800) {
        const int extra = window->width() - viewer->canvas->view_width();
        window->resize(width + extra, height);
        QCoreApplication::processEvents();
    }
};

}  // namespace lumbrel::testing

#pragma once
// A viewer on the offscreen platform with scripted services, and small
// readers of what the page canvas shows.

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QScrollBar>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/status_strip.h"
#include "app/toolbar.h"
#include "fake_services.h"
#include "find/find_bar.h"
#include "find/text_selection.h"
#include "folders/folder_actions.h"
#include "markup/markup_editor.h"
#include "notices/notice_bars.h"
#include "notices/recovery_bars.h"
#include "output/document_output.h"
#include "pdf_fixtures.h"
#include "session/document_session.h"
#include "session/document_watch.h"
#include "view/document_area.h"
#include "view/document_links.h"
#include "view/outline_panel.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel::testing {

// Lets a file being opened open (or fail to), as the window's event loop
// would, a long one whole after its first look. False when it takes longer
// than a minute.
inline bool wait_for_opening(PdfViewer& v) {
    QElapsedTimer waited;
    waited.start();
    while (v.opening() || v.settling()) {
        if (waited.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Opens `path` as the user does, and waits until it is open or has failed.
inline bool open_and_wait(PdfViewer& v, const QString& path) {
    v.open_file(path);
    return wait_for_opening(v);
}

// Lets a file being opened open, the page view's render worker finish what
// the view asked for, and its drawings reach the canvas. False when it
// takes longer than a minute.
inline bool wait_for_renders(PdfViewer& v) {
    if (!wait_for_opening(v)) return false;
    QElapsedTimer waited;
    waited.start();
    while (!v.parts().view->render_idle()) {
        if (waited.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

struct ViewerHarness {
    TestEnv env;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PdfViewer> viewer;

    // Builds the viewer (optionally opening a path) and shows the window.
    void start(const std::optional<QString>& path = std::nullopt, bool show = true) {
        window = std::make_unique<MainWindow>();
        viewer = std::make_unique<PdfViewer>(window.get(), env.services, path);
        wait_for_opening(*viewer);
        if (show) {
            window->show();
            QCoreApplication::processEvents();
            wait_for_renders(*viewer);
        }
    }

    // The viewer goes before its window, as in the program: it takes the
    // window's parts, which call into it, with it (see ~PdfViewer).
    void stop() {
        viewer.reset();
        window.reset();
    }

    ~ViewerHarness() { stop(); }

    // The texts drawn on the page canvas, top to bottom.
    QStringList canvas_texts() const {
        QStringList texts;
        QList<QGraphicsItem*> all =
            viewer->parts().view->canvas()->scene()->items(Qt::AscendingOrder);
        std::sort(all.begin(), all.end(),
                  [](QGraphicsItem* a, QGraphicsItem* b) { return a->pos().y() < b->pos().y(); });
        for (QGraphicsItem* item : all)
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
        return texts;
    }

    // Sizes the window so that the page canvas is exactly `width` pixels wide.
    void set_canvas_width(int width, int height = 800) {
        const int extra = window->width() - viewer->parts().view->canvas()->view_width();
        window->resize(width + extra, height);
        QCoreApplication::processEvents();
        wait_for_renders(*viewer);
    }

    // Opens a document of `pages` letter pages, saved as `name`, in a page
    // canvas 1000 pixels wide and 900 high.
    void start_letter_pages(int pages, const QString& name = QStringLiteral("doc.pdf")) {
        start(env.put_file(name, fixtures::make_pages(pages)));
        set_canvas_width(1000, 900);
    }
};

}  // namespace lumbrel::testing

#include <QTest>

namespace lumbrel::testing {

// --- driving the page canvas with the mouse, in canvas pixels ---

// The viewport point that shows a canvas point.
inline QPoint view_point(const PdfViewer& v, QPointF canvas_pos) {
    return v.parts().view->canvas()->mapFromScene(canvas_pos);
}

// The canvas point of a point on a page, in points from its top-left corner.
inline QPointF canvas_point(const PdfViewer& v, int page, double x, double y) {
    const PageRect& r = v.parts().view->layout().at(page);
    return QPointF(r.x + x * v.parts().view->scale(), r.y + y * v.parts().view->scale());
}

inline void canvas_press(PdfViewer& v, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(v.parts().view->canvas()->viewport(), button, {}, view_point(v, at));
}

// A move with the first button held (after canvas_press), or a hover.
inline void canvas_move(PdfViewer& v, QPointF at) {
    QTest::mouseMove(v.parts().view->canvas()->viewport(), view_point(v, at));
}

inline void canvas_release(PdfViewer& v, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(v.parts().view->canvas()->viewport(), button, {}, view_point(v, at));
}

// Press at `from`, move to `to` in `steps` even steps, release there.
inline void canvas_drag(PdfViewer& v, QPointF from, QPointF to, int steps = 4) {
    canvas_press(v, from);
    for (int i = 1; i <= steps; ++i) canvas_move(v, from + (to - from) * i / steps);
    canvas_release(v, to);
}

// Selecting text as the user does: Shift held from the press at `from` to
// the release at `to`.
inline void shift_drag(PdfViewer& v, QPointF from, QPointF to) {
    QWidget* viewport = v.parts().view->canvas()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, view_point(v, from));
    QTest::mouseMove(viewport, view_point(v, to));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, view_point(v, to));
}

// A double-click as the window system delivers it: press, release, then
// the press that completes the double-click, and its release.
inline void canvas_double_click(PdfViewer& v, QPointF at) {
    QWidget* viewport = v.parts().view->canvas()->viewport();
    const QPoint p = view_point(v, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, p);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, p);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
}

// Lays the pages out at a fixed scale, as a zoom does.
inline void set_scale(PdfViewer& v, double scale) {
    v.parts().view->set_scale(scale);
    wait_for_renders(v);
}

// The mark-up items drawn for record `index`, in drawing order.
inline std::vector<QGraphicsItem*> items_of(const MarkupEditor& e, int index,
                                            ItemRole role = ItemRole::Mark) {
    std::vector<QGraphicsItem*> found;
    for (QGraphicsItem* item : e.items()) {
        auto it = e.item_meta().find(item);
        if (it != e.item_meta().end() && it->second.index == index && it->second.role == role)
            found.push_back(item);
    }
    return found;
}

inline std::vector<QGraphicsItem*> items_of(const PdfViewer& v, int index,
                                            ItemRole role = ItemRole::Mark) {
    return items_of(*v.parts().editor, index, role);
}

// The handle item of `kind` drawn for record `index`, if any.
inline QGraphicsItem* handle_of(const MarkupEditor& e, int index, HandleKind kind) {
    for (QGraphicsItem* item : items_of(e, index, ItemRole::Handle))
        if (e.item_meta().at(item).handle == kind) return item;
    return nullptr;
}

// The engine's copy of the document on show; none without one.
inline const EngineDocument* engine_of(const PdfViewer& v) {
    return v.session() ? v.session()->engine().get() : nullptr;
}

// The toolbar built anew, as a change of the folder lists does.
inline void rebuild_toolbar(PdfViewer& v) {
    FolderActions& folders = *v.parts().folders;
    folders.set_lists(folders.destinations(), folders.sources());
}

// The document's session counts one page more than its file holds, as
// when the engine shows a page that QPDF does not find in a damaged page
// tree: a copy composed from the file would lack that page.
inline void count_a_page_the_file_lacks(PdfViewer& v) {
    const std::vector<QSizeF>& sizes = v.session()->page_sizes();
    const_cast<std::vector<QSizeF>&>(sizes).push_back(QSizeF(612, 792));
}

// Mark-up records with only what a test sets; everything else keeps the
// record's own starting values.
inline MarkupRecord shape_record(MarkKind kind, int page, double x, double y, double w = 150,
                                 double h = 90) {
    MarkupRecord r;
    r.kind = kind;
    r.page = page;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

inline MarkupRecord note_record(int page, double x, double y, const QString& text,
                                double size = 10) {
    MarkupRecord r;
    r.page = page;
    r.x = x;
    r.y = y;
    r.text = text;
    r.size = size;
    return r;
}

inline MarkupRecord ink_record(int page, std::vector<QPointF> points, double line = 1) {
    MarkupRecord r;
    r.kind = MarkKind::Ink;
    r.page = page;
    r.points = std::move(points);
    r.line = line;
    return r;
}

// Changes the style new marks take, as the style controls would.
template <typename Change>
inline void restyle(PdfViewer& v, Change change) {
    MarkupStyle style = v.parts().editor->style();
    change(style);
    v.parts().editor->set_style(style);
}

// After another program changed the file on show: lets the system tell of
// it and the watch look a moment later, until the reload offer shows. The
// offer, or none after five seconds.
inline NoticeBar* wait_for_reload_offer(ViewerHarness& h) {
    QElapsedTimer waited;
    waited.start();
    while (!h.viewer->parts().recovery->reload_bar() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        h.env.timers.advance(WATCH_SETTLE_MS);
    }
    return h.viewer->parts().recovery->reload_bar();
}

}  // namespace lumbrel::testing

namespace lumbrel {

// Failed comparisons name the kinds and tools.
inline char* toString(MarkKind kind) {
    return QTest::toString(to_string(kind));
}
inline char* toString(Tool tool) {
    return QTest::toString(to_string(tool));
}
inline char* toString(HandleKind kind) {
    return QTest::toString(to_string(kind));
}

}  // namespace lumbrel

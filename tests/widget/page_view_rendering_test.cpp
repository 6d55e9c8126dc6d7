// The page view on its own, drawing from a fake document that counts what
// it is asked for: bursts of zooming, late drawings, zooming at the
// pointer, the wheel and the page counter.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <condition_variable>
#include <mutex>
#include <set>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <chrono>
#include <optional>

#include "fake_services.h"
#include "hang_guard.h"
#include "view/page_canvas.h"
#include "view/page_view.h"
#include "view/tiles.h"

using namespace lumbrel;
using namespace lumbrel::testing;
using lumbrel::test_support::HangGuard;

namespace {

// Draws every page plain grey and notes each request. With `hold` set, each
// drawing waits until the test lets it go.
class CountingRenderer : public PageRenderer {
  public:
    struct Call {
        int page;
        QSize page_pixels;
        QRect part;
    };

    QImage render_part(int page, QSize page_pixels, QRect part) const override {
        std::unique_lock<std::mutex> guard(lock_);
        calls_.push_back({page, page_pixels, part});
        released_.wait(guard, [this] { return !hold_; });
        QImage image(part.isEmpty() ? page_pixels : part.size(), QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        return image;
    }

    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    void hold(bool on) {
        std::lock_guard<std::mutex> guard(lock_);
        hold_ = on;
        released_.notify_all();
    }

  private:
    mutable std::mutex lock_;
    mutable std::condition_variable released_;
    mutable std::vector<Call> calls_;
    bool hold_ = false;
};

bool idle(PageView& view) {
    QElapsedTimer waited;
    waited.start();
    while (!view.render_idle() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return view.render_idle();
}

void wheel(PageView& view, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers mods = {},
           QPointF at = QPointF(50, 50)) {
    QWidget* target = view.canvas()->viewport();
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

struct Fixture {
    ManualTimerQueue timers;
    std::shared_ptr<CountingRenderer> renderer = std::make_shared<CountingRenderer>();
    PageView view{&timers};

    explicit Fixture(int pages, QSizeF size = QSizeF(612, 792)) {
        view.resize(800, 700);
        view.show();
        QCoreApplication::processEvents();
        view.set_document(renderer, std::vector<QSizeF>(pages, size));
        settle();
    }
    // Lets every pending event, render and delayed render run out.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            timers.advance(RENDER_DELAY_MS);
            idle(view);
        }
    }
    // The document point (page, x, y in points) under a viewport point.
    std::optional<PagePoint> point_under(QPointF at) const {
        return view.page_at(
            QPointF(view.canvas()->view_left() + at.x(), view.canvas()->view_top() + at.y()));
    }
};

}  // namespace

class PageViewRenderingTest : public QObject {
    Q_OBJECT
  private slots:
    // At start-up the window takes page 1's drawing before it first paints
    // itself, waiting for it a bounded moment only: a drawing not done in
    // that moment comes later, as any other.
    void a_drawing_under_way_is_taken_within_the_moment_given() {
        ManualTimerQueue timers;
        auto renderer = std::make_shared<CountingRenderer>();
        PageView view(&timers);
        view.resize(800, 700);
        view.show();
        QCoreApplication::processEvents();
        renderer->hold(true);
        view.set_document(renderer, std::vector<QSizeF>(3, QSizeF(612, 792)));
        view.take_drawing_within(std::chrono::milliseconds(20));
        QVERIFY(view.whole_pages().empty());  // still being drawn: not waited for

        renderer->hold(false);
        view.take_drawing_within(std::chrono::seconds(20));
        // Taken at once, no event loop run in between.
        QVERIFY(view.whole_pages().count(0));
        QVERIFY(idle(view));
    }

    // Fifteen quick zoom steps: the pages are drawn once each, at the final
    // scale, after the burst.
    void a_burst_of_zoom_steps_draws_each_page_once_at_the_end() {
        Fixture f(10);
        const size_t before = f.renderer->calls().size();
        for (int i = 0; i < 15; ++i) {
            wheel(f.view, QPoint(0, 120), {}, Qt::ControlModifier, QPointF(300, 200));
            f.timers.advance(20);
        }
        QVERIFY(idle(f.view));
        QCOMPARE(f.renderer->calls().size(), before);  // nothing yet: the view has not rested
        f.timers.advance(RENDER_DELAY_MS);
        QVERIFY(idle(f.view));
        const std::vector<CountingRenderer::Call> calls = f.renderer->calls();
        const std::vector<CountingRenderer::Call> after(calls.begin() + before, calls.end());
        const auto [first, last] = wanted_range(f.view.visible_range(), 10);
        const double ratio = f.view.canvas()->devicePixelRatioF();
        std::set<std::tuple<int, int, int>> seen;
        int wholes = 0;
        for (const CountingRenderer::Call& call : after) {
            const QSize page = page_pixels(f.view.layout()[call.page], ratio);
            if (call.part.isEmpty()) {
                QCOMPARE(call.page_pixels, whole_page_size(page));
                ++wholes;
            } else {
                QCOMPARE(call.page_pixels, page);  // a tile at the final scale
            }
            QVERIFY2(seen.insert({call.page, call.part.x(), call.part.y()}).second, "drawn once");
        }
        QCOMPARE(wholes, last - first + 1);
    }

    // A drawing asked for before the pages moved is never shown.
    void a_drawing_for_an_old_layout_is_dropped() {
        Fixture f(3);
        f.renderer->hold(true);
        f.view.set_scale(f.view.scale() * 1.5);  // asks at once, for the new layout
        QTRY_VERIFY(!f.renderer->calls().empty() &&
                    f.renderer->calls().back().page_pixels.width() > 0);
        const QSize asked = f.renderer->calls().back().page_pixels;
        const int page = f.renderer->calls().back().page;
        f.view.set_scale(f.view.scale() * 1.5);  // the pages move on while it draws
        f.renderer->hold(false);
        QVERIFY(idle(f.view));
        // What arrived for the old layout was let go; the page holds a
        // bitmap of its current size.
        const QSize now = whole_page_size(
            page_pixels(f.view.layout()[page], f.view.canvas()->devicePixelRatioF()));
        QVERIFY(asked != now);
        QCOMPARE(f.view.whole_pages().at(page).size(), now);
    }

    // A slow page is drawn once: asking again while it is being drawn adds
    // nothing, and the window's thread never waits for it.
    void a_page_being_drawn_is_not_asked_for_again() {
        Fixture f(3);
        f.renderer->hold(true);
        f.view.set_scale(f.view.scale() * 2);
        QTRY_VERIFY(!f.renderer->calls().empty());
        const size_t asked = f.renderer->calls().size();
        for (int i = 0; i < 5; ++i) f.view.render_now();
        QVERIFY(!f.view.render_idle());
        f.renderer->hold(false);
        QVERIFY(idle(f.view));
        std::set<std::tuple<int, int, int, int>> seen;
        for (const CountingRenderer::Call& call : f.renderer->calls())
            QVERIFY2(
                seen.insert({call.page, call.page_pixels.width(), call.part.x(), call.part.y()})
                    .second,
                "each drawing asked for once");
        QVERIFY(f.renderer->calls().size() >= asked);
    }

    // Until a page's new bitmap arrives, it shows its old one stretched.
    void a_page_never_turns_white_while_zooming() {
        Fixture f(2);
        QVERIFY(f.view.whole_pages().count(0));
        f.view.zoom(1.25);
        QVERIFY(f.view.whole_pages().count(0));
        // Stretched over the page (its own aspect ratio may round a pixel
        // or two differently).
        const QSizeF shown = f.view.whole_pages().at(0).deviceIndependentSize();
        QCOMPARE(qRound(shown.width()), f.view.layout()[0].width);
        QVERIFY(std::abs(shown.height() - f.view.layout()[0].height) <= 2);
    }

    void zooming_keeps_the_point_under_the_pointer() {
        Fixture f(5);
        f.view.vbar()->setValue(900);
        for (const QPointF at : {QPointF(100, 300), QPointF(600, 500), QPointF(400, 200)}) {
            for (double factor : {1.15, 1.15, 1 / 1.15, 3.0, 0.5}) {
                const std::optional<PagePoint> before = f.point_under(at);
                QVERIFY2(before, qPrintable(QStringLiteral("%1,%2 at view %3,%4")
                                                .arg(at.x())
                                                .arg(at.y())
                                                .arg(f.view.canvas()->view_left())
                                                .arg(f.view.canvas()->view_top())));
                wheel(f.view,
                      QPoint(0, static_cast<int>(
                                    std::lround(std::log(factor) / std::log(1.15) * 120))),
                      {}, Qt::ControlModifier, at);
                const std::optional<PagePoint> after = f.point_under(at);
                QVERIFY(after);
                QCOMPARE(after->page, before->page);
                // Within a pixel on the screen.
                QVERIFY2(std::abs(after->x - before->x) * f.view.scale() <= 1 &&
                             std::abs(after->y - before->y) * f.view.scale() <= 1,
                         qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                        .arg(before->x)
                                        .arg(before->y)
                                        .arg(after->x)
                                        .arg(after->y)));
            }
        }
    }

    void wheel_and_touchpad_deltas_data() {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("moves");  // the view's movement, in tenths of the view
        QTest::newRow("one notch down") << QPoint(0, -120) << QPoint() << 0 << QPointF(0, 3);
        QTest::newRow("a third of a notch") << QPoint(0, -40) << QPoint() << 0 << QPointF(0, 1);
        QTest::newRow("two notches up") << QPoint(0, 240) << QPoint() << 0 << QPointF(0, -6);
        QTest::newRow("sideways") << QPoint(-120, 0) << QPoint() << 0 << QPointF(3, 0);
        QTest::newRow("shift turns it sideways")
            << QPoint(0, -120) << QPoint() << int(Qt::ShiftModifier) << QPointF(3, 0);
        QTest::newRow("touchpad pixels win") << QPoint(0, -120) << QPoint(-14, -35) << 0
                                             << QPointF(-1, -1);  // -1: exactly the pixels
    }

    void wheel_and_touchpad_deltas() {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(int, modifiers);
        QFETCH(QPointF, moves);
        Fixture f(5);
        f.view.set_scale(3);  // wide enough to scroll sideways
        f.view.vbar()->setValue(2000);
        f.view.hbar()->setValue(500);
        const QPoint start(f.view.hbar()->value(), f.view.vbar()->value());
        wheel(f.view, angle, pixels, Qt::KeyboardModifiers(modifiers));
        const QPoint moved = QPoint(f.view.hbar()->value(), f.view.vbar()->value()) - start;
        const QPoint expected =
            moves == QPointF(-1, -1)
                ? -pixels
                : QPoint(static_cast<int>(
                             std::lround(moves.x() * f.view.canvas()->view_width() / 10.0)),
                         static_cast<int>(
                             std::lround(moves.y() * f.view.canvas()->view_height() / 10.0)));
        QCOMPARE(moved, expected);
    }

    void the_counter_names_page_one_at_the_top_at_any_zoom() {
        Fixture f(40, QSizeF(200, 150));  // small pages: many fit in the view
        for (int i = 0; i < 30; ++i) f.view.zoom(0.8);
        QCOMPARE(f.view.scale(), MIN_SCALE);
        f.view.scroll_to_top();
        QCOMPARE(f.view.current_page(), 1);
        f.view.scroll_units(1);
        QVERIFY(f.view.current_page() > 1);  // the 35 % line rules below the top
    }

    void the_scroll_bar_steps_by_tenths_of_the_view() {
        Fixture f(5);
        QCoreApplication::processEvents();
        const int h = f.view.canvas()->view_height();
        QCOMPARE(f.view.vbar()->singleStep(), static_cast<int>(std::lround(h / 10.0)));
        QCOMPARE(f.view.vbar()->pageStep(), static_cast<int>(std::lround(h * 0.9)));
    }

    // At a high zoom only the tiles in view are drawn, at the page's full
    // resolution.
    void a_large_page_is_drawn_in_tiles_in_view() {
        Fixture f(2);
        f.view.set_scale(6);
        f.view.vbar()->setValue(3000);
        f.view.hbar()->setValue(1500);
        f.view.render_now();
        QVERIFY(idle(f.view));
        const double ratio = f.view.canvas()->devicePixelRatioF();
        const QRectF seen(f.view.canvas()->view_left(), f.view.canvas()->view_top(),
                          f.view.canvas()->view_width(), f.view.canvas()->view_height());
        const PageRect& page = f.view.layout()[0];
        std::vector<QRect> expected = tiles_in_view(page, seen, ratio);
        QVERIFY(!expected.empty());
        // Tiles drawn for an earlier position may stay as a cache; the ones
        // meeting the view are exactly those of the view.
        const QRectF seen_on_page((seen.left() - page.x) * ratio, (seen.top() - page.y) * ratio,
                                  seen.width() * ratio, seen.height() * ratio);
        std::vector<QRect> held;
        for (const auto& [index, part] : f.view.tiles())
            if (index == 0 && QRectF(part).intersects(seen_on_page)) held.push_back(part);
        auto by_place = [](const QRect& a, const QRect& b) {
            return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x());
        };
        std::sort(expected.begin(), expected.end(), by_place);
        std::sort(held.begin(), held.end(), by_place);
        QCOMPARE(held, expected);
    }

    // A million pages lay out, and the canvas holds items for the pages
    // near the view only, wherever it is: at the top, in the middle and at
    // the end. The page in view has its paper and its bitmap there, and the
    // counter and the page under a point name the right page.
    void a_million_pages_keep_items_near_the_view_only() {
        constexpr int kPages = 1000000;
        std::optional<Fixture> f;
        {
            HangGuard guard("laying out a million pages", std::chrono::seconds(120));
            f.emplace(kPages);
        }
        QCOMPARE(static_cast<int>(f->view.layout().size()), kPages);
        const int width = f->view.canvas()->view_width();
        const int height = f->view.canvas()->view_height();
        // The paper of `page` is on the canvas, where the layout puts it,
        // and under a point in view the view finds that page.
        auto check_in_view = [&](int page, QPointF at) {
            const PageRect& r = f->view.layout()[page];
            const QRectF paper(r.x, r.y, r.width, r.height);
            bool found = false;
            for (QGraphicsItem* item : f->view.canvas()->scene()->items(paper.center()))
                if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item))
                    found = found || rect->rect() == paper;
            QVERIFY2(found, qPrintable(QString("no paper for page %1").arg(page)));
            const std::optional<PagePoint> under = f->point_under(at);
            QVERIFY(under);
            QCOMPARE(under->page, page);
            QVERIFY(std::abs(under->y - (f->view.canvas()->view_top() + at.y() - r.y) /
                                            f->view.scale()) < 1e-9);
            QVERIFY(f->view.whole_pages().count(page));
        };
        auto few_items = [&] {
            const int items = static_cast<int>(f->view.canvas()->scene()->items().size());
            QVERIFY2(items < 100, qPrintable(QString("%1 items on the canvas").arg(items)));
        };
        few_items();
        QCOMPARE(f->view.current_page(), 1);
        check_in_view(0, QPointF(width / 2.0, GAP + 10));

        f->view.go_to_page(kPages / 2);
        f->settle();
        few_items();
        QCOMPARE(f->view.current_page(), kPages / 2 + 1);
        check_in_view(kPages / 2, QPointF(width / 2.0, GAP + 10));
        const auto [first_seen, last_seen] = f->view.visible_range();
        QVERIFY(first_seen <= kPages / 2 && kPages / 2 <= last_seen);

        f->view.scroll_to_end();
        f->settle();
        few_items();
        QCOMPARE(f->view.current_page(), kPages);
        check_in_view(kPages - 1, QPointF(width / 2.0, height - GAP - 10));
        QCOMPARE(f->view.visible_range().second, kPages - 1);

        // Back up a few screens: the pages there come back, the ones left
        // behind go.
        f->view.scroll_pages(-5);
        f->settle();
        few_items();
        const int current = f->view.current_page() - 1;
        QVERIFY(current < kPages - 2);
        check_in_view(current, QPointF(width / 2.0, height * 0.35));
    }
};

QTEST_MAIN(PageViewRenderingTest)
#include "page_view_rendering_test.moc"

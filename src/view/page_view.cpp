#include "view/page_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "view/night_colours.h"
#include "view/page_canvas.h"
#include "view/tiles.h"

namespace lumbrel {

namespace {

// Stacking on the canvas: paper, then the whole-page bitmap, then its
// tiles; whatever else is drawn over the pages stands above them all.
constexpr double PAPER_Z = -3;
constexpr double WHOLE_Z = -2;
constexpr double TILE_Z = -1;
constexpr double FAILURE_Z = -0.5;  // over the page, under the marks

// Pages within this many view heights above and below the view keep their
// items on the canvas, so that scrolling by a screen shows them at once.
constexpr int ITEM_MARGIN_VIEWS = 1;

constexpr double WHEEL_NOTCH = 120;    // angle units of one notch
constexpr double UNITS_PER_NOTCH = 3;  // scroll units a notch moves
constexpr double ZOOM_PER_NOTCH = 1.15;

long long bytes_of(const QPixmap& pixmap) {
    return static_cast<long long>(pixmap.width()) * pixmap.height() * 4;
}

}  // namespace

PageView::PageView(TimerQueue* timers, QWidget* parent)
    : QFrame(parent),
      timers_(timers),
      worker_(this, [this](const RenderRequest& request, QImage image) {
          take_rendered(request, std::move(image));
          if (render_idle()) emit all_drawn();
      }) {
    setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(PAGE_BG)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    canvas_ = new PageCanvas(this);
    column->addWidget(canvas_);
    canvas_->on_resize = [this](int width) { on_resize(width); };
    canvas_->on_wheel = [this](QPoint angle, QPoint pixels, Qt::KeyboardModifiers mods,
                               QPointF at) { on_wheel(angle, pixels, mods, at); };
    canvas_->on_pinch = [this](double growth, QPointF at) { zoom_at(1 + growth, at); };
    connect(vbar(), &QScrollBar::valueChanged, this, [this] { on_scrolled(); });
    connect(vbar(), &QScrollBar::rangeChanged, this, [this] { on_scrolled(); });
    connect(hbar(), &QScrollBar::valueChanged, this, [this] { schedule_render(); });
    // The canvas sets its own steps whenever its range changes; ours follow.
    connect(
        vbar(), &QScrollBar::rangeChanged, this, [this] { apply_scroll_steps(); },
        Qt::QueuedConnection);
}

PageView::~PageView() {
    timers_->cancel(render_job_);
}

QScrollBar* PageView::vbar() const {
    return canvas_->verticalScrollBar();
}
QScrollBar* PageView::hbar() const {
    return canvas_->horizontalScrollBar();
}

double PageView::pixel_ratio() const {
    return canvas_->devicePixelRatioF();
}

QRectF PageView::view_rect() const {
    return QRectF(canvas_->view_left(), canvas_->view_top(), canvas_->view_width(),
                  canvas_->view_height());
}

// --- the document ---

std::shared_ptr<const std::vector<QSizeF>> PageView::no_pages() {
    static const auto none = std::make_shared<const std::vector<QSizeF>>();
    return none;
}

void PageView::set_document(std::shared_ptr<const PageRenderer> renderer,
                            std::vector<QSizeF> sizes) {
    set_document(std::move(renderer),
                 std::make_shared<const std::vector<QSizeF>>(std::move(sizes)));
}

void PageView::set_document(std::shared_ptr<const PageRenderer> renderer,
                            std::shared_ptr<const std::vector<QSizeF>> sizes) {
    clear_pages();
    failed_.clear();
    renderer_ = std::move(renderer);
    worker_.set_renderer(renderer_);
    sizes_ = sizes ? std::move(sizes) : no_pages();
    fit_ = FitMode::Width;
    vbar()->setValue(0);
    hbar()->setValue(0);
    relayout();
}

void PageView::show_message(const QString& headline, const QString& detail,
                            const QString& list_title, const std::vector<MessageLine>& lines) {
    message_ = Message{headline, detail, list_title, lines};
    clear_pages();
    failed_.clear();
    renderer_.reset();
    worker_.set_renderer(nullptr);
    sizes_ = no_pages();
    // A scene rectangle smaller than the view pins the scene's origin to the
    // view's top-left corner and leaves nothing to scroll.
    canvas_->setSceneRect(0, 0, 1, 1);
    canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int w = std::max(400, canvas_->view_width());
    const int h = std::max(300, canvas_->view_height());
    auto centred = [this](const QString& text, const char* colour, int points, QPointF centre) {
        auto* item =
            canvas_->scene()->addSimpleText(text, QFont(QString::fromLatin1(UI_FONT), points));
        item->setBrush(QColor(QString::fromLatin1(colour)));
        const QRectF box = item->boundingRect();
        item->setPos(centre.x() - box.width() / 2, centre.y() - box.height() / 2);
        message_items_.push_back(item);
        return item;
    };
    // With a list, the lines move up to leave it room.
    const double list_room = lines.empty() ? 0 : 30.0 + 22.0 * lines.size();
    const double middle = std::max(60.0, h / 2 - list_room / 2);
    centred(headline, "#D8DEE6", 18, QPointF(w / 2, middle - 18));
    centred(detail, "#9AA5B4", 11, QPointF(w / 2, middle + 16));
    if (!lines.empty()) {
        double y = middle + 58;
        centred(list_title, "#D8DEE6", 10, QPointF(w / 2, y));
        for (size_t i = 0; i < lines.size(); ++i) {
            y += 22;
            QGraphicsSimpleTextItem* item = centred(
                lines[i].text, lines[i].dimmed ? "#6E7886" : "#BFD3EA", 10, QPointF(w / 2, y));
            if (!lines[i].dimmed)
                message_line_boxes_.emplace_back(item->sceneBoundingRect().adjusted(-6, -3, 6, 3),
                                                 static_cast<int>(i));
        }
    }
    emit page_changed(0, 0);
}

std::optional<int> PageView::message_line_at(QPointF canvas_pos) const {
    if (renderer_) return std::nullopt;
    for (const auto& [box, index] : message_line_boxes_)
        if (box.contains(canvas_pos)) return index;
    return std::nullopt;
}

void PageView::clear_pages() {
    timers_->cancel(render_job_);
    render_job_ = 0;
    ++generation_;
    worker_.replace_queue({});
    clear_tiles();
    for (QGraphicsItem* item : message_items_) delete item;
    message_items_.clear();
    message_line_boxes_.clear();
    drop_page_items();
    whole_.clear();
    layout_.clear();
}

void PageView::drop_page_items() {
    for (auto& [page, items] : page_items_) drop_items(items);
    page_items_.clear();
}

void PageView::drop_items(PageItems& items) {
    delete items.failure;
    delete items.whole;
    delete items.paper;
}

// A page the engine could not draw (it crashed, ran out of time or of
// memory on it) says so where it stands, with a button that tries again.
void PageView::show_failure(int page, PageItems& items) {
    delete items.failure;
    items.failure = nullptr;
    if (!failed_.count(page)) return;
    const PageRect& r = layout_[page];
    auto* notice = new QGraphicsRectItem(QRectF(r.x, r.y, r.width, r.height));
    notice->setPen(Qt::NoPen);
    notice->setZValue(FAILURE_Z);
    canvas_->scene()->addItem(notice);
    auto* text =
        new QGraphicsSimpleTextItem(QStringLiteral("This page could not be drawn."), notice);
    text->setFont(QFont(QString::fromLatin1(UI_FONT), 11));
    text->setBrush(QColor(QStringLiteral("#4a4f57")));
    const QRectF box = text->boundingRect();
    const double centre_y = r.y + std::min<double>(r.height / 2.0, 120.0);
    text->setPos(r.x + (r.width - box.width()) / 2, centre_y - box.height() - 6);
    auto* button = new QPushButton(QStringLiteral("Retry"));
    button->setObjectName(QStringLiteral("retry_page"));
    button->setCursor(Qt::PointingHandCursor);
    auto* proxy = new QGraphicsProxyWidget(notice);
    proxy->setWidget(button);
    const QSizeF size = proxy->size();
    proxy->setPos(r.x + (r.width - size.width()) / 2, centre_y + 6);
    connect(button, &QPushButton::clicked, this, [this, page] { retry_page(page); });
    items.failure = notice;
}

void PageView::retry_page(int page) {
    if (!failed_.erase(page)) return;
    auto items = page_items_.find(page);
    if (items != page_items_.end()) {
        // The button goes with its notice: not from inside its own click.
        QGraphicsItem* notice = items->second.failure;
        items->second.failure = nullptr;
        if (notice) {
            notice->hide();
            QTimer::singleShot(0, this, [notice] { delete notice; });
        }
    }
    render_now();
}

// Gives the pages near the view their paper and bitmap items and takes them
// from the pages that have left it.
void PageView::place_page_items() {
    if (layout_.empty()) {
        drop_page_items();
        return;
    }
    const double height = std::max(1, canvas_->view_height());
    const double top = canvas_->view_top() - ITEM_MARGIN_VIEWS * height;
    const auto [first, last] =
        wanted_range(lumbrel::visible_range(layout_, top, (2 * ITEM_MARGIN_VIEWS + 1) * height),
                     static_cast<int>(layout_.size()));
    for (auto it = page_items_.begin(); it != page_items_.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        drop_items(it->second);
        it = page_items_.erase(it);
    }
    QGraphicsScene* scene = canvas_->scene();
    const QPen outline(QColor(QStringLiteral("#2b2d31")), 0);
    for (int i = first; i <= last; ++i) {
        if (page_items_.count(i)) continue;
        const PageRect& r = layout_[i];
        auto* paper =
            scene->addRect(QRectF(r.x, r.y, r.width, r.height), outline, QBrush(Qt::white));
        paper->setZValue(PAPER_Z);
        auto* whole = scene->addPixmap(QPixmap());
        whole->setZValue(WHOLE_Z);
        whole->setTransformationMode(Qt::SmoothTransformation);
        whole->setPos(r.x, r.y);
        auto held = whole_.find(i);
        if (held != whole_.end()) whole->setPixmap(held->second);
        page_items_[i] = PageItems{paper, whole, nullptr};
        show_failure(i, page_items_[i]);
    }
}

void PageView::clear_tiles() {
    for (auto& [key, tile] : tiles_) delete tile.item;
    tiles_.clear();
}

// --- layout and zoom ---

void PageView::relayout() {
    lay_out(true);
}

// The document point shown at `view_pos`: on the page there, or the nearest
// page above or below it. None before the pages are laid out.
std::optional<PageView::Place> PageView::place_at(QPointF view_pos) const {
    if (layout_.empty()) return std::nullopt;
    const QPointF scene_pos(canvas_->view_left() + view_pos.x(),
                            canvas_->view_top() + view_pos.y());
    const auto below = std::partition_point(
        layout_.begin(), layout_.end(), [&](const PageRect& p) { return p.y <= scene_pos.y(); });
    const int page = std::max(0, static_cast<int>(below - layout_.begin()) - 1);
    const PageRect& r = layout_[page];
    return Place{page, QPointF((scene_pos.x() - r.x) / scale_, (scene_pos.y() - r.y) / scale_)};
}

// Scrolls so that `place` stands at `view_pos` again, in the layout as it
// is now.
void PageView::show_place_at(const Place& place, QPointF view_pos) {
    if (place.page >= static_cast<int>(layout_.size())) return;
    const PageRect& r = layout_[place.page];
    hbar()->setValue(static_cast<int>(std::lround(r.x + place.point.x() * scale_ - view_pos.x())));
    vbar()->setValue(static_cast<int>(std::lround(r.y + place.point.y() * scale_ - view_pos.y())));
}

// Every new layout keeps the user's place: the page at the view's top edge
// and the point of it there stay, whatever the width or the scale did.
void PageView::lay_out(bool render_at_once) {
    if (!renderer_ || sizes_->empty()) return;
    emit about_to_relayout();
    std::optional<Place> kept;
    if (layout_.size() == sizes_->size()) kept = place_at(QPointF(0, 0));
    // The view has not moved since the last layout put it at its place: that
    // place, not the whole pixel it was rounded to, is kept again, so that
    // layouts in a row never drift.
    if (kept && laid_place_ && laid_place_->vbar == vbar()->value() &&
        laid_place_->hbar == hbar()->value())
        kept = laid_place_->place;
    // The margins are pixels: a view at the very top or left edge stays there.
    const bool at_top = vbar()->value() == vbar()->minimum();
    const bool at_left = hbar()->value() == hbar()->minimum();
    const double old_scale = scale_;
    last_width_ = canvas_->view_width();
    last_height_ = canvas_->view_height();
    if (fit_ == FitMode::Width) scale_ = fit_scale(last_width_, *sizes_);
    if (fit_ == FitMode::Page) {
        const int page = kept ? kept->page : std::max(0, current_page() - 1);
        scale_ = fit_page_scale(QSize(last_width_, last_height_), (*sizes_)[page], *sizes_);
    }
    const PageLayout laid = layout_pages(*sizes_, canvas_->view_width(), scale_);
    ++generation_;  // drawings asked for the old places are no use now
    clear_tiles();
    for (QGraphicsItem* item : message_items_) delete item;
    message_items_.clear();
    message_line_boxes_.clear();
    if (layout_.size() != laid.pages.size()) {
        drop_page_items();
        whole_.clear();
    }
    layout_ = laid.pages;
    for (auto& [page, items] : page_items_) {
        const PageRect& r = layout_[page];
        items.paper->setRect(r.x, r.y, r.width, r.height);
        items.whole->setPos(r.x, r.y);
        show_failure(page, items);
    }
    // Until its sharp bitmap arrives, a page shows the one it had,
    // stretched to its new size: never white where there was content.
    for (const auto& held : whole_) place_whole(held.first);
    canvas_->setSceneRect(0, 0, laid.region_width, laid.region_height);
    canvas_->setHorizontalScrollBarPolicy(laid.show_hbar ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAlwaysOff);
    apply_scroll_steps();
    laid_place_.reset();
    if (kept) {
        show_place_at(*kept, QPointF(0, 0));
        if (at_top) vbar()->setValue(vbar()->minimum());
        if (at_left) hbar()->setValue(hbar()->minimum());
        laid_place_ = LaidPlace{*kept, vbar()->value(), hbar()->value()};
    }
    place_page_items();
    if (render_at_once)
        render_now();
    else
        schedule_render();
    emit laid_out();
    if (scale_ != old_scale) emit scale_changed(scale_);
    tell_zoom();
    emit page_changed(current_page(), static_cast<int>(layout_.size()));
}

void PageView::tell_zoom() {
    const std::pair<double, FitMode> now{scale_, fit_};
    if (now == told_zoom_) return;
    told_zoom_ = now;
    emit zoom_changed();
}

void PageView::zoom(double factor) {
    zoom_at(factor, QPointF(canvas_->view_width() / 2.0, canvas_->view_height() / 2.0));
}

void PageView::zoom_at(double factor, QPointF view_pos) {
    if (!has_pages()) return;
    const double new_scale = clamp_scale(scale_ * factor, *sizes_);
    // The document point under the pointer stays under it.
    const std::optional<Place> anchor = place_at(view_pos);
    fit_ = FitMode::None;
    scale_ = new_scale;
    lay_out(false);
    if (anchor) show_place_at(*anchor, view_pos);
}

void PageView::reset_zoom() {
    if (!has_pages()) return;
    fit_ = FitMode::Width;
    relayout();
}

void PageView::fit_page() {
    if (!has_pages()) return;
    const int page = std::max(0, current_page() - 1);
    fit_ = FitMode::Page;
    relayout();
    go_to_page(page);
}

void PageView::set_scale(double scale) {
    if (!has_pages()) return;
    fit_ = FitMode::None;
    scale_ = clamp_scale(scale, *sizes_);
    relayout();
}

void PageView::set_zoom_percent(double percent) {
    if (!has_pages()) return;
    zoom(percent / 100 * ACTUAL_SIZE_SCALE / scale_);
}

void PageView::set_zoom(FitMode fit, double scale) {
    if (!has_pages()) return;
    if (fit == FitMode::None) {
        set_scale(scale);
        return;
    }
    fit_ = fit;
    relayout();
}

void PageView::set_night(bool night) {
    if (night == night_) return;
    night_ = night;
    // The bitmaps held turn at once, so that nothing flashes; tiles and
    // drawings under way are drawn again the new way.
    ++generation_;
    clear_tiles();
    for (auto& [page, pixmap] : whole_) {
        QImage image = pixmap.toImage();
        invert_lightness(image);
        QPixmap turned = QPixmap::fromImage(image);
        turned.setDevicePixelRatio(pixmap.devicePixelRatio());
        auto items = page_items_.find(page);
        if (items != page_items_.end()) items->second.whole->setPixmap(turned);
        pixmap = turned;
    }
    schedule_render();
}

// --- moving the view ---

void PageView::scroll_units(double units) {
    vbar()->setValue(vbar()->value() +
                     static_cast<int>(std::lround(units * canvas_->view_height() / 10.0)));
}

void PageView::scroll_pages(int pages) {
    vbar()->setValue(vbar()->value() +
                     static_cast<int>(std::lround(pages * canvas_->view_height() * 0.9)));
}

void PageView::scroll_to_top() {
    vbar()->setValue(vbar()->minimum());
}

void PageView::scroll_to_end() {
    vbar()->setValue(vbar()->maximum());
}

void PageView::pan_by(int dx, int dy) {
    hbar()->setValue(hbar()->value() + dx);
    vbar()->setValue(vbar()->value() + dy);
}

void PageView::go_to_page(int index, std::optional<QPointF> at) {
    if (!has_pages() || index < 0 || index >= static_cast<int>(layout_.size())) return;
    const PageRect& r = layout_[index];
    if (!at) {
        vbar()->setValue(r.y - GAP);
        return;
    }
    vbar()->setValue(static_cast<int>(std::lround(r.y + at->y() * scale_)));
    // Sideways only when the point would be out of view.
    const double x = r.x + at->x() * scale_;
    if (x < canvas_->view_left() || x > canvas_->view_left() + canvas_->view_width())
        hbar()->setValue(static_cast<int>(std::lround(x - GAP)));
}

void PageView::centre_on(int index, const QRectF& area) {
    if (!has_pages() || index < 0 || index >= static_cast<int>(layout_.size())) return;
    const PageRect& r = layout_[index];
    const QPointF middle(r.x + area.center().x() * scale_, r.y + area.center().y() * scale_);
    hbar()->setValue(static_cast<int>(std::lround(middle.x() - canvas_->view_width() / 2.0)));
    vbar()->setValue(static_cast<int>(std::lround(middle.y() - canvas_->view_height() / 2.0)));
}

void PageView::on_wheel(QPoint angle, QPoint pixels, Qt::KeyboardModifiers modifiers,
                        QPointF view_pos) {
    if (modifiers & Qt::ControlModifier) {
        // In proportion: a touchpad's small steps zoom a little each.
        const double notches = (angle.y() != 0 ? angle.y() : angle.x()) / WHEEL_NOTCH;
        if (notches != 0) zoom_at(std::pow(ZOOM_PER_NOTCH, notches), view_pos);
        return;
    }
    QPointF by;
    if (!pixels.isNull()) {
        by = QPointF(pixels);
    } else {
        by = QPointF(angle.x() / WHEEL_NOTCH * UNITS_PER_NOTCH * canvas_->view_width() / 10.0,
                     angle.y() / WHEEL_NOTCH * UNITS_PER_NOTCH * canvas_->view_height() / 10.0);
    }
    // Shift turns an up-and-down wheel sideways.
    if ((modifiers & Qt::ShiftModifier) && by.x() == 0) {
        by = QPointF(angle.y() / WHEEL_NOTCH * UNITS_PER_NOTCH * canvas_->view_width() / 10.0, 0);
        if (!pixels.isNull()) by = QPointF(pixels.y(), 0);
    }
    hbar()->setValue(hbar()->value() - static_cast<int>(std::lround(by.x())));
    vbar()->setValue(vbar()->value() - static_cast<int>(std::lround(by.y())));
}

void PageView::take_drawing_within(std::chrono::milliseconds limit) {
    if (worker_.wait_for_drawing(limit)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void PageView::on_resize(int width) {
    emit canvas_resized();
    apply_scroll_steps();
    if (!renderer_) {
        // The message stays centred in the view.
        if (!message_.headline.isEmpty()) {
            const Message shown = message_;
            show_message(shown.headline, shown.detail, shown.list_title, shown.lines);
        }
        return;
    }
    const bool height_counts = fit_ == FitMode::Page && canvas_->view_height() != last_height_;
    if (std::abs(width - last_width_) > 2 || height_counts) {
        relayout();
    } else {
        place_page_items();
        schedule_render();
    }
}

void PageView::on_scrolled() {
    place_page_items();
    if (!layout_.empty()) emit page_changed(current_page(), static_cast<int>(layout_.size()));
    schedule_render();
}

void PageView::apply_scroll_steps() {
    vbar()->setSingleStep(
        std::max(1, static_cast<int>(std::lround(canvas_->view_height() / 10.0))));
    vbar()->setPageStep(std::max(1, static_cast<int>(std::lround(canvas_->view_height() * 0.9))));
    hbar()->setSingleStep(std::max(1, static_cast<int>(std::lround(canvas_->view_width() / 10.0))));
    hbar()->setPageStep(std::max(1, static_cast<int>(std::lround(canvas_->view_width() * 0.9))));
}

// --- what it shows ---

std::optional<PagePoint> PageView::page_at(QPointF at) const {
    // Pages stand in ascending order: none before the first one reaching
    // down to the point can hold it.
    const auto from = std::partition_point(
        layout_.begin(), layout_.end(), [&](const PageRect& p) { return p.y + p.height < at.y(); });
    for (size_t i = static_cast<size_t>(from - layout_.begin());
         i < layout_.size() && layout_[i].y <= at.y(); ++i) {
        const PageRect& r = layout_[i];
        if (at.x() >= r.x && at.x() <= r.x + r.width && at.y() >= r.y && at.y() <= r.y + r.height)
            return PagePoint{static_cast<int>(i), (at.x() - r.x) / scale_, (at.y() - r.y) / scale_};
    }
    return std::nullopt;
}

std::pair<int, int> PageView::visible_range() const {
    return lumbrel::visible_range(layout_, canvas_->view_top(), canvas_->view_height());
}

int PageView::current_page() const {
    return lumbrel::current_page(layout_, canvas_->view_top(), canvas_->view_height());
}

std::vector<std::pair<int, QRect>> PageView::tiles() const {
    std::vector<std::pair<int, QRect>> held;
    for (const auto& [key, tile] : tiles_) {
        const QPixmap pixmap = tile.item->pixmap();
        held.emplace_back(std::get<0>(key),
                          QRect(QPoint(std::get<1>(key), std::get<2>(key)), pixmap.size()));
    }
    return held;
}

// --- drawing ---

void PageView::schedule_render() {
    timers_->cancel(render_job_);
    render_job_ = timers_->schedule(RENDER_DELAY_MS, [this] {
        render_job_ = 0;
        request_renders();
    });
}

void PageView::render_now() {
    timers_->cancel(render_job_);
    render_job_ = 0;
    request_renders();
}

// Asks the worker for what the view lacks, most needed first: the tiles in
// view, the whole bitmaps of the pages in view, then those of the page on
// either side. Bitmaps of pages further away are let go.
void PageView::request_renders() {
    // Before the window first shows, the canvas has no real size yet; its
    // first size change lays out and asks again.
    if (!has_pages() || !canvas_->isVisible()) return;
    const auto [first_seen, last_seen] = visible_range();
    const auto [first, last] =
        wanted_range({first_seen, last_seen}, static_cast<int>(layout_.size()));
    for (auto it = whole_.begin(); it != whole_.end();) {
        if (it->first < first || it->first > last) {
            auto items = page_items_.find(it->first);
            if (items != page_items_.end()) items->second.whole->setPixmap(QPixmap());
            it = whole_.erase(it);
        } else {
            ++it;
        }
    }
    trim_tiles();
    const double ratio = pixel_ratio();
    const QRectF view = view_rect();
    std::deque<RenderRequest> wanted;
    // A page that failed waits for its Retry: asking again at once would
    // only meet the same crash or hang.
    for (int i = first_seen; i <= last_seen; ++i) {
        if (failed_.count(i)) continue;
        const QSize pixels = page_pixels(layout_[i], ratio);
        if (!drawn_in_tiles(pixels)) continue;
        for (const QRect& part : tiles_in_view(layout_[i], view, ratio))
            if (!tiles_.count({i, part.x(), part.y()}))
                wanted.push_back({i, pixels, part, generation_, night_});
    }
    auto want_whole = [&](int i) {
        if (failed_.count(i)) return;
        const QSize size = whole_page_size(page_pixels(layout_[i], ratio));
        auto held = whole_.find(i);
        if (held == whole_.end() || held->second.size() != size)
            wanted.push_back({i, size, QRect(), generation_, night_});
    };
    for (int i = first_seen; i <= last_seen; ++i) want_whole(i);
    for (int i = first; i <= last; ++i)
        if (i < first_seen || i > last_seen) want_whole(i);
    worker_.replace_queue(std::move(wanted));
}

void PageView::take_rendered(const RenderRequest& request, QImage image) {
    // A drawing for places the pages no longer have is dropped unseen.
    if (request.generation != generation_) return;
    if (request.page < 0 || request.page >= static_cast<int>(layout_.size())) return;
    if (image.isNull()) {
        if (!failed_.insert(request.page).second) return;
        auto items = page_items_.find(request.page);
        if (items != page_items_.end()) show_failure(request.page, items->second);
        return;
    }
    // Taken over, not copied: a page's bitmap is megabytes.
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    if (request.part.isEmpty()) {
        const auto [first, last] = wanted_range(visible_range(), static_cast<int>(layout_.size()));
        if (request.page < first || request.page > last) return;  // scrolled away meanwhile
        whole_[request.page] = std::move(pixmap);
        place_whole(request.page);
        return;
    }
    const TileKey key{request.page, request.part.x(), request.part.y()};
    if (tiles_.count(key)) return;
    const double ratio = pixel_ratio();
    pixmap.setDevicePixelRatio(ratio);
    auto* item = canvas_->scene()->addPixmap(pixmap);
    item->setZValue(TILE_Z);
    const PageRect& r = layout_[request.page];
    item->setPos(r.x + request.part.x() / ratio, r.y + request.part.y() / ratio);
    tiles_[key] = Tile{item, ++use_clock_};
    trim_tiles();
}

// Logical size = the page's size on the canvas, whatever the bitmap's
// resolution (the screen's scale, an earlier zoom, or a shrunk stand-in).
void PageView::place_whole(int page) {
    const auto held = whole_.find(page);
    if (held == whole_.end() || page < 0 || page >= static_cast<int>(layout_.size())) return;
    QPixmap& pixmap = held->second;
    const double ratio = static_cast<double>(pixmap.width()) / layout_[page].width;
    auto items = page_items_.find(page);
    if (pixmap.devicePixelRatio() != ratio) {
        // A bitmap held twice is copied whole to change its ratio: the
        // canvas lets go of it first, so that a zoom step costs no copies.
        if (items != page_items_.end()) items->second.whole->setPixmap(QPixmap());
        pixmap.setDevicePixelRatio(ratio);
    }
    if (items != page_items_.end()) items->second.whole->setPixmap(pixmap);
}

// Tiles out of view go, oldest first, once the held tiles pass the budget;
// those of pages far from the view go at once.
void PageView::trim_tiles() {
    const auto [first, last] = wanted_range(visible_range(), static_cast<int>(layout_.size()));
    const QRectF view = view_rect();
    long long bytes = 0;
    std::vector<std::pair<quint64, TileKey>> out_of_view;
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        const int page = std::get<0>(it->first);
        if (page < first || page > last) {
            delete it->second.item;
            it = tiles_.erase(it);
            continue;
        }
        bytes += bytes_of(it->second.item->pixmap());
        if (it->second.item->sceneBoundingRect().intersects(view))
            it->second.used = ++use_clock_;
        else
            out_of_view.emplace_back(it->second.used, it->first);
        ++it;
    }
    std::sort(out_of_view.begin(), out_of_view.end());
    for (const auto& [used, key] : out_of_view) {
        if (bytes <= TILE_CACHE_BYTES) break;
        auto it = tiles_.find(key);
        bytes -= bytes_of(it->second.item->pixmap());
        delete it->second.item;
        tiles_.erase(it);
    }
}

}  // namespace lumbrel

#include "view/thumbnail_panel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/constants.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// A short wait after a scroll or a resize, so that a fling of the wheel
// draws only where it comes to rest.
constexpr int DRAWING_DELAY_MS = 40;
// While the page view draws, the panel looks again this often: its last
// drawing may end without a word (a drawing it no longer wanted).
constexpr int VIEW_WATCH_MS = 120;

const QColor PANEL_BG(0xEF, 0xEB, 0xE4);
const QColor HOVER_BG(0xE3, 0xDD, 0xD2);
const QColor SHEET_EDGE(0xB9, 0xB4, 0xAB);
const QColor SHADOW(0, 0, 0, 28);
const QColor FAILED_MARK(0x9A, 0x6B, 0x2E);

QColor theme(const char* colour) {
    return QColor(QString::fromLatin1(colour));
}

// The thumbnails' own way to the engine the page view draws with. The
// engine takes "this drawing is unwanted" as "end the drawing under way",
// whoever asked for it: that may be one of the page view's, so the
// thumbnails' worker never says so, and each thumbnail it starts is drawn
// to the end.
class ThumbnailRenderer final : public PageRenderer {
  public:
    explicit ThumbnailRenderer(std::shared_ptr<const PageRenderer> engine)
        : engine_(std::move(engine)) {}
    QImage render_part(int page, QSize page_pixels, QRect part) const override {
        return engine_->render_part(page, page_pixels, part);
    }
    void drawing_unwanted() const override {}

  private:
    std::shared_ptr<const PageRenderer> engine_;
};

std::shared_ptr<const std::vector<QSizeF>> no_pages() {
    static const auto none = std::make_shared<const std::vector<QSizeF>>();
    return none;
}

long long bytes_of(const QPixmap& pixmap) {
    return static_cast<long long>(pixmap.width()) * pixmap.height() * 4;
}

// The column is centred when the viewport is wider than it was laid out
// for (no scroll bar beside it).
int column_offset(const QWidget* viewport, const ThumbnailLayout& layout) {
    return std::max(0, (viewport->width() - layout.width) / 2);
}

}  // namespace

ThumbnailPanel::ThumbnailPanel(PageView* pages, QWidget* parent)
    : QAbstractScrollArea(parent),
      pages_(pages),
      sizes_(no_pages()),
      next_drawing_(new QTimer(this)),
      view_watch_(new QTimer(this)),
      worker_(this, [this](const RenderRequest& request, const QImage& image) {
          take_drawn(request, image);
      }) {
    setObjectName(QStringLiteral("thumbnail_panel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The keys stay with the page view: a click here only picks a page.
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(THUMB_MIN_WIDTH + 2 * THUMB_SIDE);
    setFont(QFont(QString::fromLatin1(UI_FONT), 9));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, PANEL_BG);
    colours.setColor(QPalette::Window, PANEL_BG);
    setPalette(colours);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(true);
    next_drawing_->setSingleShot(true);
    next_drawing_->setInterval(DRAWING_DELAY_MS);
    connect(next_drawing_, &QTimer::timeout, this, [this] { draw_next(); });
    view_watch_->setInterval(VIEW_WATCH_MS);
    connect(view_watch_, &QTimer::timeout, this, [this] { draw_next(); });
    connect(pages_, &PageView::all_drawn, this, [this] { schedule_drawing(); });
    // A drawing that comes back empty while the page view moves may have
    // been ended for the view's sake rather than failed.
    connect(pages_, &PageView::page_changed, this, [this] { ++view_moves_; });
    connect(pages_, &PageView::laid_out, this, [this] { ++view_moves_; });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!scrolling_myself_) reader_scrolled_.start();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this,
            [this] { reader_scrolled_.start(); });
    lay_out();
}

ThumbnailPanel::~ThumbnailPanel() = default;

void ThumbnailPanel::set_document(std::shared_ptr<const PageRenderer> renderer,
                                  std::shared_ptr<const std::vector<QSizeF>> sizes) {
    ++generation_;
    renderer_ = renderer ? std::make_shared<ThumbnailRenderer>(std::move(renderer)) : nullptr;
    worker_.set_renderer(renderer_);
    sizes_ = sizes ? std::move(sizes) : no_pages();
    layout_ = ThumbnailLayout{};
    label_of_ = nullptr;
    held_.clear();
    failed_.clear();
    empty_tries_.clear();
    asked_.reset();
    current_ = -1;
    hovered_ = -1;
    pressed_ = -1;
    reader_scrolled_.invalidate();
    lay_out();
    set_scroll(0);
    viewport()->update();
    schedule_drawing();
}

void ThumbnailPanel::set_labels(std::function<QString(int)> label_of) {
    label_of_ = std::move(label_of);
    viewport()->update();
}

void ThumbnailPanel::set_current(int page) {
    if (page < -1 || page >= page_count()) page = -1;
    if (page == current_) return;
    current_ = page;
    follow_current();
    viewport()->update();
}

QString ThumbnailPanel::label_text(int page) const {
    const QString label = label_of_ ? label_of_(page) : QString();
    return label.isEmpty() ? QString::number(page + 1) : label;
}

std::pair<int, int> ThumbnailPanel::pages_in_view() const {
    return thumbnails_in_view(layout_, verticalScrollBar()->value(), viewport()->height());
}

QRect ThumbnailPanel::thumbnail_rect(int page) const {
    if (page < 0 || page >= static_cast<int>(layout_.items.size())) return QRect();
    return layout_.items[page].page.translated(column_offset(viewport(), layout_),
                                               -verticalScrollBar()->value());
}

std::vector<int> ThumbnailPanel::drawn_pages() const {
    std::vector<int> pages;
    pages.reserve(held_.size());
    for (const auto& [page, held] : held_) pages.push_back(page);
    return pages;
}

QPixmap ThumbnailPanel::thumbnail(int page) const {
    auto held = held_.find(page);
    return held == held_.end() ? QPixmap() : held->second.pixmap;
}

bool ThumbnailPanel::drawing_done() const {
    if (!renderer_ || !isVisible()) return true;
    if (asked_ && worker_.pending() > 0) return false;
    const auto [first, last] = pages_in_view();
    for (int i = first; i <= last; ++i) {
        if (failed_.count(i)) continue;
        auto held = held_.find(i);
        if (held == held_.end() || held->second.pixmap.size() != wanted_pixels(i)) return false;
    }
    return true;
}

// --- layout and scrolling ---

// The column is laid out as if the scroll bar showed, whether it does or
// not: it never changes the thumbnails' size by coming and going. A hidden
// panel waits until it shows: a reader who never opens it never pays for
// the column of a long document.
void ThumbnailPanel::lay_out() {
    if (!isVisible()) {
        needs_layout_ = true;
        return;
    }
    needs_layout_ = false;
    QScrollBar* bar = verticalScrollBar();
    const int width = std::max(
        1, contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
    // The slot at the view's top keeps its place, in proportion.
    const int old_top = bar->value();
    const auto [kept, unused] = thumbnails_in_view(layout_, old_top, 1);
    const bool keep = kept < static_cast<int>(layout_.items.size());
    double into = 0;
    if (keep)
        into = static_cast<double>(old_top - layout_.items[kept].top) /
               std::max(1, layout_.items[kept].height);
    label_height_ = fontMetrics().height();
    layout_ = layout_thumbnails(*sizes_, width, label_height_);
    scrolling_myself_ = true;
    bar->setRange(0, std::max(0, layout_.height - viewport()->height()));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(8, 3 * label_height_));
    if (keep && kept < static_cast<int>(layout_.items.size())) {
        const ThumbnailSlot& slot = layout_.items[kept];
        bar->setValue(slot.top + static_cast<int>(into * slot.height));
    }
    scrolling_myself_ = false;
    follow_current();
    viewport()->update();
}

void ThumbnailPanel::set_scroll(int top) {
    scrolling_myself_ = true;
    verticalScrollBar()->setValue(top);
    scrolling_myself_ = false;
}

bool ThumbnailPanel::reader_is_scrolling() const {
    return verticalScrollBar()->isSliderDown() ||
           (reader_scrolled_.isValid() && reader_scrolled_.elapsed() < THUMBNAIL_FOLLOW_PAUSE_MS);
}

// The current page's thumbnail comes into view, the least way, unless the
// reader has just put the panel where they want it.
void ThumbnailPanel::follow_current() {
    if (current_ < 0 || reader_is_scrolling()) return;
    const std::optional<int> top =
        scroll_to_show(layout_, current_, verticalScrollBar()->value(), viewport()->height());
    if (top) set_scroll(*top);
}

int ThumbnailPanel::page_under(QPoint viewport_pos) const {
    return thumbnail_at(layout_, QPoint(viewport_pos.x() - column_offset(viewport(), layout_),
                                        viewport_pos.y() + verticalScrollBar()->value()));
}

void ThumbnailPanel::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    lay_out();
    schedule_drawing();
}

void ThumbnailPanel::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    lay_out();
    schedule_drawing();
}

void ThumbnailPanel::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) lay_out();
}

void ThumbnailPanel::scrollContentsBy(int, int) {
    viewport()->update();
    schedule_drawing();
}

// --- the mouse ---

void ThumbnailPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = page_under(event->position().toPoint());
    event->accept();
}

// A click is a press and a release on the same thumbnail.
void ThumbnailPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int page = page_under(event->position().toPoint());
    const bool click = page >= 0 && page == pressed_;
    pressed_ = -1;
    event->accept();
    if (click) emit page_chosen(page);
}

void ThumbnailPanel::mouseMoveEvent(QMouseEvent* event) {
    const int page = page_under(event->position().toPoint());
    if (page == hovered_) return;
    hovered_ = page;
    viewport()->setCursor(page >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

bool ThumbnailPanel::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave && hovered_ >= 0) {
        hovered_ = -1;
        viewport()->update();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int page = page_under(help->pos());
        if (page < 0) {
            QToolTip::hideText();
            return true;
        }
        const QString number = QString::number(page + 1);
        const QString label = label_text(page);
        QString tip = QStringLiteral("Page %1 of %2").arg(number).arg(page_count());
        if (label != number) tip += QStringLiteral(" (%1)").arg(label);
        if (failed_.count(page)) tip += QStringLiteral("\nThis page could not be drawn.");
        QToolTip::showText(help->globalPos(), tip, viewport(), thumbnail_rect(page));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// --- drawing ---

QSize ThumbnailPanel::wanted_pixels(int page) const {
    return thumbnail_pixels(layout_.items[page].page, devicePixelRatioF());
}

void ThumbnailPanel::schedule_drawing() {
    if (renderer_) next_drawing_->start();
}

// One thumbnail at a time, and only while the page view has nothing left
// to draw: the engine draws one page at a time for both, and the reader
// waits for the page view's pages, not for these. The current page's
// thumbnail goes first, then the others in view from the top.
void ThumbnailPanel::draw_next() {
    if (!renderer_ || !isVisible() || needs_layout_ || layout_.items.empty()) {
        view_watch_->stop();
        return;
    }
    if (asked_) {
        if (worker_.pending() > 0) return;  // on its way: its arrival asks for the next
        asked_.reset();                     // it never came: ask again
    }
    const auto [first, last] = pages_in_view();
    auto lacking = [this](int page) {
        if (failed_.count(page)) return false;
        auto held = held_.find(page);
        return held == held_.end() || held->second.pixmap.size() != wanted_pixels(page);
    };
    std::optional<int> next;
    if (current_ >= first && current_ <= last && lacking(current_)) next = current_;
    for (int i = first; !next && i <= last; ++i)
        if (lacking(i)) next = i;
    if (!next) {
        view_watch_->stop();
        return;
    }
    if (!pages_->render_idle()) {
        // all_drawn asks again; the watch in case it never comes.
        if (!view_watch_->isActive()) view_watch_->start();
        return;
    }
    view_watch_->stop();
    const RenderRequest request{*next, wanted_pixels(*next), QRect(), generation_};
    asked_ = request;
    view_moves_when_asked_ = view_moves_;
    worker_.replace_queue({request});
}

void ThumbnailPanel::take_drawn(const RenderRequest& request, const QImage& image) {
    if (request.generation != generation_) return;  // of a document no longer shown
    if (asked_ && *asked_ == request) asked_.reset();
    const int page = request.page;
    if (page < 0 || page >= page_count()) {
        draw_next();
        return;
    }
    if (image.isNull()) {
        // The page view's own drawing may have ended this one: only a page
        // that comes back empty while the view rests, or time and again,
        // counts as one the engine cannot draw.
        const bool view_busy = !pages_->render_idle() || view_moves_ != view_moves_when_asked_;
        if (!view_busy || ++empty_tries_[page] >= THUMBNAIL_TRIES) {
            failed_.insert(page);
            empty_tries_.erase(page);
        }
    } else {
        held_[page] = Held{QPixmap::fromImage(image), ++use_clock_};
        empty_tries_.erase(page);
        trim_cache();
    }
    viewport()->update();
    draw_next();
}

// Past the budget, the thumbnails out of view go, least recently shown
// first.
void ThumbnailPanel::trim_cache() {
    long long bytes = 0;
    for (const auto& [page, held] : held_) bytes += bytes_of(held.pixmap);
    if (static_cast<int>(held_.size()) <= THUMBNAIL_CACHE_COUNT && bytes <= THUMBNAIL_CACHE_BYTES)
        return;
    const auto [first, last] = pages_in_view();
    std::vector<std::pair<quint64, int>> out_of_view;
    for (const auto& [page, held] : held_)
        if (page < first || page > last) out_of_view.emplace_back(held.used, page);
    std::sort(out_of_view.begin(), out_of_view.end());
    for (const auto& [used, page] : out_of_view) {
        if (static_cast<int>(held_.size()) <= THUMBNAIL_CACHE_COUNT &&
            bytes <= THUMBNAIL_CACHE_BYTES)
            break;
        auto it = held_.find(page);
        bytes -= bytes_of(it->second.pixmap);
        held_.erase(it);
    }
}

// --- painting ---

void ThumbnailPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), PANEL_BG);
    const int top = verticalScrollBar()->value();
    const auto [first, last] =
        thumbnails_in_view(layout_, top + event->rect().top(), event->rect().height());
    painter.translate(column_offset(viewport(), layout_), -top);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = first; i <= last; ++i) paint_slot(painter, i);
}

void ThumbnailPanel::paint_slot(QPainter& painter, int page) {
    const ThumbnailSlot& slot = layout_.items[page];
    const QRect sheet = slot.page;
    const bool current = page == current_;
    if (page == hovered_ && !current) {
        QPainterPath box;
        box.addRoundedRect(QRectF(slot.label.left(), sheet.top() - 6, slot.label.width(),
                                  slot.label.bottom() + 3 - (sheet.top() - 6)),
                           5, 5);
        painter.fillPath(box, HOVER_BG);
    }
    // The sheet: a faint shadow, white paper with a thin edge, and the
    // thumbnail once drawn.
    painter.fillRect(sheet.translated(1, 2), SHADOW);
    painter.fillRect(sheet, Qt::white);
    auto held = held_.find(page);
    if (held != held_.end()) {
        painter.drawPixmap(sheet, held->second.pixmap);
        held->second.used = ++use_clock_;
    }
    painter.setPen(QPen(SHEET_EDGE, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
    if (failed_.count(page)) {
        // A small "!" in a ring: the engine could not draw this page.
        const int d = std::clamp(std::min(sheet.width(), sheet.height()) / 3, 6, 18);
        const QRectF ring(sheet.center().x() - d / 2.0, sheet.center().y() - d / 2.0, d, d);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(FAILED_MARK, 1.5));
        painter.drawEllipse(ring);
        QFont mark = font();
        mark.setBold(true);
        mark.setPixelSize(std::max(5, d * 2 / 3));
        painter.setFont(mark);
        painter.drawText(ring, Qt::AlignCenter, QStringLiteral("!"));
        painter.restore();
    }
    const QString label =
        painter.fontMetrics().elidedText(label_text(page), Qt::ElideRight, slot.label.width());
    if (current) {
        // The page being read: a frame round it, and its label on a tab.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme(TAN), 3));
        painter.drawRoundedRect(QRectF(sheet).adjusted(-3.5, -3.5, 3.5, 3.5), 2, 2);
        const int text_width = painter.fontMetrics().horizontalAdvance(label);
        const int pill_width =
            std::min(slot.label.width(), std::max(text_width + 14, 2 * slot.label.height()));
        const QRectF pill(slot.label.center().x() + 1 - pill_width / 2.0, slot.label.top(),
                          pill_width, slot.label.height());
        QPainterPath tab;
        tab.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.fillPath(tab, theme(TAN));
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, label);
        painter.restore();
        return;
    }
    painter.setPen(theme(STATUS_FG));
    painter.drawText(slot.label, Qt::AlignHCenter | Qt::AlignVCenter, label);
}

}  // namespace lumbrel

/*
 * Runs the find bar. Each edit restarts a TextSearch from near the page in view. Each page the
 * search delivers goes into a FindResults store, and a page that makes a hit current brings that
 * hit into view. A hit whose page was only counted, without boxes, first sends the view to its
 * page, and awaiting_place_of_ holds that page until its placed hits arrive. Marks are redrawn as
 * translucent rectangles on the canvas scene for hits on pages near the visible range. The store
 * is the document session's when one is given, otherwise the bar's own.
 */
#include "find/find_bar.h"

#include <QEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/constants.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr double HIT_Z = -0.5;  // over the page's bitmaps, under the mark-ups
// Both colours are translucent, the current one more opaque, so hits tint the page rather than
// hide it.
const QColor HIT_COLOUR(255, 213, 0, 90);
const QColor CURRENT_COLOUR(255, 136, 0, 150);

// Return and Shift+Return step through the hits, Escape closes the bar;
// the window's own Escape never sees it.
class FieldKeys : public QObject {
  public:
    explicit FieldKeys(FindBar* bar) : QObject(bar), bar_(bar) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Accepting the override makes Qt deliver Escape to the field as a KeyPress instead of
        // firing a shortcut; the branch below turns that press into close_bar.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (key->modifiers() & Qt::ShiftModifier)
                    bar_->find_previous();
                else
                    bar_->find_next();
                // Returning true consumes the key, so the line edit does not handle Return itself.
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                bar_->close_bar();
                return true;
            }
        }
        // Any other key reaches the field unchanged.
        return QObject::eventFilter(watched, event);
    }

  private:
    FindBar* bar_;
};

}  // namespace

FindBar::FindBar(PageView* view, QWidget* parent)
    : QFrame(parent),
      view_(view),
      search_(
          this,
          [this](int page, const std::vector<SearchHit>& hits, PageRead read) {
              // Unread pages feed the note in the count label; a Counted page came without boxes,
              // so it is taken as not placed.
              if (read == PageRead::Unread) ++unread_pages_;
              take_page(page, hits, read != PageRead::Counted);
          },
          [this] {
              // Called when the search finishes: the trailing ellipsis and "Searching…" leave the
              // label.
              searching_ = false;
              update_count();
          }) {
    setObjectName(QStringLiteral("find_bar"));
    setStyleSheet(QStringLiteral("#find_bar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(QString::fromLatin1(CREAM), QString::fromLatin1(CREAM_EDGE)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->addWidget(new QLabel(QStringLiteral("Find:"), this));
    field_ = new QLineEdit(this);
    field_->setClearButtonEnabled(true);
    field_->setMinimumWidth(220);
    // The filter is parented to the bar, so it lives exactly as long as the bar.
    field_->installEventFilter(new FieldKeys(this));
    row->addWidget(field_);
    auto* previous = new QPushButton(QStringLiteral("Previous"), this);
    auto* next = new QPushButton(QStringLiteral("Next"), this);
    previous->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    next->setToolTip(QStringLiteral("Next match (F3)"));
    row->addWidget(previous);
    row->addWidget(next);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("find_count"));
    row->addWidget(count_);
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    row->addWidget(close);
    // Every edit restarts, clearing included, which stops the search and empties the results.
    connect(field_, &QLineEdit::textChanged, this, [this] { restart(); });
    connect(previous, &QPushButton::clicked, this, [this] { find_previous(); });
    connect(next, &QPushButton::clicked, this, [this] { find_next(); });
    connect(close, &QPushButton::clicked, this, [this] { close_bar(); });
    // Marks are in canvas coordinates built from the layout and scale, so they must be rebuilt
    // when either changes.
    connect(view_, &PageView::laid_out, this, [this] { draw_marks(); });
    connect(view_, &PageView::page_changed, this, [this] { draw_marks(); });
    // Starts hidden, and restart searches only while visible, so open is what starts a search.
    hide();
}

FindBar::~FindBar() {
    clear_marks();
}

void FindBar::set_document(std::shared_ptr<const PageText> text, int pages, FindResults* results) {
    // restart below clears whichever store is chosen, so a session's earlier results are emptied
    // here too.
    results_ = results ? results : &own_results_;
    text_ = std::move(text);
    pages_ = pages;
    restart();
}

void FindBar::open() {
    show();
    field_->setFocus();
    field_->selectAll();
    // Restarts only when there is text but nothing kept, as after close_bar cleared the results;
    // kept results are left as they are.
    if (results_->empty() && !field_->text().isEmpty()) restart();
}

void FindBar::close_bar() {
    search_.stop();
    searching_ = false;
    results_->clear();
    clear_marks();
    hide();
    // Focus returns to the canvas so keys reach the view again.
    view_->canvas()->setFocus();
}

// Typing again starts a new search from the page in view.
void FindBar::restart() {
    search_.stop();
    awaiting_place_of_.reset();
    // For example, current_page() 5 gives start page 4; 0 is the floor.
    const int start_page = std::max(0, view_->current_page() - 1);
    results_->clear(start_page);
    clear_marks();
    unread_pages_ = 0;
    const QString needle = field_->text();
    // Searching needs a document, at least one page, a non-empty needle and a visible bar;
    // otherwise the label says nothing is being searched.
    searching_ = text_ && pages_ > 0 && !needle.isEmpty() && isVisible();
    if (searching_) search_.start(text_, pages_, needle, start_page);
    update_count();
}

void FindBar::take_page(int page, const std::vector<SearchHit>& hits, bool placed) {
    // The first hit found (at or after the page in view) is brought into
    // view; so is the current hit once its page is placed, if the view
    // went to its page for it.
    if (results_->take_page(page, hits, placed)) {
        show_current();
    } else if (placed && awaiting_place_of_ == page) {
        awaiting_place_of_.reset();
        show_current();
    }
    update_count();
    draw_marks();
}

void FindBar::find_next() {
    step(1);
}
void FindBar::find_previous() {
    step(-1);
}

void FindBar::step(int by) {
    // F3 on a hidden bar opens it first, which may restart the search; step then returns false
    // while nothing is found.
    if (!isVisible()) open();
    if (!results_->step(by)) return;
    show_current();
    update_count();
    draw_marks();
}

void FindBar::show_current() {
    const std::optional<SearchHit> hit = results_->current_hit();
    if (!hit) return;
    // A hit counted but not placed yet: its page now, the hit itself once
    // its page is placed.
    if (!results_->placed(hit->page)) {
        awaiting_place_of_ = hit->page;
        view_->go_to_page(hit->page);
        return;
    }
    awaiting_place_of_.reset();
    if (hit->boxes.empty()) return;
    // The union of all boxes: a hit split over two lines gives one rectangle spanning both,
    // centred as a whole.
    QRectF area = hit->boxes.front();
    for (const QRectF& box : hit->boxes) area |= box;
    view_->centre_on(hit->page, area);
}

int FindBar::hit_count() const {
    return results_->count();
}

std::optional<SearchHit> FindBar::current_hit() const {
    return results_->current_hit();
}

QString FindBar::count_text() const {
    return count_->text();
}

void FindBar::update_count() {
    const int total = hit_count();
    QString text;
    if (field_->text().isEmpty())
        text.clear();
    else if (total == 0)
        text = searching_ ? QStringLiteral("Searching\u2026") : QStringLiteral("No matches");
    else
        text = QStringLiteral("%1 of %2%3")
                   .arg(results_->current().value_or(0) + 1)
                   .arg(total)
                   .arg(searching_ ? QStringLiteral("\u2026") : QString());
    // A page the engine could not read (it crashed or ran out of time on
    // it) is said, so that "No matches" is not taken for certain.
    if (!field_->text().isEmpty() && unread_pages_ > 0)
        text += unread_pages_ == 1
                    ? QStringLiteral(" (1 page could not be searched)")
                    : QStringLiteral(" (%1 pages could not be searched)").arg(unread_pages_);
    count_->setText(text);
}

void FindBar::clear_marks() {
    marks_.clear();
}

// Marks the hits on the pages near the view only: a common word can have
// thousands of hits in a long document.
void FindBar::draw_marks() {
    clear_marks();
    // Nothing to draw without hits or a layout; the old marks are already gone.
    if (results_->empty() || view_->layout().empty()) return;
    const auto [first, last] =
        wanted_range(view_->visible_range(), static_cast<int>(view_->layout().size()));
    // n counts every hit in document order, skipped pages included, so it matches the index
    // FindResults keeps for the current hit.
    int n = 0;
    const std::optional<int> current = results_->current();
    // Pages near the view whose hits are only counted are placed next.
    std::vector<int> to_place;
    // The current hit's page is queued even when outside the range, so a counted-only hit stepped
    // to still gets its boxes.
    if (const std::optional<SearchHit> hit = results_->current_hit();
        hit && !results_->placed(hit->page))
        to_place.push_back(hit->page);
    for (const auto& [page, list] : results_->by_page()) {
        // Pages past the layout are skipped as well, still advancing n.
        if (page < first || page > last || page >= static_cast<int>(view_->layout().size())) {
            n += static_cast<int>(list.size());
            continue;
        }
        if (!results_->placed(page)) to_place.push_back(page);
        const PageRect& r = view_->layout()[page];
        for (const SearchHit& hit : list) {
            const bool is_current = current && n == *current;
            for (const QRectF& box : hit.boxes) {
                // Boxes are in page points: scale() converts them to canvas units, and the page's
                // layout origin offsets them; box x 10 at scale 2 on a page at x 100 lands at 120.
                const QRectF on_canvas(r.x + box.x() * view_->scale(),
                                       r.y + box.y() * view_->scale(), box.width() * view_->scale(),
                                       box.height() * view_->scale());
                marks_.add(view_->canvas()->scene(), on_canvas,
                           is_current ? CURRENT_COLOUR : HIT_COLOUR, HIT_Z);
            }
            ++n;
        }
    }
    // take_page redraws the marks whenever one of these pages arrives.
    if (!to_place.empty()) search_.place(std::move(to_place));
}

}  // namespace lumbrel

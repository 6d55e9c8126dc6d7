/*
 * Puts the side panel (bookmarks and page thumbnails) and the page view side by side in a
 * splitter, with a find bar created on first use above them. It ties them to the status strip's
 * page counter and panel button, and to the current DocumentSession. set_session resets everything
 * for a new document, and take_outline fills the bookmarks when the session's links arrive,
 * possibly opening the panel. The panel's width, visibility and tab are read from the settings at
 * construction. keep_state writes back only what the user changed. A click on the counter turns it
 * into a typed page entry, handled by PageEntryKeys.
 */
#include "view/document_area.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/settings.h"
#include "app/status_strip.h"
#include "engine/engine_document.h"
#include "find/find_bar.h"
#include "find/text_selection.h"
#include "platform/browser.h"
#include "session/document_session.h"
#include "view/document_links.h"
#include "view/go_to_page.h"
#include "view/link_address.h"
#include "view/outline_panel.h"
#include "view/page_canvas.h"
#include "view/page_view.h"
#include "view/side_panel.h"
#include "view/thumbnail_panel.h"

namespace lumbrel {

namespace {

constexpr int SIDE_PANEL_WIDTH = 240;  // px, until the user drags it wider or narrower

// A true-or-false key as stored; none when absent or of another type.
std::optional<bool> stored_bool(const SettingsRecord& record, const std::string& key) {
    // Absent is kept apart from false, so panel_shown_ can stay unset and let the presence of
    // bookmarks decide later in take_outline.
    auto it = record.find(key);
    if (it == record.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// Return takes the page typed into the page counter; an entry that names no
// page stays, selected, for the user to type again. Escape and leaving the
// field put the counter back. Owned by the field.
class PageEntryKeys : public QObject {
  public:
    // The filter is a child of the field, so it goes with it.
    PageEntryKeys(QLineEdit* entry, DocumentArea* area) : QObject(entry), area_(area) {
        entry->installEventFilter(this);
    }

  protected:
    // The field's own last events arrive while it is being destroyed (it
    // loses the focus as it goes): `watched` is only a QObject by then, so
    // it is never taken for a field.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Accepting the override makes Escape arrive here as a key press instead of firing a
        // window shortcut bound to the same key.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* entry = qobject_cast<QLineEdit*>(watched);
            if (entry && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // When the area is gone (area_ is a QPointer), or the text names a page or is
                // empty, the field closes. A page that does not exist keeps it open with its text
                // selected.
                if (!area_ || area_->go_to_page_text(entry->text()))
                    entry->deleteLater();
                else
                    entry->selectAll();
                return true;
            }
            if (key == Qt::Key_Escape) {
                watched->deleteLater();
                return true;
            }
        }
        // Clicking elsewhere closes the field too; the event still goes on to the field.
        if (event->type() == QEvent::FocusOut) watched->deleteLater();
        return QObject::eventFilter(watched, event);
    }

  private:
    QPointer<DocumentArea> area_;
};

// A click on the page counter turns it into a field. Owned by the area.
class CounterClicks : public QObject {
  public:
    // The area's destructor removes this filter from the label first, so area_ is never used once
    // the area goes.
    explicit CounterClicks(DocumentArea* area) : QObject(area), area_(area) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Any mouse button opens the field; the press is not consumed.
        if (event->type() == QEvent::MouseButtonPress) area_->prompt_go_to_page();
        return QObject::eventFilter(watched, event);
    }

  private:
    DocumentArea* area_;
};

}  // namespace

DocumentArea::DocumentArea(PageView* view, StatusStrip* strip, SettingsStore& settings,
                           Browser* browser, QWidget* parent)
    : QWidget(parent), view_(view), strip_(strip), settings_(settings), browser_(browser) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    side_panel_ = new SidePanel(view_, splitter_);
    side_panel_->hide();
    // The view moves into the splitter as its second pane. Stretch factor 1 gives it any extra
    // width, and non-collapsible panes cannot be dragged to nothing.
    view_->setParent(splitter_);
    splitter_->addWidget(side_panel_);
    splitter_->addWidget(view_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    column_->addWidget(splitter_, 1);
    selection_ = new TextSelection(view_);
    counter_clicks_ = new CounterClicks(this);
    strip_->page_label()->installEventFilter(counter_clicks_);
    connect(outline(), &OutlinePanel::chosen, this,
            [this](const Destination& place) { go_to(place); });
    connect(thumbnails(), &ThumbnailPanel::page_chosen, this,
            [this](int page) { view_->go_to_page(page); });
    connect(side_panel_, &SidePanel::tab_chosen, this, [this](SidePanel::Tab tab) {
        panel_tab_ = tab;
        // Marked as changed so that keep_state saves only tabs the user chose.
        tab_changed_ = true;
    });
    connect(strip_->side_panel_button(), &QPushButton::clicked, this,
            [this] { toggle_side_panel(); });
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        width_changed_ = true;
        remember_panel_width();
    });
    connect(view_, &PageView::page_changed, this, [this] {
        update_page_counter();
        // The view counts pages from 1, the thumbnails from 0.
        thumbnails()->set_current(view_->current_page() - 1);
    });
    // The keys the panel had while it held the bookmarks alone are read
    // when its own are not there yet.
    const SettingsRecord& record = settings_.record();
    // Falls back from "side_panel_width" to "outline_width" to 240.
    panel_width_ = setting_int(record, "side_panel_width",
                               setting_int(record, "outline_width", SIDE_PANEL_WIDTH));
    panel_shown_ = stored_bool(record, "side_panel_shown");
    panel_tab_ = SidePanel::tab_named(setting_text(record, "side_panel_tab"));
    bookmarks_open_by_themselves_ = setting_bool(record, "outline_shown", true);
    // A parent 1100 px wide with a 240 px panel gives {240, 860}; the max keeps the view's share
    // at least 1 when the panel is wider than the parent.
    splitter_->setSizes(
        {panel_width_, std::max(1, (parent ? parent->width() : 1100) - panel_width_)});
}

DocumentArea::~DocumentArea() {
    // The strip may outlive the area: its counter must not call into it.
    if (strip_) {
        strip_->page_label()->removeEventFilter(counter_clicks_);
        strip_->side_panel_button()->disconnect(this);
    }
    // The children go after this body: none of their last signals may reach
    // an area that is half gone.
    view_->disconnect(this);
    outline()->disconnect(this);
    thumbnails()->disconnect(this);
    side_panel_->disconnect(this);
    splitter_->disconnect(this);
}

OutlinePanel* DocumentArea::outline() const {
    return side_panel_->bookmarks();
}

ThumbnailPanel* DocumentArea::thumbnails() const {
    return side_panel_->pages();
}

// A new document: nothing found, selected or read for the old one stays.
void DocumentArea::set_session(DocumentSession* session) {
    // Links of the old session must not reach take_outline once the new one is set.
    if (session_) disconnect(&session_->links(), nullptr, this, nullptr);
    session_ = session;
    delete page_entry_;
    std::shared_ptr<EngineDocument> engine = session ? session->engine() : nullptr;
    if (find_bar_) give_find_bar_document();
    selection_->set_document(engine);
    outline()->set_outline({});
    side_panel_->set_has_bookmarks(false);
    thumbnails()->set_document(engine, session ? session->shared_page_sizes() : nullptr);
    if (!session) {
        side_panel_->hide();
        sync_side_panel_button();
        strip_->page_label()->clear();
        return;
    }
    thumbnails()->set_current(view_->current_page() - 1);
    // The pages until the bookmarks are read (they may be the tab to open
    // then).
    side_panel_->show_tab(SidePanel::Tab::Pages);
    // Hidden unless the user stored "shown": with no stored choice, take_outline decides once the
    // bookmarks are known.
    side_panel_->setVisible(panel_shown_.value_or(false));
    sync_side_panel_button();
    connect(&session->links(), &DocumentLinks::arrived, this, [this] { take_outline(); });
    session->read_links_once_drawn(view_);
}

void DocumentArea::take_outline() {
    if (!session_) return;
    const DocumentLinks& links = session_->links();
    // Read as the thumbnails paint; the session and its links may go before
    // the area hears of it (the viewer goes before its window).
    thumbnails()->set_labels([links = QPointer<const DocumentLinks>(&links)](int page) {
        // An empty label once the links are gone.
        return links ? links->page_label(page) : QString();
    });
    outline()->set_outline(links.outline());
    side_panel_->set_has_bookmarks(outline()->has_entries());
    if (outline()->has_entries()) {
        // The tab the user last chose, or the bookmarks.
        side_panel_->show_tab(panel_tab_.value_or(SidePanel::Tab::Bookmarks));
        // Only when the user has never chosen: the old "outline_shown" setting, true by default,
        // opens the panel by itself.
        if (!panel_shown_) side_panel_->setVisible(bookmarks_open_by_themselves_);
    }
    sync_side_panel_button();
    if (session_->links().cut_short())
        emit status(
            QStringLiteral("Some bookmarks or links of this document were too many to read."));
}

void DocumentArea::sync_side_panel_button() {
    QPushButton* button = strip_->side_panel_button();
    button->setVisible(session_ != nullptr);
    // Checked mirrors whether the panel is visible; with no session the button is hidden.
    button->setChecked(session_ != nullptr && !side_panel_->isHidden());
}

void DocumentArea::remember_panel_width() {
    // Read only while the panel shows, since a hidden pane's splitter size is not its width;
    // value(0, ...) keeps the old width when the list is empty.
    if (!side_panel_->isHidden()) panel_width_ = splitter_->sizes().value(0, panel_width_);
}

void DocumentArea::update_page_counter() {
    QLabel* counter = strip_->page_label();
    const int count = static_cast<int>(view_->layout().size());
    if (!session_ || count == 0) {
        counter->clear();
        return;
    }
    // The session's place is zero-based: "Page 3 of 10" stores page 2.
    session_->set_place(Destination{view_->current_page() - 1, std::nullopt});
    counter->setText(QStringLiteral("Page %1 of %2").arg(view_->current_page()).arg(count));
}

FindBar* DocumentArea::find_bar() {
    if (!find_bar_) {
        find_bar_ = new FindBar(view_, this);
        // Index 0 puts the bar above the splitter.
        column_->insertWidget(0, find_bar_);
        give_find_bar_document();
    }
    return find_bar_;
}

void DocumentArea::give_find_bar_document() {
    find_bar_->set_document(session_ ? session_->engine() : nullptr,
                            session_ ? session_->page_count() : 0,
                            session_ ? &session_->find_results() : nullptr);
}

void DocumentArea::open_find() {
    if (session_) find_bar()->open();
}

void DocumentArea::find_next() {
    if (session_) find_bar()->find_next();
}

void DocumentArea::find_previous() {
    if (session_) find_bar()->find_previous();
}

void DocumentArea::prompt_go_to_page() {
    QLabel* counter = strip_->page_label();
    // Only one field at a time, and none for a document without pages.
    if (!session_ || session_->page_count() == 0 || page_entry_) return;
    auto* entry = new QLineEdit(counter->parentWidget());
    entry->setObjectName(QStringLiteral("page_entry"));
    // Laid over the counter on its parent, 2 px taller above and below, so it appears to replace
    // it.
    entry->setGeometry(counter->geometry().adjusted(0, -2, 0, 2));
    entry->setMinimumWidth(60);
    entry->setText(QString::number(view_->current_page()));
    entry->setToolTip(QStringLiteral("Type a page number or the page's label, then Return"));
    new PageEntryKeys(entry, this);
    page_entry_ = entry;
    entry->show();
    entry->raise();
    entry->setFocus();
    entry->selectAll();
}

QLineEdit* DocumentArea::page_entry() const {
    return page_entry_;
}

bool DocumentArea::go_to_page_text(const QString& typed) {
    // True closes the field: an empty entry counts as done, not as an error.
    if (!session_ || typed.trimmed().isEmpty()) return true;  // nothing typed: the counter closes
    const DocumentLinks& links = session_->links();
    const std::optional<int> page =
        page_named(typed, session_->page_count(), [&links](int i) { return links.page_label(i); });
    if (!page) {
        emit status(QStringLiteral("No page %1 in this document").arg(typed.trimmed()));
        return false;
    }
    view_->go_to_page(*page);
    return true;
}

void DocumentArea::go_to(const Destination& place) {
    view_->go_to_page(place.page, place.at);
}

void DocumentArea::toggle_side_panel() {
    if (!session_) return;
    // Taken before hiding, while the panel still has its width.
    remember_panel_width();
    const bool show = side_panel_->isHidden();
    side_panel_->setVisible(show);
    panel_shown_ = show;
    shown_changed_ = true;
    sync_side_panel_button();
}

void DocumentArea::copy_selection() {
    if (selection_->empty()) return;
    QGuiApplication::clipboard()->setText(selection_->text());
    emit status(QStringLiteral("Copied"));
}

// Files, programs and scripts never run.
void DocumentArea::follow_link(const PageLink& link) {
    if (link.go_to) {
        go_to(*link.go_to);
    } else if (const std::optional<QString> address = followed_address(link.uri)) {
        QString reason;
        if (!browser_->open_url(*address, &reason))
            emit status(QStringLiteral("Could not open %1: %2").arg(*address, reason));
    } else {
        emit status(QStringLiteral("This link is not followed: %1").arg(link.uri));
    }
}

std::optional<PageLink> DocumentArea::link_at(QPointF canvas_pos) const {
    if (!session_) return std::nullopt;
    const std::optional<PagePoint> on = view_->page_at(canvas_pos);
    return on ? session_->links().link_at(*on) : std::nullopt;
}

bool DocumentArea::start_text_selection(QPointF canvas_pos) {
    // A press without Shift clears any selection and returns false: the press does not start a
    // selection.
    if (!(view_->canvas()->press_modifiers() & Qt::ShiftModifier)) {
        selection_->clear();
        return false;
    }
    const std::optional<PagePoint> on = view_->page_at(canvas_pos);
    if (!on) return false;
    selection_->begin(*on);
    return true;
}

void DocumentArea::show_copy_menu(QPoint view_pos) {
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("copy_menu"));
    menu->addAction(QStringLiteral("Copy"), this, [this] { copy_selection(); });
    menu->popup(view_->canvas()->viewport()->mapToGlobal(view_pos));
}

void DocumentArea::hover(QPoint view_pos) {
    const std::optional<PageLink> link = link_at(view_->canvas()->mapToScene(view_pos));
    if (link) view_->canvas()->viewport()->setCursor(Qt::PointingHandCursor);
    const QString address = link ? link->uri : QString();
    // The status changes only when the hovered address changes; an empty address, off any link,
    // clears it.
    if (address == hovered_address_) return;
    hovered_address_ = address;
    emit status(address, 0);
}

void DocumentArea::note_plain_drag(QPointF canvas_pos) {
    // The hint is given at most once: selecting_hint_given_ is only ever set here.
    if (selecting_hint_given_ || !session_ || !session_->engine()) return;
    const std::optional<PagePoint> on = view_->page_at(canvas_pos);
    if (!on) return;
    // Text within a few points of the pointer counts as under it.
    constexpr double NEAR = 4;
    // Looks for text in an 8 × 8 point box centred on the pointer.
    const std::optional<TextSpan> near = session_->engine()->selection(
        on->page, QPointF(on->x - NEAR, on->y - NEAR), QPointF(on->x + NEAR, on->y + NEAR));
    if (!near || near->text.trimmed().isEmpty()) return;
    selecting_hint_given_ = true;
    emit status(QStringLiteral("Shift+drag to select text"));
}

void DocumentArea::keep_state() {
    remember_panel_width();
    SettingsRecord& record = settings_.record();
    // The width is stored when either the width or the visibility changed; visibility and tab are
    // stored only once the user set them.
    if (width_changed_ || shown_changed_) record["side_panel_width"] = panel_width_;
    if (shown_changed_ && panel_shown_) record["side_panel_shown"] = *panel_shown_;
    if (tab_changed_ && panel_tab_)
        record["side_panel_tab"] = SidePanel::tab_key(*panel_tab_).toStdString();
}

}  // namespace lumbrel

// Finding, going to a page, following links, the outline and copying text:
// the viewer's side of each.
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

#include "app/main_window.h"
#include "app/status_strip.h"
#include "app/pdfviewer.h"
#include "find/find_bar.h"
#include "find/text_selection.h"
#include "view/document_links.h"
#include "view/go_to_page.h"
#include "view/outline_panel.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// Used only when the settings have no "outline_width".
constexpr int OUTLINE_WIDTH = 240;  // px, until the user drags it wider or narrower

// Return takes the page typed into the page counter; Escape and leaving
// the field put the counter back.
class PageEntryKeys : public QObject {
public:
    // Parented to the field, so the filter is deleted along with it.
    PageEntryKeys(QLineEdit* entry, PdfViewer* viewer) : QObject(entry), viewer_(viewer) {
        entry->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* entry = static_cast<QLineEdit*>(watched);
        // Escape is accepted as a shortcut override so that it reaches the field as a key press,
        // and not a shortcut of the window.
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The text is read first; deleteLater only deletes the field once control returns
                // to the event loop, so the field is still valid for the rest of this call.
                const QString typed = entry->text();
                entry->deleteLater();
                viewer_->go_to_page_text(typed);
                return true;
            }
            if (key == Qt::Key_Escape) {
                entry->deleteLater();
                return true;
            }
        }
        // Losing focus also closes the field, and the event still goes on to the field, so it
        // handles its own focus-out as usual.
        if (event->type() == QEvent::FocusOut) entry->deleteLater();
        return QObject::eventFilter(watched, event);
    }

private:
    PdfViewer* viewer_;
};

// A click on the page counter turns it into a field.
class CounterClicks : public QObject {
public:
    // Has no Qt parent; the viewer's _counter_clicks unique_ptr owns it.
    explicit CounterClicks(PdfViewer* viewer) : viewer_(viewer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every mouse press opens the field, and the event still passes on to the watched object.
        if (event->type() == QEvent::MouseButtonPress) viewer_->prompt_go_to_page();
        return QObject::eventFilter(watched, event);
    }

private:
    PdfViewer* viewer_;
};

}  // namespace

// The find bar above the page view, and the outline beside it: one area
// that the notice bars stand above.
void PdfViewer::_build_document_area() {
    document_area = new QWidget(root);
    auto* column = new QVBoxLayout(document_area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    find_bar = new FindBar(view, document_area);
    column->addWidget(find_bar);
    _splitter = new QSplitter(Qt::Horizontal, document_area);
    // Hidden until an outline with entries arrives (see _take_outline).
    outline = new OutlinePanel(_splitter);
    outline->hide();
    // The view moves into the splitter, so it sits to the right of the outline.
    view->setParent(_splitter);
    _splitter->addWidget(outline);
    _splitter->addWidget(view);
    // Index 1 is the view, so extra width goes to the view and the outline keeps its own width.
    _splitter->setStretchFactor(1, 1);
    _splitter->setChildrenCollapsible(false);
    column->addWidget(_splitter, 1);
    _column->addWidget(document_area, 1);
    selection = new TextSelection(view);
    links = new DocumentLinks(root);
    // The outline is read from the links once they arrive, not when the document opens.
    QObject::connect(links, &DocumentLinks::arrived, root, [this] { _take_outline(); });
    _counter_clicks = std::make_unique<CounterClicks>(this);
    QObject::connect(outline, &OutlinePanel::chosen, root, [this](const Destination& place) { go_to(place); });
    QObject::connect(status_strip->bookmarks_button(), &QPushButton::clicked, root, [this] { toggle_outline(); });
    // Marks that the outline's width was changed by hand.
    QObject::connect(_splitter, &QSplitter::splitterMoved, root, [this] { _outline_changed = true; });
    const int width = setting_int(settings, "outline_width", OUTLINE_WIDTH);
    // With a root 1000 px wide and a width of 240, the outline gets 240 and the view 760; the view
    // never gets less than 1.
    _splitter->setSizes({width, std::max(1, root->width() - width)});
}

// A new document: nothing found, selected or read for the old one stays.
void PdfViewer::_document_opened() {
    find_bar->set_document(doc, static_cast<int>(page_sizes.size()));
    selection->set_document(doc);
    // The old document's outline is cleared and hidden at once; the new one comes through the
    // arrived signal and _take_outline.
    outline->set_outline({});
    outline->hide();
    _sync_bookmarks_button();
    links->load_once_drawn(view, data, _password);
}

void PdfViewer::_take_outline() {
    outline->set_outline(links->outline());
    const bool wanted = setting_bool(settings, "outline_shown", true);
    // The outline shows only when it has entries and the setting allows it; that setting defaults
    // to shown.
    outline->setVisible(outline->has_entries() && wanted);
    _sync_bookmarks_button();
    if (links->cut_short())
        set_status(
            QStringLiteral("Some bookmarks or links of this document were too many to read."));
}

void PdfViewer::_sync_bookmarks_button() {
    QPushButton* button = status_strip->bookmarks_button();
    // The bookmarks button is only visible for a document with an outline, and it is checked
    // whenever the outline shows.
    button->setVisible(doc && outline->has_entries());
    button->setChecked(outline->isVisible());
}

void PdfViewer::open_find() {
    if (!doc) return;
    find_bar->open();
}

void PdfViewer::prompt_go_to_page() {
    // Does nothing with no document, no pages or no counter label, or while a field is already
    // open.
    if (!doc || page_sizes.empty() || !page_label || _page_entry) return;
    auto* entry = new QLineEdit(page_label->parentWidget());
    entry->setObjectName(QStringLiteral("page_entry"));
    // The field covers the counter label, 2 px taller above and below.
    entry->setGeometry(page_label->geometry().adjusted(0, -2, 0, 2));
    entry->setMinimumWidth(60);
    // The field is prefilled with the current page as the view counts it, all selected, so typing
    // replaces it.
    entry->setText(QString::number(view->current_page()));
    entry->setToolTip(QStringLiteral("Type a page number or the page's label, then Return"));
    new PageEntryKeys(entry, this);
    _page_entry = entry;
    entry->show();
    entry->raise();
    entry->setFocus();
    entry->selectAll();
}

void PdfViewer::go_to_page_text(const QString& typed) {
    if (typed.trimmed().isEmpty()) return;  // nothing typed: the counter just closes
    // page_named takes a number or one of the document's page labels, looked up through the links,
    // and gives a page counted from 0.
    const std::optional<int> page = page_named(typed, static_cast<int>(page_sizes.size()),
                                               [this](int i) { return links->page_label(i); });
    if (!page) {
        set_status(QStringLiteral("No page %1 in this document").arg(typed.trimmed()));
        return;
    }
    view->go_to_page(*page);
}

void PdfViewer::toggle_outline() {
    // Toggling does nothing while there is no outline to show.
    if (!doc || !outline->has_entries()) return;
    outline->setVisible(!outline->isVisible());
    _outline_changed = true;
    _sync_bookmarks_button();
}

void PdfViewer::copy_selection() {
    if (selection->empty()) return;
    QGuiApplication::clipboard()->setText(selection->text());
    set_status(QStringLiteral("Copied"));
}

void PdfViewer::go_to(const Destination& place) { view->go_to_page(place.page, place.at); }

// Internal links go to their place; of the others only web and mail
// addresses open, in the browser. Files, programs and scripts never run.
void PdfViewer::follow_link(const PageLink& link) {
    // An internal destination goes through go_to; only an address that passes is_followed_address
    // is given to the browser.
    if (link.go_to) {
        go_to(*link.go_to);
    } else if (is_followed_address(link.uri)) {
        QString reason;
        // The address is trimmed both when it is opened and when it is reported; reason is filled
        // in only when opening fails.
        if (!services.browser->open_url(link.uri.trimmed(), &reason))
            set_status(QStringLiteral("Could not open %1: %2").arg(link.uri.trimmed(), reason));
    } else {
        set_status(QStringLiteral("This link is not followed: %1").arg(link.uri));
    }
}

std::optional<PageLink> PdfViewer::_link_at(QPointF canvas_pos) const {
    const std::optional<PagePoint> on = view->page_at(canvas_pos);
    return on ? links->link_at(*on) : std::nullopt;
}

bool PdfViewer::_start_text_selection(QPointF canvas_pos) {
    // A selection starts only on a Shift press. A plain press clears any selection and returns
    // false, leaving the press for the caller to handle.
    if (!(view->canvas()->press_modifiers() & Qt::ShiftModifier)) {
        selection->clear();
        return false;
    }
    const std::optional<PagePoint> on = view->page_at(canvas_pos);
    // A Shift press off every page returns false and leaves the selection as it was.
    if (!on) return false;
    selection->begin(*on);
    return true;
}

void PdfViewer::_show_copy_menu(QPoint view_pos) {
    auto* menu = new QMenu(root);
    // The menu deletes itself once it closes, so each right-click makes a fresh one without
    // leaking.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("copy_menu"));
    menu->addAction(QStringLiteral("Copy"), root, [this] { copy_selection(); });
    // view_pos is in the canvas viewport's coordinates, and is mapped to screen coordinates for
    // popup.
    menu->popup(view->canvas()->viewport()->mapToGlobal(view_pos));
}

}  // namespace lumbrel

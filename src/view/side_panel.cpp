/*
 * Builds the tab widget at the left of the page view, holding the thumbnail panel and the outline
 * panel and styled from the program's theme colours. Every tab change the program makes runs with
 * `choosing_` set, so the `currentChanged` handler emits `tab_chosen` only for the reader's own
 * picks. `tab_key` and `tab_named` convert between `Tab` and its settings text in both directions.
 */
#include "view/side_panel.h"

#include <QTabBar>

#include "app/constants.h"
#include "view/outline_panel.h"
#include "view/thumbnail_panel.h"

namespace lumbrel {

namespace {

// These indices follow the order of the `addTab` calls in the constructor; changing that order
// means changing these too.
constexpr int PAGES_TAB = 0;
constexpr int BOOKMARKS_TAB = 1;

// The tabs read like the status strip: small grey text, the open tab's in
// the window's navy over a tan line.
QString tab_style() {
    // %1 is the edge line under the tabs, %2 the unselected text, %3 the selected and hovered
    // text, %4 the underline; the transparent bottom border keeps unselected tabs as tall as the
    // selected one.
    return QStringLiteral(
               "QTabWidget::pane { border: none; border-top: 1px solid %1; }"
               "QTabWidget::tab-bar { left: 8px; }"
               "QTabBar::tab { font-family: 'Segoe UI'; font-size: 9pt; color: %2;"
               " background: transparent; border: none; border-bottom: 2px solid transparent;"
               " padding: 5px 10px 4px 10px; margin-right: 2px; }"
               "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %4; }"
               "QTabBar::tab:hover:!selected { color: %3; }")
        .arg(QString::fromLatin1(CREAM_EDGE), QString::fromLatin1(STATUS_FG),
             QString::fromLatin1(NAVY), QString::fromLatin1(TAN));
}

}  // namespace

SidePanel::SidePanel(PageView* view, QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("side_panel"));
    setDocumentMode(true);
    setStyleSheet(tab_style());
    setMinimumWidth(120);
    pages_ = new ThumbnailPanel(view);
    bookmarks_ = new OutlinePanel();
    // The tab is its frame; its entries read like the pages' labels.
    bookmarks_->setFrameShape(QFrame::NoFrame);
    bookmarks_->setFont(QFont(QString::fromLatin1(UI_FONT), 9));
    addTab(pages_, QStringLiteral("Pages"));
    addTab(bookmarks_, QStringLiteral("Bookmarks"));
    tabBar()->setCursor(Qt::PointingHandCursor);
    tabBar()->setDrawBase(false);
    // Hidden from the start, so a document shows Bookmarks only after `set_has_bookmarks(true)`.
    setTabVisible(BOOKMARKS_TAB, false);
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!choosing_) emit tab_chosen(tab());
    });
}

void SidePanel::set_has_bookmarks(bool has) {
    choosing_ = true;
    setTabVisible(BOOKMARKS_TAB, has);
    // Any index change from hiding the tab or from this call happens while `choosing_` is set, so
    // neither emits `tab_chosen`.
    if (!has) setCurrentIndex(PAGES_TAB);
    choosing_ = false;
}

bool SidePanel::has_bookmarks() const {
    return isTabVisible(BOOKMARKS_TAB);
}

SidePanel::Tab SidePanel::tab() const {
    return currentIndex() == BOOKMARKS_TAB ? Tab::Bookmarks : Tab::Pages;
}

void SidePanel::show_tab(Tab tab) {
    choosing_ = true;
    // Asking for Bookmarks while that tab is hidden opens Pages instead.
    setCurrentIndex(tab == Tab::Bookmarks && has_bookmarks() ? BOOKMARKS_TAB : PAGES_TAB);
    choosing_ = false;
}

QString SidePanel::tab_key(Tab tab) {
    return tab == Tab::Bookmarks ? QStringLiteral("bookmarks") : QStringLiteral("pages");
}

// Only an exact, case-sensitive match counts; any other text gives `std::nullopt`.
std::optional<SidePanel::Tab> SidePanel::tab_named(const QString& key) {
    if (key == QLatin1String("pages")) return Tab::Pages;
    if (key == QLatin1String("bookmarks")) return Tab::Bookmarks;
    return std::nullopt;
}

}  // namespace lumbrel

#pragma once
// The panel at the left of the page view, with two tabs: "Pages", the
// thumbnails of the document's pages, and "Bookmarks", its outline. The
// Bookmarks tab shows only for a document that has bookmarks.
//
// All calls come from the window's thread.

#include <QString>
#include <QTabWidget>
#include <optional>

namespace lumbrel {

class OutlinePanel;
class PageView;
class ThumbnailPanel;

class SidePanel : public QTabWidget {
    Q_OBJECT
  public:
    enum class Tab { Pages, Bookmarks };

    // `view` is the page view the thumbnails stand beside.
    explicit SidePanel(PageView* view, QWidget* parent = nullptr);

    ThumbnailPanel* pages() const { return pages_; }
    OutlinePanel* bookmarks() const { return bookmarks_; }

    // Shows or hides the Bookmarks tab; hiding it while it is open opens
    // Pages.
    void set_has_bookmarks(bool has);
    bool has_bookmarks() const;
    Tab tab() const;
    // Opens `tab`: Pages when it is Bookmarks and there are none.
    void show_tab(Tab tab);

    // The tab's name in the settings, and back; none for any other text.
    static QString tab_key(Tab tab);
    static std::optional<Tab> tab_named(const QString& key);

  signals:
    // The reader opened `tab` (the program's own changes say nothing).
    void tab_chosen(lumbrel::SidePanel::Tab tab);

  private:
    ThumbnailPanel* pages_;
    OutlinePanel* bookmarks_;
    bool choosing_ = false;  // the program is changing the tab
};

}  // namespace lumbrel

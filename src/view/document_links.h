#pragma once
// The links and the outline of the open document. They are read by the
// engine on a thread of their own when a document opens, so that a long
// document shows at once and becomes clickable a moment later; what arrives
// for a document no longer open is dropped.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "view/navigation.h"
#include "view/page_layout.h"

class QTimer;

namespace lumbrel {

// The longest the reading of links waits for the first pages to be drawn.
inline constexpr int LINKS_WAIT_MS = 400;

class PageView;

class DocumentLinks : public QObject {
    Q_OBJECT
  public:
    explicit DocumentLinks(QObject* parent = nullptr);
    ~DocumentLinks() override;

    // Reads the document's links, outline and labels; none when they could
    // not be read. Called on a thread of its own.
    using Reader = std::function<std::optional<Navigation>()>;
    // Forgets the links held and starts reading with `reader`.
    void load(Reader reader);
    // The same, once `view` has drawn what it shows, or after a short
    // while when a page takes the engine longer: reading a long document at
    // the same time would hold up its first pages.
    void load_once_drawn(const PageView* view, Reader reader);
    void clear();
    // The reading failed (the engine could not read them).
    bool failed() const { return failed_; }

    bool ready() const { return !read_.links.empty(); }
    const std::vector<OutlineEntry>& outline() const { return read_.outline; }
    // The document had more outline, links or labels than the reading
    // takes: those held are only a part.
    bool cut_short() const { return read_.cut_short; }
    // The page's own label (from 0); empty when the document gives none.
    QString page_label(int page) const;
    // The link under a point of a page, if any.
    std::optional<PageLink> link_at(const PagePoint& at) const;

  signals:
    // The document's links and outline have been read.
    void arrived();

  private:
    struct Delivery;
    void let_go_of_reading();

    Navigation read_;
    bool failed_ = false;
    std::shared_ptr<Delivery> delivery_;  // of the reading under way; replaced at every load
    QMetaObject::Connection waiting_;     // for the view's drawing, before a load
    QTimer* wait_limit_;                  // ends that waiting
};

}  // namespace lumbrel

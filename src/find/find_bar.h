#pragma once
// The find bar under the notice bars: a field, previous and next, and the
// count of hits. It searches the open document on a thread of its own,
// marks every hit on the pages near the view, the current one stronger,
// and brings the current hit to the middle of the view.

#include <QFrame>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "find/find_results.h"
#include "find/scene_marks.h"
#include "find/text_search.h"

class QLabel;
class QLineEdit;

namespace lumbrel {

class PageView;

class FindBar : public QFrame {
    Q_OBJECT
  public:
    explicit FindBar(PageView* view, QWidget* parent = nullptr);
    ~FindBar() override;

    // The document to search, and where what is found is kept (the
    // document's session; none: the bar keeps it). No document clears the
    // bar.
    void set_document(std::shared_ptr<const PageText> text, int pages,
                      FindResults* results = nullptr);
    // Shows the bar with the focus in its field, its text selected.
    void open();
    // Hides the bar and takes the marks off the pages.
    void close_bar();
    void find_next();
    void find_previous();

    QLineEdit* field() const { return field_; }
    QString count_text() const;
    int hit_count() const;
    // The current hit (its page and boxes), when there is one.
    std::optional<SearchHit> current_hit() const;
    bool searching() const { return searching_; }

  private:
    void restart();
    void take_page(int page, const std::vector<SearchHit>& hits, bool placed);
    void step(int by);
    void show_current();
    void draw_marks();
    void clear_marks();
    void update_count();

    PageView* view_;
    QLineEdit* field_;
    QLabel* count_;
    TextSearch search_;
    std::shared_ptr<const PageText> text_;
    int pages_ = 0;
    FindResults own_results_;
    FindResults* results_ = &own_results_;
    bool searching_ = false;
    int unread_pages_ = 0;  // of the search under way
    // The page of the current hit, shown before its hits were placed: the
    // hit is brought into view once they are.
    std::optional<int> awaiting_place_of_;
    SceneMarks marks_;
};

}  // namespace lumbrel

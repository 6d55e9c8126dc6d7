#pragma once
// The side panel of the document's bookmarks: a tree of the outline's
// entries; a click on one goes to its place.

#include <QTreeWidget>
#include <vector>

#include "view/navigation.h"

namespace lumbrel {

class OutlinePanel : public QTreeWidget {
    Q_OBJECT
  public:
    explicit OutlinePanel(QWidget* parent = nullptr);
    void set_outline(const std::vector<OutlineEntry>& outline);
    bool has_entries() const { return topLevelItemCount() > 0; }

  signals:
    void chosen(const lumbrel::Destination& place);

  private:
    std::vector<Destination> places_;  // by the index each item carries
};

}  // namespace lumbrel

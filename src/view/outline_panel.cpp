#include "view/outline_panel.h"

#include <QHeaderView>
#include <functional>

namespace lumbrel {

OutlinePanel::OutlinePanel(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("outline_panel"));
    setHeaderHidden(true);
    setColumnCount(1);
    setMinimumWidth(120);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index >= 0 && index < static_cast<int>(places_.size())) emit chosen(places_[index]);
    });
}

void OutlinePanel::set_outline(const std::vector<OutlineEntry>& outline) {
    clear();
    places_.clear();
    // The items are made apart from the tree and handed to it a row at a
    // time: inserted one by one, an outline of a hundred thousand entries
    // holds the window for a tenth of a second.
    std::function<QList<QTreeWidgetItem*>(const std::vector<OutlineEntry>&)> items_of =
        [&](const std::vector<OutlineEntry>& entries) {
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(entries.size()));
            for (const OutlineEntry& entry : entries) {
                auto* item = new QTreeWidgetItem();
                item->setText(0, entry.title);
                item->setToolTip(0, entry.title);
                int index = -1;
                if (entry.go_to) {
                    index = static_cast<int>(places_.size());
                    places_.push_back(*entry.go_to);
                }
                item->setData(0, Qt::UserRole, index);
                item->addChildren(items_of(entry.children));
                items.push_back(item);
            }
            return items;
        };
    addTopLevelItems(items_of(outline));
}

}  // namespace lumbrel

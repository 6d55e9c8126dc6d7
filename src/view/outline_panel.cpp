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
    std::function<void(const std::vector<OutlineEntry>&, QTreeWidgetItem*)> add =
        [&](const std::vector<OutlineEntry>& entries, QTreeWidgetItem* parent) {
            for (const OutlineEntry& entry : entries) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
                item->setText(0, entry.title);
                item->setToolTip(0, entry.title);
                int index = -1;
                if (entry.go_to) {
                    index = static_cast<int>(places_.size());
                    places_.push_back(*entry.go_to);
                }
                item->setData(0, Qt::UserRole, index);
                add(entry.children, item);
            }
        };
    add(outline, nullptr);
}

}  // namespace lumbrel

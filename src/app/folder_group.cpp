/*
 * Builds one toolbar group of folder buttons from a FolderGroupSpec: a heading label above a
 * centred row with one FolderButton per entry. A left click is forwarded to the spec's callback
 * with the entry's index. A right click on any button goes to the group's shared callback. Each
 * button gets a tooltip whose timing runs on the shared TimerQueue.
 */
#include "app/folder_group.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/toolbar_parts.h"
#include "app/tooltip.h"

namespace lumbrel {

QString folder_button_tooltip(const FolderEntry& entry,
                              const std::function<QString(const QString&)>& hint_for) {
    // An entry with no path has no folder to describe, so hint_for is not called for it.
    const QString first =
        entry.path.isEmpty() ? QString::fromLatin1(CHOOSE_FOLDER_HINT) : hint_for(entry.path);
    return first + QStringLiteral("\nRight-click to rename or repoint");
}

QWidget* make_folder_group(QWidget* host, const FolderGroupSpec& spec, TimerQueue* timers) {
    auto* group = new QWidget(host);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(4, 4, 4, 6);
    column->setSpacing(0);

    auto* heading = new QLabel(spec.heading, group);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setStyleSheet(QStringLiteral("color: %1; font-family: 'Segoe UI'; font-size: 9pt;"
                                          " padding-top: 2px; padding-bottom: 3px;")
                               .arg(QString::fromLatin1(NAVY)));
    column->addWidget(heading);

    auto* strip = new QWidget(group);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < static_cast<int>(spec.items.size()); ++i) {
        const FolderEntry& entry = spec.items[i];
        const QString caption =
            entry.label.isEmpty() ? QString::fromLatin1(UNNAMED_CAPTION) : entry.label;
        auto* button = new FolderButton(caption, strip);
        button->setStyleSheet(factory_button_style(spec.tint, 13));
        button->setCursor(Qt::PointingHandCursor);
        // The callback is copied into the lambda along with the index, so the button does not
        // depend on the spec outliving it. The third button reports 2.
        auto on_click = spec.on_click;
        // With `button` as the context object, the connection ends when the button is destroyed.
        QObject::connect(button, &QPushButton::clicked, button, [on_click, i] {
            if (on_click) on_click(i);
        });
        button->on_right_click = spec.on_right_click;
        // The Tooltip is given the button as its first argument and is not kept here.
        new Tooltip(button, folder_button_tooltip(entry, spec.hint_for), timers);
        row->addWidget(button);
    }
    row->addStretch(0);
    column->addWidget(strip, 0, Qt::AlignHCenter);
    return group;
}

}  // namespace lumbrel

// Arming and disarming the mark-up tools: the Text, Date and Sign buttons,
// the shape menu, Ctrl+T and Escape.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/popups.h"
#include "view/page_view.h"
#include "view/page_canvas.h"

namespace lumbrel {

namespace {

QString status_for_tool(const std::optional<QString>& tool) {
    if (!tool) return QString();
    if (*tool == QLatin1String("ink"))
        return QStringLiteral("Draw your signature on the page (press and drag). It uses the Text Colour.");
    if (*tool == QLatin1String("text") || *tool == QLatin1String("date"))
        return QStringLiteral("Click on the page where it should go");
    for (const ShapeTool& shape : SHAPE_TOOLS)
        if (*tool == QLatin1String(shape.kind))
            return QStringLiteral("%1: click the page to place it, then drag the corner to size it")
                .arg(QString::fromLatin1(shape.label));
    return QString();
}

}  // namespace

void PdfViewer::choose_tool(const std::optional<QString>& key) {
    if (!doc) return;
    commit_editor();
    tool = (key && tool && *tool == *key) ? std::nullopt : key;
    text_mode = tool.has_value();
    view->canvas()->viewport()->setCursor(text_mode ? Qt::CrossCursor : Qt::ArrowCursor);
    _sync_text_button();
    set_status(status_for_tool(tool));
}

void PdfViewer::toggle_text_mode() { choose_tool(QStringLiteral("text")); }

void PdfViewer::show_shape_menu() {
    if (!doc || !bar || !bar->btn_shape) return;
    auto* menu = new QMenu(root);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("shape_menu"));
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background: #ffffff; color: %1; border: 1px solid %1;"
        " font-family: 'Segoe UI'; font-size: 10pt; }"
        "QMenu::item:selected { background: #F4E9D8; color: %1; }")
                            .arg(QString::fromLatin1(NAVY)));
    for (const ShapeTool& shape : SHAPE_TOOLS) {
        const QString kind = QString::fromLatin1(shape.kind);
        menu->addAction(QString::fromLatin1(shape.label), root, [this, kind] { choose_tool(kind); });
    }
    // Under the Shape button (or the "»" button offering it), wholly on the screen.
    menu->ensurePolished();
    menu->popup(popup_position_for(bar->anchor_for(bar->btn_shape), menu->sizeHint()));
}

void PdfViewer::_escape() {
    if (_editor) {
        commit_editor(true);
        return;
    }
    if (tool) choose_tool(tool);
}

}  // namespace lumbrel

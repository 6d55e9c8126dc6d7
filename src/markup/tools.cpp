// Arming and disarming the mark-up tools: the Text, Date and Sign buttons,
// the shape menu, Ctrl+T and Escape.
#include <QAction>
#include <QMenu>

#include "app/constants.h"
#include "app/popups.h"
#include "markup/markup_editor.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// Empty when no tool is armed or a tool matches none of the cases; a shape tool is named by its
// SHAPE_TOOLS label.
QString status_for_tool(const std::optional<Tool>& tool) {
    if (!tool) return QString();
    if (*tool == Tool::Ink)
        return QStringLiteral(
            "Draw your signature on the page (press and drag). It uses the Text Colour.");
    if (*tool == Tool::Text || *tool == Tool::Date)
        return QStringLiteral("Click on the page where it should go");
    for (const ShapeTool& shape : SHAPE_TOOLS)
        if (shape_of(*tool) == shape.kind)
            return QStringLiteral("%1: click the page to place it, then drag the corner to size it")
                .arg(QString::fromLatin1(shape.label));
    return QString();
}

}  // namespace

// Commits any open note first, then arms `key`, or disarms when `key` is the tool already armed:
// with Text armed, choosing Text again leaves no tool, an arrow cursor and an empty status line.
void MarkupEditor::choose_tool(std::optional<Tool> key) {
    if (!model_) return;
    commit_note();
    tool_ = (key && tool_ == key) ? std::nullopt : key;
    text_mode_ = tool_.has_value();
    view_->canvas()->viewport()->setCursor(text_mode_ ? Qt::CrossCursor : Qt::ArrowCursor);
    emit tool_changed(tool_);
    status(status_for_tool(tool_));
}

// Ctrl+T goes through the same toggle, so a second press disarms Text.
void MarkupEditor::toggle_text_mode() {
    choose_tool(Tool::Text);
}

void MarkupEditor::show_shape_menu(QWidget* anchor) {
    if (!model_ || !anchor) return;
    // A new menu on each call, parented to the window and deleted once closed.
    auto* menu = new QMenu(services_.window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("shape_menu"));
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: #ffffff; color: %1; border: 1px solid %1;"
                       " font-family: 'Segoe UI'; font-size: 10pt; }"
                       "QMenu::item:selected { background: #F4E9D8; color: %1; }")
            .arg(QString::fromLatin1(NAVY)));
    for (const ShapeTool& shape : SHAPE_TOOLS) {
        const std::optional<Tool> tool = tool_for_shape(shape.kind);
        // Choosing the shape already armed disarms it, through choose_tool's toggle.
        menu->addAction(QString::fromLatin1(shape.label), this,
                        [this, tool] { choose_tool(tool); });
    }
    // Under the Shape button (or the "»" button offering it), wholly on the screen.
    menu->ensurePolished();
    menu->popup(popup_position_for(anchor, menu->sizeHint()));
}

// The first Escape only cancels the note being typed and keeps the tool armed; the next one
// disarms the tool.
void MarkupEditor::escape() {
    if (editor_) {
        cancel_note();
        return;
    }
    if (tool_) choose_tool(tool_);
}

}  // namespace lumbrel

/*
 * Builds the two-row toolbar above the pages and keeps its look in step with the current markup
 * style and tool. The constructor stacks two OverflowRow rows and a one-pixel rule. It then fills
 * the top row (wordmark, the save and open folder groups, the gear) and the bottom row (file
 * commands, tools, pen, shape, font, size, B/I/U, text and background colours). Each item goes in
 * with a function that builds its entries in the row's overflow menu, so it stays reachable when
 * it does not fit. Clicks become Toolbar signals. show_style and show_tool repaint controls from
 * outside state, sync_buttons enables the document commands, and the anchor methods choose where a
 * popup hangs.
 */
#include "app/toolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "app/constants.h"
#include "app/folder_group.h"
#include "app/icons.h"
#include "app/overflow_row.h"
#include "app/toolbar_parts.h"
#include "app/tooltip.h"
#include "markup/constants.h"
#include "markup/markup_record.h"
#include "markup/style_display.h"

namespace lumbrel {

namespace {

// The bottom row starts a little in from the window's edge; both rows keep
// the same space at their right end.
constexpr int BOTTOM_ROW_LEFT = 6;
constexpr int ROW_RIGHT = 6;
// The default square icon side in pixels for the gear and the symbol buttons; the Shape caret
// keeps this height but is only 10 wide.
constexpr int ICON_SIDE = 16;

// Turns a fixed list of Latin-1 strings, such as the pen and size choices, into combo items in the
// same order.
template <size_t N>
QStringList texts(const std::array<const char*, N>& items) {
    QStringList out;
    for (const char* item : items) out << QString::fromLatin1(item);
    return out;
}

// pad_vertical sets the swatch's height: show_style gives the text-colour swatch 5px above and
// below its blank caption, and the fill swatch 2px around its icon.
QString swatch_style(const QString& background, int pad_vertical) {
    return QStringLiteral(
               "QPushButton { background: %1; border: 1px solid #9AA5B4;"
               " padding: %2px 2px; }")
        .arg(background)
        .arg(pad_vertical);
}

// B, I and U: lit when on, plain toolbar colour when off. The border is
// there either way, so lighting one never moves its neighbours.
QString style_button_look(bool on, const QString& font_style) {
    const QString background =
        on ? QString::fromLatin1(LIT_BACKGROUND) : QString::fromLatin1(TOOLBAR_BG);
    const QString border =
        QStringLiteral("1px solid %1").arg(QString::fromLatin1(on ? LIT_BORDER : TOOLBAR_BG));
    // %4 appends the button's own font rule, stored in its font_style property, so each letter
    // shows the style it toggles.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: %3; padding: 3px 3px;"
               " font-family: 'Segoe UI'; font-size: 10pt; min-width: 1.2em; %4 }")
        .arg(background, QString::fromLatin1(NAVY), border, font_style);
}

// 9pt text in the given colour; the gear's blank heading and the colour captions use it, and the
// heading appends padding rules after it.
QString small_font_style(const char* colour) {
    return QStringLiteral("color: %1; font-family: 'Segoe UI'; font-size: 9pt;")
        .arg(QString::fromLatin1(colour));
}

// Menu entries for a drop-down list: a submenu of its choices, the one in
// force ticked; choosing one works as choosing it in the list.
OverflowRow::MenuEntries combo_entries(QComboBox* control, const QString& title) {
    // The menu function can run after the combo is gone, so it holds a QPointer and adds nothing
    // in that case.
    QPointer<QComboBox> combo = control;
    return [combo, title](QMenu* menu) {
        if (!combo) return;
        QMenu* choices = menu->addMenu(title);
        for (int i = 0; i < combo->count(); ++i) {
            QAction* choice = choices->addAction(combo->itemText(i));
            choice->setCheckable(true);
            // Ticked by matching text, so in the editable size box a typed value that is not in
            // the list ticks no entry.
            choice->setChecked(combo->itemText(i) == combo->currentText());
            QObject::connect(choice, &QAction::triggered, combo, [combo, i] {
                if (!combo) return;
                combo->setCurrentIndex(i);
                // activated is emitted by hand because setCurrentIndex raises only the
                // index-change signals. The toolbar listens to activated, so a menu choice runs
                // the same handler as a pick in the list, for example enter_size for the size box.
                emit combo->activated(i);
            });
        }
    };
}

// Menu entries for a folder group: a submenu named by its heading with one
// entry per folder button.
OverflowRow::MenuEntries group_entries(QWidget* group, const QString& heading) {
    // The group's folder buttons are looked up each time the menu is built, so the entries follow
    // the buttons present at that moment.
    QPointer<QWidget> host = group;
    return [host, heading](QMenu* menu) {
        if (!host) return;
        QMenu* folders = menu->addMenu(heading);
        for (FolderButton* b : host->findChildren<FolderButton*>()) {
            QPointer<FolderButton> button = b;
            QAction* entry = folders->addAction(b->text());
            // Each entry forwards a real click to its button. The connection has the button as its
            // context, so it ends when the button is destroyed.
            QObject::connect(entry, &QAction::triggered, b, [button] {
                if (button) button->click();
            });
        }
    };
}

// A caption and the swatch it names, kept together as one item.
QWidget* caption_and_swatch(QWidget* host, QLabel* caption, QPushButton* swatch) {
    // Both widgets are moved into one host, so the row treats them as a single item and they
    // overflow together.
    auto* pair = new QWidget(host);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    caption->setParent(pair);
    swatch->setParent(pair);
    row->addWidget(caption);
    row->addWidget(swatch);
    return pair;
}

}  // namespace

// The rows must exist before the builders run, because every item is added to one of them.
// show_style runs last because it styles the swatches, style buttons and combos the builders
// create.
Toolbar::Toolbar(QWidget* parent, const ToolbarSetup& setup)
    : QFrame(parent), timers_(setup.timers) {
    setObjectName(QStringLiteral("toolbar"));
    setStyleSheet(
        QStringLiteral("#toolbar { background: %1; }").arg(QString::fromLatin1(TOOLBAR_BG)));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    top_row = new OverflowRow(this);
    top_row->setObjectName(QStringLiteral("top_row"));
    top_row->set_margins(0, ROW_RIGHT);
    bottom_row = new OverflowRow(this);
    bottom_row->setObjectName(QStringLiteral("bottom_row"));
    bottom_row->set_margins(BOTTOM_ROW_LEFT, ROW_RIGHT);
    auto* rule = new QFrame(this);
    // A 1-pixel line under the bottom row that separates the toolbar from the pages.
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(CREAM_EDGE)));
    rows->addWidget(top_row);
    rows->addWidget(bottom_row);
    rows->addWidget(rule);

    build_top_row(setup);
    build_bottom_row(setup);
    show_style(setup.style);
}

void Toolbar::show_style(const MarkupStyle& style) {
    // The shown style is kept so enter_size can put the size box back to the size now in force.
    shown_ = style;
    if (btn_colour) btn_colour->setStyleSheet(swatch_style(style.text_colour, 5));
    if (btn_fill) {
        // No background shows the checkerboard; a colour that cannot be read
        // shows white.
        if (checker.isNull()) checker = make_checker();
        // An empty fill gives the checkerboard. A fill that parse_colour_text cannot read gives a
        // white swatch. Any other value gives a solid swatch of that colour.
        fill_image = QPixmap::fromImage(
            style.fill_colour.isEmpty()
                ? checker
                : solid_swatch(parse_colour_text(style.fill_colour).value_or(QColor(Qt::white))));
        btn_fill->setIcon(QIcon(fill_image));
        btn_fill->setIconSize(fill_image.size());
        btn_fill->setStyleSheet(swatch_style(QString::fromLatin1(TOOLBAR_BG), 2));
    }
    const std::pair<QPushButton*, bool> buttons[] = {
        {btn_bold, style.bold}, {btn_italic, style.italic}, {btn_underline, style.underline}};
    for (const auto& [b, on] : buttons) {
        if (!b) continue;
        b->setStyleSheet(style_button_look(on, b->property("font_style").toString()));
        b->setProperty("lit", on);  // ticked in the overflow menu
    }
    // On these non-editable lists, setCurrentText selects the matching item and leaves the choice
    // alone when no item matches.
    if (cbo_pen) cbo_pen->setCurrentText(QString::number(style.pen_size));
    if (cbo_font) cbo_font->setCurrentText(style.font_family);
    // A size being typed stays as typed until it is entered.
    if (cbo_size && !cbo_size->hasFocus() && !cbo_size->lineEdit()->hasFocus())
        cbo_size->setCurrentText(QString::number(style.text_size));
}

// With no tool, nothing is lit. A Tool compared with an empty optional is false, and the Shape
// button lights for any tool that shape_of maps to a shape. Every button is restyled on each call,
// so the previously lit one goes dark.
void Toolbar::show_tool(std::optional<Tool> tool) {
    const std::pair<QPushButton*, bool> buttons[] = {
        {btn_text, tool == Tool::Text},
        {btn_date, tool == Tool::Date},
        {btn_sign, tool == Tool::Ink},
        {btn_shape, tool && shape_of(*tool).has_value()}};
    for (const auto& [b, lit] : buttons) {
        if (!b) continue;
        b->setStyleSheet(
            factory_button_style(QString::fromLatin1(BUTTON_TINT), TOOLBAR_BUTTON_PAD, lit));
        b->setProperty("lit", lit);  // ticked in the overflow menu
    }
}

// The keyboard focus of an editable size box sits on the box or on its text
// field, whichever the window system chose: leaving either counts as
// leaving the box.
void Toolbar::enter_size() {
    // The signal reports the typed text and whether focus left. The box is then rewritten from
    // shown_, so a size a slot accepted through show_style shows as accepted, and a rejected entry
    // such as "abc" reverts to the previous size. show_style alone would skip the box while it has
    // focus.
    if (!cbo_size) return;
    const bool left_the_box = !cbo_size->hasFocus() && !cbo_size->lineEdit()->hasFocus();
    emit size_entered(cbo_size->currentText(), left_the_box);
    if (cbo_size) cbo_size->setCurrentText(QString::number(shown_.text_size));
}

// Only the document commands are in action_buttons; Open and the recent-files arrow were added
// with always and stay enabled. A disabled button also drops the pointing-hand cursor.
void Toolbar::sync_buttons(bool document_open) {
    for (const QPointer<QPushButton>& b : action_buttons) {
        if (!b) continue;
        b->setEnabled(document_open);
        b->setCursor(document_open ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// A visible control anchors its own popup. A control hidden in a row's overflow anchors to that
// row's overflow button. Any other control anchors to itself.
QWidget* Toolbar::anchor_for(QWidget* control) const {
    if (!control) return nullptr;
    // Visibility is judged relative to the window, so the answer holds even before the window is
    // shown.
    if (control->isVisibleTo(window())) return control;
    for (OverflowRow* row : {top_row, bottom_row})
        if (row->isAncestorOf(control)) return row->overflow_button();
    return control;
}

QWidget* Toolbar::shape_anchor() const {
    return anchor_for(btn_shape);
}

QWidget* Toolbar::recent_anchor() const {
    return anchor_for(btn_recent);
}

QWidget* Toolbar::fill_anchor() const {
    return anchor_for(btn_fill);
}

void Toolbar::build_top_row(const ToolbarSetup& setup) {
    _logo = setup.logo;
    wordmark = new ClickableLabel(top_row);
    wordmark->setObjectName(QStringLiteral("wordmark"));
    // The logo pixmap when the setup supplies one, otherwise a text wordmark in the toolbar navy.
    if (_logo) {
        wordmark->setPixmap(*_logo);
    } else {
        wordmark->setText(QStringLiteral("Corvantle"));
        wordmark->setStyleSheet(QStringLiteral("color: %1; font-family: 'Segoe UI Semibold';"
                                               " font-size: 12pt;")
                                    .arg(QString::fromLatin1(NAVY)));
    }
    wordmark->setCursor(Qt::PointingHandCursor);
    wordmark->setContentsMargins(14, 18, 8, 8);
    wordmark->on_click = [this] { emit website_requested(); };
    const QString visit = QStringLiteral("Visit %1").arg(setup.website_label);
    new Tooltip(wordmark, visit, timers_);
    // In the overflow menu the wordmark becomes a "Visit" entry that emits the same signal as
    // clicking it.
    top_row->add_item(
        wordmark, 0,
        [this, visit](QMenu* menu) {
            menu->addAction(visit, this, [this] { emit website_requested(); });
        },
        Qt::AlignTop);
    top_row->add_rule(make_rule(top_row, 8, 8, 16, 10), 0);

    const QString save_heading = QStringLiteral("Save Files To These Directories");
    // Clicking a folder reports its index through save_to_requested. The last entry builds each
    // folder's tooltip from its path; for example, a folder at C:\Docs reads "Save As, starting in
    // C:\Docs".
    FolderGroupSpec save_to{
        save_heading,
        setup.destinations,
        QString::fromLatin1(SAVE_TO_TINT),
        [this](int i) { emit save_to_requested(i); },
        [this] { emit folders_edit_requested(); },
        [](const QString& p) { return QStringLiteral("Save As, starting in %1").arg(p); }};
    QWidget* save_group = make_folder_group(top_row, save_to, timers_);
    // The folder group overflows as a submenu named by its heading, with one entry per folder
    // button.
    top_row->add_item(save_group, 0, group_entries(save_group, save_heading), Qt::AlignTop);
    top_row->add_rule(make_rule(top_row, 8, 8, 16, 10), 0);

    const QString open_heading = QStringLiteral("Open Files From These Directories");
    FolderGroupSpec open_from{
        open_heading,
        setup.sources,
        QString::fromLatin1(OPEN_FROM_TINT),
        [this](int i) { emit open_from_requested(i); },
        [this] { emit folders_edit_requested(); },
        [](const QString& p) { return QStringLiteral("Open a PDF from %1").arg(p); }};
    QWidget* open_group = make_folder_group(top_row, open_from, timers_);
    top_row->add_item(open_group, 0, group_entries(open_group, open_heading), Qt::AlignTop);
    top_row->add_rule(make_rule(top_row, 8, 8, 16, 10), 0);

    // The gear sits under a blank heading line, level with the folder buttons.
    auto* gear_column = new QWidget(top_row);
    auto* gear_layout = new QVBoxLayout(gear_column);
    gear_layout->setContentsMargins(4, 4, 0, 6);
    gear_layout->setSpacing(0);
    auto* gear_heading = new QLabel(QStringLiteral(" "), gear_column);
    gear_heading->setStyleSheet(small_font_style(NAVY) +
                                QStringLiteral(" padding-top: 2px; padding-bottom: 3px;"));
    gear_layout->addWidget(gear_heading);
    btn_gear = new QPushButton(gear_column);
    btn_gear->setObjectName(QStringLiteral("gear"));
    btn_gear->setIcon(symbol_icon(Symbol::Gear));
    btn_gear->setIconSize(QSize(ICON_SIDE, ICON_SIDE));
    btn_gear->setStyleSheet(factory_button_style(QString::fromLatin1(BUTTON_TINT), 8));
    btn_gear->setCursor(Qt::PointingHandCursor);
    btn_gear->setFocusPolicy(Qt::NoFocus);
    connect(btn_gear, &QPushButton::clicked, this, &Toolbar::folders_edit_requested);
    new Tooltip(btn_gear, QStringLiteral("Add, rename or repoint the folders in both groups"),
                timers_);
    gear_layout->addWidget(btn_gear, 0, Qt::AlignLeft);
    // In the overflow menu the gear appears as "Edit Folders…".
    top_row->add_item(gear_column, 0,
                      button_entries(btn_gear, QStringLiteral("Edit Folders\u2026")), Qt::AlignTop);
}

// The lambdas below capture row and this by reference and are called only while this function
// runs.
void Toolbar::build_bottom_row(const ToolbarSetup& setup) {
    OverflowRow* row = bottom_row;
    // The button factory: flat, white, with its tooltip; document commands
    // join `action_buttons` unless `always`.
    auto button = [&](const QString& text, auto signal, const QString& tooltip, int gap,
                      bool always = false) {
        auto* b = new QPushButton(text, row);
        b->setStyleSheet(
            factory_button_style(QString::fromLatin1(BUTTON_TINT), TOOLBAR_BUTTON_PAD));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, signal);
        new Tooltip(b, tooltip, timers_);
        row->add_item(b, gap, button_entries(b));
        if (!always) action_buttons.emplace_back(b);
        return b;
    };
    // Tool buttons get no style sheet here; their look, lit or unlit, comes from show_tool. Each
    // one always joins action_buttons.
    auto tool_button = [&](const QString& text, Tool tool, const QString& tooltip, int gap) {
        auto* b = new QPushButton(text, row);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, tool] { emit tool_requested(tool); });
        new Tooltip(b, tooltip, timers_);
        row->add_item(b, gap, button_entries(b));
        action_buttons.emplace_back(b);
        return b;
    };
    auto with_symbol = [](QPushButton* b, Symbol symbol, QSize size = QSize(ICON_SIDE, ICON_SIDE)) {
        b->setIcon(symbol_icon(symbol));
        b->setIconSize(size);
    };
    // Only the left gap varies between calls; the other spacing of the rule is fixed.
    auto separator = [&](int left) { row->add_rule(make_rule(row, left, 4, 6, 6), 0); };

    // Open and the recent-files arrow pass always, so they work with no document open.
    btn_open =
        button(QStringLiteral("Open\u2026"), &Toolbar::open_requested,
               QStringLiteral("Open a different PDF - it replaces the one showing now"), 0, true);
    btn_recent = button(QStringLiteral("\u25BE"), &Toolbar::recent_menu_requested,
                        QStringLiteral("Open one of the PDFs you opened last"), 0, true);
    btn_recent->setObjectName(QStringLiteral("recent_files"));
    // Narrower padding than the factory default, because the arrow button holds a single glyph.
    btn_recent->setStyleSheet(factory_button_style(QString::fromLatin1(BUTTON_TINT), 3));
    btn_save = button(QStringLiteral("Save As\u2026"), &Toolbar::save_as_requested,
                      QStringLiteral("Save a copy of this PDF"), 6);
    btn_file = button(QStringLiteral("Move\u2026"), &Toolbar::move_requested,
                      QStringLiteral("Move this PDF into another folder"), 6);
    btn_print = button(QStringLiteral("Print"), &Toolbar::print_requested,
                       QStringLiteral("Print this PDF"), 6);
    separator(TOOLBAR_SEPARATOR_LEFT);

    btn_text =
        tool_button(QStringLiteral("Text"), Tool::Text,
                    QStringLiteral("Type on the page: click Text, then click where you want it.\n"
                                   "Drag to move, double-click to edit, right-click to delete."),
                    6);
    btn_date = tool_button(
        QStringLiteral("Date"), Tool::Date,
        QStringLiteral("Stamp today's date on the page - double-click it to change the wording"),
        6);
    with_symbol(btn_date, Symbol::Date);
    btn_sign = tool_button(
        QStringLiteral("Sign"), Tool::Ink,
        QStringLiteral(
            "Sign the page: click Sign, then draw your signature with the mouse.\n"
            "Uses the Text Colour and the Pen thickness. Right-click a stroke to delete it."),
        6);
    with_symbol(btn_sign, Symbol::Sign);

    cbo_pen = new QComboBox(row);
    cbo_pen->setObjectName(QStringLiteral("pen"));
    cbo_pen->addItems(texts(PEN_SIZES));
    cbo_pen->setStyleSheet(QStringLiteral("font-family: 'Segoe UI'; font-size: 9pt;"));
    cbo_pen->setMinimumContentsLength(2);
    // activated fires only on the user's choice, so show_style's setCurrentText never echoes back
    // as pen_chosen.
    connect(cbo_pen, &QComboBox::activated, this,
            [this] { emit pen_chosen(cbo_pen->currentText()); });
    new Tooltip(cbo_pen, QStringLiteral("Signature pen thickness (1\u20134)"), timers_);
    row->add_item(cbo_pen, 2, combo_entries(cbo_pen, QStringLiteral("Pen Thickness")));

    btn_shape = new QPushButton(QStringLiteral("Shape"), row);
    btn_shape->setCursor(Qt::PointingHandCursor);
    btn_shape->setFocusPolicy(Qt::NoFocus);
    // The arrow stands after the caption, as on a drop-down list.
    btn_shape->setLayoutDirection(Qt::RightToLeft);
    with_symbol(btn_shape, Symbol::Caret, QSize(10, ICON_SIDE));
    connect(btn_shape, &QPushButton::clicked, this, &Toolbar::shape_menu_requested);
    new Tooltip(btn_shape,
                QStringLiteral("Box, circle, line, arrow, tick, cross, star or highlighter"),
                timers_);
    row->add_item(btn_shape, 6, button_entries(btn_shape, QStringLiteral("Shape\u2026")));
    // Built by hand, so it must join the document commands here.
    action_buttons.emplace_back(btn_shape);
    separator(TOOLBAR_SEPARATOR_LEFT);

    cbo_font = new QComboBox(row);
    cbo_font->setObjectName(QStringLiteral("font"));
    cbo_font->addItems(setup.font_choices);
    cbo_font->setStyleSheet(QStringLiteral("font-family: 'Segoe UI'; font-size: 9pt;"));
    cbo_font->setMinimumContentsLength(8);  // the longest family, Helvetica, fits
    // As wide as its minimum content, whatever the fonts are called.
    cbo_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A zero icon size keeps the AdjustToMinimumContentsLengthWithIcon width down to the text
    // alone.
    cbo_font->setIconSize(QSize(0, 0));
    connect(cbo_font, &QComboBox::activated, this,
            [this] { emit font_chosen(cbo_font->currentText()); });
    new Tooltip(cbo_font, QStringLiteral("Font"), timers_);
    row->add_item(cbo_font, 4, combo_entries(cbo_font, QStringLiteral("Font")));

    cbo_size = new QComboBox(row);
    cbo_size->setObjectName(QStringLiteral("size"));
    cbo_size->setEditable(true);
    // A typed size is read as typed: not completed from the list, not added to it.
    cbo_size->setCompleter(nullptr);
    cbo_size->setInsertPolicy(QComboBox::NoInsert);
    cbo_size->addItems(texts(SIZE_CHOICES));
    cbo_size->setStyleSheet(QStringLiteral("font-family: 'Segoe UI'; font-size: 9pt;"));
    cbo_size->setMinimumContentsLength(3);
    cbo_size->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbo_size->setIconSize(QSize(0, 0));
    // A choice, Return, and leaving the box each apply the size once.
    connect(cbo_size, &QComboBox::activated, this, &Toolbar::enter_size);
    connect(cbo_size->lineEdit(), &QLineEdit::returnPressed, this, &Toolbar::enter_size);
    new FocusOutHook(cbo_size->lineEdit(), [this] { enter_size(); });
    new FocusOutHook(cbo_size, [this] { enter_size(); });
    new Tooltip(cbo_size, QStringLiteral("Text size"), timers_);
    // The size box's text field takes focus separately from the box, so it gets its own hook.
    for (QWidget* box :
         std::initializer_list<QWidget*>{cbo_pen, cbo_font, cbo_size, cbo_size->lineEdit()})
        new KeepArrowKeys(box);
    row->add_item(cbo_size, 4, combo_entries(cbo_size, QStringLiteral("Text Size")));

    // Style buttons get no look here; show_style gives them one from their font_style property and
    // the style in force. The tooltip doubles as the overflow menu text.
    auto style_button = [&](const QString& text, const QString& tooltip, const char* font_style,
                            auto signal, int gap) {
        auto* b = new QPushButton(text, row);
        connect(b, &QPushButton::clicked, this, signal);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("font_style", QString::fromLatin1(font_style));
        new Tooltip(b, tooltip, timers_);
        row->add_item(b, gap, button_entries(b, tooltip));
        return b;
    };
    btn_bold = style_button(QStringLiteral("B"), QStringLiteral("Bold"), "font-weight: bold;",
                            &Toolbar::bold_requested, 7);
    btn_italic = style_button(QStringLiteral("I"), QStringLiteral("Italic"), "font-style: italic;",
                              &Toolbar::italic_requested, 2);
    btn_underline = style_button(QStringLiteral("U"), QStringLiteral("Underline"),
                                 "text-decoration: underline;", &Toolbar::underline_requested, 2);
    // While a note is typed, the keyboard may visit these without ending it.
    for (QWidget* control :
         std::initializer_list<QWidget*>{cbo_font, cbo_size, btn_bold, btn_italic, btn_underline})
        control->setProperty(TEXT_STYLE_CONTROL, true);
    separator(TOOLBAR_SEPARATOR_LEFT);

    auto caption = [&](const QString& text, auto signal) {
        auto* label = new ClickableLabel(text, row);
        // Calls the signal through its member pointer, so clicking a caption does the same as
        // clicking the swatch it names.
        label->on_click = [this, signal] { emit(this->*signal)(); };
        label->setStyleSheet(small_font_style(STATUS_FG));
        label->setCursor(Qt::PointingHandCursor);
        return label;
    };
    // The blank text gives the swatch its width; its colour comes from show_style.
    btn_colour = new QPushButton(QStringLiteral("   "), row);
    btn_colour->setObjectName(QStringLiteral("text_colour"));
    btn_colour->setProperty(TEXT_STYLE_CONTROL, true);
    btn_colour->setCursor(Qt::PointingHandCursor);
    btn_colour->setFocusPolicy(Qt::NoFocus);
    connect(btn_colour, &QPushButton::clicked, this, &Toolbar::text_colour_requested);
    new Tooltip(btn_colour, QStringLiteral("Colour of the text \u2014 click to pick"), timers_);
    row->add_item(caption_and_swatch(
                      row, caption(QStringLiteral("Text Colour"), &Toolbar::text_colour_requested),
                      btn_colour),
                  4, button_entries(btn_colour, QStringLiteral("Text Colour\u2026")));
    separator(TOOLBAR_SEPARATOR_LEFT);

    // The caption gets a fixed object name, and its swatch gets one as well.
    QLabel* fill_label =
        caption(QStringLiteral("Background Colour"), &Toolbar::fill_picker_requested);
    fill_label->setObjectName(QString::fromLatin1(FILL_LABEL_NAME));
    btn_fill = new QPushButton(row);
    btn_fill->setObjectName(QString::fromLatin1(FILL_SWATCH_NAME));
    btn_fill->setProperty(TEXT_STYLE_CONTROL, true);
    btn_fill->setCursor(Qt::PointingHandCursor);
    btn_fill->setFocusPolicy(Qt::NoFocus);
    connect(btn_fill, &QPushButton::clicked, this, &Toolbar::fill_picker_requested);
    new Tooltip(
        btn_fill,
        QStringLiteral("Background behind the text \u2014 click to pick a colour or Transparent"),
        timers_);
    // The caption and swatch overflow together as one "Background Colour…" entry, which clicks the
    // swatch.
    row->add_item(caption_and_swatch(row, fill_label, btn_fill), 4,
                  button_entries(btn_fill, QStringLiteral("Background Colour\u2026")));
}

}  // namespace lumbrel

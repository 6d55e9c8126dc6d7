// The two-row toolbar: the wordmark and the folder groups on top; the
// document commands, the mark-up tools, the text style controls, the page
// counter and the status line below. Rebuilt whole, in place, whenever the
// folder lists change.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/assets.h"
#include "app/constants.h"
#include "app/folder_group.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/toolbar_parts.h"
#include "app/tooltip.h"
#include "markup/constants.h"
#include "markup/style_display.h"

namespace lumbrel {

namespace {

// The status line never takes more of the row than this.
constexpr int MAX_STATUS_WIDTH = 420;

template <size_t N>
QStringList texts(const std::array<const char*, N>& items) {
    QStringList out;
    for (const char* item : items) out << QString::fromLatin1(item);
    return out;
}

QString small_font_style(const char* colour) {
    return QStringLiteral("color: %1; font-family: 'Segoe UI'; font-size: 9pt;")
        .arg(QString::fromLatin1(colour));
}

// The part of the address after its last "//".
QString address_without_scheme(const QString& url) {
    const int at = url.lastIndexOf(QStringLiteral("//"));
    return at < 0 ? url : url.mid(at + 2);
}

}  // namespace

void PdfViewer::_build_toolbar() {
    int position = 0;
    if (bar) {
        // The old toolbar may be running the click that asked for this
        // rebuild: it goes once that click has returned.
        position = _column->indexOf(bar);
        bar->hide();
        bar->deleteLater();
    }
    action_buttons.clear();
    tool_buttons.clear();

    auto* frame = new QFrame(root);
    frame->setObjectName(QStringLiteral("toolbar"));
    frame->setStyleSheet(QStringLiteral("#toolbar { background: %1; }").arg(QString::fromLatin1(TOOLBAR_BG)));
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* top_host = new QWidget(frame);
    auto* top = new QHBoxLayout(top_host);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // The bottom row: the controls, at their natural widths, then the page
    // counter and the status line. A window too narrow for all of it cuts
    // the controls off at their right end rather than squeezing captions.
    auto* bottom_line = new QWidget(frame);
    auto* line_layout = new QHBoxLayout(bottom_line);
    line_layout->setContentsMargins(0, 0, 0, 0);
    line_layout->setSpacing(0);
    auto* clip = new ClipRow(bottom_line);
    line_layout->addWidget(clip, 1);
    auto* bottom_host = new QWidget(clip);
    clip->set_content(bottom_host);
    auto* bottom = new QHBoxLayout(bottom_host);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    auto* rule = new QFrame(frame);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(QString::fromLatin1(CREAM_EDGE)));
    rows->addWidget(top_host);
    rows->addWidget(bottom_line);
    rows->addWidget(rule);

    // The button factory: flat, tinted, with its tooltip; document buttons
    // join `action_buttons` unless `always`.
    auto button = [&](QWidget* host, QHBoxLayout* row, const QString& text,
                      std::function<void()> command, const QString& tooltip, int pad = 13,
                      bool always = false, const QString& tint = QString::fromLatin1(BUTTON_TINT)) {
        auto* b = new QPushButton(text, host);
        b->setStyleSheet(factory_button_style(tint, pad));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        // A narrow window clips the row rather than squeezing captions.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (command) QObject::connect(b, &QPushButton::clicked, b, std::move(command));
        new Tooltip(b, tooltip, services.timers);
        row->addSpacing(6);
        row->addWidget(b);
        if (!always) action_buttons.emplace_back(b);
        return b;
    };
    auto separator = [&](QWidget* host, QHBoxLayout* row, int left) {
        row->addWidget(make_rule(host, left, 4, 6, 6));
    };
    auto small_label = [&](QWidget* host, const QString& text, std::function<void()> on_click) {
        auto* label = new ClickableLabel(text, host);
        label->on_click = std::move(on_click);
        label->setStyleSheet(small_font_style(STATUS_FG));
        label->setCursor(Qt::PointingHandCursor);
        return label;
    };

    // --- top row ---
    _logo = _load_wordmark();
    auto* wordmark = new ClickableLabel(top_host);
    wordmark->setObjectName(QStringLiteral("wordmark"));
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
    wordmark->on_click = [this] { open_website(); };
    new Tooltip(wordmark,
                QStringLiteral("Visit %1").arg(address_without_scheme(services.website_url)),
                services.timers);
    top->addWidget(wordmark, 0, Qt::AlignTop);
    top->addWidget(make_rule(top_host, 8, 8, 16, 10));

    FolderGroupSpec save_to{QStringLiteral("Save Files To These Directories"), destinations,
                            QString::fromLatin1(SAVE_TO_TINT), [this](int i) { file_to(i); },
                            [this] { edit_destinations(); },
                            [](const QString& p) { return QStringLiteral("Save As, starting in %1").arg(p); }};
    top->addWidget(make_folder_group(top_host, save_to, services.timers), 0, Qt::AlignTop);
    top->addWidget(make_rule(top_host, 8, 8, 16, 10));
    FolderGroupSpec open_from_spec{QStringLiteral("Open Files From These Directories"), sources,
                                   QString::fromLatin1(OPEN_FROM_TINT), [this](int i) { open_from(i); },
                                   [this] { edit_destinations(); },
                                   [](const QString& p) { return QStringLiteral("Open a PDF from %1").arg(p); }};
    top->addWidget(make_folder_group(top_host, open_from_spec, services.timers), 0, Qt::AlignTop);
    top->addWidget(make_rule(top_host, 8, 8, 16, 10));

    auto* gear_column = new QWidget(top_host);
    auto* gear_layout = new QVBoxLayout(gear_column);
    gear_layout->setContentsMargins(4, 4, 0, 6);
    gear_layout->setSpacing(0);
    auto* gear_heading = new QLabel(QStringLiteral(" "), gear_column);
    gear_heading->setStyleSheet(small_font_style(NAVY) + QStringLiteral(" padding-top: 2px; padding-bottom: 3px;"));
    gear_layout->addWidget(gear_heading);
    auto* gear_row_host = new QWidget(gear_column);
    auto* gear_row = new QHBoxLayout(gear_row_host);
    gear_row->setContentsMargins(0, 0, 0, 0);
    button(gear_row_host, gear_row, QStringLiteral("\u2699"), [this] { edit_destinations(); },
           QStringLiteral("Add, rename or repoint the folders in both groups"), 8, true);
    gear_layout->addWidget(gear_row_host);
    top->addWidget(gear_column, 0, Qt::AlignTop);
    top->addStretch(1);

    // --- bottom row ---
    // 150 px of free space before the commands, given up first when room runs out.
    bottom->addSpacerItem(new QSpacerItem(150, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    btn_open = button(bottom_host, bottom, QStringLiteral("Open\u2026"), [this] { prompt_open(); },
                      QStringLiteral("Open a different PDF - it replaces the one showing now"), 13, true);
    btn_save = button(bottom_host, bottom, QStringLiteral("Save As\u2026"), [this] { save_as(); },
                      QStringLiteral("Save a copy of this PDF"));
    btn_file = button(bottom_host, bottom, QStringLiteral("Move\u2026"), [this] { file_it(); },
                      QStringLiteral("Move this PDF into another folder"));
    btn_print = button(bottom_host, bottom, QStringLiteral("Print"), [this] { print_it(); },
                       QStringLiteral("Print this PDF"));
    separator(bottom_host, bottom, 12);
    btn_text = button(bottom_host, bottom, QStringLiteral("Text"), [this] { choose_tool(QStringLiteral("text")); },
                      QStringLiteral("Type on the page: click Text, then click where you want it.\n"
                                     "Drag to move, double-click to edit, right-click to delete."));
    btn_date = button(bottom_host, bottom, QStringLiteral("\U0001F4C5 Date"),
                      [this] { choose_tool(QStringLiteral("date")); },
                      QStringLiteral("Stamp today's date on the page - double-click it to change the wording"));
    btn_sign = button(bottom_host, bottom, QStringLiteral("\u270D Sign"),
                      [this] { choose_tool(QStringLiteral("ink")); },
                      QStringLiteral("Sign the page: click Sign, then draw your signature with the mouse.\n"
                                     "Uses the Text Colour and the Pen thickness. Right-click a stroke to delete it."));
    cbo_pen = new QComboBox(bottom_host);
    cbo_pen->addItems(texts(PEN_SIZES));
    cbo_pen->setCurrentText(QString::number(pen_size));
    cbo_pen->setStyleSheet(QStringLiteral("font-family: 'Segoe UI'; font-size: 9pt;"));
    cbo_pen->setMinimumContentsLength(2);
    QObject::connect(cbo_pen, &QComboBox::activated, root, [this] { on_pen_change(); });
    new Tooltip(cbo_pen, QStringLiteral("Signature pen thickness (1\u20134)"), services.timers);
    bottom->addSpacing(2);
    bottom->addWidget(cbo_pen);
    bottom->addSpacing(0);
    btn_shape = button(bottom_host, bottom, QStringLiteral("Shape \u25BE"), [this] { show_shape_menu(); },
                       QStringLiteral("Box, circle, line, arrow, tick, cross, star or highlighter"));
    tool_buttons = {{QStringLiteral("text"), btn_text},
                    {QStringLiteral("date"), btn_date},
                    {QStringLiteral("ink"), btn_sign},
                    {QStringLiteral("shape"), btn_shape}};
    separator(bottom_host, bottom, 12);

    cbo_font = new QComboBox(bottom_host);
    cbo_font->addItems(_font_choices());
    cbo_font->setCurrentText(font_family);
    cbo_font->setStyleSheet(QStringLiteral("font-family: 'Segoe UI'; font-size: 9pt;"));
    cbo_font->setMinimumContentsLength(10);
    QObject::connect(cbo_font, &QComboBox::activated, root, [this] { on_font_change(); });
    new Tooltip(cbo_font, QStringLiteral("Font"), services.timers);
    bottom->addSpacing(4);
    bottom->addWidget(cbo_font);
    bottom->addSpacing(4);
    cbo_size = new QComboBox(bottom_host);
    cbo_size->setEditable(true);
    // A typed size is read as typed: not completed from the list, not added to it.
    cbo_size->setCompleter(nullptr);
    cbo_size->setInsertPolicy(QComboBox::NoInsert);
    cbo_size->addItems(texts(SIZE_CHOICES));
    cbo_size->setCurrentText(QString::number(text_size));
    cbo_size->setStyleSheet(QStringLiteral("font-family: 'Segoe UI'; font-size: 9pt;"));
    cbo_size->setMinimumContentsLength(4);
    // A choice, Return, and leaving the box each apply the size once.
    QObject::connect(cbo_size, &QComboBox::activated, root, [this] { on_size_change(); });
    QObject::connect(cbo_size->lineEdit(), &QLineEdit::returnPressed, root,
                     [this] { on_size_change(); });
    new FocusOutHook(cbo_size->lineEdit(), [this] { on_size_change(); });
    new Tooltip(cbo_size, QStringLiteral("Text size"), services.timers);
    for (QWidget* box : std::initializer_list<QWidget*>{cbo_pen, cbo_font, cbo_size, cbo_size->lineEdit()})
        new KeepArrowKeys(box);
    bottom->addWidget(cbo_size);
    bottom->addSpacing(6);

    auto style_button = [&](const QString& text, const QString& tooltip, const char* font_style,
                            std::function<void()> command) {
        auto* b = new QPushButton(text, bottom_host);
        QObject::connect(b, &QPushButton::clicked, b, std::move(command));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("font_style", QString::fromLatin1(font_style));
        new Tooltip(b, tooltip, services.timers);
        bottom->addSpacing(1);
        bottom->addWidget(b);
        return b;
    };
    btn_bold = style_button(QStringLiteral("B"), QStringLiteral("Bold"), "font-weight: bold;",
                            [this] { toggle_bold(); });
    btn_italic = style_button(QStringLiteral("I"), QStringLiteral("Italic"), "font-style: italic;",
                              [this] { toggle_italic(); });
    btn_underline = style_button(QStringLiteral("U"), QStringLiteral("Underline"),
                                 "text-decoration: underline;", [this] { toggle_underline(); });
    separator(bottom_host, bottom, 12);

    bottom->addSpacing(4);
    bottom->addWidget(small_label(bottom_host, QStringLiteral("Text Colour"), [this] { pick_colour(); }));
    bottom->addSpacing(3);
    btn_colour = new QPushButton(QStringLiteral("   "), bottom_host);
    btn_colour->setCursor(Qt::PointingHandCursor);
    btn_colour->setFocusPolicy(Qt::NoFocus);
    QObject::connect(btn_colour, &QPushButton::clicked, root, [this] { pick_colour(); });
    new Tooltip(btn_colour, QStringLiteral("Colour of the text \u2014 click to pick"), services.timers);
    bottom->addWidget(btn_colour);
    bottom->addSpacing(8);
    separator(bottom_host, bottom, 8);
    bottom->addSpacing(4);
    QLabel* fill_label = small_label(bottom_host, QStringLiteral("Background Colour"),
                                     [this] { open_fill_picker(); });
    fill_label->setObjectName(QString::fromLatin1(FILL_LABEL_NAME));
    bottom->addWidget(fill_label);
    bottom->addSpacing(3);
    btn_fill = new QPushButton(bottom_host);
    btn_fill->setCursor(Qt::PointingHandCursor);
    btn_fill->setFocusPolicy(Qt::NoFocus);
    QObject::connect(btn_fill, &QPushButton::clicked, root, [this] { open_fill_picker(); });
    new Tooltip(btn_fill,
                QStringLiteral("Background behind the text \u2014 click to pick a colour or Transparent"),
                services.timers);
    bottom->addWidget(btn_fill);
    bottom->addSpacing(4);
    separator(bottom_host, bottom, 8);

    bottom->addStretch(1);
    page_label = new QLabel(bottom_line);
    page_label->setStyleSheet(small_font_style(STATUS_FG));
    line_layout->addWidget(page_label);
    line_layout->addSpacing(4 + 12);
    status = new QLabel(bottom_line);
    status->setStyleSheet(small_font_style(STATUS_FG));
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->setMaximumWidth(MAX_STATUS_WIDTH);
    line_layout->addWidget(status);
    line_layout->addSpacing(12);

    bar = frame;
    _column->insertWidget(position, frame);

    _checker = make_checker();
    _paint_swatches();
    _refresh_style_buttons();
    _sync_text_button();
    _update_page_label();
    _sync_buttons();
}

void PdfViewer::_sync_buttons() {
    for (const QPointer<QPushButton>& b : action_buttons) {
        if (!b) continue;
        b->setEnabled(doc != nullptr);
        b->setCursor(doc ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

std::optional<QPixmap> PdfViewer::_load_wordmark() const {
    return load_asset(services.asset_dir, QStringLiteral("assets/wordmark.png"), 26,
                      QString::fromLatin1(CREAM));
}

void PdfViewer::open_website() {
    QString reason;
    if (!services.browser->open_url(services.website_url, &reason)) {
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Could not open %1\n\n%2").arg(services.website_url, reason));
        return;
    }
    set_status(QStringLiteral("Opened %1").arg(address_without_scheme(services.website_url)), 3000);
}

}  // namespace lumbrel

// How the toolbar shows the style and tool in force: the swatches, the lit
// B, I and U buttons, the lit tool button and the font choices.
#include "markup/style_display.h"

#include <QComboBox>
#include <QIcon>
#include <QPushButton>

#include "app/constants.h"
#include "app/pdfviewer.h"
#include "app/toolbar_parts.h"
#include "markup/fonts.h"
#include "markup/markup_record.h"

namespace lumbrel {

namespace {

constexpr const char* SIZE_BOX_WATCHED = "lumbrel_size_box_watched";

}  // namespace

QImage make_checker(int side, int cell) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb grey = qRgb(198, 203, 210);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x / cell + y / cell) % 2 == 0) image.setPixel(x, y, grey);
    return image;
}

QImage solid_swatch(const QColor& colour, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

namespace {

QString swatch_style(const QString& background, int pad_vertical) {
    return QStringLiteral("QPushButton { background: %1; border: 1px solid #9AA5B4;"
                          " padding: %2px 2px; }")
        .arg(background)
        .arg(pad_vertical);
}

// B, I and U: lit when on, plain toolbar colour when off. The border is
// there either way, so lighting one never moves its neighbours.
QString style_button_look(bool on, const QString& font_style) {
    const QString background = on ? QString::fromLatin1(LIT_BACKGROUND) : QString::fromLatin1(TOOLBAR_BG);
    const QString border = QStringLiteral("1px solid %1").arg(QString::fromLatin1(on ? LIT_BORDER : TOOLBAR_BG));
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3; padding: 3px 3px;"
                          " font-family: 'Segoe UI'; font-size: 10pt; min-width: 1.2em; %4 }")
        .arg(background, QString::fromLatin1(NAVY), border, font_style);
}

}  // namespace

void PdfViewer::_paint_swatches() {
    if (!bar) return;
    QPushButton* btn_colour = bar->btn_colour;
    QPushButton* btn_fill = bar->btn_fill;
    if (btn_colour) btn_colour->setStyleSheet(swatch_style(text_colour, 5));
    if (btn_fill) {
        // No background shows the checkerboard; a colour that cannot be read
        // shows white.
        _fill_img = QPixmap::fromImage(
            fill_colour.isEmpty()
                ? _checker
                : solid_swatch(parse_colour_text(fill_colour).value_or(QColor(Qt::white))));
        btn_fill->setIcon(QIcon(_fill_img));
        btn_fill->setIconSize(_fill_img.size());
        btn_fill->setStyleSheet(swatch_style(QString::fromLatin1(TOOLBAR_BG), 2));
    }
}

void PdfViewer::_refresh_style_buttons() {
    if (!bar) return;
    const std::pair<QPushButton*, bool> buttons[] = {
        {bar->btn_bold, text_bold}, {bar->btn_italic, text_italic}, {bar->btn_underline, text_underline}};
    for (const auto& [b, on] : buttons) {
        if (!b) continue;
        b->setStyleSheet(style_button_look(on, b->property("font_style").toString()));
        b->setProperty("lit", on);  // ticked in the overflow menu
    }
    // The keyboard focus of an editable size box sits on the box or on its
    // text field, whichever the window system chose: leaving either counts
    // as leaving the box. Watched once per box the toolbar builds. The hook
    // speaks only to the toolbar, which it cannot outlive: the viewer hears
    // of it through the toolbar's own connection, which goes with the
    // toolbar before the viewer does (see ~PdfViewer).
    if (bar->cbo_size && !bar->cbo_size->property(SIZE_BOX_WATCHED).toBool()) {
        bar->cbo_size->setProperty(SIZE_BOX_WATCHED, true);
        Toolbar* toolbar = bar;
        new FocusOutHook(bar->cbo_size, [toolbar] { emit toolbar->size_entered(); });
    }
}

void PdfViewer::_sync_text_button() {
    if (!bar) return;
    for (const auto& [key, b] : bar->tool_buttons) {
        if (!b) continue;
        const bool lit = tool && (*tool == key || (key == QLatin1String("shape") && is_shape_kind(*tool)));
        b->setStyleSheet(factory_button_style(QString::fromLatin1(BUTTON_TINT), TOOLBAR_BUTTON_PAD, lit));
        b->setProperty("lit", lit);  // ticked in the overflow menu
    }
}

QStringList PdfViewer::_font_choices() const { return available_fonts(*services.fonts); }

}  // namespace lumbrel

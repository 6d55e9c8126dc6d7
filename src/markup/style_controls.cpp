// The text style and colour controls: pen, font, size, B, I, U, the text
// colour chooser and the background colour pop-up. They set the style of
// new mark-ups and restyle the selected one (and the note being typed).
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/popups.h"
#include "markup/style_display.h"

namespace lumbrel {

namespace {

const char* const FILL_CHOICES[2][6] = {
    {"#FFF06A", "#FFD24D", "#FFB3B3", "#FF6A6A", "#B7E3B0", "#8FD08A"},
    {"#BBD5F0", "#7FB1E8", "#D9C2F0", "#000000", "#BFBFBF", "#FFFFFF"}};
constexpr const char* MORE_FILL_START = "#BBD5F0";

// Closes the background pop-up on a press of the first button anywhere in
// the main window, leaving the press to do what it does there. The
// background swatch and its label are left to their own click, which closes
// the pop-up that is open rather than opening it again.
class FillDismiss : public QObject {
public:
    FillDismiss(QWidget* window, PdfViewer* viewer)
        : QObject(window), window_(window), viewer_(viewer), alive_(viewer->_alive) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && !alive_.expired() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == window_ && !opens_the_pop_up(widget))
                viewer_->_maybe_close_fill();
        }
        return false;
    }

private:
    bool opens_the_pop_up(QWidget* widget) const {
        return (viewer_->bar && widget == viewer_->bar->btn_fill.data()) ||
               widget->objectName() == QLatin1String(FILL_LABEL_NAME);
    }

    QWidget* window_;
    PdfViewer* viewer_;
    std::weak_ptr<int> alive_;
};

// Escape inside the pop-up closes it. The pop-up is a tool window of the
// main window, whose window-wide keys stay live while it has the focus: its
// Escape is claimed here first, so it never reaches the main window's.
class FillPopupKeys : public QObject {
public:
    FillPopupKeys(QWidget* popup, PdfViewer* viewer) : QObject(popup), viewer_(viewer) {
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            viewer_->_close_fill_pop();
            return true;
        }
        return false;
    }

private:
    PdfViewer* viewer_;
};

}  // namespace

void PdfViewer::on_pen_change() {
    bool ok = false;
    QComboBox* cbo_pen = bar ? bar->cbo_pen.data() : nullptr;
    const int value = cbo_pen ? cbo_pen->currentText().trimmed().toInt(&ok) : 0;
    pen_size = ok ? std::max(1, value) : PEN_DEFAULT;
}

void PdfViewer::on_font_change() {
    QComboBox* cbo_font = bar ? bar->cbo_font.data() : nullptr;
    const QString chosen = cbo_font ? cbo_font->currentText() : QString();
    font_family = chosen.isEmpty() ? QString::fromLatin1(DEFAULT_FONT) : chosen;
    _apply_text_style(StyleField::Font);
}

// Return in the size box or a size picked from its list applies the size;
// merely leaving the box applies it only when it was changed there, so that
// a note sized with its handle keeps its size when the focus passes by.
void PdfViewer::on_size_change() {
    QComboBox* cbo_size = bar ? bar->cbo_size.data() : nullptr;
    if (!cbo_size) return;
    const bool left_the_box = !cbo_size->hasFocus() && !cbo_size->lineEdit()->hasFocus();
    const int before = text_size;
    bool ok = false;
    const double typed = cbo_size->currentText().trimmed().toDouble(&ok);
    if (ok && std::isfinite(typed)) {
        text_size = static_cast<int>(std::clamp(std::trunc(typed), MIN_TEXT_SIZE, MAX_TEXT_SIZE));
    }
    cbo_size->setCurrentText(QString::number(text_size));
    if (left_the_box && text_size == before) return;
    _apply_text_style(StyleField::Size);
    if (!left_the_box) _refocus_editor();
}

void PdfViewer::toggle_bold() {
    text_bold = !text_bold;
    _apply_text_style(StyleField::Bold);
}

void PdfViewer::toggle_italic() {
    text_italic = !text_italic;
    _apply_text_style(StyleField::Italic);
}

void PdfViewer::toggle_underline() {
    text_underline = !text_underline;
    _apply_text_style(StyleField::Underline);
}

// The selected note and the note being typed take the one field the control
// sets; their other style fields stay as they are.
void PdfViewer::_apply_text_style(StyleField field) {
    _restyle_marked(
        [this, field](MarkupRecord& r) {
            if (r.kind != QLatin1String("text")) return;
            switch (field) {
                case StyleField::Font:
                    r.font = font_family;
                    break;
                case StyleField::Size:
                    r.size = text_size;
                    break;
                case StyleField::Bold:
                    r.bold = text_bold;
                    break;
                case StyleField::Italic:
                    r.italic = text_italic;
                    break;
                case StyleField::Underline:
                    r.underline = text_underline;
                    break;
            }
        },
        QStringLiteral("Text style"));
    _style_editor();
    _refresh_style_buttons();
    _draw_annotations();
    if (field != StyleField::Size) _refocus_editor();
}

// The selected mark-up and the note being typed take a new look, as one
// step each.
void PdfViewer::_restyle_marked(const std::function<void(MarkupRecord&)>& change,
                                const QString& what) {
    for (const std::optional<int>& index : {markups.selected(), _editor_index}) {
        if (!index || !markups.contains(*index)) continue;
        MarkupRecord r = markups[*index];
        change(r);
        markups.replace(*index, r, what);
    }
}

void PdfViewer::pick_colour() {
    const std::optional<QColor> chosen = services.dialogs->choose_colour(
        root, QStringLiteral("Line and text colour"), QColor(text_colour));
    if (!chosen) return;
    text_colour = chosen->name().toUpper();
    settings["text_colour"] = text_colour.toStdString();
    save_settings_now();
    _paint_swatches();
    _restyle_marked([this](MarkupRecord& r) { r.colour = text_colour; }, QStringLiteral("Colour"));
    _style_editor();
    _draw_annotations();
    _refocus_editor();
}

void PdfViewer::open_fill_picker() {
    if (_fill_pop) {
        _close_fill_pop();
        return;
    }
    set_status(QStringLiteral("Choose a background colour\u2026"), 4000);
    auto* popup = new QFrame(root, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setObjectName(QStringLiteral("fill_popup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setStyleSheet(QStringLiteral("#fill_popup { background: #ffffff; border: 1px solid #9AA5B4; }"));
    auto* panel = new QVBoxLayout(popup);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Background colour"), popup);
    title->setStyleSheet(QStringLiteral("color: %1; background: #ffffff; font-family: 'Segoe UI Semibold';"
                                        " font-size: 9pt; padding: 8px 10px 4px 10px;")
                             .arg(QString::fromLatin1(NAVY)));
    panel->addWidget(title);

    auto* grid_host = new QWidget(popup);
    auto* grid = new QGridLayout(grid_host);
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setSpacing(4);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 6; ++column) {
            const QString colour = QString::fromLatin1(FILL_CHOICES[row][column]);
            auto* b = new QPushButton(QStringLiteral("  "), grid_host);
            b->setObjectName(colour);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(QStringLiteral("QPushButton, QPushButton:pressed { background: %1;"
                                            " border: 1px solid #cfcfcf; padding: 5px 8px; }")
                                 .arg(colour));
            QObject::connect(b, &QPushButton::clicked, root, [this, colour] { _choose_fill(colour); });
            grid->addWidget(b, row, column);
        }
    }
    panel->addWidget(grid_host);

    auto* more = new QPushButton(QStringLiteral("More colours\u2026"), popup);
    more->setObjectName(QStringLiteral("more_colours"));
    more->setCursor(Qt::PointingHandCursor);
    more->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: #ffffff; border: none;"
                                       " text-align: left; font-family: 'Segoe UI'; font-size: 9pt;"
                                       " margin: 6px 10px 2px 10px; }")
                            .arg(QString::fromLatin1(NAVY)));
    QObject::connect(more, &QPushButton::clicked, root, [this] { _more_fill(); });
    panel->addWidget(more);

    auto* transparent = new QPushButton(QStringLiteral("  Transparent  (no background)"), popup);
    transparent->setObjectName(QStringLiteral("transparent"));
    transparent->setIcon(QIcon(QPixmap::fromImage(_checker)));
    transparent->setCursor(Qt::PointingHandCursor);
    transparent->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: #F4F6F8; border: none; text-align: left;"
        " font-family: 'Segoe UI'; font-size: 9pt; padding: 6px 8px; margin: 4px 8px 8px 8px; }"
        "QPushButton:pressed { background: #E7EDF3; }")
                                   .arg(QString::fromLatin1(NAVY)));
    QObject::connect(transparent, &QPushButton::clicked, root, [this] { _choose_fill(QString()); });
    panel->addWidget(transparent);

    new FillPopupKeys(popup, this);
    popup->adjustSize();
    popup->resize(popup->sizeHint() + QSize(2, 2));
    // Under the swatch (or the "»" button offering it), wholly on the screen.
    if (bar && bar->btn_fill) place_popup(popup, bar->anchor_for(bar->btn_fill), QPoint(0, 2));
    popup->show();
    popup->raise();
    _fill_pop = popup;
    services.timers->schedule(1, [this] { _arm_fill_dismiss(); });
}

void PdfViewer::_arm_fill_dismiss() {
    if (!_fill_pop || _fill_dismiss_id) return;
    _fill_dismiss_id = new FillDismiss(root, this);
}

void PdfViewer::_maybe_close_fill() { _close_fill_pop(); }

void PdfViewer::_close_fill_pop() {
    if (_fill_dismiss_id) {
        _fill_dismiss_id->deleteLater();
        qApp->removeEventFilter(_fill_dismiss_id);
        _fill_dismiss_id = nullptr;
    }
    if (_fill_pop) {
        _fill_pop->close();
        _fill_pop = nullptr;
    }
}

void PdfViewer::_choose_fill(const QString& colour) {
    _apply_fill(colour);
    _close_fill_pop();
    if (_editor) {
        // The pop-up may have had the focus: typing goes on in the note.
        root->activateWindow();
        _refocus_editor();
    }
}

void PdfViewer::_more_fill() {
    _close_fill_pop();
    pick_fill();
}

void PdfViewer::pick_fill() {
    const QColor start(fill_colour.isEmpty() ? QString::fromLatin1(MORE_FILL_START) : fill_colour);
    const std::optional<QColor> chosen =
        services.dialogs->choose_colour(root, QStringLiteral("Background colour"), start);
    if (chosen) _apply_fill(chosen->name().toUpper());
}

void PdfViewer::_apply_fill(const QString& colour) {
    fill_colour = colour;
    settings["fill_colour"] = colour.toStdString();
    save_settings_now();
    _restyle_marked([&colour](MarkupRecord& r) { r.fill = colour; }, QStringLiteral("Background"));
    _paint_swatches();
    _draw_annotations();
    _refocus_editor();
}

}  // namespace lumbrel

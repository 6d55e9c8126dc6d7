// The text style and colour controls: pen, font, size, B, I, U, the text
// colour chooser and the background colour pop-up. They set the style of
// new mark-ups and restyle the selected one (and the note being typed).
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/constants.h"
#include "app/popups.h"
#include "markup/markup_editor.h"
#include "markup/style_display.h"
#include "platform/dialogs.h"

namespace lumbrel {

namespace {

const char* const FILL_CHOICES[2][6] = {
    {"#FFF06A", "#FFD24D", "#FFB3B3", "#FF6A6A", "#B7E3B0", "#8FD08A"},
    {"#BBD5F0", "#7FB1E8", "#D9C2F0", "#000000", "#BFBFBF", "#FFFFFF"}};
constexpr const char* MORE_FILL_START = "#BBD5F0";

// Closes the background pop-up on a press of the first button anywhere in
// the main window, leaving the press to do what it does there. The
// background swatch and its label are left to their own click, which closes
// the pop-up that is open rather than opening it again. Owned by the editor.
class FillDismiss : public QObject {
  public:
    FillDismiss(QWidget* window, MarkupEditor* editor)
        : QObject(editor), window_(window), editor_(editor) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == window_ && !opens_the_pop_up(widget))
                editor_->close_fill_picker();
        }
        return false;
    }

  private:
    static bool opens_the_pop_up(const QWidget* widget) {
        return widget->objectName() == QLatin1String(FILL_SWATCH_NAME) ||
               widget->objectName() == QLatin1String(FILL_LABEL_NAME);
    }

    QWidget* window_;
    MarkupEditor* editor_;
};

// Escape inside the pop-up closes it. The pop-up is a tool window of the
// main window, whose window-wide keys stay live while it has the focus: its
// Escape is claimed here first, so it never reaches the main window's.
// Owned by the editor, it watches the pop-up as long as both last.
class FillPopupKeys : public QObject {
  public:
    FillPopupKeys(QWidget* popup, MarkupEditor* editor) : QObject(editor), editor_(editor) {
        popup->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            editor_->close_fill_picker();
            return true;
        }
        return false;
    }

  private:
    MarkupEditor* editor_;
};

}  // namespace

void MarkupEditor::set_style(const MarkupStyle& style) {
    style_ = style;
    emit style_changed(style_);
}

void MarkupEditor::set_pen(const QString& choice) {
    bool ok = false;
    const int value = choice.trimmed().toInt(&ok);
    style_.pen_size = ok ? std::max(1, value) : PEN_DEFAULT;
    emit style_changed(style_);
}

void MarkupEditor::set_font(const QString& family) {
    style_.font_family = family.isEmpty() ? QString::fromLatin1(DEFAULT_FONT) : family;
    apply_text_style(StyleField::Font);
}

// Return in the size box or a size picked from its list applies the size;
// merely leaving the box applies it only when it was changed there, so that
// a note sized with its handle keeps its size when the focus passes by.
void MarkupEditor::enter_text_size(const QString& typed, bool left_the_box) {
    const int before = style_.text_size;
    bool ok = false;
    const double size = typed.trimmed().toDouble(&ok);
    if (ok && std::isfinite(size)) {
        style_.text_size =
            static_cast<int>(std::clamp(std::trunc(size), MIN_TEXT_SIZE, MAX_TEXT_SIZE));
    }
    if (left_the_box && style_.text_size == before) {
        emit style_changed(style_);
        return;
    }
    apply_text_style(StyleField::Size);
    if (!left_the_box) refocus_note();
}

void MarkupEditor::toggle_bold() {
    style_.bold = !style_.bold;
    apply_text_style(StyleField::Bold);
}

void MarkupEditor::toggle_italic() {
    style_.italic = !style_.italic;
    apply_text_style(StyleField::Italic);
}

void MarkupEditor::toggle_underline() {
    style_.underline = !style_.underline;
    apply_text_style(StyleField::Underline);
}

// The selected note and the note being typed take the one field the control
// sets; their other style fields stay as they are.
void MarkupEditor::apply_text_style(StyleField field) {
    restyle_marked(
        [this, field](MarkupRecord& r) {
            if (r.kind != MarkKind::Text) return;
            switch (field) {
                case StyleField::Font:
                    r.font = style_.font_family;
                    break;
                case StyleField::Size:
                    r.size = style_.text_size;
                    break;
                case StyleField::Bold:
                    r.bold = style_.bold;
                    break;
                case StyleField::Italic:
                    r.italic = style_.italic;
                    break;
                case StyleField::Underline:
                    r.underline = style_.underline;
                    break;
            }
        },
        QStringLiteral("Text style"));
    style_note_editor();
    emit style_changed(style_);
    redraw();
    if (field != StyleField::Size) refocus_note();
}

// The selected mark-up and the note being typed take a new look, as one
// step each.
void MarkupEditor::restyle_marked(const std::function<void(MarkupRecord&)>& change,
                                  const QString& what) {
    if (!model_) return;
    for (const std::optional<int>& index : {model_->selected(), editor_index_}) {
        if (!index || !model_->contains(*index)) continue;
        MarkupRecord r = (*model_)[*index];
        change(r);
        model_->replace(*index, r, what);
    }
}

void MarkupEditor::pick_colour() {
    const std::optional<QColor> chosen = services_.dialogs->choose_colour(
        services_.window, QStringLiteral("Line and text colour"), QColor(style_.text_colour));
    if (!chosen) return;
    style_.text_colour = chosen->name().toUpper();
    emit colour_kept(QStringLiteral("text_colour"), style_.text_colour);
    emit style_changed(style_);
    restyle_marked([this](MarkupRecord& r) { r.colour = style_.text_colour; },
                   QStringLiteral("Colour"));
    style_note_editor();
    redraw();
    refocus_note();
}

void MarkupEditor::open_fill_picker(QWidget* anchor) {
    if (fill_pop_) {
        close_fill_picker();
        return;
    }
    emit status_message(QStringLiteral("Choose a background colour\u2026"), 4000);
    auto* popup =
        new QFrame(services_.window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setObjectName(QStringLiteral("fill_popup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setStyleSheet(
        QStringLiteral("#fill_popup { background: #ffffff; border: 1px solid #9AA5B4; }"));
    auto* panel = new QVBoxLayout(popup);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Background colour"), popup);
    title->setStyleSheet(
        QStringLiteral("color: %1; background: #ffffff; font-family: 'Segoe UI Semibold';"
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
            QObject::connect(b, &QPushButton::clicked, this,
                             [this, colour] { choose_fill(colour); });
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
    QObject::connect(more, &QPushButton::clicked, this, [this] { more_fill(); });
    panel->addWidget(more);

    auto* transparent = new QPushButton(QStringLiteral("  Transparent  (no background)"), popup);
    transparent->setObjectName(QStringLiteral("transparent"));
    transparent->setIcon(QIcon(QPixmap::fromImage(make_checker())));
    transparent->setCursor(Qt::PointingHandCursor);
    transparent->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; background: #F4F6F8; border: none; text-align: left;"
            " font-family: 'Segoe UI'; font-size: 9pt; padding: 6px 8px; margin: 4px 8px 8px 8px; }"
            "QPushButton:pressed { background: #E7EDF3; }")
            .arg(QString::fromLatin1(NAVY)));
    QObject::connect(transparent, &QPushButton::clicked, this, [this] { choose_fill(QString()); });
    panel->addWidget(transparent);

    fill_keys_ = new FillPopupKeys(popup, this);
    popup->adjustSize();
    popup->resize(popup->sizeHint() + QSize(2, 2));
    // Under the swatch (or the "»" button offering it), wholly on the screen.
    if (anchor) place_popup(popup, anchor, QPoint(0, 2));
    popup->show();
    popup->raise();
    fill_pop_ = popup;
    if (fill_arming_) services_.timers->cancel(fill_arming_);
    fill_arming_ = services_.timers->schedule(1, [this] {
        fill_arming_ = 0;
        arm_fill_dismiss();
    });
}

void MarkupEditor::arm_fill_dismiss() {
    if (!fill_pop_ || fill_dismiss_) return;
    fill_dismiss_ = new FillDismiss(services_.window, this);
}

void MarkupEditor::close_fill_picker() {
    if (fill_dismiss_) {
        fill_dismiss_->deleteLater();
        qApp->removeEventFilter(fill_dismiss_);
        fill_dismiss_ = nullptr;
    }
    if (fill_keys_) {
        fill_keys_->deleteLater();
        fill_keys_ = nullptr;
    }
    if (fill_pop_) {
        fill_pop_->close();
        fill_pop_ = nullptr;
    }
}

void MarkupEditor::choose_fill(const QString& colour) {
    apply_fill(colour);
    close_fill_picker();
    if (editor_) {
        // The pop-up may have had the focus: typing goes on in the note.
        services_.window->activateWindow();
        refocus_note();
    }
}

void MarkupEditor::more_fill() {
    close_fill_picker();
    pick_fill();
}

void MarkupEditor::pick_fill() {
    const QColor start(style_.fill_colour.isEmpty() ? QString::fromLatin1(MORE_FILL_START)
                                                    : style_.fill_colour);
    const std::optional<QColor> chosen = services_.dialogs->choose_colour(
        services_.window, QStringLiteral("Background colour"), start);
    if (chosen) apply_fill(chosen->name().toUpper());
}

void MarkupEditor::apply_fill(const QString& colour) {
    style_.fill_colour = colour;
    emit colour_kept(QStringLiteral("fill_colour"), colour);
    restyle_marked([&colour](MarkupRecord& r) { r.fill = colour; }, QStringLiteral("Background"));
    style_note_editor();
    emit style_changed(style_);
    redraw();
    refocus_note();
}

}  // namespace lumbrel

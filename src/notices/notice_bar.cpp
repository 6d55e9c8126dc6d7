#include "notices/notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/constants.h"
#include "app/icons.h"

namespace lumbrel {

namespace {

// The small bar button: flat, "Segoe UI" 9, 12 px inner margin at the sides
// and 4 px above and below, a 1 px ring in CREAM_EDGE, no change on hover.
QString bar_button_style(const QString& background, const QString& text,
                         const QString& pressed_background, const QString& pressed_text) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3;"
               " padding: 4px 12px; font-family: 'Segoe UI'; font-size: 9pt; }"
               "QPushButton:hover { background: %1; color: %2; }"
               "QPushButton:pressed { background: %4; color: %5; }")
        .arg(background, text, QString::fromLatin1(CREAM_EDGE), pressed_background, pressed_text);
}

// A bar's label. Its text never asks for more width than it gets: in a
// narrow window it is cut off at the right instead of pushing the window
// wider. The detail text gives way first: it has only the room the headline
// and the buttons leave, so that the headline is whole wherever it fits.
QLabel* bar_label(QWidget* host, const QString& text, const QString& style, int left, int right,
                  bool gives_way) {
    auto* label = new QLabel(host);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    label->setContentsMargins(left, BAR_TEXT_VERTICAL, right, BAR_TEXT_VERTICAL);
    label->setMinimumWidth(1);
    if (gives_way) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

NoticeBar::NoticeBar(QWidget* parent, const NoticeBarLook& look, const QString& headline,
                     const QString& detail, int headline_right, const QIcon& sign)
    : QFrame(parent), look_(look) {
    setObjectName(QStringLiteral("notice_bar"));
    setStyleSheet(QStringLiteral("#notice_bar { background: %1; }")
                      .arg(QString::fromLatin1(look.background)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* row_host = new QWidget(this);
    row_ = new QHBoxLayout(row_host);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("notice_rule"));
    rule->setFixedHeight(1);
    rule->setStyleSheet(
        QStringLiteral("#notice_rule { background: %1; }").arg(QString::fromLatin1(CREAM_EDGE)));
    rows->addWidget(row_host);
    rows->addWidget(rule);

    headline_ = bar_label(row_host, headline,
                          QStringLiteral("color: %1; font-family: 'Segoe UI Semibold';"
                                         " font-weight: 600; font-size: 10pt;")
                              .arg(QString::fromLatin1(NAVY)),
                          sign.isNull() ? BAR_HEADLINE_LEFT : BAR_SIGN_GAP, headline_right, false);
    detail_ = bar_label(row_host, detail,
                        QStringLiteral("color: %1; font-family: 'Segoe UI'; font-size: 9pt;")
                            .arg(QString::fromLatin1(STATUS_FG)),
                        0, 0, true);
    if (!sign.isNull()) {
        sign_ = new IconView(sign, QSize(BAR_SIGN_SIDE, BAR_SIGN_SIDE), row_host);
        sign_->setContentsMargins(BAR_HEADLINE_LEFT, 0, 0, 0);
        row_->addWidget(sign_);
    }
    row_->addWidget(headline_);
    // The detail takes the room left, up to the buttons.
    row_->addWidget(detail_, 1);
    buttons_from_ = row_->count();
}

QPushButton* NoticeBar::add_button(const QString& text, std::function<void()> command,
                                   bool primary) {
    // Each button sits in a slot of its own that holds its outer space.
    auto* slot = new QWidget(row_->parentWidget());
    auto* slot_layout = new QHBoxLayout(slot);
    slot_layout->setContentsMargins(BAR_BUTTON_GAP, BAR_BUTTON_VERTICAL_GAP,
                                    primary ? BAR_PRIMARY_EDGE_GAP : BAR_BUTTON_GAP,
                                    BAR_BUTTON_VERTICAL_GAP);
    slot_layout->setSpacing(0);
    auto* button = new QPushButton(text, slot);
    const QString navy = QString::fromLatin1(NAVY);
    const QString white = QStringLiteral("#ffffff");
    button->setStyleSheet(
        primary ? bar_button_style(navy, white, QString::fromLatin1(PRIMARY_PRESSED), white)
                : bar_button_style(QString::fromLatin1(PLAIN_BUTTON_BG), navy,
                                   QString::fromLatin1(look_.pressed_tint), navy));
    button->setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    if (command) QObject::connect(button, &QPushButton::clicked, button, std::move(command));
    slot_layout->addWidget(button);
    // Placed from the right edge leftwards in the order of creation: every
    // new button goes left of the earlier ones.
    row_->insertWidget(buttons_from_, slot);
    return button;
}

void insert_notice_bar(QVBoxLayout* column, QWidget* page_view, NoticeBar* bar) {
    const int at = column->indexOf(page_view);
    // The layout shows it with the window's next pass through the event
    // loop, together with the page view's new size.
    column->insertWidget(at < 0 ? column->count() : at, bar);
}

std::vector<QPointer<QWidget>> notice_bars_in(QVBoxLayout* column) {
    std::vector<QPointer<QWidget>> bars;
    for (int i = 0; i < column->count(); ++i)
        if (auto* bar = qobject_cast<NoticeBar*>(column->itemAt(i)->widget()))
            bars.emplace_back(bar);
    return bars;
}

void insert_notice_bar_among(QVBoxLayout* column, QWidget* page_view, NoticeBar* bar,
                             const std::vector<QPointer<QWidget>>& earlier) {
    for (int i = 0; i < column->count(); ++i) {
        QWidget* w = column->itemAt(i)->widget();
        if (w == page_view) break;
        if (!qobject_cast<NoticeBar*>(w)) continue;
        const bool was_there =
            std::any_of(earlier.begin(), earlier.end(),
                        [w](const QPointer<QWidget>& e) { return e.data() == w; });
        if (!was_there) {
            column->insertWidget(i, bar);
            return;
        }
    }
    insert_notice_bar(column, page_view, bar);
}

void remove_notice_bar(QVBoxLayout* column, QPointer<QWidget>& field) {
    QWidget* bar = field;
    field = nullptr;
    if (!bar) return;
    column->removeWidget(bar);
    bar->hide();
    // Its own button may be the one asking: it goes once the click is over.
    bar->deleteLater();
}

}  // namespace lumbrel

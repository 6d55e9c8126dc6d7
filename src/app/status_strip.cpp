/*
 * Builds the strip along the bottom of the window and the one-line label that shows its messages.
 * The constructor creates every control, styles it, and lays them out in one row: the side-panel
 * toggle, a tight previous/counter/next group, the stretching status line with its Cancel button,
 * the zoom group, and the keys button. Messages go through show_message, which may schedule a
 * clearing on the TimerQueue; each pending handle stays in clearings_ until it fires or the
 * destructor cancels it. show_work attaches a cancel callback behind the Cancel button, and
 * end_work drops it.
 */
#include "app/status_strip.h"

#include <memory>

#include <QPushButton>

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/constants.h"

namespace lumbrel {

namespace {

// Serves as the row's left and right margins and as the gap between its items, so the ends match
// the gaps.
constexpr int STRIP_SIDE = 12;  // clear space at both ends

// The shared text look for the strip's labels and buttons; callers append more rules after it,
// which is why it ends with a semicolon.
QString strip_text_style() {
    return QStringLiteral("color: %1; font-family: 'Segoe UI'; font-size: 9pt;")
        .arg(QString::fromLatin1(STATUS_FG));
}

}  // namespace

// Plain text, so a message shows exactly as written. The Ignored horizontal policy lets the layout
// give the label any width, so long text is cut short instead of widening the strip.
ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The result depends on the current geometry, because it elides to the contents width. is_elided
// compares it with the full text, so a multi-line message counts as elided even when its first
// line fits, and it gets the tooltip.
QString ElidedLabel::shown_text() const {
    // Only the first line: a message never makes the strip taller.
    const QString line = text().section(u'\n', 0, 0);
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

// Zero width means a long message never forces the strip wider; only the height comes from QLabel.
QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

// The width is the whole text's one-line advance, but the Ignored policy set in the constructor
// makes the layout disregard it.
QSize ElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text()), QLabel::sizeHint().height());
}

bool ElidedLabel::event(QEvent* event) {
    // Every tooltip event is consumed, so QLabel never shows a tooltip of its own; when the text
    // fits, any tooltip still up is hidden.
    if (event->type() == QEvent::ToolTip) {
        // The whole message, only when it is cut short.
        auto* help = static_cast<QHelpEvent*>(event);
        if (is_elided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

// Replaces QLabel's painting so the elided first line is drawn in the foreground colour with the
// label's own alignment. TextSingleLine keeps a stray line break from wrapping.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown_text());
}

// Every child is parented to the strip, so the member pointers stay valid for the strip's whole
// life. The fixed vertical policy and the setFixedHeight at the end keep the height constant.
StatusStrip::StatusStrip(QWidget* parent, TimerQueue* timers) : QFrame(parent), timers_(timers) {
    setObjectName(QStringLiteral("status_strip"));
    setStyleSheet(QStringLiteral("#status_strip { background: %1; border-top: 1px solid %2; }")
                      .arg(QString::fromLatin1(TOOLBAR_BG), QString::fromLatin1(CREAM_EDGE)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(STRIP_SIDE, 4, STRIP_SIDE, 3);
    row->setSpacing(STRIP_SIDE);
    side_panel_ = new QPushButton(QStringLiteral("Side panel"), this);
    side_panel_->setObjectName(QStringLiteral("side_panel_button"));
    side_panel_->setCheckable(true);
    side_panel_->setFlat(true);
    side_panel_->setCursor(Qt::PointingHandCursor);
    side_panel_->setToolTip(QStringLiteral("Show or hide the side panel (F4)"));
    side_panel_->setStyleSheet(strip_text_style());
    // Starts hidden; it shows only when a caller shows it.
    side_panel_->hide();
    page_label_ = new QLabel(this);
    page_label_->setObjectName(QStringLiteral("page_counter"));
    page_label_->setTextFormat(Qt::PlainText);
    // It answers a click (a page number or label to go to): it looks so.
    page_label_->setStyleSheet(QStringLiteral("QLabel { %1 padding: 0 3px; border-radius: 2px; }"
                                              "QLabel:hover { background: %2; }")
                                   .arg(strip_text_style(), QString::fromLatin1(CREAM_EDGE)));
    page_label_->setCursor(Qt::PointingHandCursor);
    page_label_->setToolTip(QStringLiteral("Click to go to a page (Ctrl+G)"));
    previous_page_ = strip_button(QStringLiteral("\u2039"), QStringLiteral("previous_page"),
                                  QStringLiteral("Previous page"));
    next_page_ = strip_button(QStringLiteral("\u203A"), QStringLiteral("next_page"),
                              QStringLiteral("Next page"));
    zoom_out_ = strip_button(QStringLiteral("\u2212"), QStringLiteral("zoom_out"),
                             QStringLiteral("Zoom out (Ctrl+minus)"));
    zoom_box_ = new QLineEdit(this);
    zoom_box_->setObjectName(QStringLiteral("zoom_box"));
    zoom_box_->setAlignment(Qt::AlignCenter);
    // Keys go to the pages until the user clicks into the box.
    zoom_box_->setFocusPolicy(Qt::ClickFocus);
    zoom_box_->setToolTip(
        QStringLiteral("The zoom: type a percentage from 10 to 6400 and press Enter"));
    zoom_box_->setStyleSheet(QStringLiteral("QLineEdit { %1 background: #ffffff; border: 1px solid "
                                            "%2; padding: 0 2px; }")
                                 .arg(strip_text_style(), QString::fromLatin1(CREAM_EDGE)));
    // Sized to the text "6400 %" plus 14 pixels, which fits the widest zoom the tooltip allows.
    zoom_box_->setFixedWidth(zoom_box_->fontMetrics().horizontalAdvance(QStringLiteral("6400 %")) +
                             14);
    zoom_in_ = strip_button(QStringLiteral("+"), QStringLiteral("zoom_in"),
                            QStringLiteral("Zoom in (Ctrl+plus)"));
    fit_width_ = strip_button(QStringLiteral("Fit Width"), QStringLiteral("fit_width"),
                              QStringLiteral("Fit the pages to the window's width (Ctrl+0)"));
    fit_page_ = strip_button(QStringLiteral("Fit Page"), QStringLiteral("fit_page"),
                             QStringLiteral("Show the whole page (Ctrl+9)"));
    // Checkable, so either fit mode can show as on through the :checked rule in strip_button.
    fit_width_->setCheckable(true);
    fit_page_->setCheckable(true);
    keys_ = strip_button(QStringLiteral("?"), QStringLiteral("keys_button"),
                         QStringLiteral("Keys and mouse gestures (F1)"));
    status_ = new ElidedLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setStyleSheet(strip_text_style());
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel_work"));
    cancel_->setFlat(true);
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setStyleSheet(strip_text_style() + QStringLiteral(" text-decoration: underline;"));
    cancel_->hide();
    // The callback is copied before it runs, so a cancel that calls end_work, and so clears
    // cancel_work_, does not destroy the function it is running. An empty function does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (std::function<void()> cancel = cancel_work_) cancel();
    });
    row->addWidget(side_panel_);
    auto* pages = new QHBoxLayout();
    pages->setSpacing(0);
    pages->addWidget(previous_page_);
    pages->addWidget(page_label_);
    pages->addWidget(next_page_);
    row->addLayout(pages);
    // Only the status line has a stretch factor, so it takes all the spare width and the controls
    // keep their sizes.
    row->addWidget(status_, 1);
    row->addWidget(cancel_);
    auto* zoom = new QHBoxLayout();
    zoom->setSpacing(2);
    zoom->addWidget(zoom_out_);
    zoom->addWidget(zoom_box_);
    zoom->addWidget(zoom_in_);
    zoom->addSpacing(6);
    zoom->addWidget(fit_width_);
    zoom->addWidget(fit_page_);
    row->addLayout(zoom);
    row->addWidget(keys_);
    // As tall as one line of its text, whether or not a message shows.
    status_->ensurePolished();
    setFixedHeight(status_->sizeHint().height() + 8);
}

// Flat and never focused, so keys stay with the pages. One style sheet gives the hover, checked
// and disabled looks; only the checkable fit buttons ever show the checked look.
QPushButton* StatusStrip::strip_button(const QString& text, const QString& name,
                                       const QString& tip) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setStyleSheet(
        QStringLiteral("QPushButton { %1 border: none; padding: 0 5px; border-radius: 2px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:checked { background: %2; font-weight: bold; }"
                       "QPushButton:disabled { color: #b9b2a6; }")
            .arg(strip_text_style(), QString::fromLatin1(CREAM_EDGE)));
    return button;
}

// Cancels each clearing still pending, because its callback captures this and would touch status_
// after the strip is gone. Without timers_, nothing was ever scheduled.
StatusStrip::~StatusStrip() {
    if (!timers_) return;
    for (TimerQueue::Handle handle : clearings_) timers_->cancel(handle);
}

// A hold of 0 keeps the text until something replaces it. Cancel appears only when a callable was
// given, and it stays until end_work even if later messages replace the text.
void StatusStrip::show_work(const QString& text, std::function<void()> cancel) {
    show_message(text, 0);
    cancel_work_ = std::move(cancel);
    cancel_->setVisible(static_cast<bool>(cancel_work_));
}

// Leaves the status text as it is; to remove it, show another message.
void StatusStrip::end_work() {
    cancel_work_ = {};
    cancel_->hide();
}

// The text is always set. A clearing is scheduled only when there is a timer queue, the text is
// not empty and the hold is not zero. Example: "Saved" held for 3000 ms, then "Printing" at 1000
// ms; at 3000 the first clearing finds other text and leaves it.
void StatusStrip::show_message(const QString& text, int hold_ms) {
    status_->setText(text);
    if (!timers_ || text.isEmpty() || hold_ms == 0) return;
    // The check clears only the text it was scheduled for: a newer message
    // keeps its own time.
    auto handle = std::make_shared<TimerQueue::Handle>(0);
    *handle = timers_->schedule(hold_ms, [this, text, handle] {
        clearings_.erase(*handle);
        if (status_->text() == text) status_->clear();
    });
    // Recorded so the destructor can cancel it if the strip goes first.
    clearings_.insert(*handle);
}

}  // namespace lumbrel

#include "app/status_strip.h"

#include <memory>

#include <QPushButton>

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/constants.h"

namespace lumbrel {

namespace {

constexpr int STRIP_SIDE = 12;  // clear space at both ends

QString strip_text_style() {
    return QStringLiteral("color: %1; font-family: 'Segoe UI'; font-size: 9pt;")
        .arg(QString::fromLatin1(STATUS_FG));
}

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::shown_text() const {
    // Only the first line: a message never makes the strip taller.
    const QString line = text().section(u'\n', 0, 0);
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text()), QLabel::sizeHint().height());
}

bool ElidedLabel::event(QEvent* event) {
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

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown_text());
}

StatusStrip::StatusStrip(QWidget* parent, TimerQueue* timers) : QFrame(parent), timers_(timers) {
    setObjectName(QStringLiteral("status_strip"));
    setStyleSheet(QStringLiteral("#status_strip { background: %1; border-top: 1px solid %2; }")
                      .arg(QString::fromLatin1(TOOLBAR_BG), QString::fromLatin1(CREAM_EDGE)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(STRIP_SIDE, 4, STRIP_SIDE, 3);
    row->setSpacing(STRIP_SIDE);
    bookmarks_ = new QPushButton(QStringLiteral("Side panel"), this);
    bookmarks_->setObjectName(QStringLiteral("side_panel_button"));
    bookmarks_->setCheckable(true);
    bookmarks_->setFlat(true);
    bookmarks_->setCursor(Qt::PointingHandCursor);
    bookmarks_->setToolTip(QStringLiteral("Show or hide the side panel (F4)"));
    bookmarks_->setStyleSheet(strip_text_style());
    bookmarks_->hide();
    page_label_ = new QLabel(this);
    page_label_->setObjectName(QStringLiteral("page_counter"));
    page_label_->setTextFormat(Qt::PlainText);
    page_label_->setStyleSheet(strip_text_style());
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
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (std::function<void()> cancel = cancel_work_) cancel();
    });
    row->addWidget(bookmarks_);
    row->addWidget(page_label_);
    row->addWidget(status_, 1);
    row->addWidget(cancel_);
    // As tall as one line of its text, whether or not a message shows.
    status_->ensurePolished();
    setFixedHeight(status_->sizeHint().height() + 8);
}

StatusStrip::~StatusStrip() {
    if (!timers_) return;
    for (TimerQueue::Handle handle : clearings_) timers_->cancel(handle);
}

void StatusStrip::show_work(const QString& text, std::function<void()> cancel) {
    show_message(text, 0);
    cancel_work_ = std::move(cancel);
    cancel_->setVisible(static_cast<bool>(cancel_work_));
}

void StatusStrip::end_work() {
    cancel_work_ = {};
    cancel_->hide();
}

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
    clearings_.insert(*handle);
}

}  // namespace lumbrel

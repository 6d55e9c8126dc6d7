#pragma once
// The strip along the bottom of the main window that holds the page counter
// and the status line. It has the window's whole width to itself, so a
// message never moves, hides or covers a control; a message too long for
// it is cut short with "…" and shows whole as its tooltip.
//
// Threading: the window's thread. Built once with the window; it outlives
// every toolbar rebuild.

#include <QFrame>
#include <QLabel>
#include <functional>
#include <set>

#include "platform/timer_queue.h"

class QLineEdit;
class QPushButton;

namespace lumbrel {

// A one-line label that draws its text cut short with "…" when the text is
// wider than the label; it never asks for more width than it has.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What the label draws: its text, or the text cut short.
    QString shown_text() const;
    bool is_elided() const { return shown_text() != text(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class StatusStrip : public QFrame {
    Q_OBJECT
  public:
    // `timers` clears a message once its time is up; none keeps every
    // message until the next.
    explicit StatusStrip(QWidget* parent, TimerQueue* timers = nullptr);
    ~StatusStrip() override;

    // Shows `text` in the status line for `hold_ms` (0: until the next
    // message). A newer message keeps its own time.
    void show_message(const QString& text, int hold_ms);

    // The page counter ("Page 3 of 17"), at the strip's left end.
    QLabel* page_label() const { return page_label_; }
    // The status line, at the right end, its text aligned right.
    ElidedLabel* status() const { return status_; }
    // Long work under way: `text` in the status line, with a Cancel button
    // beside it that calls `cancel`, until end_work().
    void show_work(const QString& text, std::function<void()> cancel);
    void end_work();
    QPushButton* cancel_button() const { return cancel_; }

    // Shows and hides the side panel (page thumbnails, bookmarks), at the
    // strip's left end, while a document is open.
    QPushButton* side_panel_button() const { return side_panel_; }

    // The reading controls: the page before and after, either side of the
    // page counter; and at the right end zoom out, the zoom as an editable
    // percentage, zoom in, the two fit toggles and the keys window ("?").
    QPushButton* previous_page_button() const { return previous_page_; }
    QPushButton* next_page_button() const { return next_page_; }
    QPushButton* zoom_out_button() const { return zoom_out_; }
    QLineEdit* zoom_box() const { return zoom_box_; }
    QPushButton* zoom_in_button() const { return zoom_in_; }
    QPushButton* fit_width_button() const { return fit_width_; }
    QPushButton* fit_page_button() const { return fit_page_; }
    QPushButton* keys_button() const { return keys_; }

  private:
    QPushButton* strip_button(const QString& text, const QString& name, const QString& tip);

    QPushButton* side_panel_;
    QPushButton* previous_page_;
    QPushButton* next_page_;
    QPushButton* zoom_out_;
    QLineEdit* zoom_box_;
    QPushButton* zoom_in_;
    QPushButton* fit_width_;
    QPushButton* fit_page_;
    QPushButton* keys_;
    QLabel* page_label_;
    ElidedLabel* status_;
    QPushButton* cancel_;
    std::function<void()> cancel_work_;
    TimerQueue* timers_;
    std::set<TimerQueue::Handle> clearings_;  // pending, cancelled when the strip goes
};

}  // namespace lumbrel

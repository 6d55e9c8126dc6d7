#pragma once
// The reading controls of the status strip, wired to the page view: the
// page before and after, zoom out and in, the zoom as a percentage to read
// and to type, and the Fit Width and Fit Page toggles. They show what the
// view does, however it came to do it (keys, the wheel, a kept place), and
// are greyed out while no document shows.
//
// All calls come from the window's thread.

#include <QObject>
#include <QPointer>

#include "app/constants.h"

namespace lumbrel {

class PageView;
class StatusStrip;

class ViewControls : public QObject {
    Q_OBJECT
  public:
    // `strip` and `view` outlive the controls or take them with them.
    ViewControls(StatusStrip* strip, PageView* view, QObject* parent = nullptr);

    void previous_page();
    void next_page();
    // Zooms to what the zoom box holds; anything but a percentage from 10
    // to 6400 is refused with a word why, and the box shows the zoom again.
    void take_typed_zoom();
    // The controls as the view stands.
    void refresh();

  signals:
    void status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);

  private:
    QPointer<StatusStrip> strip_;
    QPointer<PageView> view_;
};

}  // namespace lumbrel

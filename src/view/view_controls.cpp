/*
 * Keeps the status strip's page and zoom controls in step with the page view, and passes their
 * clicks and typing on to it. Each button or box signal turns into a call on the view, followed by
 * refresh. The view's zoom_changed and page_changed signals also trigger refresh, so the strip
 * follows changes made any other way. Both the strip and the view are held as QPointer, and every
 * method first checks that they still exist.
 */
#include "view/view_controls.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/status_strip.h"
#include "view/page_canvas.h"
#include "view/page_layout.h"
#include "view/page_view.h"

namespace lumbrel {

ViewControls::ViewControls(StatusStrip* strip, PageView* view, QObject* parent)
    : QObject(parent), strip_(strip), view_(view) {
    connect(strip->previous_page_button(), &QPushButton::clicked, this,
            [this] { previous_page(); });
    connect(strip->next_page_button(), &QPushButton::clicked, this, [this] { next_page(); });
    connect(strip->zoom_out_button(), &QPushButton::clicked, this, [this] {
        // The steps 0.8 and 1.25 are reciprocals, so one zoom out followed by one zoom in returns
        // to the same scale, unless a scale limit cut one of them short.
        if (view_) view_->zoom(0.8);
    });
    connect(strip->zoom_in_button(), &QPushButton::clicked, this, [this] {
        if (view_) view_->zoom(1.25);
    });
    connect(strip->zoom_box(), &QLineEdit::returnPressed, this, [this] { take_typed_zoom(); });
    // Leaving the box without Enter leaves the zoom as it was.
    connect(strip->zoom_box(), &QLineEdit::editingFinished, this, [this] { refresh(); });
    // A toggle is a choice, not a switch: clicking the one in force keeps it.
    connect(strip->fit_width_button(), &QPushButton::clicked, this, [this] {
        if (view_) view_->reset_zoom();
        refresh();
    });
    connect(strip->fit_page_button(), &QPushButton::clicked, this, [this] {
        if (view_) view_->fit_page();
        refresh();
    });
    // Every change in the view triggers a refresh, however it was made.
    connect(view, &PageView::zoom_changed, this, [this] { refresh(); });
    connect(view, &PageView::page_changed, this, [this] { refresh(); });
    refresh();
}

// The view's current_page counts from 1 and go_to_page from 0, as these offsets show. On page 3,
// current - 2 = 1 goes to page 2, and on page 1 nothing happens.
void ViewControls::previous_page() {
    if (!view_ || !view_->has_pages()) return;
    const int current = view_->current_page();
    if (current > 1) view_->go_to_page(current - 2);
}

void ViewControls::next_page() {
    if (!view_ || !view_->has_pages()) return;
    const int current = view_->current_page();
    // Passing current unchanged moves one page on; on the last page, where current equals the
    // count, nothing happens.
    if (current < static_cast<int>(view_->layout().size())) view_->go_to_page(current);
}

void ViewControls::take_typed_zoom() {
    if (!strip_ || !view_ || !view_->has_pages()) return;
    const std::optional<double> percent = parse_zoom_percent(strip_->zoom_box()->text());
    // Marking the box unmodified lets refresh overwrite what was typed, even though the box still
    // has focus.
    strip_->zoom_box()->setModified(false);  // the box shows the zoom again
    if (!percent) {
        emit status(QStringLiteral("Type a zoom from 10 % to 6400 %"));
        refresh();
        // The refused text is rewritten with the current zoom and then selected, so the next
        // keystroke replaces it.
        strip_->zoom_box()->selectAll();
        return;
    }
    view_->set_zoom_percent(*percent);
    refresh();
    view_->canvas()->setFocus();  // back to reading
}

void ViewControls::refresh() {
    if (!strip_ || !view_) return;
    const bool pages = view_->has_pages();
    const int current = pages ? view_->current_page() : 0;
    const int count = pages ? static_cast<int>(view_->layout().size()) : 0;
    strip_->previous_page_button()->setEnabled(pages && current > 1);
    strip_->next_page_button()->setEnabled(pages && current < count);
    strip_->zoom_box()->setEnabled(pages);
    strip_->fit_width_button()->setEnabled(pages);
    strip_->fit_page_button()->setEnabled(pages);
    // The zoom buttons are greyed out at the limits of the scale, so a click can never push past
    // MIN_SCALE or MAX_SCALE.
    strip_->zoom_out_button()->setEnabled(pages && view_->scale() > MIN_SCALE);
    strip_->zoom_in_button()->setEnabled(pages && view_->scale() < MAX_SCALE);
    QLineEdit* box = strip_->zoom_box();
    // Text the reader is in the middle of typing, in a focused and modified box, is left alone;
    // otherwise the box shows the view's zoom.
    if (!box->hasFocus() || !box->isModified()) {
        box->setText(pages ? QStringLiteral("%1 %").arg(zoom_percent(view_->scale())) : QString());
        box->setModified(false);
    }
    strip_->fit_width_button()->setChecked(pages && view_->fit_mode() == FitMode::Width);
    strip_->fit_page_button()->setChecked(pages && view_->fit_mode() == FitMode::Page);
}

}  // namespace lumbrel

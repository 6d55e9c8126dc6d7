#pragma once
// PdfViewer: the one object behind the main window. It owns every piece of
// state of the window; its operations are the window's event handlers and
// are defined in the folder of the subsystem that owns them (view/ for
// opening documents and the page view).

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services.h"
#include "app/settings.h"
#include "view/page_layout.h"
#include "view/page_info.h"
#include "view/pdf_engine.h"

class QFrame;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QLabel;
class QPushButton;
class QScrollBar;
class QVBoxLayout;

namespace lumbrel {

class MainWindow;
class PageCanvas;

inline constexpr int DEFAULT_STATUS_HOLD_MS = 6000;
inline constexpr int RENDER_DELAY_MS = 70;
inline constexpr int OPEN_PROMPT_DELAY_MS = 120;
inline constexpr int FAILURE_BOX_DELAY_MS = 150;
inline constexpr const char* DEFAULT_GEOMETRY = "1100x850";
inline constexpr int MIN_WINDOW_WIDTH = 560;
inline constexpr int MIN_WINDOW_HEIGHT = 400;
inline constexpr const char* EMPTY_HEADLINE = "No PDF open";
inline constexpr const char* EMPTY_DETAIL = "Click here to open one, or press Ctrl+O";
// A bitmap never holds more pixels than this; a page larger on screen is
// drawn from a coarser bitmap stretched over it.
inline constexpr long long MAX_BITMAP_PIXELS = 48LL * 1000 * 1000;

class PdfViewer {
public:
    PdfViewer(MainWindow* root, const ViewerServices& services,
              const std::optional<QString>& path_to_open);
    ~PdfViewer();
    PdfViewer(const PdfViewer&) = delete;
    PdfViewer& operator=(const PdfViewer&) = delete;

    // --- start-up, settings, status, title (app/) ---
    void set_status(const QString& text, int hold_ms = DEFAULT_STATUS_HOLD_MS);
    void save_settings_now();
    void on_close();
    void _apply_geometry();
    void _bind_keys();
    void _set_title();
    void _build_toolbar();
    void _sync_buttons();

    // --- opening documents (view/opening.cpp) ---
    void prompt_open();
    void open_file(const QString& path);
    void show_empty_state(const QString& headline = QString::fromLatin1(EMPTY_HEADLINE),
                          const QString& detail = QString::fromLatin1(EMPTY_DETAIL));
    void _empty_click();

    // --- the page view (view/pageview.cpp) ---
    void _build_canvas();
    void relayout();
    void _schedule_render(int delay_ms = RENDER_DELAY_MS);
    std::pair<int, int> _visible_range() const;
    void _render_visible();
    void _update_page_label();
    void _on_resize(int width);
    void _on_yscroll();
    void _on_wheel(int delta);
    void _on_shift_wheel(int delta);
    void _on_ctrl_wheel(int delta);
    void zoom(double factor);
    void reset_zoom();
    void scroll_units(int units);
    void scroll_pages(int pages);
    void scroll_to_top();
    void scroll_to_end();
    void pan_by(int dx, int dy);
    void _on_press(QPoint view_pos);
    void _on_drag(QPoint view_pos);
    void _on_release();

    // --- state: plain fields, in the order the constructor sets them ---
    MainWindow* root;
    ViewerServices services;
    SettingsRecord settings;
    std::optional<QString> path;
    QByteArray data;
    std::unique_ptr<PdfEngineDocument> doc;
    std::vector<QSizeF> page_sizes;
    std::vector<PageRect> layout;
    std::map<int, QPixmap> images;
    std::vector<std::pair<QGraphicsRectItem*, QGraphicsPixmapItem*>> items;
    double scale = 1.0;
    bool fit_width = true;
    TimerQueue::Handle _render_job = 0;
    int _last_canvas_width = 0;
    QString _password;
    std::optional<QPoint> _pan_last;  // pointer position of a pan in progress

    QString _empty_headline = QString::fromLatin1(EMPTY_HEADLINE);
    QString _empty_detail = QString::fromLatin1(EMPTY_DETAIL);

    // The window's parts; the toolbar's are replaced at every rebuild.
    QVBoxLayout* _column = nullptr;  // toolbar, notice bars, page view
    QPointer<QFrame> bar;
    QPointer<QPushButton> btn_open;
    std::vector<QPointer<QPushButton>> action_buttons;
    QPointer<QLabel> status;
    QPointer<QLabel> page_label;
    QFrame* canvas_wrap = nullptr;
    PageCanvas* canvas = nullptr;
    QScrollBar* vbar = nullptr;
    QScrollBar* hbar = nullptr;

private:
    struct LoadedDocument {
        std::unique_ptr<PdfEngineDocument> document;
        QString password;
        std::optional<PageInfo> info;  // what QPDF read, when it could
    };
    std::optional<LoadedDocument> _load_document(const QString& p, const QByteArray& bytes);
    LoadedDocument _with_forms(std::unique_ptr<PdfEngineDocument> document,
                               const QByteArray& bytes, const QString& password);
    std::optional<std::vector<QSizeF>> _read_page_sizes(const LoadedDocument& loaded,
                                                        QString* problem);
    void _failed_to_open(const QString& p, const QString& reason);
    void _show_canvas_message(const QString& headline, const QString& detail);
    void _clear_canvas();
    QImage _render_page(int index) const;
};

}  // namespace lumbrel

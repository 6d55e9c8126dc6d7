/*
 * Supplies the program's SVG symbols as QIcons, plus a widget to show one. symbol_file maps each
 * Symbol to a resource path. symbol_icon wraps that path in an SvgIconEngine, which renders the
 * drawing whenever Qt asks, at the size it asks for. IconView paints its icon at a fixed size,
 * centred in its contents rectangle. The engine holds its renderer through a shared_ptr, but clone
 * builds a fresh engine from the file.
 */
#include "app/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

namespace lumbrel {

namespace {

// Draws one SVG file at the size asked for, keeping its proportions and
// centring it in the space given.
class SvgIconEngine : public QIconEngine {
  public:
    // The file is loaded once, here. If it cannot be read, the renderer is invalid, and the
    // methods below then draw or report nothing.
    explicit SvgIconEngine(const QString& file)
        : file_(file), renderer_(std::make_shared<QSvgRenderer>(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (!renderer_->isValid()) return;
        // Fits the drawing inside the rectangle, keeping its proportions. A 24x24 drawing in a
        // 48x32 rectangle becomes 32x32, placed 8 pixels in from the left.
        const QSizeF drawn =
            QSizeF(renderer_->defaultSize()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.x() + (rect.width() - drawn.width()) / 2,
                            rect.y() + (rect.height() - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        // save and restore keep the lowered opacity from reaching the caller's painter.
        painter->save();
        if (mode == QIcon::Disabled) painter->setOpacity(0.35);
        renderer_->render(painter, target);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Returns a null pixmap for an empty size before any image is allocated.
        if (size.isEmpty()) return QPixmap();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // The transparent fill leaves everything outside the centred drawing see-through.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(), size), mode, state);
        painter.end();
        return QPixmap::fromImage(image);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (!renderer_->isValid()) return QSize();
        return QSizeF(renderer_->defaultSize()).scaled(size, Qt::KeepAspectRatio).toSize();
    }

    bool isNull() override { return !renderer_->isValid(); }
    QString key() const override { return QStringLiteral("lumbrel-svg"); }
    // The clone reloads the file instead of sharing renderer_.
    QIconEngine* clone() const override { return new SvgIconEngine(file_); }

  private:
    QString file_;
    std::shared_ptr<QSvgRenderer> renderer_;
};

}  // namespace

QString symbol_file(Symbol symbol) {
    // Starts with a value, so a Symbol outside the listed cases still gives the path
    // ":/icons/.svg".
    const char* name = "";
    switch (symbol) {
        case Symbol::Date:
            name = "date";
            break;
        case Symbol::Sign:
            name = "sign";
            break;
        case Symbol::Tip:
            name = "tip";
            break;
        case Symbol::Gear:
            name = "gear";
            break;
        case Symbol::Caret:
            name = "caret";
            break;
        case Symbol::Remove:
            name = "remove";
            break;
    }
    return QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name));
}

QIcon symbol_icon(Symbol symbol) {
    return QIcon(new SvgIconEngine(symbol_file(symbol)));
}

IconView::IconView(const QIcon& icon, QSize icon_size, QWidget* parent)
    : QWidget(parent), icon_(icon), icon_size_(icon_size) {
    // The Fixed policy keeps the widget at its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize IconView::sizeHint() const {
    const QMargins m = contentsMargins();
    // A 16x16 icon with 2-pixel margins on every side asks for 20x20.
    return icon_size_ + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = contentsRect();
    const QRect box(area.x() + (area.width() - icon_size_.width()) / 2,
                    area.y() + (area.height() - icon_size_.height()) / 2, icon_size_.width(),
                    icon_size_.height());
    // Disabled mode makes SvgIconEngine fade the drawing while the widget is disabled.
    icon_.paint(&painter, box, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

}  // namespace lumbrel

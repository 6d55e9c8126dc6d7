#pragma once
// The small signs drawn on buttons and bars (the calendar before Date, the
// pen before Sign, the gear, the light bulb of the tip, ...). They are SVG
// drawings built into the program, drawn afresh at whatever size and pixel
// density they are shown, so they stay sharp on scaled screens and never
// depend on the fonts installed.

#include <QIcon>
#include <QString>
#include <QWidget>

namespace lumbrel {

enum class Symbol {
    Date,    // a calendar page
    Sign,    // a pen writing
    Tip,     // a light bulb
    Gear,    // the folder settings
    Caret,   // the small downward arrow of a drop-down button
    Remove,  // a cross
};

// The resource path of the symbol's drawing (":/icons/….svg").
QString symbol_file(Symbol symbol);

// The symbol as an icon. A greyed-out control shows it faded.
QIcon symbol_icon(Symbol symbol);

// A widget that shows one icon, drawn at the screen's own pixel density,
// inside its contents margins.
class IconView : public QWidget {
    Q_OBJECT
  public:
    IconView(const QIcon& icon, QSize icon_size, QWidget* parent = nullptr);
    const QIcon& icon() const { return icon_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QIcon icon_;
    QSize icon_size_;
};

}  // namespace lumbrel

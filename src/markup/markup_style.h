#pragma once
// The style new mark-ups take, as the toolbar's style controls set it.

#include <QString>

#include "markup/constants.h"

namespace lumbrel {

struct MarkupStyle {
    QString text_colour = QString::fromLatin1(TEXT_COLOUR);  // also lines and ink
    QString fill_colour = QString::fromLatin1(FILL_COLOUR);  // empty: no background
    int text_size = static_cast<int>(TEXT_SIZE);
    QString font_family = QString::fromLatin1(DEFAULT_FONT);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int pen_size = PEN_DEFAULT;  // signature strokes, points
};

}  // namespace lumbrel

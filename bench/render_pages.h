#pragma once
// The render benchmark's drawing, the same whichever process draws: every
// page at print resolution, timed.
#include <QElapsedTimer>
#include <QSizeF>
#include <cstdio>
#include <vector>

#include "printing/print_placement.h"
#include "view/page_renderer.h"

// 0 when every page was drawn, 1 when one failed.
inline int render_every_page(const lumbrel::PageRenderer& renderer,
                             const std::vector<QSizeF>& sizes) {
    QElapsedTimer timer;
    timer.start();
    const double scale = lumbrel::MAX_PRINT_DPI / 72.0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QSize pixels(static_cast<int>(sizes[i].width() * scale),
                           static_cast<int>(sizes[i].height() * scale));
        if (renderer.render_part(static_cast<int>(i), pixels, QRect()).isNull()) return 1;
    }
    std::fprintf(stderr, "rendered in %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}

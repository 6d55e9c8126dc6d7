#pragma once
// What both benchmark programs do alike: read a file whole, and draw every
// page at print resolution, timed, whichever process draws.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QSizeF>
#include <QString>
#include <cstdio>
#include <vector>

#include "printing/print_placement.h"
#include "view/page_renderer.h"

// The whole file; empty when it cannot be read.
inline QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

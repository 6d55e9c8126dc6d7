/*
 * Resizes images with a separable Lanczos filter of three lobes, and flattens transparent images
 * onto a colour. make_taps works out, for each output column or row, the first source index it
 * reads and its normalised weights. lanczos_resize applies the horizontal taps to every source row
 * into a buffer of doubles, then applies the vertical taps to that buffer. scaled_width gives the
 * width that keeps an aspect ratio at a new height.
 */
#include "app/image_resize.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumbrel {

namespace {

constexpr double LOBES = 3.0;

// Windowed sinc: 1 at zero and 0 from three onward. The near-zero test avoids dividing 0 by 0.
double lanczos(double x) {
    x = std::fabs(x);
    if (x < 1e-12) return 1.0;
    if (x >= LOBES) return 0.0;
    const double pi_x = M_PI * x;
    return LOBES * std::sin(pi_x) * std::sin(pi_x / LOBES) / (pi_x * pi_x);
}

// For each output position, the source positions it reads and their weights.
struct Taps {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

Taps make_taps(int in, int out) {
    Taps taps;
    // Callers pass a non-empty size, so `out` is positive. With in 300 and out 100, ratio and
    // support are both 3, so each output pixel draws on a window about 18 source pixels wide.
    const double ratio = static_cast<double>(in) / out;
    // When shrinking, the kernel widens so that every source pixel counts.
    const double support = std::max(1.0, ratio);
    for (int o = 0; o < out; ++o) {
        // Maps the output pixel's centre into source coordinates; with ratio 3, o = 0 gives 1.5.
        const double centre = (o + 0.5) * ratio;
        // Clamped to the image, so pixels near an edge get fewer taps; the normalisation below
        // brings their weights back to a total of 1.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - LOBES * support)));
        const int hi = std::min(in - 1, static_cast<int>(std::ceil(centre + LOBES * support)));
        std::vector<double> w;
        double sum = 0;
        for (int i = lo; i <= hi; ++i) {
            const double v = lanczos((i + 0.5 - centre) / support);
            w.push_back(v);
            sum += v;
        }
        // Weights that sum to 1 keep flat areas at their value. A zero sum leaves the weights as
        // they are.
        if (sum != 0)
            for (double& v : w) v /= sum;
        taps.first.push_back(lo);
        taps.weights.push_back(std::move(w));
    }
    return taps;
}

int clamp_channel(double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

}  // namespace

int scaled_width(int w, int h, int height) {
    // Guards the division below against a zero or negative height.
    if (h <= 0) return 1;
    const long long numerator = static_cast<long long>(w) * height;
    // Rounds w * height / h to the nearest integer, halves to the even one. For 3x2 at height 3,
    // 4.5 becomes 4; for 5x2 at height 3, 7.5 becomes 8.
    long long q = numerator / h;
    const long long twice_rest = 2 * (numerator % h);
    if (twice_rest > h || (twice_rest == h && q % 2 == 1)) ++q;
    return static_cast<int>(std::max(1LL, q));
}

QImage lanczos_resize(const QImage& source, QSize size) {
    if (source.isNull() || size.isEmpty()) return {};
    // Premultiplied, so transparent pixels lend no colour to their neighbours.
    const QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Taps across = make_taps(in.width(), size.width());
    const Taps down = make_taps(in.height(), size.height());

    // Horizontal pass into doubles, then the vertical pass.
    std::vector<double> mid(static_cast<size_t>(size.width()) * in.height() * 4);
    for (int y = 0; y < in.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            double c[4] = {0, 0, 0, 0};
            const auto& w = across.weights[x];
            for (size_t k = 0; k < w.size(); ++k) {
                const QRgb p = row[across.first[x] + static_cast<int>(k)];
                c[0] += w[k] * qRed(p);
                c[1] += w[k] * qGreen(p);
                c[2] += w[k] * qBlue(p);
                c[3] += w[k] * qAlpha(p);
            }
            std::copy(c, c + 4, &mid[(static_cast<size_t>(y) * size.width() + x) * 4]);
        }
    }
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto& w = down.weights[y];
        for (int x = 0; x < size.width(); ++x) {
            double c[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < w.size(); ++k) {
                const double* p =
                    &mid[(static_cast<size_t>(down.first[y] + static_cast<int>(k)) * size.width() +
                          x) *
                         4];
                for (int ch = 0; ch < 4; ++ch) c[ch] += w[k] * p[ch];
            }
            // The filter can overshoot, so each channel is clamped. Colour is then kept no larger
            // than alpha, which premultiplied pixels require.
            const int alpha = clamp_channel(c[3]);
            row[x] =
                qRgba(std::min(clamp_channel(c[0]), alpha), std::min(clamp_channel(c[1]), alpha),
                      std::min(clamp_channel(c[2]), alpha), alpha);
        }
    }
    return out;
}

QImage composite_over(const QImage& image, const QColor& backdrop) {
    // RGB32 has no alpha. The backdrop fills the image first, and the painter then draws the image
    // over it.
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(backdrop);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.end();
    return out;
}

}  // namespace lumbrel

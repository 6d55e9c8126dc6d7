#include "markup/unit_path.h"

#include <cmath>
#include <limits>

namespace lumbrel {

std::vector<QPointF> unit_path(MarkKind kind) {
    if (kind == MarkKind::Check) {
        return {{0.08, 0.55}, {0.38, 0.86}, {0.92, 0.14}};
    }
    if (kind == MarkKind::Cross) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {{0.1, 0.1}, {0.9, 0.9}, {nan, nan}, {0.9, 0.1}, {0.1, 0.9}};
    }
    // Ten corners alternating between the outer tips and the inner corners,
    // starting at the top tip, then the first corner again to close it.
    const double pi = std::acos(-1.0);
    std::vector<QPointF> star;
    star.reserve(11);
    for (int i = 0; i < 10; ++i) {
        const double angle = pi / 2 + i * pi / 5;
        const double radius = i % 2 == 0 ? 0.5 : 0.21;
        star.emplace_back(0.5 + radius * std::cos(angle), 0.5 - radius * std::sin(angle));
    }
    star.push_back(star.front());
    return star;
}

bool is_path_break(const QPointF& point) {
    return std::isnan(point.x()) && std::isnan(point.y());
}

}  // namespace lumbrel

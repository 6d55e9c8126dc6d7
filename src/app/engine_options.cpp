/*
 * Lays the user's engine limits from the settings record over the defaults, and estimates the
 * first view's width from the stored window geometry.
 */
#include "app/engine_options.h"

#include <algorithm>

#include "app/geometry.h"

namespace lumbrel {

EngineSettings with_engine_options(EngineSettings settings, const SettingsRecord& record) {
    // Any negative value, including the -1 for an absent key, keeps the default cap. A value of
    // 100 is raised to 256 MB, which is 268435456 bytes.
    const int cap_mb = setting_int(record, "engine_memory_cap_mb", -1);
    if (cap_mb == 0)
        settings.memory_cap_bytes = 0;
    else if (cap_mb > 0)
        settings.memory_cap_bytes =
            static_cast<quint64>(std::max(cap_mb, MIN_ENGINE_MEMORY_CAP_MB)) * 1024 * 1024;
    const int limit_s = setting_int(record, "engine_time_limit_s", -1);
    if (limit_s > 0)
        settings.request_limit_ms =
            std::clamp(limit_s, MIN_ENGINE_TIME_LIMIT_S, MAX_ENGINE_TIME_LIMIT_S) * 1000;
    return settings;
}

int expected_view_width(const SettingsRecord& record, const QString& default_geometry) {
    std::optional<WindowGeometry> window = parse_geometry(setting_text(record, "geometry"));
    if (!window) window = parse_geometry(default_geometry);
    if (!window) return 0;
    // "1100x850" gives 1086.
    return std::max(0, window->width - USUAL_SCROLL_BAR_WIDTH);
}

}  // namespace lumbrel

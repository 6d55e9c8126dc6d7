#pragma once
// The engine process's cap and time limit as the user may set them in the
// settings file: "engine_memory_cap_mb" and "engine_time_limit_s". Values
// out of range are brought into it; absent ones keep the program's own.
// Pure code: no widgets.

#include "app/settings.h"
#include "engine/engine_launcher.h"

namespace lumbrel {

inline constexpr int MIN_ENGINE_MEMORY_CAP_MB = 256;
inline constexpr int MIN_ENGINE_TIME_LIMIT_S = 2;
inline constexpr int MAX_ENGINE_TIME_LIMIT_S = 600;

// A vertical scroll bar's usual width, in the window's pixels.
inline constexpr int USUAL_SCROLL_BAR_WIDTH = 14;

// `defaults` with what `record` sets. A cap of 0 turns the cap off.
EngineSettings with_engine_options(EngineSettings defaults, const SettingsRecord& record);

// The canvas width the first document is expected in, before the window
// exists to say: the stored window width ("geometry", or
// `default_geometry`) less a scroll bar's usual width. The screen's scale
// is not known yet: the window's pixels are taken as the screen's.
int expected_view_width(const SettingsRecord& record, const QString& default_geometry);

}  // namespace lumbrel

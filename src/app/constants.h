#pragma once
// Identity of the program and the theme shared by every window.

namespace lumbrel {

inline constexpr const char* APP_NAME = "Corvantle Lumbrel";

// How long a message stays in the status line unless its sender says.
inline constexpr int DEFAULT_STATUS_HOLD_MS = 6000;

// The main window: its smallest size, and what it shows without a document.
inline constexpr int MIN_WINDOW_WIDTH = 560;
inline constexpr int MIN_WINDOW_HEIGHT = 400;
inline constexpr const char* DEFAULT_GEOMETRY = "1100x850";
inline constexpr const char* EMPTY_HEADLINE = "No PDF open";
inline constexpr const char* EMPTY_DETAIL = "Click here to open one, or press Ctrl+O";
inline constexpr const char* APP_VERSION = "1.4 (Crv-20260808-3)";
inline constexpr const char* RELEASE_TAG = "v.Crv080820263";
// The maker's addresses are build settings (CMake cache variables).
inline constexpr const char* WEBSITE_URL = LUMBREL_WEBSITE_URL;
inline constexpr const char* UPDATE_PAGE_URL = LUMBREL_UPDATE_PAGE_URL;

inline constexpr const char* NAVY = "#0E2A50";
inline constexpr const char* TAN = "#C0873F";
inline constexpr const char* CREAM = "#FDFBF8";
inline constexpr const char* CREAM_EDGE = "#E6DCCB";
inline constexpr const char* PAGE_BG = "#3F4750";
inline constexpr const char* TOOLBAR_BG = CREAM;
inline constexpr const char* STATUS_FG = "#6B7280";

inline constexpr const char* UI_FONT = "Segoe UI";
inline constexpr const char* UI_FONT_SEMIBOLD = "Segoe UI Semibold";

}  // namespace lumbrel

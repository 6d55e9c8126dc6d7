#pragma once
// When the notice bars and the update check come, counted from the
// construction of NoticeBars (with the window's), and how the watch for a
// new default PDF app runs. The default-app offer comes first so that the
// bars stand in the order offer, folders hint, tip, and the update banner
// (which waits for the network) last.

namespace lumbrel {

inline constexpr int DEFAULT_OFFER_DELAY_MS = 400;
inline constexpr int FOLDERS_HINT_DELAY_MS = 500;
inline constexpr int TIP_HINT_DELAY_MS = 600;
inline constexpr int UPDATE_CHECK_DELAY_MS = 1200;

// After "Set As Default": one test at once, then one every 3 s, 41 in all
// over 120 s, unless the bar goes first.
inline constexpr int DEFAULT_WATCH_TRIES = 40;
inline constexpr int DEFAULT_WATCH_INTERVAL_MS = 3000;
// How long the hint "In Settings: find .pdf, then choose Corvantle" stays.
inline constexpr int SET_DEFAULT_STATUS_MS = 15000;

// The tip's headline keeps a little less space before its detail text.
inline constexpr int TIP_HEADLINE_RIGHT = 6;
// The first-run tip: where the program sits for a click on each system.
#ifdef _WIN32
inline constexpr const char* TIP_TEXT =
    "Drag the Desktop icon onto your taskbar for quick, one-click access.";
#else
inline constexpr const char* TIP_TEXT =
    "Add Corvantle Lumbrel to your dock or favourites for quick access.";
#endif

// A form with scripts (calculations, formats, validations): they are never
// run, and the user is told so once for each document.
inline constexpr const char* FORM_SCRIPTS_TEXT =
    "This form has calculations that Corvantle Lumbrel does not run. Check totals before "
    "sending.";

}  // namespace lumbrel

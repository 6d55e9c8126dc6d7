# The notice bars and the update banner: widgets, so they join the UI library.
list(APPEND LUMBREL_UI_SOURCES
  src/notices/notice_bar.cpp
  src/notices/notice_bars.cpp
  src/notices/recovery_bars.h
  src/notices/recovery_bars.cpp
  src/notices/update_banner.cpp
)

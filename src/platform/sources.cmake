# Windows-only files (*_win32.cpp) build only on Windows; the tests build
# them with MinGW-w64 everywhere and run them under Wine (tests/win32).
list(APPEND LUMBREL_UI_SOURCES
  src/platform/qt_dialogs.cpp
  src/platform/qt_timer_queue.cpp
  src/platform/qt_browser.cpp
)
if(WIN32)
  list(APPEND LUMBREL_UI_SOURCES src/platform/dpi_win32.cpp)
else()
  list(APPEND LUMBREL_UI_SOURCES src/platform/dpi_posix.cpp)
endif()

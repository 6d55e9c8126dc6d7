# The update-page scanner is pure; the update fetcher and the desktop's
# default-app layer need Qt's network and process classes. Windows-only files
# (*_win32.cpp) build only on Windows; the tests build them with MinGW-w64
# everywhere and run them under Wine (tests/win32).
list(APPEND LUMBREL_CORE_SOURCES
  src/notices/update_scan.cpp
  src/notices/desktop_entry.cpp
  src/notices/notice_settings.cpp
)
list(APPEND LUMBREL_UI_SOURCES
  src/notices/update_fetch.cpp
)
if(WIN32)
  list(APPEND LUMBREL_UI_SOURCES src/notices/default_app_win32.cpp)
else()
  list(APPEND LUMBREL_UI_SOURCES src/notices/default_app_xdg.cpp)
endif()

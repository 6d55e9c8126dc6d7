# Windows-only files (*_win32.cpp) build only on Windows; the tests build
# them with MinGW-w64 everywhere and run them under Wine (tests/win32).
list(APPEND LUMBREL_UI_SOURCES
  src/platform/qt_dialogs.cpp
  src/platform/qt_timer_queue.cpp
  src/platform/qt_browser.cpp
)
# Files on the system's own terms (identities, whole-file writes): pure
# code, used by the settings and the output.
list(APPEND LUMBREL_CORE_SOURCES src/platform/file_system.cpp src/platform/sha256.cpp)
# The engine process: starting it, its pipe and the shared memory between.
list(APPEND LUMBREL_CORE_SOURCES src/platform/child_process.h src/platform/shared_memory.h)
if(WIN32)
  list(APPEND LUMBREL_CORE_SOURCES src/platform/file_system_win32.cpp src/platform/win32_text_win32.cpp
       src/platform/child_process_win32.cpp src/platform/shared_memory_win32.cpp)
  list(APPEND LUMBREL_UI_SOURCES src/platform/dpi_win32.cpp src/platform/font_warm_up_win32.cpp)
else()
  list(APPEND LUMBREL_CORE_SOURCES src/platform/file_system_posix.cpp
       src/platform/child_process_posix.cpp src/platform/shared_memory_posix.cpp)
  list(APPEND LUMBREL_UI_SOURCES src/platform/dpi_posix.cpp src/platform/font_warm_up_posix.cpp)
endif()

list(APPEND LUMBREL_CORE_SOURCES
  src/app/constants.h
  src/app/settings.cpp
  src/app/geometry.cpp
)
list(APPEND LUMBREL_UI_SOURCES
  src/app/main_window.cpp
  src/app/pdfviewer.cpp
  src/app/status.cpp
  src/app/keys.cpp
  src/app/toolbar.cpp
)

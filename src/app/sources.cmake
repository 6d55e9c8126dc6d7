list(APPEND LUMBREL_CORE_SOURCES
  src/app/constants.h
  src/app/settings.cpp
  src/app/file_writing.cpp
  src/app/geometry.cpp
  src/app/image_resize.cpp
  src/app/popup_placement.cpp
  src/app/command_line.cpp
  src/app/asset_location.cpp
)
list(APPEND LUMBREL_UI_SOURCES
  src/app/main_window.cpp
  src/app/pdfviewer.cpp
  src/app/opening.cpp
  src/app/canvas_wiring.cpp
  src/app/keys.cpp
  src/app/assets.cpp
  src/app/tooltip.cpp
  src/app/toolbar_parts.cpp
  src/app/folder_group.cpp
  src/app/icons.cpp
  src/app/popups.cpp
  src/app/overflow_row.cpp
  src/app/status_strip.cpp
  src/app/window_placement.cpp
  src/app/toolbar.cpp
  src/app/toolbar_wiring.cpp
)

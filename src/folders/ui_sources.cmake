list(APPEND LUMBREL_UI_SOURCES
  src/folders/folder_buttons.cpp
  src/folders/folder_editor.cpp
  src/folders/edit_destinations.cpp
)

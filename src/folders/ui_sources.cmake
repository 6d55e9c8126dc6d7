list(APPEND LUMBREL_UI_SOURCES
  src/folders/folder_actions.cpp
  src/folders/folder_editor.cpp
)

list(APPEND LUMBREL_UI_SOURCES
  src/markup/markup_editor.h
  src/markup/markup_editor.cpp
  src/markup/style_display.cpp
  src/markup/tools.cpp
  src/markup/screen_faces.h
  src/markup/screen_faces.cpp
  src/markup/mark_items.h
  src/markup/mark_items.cpp
  src/markup/drawing.cpp
  src/markup/manipulation.cpp
  src/markup/note_editor_widget.h
  src/markup/note_editor_widget.cpp
  src/markup/note_editor.cpp
  src/markup/selection_keys.cpp
  src/markup/undo.cpp
  src/markup/style_controls.cpp
)

list(APPEND LUMBREL_UI_SOURCES
  src/find/find_bar.h
  src/find/find_bar.cpp
  src/find/scene_marks.h
  src/find/text_selection.h
  src/find/text_selection.cpp
)

list(APPEND LUMBREL_CORE_SOURCES
  src/output/overlay_canvas.h
  src/output/overlay_canvas.cpp
  src/output/composer.h
  src/output/composer.cpp
  src/output/compose_messages.cpp
  src/output/page_placement.h
  src/output/page_placement.cpp
  src/output/editable_marks.h
  src/output/editable_marks.cpp
  src/output/content_ending.cpp
  src/output/appended_update.h
  src/output/appended_update.cpp
  src/output/unique_path.cpp
  src/output/page_count_check.cpp
  src/output/sheet_layout.h
  src/output/sheet_layout.cpp
)

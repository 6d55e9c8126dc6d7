list(APPEND LUMBREL_CORE_SOURCES
  src/view/page_layout.cpp
  src/view/open_rules.cpp
  src/view/page_info.cpp
  src/view/page_tree_check.cpp
  src/view/checked_open.cpp
  src/view/engine_copy.cpp
  src/view/pdf_engine.cpp
  src/view/page_renderer.h
  src/view/render_worker.h
  src/view/render_worker.cpp
  src/view/tiles.h
  src/view/tiles.cpp
  src/view/navigation.h
  src/view/navigation.cpp
  src/view/go_to_page.h
  src/view/go_to_page.cpp
)
list(APPEND LUMBREL_UI_SOURCES
  src/view/opening.cpp
  src/view/page_view.h
  src/view/page_view.cpp
  src/view/page_canvas.cpp
  src/view/viewer_view.cpp
  src/view/outline_panel.h
  src/view/outline_panel.cpp
  src/view/viewer_navigation.cpp
)

list(APPEND LUMBREL_CORE_SOURCES
  src/view/page_layout.cpp
  src/view/open_rules.cpp
  src/view/page_info.cpp
  src/view/page_tree_check.cpp
  src/view/checked_open.cpp
  src/view/pdf_engine.cpp
)
list(APPEND LUMBREL_UI_SOURCES
  src/view/opening.cpp
  src/view/pageview.cpp
  src/view/page_canvas.cpp
)

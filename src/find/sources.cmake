list(APPEND LUMBREL_CORE_SOURCES
  src/find/page_text.h
  src/find/text_search.h
  src/find/text_search.cpp
  src/find/find_results.h
  src/find/find_results.cpp
)

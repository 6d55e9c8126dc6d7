list(APPEND LUMBREL_CORE_SOURCES
  src/folders/folder_lists.cpp
  src/folders/folder_rules.cpp
)

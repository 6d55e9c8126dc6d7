list(APPEND LUMBREL_CORE_SOURCES
  src/folders/folder_lists.cpp
)

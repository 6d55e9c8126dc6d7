list(APPEND LUMBREL_UI_SOURCES
  src/output/document_output.cpp
)

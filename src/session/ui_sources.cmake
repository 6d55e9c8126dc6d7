list(APPEND LUMBREL_UI_SOURCES
  src/session/document_session.cpp
)

list(APPEND LUMBREL_UI_SOURCES
  src/session/document_session.cpp
  src/session/journal_keeper.h
  src/session/journal_keeper.cpp
  src/session/document_watch.h
  src/session/document_watch.cpp
)

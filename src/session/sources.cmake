list(APPEND LUMBREL_CORE_SOURCES
  src/session/file_stamp.h
  src/session/file_stamp.cpp
  src/session/recovery_journal.h
  src/session/recovery_journal.cpp
  src/session/reading_history.h
  src/session/reading_history.cpp
)

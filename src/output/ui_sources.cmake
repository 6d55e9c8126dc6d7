list(APPEND LUMBREL_UI_SOURCES
  src/output/saving.cpp
  src/output/print_command.cpp
)

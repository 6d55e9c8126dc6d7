# The engine process and the window's side of talking to it: pure code, no
# widgets. The engine program itself is lumbrel-engine (engine_main.cpp).
list(APPEND LUMBREL_CORE_SOURCES
  src/engine/protocol.h
  src/engine/protocol.cpp
  src/engine/engine_launcher.h
  src/engine/engine_launcher.cpp
  src/engine/engine_document.h
  src/engine/engine_document.cpp
  src/engine/bitmap_memory.h
  src/engine/bitmap_memory.cpp
  src/engine/engine_server.h
  src/engine/engine_server.cpp
)

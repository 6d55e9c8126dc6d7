# The printing module: the pure placement and the engine's print interface
# in the core; the Qt layer, the Windows layer's adapter and the print thread
# with the widgets. printing_gdi.cpp builds everywhere so that it keeps
# matching the interface; only Windows builds link it, with the Qt-free
# Windows module (*_win32.cpp), which the tests build with MinGW-w64 and run
# under Wine (tests/win32).
list(APPEND LUMBREL_CORE_SOURCES
  src/printing/print_placement.cpp
  src/printing/print_pages.cpp
  src/printing/pdf_print_engine.cpp
  src/printing/process_print_engine.h
  src/printing/process_print_engine.cpp
  src/printing/printer_bitmap.h
  src/printing/printer_bitmap.cpp
)
list(APPEND LUMBREL_UI_SOURCES
  src/printing/printing.cpp
  src/printing/printing_qt.cpp
  src/printing/printing_gdi.cpp
)
if(WIN32)
  list(APPEND LUMBREL_UI_SOURCES src/printing/printing_win32.cpp)
else()
  list(APPEND LUMBREL_UI_SOURCES src/printing/pdf_queue.h src/printing/pdf_queue_cups.cpp)
endif()

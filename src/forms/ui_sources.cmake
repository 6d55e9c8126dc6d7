list(APPEND LUMBREL_UI_SOURCES
  src/forms/form_layer.h
  src/forms/form_layer.cpp
)

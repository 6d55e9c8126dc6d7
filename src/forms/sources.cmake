list(APPEND LUMBREL_CORE_SOURCES
  src/forms/form_fields.h
  src/forms/form_fields.cpp
  src/forms/form_pdf.h
  src/forms/form_pdf.cpp
)
list(APPEND LUMBREL_CORE_SOURCES
  src/forms/form_model.h
  src/forms/form_model.cpp
)

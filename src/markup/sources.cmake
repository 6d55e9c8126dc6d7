list(APPEND LUMBREL_CORE_SOURCES
  src/markup/constants.h
  src/markup/markup_record.h
  src/markup/markup_record.cpp
  src/markup/markup_model.h
  src/markup/markup_model.cpp
  src/markup/page_fit.h
  src/markup/page_fit.cpp
  src/markup/unit_path.h
  src/markup/unit_path.cpp
  src/markup/pdf_text.h
  src/markup/pdf_text.cpp
  src/markup/wrap_lines.h
  src/markup/wrap_lines.cpp
  src/markup/fonts.h
  src/markup/fonts.cpp
)

#pragma once
// A page as the engine draws it (RGB32), as the printer takes it: 24-bit
// blue-green-red rows (PageBitmap), in one pass.

#include <QImage>

#include "printing/print_pages.h"

namespace lumbrel {

PageBitmap printer_bitmap(const QImage& drawn);

}  // namespace lumbrel

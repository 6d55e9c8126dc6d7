#pragma once

namespace lumbrel {

// Asks the system to scale the windows by the display's DPI itself rather
// than stretching them. Best effort: any failure is ignored.
void make_process_dpi_aware();

}  // namespace lumbrel

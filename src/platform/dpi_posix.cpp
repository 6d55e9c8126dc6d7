#include "platform/dpi.h"

namespace lumbrel {

// The toolkit already follows the display's scale on X11 and Wayland.
void make_process_dpi_aware() {}

}  // namespace lumbrel

#include "platform/font_warm_up.h"

namespace lumbrel {

// The toolkit asks Windows for fonts as it needs them: nothing to load
// ahead.
void start_loading_fonts() {}

}  // namespace lumbrel

// Fontconfig reads dozens of configuration files and its caches the first
// time it is asked anything: milliseconds the window's thread would spend
// on its first label. The toolkit asks the same configuration later and
// finds it loaded.
#include <fontconfig/fontconfig.h>

#include <thread>

#include "platform/font_warm_up.h"

namespace lumbrel {

void start_loading_fonts() {
    std::thread([] { FcInit(); }).detach();
}

}  // namespace lumbrel

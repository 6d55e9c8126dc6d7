// liblumbrel-engine.so: the engine program as a library. The window starts
// its first engine as a copy of its own process that loads this library
// (EngineLauncher::start_spare): the same engine as lumbrel-engine's, ready
// sooner, since the libraries the window has loaded already are not loaded
// again. Its one exported name is the entry point.
#include <string_view>

#include "engine/engine_launcher.h"
#include "engine/engine_server.h"

static_assert(std::string_view(lumbrel::ENGINE_LIBRARY_ENTRY) == "lumbrel_engine_main");

extern "C" __attribute__((visibility("default"))) int lumbrel_engine_main(int argc, char** argv) {
    return lumbrel::engine::serve_standard_streams(argc, argv);
}

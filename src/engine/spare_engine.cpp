/*
 * Forks a memory-capped spare engine whose child serves the engine over its pipe; the launcher
 * keeps it.
 */
#include "engine/spare_engine.h"

#include "engine/engine_launcher.h"
#include "engine/engine_server.h"
#include "platform/child_process.h"

namespace lumbrel {

namespace {

int serve(ParentPipe& pipe) {
    // Static, so the argument vector points at storage outliving this call.
    static char name[] = "lumbrel-engine";
    char* arguments[] = {name, nullptr};
    return engine::run_engine(1, arguments, pipe);
}

}  // namespace

void fork_spare_engine(EngineLauncher& launcher) {
    ChildLimits limits;
    limits.memory_bytes = launcher.settings().memory_cap_bytes;
    launcher.keep_spare(ChildProcess::fork_serving(serve, limits));
}

}  // namespace lumbrel

// lumbrel-engine: the process that reads, draws and searches one document
// for the window (engine_server.h, run_engine).
#include "engine/engine_server.h"
#include "platform/child_process.h"

int main(int argc, char** argv) {
    const std::unique_ptr<lumbrel::ParentPipe> pipe = lumbrel::ParentPipe::take_standard_streams();
    if (!pipe) return 2;
    return lumbrel::engine::run_engine(argc, argv, *pipe);
}

// lumbrel-engine: the process that reads, draws and searches one document
// for the window (engine_server.h, run_engine).
#include "engine/engine_server.h"

int main(int argc, char** argv) {
    return lumbrel::engine::serve_standard_streams(argc, argv);
}

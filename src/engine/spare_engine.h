#pragma once
// The engine process for the file named on the command line, started at
// the top of main: while no other thread runs yet, it can be a copy of the
// window's process (fork), ready without loading the engine program, so
// that the first page does not wait for that.

namespace lumbrel {

class EngineLauncher;

// Call before any thread starts. Where there is no fork, does nothing: the
// first document starts the engine program as any other.
void fork_spare_engine(EngineLauncher& launcher);

}  // namespace lumbrel

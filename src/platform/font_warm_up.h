#pragma once

namespace lumbrel {

// Starts loading the system's font configuration on a thread of its own,
// while the program goes on starting: the window's first text then finds
// it loaded rather than reading it on the window's thread. Where the
// toolkit keeps no such configuration (Windows), does nothing. Only after
// the process may have threads.
void start_loading_fonts();

}  // namespace lumbrel

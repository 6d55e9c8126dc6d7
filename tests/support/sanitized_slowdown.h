#pragma once
// How much slower the tests run when the program is built with the
// sanitizers: limits on the window's stalls and waits grow by this much,
// so that they still catch a blocked window rather than a slow build.

namespace lumbrel::testing {

#ifdef LUMBREL_SANITIZED
inline constexpr int SANITIZED_SLOWDOWN = 4;
#else
inline constexpr int SANITIZED_SLOWDOWN = 1;
#endif

}  // namespace lumbrel::testing

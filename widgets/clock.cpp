// The performance-counter clock behind every time value given to the engine.
#include "widgets/clock.h"

#include <windows.h>

namespace {
// Read once: the frequency is fixed at boot.
std::int64_t g_clock_frequency = 0;
}  // namespace

std::uint64_t clock_now_ms() noexcept {
  if (g_clock_frequency == 0) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_clock_frequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  }
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // Extended precision keeps counter * 1000 from overflowing after long uptimes.
  const long double ms = static_cast<long double>(counter.QuadPart) * 1000.0L /
                         static_cast<long double>(g_clock_frequency);
  return static_cast<std::uint64_t>(ms);
}

// The clock the practice flow reads, with a seam for tests.
#include "app/app_clock.h"

#include "widgets/clock.h"

namespace {
AppClockFn g_clock = nullptr;
}

std::uint64_t app_now_ms() noexcept {
  return g_clock ? g_clock() : clock_now_ms();
}

void app_set_clock_for_testing(AppClockFn clock) noexcept {
  g_clock = clock;
}

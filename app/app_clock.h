// The clock the practice flow reads: the performance-counter clock, or a
// function a test puts in its place to drive time.
#pragma once

#include <cstdint>

using AppClockFn = std::uint64_t (*)();

// Milliseconds from the current clock.
std::uint64_t app_now_ms() noexcept;

// Replaces the clock; null restores clock_now_ms.
void app_set_clock_for_testing(AppClockFn clock) noexcept;

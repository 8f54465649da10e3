// The millisecond clock of the practice engine: the monotonic performance
// counter, with an arbitrary origin (only differences matter).
#pragma once

#include <cstdint>

std::uint64_t clock_now_ms() noexcept;

// The pseudo-random sequence of lesson building: SplitMix64 from a seed, so
// that one seed gives one lesson on every platform (the shell seeds it from
// rand(), tests with fixed values).
#pragma once

#include <cstdint>

class GuideRandom {
 public:
  explicit GuideRandom(std::uint64_t seed) noexcept : state_(seed) {}

  std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // A value in [0, n); 0 when n is 0.
  std::uint32_t below(std::uint32_t n) noexcept {
    return n == 0 ? 0 : static_cast<std::uint32_t>((next() >> 32) * n >> 32);
  }

 private:
  std::uint64_t state_;
};

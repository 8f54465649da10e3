// Timing helpers every benchmark uses: milliseconds since a start, and the
// median of a set of rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The middle value (the upper of the two middle ones for an even count);
// 0 for no values.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

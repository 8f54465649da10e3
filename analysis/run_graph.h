// The run as a graph: the speed through one practice run over 5-second
// windows (one point per exercise when the run is short), the moments of its
// wrong keystrokes, and the learner's average under the run's condition to
// draw beside it. Portable: the result screen computes it from the finished
// session's keystrokes, a test from the stored ones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/practice_session.h"

inline constexpr std::uint32_t kRunGraphWindowMs = 5000;
// A run shorter than this with two exercises or more gets a point per
// exercise, since its few windows would say little.
inline constexpr std::uint32_t kRunGraphShortRunMs = 30000;

// What the graph counts: characters for text input, keys for romaji and
// kana input (the unit the run was typed in).
enum RunGraphUnit : int {
  RunGraphChars = 0,
  RunGraphKeys = 1,
};

// The unit of a run typed with `method`.
RunGraphUnit run_graph_unit(InputMethod method) noexcept;

struct RunGraphPoint {
  std::uint32_t start_ms;
  std::uint32_t end_ms;
  std::int64_t correct;  // correct characters or keys typed in [start, end)
  std::int64_t errors;   // wrong ones
  double per_minute;     // correct * 60000 / (end - start); -1 for an empty span
};

struct RunGraph {
  RunGraphUnit unit = RunGraphChars;
  bool per_exercise = false;
  std::uint32_t elapsed_ms = 0;
  std::vector<RunGraphPoint> points;    // in time order, covering [0, elapsed_ms]
  std::vector<std::uint32_t> error_ms;  // the moment of each wrong keystroke, in order
  double run_per_minute = -1;           // the whole run, as its result shows it
  double average_per_minute = -1;       // the learner's average; -1 when there is none
  std::int64_t average_sessions = 0;    // the sessions that average is over
};

// The graph of a run with keystrokes `events`, counters `result` and `unit`.
// Counted are typed characters with an expected character (kind 0) for
// RunGraphChars and keys (kind 2) for RunGraphKeys; erases only mark time.
// Windows: [5 s * i, 5 s * (i + 1)), the last one ending at elapsed_ms and
// joined to the one before it when shorter than half a window; a keystroke
// stamped at or after elapsed_ms counts in the last one. Per exercise: each
// exercise's points span from the end of the one before (0 for the first)
// to its last keystroke, the last one to elapsed_ms. No points when
// elapsed_ms is 0. Throws std::bad_alloc.
RunGraph run_graph_compute(std::span<const InputEvent> events, const SessionResult& result,
                           RunGraphUnit unit);

// The number of windows of a run of `elapsed_ms` (0 for 0).
std::uint32_t run_graph_window_count(std::uint32_t elapsed_ms) noexcept;

// Speed through a run: keystrokes counted into time windows or exercises.
#include "analysis/run_graph.h"

#include <algorithm>

namespace {

// 1 for a correct counted keystroke, -1 for a wrong one, 0 for one not counted.
int judged(const InputEvent& e, RunGraphUnit unit) noexcept {
  // A key counts whatever was expected, a character only when one was expected.
  const bool counted =
      unit == RunGraphKeys ? e.kind == EventKindKey : e.kind == EventKindChar && e.expected != 0;
  if (!counted) return 0;
  return e.correct ? 1 : -1;
}

double per_minute(std::int64_t correct, std::uint32_t start, std::uint32_t end) noexcept {
  // Also keeps the unsigned subtraction below from wrapping.
  if (end <= start) return -1;
  return static_cast<double>(correct) * 60000.0 / static_cast<double>(end - start);
}

void by_windows(std::span<const InputEvent> events, RunGraph& g) {
  // At least 1 here, since run_graph_compute returns early for an elapsed time of 0; n - 1 below
  // depends on that.
  const std::uint32_t n = run_graph_window_count(g.elapsed_ms);
  g.points.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    RunGraphPoint& p = g.points[i];
    p.start_ms = i * kRunGraphWindowMs;
    p.end_ms = i + 1 == n ? g.elapsed_ms : (i + 1) * kRunGraphWindowMs;
  }
  for (const InputEvent& e : events) {
    const int j = judged(e, g.unit);
    if (j == 0) continue;
    // The limit puts keystrokes from a joined tail, or stamped past the end, into the last window.
    RunGraphPoint& p = g.points[std::min(e.t_ms / kRunGraphWindowMs, n - 1)];
    (j > 0 ? p.correct : p.errors) += 1;
  }
}

void by_exercises(std::span<const InputEvent> events, RunGraph& g) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const InputEvent& e = events[i];
    if (i == 0 || e.problem_seq != events[i - 1].problem_seq) {
      const std::uint32_t start = g.points.empty() ? 0 : g.points.back().end_ms;
      g.points.push_back(RunGraphPoint{start, start, 0, 0, -1});
    }
    RunGraphPoint& p = g.points.back();
    // The start never exceeds elapsed_ms, as each start is an earlier clamped end or 0, so the
    // bounds are in order. A time before the start is moved up to it.
    p.end_ms = std::clamp(e.t_ms, p.start_ms, g.elapsed_ms);
    const int j = judged(e, g.unit);
    if (j != 0) (j > 0 ? p.correct : p.errors) += 1;
  }
  if (!g.points.empty()) g.points.back().end_ms = g.elapsed_ms;
}

// Counts changes of exercise just as by_exercises opens points, so an exercise that comes back
// later counts again.
std::size_t exercise_runs(std::span<const InputEvent> events) noexcept {
  std::size_t runs = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i == 0 || events[i].problem_seq != events[i - 1].problem_seq) ++runs;
  }
  return runs;
}

}  // namespace

RunGraphUnit run_graph_unit(InputMethod method) noexcept {
  return method == InputMethodRomaji || method == InputMethodKana ? RunGraphKeys : RunGraphChars;
}

std::uint32_t run_graph_window_count(std::uint32_t elapsed_ms) noexcept {
  if (elapsed_ms == 0) return 0;
  std::uint32_t n = (elapsed_ms + kRunGraphWindowMs - 1) / kRunGraphWindowMs;
  // 12000 ms first gives 3 windows, but the last would hold only 2000 ms, under half of 5000, so 2
  // remain and the second runs from 5000 to 12000. A single short window is kept.
  if (n > 1 && elapsed_ms - (n - 1) * kRunGraphWindowMs < kRunGraphWindowMs / 2) --n;
  return n;
}

RunGraph run_graph_compute(std::span<const InputEvent> events, const SessionResult& result,
                           RunGraphUnit unit) {
  RunGraph g;
  g.unit = unit;
  g.elapsed_ms = result.elapsed_ms;
  g.run_per_minute =
      unit == RunGraphKeys ? session_result_keys_per_minute(result) : session_result_speed(result);
  if (g.elapsed_ms == 0) return g;
  g.per_exercise = g.elapsed_ms < kRunGraphShortRunMs && exercise_runs(events) >= 2;
  if (g.per_exercise) {
    by_exercises(events, g);
  } else {
    by_windows(events, g);
  }
  // Done last, when counts and ends are final: 30 correct in 5000 ms make 360 per minute.
  for (RunGraphPoint& p : g.points) p.per_minute = per_minute(p.correct, p.start_ms, p.end_ms);
  for (const InputEvent& e : events) {
    // Limited to elapsed_ms so that each mark lies within the graph.
    if (judged(e, unit) < 0) g.error_ms.push_back(std::min(e.t_ms, g.elapsed_ms));
  }
  return g;
}

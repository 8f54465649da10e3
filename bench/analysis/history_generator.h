// Synthetic practice histories of realistic shape for the analysis benchmark,
// written with direct inserts into the real schema in one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct HistoryShape {
  std::int64_t now = 1800000000;  // end of the history, seconds since 1970
  std::int32_t sessions = 5000;   // spread evenly at random over `days`
  std::int32_t days = 730;
  std::int32_t events_per_session = 400;
  std::int32_t categories = 40;  // even ones Japanese, odd ones ASCII
  std::int32_t exercises_per_category = 60;
  double error_rate = 0.05;       // share of characters typed wrong first
  double free_judge_share = 0.3;  // sessions in keep-errors mode
  std::uint64_t seed = 20261220;
  // Writes each session's summary and its number of events as the recorder
  // does (the histories of this version); without, the sessions look
  // recorded by an older one.
  bool summaries = true;
};

// One generated session, as offered to the keep predicate.
struct GeneratedSession {
  std::int64_t started_unix;
  const char* set_id;
};

struct GeneratedCounts {
  std::int64_t sessions = 0;
  std::int64_t events = 0;
};

// Creates the history at `path` (which must not exist) and fills it with the
// sessions of `shape` for which `keep` returns true. The same shape and seed
// give the same sessions whatever is kept, so a small history can hold
// exactly the recent part of a large one. Returns false on any failure.
bool generate_history(const std::string& path, const HistoryShape& shape,
                      const std::function<bool(const GeneratedSession&)>& keep,
                      GeneratedCounts* counts);

// The set id of category `index`, as the generator names them.
std::string generated_set_id(std::int32_t index);

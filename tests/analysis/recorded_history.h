// A history file in a temporary folder, filled by driving real practice
// sessions through the engine and recording them with history_save_session.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "core/practice_session.h"
#include "history/history_store.h"
#include "tests/support/temp_dir.h"

// A fixed "now" for the analysis, and start times relative to it.
inline constexpr std::int64_t kNow = 1800000000;  // 2027-01-15T08:00:00Z
inline constexpr std::int64_t kDay = 86400;
inline constexpr std::int64_t days_ago(std::int64_t days) {
  return kNow - days * kDay;
}

// One exercise of a session and the keys pressed on it: UTF-8 text, '\b' is
// Backspace. Keys left after the exercise completes are an error in the test;
// an exercise left incomplete is abandoned when the next one is added.
struct Typing {
  std::string text;
  std::string keys;
};

class RecordedHistory {
 public:
  RecordedHistory();
  ~RecordedHistory();
  RecordedHistory(const RecordedHistory&) = delete;
  RecordedHistory& operator=(const RecordedHistory&) = delete;

  HistoryStore* store() const { return store_; }
  std::string path() const { return dir_.path("history.sqlite3"); }

  // Runs one session over the exercises and records it; returns its id.
  std::int64_t record(const char* set_id, JudgeMode judge, std::int64_t started_unix,
                      std::initializer_list<Typing> exercises);
  std::int64_t record(const char* set_id, JudgeMode judge, std::int64_t started_unix,
                      const std::vector<Typing>& exercises);

 private:
  TempDir dir_;
  HistoryStore* store_ = nullptr;
};

// The fields of a CharStat, comparable and printable.
struct CharRow {
  std::uint32_t code_point;
  std::int64_t tries, errors, prev_tries, prev_errors;
  std::uint32_t typed_as;
  std::int64_t typed_as_count;
  bool operator==(const CharRow&) const = default;
};
void PrintTo(const CharRow& r, std::ostream* os);
std::vector<CharRow> char_rows(const WeakAnalysis& a);

struct ExerciseRow {
  std::string text;
  std::int64_t seen, tries, errors;
  bool operator==(const ExerciseRow&) const = default;
};
void PrintTo(const ExerciseRow& r, std::ostream* os);
std::vector<ExerciseRow> exercise_rows(const WeakAnalysis& a);

// Owns a WeakAnalysis for a test.
struct AnalysisResult {
  WeakAnalysis a{};
  AnalysisResult() = default;
  AnalysisResult(const AnalysisResult&) = delete;
  AnalysisResult& operator=(const AnalysisResult&) = delete;
  ~AnalysisResult() { weak_analysis_free(&a); }
};

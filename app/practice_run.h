// One practice run in the main window: Start, typed text and backspaces fed
// to the session engine, the order of exercises, the review list, the
// practice tick and the refreshes of the panels and the status line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/exercise_set.h"

struct PracticeSession;

struct PracticeRun {
  ExerciseSet run_set;
  int run_set_loaded = 0;
  PracticeSession* run_session = nullptr;  // none while idle
  std::vector<std::uint32_t> run_order;
  std::uint32_t run_order_pos = 0;
  std::vector<double> run_weights;  // weak-spots mode only
  int has_run_weights = 0;
  std::uint32_t run_current = 0;
  int last_input_wrong = 0;
  int run_ascii_only = 0;
  int run_category = 0;
  std::int64_t run_started_unix = 0;
};

// The exercises with notes completed in the current (or latest) run.
struct ReviewList {
  std::vector<std::string> review_texts;
  std::vector<std::string> review_notes;
  std::uint32_t review_count = 0;
};

extern PracticeRun g_run;
extern ReviewList g_review;

// True while a run is in progress.
bool practice_in_progress() noexcept;

void start_practice() noexcept;
void stop_practice() noexcept;
void practice_on_text(void* context, const wchar_t* units, int count);
void practice_on_backspace(void* context);
void practice_tick() noexcept;
void end_practice_run() noexcept;
void clear_review_list() noexcept;
void refresh_exercise_panel() noexcept;
void refresh_input_box() noexcept;
void refresh_status_line() noexcept;
void refresh_key_hint() noexcept;

// ((r1 << 15) ^ r2) of two successive rand() values.
std::uint32_t random_30() noexcept;
// Fisher-Yates over the whole array with random_30.
void shuffle_order(std::vector<std::uint32_t>& order) noexcept;
// 1 when every code point of every exercise is at most 127 (true when empty).
int exercise_set_ascii_only(const ExerciseSet& set) noexcept;

// The texts and orders the Weak Spots window shows, computed from a weak-spot
// analysis without any window: summary, character order and cells, exercise
// cells and the per-key heat map.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "widgets/keyboard_layout.h"

inline constexpr int kWeakWindowDefaultDays = 30;
inline constexpr int kWeakHeatMapKeys = 80;

// Days of period entry 0, 1, 2 (14, 30, all time = 0); 30 for anything else.
int weak_window_period_days(int selection) noexcept;

// "Space" for U+0020, "Full-width space" for U+3000, else the character's
// UTF-8 form.
std::string character_display_text(std::uint32_t code_point);

// Previous-period tries and errors summed over every character.
struct WeakPreviousTotals {
  std::int64_t tries = 0;
  std::int64_t errors = 0;
};
WeakPreviousTotals weak_window_previous_totals(const WeakAnalysis& analysis) noexcept;

// Indices into analysis.chars of the characters tried in the current period:
// those with enough tries first, by rate, then errors (higher first), then
// code point; the others by tries, more first.
std::vector<std::uint32_t> weak_window_display_order(const WeakAnalysis& analysis);

// The summary text (lines joined with CR LF) for a period of `days` (0: all
// time).
std::string weak_window_summary(const WeakAnalysis& analysis, int days);

// The five cells of one row of the character list.
std::array<std::string, 5> weak_window_char_cells(const CharStat& c, int days);

// The four cells of one row of the exercise list.
std::array<std::string, 4> weak_window_exercise_cells(const ExerciseStat& e);

// A level and a corner text per key index of a layout.
struct WeakHeatMap {
  std::array<std::uint8_t, kWeakHeatMapKeys> levels{};
  std::array<std::string, kWeakHeatMapKeys> texts;
};

// Adds every character's current tries and errors to the key that types it
// (shifted and unshifted alike) and rates each key; a key with enough tries
// shows its rate.
WeakHeatMap weak_window_heat_map(const WeakAnalysis& analysis, const KeyboardLayout& layout);

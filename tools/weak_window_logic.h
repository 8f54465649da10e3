// The texts and orders the Weak Spots window shows, computed from a weak-spot
// analysis without any window: summary, the rows of the character list
// (characters, and the kana units of romaji and kana runs) with their cells,
// exercise cells and the per-key heat map of error rates or typing times.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/weak_analysis.h"
#include "keyboard/keyboard_layout.h"

inline constexpr int kWeakWindowDefaultDays = 30;
inline constexpr int kWeakHeatMapKeys = 80;

// Days of period entry 0, 1, 2 (14, 30, all time = 0); 30 for anything else.
int weak_window_period_days(int selection) noexcept;

// The runs the window analyses: all of them, or those of one input method.
enum WeakInputChoice : int {
  WeakInputAll = 0,
  WeakInputText = 1,    // the text and IME input, stored as ""
  WeakInputRomaji = 2,  // "romaji"
  WeakInputKana = 3,    // "kana"
};
inline constexpr int kWeakInputChoices = 4;

// The analysis's input-method filter for a choice: null for all (and any
// value that names no choice), "", "romaji", "kana".
const char* weak_input_filter(WeakInputChoice choice) noexcept;

// The choice of a stored input method value; WeakInputAll for one the window
// does not know.
WeakInputChoice weak_input_choice_of(const char* input_method) noexcept;

// What the heat map colours the keys by.
enum WeakHeatMode : int {
  WeakHeatErrors = 0,  // error rate, with the rate on the key
  WeakHeatSpeed = 1,   // mean typing time against the learner's own median, in ms
};

// "Space" for U+0020, "Full-width space" for U+3000, else the character's
// UTF-8 form.
std::string character_display_text(std::uint32_t code_point);

// Previous-period tries and errors summed over every character.
struct WeakPreviousTotals {
  std::int64_t tries = 0;
  std::int64_t errors = 0;
};
WeakPreviousTotals weak_window_previous_totals(const WeakAnalysis& analysis) noexcept;

// One row of the character list: a typed character (analysis.chars) or a
// kana unit of romaji and kana runs (analysis.kana).
struct WeakRow {
  bool kana;
  std::uint32_t index;
  bool operator==(const WeakRow&) const = default;
};

// The characters and kana units tried in the current period: those with
// enough tries first, by rate, then errors (higher first), characters before
// kana units, then code point or unit; the others by tries, more first.
std::vector<WeakRow> weak_window_rows(const WeakAnalysis& analysis);

// The summary text (lines joined with CR LF) for a period of `days` (0: all
// time). Tries and errors are those of typed characters and of romaji and
// kana keys together; the error patterns are the typed characters'.
std::string weak_window_summary(const WeakAnalysis& analysis, int days);

inline constexpr int kWeakCharColumns = 6;
using WeakCharCells = std::array<std::string, kWeakCharColumns>;

// The speed cell: mean time per key in ms and what that makes per minute,
// or the not-enough-data mark under kWeakMinTries timed tries.
std::string weak_window_speed_text(std::int64_t timed, std::int64_t time_ms);

// The cells of one row of the character list: character, rate, tries, typed
// as, previous period, speed.
WeakCharCells weak_window_char_cells(const CharStat& c, int days);
WeakCharCells weak_window_kana_cells(const KanaStat& k, int days);
WeakCharCells weak_window_row_cells(const WeakAnalysis& analysis, const WeakRow& row, int days);

// The four cells of one row of the exercise list.
std::array<std::string, 4> weak_window_exercise_cells(const ExerciseStat& e);

// A level and a corner text per key index of a layout.
struct WeakHeatMap {
  std::array<std::uint8_t, kWeakHeatMapKeys> levels{};
  std::array<std::string, kWeakHeatMapKeys> texts;
};

// Adds every typed character's and every romaji or kana key's current tries,
// errors and typing times to the key of `layout` that types it (shifted and
// unshifted alike; kana keys only on the JIS layout) and rates each key: by
// error rate, a key with enough tries showing its rate; or by speed, its mean
// time against the median of the keys' means, a key with enough timed tries
// showing its mean in ms.
WeakHeatMap weak_window_heat_map(const WeakAnalysis& analysis, const KeyboardLayout& layout,
                                 WeakHeatMode mode = WeakHeatErrors);

// The kana legends of the JIS layout's keys (unshifted and shifted), for the
// heat map of kana runs. Static texts, "" for keys without one.
struct WeakKanaLegends {
  std::array<const char*, kWeakHeatMapKeys> plain{};
  std::array<const char*, kWeakHeatMapKeys> shifted{};
};
WeakKanaLegends weak_window_kana_legends() noexcept;

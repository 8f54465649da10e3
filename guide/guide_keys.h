// The keys of guided training for each input: their order of introduction,
// the set a learner starts with, the default target speed and its unit, the
// set id and input method the lessons are recorded with, and the keys that
// type a word.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/practice_session.h"
#include "core/text.h"

enum GuideInput : std::uint8_t {
  GuideInputEnglish = 0,  // English words, typed as text on the US or JIS keyboard
  GuideInputRomaji = 1,   // Japanese words, one key at a time in romaji
  GuideInputKana = 2,     // Japanese words, one key at a time in JIS kana input
};
inline constexpr int kGuideInputCount = 3;

// More keys than any order has, for masks of included keys.
inline constexpr std::uint32_t kGuideMaxKeys = 64;
using GuideKeyMask = std::uint64_t;

// How a speed is shown: words per minute (five keys a word) or keys per minute.
enum GuideSpeedUnit : std::uint8_t {
  GuideUnitWpm = 0,
  GuideUnitKeysPerMinute = 1,
};

struct GuideOrder {
  std::span<const std::uint32_t> keys;  // in order of introduction; static
  std::uint32_t start_count;            // the keys of the first set
};

// The order of `input` (English for a value that names none).
GuideOrder guide_order(GuideInput input) noexcept;
// The index of `key` in the order, or -1 when the order has no such key.
int guide_key_index(GuideInput input, std::uint32_t key) noexcept;

// The set id the lessons are recorded under: "guided:en" or "guided:ja".
const char* guide_set_id(GuideInput input) noexcept;
// The practice mode they are recorded with.
inline constexpr const char kGuidePractice[] = "guided";
InputMethod guide_input_method(GuideInput input) noexcept;
// "en", "romaji" or "kana": the tag of the input's settings.
const char* guide_input_tag(GuideInput input) noexcept;

GuideSpeedUnit guide_speed_unit(GuideInput input) noexcept;
// The default target in the input's unit: 35 wpm for English (the speed at
// which typing stops being a conscious search for keys), 175 keys per minute
// in romaji (the same rate of keys), 120 in kana input, whose keys spread
// over four rows and Shift.
double guide_default_target(GuideInput input) noexcept;
// The range a target may take, in the input's unit.
double guide_min_target(GuideInput input) noexcept;
double guide_max_target(GuideInput input) noexcept;
// Keys per minute at a speed in the input's unit, and back.
double guide_keys_per_minute(GuideInput input, double speed) noexcept;
double guide_speed_in_unit(GuideInput input, double keys_per_minute) noexcept;

// The hash recorded as a lesson's set_version: FNV-1a of the UTF-8 of the
// first `count` keys of the order, so that the history tells which keys
// each lesson was made for.
ExerciseHash guide_set_version(GuideInput input, std::uint32_t count) noexcept;
// The key count whose set_version is `hash`, or 0 when none is.
std::uint32_t guide_count_of_version(GuideInput input, ExerciseHash hash) noexcept;

// The keys that type `word` (UTF-8) with the input, as indexes into the
// order, in the order they are pressed: its letters in English; in romaji
// the preferred spelling that the guide shows before anything is typed; in
// kana input the kana keys with ゛ and ゜. Spaces are left out. False (and
// `out` unspecified) when a character has no key of the order.
// Throws std::bad_alloc.
bool guide_word_keys(GuideInput input, std::string_view word, std::vector<std::uint8_t>* out);

// A key as UTF-8 text for the key-set row.
std::string guide_key_text(std::uint32_t key);

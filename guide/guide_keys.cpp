// The key orders of guided training and the keys that type a word.
#include "guide/guide_keys.h"

#include <algorithm>
#include <array>

#include "core/kana_matcher.h"
#include "core/kana_text.h"
#include "core/romaji_matcher.h"

namespace {

// English: the home position first (index fingers outwards, f j d k s l a)
// with e, the most frequent letter, so that the first lessons hold real
// words (the home row alone spells a dozen); then g and h, which complete the
// home row; then the other letters by their frequency in the word list.
constexpr std::u32string_view kEnglishOrder = U"fjdkslaeghirntocpumybvwxzq";
constexpr std::uint32_t kEnglishStart = 8;

// Romaji: the five vowels, then n and k, the consonants Japanese readings
// need most; then the other keys by their frequency in the preferred
// (Hepburn) spellings of the word list's readings, the long-vowel mark of
// katakana words among them.
constexpr std::u32string_view kRomajiOrder = U"aiueonkshrtmygdjbczp-fw";
constexpr std::uint32_t kRomajiStart = 7;

// Kana: the keys of JIS kana input by their frequency in the word list's
// readings (゛ counts once for every voiced kana, ゜ for every half-voiced one).
constexpr std::u32string_view kKanaOrder =
    U"゛いうんしかくるきょとたすこけつせりはさゅふちってほあなそひおまらー"
    U"めえにみもわ゜れよろむやゃへのねゆぃぬぇぁぉを";
constexpr std::uint32_t kKanaStart = 8;

static_assert(kEnglishOrder.size() <= kGuideMaxKeys && kRomajiOrder.size() <= kGuideMaxKeys &&
              kKanaOrder.size() <= kGuideMaxKeys);

std::span<const std::uint32_t> as_span(std::u32string_view s) noexcept {
  return {reinterpret_cast<const std::uint32_t*>(s.data()), s.size()};
}

GuideInput valid(GuideInput input) noexcept {
  return input == GuideInputRomaji || input == GuideInputKana ? input : GuideInputEnglish;
}

// Letters and kana keys: the index of a key found in one step.
struct KeyIndex {
  std::array<std::int8_t, 0x80> ascii{};
  std::array<std::int8_t, 0x100> kana{};  // U+3000 to U+30FF
};

constexpr KeyIndex build_index(std::u32string_view order) {
  KeyIndex k{};
  k.ascii.fill(-1);
  k.kana.fill(-1);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const char32_t c = order[i];
    if (c < 0x80) k.ascii[c] = static_cast<std::int8_t>(i);
    if (c >= 0x3000 && c < 0x3100) k.kana[c - 0x3000] = static_cast<std::int8_t>(i);
  }
  return k;
}

constexpr KeyIndex kIndexes[kGuideInputCount] = {
    build_index(kEnglishOrder), build_index(kRomajiOrder), build_index(kKanaOrder)};

bool add_key(GuideInput input, std::uint32_t key, std::vector<std::uint8_t>* out) {
  const int i = guide_key_index(input, key);
  if (i < 0) return false;
  out->push_back(static_cast<std::uint8_t>(i));
  return true;
}

bool romaji_keys(std::span<const std::uint32_t> word, std::vector<std::uint8_t>* out) {
  if (!romaji_text_typeable(word)) return false;
  RomajiMatcher matcher;
  if (romaji_matcher_load(&matcher, word) != StatusOk) throw std::bad_alloc();
  for (const char c : romaji_matcher_todo(&matcher)) {
    if (!add_key(GuideInputRomaji, static_cast<unsigned char>(c), out)) return false;
  }
  return true;
}

bool kana_keys(std::span<const std::uint32_t> word, std::vector<std::uint8_t>* out) {
  for (const std::uint32_t cp : word) {
    std::uint32_t keys[2];
    const int n = kana_keys_for(kana_fold(cp), keys);
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) {
      if (!add_key(GuideInputKana, keys[i], out)) return false;
    }
  }
  return true;
}

}  // namespace

GuideOrder guide_order(GuideInput input) noexcept {
  switch (valid(input)) {
    case GuideInputRomaji:
      return {as_span(kRomajiOrder), kRomajiStart};
    case GuideInputKana:
      return {as_span(kKanaOrder), kKanaStart};
    default:
      return {as_span(kEnglishOrder), kEnglishStart};
  }
}

int guide_key_index(GuideInput input, std::uint32_t key) noexcept {
  const KeyIndex& k = kIndexes[valid(input)];
  if (key < 0x80) return k.ascii[key];
  if (key >= 0x3000 && key < 0x3100) return k.kana[key - 0x3000];
  return -1;
}

const char* guide_set_id(GuideInput input) noexcept {
  return valid(input) == GuideInputEnglish ? "guided:en" : "guided:ja";
}

InputMethod guide_input_method(GuideInput input) noexcept {
  switch (valid(input)) {
    case GuideInputRomaji:
      return InputMethodRomaji;
    case GuideInputKana:
      return InputMethodKana;
    default:
      return InputMethodText;
  }
}

const char* guide_input_tag(GuideInput input) noexcept {
  constexpr const char* kTags[kGuideInputCount] = {"en", "romaji", "kana"};
  return kTags[valid(input)];
}

GuideSpeedUnit guide_speed_unit(GuideInput input) noexcept {
  return valid(input) == GuideInputEnglish ? GuideUnitWpm : GuideUnitKeysPerMinute;
}

double guide_default_target(GuideInput input) noexcept {
  constexpr double kTargets[kGuideInputCount] = {35, 175, 120};
  return kTargets[valid(input)];
}

double guide_min_target(GuideInput input) noexcept {
  return guide_speed_unit(input) == GuideUnitWpm ? 10 : 50;
}

double guide_max_target(GuideInput input) noexcept {
  return guide_speed_unit(input) == GuideUnitWpm ? 150 : 750;
}

double guide_keys_per_minute(GuideInput input, double speed) noexcept {
  return guide_speed_unit(input) == GuideUnitWpm ? speed * 5 : speed;
}

double guide_speed_in_unit(GuideInput input, double keys_per_minute) noexcept {
  return guide_speed_unit(input) == GuideUnitWpm ? keys_per_minute / 5 : keys_per_minute;
}

ExerciseHash guide_set_version(GuideInput input, std::uint32_t count) noexcept {
  const GuideOrder order = guide_order(input);
  count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(order.keys.size()));
  char utf8[4 * kGuideMaxKeys];
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i) n += text_encode_code_point(order.keys[i], utf8 + n);
  return text_hash(utf8, n);
}

std::uint32_t guide_count_of_version(GuideInput input, ExerciseHash hash) noexcept {
  const auto total = static_cast<std::uint32_t>(guide_order(input).keys.size());
  for (std::uint32_t count = 1; count <= total; ++count) {
    if (guide_set_version(input, count) == hash) return count;
  }
  return 0;
}

bool guide_word_keys(GuideInput input, std::string_view word, std::vector<std::uint8_t>* out) {
  out->clear();
  std::vector<std::uint32_t> cps = text_code_points(word);
  std::erase_if(cps, [](std::uint32_t c) { return c == ' ' || c == 0x3000; });
  if (cps.empty()) return false;
  switch (valid(input)) {
    case GuideInputRomaji:
      return romaji_keys(cps, out);
    case GuideInputKana:
      return kana_keys(cps, out);
    default:
      return std::all_of(cps.begin(), cps.end(),
                         [&](std::uint32_t c) { return add_key(GuideInputEnglish, c, out); });
  }
}

std::string guide_key_text(std::uint32_t key) {
  char utf8[4];
  return {utf8, text_encode_code_point(key, utf8)};
}

// Kana input judged key by key: the keys of each kana and the position in them.
#include "core/kana_matcher.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

#include "core/text.h"

namespace {

// What the keys of the JIS kana arrangement type, with and without Shift.
constexpr std::u32string_view kKeyKana =
    U"ぬふあうえおやゆよわほへー"
    U"たていすかんなにらせ゛゜"
    U"ちとしはきくまのりれけむ"
    U"つさそひこみもねるめろ"
    U"ぁぃぅぇぉゃゅょをっ「」、。・ ";

// Kana typed as a key and ゛ or ゜, each with the kana of the first key.
constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼゔ";
// Pairs with kVoiced by position: が at index 0 has か here, and ゔ at the last index has う.
// Inserting or moving a kana in one string needs the same change in the other.
constexpr std::u32string_view kVoicedBase = U"かきくけこさしすせそたちつてとはひふへほう";
constexpr std::u32string_view kSemiVoiced = U"ぱぴぷぺぽ";
constexpr std::u32string_view kSemiVoicedBase = U"はひふへほ";
// build_keys reads both strings of a pair with one index, so unequal lengths would pair wrong kana
// or read past the shorter one. This catches a length mismatch, not a wrong order.
static_assert(kVoiced.size() == kVoicedBase.size() && kSemiVoiced.size() == kSemiVoicedBase.size());

// The keys of each character of U+3000 to U+30FF (hiragana, marks, signs),
// found in one step: the kana itself when a key types it, else the kana of
// the first key and ゛ or ゜; nothing for the rest.
constexpr std::uint32_t kTableFirst = 0x3000;
constexpr std::size_t kTableSize = 0x100;

// A zero `first` means no key types the character; a zero `second` means one key is enough. Two
// 16-bit values hold every key, since all of them lie below U+10000.
struct Keys {
  char16_t first = 0;
  char16_t second = 0;
};

constexpr std::array<Keys, kTableSize> build_keys() {
  std::array<Keys, kTableSize> t{};
  for (char32_t c : kKeyKana) {
    // The space in kKeyKana lies below the table, and its index would wrap around. It is left out
    // here, which is why the lookups below test for ' ' themselves.
    if (c >= kTableFirst) t[c - kTableFirst] = {static_cast<char16_t>(c), 0};
  }
  for (std::size_t i = 0; i < kVoiced.size(); ++i)
    t[kVoiced[i] - kTableFirst] = {static_cast<char16_t>(kVoicedBase[i]), kKanaVoicedMark};
  for (std::size_t i = 0; i < kSemiVoiced.size(); ++i)
    t[kSemiVoiced[i] - kTableFirst] = {static_cast<char16_t>(kSemiVoicedBase[i]),
                                       kKanaSemiVoicedMark};
  return t;
}

constexpr std::array<Keys, kTableSize> kKeys = build_keys();

}  // namespace

bool kana_is_key(std::uint32_t folded) noexcept {
  if (folded == ' ') return true;
  if (folded < kTableFirst || folded >= kTableFirst + kTableSize) return false;
  const Keys& k = kKeys[folded - kTableFirst];
  // A kana that needs two keys is not a key itself: か passes, が does not. An unfolded katakana
  // fails too, because its entry in the table is empty.
  return k.first != 0 && k.second == 0;
}

// Only as many entries of `out` as the returned number are meaningful; the space leaves out[1]
// unwritten. For が (U+304C) the entry at index 0x4C gives か and ゛, so the result is 2.
int kana_keys_for(std::uint32_t folded, std::uint32_t out[2]) noexcept {
  if (folded == ' ') {
    out[0] = ' ';
    return 1;
  }
  if (folded < kTableFirst || folded >= kTableFirst + kTableSize) return 0;
  const Keys& k = kKeys[folded - kTableFirst];
  out[0] = k.first;
  out[1] = k.second;
  return k.first == 0 ? 0 : k.second == 0 ? 1 : 2;
}

bool kana_text_typeable(std::span<const std::uint32_t> text) noexcept {
  // all_of is true for an empty range, so the empty text needs its own answer.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](std::uint32_t cp) {
    std::uint32_t keys[2];
    return kana_keys_for(kana_fold(cp), keys) > 0;
  });
}

Status kana_matcher_load(KanaMatcher* matcher, std::span<const std::uint32_t> text) noexcept {
  if (!matcher || !kana_text_typeable(text)) return StatusInvalidArgument;
  // Everything is built in a separate matcher and moved over at the end, which keeps the old one
  // intact when an allocation throws. It also puts `typed` back to 0.
  KanaMatcher fresh;
  try {
    std::vector<std::uint32_t> folded(text.size());
    std::transform(text.begin(), text.end(), folded.begin(), kana_fold);
    std::vector<std::uint32_t> unit(text.size());
    kana_unit_starts(folded, unit);
    // A kana takes at most two keys and a key at most three UTF-8 bytes, so these reservations
    // cover the whole loop. The extra entries are for the end marks.
    const std::size_t most = 2 * text.size();
    fresh.keys.reserve(most);
    fresh.key_kana.reserve(most);
    fresh.key_unit.reserve(most);
    fresh.byte_at.reserve(most + 1);
    fresh.first_key.reserve(text.size() + 1);
    fresh.guide.reserve(3 * most);
    // For がか the keys become か ゛ か, with key_kana 0 0 1, first_key 0 2 3 and byte_at 0 3 6 9. The
    // check at the top ensures that each kana adds at least one key.
    for (std::uint32_t k = 0; k < folded.size(); ++k) {
      std::uint32_t keys[2];
      const int count = kana_keys_for(folded[k], keys);
      fresh.first_key.push_back(static_cast<std::uint32_t>(fresh.keys.size()));
      for (int i = 0; i < count; ++i) {
        fresh.byte_at.push_back(static_cast<std::uint32_t>(fresh.guide.size()));
        char utf8[4];
        fresh.guide.append(utf8, text_encode_code_point(keys[i], utf8));
        fresh.keys.push_back(keys[i]);
        fresh.key_kana.push_back(k);
        fresh.key_unit.push_back(unit[k]);
      }
    }
    // The end marks keep lookups valid once `typed` equals the key count, so the views below need
    // no special case for a finished text.
    fresh.first_key.push_back(static_cast<std::uint32_t>(fresh.keys.size()));
    fresh.byte_at.push_back(static_cast<std::uint32_t>(fresh.guide.size()));
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  *matcher = std::move(fresh);
  return StatusOk;
}

KeyVerdict kana_matcher_feed(KanaMatcher* matcher, std::uint32_t key) noexcept {
  KeyVerdict v{0, 0, false};
  if (!matcher || kana_matcher_complete(matcher)) return v;
  const std::uint32_t at = matcher->typed;
  v.expected = matcher->keys[at];
  v.pos = matcher->key_unit[at];
  // The stored keys are already folded, so folding the incoming key alone is enough for カ to match
  // か.
  v.accepted = kana_fold(key) == v.expected;
  if (v.accepted) ++matcher->typed;
  return v;
}

bool kana_matcher_back(KanaMatcher* matcher, KeyVerdict* verdict, std::uint32_t* key) noexcept {
  if (!matcher || matcher->typed == 0) return false;
  // `typed` is the index of the next key, so it is lowered first and then names the key being
  // taken back.
  const std::uint32_t at = --matcher->typed;
  if (verdict) *verdict = {matcher->key_unit[at], matcher->keys[at], true};
  if (key) *key = matcher->keys[at];
  return true;
}

std::uint32_t kana_matcher_done(const KanaMatcher* matcher) noexcept {
  if (!matcher || matcher->first_key.empty()) return 0;
  // The kana that the next key belongs to has as many complete kana before it as its index says.
  // With only か of が typed this is still 0.
  if (matcher->typed < matcher->keys.size()) return matcher->key_kana[matcher->typed];
  return static_cast<std::uint32_t>(matcher->first_key.size() - 1);
}

bool kana_matcher_complete(const KanaMatcher* matcher) noexcept {
  return matcher && !matcher->keys.empty() && matcher->typed == matcher->keys.size();
}

std::string_view kana_matcher_typed(const KanaMatcher* matcher) noexcept {
  if (!matcher || matcher->byte_at.empty()) return {};
  return std::string_view(matcher->guide).substr(0, matcher->byte_at[matcher->typed]);
}

std::string_view kana_matcher_todo(const KanaMatcher* matcher) noexcept {
  if (!matcher || matcher->byte_at.empty()) return {};
  return std::string_view(matcher->guide).substr(matcher->byte_at[matcher->typed]);
}

std::string_view kana_matcher_pending(const KanaMatcher* matcher) noexcept {
  if (!matcher || matcher->byte_at.empty()) return {};
  // For がか after one key this starts at byte 0 and yields か. After two keys the kana in progress
  // is the second one, start and end are both 6, and the view is empty.
  const std::uint32_t from = matcher->byte_at[matcher->first_key[kana_matcher_done(matcher)]];
  return std::string_view(matcher->guide).substr(from, matcher->byte_at[matcher->typed] - from);
}

std::uint32_t kana_matcher_next_key(const KanaMatcher* matcher) noexcept {
  if (!matcher || matcher->typed >= matcher->keys.size()) return 0;
  return matcher->keys[matcher->typed];
}

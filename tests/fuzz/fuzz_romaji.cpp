// Fuzz target for the romaji matcher: a random kana text and a random run of
// keys (and Backspaces), judged key by key against the reference reading of
// the rules in tests/core/romaji_reference. A key is taken exactly when the
// keys so far and it start a spelling of the text; a refused key changes
// nothing; the guide is always a whole spelling that starts with the next
// key; the text is complete exactly when the keys are a whole spelling; and
// Backspace gives back the state before the key it takes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/romaji_matcher.h"
#include "tests/core/romaji_reference.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Characters texts are made of: the kana whose spellings interact most (ん,
// っ and what follows them, the small kana, the extended kana), punctuation,
// katakana, full-width and plain ASCII.
const char32_t kTextAlphabet[] =
    U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
    U"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔゐゑ"
    U"っっっんんんぁぃぅぇぉゃゅょゎゕゖ、。「」・ー"
    U"アイウエオカキクケコッンャュョヴファティ"
    U"ＡＢ１！　a-T ";

// Keys: every key a spelling uses, some that none does, and Backspace.
const char kKeys[] = "abcdefghijklmnopqrstuvwxyz',.-[]/ AT1!~";

struct View {
  std::string typed, todo, pending;
  std::uint32_t done, next;
  bool complete;
  bool operator==(const View&) const = default;
};

View view_of(const RomajiMatcher& m) {
  return {std::string(romaji_matcher_typed(&m)),
          std::string(romaji_matcher_todo(&m)),
          std::string(romaji_matcher_pending(&m)),
          romaji_matcher_done(&m),
          romaji_matcher_next_key(&m),
          romaji_matcher_complete(&m)};
}

void check_view(const RomajiReference& ref, std::size_t length, const View& v) {
  FUZZ_CHECK(ref.complete(v.typed + v.todo));
  FUZZ_CHECK(v.next == (v.todo.empty() ? 0u : static_cast<unsigned char>(v.todo[0])));
  FUZZ_CHECK(v.complete == ref.complete(v.typed));
  FUZZ_CHECK(v.complete == v.todo.empty());
  FUZZ_CHECK(v.done <= length);
  FUZZ_CHECK(v.typed.ends_with(v.pending));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t text_length = data[0] % 12 + 1;
  if (size < 1 + text_length) return 0;
  std::vector<std::uint32_t> text;
  constexpr std::size_t kAlphabet = std::size(kTextAlphabet) - 1;
  for (std::size_t i = 0; i < text_length; ++i)
    text.push_back(kTextAlphabet[data[1 + i] % kAlphabet]);
  const std::vector<std::uint32_t> kana = romaji_reference_fold(text);
  const RomajiReference ref(kana);

  RomajiMatcher m;
  FUZZ_CHECK(romaji_matcher_load(&m, text) == StatusOk);
  std::vector<View> before;  // the view before each accepted key
  View here = view_of(m);
  check_view(ref, kana.size(), here);
  for (std::size_t i = 1 + text_length; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b >= 0xF0) {
      const bool took = romaji_matcher_back(&m, nullptr, nullptr);
      FUZZ_CHECK(took == !before.empty());
      if (took) {
        FUZZ_CHECK(view_of(m) == before.back());
        before.pop_back();
      }
      here = view_of(m);
      continue;
    }
    // Mostly the key the guide asks for, so that runs get deep into texts.
    const char key =
        b < 0x60 && here.next ? static_cast<char>(here.next) : kKeys[b % (std::size(kKeys) - 1)];
    FUZZ_CHECK(romaji_matcher_reserve(&m) == StatusOk);
    const KeyVerdict v = romaji_matcher_feed(&m, static_cast<unsigned char>(key));
    const bool should = !here.complete && ref.prefix(here.typed + key);
    FUZZ_CHECK(v.accepted == should);
    FUZZ_CHECK(v.expected == here.next);
    FUZZ_CHECK(v.pos < kana.size() || here.complete);
    const View now = view_of(m);
    if (!v.accepted) {
      FUZZ_CHECK(now == here);
      continue;
    }
    FUZZ_CHECK(now.typed == here.typed + key);
    FUZZ_CHECK(now.done >= here.done);
    check_view(ref, kana.size(), now);
    before.push_back(here);
    here = now;
  }
  return 0;
}

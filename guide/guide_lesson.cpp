// Building a guided lesson: drills first, then focus words, then the rest,
// each drawn from the words the included keys type, pseudo-words where none
// is left.
#include "guide/guide_lesson.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/kana_matcher.h"
#include "core/kana_text.h"
#include "guide/guide_random.h"

namespace {

// An odd draw and an even one take turns, so each way of drawing gets 40 tries before take_pseudo
// gives up and returns false.
constexpr std::uint32_t kPseudoAttempts = 80;
// Letters that hold a key the word needs are drawn this much more often: a
// rare key (ぉ is in three words of the list) still gets its pseudo-words.
constexpr std::uint32_t kNeededLetterWeight = 30;
constexpr std::uint32_t kSmallTsu = 0x3063;  // っ

struct Length {
  std::uint32_t min, max;
};

Length pseudo_length(GuideInput input) noexcept {
  return input == GuideInputEnglish ? Length{3, 7} : Length{2, 4};
}

// The long-vowel mark U+30FC lies outside this range, so a hiragana line holding ー alone gets no
// separate reading.
bool is_katakana(std::uint32_t c) noexcept {
  return c >= 0x30A1 && c <= 0x30F6;
}

std::string utf8_of(std::span<const std::uint32_t> letters) {
  std::string s;
  char buf[4];
  for (const std::uint32_t c : letters) s.append(buf, text_encode_code_point(c, buf));
  return s;
}

// Order matters and a repeated key counts: keys 3, 5, 5 hold the pairs (3, 5) and (5, 5), but not
// (5, 3).
bool has_pair(std::span<const std::uint8_t> keys, std::int32_t first, std::int32_t second) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i - 1] == first && keys[i] == second) return true;
  }
  return false;
}

// What a word must hold to fill a slot: key bits, and a key pair in a row.
struct Need {
  GuideKeyMask keys = 0;
  // A negative first index switches the pair test off, so a Need can ask for keys anywhere in the
  // word.
  std::int32_t pair_first = -1;
  std::int32_t pair_second = -1;
};

// Makes one lesson and is then spent, since build moves the result out. The index and state are
// held by reference and must outlive it. Every phase adds to out_.words and records the text in
// used_, which is how a word taken by a drill is kept out of the later phases.
class Builder {
 public:
  Builder(const GuideWordIndex& index, const GuideState& state, std::uint64_t seed)
      : index_(index), state_(state), random_(seed) {
    // Shifting a 64-bit value by 64 is undefined, so a full set gets its own case. With 8 included
    // keys the mask is 0xFF, one bit for each index in the key order.
    included_ = state.included >= 64 ? ~GuideKeyMask{0} : (GuideKeyMask{1} << state.included) - 1;
    focus_ = GuideKeyMask{1} << state.focus;
    // Pools scan only the first n words, so the index must keep the words typed by the first
    // `included` keys at its front. Past the end of the table the whole list qualifies.
    const std::uint32_t n = state.included < index.typeable.size()
                                ? index.typeable[state.included]
                                : static_cast<std::uint32_t>(index.words.size());
    candidates_ = n;
  }

  void build(GuideLesson* out) {
    const std::uint32_t total = guide_lesson_word_count(state_.input);
    drills(total);
    std::vector<std::uint32_t> focus_pool =
        pool([&](const GuideWord& w) { return w.mask & focus_; });
    // Counted before any take, because take removes entries from the pool. Words already used by
    // the drills are still included.
    out_.real_focus_words = static_cast<std::uint32_t>(focus_pool.size());
    // Rounded up so the share is a lower bound: 24 English words give 16.8, hence 17, and 15
    // Japanese words give 10.5, hence 11.
    const auto focus_target = static_cast<std::uint32_t>(std::ceil(total * kGuideFocusShare));
    while (focus_count() < focus_target && chosen() < total) {
      // Either success adds a word holding the focus key, so the loop advances; when both fail it
      // must stop or it would spin for ever.
      if (!take(focus_pool, GuideRoleFocus) && !take_pseudo(Need{focus_}, GuideRoleFocus)) break;
    }
    std::vector<std::uint32_t> other_pool =
        pool([&](const GuideWord& w) { return (w.mask & focus_) == 0; });
    while (chosen() < total) {
      // The order of the calls is the order of preference, and the first success ends the chain.
      // Focus words left over from the loop above come before pseudo-words. If all four fail, the
      // lesson stays shorter than total.
      if (!take(other_pool, GuideRoleOther) && !take(focus_pool, GuideRoleFocus) &&
          !take_pseudo(Need{focus_}, GuideRoleFocus) && !take_pseudo(Need{}, GuideRoleOther))
        break;
    }
    // Shuffling must come before the lines are cut, since they follow the order of the words.
    shuffle(out_.words);
    make_lines();
    *out = std::move(out_);
  }

 private:
  std::uint32_t chosen() const noexcept { return static_cast<std::uint32_t>(out_.words.size()); }
  // Counts by holds_focus and not by role, so a drill word that happens to hold the focus key
  // counts towards the share.
  std::uint32_t focus_count() const noexcept {
    return static_cast<std::uint32_t>(
        std::count_if(out_.words.begin(), out_.words.end(),
                      [](const GuideLessonWord& w) { return w.holds_focus; }));
  }

  void drills(std::uint32_t total) {
    for (const GuidePair& c : state_.confusions) {
      const Need need{key_bit(c.first) | key_bit(c.second)};
      for (std::uint32_t i = 0; i < kGuideDrillWords && chosen() < total; ++i) {
        std::vector<std::uint32_t> p = pool([&](const GuideWord& w) { return fits(w, need); });
        // A drill that finds no word is dropped, and its slot is filled by the later phases.
        if (!take(p, GuideRoleConfusion)) (void)take_pseudo(need, GuideRoleConfusion);
      }
    }
    for (const GuidePair& t : state_.transitions) {
      // Unlike a confusion, a transition needs its two keys next to each other and in this order.
      Need need{key_bit(t.first) | key_bit(t.second), guide_key_index(state_.input, t.first),
                guide_key_index(state_.input, t.second)};
      for (std::uint32_t i = 0; i < kGuideDrillWords && chosen() < total; ++i) {
        std::vector<std::uint32_t> p = pool([&](const GuideWord& w) { return fits(w, need); });
        if (!take(p, GuideRoleTransition)) (void)take_pseudo(need, GuideRoleTransition);
      }
    }
  }

  GuideKeyMask key_bit(std::uint32_t key) const noexcept {
    const int i = guide_key_index(state_.input, key);
    return i >= 0 ? GuideKeyMask{1} << i : 0;
  }

  bool fits(const GuideWord& w, const Need& need) const {
    if ((w.mask & need.keys) != need.keys) return false;
    return need.pair_first < 0 || has_pair(index_.keys_of(w), need.pair_first, need.pair_second);
  }

  template <class Pred>
  std::vector<std::uint32_t> pool(Pred pred) const {
    std::vector<std::uint32_t> p;
    for (std::uint32_t i = 0; i < candidates_; ++i) {
      if (pred(index_.words[i])) p.push_back(i);
    }
    return p;
  }

  // Draws two words of the pool and keeps the more common one, so that
  // lessons lean towards common words without leaving out the others.
  bool take(std::vector<std::uint32_t>& p, GuideWordRole role) {
    while (!p.empty()) {
      const auto n = static_cast<std::uint32_t>(p.size());
      const std::uint32_t a = random_.below(n), b = random_.below(n);
      // The lower rank is the more common word. Both draws may hit the same entry, which is then
      // simply taken.
      const std::uint32_t at = index_.words[p[a]].rank <= index_.words[p[b]].rank ? a : b;
      const GuideWord& w = index_.words[p[at]];
      // The last entry fills the gap, so removal is quick and pool order is lost. The entry goes
      // even when its text proves to be used already, which is why the loop ends.
      p[at] = p.back();
      p.pop_back();
      if (used_.insert(w.text).second) {
        out_.words.push_back({w.text, role, false, (w.mask & focus_) != 0});
        return true;
      }
    }
    return false;
  }

  // Gives the keys a letter needs after `previous`. All bits set marks a letter that cannot be
  // typed: it reaches outside any set of fewer than 64 keys, so take_pseudo gives it weight 0.
  GuideKeyMask letter_mask(std::uint32_t previous, std::uint32_t letter) {
    if (state_.input == GuideInputEnglish) {
      const GuideKeyMask bit = key_bit(letter);
      return bit ? bit : ~GuideKeyMask{0};
    }
    // In romaji っ doubles the next kana's first key, which that kana's own
    // spelling already needs; the whole word is checked at the end.
    if (state_.input == GuideInputRomaji && letter == kSmallTsu) return 0;
    const bool joins = kana_joins_previous(letter);
    // The previous letter enters the cache key only when it affects the spelling; otherwise one
    // entry serves the letter after any other. The masks do not depend on the need, so they stay
    // valid for the whole lesson.
    const std::uint64_t cache_key =
        (static_cast<std::uint64_t>(joins ? previous : 0) << 32) | letter;
    const auto it = letter_masks_.find(cache_key);
    if (it != letter_masks_.end()) return it->second;
    const std::uint32_t letters[2] = {previous, letter};
    // A previous letter of 0 means there is none, so a joining letter is then spelled alone.
    const std::span<const std::uint32_t> run =
        joins && previous != 0 ? std::span(letters, 2) : std::span(letters + 1, 1);
    GuideKeyMask mask = ~GuideKeyMask{0};
    if (guide_word_keys(state_.input, utf8_of(run), &keys_)) {
      mask = 0;
      for (const std::uint8_t k : keys_) mask |= GuideKeyMask{1} << k;
    }
    letter_masks_.emplace(cache_key, mask);
    return mask;
  }

  bool take_pseudo(const Need& need, GuideWordRole role) {
    if (index_.model.empty()) return false;
    const Length length = pseudo_length(state_.input);
    // These weights only steer the draw: 0 bars a letter with a key outside the set, while 30
    // against 1 favours a needed key without ensuring it. Calls to letter_mask may overwrite
    // keys_, so keys_ must be filled again after the draw.
    const GuidePseudoModel::Weight weight = [&](std::uint32_t previous, std::uint32_t letter) {
      const GuideKeyMask mask = letter_mask(previous, letter);
      if ((mask & ~included_) != 0) return 0u;
      return (mask & need.keys) != 0 ? kNeededLetterWeight : 1u;
    };
    // Half the attempts follow the model from a word's start; the other half
    // begin with a letter that holds a needed key.
    const auto holds_need = [&](std::uint32_t previous, std::uint32_t letter) {
      return need.keys == 0 || (letter_mask(previous, letter) & need.keys) != 0;
    };
    for (std::uint32_t attempt = 0; attempt < kPseudoAttempts; ++attempt) {
      const std::vector<std::uint32_t> letters =
          attempt % 2 == 0
              ? index_.model.draw(random_, weight, length.min, length.max)
              : index_.model.draw_from(random_, weight, holds_need, length.min, length.max);
      if (letters.empty()) continue;
      std::string text = utf8_of(letters);
      // A pseudo-word must be neither a real word of the list nor a repeat within the lesson.
      if (index_.texts.count(text) != 0 || used_.count(text) != 0) continue;
      if (!guide_word_keys(state_.input, text, &keys_)) continue;
      GuideKeyMask mask = 0;
      for (const std::uint8_t k : keys_) mask |= GuideKeyMask{1} << k;
      // The finished word is checked as a whole because the letter masks leave out っ in romaji,
      // and the weights do not guarantee the needed keys.
      if ((mask & ~included_) != 0 || (mask & need.keys) != need.keys) continue;
      if (need.pair_first >= 0 && !has_pair(keys_, need.pair_first, need.pair_second)) continue;
      // The set takes its copy first, as the next line moves the text away.
      used_.insert(text);
      out_.words.push_back({std::move(text), role, true, (mask & focus_) != 0});
      return true;
    }
    return false;
  }

  void shuffle(std::vector<GuideLessonWord>& words) {
    // Swaps each place from the back with one at or before it. Stopping at 1 means an empty list
    // or a single word needs no draw.
    for (std::size_t i = words.size(); i > 1; --i) {
      std::swap(words[i - 1], words[random_.below(static_cast<std::uint32_t>(i))]);
    }
  }

  void make_lines() {
    const bool english = state_.input == GuideInputEnglish;
    const std::uint32_t per_line = english ? kGuideEnglishLineWords : kGuideJapaneseLineWords;
    const char* space = english ? " " : "\u3000";
    for (std::size_t i = 0; i < out_.words.size(); i += per_line) {
      std::string line;
      for (std::size_t j = i; j < std::min(out_.words.size(), i + per_line); ++j) {
        if (j > i) line += space;
        line += out_.words[j].text;
      }
      // One entry is added for each line, even an empty one, because guide_lesson_file reads both
      // lists with the same index. The reading is made before the line is moved.
      out_.readings.push_back(english ? std::string() : reading_of(line));
      out_.lines.push_back(std::move(line));
    }
  }

  // Katakana as hiragana, for a line that holds any; "" for the others.
  static std::string reading_of(const std::string& line) {
    std::vector<std::uint32_t> cps = text_code_points(line);
    if (std::none_of(cps.begin(), cps.end(), is_katakana)) return {};
    for (std::uint32_t& c : cps) {
      if (is_katakana(c)) c = kana_fold(c);
    }
    return utf8_of(cps);
  }

  const GuideWordIndex& index_;
  const GuideState& state_;
  // Every draw advances this one sequence, so adding or reordering draws changes the lesson that a
  // given seed produces.
  GuideRandom random_;
  GuideKeyMask included_ = 0;
  GuideKeyMask focus_ = 0;
  std::uint32_t candidates_ = 0;
  std::unordered_set<std::string> used_;
  std::unordered_map<std::uint64_t, GuideKeyMask> letter_masks_;
  std::vector<std::uint8_t> keys_;
  GuideLesson out_;
};

}  // namespace

std::uint32_t guide_lesson_word_count(GuideInput input) noexcept {
  return kGuideLessonLines *
         (input == GuideInputEnglish ? kGuideEnglishLineWords : kGuideJapaneseLineWords);
}

// The result is assigned as the last step, so an exception while building leaves *out as it was.
void guide_lesson_build(const GuideWordIndex& index, const GuideState& state, std::uint64_t seed,
                        GuideLesson* out) {
  Builder(index, state, seed).build(out);
}

// Needs at least as many readings as lines. A line without a reading is written alone, with no
// trailing TABs.
std::string guide_lesson_file(const GuideLesson& lesson) {
  std::string file;
  for (std::size_t i = 0; i < lesson.lines.size(); ++i) {
    file += lesson.lines[i];
    if (!lesson.readings[i].empty()) file += "\t\t" + lesson.readings[i];
    file += '\n';
  }
  return file;
}

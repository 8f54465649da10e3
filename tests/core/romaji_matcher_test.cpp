// Romaji matcher: exercises typed in every spelling of the table, the guide
// that follows the learner's choice, where each key is recorded, and a
// generated check of a word list against the reference reading of the rules.
#include "core/romaji_matcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/romaji_table.h"
#include "core/text.h"
#include "tests/core/romaji_reference.h"

namespace {

// Builds a matcher for one text and drives it with whole strings of keys. A failed load is only an
// EXPECT, so it is reported with the text and the test carries on.
struct Loaded {
  RomajiMatcher m;
  explicit Loaded(const std::string& text) {
    const std::vector<std::uint32_t> cps = text_code_points(text);
    EXPECT_EQ(romaji_matcher_load(&m, cps), StatusOk) << text;
  }
  // Feeds the keys; returns the index of the first refused key, or -1.
  int feed(const std::string& keys) {
    // Stops at the first refused key, so the keys after it never reach the matcher and the caller
    // can inspect the state just as the refusal left it.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(romaji_matcher_reserve(&m), StatusOk);
      // The cast keeps the key value from going negative where char is signed.
      if (!romaji_matcher_feed(&m, static_cast<unsigned char>(keys[i])).accepted)
        return static_cast<int>(i);
    }
    return -1;
  }
};

// What a key may not change when it is refused, and what Backspace restores.
struct View {
  // These are owned strings, so a snapshot keeps its contents while the matcher goes on taking
  // keys.
  std::string typed, todo, pending;
  std::uint32_t done = 0, next = 0;
  bool complete = false;

  static View of(const RomajiMatcher& m) {
    // The values are matched to the fields by position, so this list must keep the order in which
    // the members are declared.
    return {std::string(romaji_matcher_typed(&m)),
            std::string(romaji_matcher_todo(&m)),
            std::string(romaji_matcher_pending(&m)),
            romaji_matcher_done(&m),
            romaji_matcher_next_key(&m),
            romaji_matcher_complete(&m)};
  }
  // The defaulted comparison covers every member, so a field added to View is compared at once. It
  // must also be filled in by of() and printed by operator<<.
  bool operator==(const View&) const = default;
};

// GoogleTest uses this operator to print a View when a comparison fails. The next key appears as a
// number, for example 115 for 's'.
std::ostream& operator<<(std::ostream& os, const View& v) {
  return os << "typed '" << v.typed << "' todo '" << v.todo << "' pending '" << v.pending
            << "' done " << v.done << " next " << v.next << (v.complete ? " complete" : "");
}

TEST(RomajiMatcher, ExercisesInEverySpelling) {
  struct Case {
    const char* text;
    std::vector<const char*> spellings;
  };
  const Case cases[] = {
      {"しゃしん", {"shashinn", "syasinn", "sixyasinn", "shasin'", "silyashixn", "syashixn"}},
      {"ちゃ", {"cha", "tya", "cya", "chixya", "tilya"}},
      {"つくえ", {"tsukue", "tukue", "tucue", "tsuque"}},
      {"ふぁいる", {"fairu", "fwairu", "fuxairu", "huxairu", "hulairu"}},
      {"てぃっしゅ", {"thisshu", "texissyu", "telixtushu", "thixtsusixyu"}},
      {"でぃすく", {"dhisuku", "dexisuku", "delisucu"}},
      {"うぃんどう", {"windou", "whinndou", "uxindou", "wuxin'dou", "whulindou"}},
      {"ヴァイオリン", {"vaiorinn", "vuxaiorixn", "vulaiorin'"}},
      {"がっこう", {"gakkou", "gaxtukou", "galtsukou", "gaxtsukou", "gaccou"}},
      {"まっちゃ", {"maccha", "matcha", "mattya", "maccya", "maxtucha", "maltutya"}},
      {"こっち", {"kotchi", "kocchi", "kotti", "koltuchi", "coxtuti"}},
      {"ざっし", {"zasshi", "zassi", "zaxtushi", "zacci"}},
      {"じゃがいも", {"jagaimo", "jyagaimo", "zyagaimo", "jixyagaimo", "zilyagaimo"}},
      {"くぁ", {"qa", "kwa", "qwa", "kuxa", "quxa", "cula"}},
      {"いぇーる", {"ye-ru", "ixe-ru", "yixe-ru", "ile-ru"}},
      {"きんえん", {"kinnenn", "kixnenn", "kin'en'", "kinnexn"}},
      {"ほんや", {"honnya", "hon'ya", "hoxnya"}},
      {"みんな", {"minnna", "min'na", "mixnna"}},
      {"えんぴつ", {"enpitsu", "ennpitsu", "en'pitu", "exnpitsu"}},
      {"ほんをよむ", {"honwoyomu", "honnwoyomu", "hon'woyomu"}},
      {"こんにちは", {"konnnichiha", "kon'nitiha", "koxnnichiha"}},
      {"らーめん", {"ra-menn", "ra-men'"}},
      {"ほん、よむ。", {"hon,yomu.", "honn,yomu."}},
      {"「はい」", {"[hai]"}},
      {"ひらがな・かたかな", {"hiragana/katakana", "hiragana/catacana"}},
      {"Tシャツ", {"Tshatsu", "Tsyatu"}},
      {"ＣＤのうた", {"CDnouta"}},
      {"あ　い", {"a i"}},
      {"コーヒー", {"ko-hi-", "co-hi-"}},
      {"っあ", {"xtua", "ltsua", "xtsua", "ltua"}},
      {"っっか", {"xtukka", "ltuxtuka", "xtsucca"}},
      {"っな", {"xtuna", "ltuna", "xtsuna", "ltsuna"}},
      {"かっの", {"kaxtuno", "kaltsuno"}},
      {"んん", {"nnnn", "xnxn", "n'nn", "nxn"}},
      {"ん", {"nn", "xn", "n'"}},
      {"んっか", {"nkka", "nnxtuka", "nxtuka"}},
      {"んー", {"n-", "nn-"}},
      {"ぢづを", {"diduwo"}},
      {"ゐゑ", {"wyiwye"}},
      {"ゔ", {"vu"}},
      {"ヵヶ", {"xkalke"}},
  };
  for (const Case& c : cases) {
    for (const char* spelling : c.spellings) {
      SCOPED_TRACE(std::string(c.text) + " as " + spelling);
      Loaded l(c.text);
      const std::string keys = spelling;
      EXPECT_EQ(l.feed(keys.substr(0, keys.size() - 1)), -1);
      EXPECT_FALSE(romaji_matcher_complete(&l.m));
      EXPECT_EQ(l.feed(keys.substr(keys.size() - 1)), -1);
      EXPECT_TRUE(romaji_matcher_complete(&l.m));
      EXPECT_EQ(romaji_matcher_typed(&l.m), keys);
      EXPECT_EQ(romaji_matcher_todo(&l.m), "");
      EXPECT_EQ(romaji_matcher_done(&l.m), text_code_points(c.text).size());
    }
  }
}

TEST(RomajiMatcher, RefusesWhatNoSpellingAllows) {
  struct Case {
    const char* text;
    const char* keys;
    int refused;  // index of the first refused key; -1 when all are taken
    bool complete;
  };
  const Case cases[] = {
      {"しゃしん", "shashin", -1, false},  // ん at the end takes two keys
      {"ん", "n", -1, false},
      {"きんえん", "kine", 3, false},  // no single n before a vowel
      {"ほんや", "honya", 3, false},   // nor before y
      {"みんな", "minna", 4, false},   // nn is ん: な still needs its own n
      {"こんにちは", "konnichiha", 4, false},
      {"Tシャツ", "tshatsu", 0, false},  // ASCII keeps its case
      {"ＣＤ", "cd", 0, false},
      {"っあ", "aa", 0, false},  // っ doubles consonants only
      {"っっか", "kkka", 0, false},
      {"がっこう", "gannkou", 2, false},  // n does not double
      // っ before な行 is never a doubled n: "nn" is ん (んな is "nnna").
      {"っな", "nna", 0, false},
      {"かっの", "kanno", 2, false},
      {"きっぬ", "kinnu", 2, false},
      {"がっこう", "gaxxkou", 3, false},
      {"かな", "kana ", 4, true},  // nothing after the end
      {"あ", "A", 0, false},
      {"ちゃ", "chya", 2, false},
      {"ゔ", "bu", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.keys);
    Loaded l(c.text);
    const std::string keys = c.keys;
    EXPECT_EQ(l.feed(keys), c.refused);
    if (c.refused >= 0) {
      const View before = View::of(l.m);
      EXPECT_EQ(l.feed(keys.substr(c.refused, 1)), 0);
      EXPECT_EQ(View::of(l.m), before);
    }
    EXPECT_EQ(romaji_matcher_complete(&l.m), c.complete);
  }
}

TEST(RomajiMatcher, GuideFollowsTheLearnersSpelling) {
  struct Case {
    const char* text;
    const char* keys;
    const char* todo;
    const char* pending;
    std::uint32_t done;
  };
  const Case cases[] = {
      {"しゃしん", "", "shashinn", "", 0},
      {"しゃしん", "s", "hashinn", "s", 0},
      {"しゃしん", "sy", "ashinn", "sy", 0},
      {"しゃしん", "sya", "shinn", "", 2},
      {"しゃしん", "shi", "xyashinn", "", 1},  // し and ゃ apart
      {"しゃしん", "syasi", "nn", "", 3},
      {"しゃしん", "syasin", "n", "n", 3},
      {"えんぴつ", "en", "pitsu", "n", 1},  // a single n is enough before p
      {"えんぴつ", "enn", "pitsu", "", 2},
      {"えんぴつ", "ent", "pitsu", "n", 1},  // refused: the guide stays
      {"がっこう", "", "gakkou", "", 0},
      {"がっこう", "gax", "tukou", "x", 1},
      {"がっこう", "gaxtu", "kou", "", 2},
      {"がっこう", "gak", "kou", "k", 1},
      {"まっちゃ", "ma", "ccha", "", 1},
      {"まっちゃ", "mat", "cha", "t", 1},  // tcha before ttya: cha is preferred
      {"まっちゃ", "matt", "ya", "tt", 1},
      {"こんにちは", "ko", "nnnichiha", "", 1},
      {"ほんや", "ho", "nnya", "", 1},
      {"きんえん", "", "kinnenn", "", 0},
      {"Tシャツ", "", "Tshatsu", "", 0},
      {"ふぁん", "hu", "xann", "", 1},
      {"ちぇっく", "tye", "kku", "", 2},
      {"ほん、よむ。", "ho", "n,yomu.", "", 1},
      {"っっか", "", "xtukka", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + c.keys);
    Loaded l(c.text);
    const int refused = l.feed(c.keys);
    // A refused key is not recorded as typed. For ent the refusal is at index 2, so en is
    // expected.
    const std::string typed = refused < 0 ? c.keys : std::string(c.keys).substr(0, refused);
    EXPECT_EQ(romaji_matcher_typed(&l.m), typed);
    EXPECT_EQ(romaji_matcher_todo(&l.m), c.todo);
    EXPECT_EQ(romaji_matcher_pending(&l.m), c.pending);
    EXPECT_EQ(romaji_matcher_done(&l.m), c.done);
    EXPECT_EQ(romaji_matcher_next_key(&l.m), static_cast<unsigned char>(c.todo[0]));
  }
}

TEST(RomajiMatcher, RecordsEachKeyUnderItsKanaWithTheKeyTheGuideAskedFor) {
  // The expected outcome of one key: whether it was taken, the code point index it is recorded
  // under, and the key the guide showed just before it.
  struct Key {
    bool accepted;
    std::uint32_t pos;
    char expected;
  };
  struct Case {
    const char* text;
    const char* keys;
    std::vector<Key> want;
  };
  // Being accepted and matching the guide are separate matters. In shixyasinn the i is taken
  // although the guide asked for a, and the guide then switches to x. In ennpi the second n is
  // taken under ん at position 1 although the guide already asked for p.
  const Case cases[] = {
      // The small ゃ typed apart still belongs to the unit しゃ.
      {"しゃしん",
       "shixyasinn",
       {{true, 0, 's'},
        {true, 0, 'h'},
        {true, 0, 'a'},
        {true, 0, 'x'},
        {true, 0, 'y'},
        {true, 0, 'a'},
        {true, 2, 's'},
        {true, 2, 'h'},
        {true, 3, 'n'},
        {true, 3, 'n'}}},
      // The doubled consonant belongs to っ, the rest to the kana after it.
      {"がっこう",
       "gaqkkou",
       {{true, 0, 'g'},
        {true, 0, 'a'},
        {false, 1, 'k'},
        {true, 1, 'k'},
        {true, 2, 'k'},
        {true, 2, 'o'},
        {true, 3, 'u'}}},
      {"がっこう",
       "gaxtukou",
       {{true, 0, 'g'},
        {true, 0, 'a'},
        {true, 1, 'k'},
        {true, 1, 't'},
        {true, 1, 'u'},
        {true, 2, 'k'},
        {true, 2, 'o'},
        {true, 3, 'u'}}},
      {"まっちゃ",
       "matcha",
       {{true, 0, 'm'},
        {true, 0, 'a'},
        {true, 1, 'c'},
        {true, 2, 'c'},
        {true, 2, 'h'},
        {true, 2, 'a'}}},
      // After a single n the next key belongs to the next kana.
      {"えんぴ",
       "enxpi",
       {{true, 0, 'e'}, {true, 1, 'n'}, {false, 2, 'p'}, {true, 2, 'p'}, {true, 2, 'i'}}},
      {"えんぴ",
       "ennpi",
       {{true, 0, 'e'}, {true, 1, 'n'}, {true, 1, 'p'}, {true, 2, 'p'}, {true, 2, 'i'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.keys);
    Loaded l(c.text);
    const std::string keys = c.keys;
    // Refused keys have an entry too, so keys and entries pair up one to one. A mismatch has to
    // stop here because the loop indexes the entries by key.
    ASSERT_EQ(keys.size(), c.want.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE("key " + std::to_string(i));
      ASSERT_EQ(romaji_matcher_reserve(&l.m), StatusOk);
      // The keys are fed directly instead of through Loaded::feed, because each verdict is needed
      // and the typing must go on after a refused key.
      const KeyVerdict v = romaji_matcher_feed(&l.m, static_cast<unsigned char>(keys[i]));
      EXPECT_EQ(v.accepted, c.want[i].accepted);
      EXPECT_EQ(v.pos, c.want[i].pos);
      EXPECT_EQ(v.expected, static_cast<unsigned char>(c.want[i].expected));
    }
    EXPECT_TRUE(romaji_matcher_complete(&l.m));
  }
}

TEST(RomajiMatcher, TypeableTexts) {
  struct Case {
    const char* text;
    bool typeable;
  };
  // One character that cannot be typed spoils the whole text, as in ひらがなと漢字, and an empty text is
  // not typeable either. Full-width ASCII is accepted, half-width katakana is not.
  const Case cases[] = {
      {"かな", true},
      {"カタカナ", true},
      {"ＡＢＣ！", true},
      {"a b~", true},
      {"〜ー・「」", true},
      {"漢字", false},
      {"ひらがなと漢字", false},
      {"", false},
      {"♪", false},
      {"ゝ", false},
      {"゛", false},
      {"\t", false},
      {"ｱ", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> cps = text_code_points(c.text);
    EXPECT_EQ(romaji_text_typeable(cps), c.typeable) << c.text;
    RomajiMatcher m;
    // Loading must agree with the typeable check, so a caller may use either one to turn a text
    // away.
    EXPECT_EQ(romaji_matcher_load(&m, cps), c.typeable ? StatusOk : StatusInvalidArgument)
        << c.text;
  }
}

// --- the generated check -----------------------------------------------------

std::vector<std::string> word_list() {
  // If the file cannot be opened the list comes back empty, and the minimum word count in the
  // spelling check below then fails.
  std::ifstream in(TAPWISE_ROMAJI_WORDS);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') words.push_back(line);
  }
  return words;
}

// Every key that may appear in a spelling, and a few that never do.
const std::string kKeys = "abcdefghijklmnopqrstuvwxyz',.-[]/ ~TCDOK12A";

// Walks every prefix of the given spellings: at each, exactly the keys that
// continue one of them are taken, a refused key changes nothing, and
// Backspace after a taken key restores the state before it.
void walk(RomajiMatcher& m, const std::set<std::string>& prefixes,
          const std::set<std::string>& whole, std::string& typed, std::size_t& states) {
  // Counts every prefix visited, the empty one included.
  ++states;
  // This snapshot is the reference for both promises checked below: a refused key leaves it
  // unchanged, and Backspace brings it back.
  const View here = View::of(m);
  // The ASSERT macros leave the function with a plain return, which is why walk returns void and
  // hands its results back through references.
  ASSERT_EQ(here.typed, typed);
  ASSERT_EQ(here.complete, whole.count(typed) == 1) << typed;
  // The guide is one of the spellings, and it starts with the next key.
  ASSERT_EQ(whole.count(here.typed + here.todo), 1u) << here;
  for (const char key : kKeys) {
    const std::string next = typed + key;
    ASSERT_EQ(romaji_matcher_reserve(&m), StatusOk);
    const KeyVerdict v = romaji_matcher_feed(&m, static_cast<unsigned char>(key));
    // The test works both ways: a key that continues no spelling must be refused, and one that
    // does must be taken. Once no key continues the typed text the recursion ends, so its depth is
    // bounded by the longest spelling.
    ASSERT_EQ(v.accepted, prefixes.count(next) == 1) << "after '" << typed << "' key " << key;
    // The verdict reports the guide as it stood before the key, whether or not the key was taken.
    ASSERT_EQ(v.expected, here.next);
    if (!v.accepted) {
      ASSERT_EQ(View::of(m), here) << "refused " << key << " after '" << typed << "'";
      continue;
    }
    // typed is shared by all levels of the recursion. It grows by one key before the descent and
    // loses it after, so the next key in the loop starts from the same prefix.
    typed = next;
    walk(m, prefixes, whole, typed, states);
    typed.pop_back();
    KeyVerdict back{};
    std::uint32_t back_key = 0;
    // The deeper walk has undone each key it fed, so the key removed here is the one fed in this
    // round. Backspace must hand back that key and the position it was recorded under.
    ASSERT_TRUE(romaji_matcher_back(&m, &back, &back_key));
    ASSERT_EQ(back_key, static_cast<unsigned char>(key));
    ASSERT_EQ(back.pos, v.pos);
    ASSERT_EQ(View::of(m), here) << "back after '" << next << "'";
  }
}

TEST(RomajiMatcher, EverySpellingOfEveryWordAndNothingElse) {
  const std::vector<std::string> words = word_list();
  ASSERT_GE(words.size(), 300u);
  // A list that reaches this size counts as a failure, because it may have been cut short and the
  // matcher would then seem to accept too much.
  constexpr std::size_t kLimit = 20000;
  std::set<std::pair<std::uint32_t, std::uint32_t>> covered;
  std::size_t spellings = 0;
  std::size_t states = 0;
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    const std::vector<std::uint32_t> kana = romaji_reference_fold(text_code_points(word));
    for (std::size_t i = 0; i < kana.size(); ++i) {
      // Collects each kana alone, with 0 as the second half, and each neighbouring pair. Two kana
      // A B give (A,0), (A,B) and (B,0), the same shape as the kana pair of a table entry.
      covered.insert({kana[i], 0});
      if (i + 1 < kana.size()) covered.insert({kana[i], kana[i + 1]});
    }
    const std::vector<std::string> all = RomajiReference(kana).spellings(kLimit);
    ASSERT_LT(all.size(), kLimit) << "too many spellings to try them all";
    ASSERT_FALSE(all.empty());
    spellings += all.size();
    std::set<std::string> prefixes;
    for (const std::string& s : all) {
      // Starts at length 1, as walk only looks up a prefix after adding a key. The spelling ka
      // adds k and ka.
      for (std::size_t n = 1; n <= s.size(); ++n) prefixes.insert(s.substr(0, n));
    }
    const std::set<std::string> whole(all.begin(), all.end());
    // The matcher is given the word as written, while the reference works on the folded kana, so
    // the two must agree on folding as well.
    Loaded l(word);
    std::string typed;
    walk(l.m, prefixes, whole, typed, states);
    // The walk has taken back all its keys, so nothing is left to undo and Backspace must report
    // false.
    EXPECT_FALSE(romaji_matcher_back(&l.m, nullptr, nullptr));
  }
  // Keeps the word list in step with the table: a new entry fails here until some word contains
  // its kana.
  for (const RomajiEntry& e : romaji_table()) {
    EXPECT_TRUE(covered.count({e.kana[0], e.kana[1]}))
        << "no word has the entry U+" << std::hex << e.kana[0] << " U+" << e.kana[1];
  }
  std::printf("%zu words, %zu spellings, %zu states\n", words.size(), spellings, states);
}

// A spelling complete at a position is never the start of a longer one there
// (a single n aside, which waits for the next key): completion can then move
// on at once.
TEST(RomajiMatcher, NoCompleteSpellingStartsAnother) {
  for (const std::string& word : word_list()) {
    const std::vector<std::uint32_t> kana = romaji_reference_fold(text_code_points(word));
    for (std::uint32_t pos = 0; pos < kana.size(); ++pos) {
      RomajiCandidate c[kRomajiMaxCandidates];
      const std::uint32_t n = romaji_candidates(kana, pos, c);
      // Every position needs a candidate, even a small kana in the middle of a unit, because し and
      // ゃ may be typed apart.
      ASSERT_GT(n, 0u) << word << " at " << pos;
      for (std::uint32_t a = 0; a < n; ++a) {
        // Only the shorter side of the comparison is exempt: n does start nn, and the matcher
        // settles that with the following key.
        if (c[a].kind == RomajiSingleN) continue;
        for (std::uint32_t b = 0; b < n; ++b) {
          // Only strictly longer candidates are compared, which also keeps the key index below
          // within both spellings.
          if (a == b || c[b].keys <= c[a].keys) continue;
          bool starts = true;
          for (std::size_t i = 0; i < c[a].keys; ++i)
            starts = starts && romaji_candidate_key(c[a], i) == romaji_candidate_key(c[b], i);
          EXPECT_FALSE(starts) << word << " at " << pos;
        }
      }
    }
  }
}

}  // namespace

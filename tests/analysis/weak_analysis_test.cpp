// Weak-spot analysis over histories recorded by the real engine and recorder,
// checked against hand-counted tables.
#include "analysis/weak_analysis.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/analysis/recorded_history.h"
#include "tests/support/fail_alloc.h"

namespace {

// Runs weak_analysis_run over histories that RecordedHistory records through the real engine, and
// compares the results with tables worked out by hand. The first tests fix which keystrokes count
// as tries and how wrong ones are sorted into patterns; later ones cover the periods, the set
// filter, the exercise order, and rows written with plain SQL. The last group makes runs fail
// through bad arguments, missing tables, interrupts and failed allocations, and checks what is
// left in the output record. Times are relative to kNow, which is passed in as the current time,
// so results don't depend on the real clock.
constexpr std::uint32_t A = 'a', B = 'b', C = 'c', X = 'x';

// For tests that check which exercises are reported but not their order, which for equal rates and
// errors depends on the text hashes.
std::vector<ExerciseRow> sorted_by_text(std::vector<ExerciseRow> rows) {
  std::sort(rows.begin(), rows.end(),
            [](const ExerciseRow& l, const ExerciseRow& r) { return l.text < r.text; });
  return rows;
}

// The id the analysis is expected to report for an exercise recorded from this text.
std::uint64_t hash_of(const std::string& text) {
  return text_hash(text.data(), text.size());
}

// ---- How keystrokes are counted ------------------------------------------

struct CountCase {
  const char* name;
  JudgeMode judge;
  std::vector<Typing> exercises;
  std::vector<CharRow> chars;  // all-time analysis
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.name;
}

class Counting : public testing::TestWithParam<CountCase> {};

// Each case is one session in a fresh history, analysed with a period of 0 days (all time), so the
// prev fields of the expected rows are 0.
TEST_P(Counting, MatchesHandCountedTable) {
  const CountCase& c = GetParam();
  RecordedHistory h;
  h.record("set", c.judge, days_ago(1), c.exercises);
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_EQ(char_rows(r.a), c.chars);
  std::int64_t tries = 0, errors = 0;
  // The totals are summed from the hand-counted rows, so a keystroke counted in a total but in no
  // character row, or the reverse, fails here.
  for (const CharRow& row : c.chars) tries += row.tries, errors += row.errors;
  EXPECT_EQ(r.a.total_tries, tries);
  EXPECT_EQ(r.a.total_errors, errors);
  EXPECT_EQ(r.a.session_count, 1);
}

// Rows read: code point, tries, errors, the previous period's tries and errors, then the most
// frequent wrong character and its count. In FreeTypingOverAnError, x is a failed try of a, the b
// is ignored because x still stands, two erases clear both, and the final a and b count: a has 2
// tries and 1 error, b has 1 try. The last argument names each test after its case, so names must
// be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, Counting,
    testing::Values(
        // Every retry in a strict session is a try.
        CountCase{"StrictRetries", JudgeStrict, {{"a", "xxa"}}, {{A, 3, 2, 0, 0, X, 2}}},
        // The b typed while the wrong x stood is not counted.
        CountCase{"FreeTypingOverAnError",
                  JudgeFree,
                  {{"ab", "xb\b\bab"}},
                  {{A, 2, 1, 0, 0, X, 1}, {B, 1, 0, 0, 0, 0, 0}}},
        // Erasing the correct c leaves the x standing, so the y is not
        // counted either; only erasing wrong characters clears the count.
        CountCase{"FreeEraseOfCorrectCharacter",
                  JudgeFree,
                  {{"abc", "axc\by\b\bbc"}},
                  {{A, 1, 0, 0, 0, 0, 0}, {B, 2, 1, 0, 0, X, 1}, {C, 1, 0, 0, 0, 0, 0}}},
        CountCase{"FreeTwoWrongThenBothErased",
                  JudgeFree,
                  {{"abc", "xy\b\babc"}},
                  {{A, 2, 1, 0, 0, X, 1}, {B, 1, 0, 0, 0, 0, 0}, {C, 1, 0, 0, 0, 0, 0}}},
        // Typing past the end has no expected character: never a try, but it
        // stands until erased.
        CountCase{"FreePastTheEnd", JudgeFree, {{"a", "xy\b\ba"}}, {{A, 2, 1, 0, 0, X, 1}}},
        CountCase{"FreeImmediateCorrection",
                  JudgeFree,
                  {{"ab", "x\bab"}},
                  {{A, 2, 1, 0, 0, X, 1}, {B, 1, 0, 0, 0, 0, 0}}},
        // Ties in typed_as go to the smaller code point, whichever came first.
        CountCase{"TypedAsTieGoesToSmallerCodePoint",
                  JudgeStrict,
                  {{"c", "yyyxxxc"}},
                  {{C, 7, 6, 0, 0, X, 3}}},
        CountCase{
            "TypedAsMostFrequentFirst", JudgeStrict, {{"c", "aabbbc"}}, {{C, 6, 5, 0, 0, B, 3}}},
        // Counted over exercises and sessions' exercise order, sorted by code point.
        CountCase{"SortedByCodePoint",
                  JudgeStrict,
                  {{"漢a", "漢ba"}, {"ab", "ab"}},
                  {{A, 3, 1, 0, 0, B, 1}, {B, 1, 0, 0, 0, 0, 0}, {0x6F22, 1, 0, 0, 0, 0, 0}}}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(WeakAnalysis, FreeJudgeStateDoesNotCarryIntoTheNextExercise) {
  // The first exercise is abandoned with a wrong character standing; the
  // next exercise starts counting at once.
  RecordedHistory h;
  // If the standing x were carried over, c and d would go uncounted, just as the b does in
  // FreeTypingOverAnError.
  h.record("set", JudgeFree, days_ago(1), {{"ab", "x"}, {"cd", "cd"}});
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_EQ(char_rows(r.a),
            (std::vector<CharRow>{
                {A, 1, 1, 0, 0, X, 1}, {C, 1, 0, 0, 0, 0, 0}, {'d', 1, 0, 0, 0, 0, 0}}));
}

// ---- Error patterns -------------------------------------------------------

TEST(WeakAnalysis, ClassifiesEveryPattern) {
  // A previous or next of 0 means there is no neighbour on that side. Skipped means the next
  // character was typed in place of the expected one, extra that the previous one was typed again.
  // The rows with several possible answers fix the order of the tests: case wins over skipped, and
  // skipped over extra.
  struct Case {
    std::uint32_t expected, actual, previous, next;
    ErrorPattern pattern;
  } cases[] = {
      {'A', 'a', 0, 0, ErrorPatternCase},
      {'a', 'Z', 0, 0, ErrorPatternOther},
      {'a', 0xFF41, 0, 0, ErrorPatternWidth},
      {0xFF41, 'a', 0, 0, ErrorPatternWidth},
      {0x3000, ' ', 0, 0, ErrorPatternWidth},
      {'a', 0xFF21, 'b', 'c', ErrorPatternOther},  // width does not fold case
      {'b', 'c', 'a', 'c', ErrorPatternSkipped},
      {'b', 'a', 'a', 'c', ErrorPatternExtra},
      {'b', 'a', 'a', 'a', ErrorPatternSkipped},  // skipped is tested first
      {'A', 'a', 'a', 'a', ErrorPatternCase},     // case before everything
      {'b', 0, 0, 0, ErrorPatternOther},          // no neighbour matches a 0
      {'[', '{', 0, 0, ErrorPatternOther},        // 0x20 apart but not letters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_pattern_classify(c.expected, c.actual, c.previous, c.next), c.pattern)
        << std::hex << c.expected << " typed as " << c.actual;
  }
}

// In "Abc" typed as "aAcbbc", a for A is a case error, c for b is the next character (skipped),
// and b for c repeats the previous one (extra). That makes 6 tries and 3 errors; the other four
// exercises add 2 tries and 1 error each.
TEST(WeakAnalysis, CountsPatternsWithNeighboursFromTheStoredText) {
  RecordedHistory h;
  // The escaped literals are split before the plain a because a hex escape takes in every hex
  // digit that follows: written as one literal, \x81a would be a single escape that is out of
  // range.
  h.record("set", JudgeStrict, days_ago(1),
           {
               {"Abc", "aAcbbc"},  // case, skipped, extra
               {"a",
                "\xEF\xBD\x81"
                "a"},                              // U+FF41 for a: width
               {"\xE3\x80\x80", " \xE3\x80\x80"},  // space for U+3000: width
               {"a",
                "\xEF\xBC\xA1"
                "a"},        // U+FF21 for a: other
               {"b", "zb"},  // other
           });
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternCase], 1u);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternWidth], 2u);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternSkipped], 1u);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternExtra], 1u);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternOther], 2u);
  // Equals the sum of the five pattern counts, 1 + 2 + 1 + 1 + 2: an error falls under exactly one
  // pattern.
  EXPECT_EQ(r.a.total_errors, 7);
  EXPECT_EQ(r.a.total_tries, 6 + 2 + 2 + 2 + 2);
  // a was typed as U+FF41 once and as U+FF21 once: the tie goes to U+FF21.
  const CharStat* a = weak_analysis_find_char(&r.a, 'a');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->typed_as, 0xFF21u);
  EXPECT_EQ(a->typed_as_count, 1);
}

// ---- Periods and the set filter --------------------------------------------

class Periods : public testing::Test {
 protected:
  // Session k types letter k with one wrong x first, then z correctly.
  void SetUp() override {
    // The starts lie on the edges of the 14-day and 30-day periods and one second beyond them, so
    // a comparison that is off by one second moves a letter to another column or out of the table.
    const std::int64_t starts[] = {
        days_ago(1),       // a
        days_ago(14),      // b: exactly 14 days counts as the current 14 days
        days_ago(14) - 1,  // c
        days_ago(28),      // d
        days_ago(28) - 1,  // e
        days_ago(30),      // f
        days_ago(45),      // g
        days_ago(60),      // h
        days_ago(60) - 1,  // i
    };
    char letter = 'a';
    for (std::int64_t start : starts) {
      const std::string text(1, letter++);
      // Three tries and one error per session: the x, the letter and the z. The shared z adds up
      // over sessions, while each letter shows where its own session was counted.
      h.record("set", JudgeStrict, start, {{text, "x" + text}, {"z", "z"}});
    }
  }

  // The row of a letter whose session lies in the current period: x, then the letter, is 2 tries
  // and 1 error.
  static CharRow current(char c) { return {std::uint32_t(c), 2, 1, 0, 0, X, 1}; }
  // The row of a letter typed only in the previous period. Its x is counted in prev_errors, but
  // typed_as stays 0 because confusions are reported for the current period alone.
  static CharRow previous(char c) { return {std::uint32_t(c), 0, 0, 2, 1, 0, 0}; }

  RecordedHistory h;
};

// The current period runs from 14 days ago, that moment included, and holds a and b. The previous
// one covers the 14 days before it, again with its first moment included, so it holds c and d; e
// starts one second too early and is left out.
TEST_F(Periods, FourteenDays) {
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 14, kNow, &r.a), StatusOk);
  EXPECT_EQ(
      char_rows(r.a),
      (std::vector<CharRow>{
          current('a'), current('b'), previous('c'), previous('d'), {'z', 2, 0, 2, 0, 0, 0}}));
  // Sessions, totals, patterns and exercises cover the current period only: 2 sessions of 3 tries
  // and 1 error each. The previous period shows up just in the prev fields of the character rows.
  EXPECT_EQ(r.a.session_count, 2);
  EXPECT_EQ(r.a.total_tries, 6);
  EXPECT_EQ(r.a.total_errors, 2);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternOther], 2u);
  EXPECT_EQ(sorted_by_text(exercise_rows(r.a)),
            (std::vector<ExerciseRow>{{"a", 1, 2, 1}, {"b", 1, 2, 1}, {"z", 2, 2, 0}}));
}

// The same edges with 30 days: f starts exactly 30 days ago and is current, h exactly 60 days ago
// and is previous, and i, one second older, is in neither.
TEST_F(Periods, ThirtyDays) {
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 30, kNow, &r.a), StatusOk);
  EXPECT_EQ(char_rows(r.a), (std::vector<CharRow>{current('a'),
                                                  current('b'),
                                                  current('c'),
                                                  current('d'),
                                                  current('e'),
                                                  current('f'),
                                                  previous('g'),
                                                  previous('h'),
                                                  {'z', 6, 0, 2, 0, 0, 0}}));
  EXPECT_EQ(r.a.session_count, 6);
  // The six letters a to f and the shared z; g and h were typed only in the previous period and
  // add no exercise.
  EXPECT_EQ(r.a.exercise_count, 7u);
}

// A period of 0 days takes in every session and has no previous period to compare with, so all
// prev fields are 0.
TEST_F(Periods, AllTime) {
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  std::vector<CharRow> expected;
  for (char c = 'a'; c <= 'i'; ++c) expected.push_back(current(c));
  expected.push_back({'z', 9, 0, 0, 0, 0, 0});
  EXPECT_EQ(char_rows(r.a), expected);
  EXPECT_EQ(r.a.session_count, 9);
  EXPECT_EQ(r.a.total_tries, 27);
}

// Seen from a week later, the current period begins 7 days before kNow and holds only a. The
// previous one reaches back to 21 days before kNow, which takes in b and c but not d at 28 days.
TEST_F(Periods, NowDecidesThePeriod) {
  // A week later the 14-day window starts 7 days before kNow.
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 14, kNow + 7 * kDay, &r.a), StatusOk);
  EXPECT_EQ(
      char_rows(r.a),
      (std::vector<CharRow>{current('a'), previous('b'), previous('c'), {'z', 1, 0, 2, 0, 0, 0}}));
  EXPECT_EQ(r.a.session_count, 1);
  EXPECT_EQ(r.a.exercise_count, 2u);
}

TEST(WeakAnalysis, SetFilterKeepsToOneSet) {
  RecordedHistory h;
  // The a of this other set must not appear in the filtered result.
  h.record("en:basic", JudgeStrict, days_ago(1), {{"a", "xa"}});
  // The id holds both kinds of quote, so the filter works only if it reaches the query as a value
  // and is not pasted into the SQL text.
  h.record("my:it's \"odd\"", JudgeStrict, days_ago(2), {{"b", "xb"}});
  // 40 days ago falls in the previous 30-day period, which gives b its 1 earlier try without an
  // error and shows that the filter covers both periods.
  h.record("my:it's \"odd\"", JudgeStrict, days_ago(40), {{"b", "b"}});
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), "my:it's \"odd\"", 30, kNow, &r.a), StatusOk);
  EXPECT_EQ(char_rows(r.a), (std::vector<CharRow>{{B, 2, 1, 1, 0, X, 1}}));
  EXPECT_EQ(r.a.session_count, 1);
  // A set without sessions is not an error: the run succeeds with an empty result.
  AnalysisResult none;
  ASSERT_EQ(weak_analysis_run(h.store(), "other", 0, kNow, &none.a), StatusOk);
  EXPECT_EQ(none.a.char_count, 0u);
  EXPECT_EQ(none.a.session_count, 0);
}

TEST(WeakAnalysis, EmptyHistory) {
  RecordedHistory h;
  // Covers a run without a previous period (0) and one with it (14).
  for (int days : {0, 14}) {
    WeakAnalysis out;
    // The run must treat the record as uninitialised memory: freeing the pointers found in it
    // would free garbage. A caller that reuses a record therefore has to free it first.
    std::memset(&out, 0xAB, sizeof out);  // cleared by the run, not freed
    ASSERT_EQ(weak_analysis_run(h.store(), nullptr, days, kNow, &out), StatusOk);
    EXPECT_EQ(out.chars, nullptr);
    EXPECT_EQ(out.exercises, nullptr);
    EXPECT_EQ(out.char_count, 0u);
    EXPECT_EQ(out.exercise_count, 0u);
    EXPECT_EQ(out.session_count, 0);
    EXPECT_EQ(out.total_tries, 0);
    EXPECT_EQ(out.total_errors, 0);
    for (std::uint64_t n : out.pattern_counts) EXPECT_EQ(n, 0u);
    weak_analysis_free(&out);
  }
}

TEST(WeakAnalysis, ErasesAreNeverTries) {
  RecordedHistory h;
  // Four events but two tries: the correct a and the x typed for b. Both characters are erased
  // again, and the counts keep them.
  h.record("set", JudgeFree, days_ago(1), {{"ab", "ax\b\b"}});
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_EQ(char_rows(r.a), (std::vector<CharRow>{{A, 1, 0, 0, 0, 0, 0}, {B, 1, 1, 0, 0, X, 1}}));
}

// ---- Exercises --------------------------------------------------------------

TEST(WeakAnalysis, ExercisesSeenAcrossSessionsKeepTheirFirstText) {
  // Seen counts each time an exercise was typed in, repeats within a session included: ab appears
  // twice in the first session and once in the second, with 2 + 2 + 1 tries.
  RecordedHistory h;
  h.record("set", JudgeStrict, days_ago(3), {{"ab", "ab"}, {"cd", "xcd"}, {"ab", "ab"}});
  // The last exercise is shown but nothing is typed in it: it is not seen.
  h.record("set", JudgeStrict, days_ago(2), {{"ab", "a"}, {"ef", ""}});
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_EQ(exercise_rows(r.a), (std::vector<ExerciseRow>{{"cd", 1, 3, 1}, {"ab", 3, 5, 0}}));
  EXPECT_EQ(r.a.exercises[0].exercise_id, hash_of("cd"));
  EXPECT_EQ(r.a.exercises[1].exercise_id, hash_of("ab"));
}

// Exercises with at least 10 tries come first, by falling error rate, then by more errors, then by
// smaller id. Those with fewer follow, so k at 100 % of 9 tries ranks below exercises without an
// error.
TEST(WeakAnalysis, ExerciseOrder) {
  // Equal rates and errors fall back to the smaller id.
  ASSERT_LT(hash_of("9876543210"), hash_of("0123456789"));
  RecordedHistory h;
  // 9876543210 is recorded after 0123456789 but has the smaller id, so a tie settled by recording
  // order would fail.
  h.record("set", JudgeStrict, days_ago(1),
           {
               {"k", "xxxxxxxxx"},                              // 9 tries, 100 %
               {"0123456789", "0123456789"},                    // 10 tries, 0 %
               {"abcdefghi", "abcdxefghi"},                     // 10 tries, 10 %
               {"y", "y"},                                      // 1 try, 0 %
               {"abcdefghijklmnopqr", "abcxdefghijklmxnopqr"},  // 20 tries, 10 %
               {"9876543210", "9876543210"},                    // 10 tries, 0 %
               {"z", "xxxxz"},                                  // 5 tries, 80 %
               {"qqqqq", "xqxqxqxqxq"},                         // 10 tries, 50 %
           });
  // Both 10 % exercises have the same rate; the one with 20 tries leads because it has 2 errors
  // against 1.
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, &r.a), StatusOk);
  EXPECT_EQ(exercise_rows(r.a), (std::vector<ExerciseRow>{
                                    {"qqqqq", 1, 10, 5},
                                    {"abcdefghijklmnopqr", 1, 20, 2},
                                    {"abcdefghi", 1, 10, 1},
                                    {"9876543210", 1, 10, 0},
                                    {"0123456789", 1, 10, 0},
                                    {"k", 1, 9, 9},
                                    {"z", 1, 5, 4},
                                    {"y", 1, 1, 0},
                                }));
}

TEST(WeakAnalysis, ReadsStoredRowsTheRecorderNeverWrites) {
  // Written with plain SQL: ids in capitals or cut short by other characters,
  // a judge text that is not exactly "free", an unknown event kind, and an
  // event whose exercise row is missing.
  RecordedHistory h;
  // Ids are read as hex digits up to the first other character: 00000000000000FF and ffzz both
  // give 0xFF, so ab and cd merge under the first text, and an empty id gives 0. The judge text
  // FREE is not free, so the a typed after the wrong x counts as a retry. The event on exercise 9
  // is dropped, since no row has that number, and the erase that begins gh is no try.
  const char* sql =
      "INSERT INTO sessions VALUES(1, '2027-01-14T08:00:00Z', 's', '', '', 'free', 'FREE', '', "
      "0, 1000, 0, 0, 0, 0, 0, 0, '', '');"
      "INSERT INTO session_problems(session_id, seq, problem_id, text) VALUES(1, 0, "
      "'00000000000000FF', 'ab');"
      "INSERT INTO session_problems(session_id, seq, problem_id, text) VALUES(1, 1, 'ffzz', 'cd');"
      "INSERT INTO session_problems(session_id, seq, problem_id, text) VALUES(1, 2, '', 'ef');"
      "INSERT INTO session_problems(session_id, seq, problem_id, text) VALUES(1, 3, '0a', 'gh');"
      "INSERT INTO events VALUES(1, 0, 0, 0, 0, 97, 120, 0, 0);"   // a typed as x
      "INSERT INTO events VALUES(1, 1, 0, 0, 0, 97, 97, 0, 1);"    // counted: strict
      "INSERT INTO events VALUES(1, 2, 0, 1, 0, 99, 99, 0, 1);"    // c, same id as ab
      "INSERT INTO events VALUES(1, 3, 0, 2, 0, 101, 101, 0, 1);"  // e, id 0
      "INSERT INTO events VALUES(1, 4, 0, 2, 1, 102, 103, 7, 0);"  // kind 7 is typed
      "INSERT INTO events VALUES(1, 5, 0, 9, 0, 104, 105, 0, 0);"  // no exercise row
      "INSERT INTO events VALUES(1, 6, 0, 3, 0, 103, 120, 1, 0);"  // begins with an erase
      "INSERT INTO events VALUES(1, 7, 0, 3, 0, 103, 103, 0, 1);";
  ASSERT_EQ(sqlite3_exec(h.store()->db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  AnalysisResult r;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 14, kNow, &r.a), StatusOk);
  EXPECT_EQ(char_rows(r.a), (std::vector<CharRow>{{A, 2, 1, 0, 0, X, 1},
                                                  {C, 1, 0, 0, 0, 0, 0},
                                                  {'e', 1, 0, 0, 0, 0, 0},
                                                  {'f', 1, 1, 0, 0, 'g', 1},
                                                  {'g', 1, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(exercise_rows(r.a),
            (std::vector<ExerciseRow>{{"ef", 1, 2, 1}, {"ab", 2, 3, 1}, {"gh", 1, 1, 0}}));
  EXPECT_EQ(r.a.exercises[0].exercise_id, 0u);
  EXPECT_EQ(r.a.exercises[1].exercise_id, 0xFFu);
  // The two errors counted are x for a and g for f; neither typed character is a neighbour in its
  // text. The i typed for h in the missing exercise adds no pattern.
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternSkipped], 0u);
  EXPECT_EQ(r.a.pattern_counts[ErrorPatternOther], 2u);
}

// ---- Rates, levels, lookup ----------------------------------------------------

TEST(WeakAnalysis, RatesAndLevels) {
  // Without a positive number of tries there is no rate, and -1 marks that, so callers must test
  // for it before they use the value as a percentage.
  EXPECT_EQ(error_rate_percent(0, 0), -1.0);
  EXPECT_EQ(error_rate_percent(-5, 1), -1.0);
  EXPECT_EQ(error_rate_percent(8, 2), 25.0);
  // Below 10 tries there is no verdict, even at 9 errors in 9. From 10 on, a rate under 3 % is
  // strong, 3 % up to but not including 8 % needs practice, and 8 % or more is weak; 29 and 79
  // errors in 1000 lie just under the two limits.
  struct Case {
    std::int64_t tries, errors;
    WeakLevel level;
  } cases[] = {
      {0, 0, WeakLevelNotEnoughData},   {9, 9, WeakLevelNotEnoughData},
      {10, 0, WeakLevelStrong},         {1000, 29, WeakLevelStrong},
      {100, 3, WeakLevelNeedsPractice}, {1000, 79, WeakLevelNeedsPractice},
      {100, 8, WeakLevelWeak},          {10, 10, WeakLevelWeak},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weak_level(c.tries, c.errors), c.level) << c.tries << "/" << c.errors;
  }
}

TEST(WeakAnalysis, FindChar) {
  // Kept in ascending code point order, the order in which the analysis delivers its characters.
  CharStat chars[] = {{'a', 1, 0, 0, 0, 0, 0},
                      {'q', 2, 0, 0, 0, 0, 0},
                      {0x3042, 3, 0, 0, 0, 0, 0},
                      {0x1F600, 4, 0, 0, 0, 0, 0}};
  WeakAnalysis a{};
  // Points at a local array, so this record must not be passed to weak_analysis_free.
  a.chars = chars;
  a.char_count = 4;
  // The result points into the array itself and is not a copy, so it is valid only as long as the
  // record's characters are.
  for (const CharStat& c : chars) EXPECT_EQ(weak_analysis_find_char(&a, c.code_point), &c);
  // Misses before the first entry, between entries, one below and one above existing code points,
  // and at the largest value.
  for (std::uint32_t cp : {0u, 0x62u, 0x3041u, 0x1F601u, 0xFFFFFFFFu}) {
    EXPECT_EQ(weak_analysis_find_char(&a, cp), nullptr) << cp;
  }
  EXPECT_EQ(weak_analysis_find_char(nullptr, 'a'), nullptr);
  WeakAnalysis empty{};
  EXPECT_EQ(weak_analysis_find_char(&empty, 'a'), nullptr);
  // A null record is accepted and nothing is freed.
  weak_analysis_free(nullptr);
}

// ---- Failures -----------------------------------------------------------------

TEST(WeakAnalysis, RejectsBadArgumentsWithoutTouchingTheRecord) {
  RecordedHistory h;
  // A store whose connection is null.
  HistoryStore closed{};
  WeakAnalysis sentinel;
  std::memset(&sentinel, 0x5A, sizeof sentinel);
  WeakAnalysis out = sentinel;
  EXPECT_EQ(weak_analysis_run(h.store(), nullptr, -1, kNow, &out), StatusInvalidArgument);
  EXPECT_EQ(weak_analysis_run(nullptr, nullptr, 0, kNow, &out), StatusInvalidArgument);
  EXPECT_EQ(weak_analysis_run(&closed, nullptr, 0, kNow, &out), StatusInvalidArgument);
  // Bad arguments are refused before the record is cleared, unlike failures during a run, which
  // leave it all zero.
  EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);
  EXPECT_EQ(weak_analysis_run(h.store(), nullptr, 0, kNow, nullptr), StatusInvalidArgument);
}

// Compares every byte with a zeroed record, so a pointer, count or total left behind by a failed
// run is noticed.
bool is_empty(const WeakAnalysis& a) {
  WeakAnalysis zero{};
  return std::memcmp(&a, &zero, sizeof a) == 0;
}

TEST(WeakAnalysis, DatabaseWithoutTheTablesFails) {
  TempDir dir;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.path("empty.sqlite3").c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  // Wrapped around the connection by hand, without history_open, so the database has no tables to
  // read. The connection is then closed directly, not with history_close.
  HistoryStore store{db};
  for (int days : {0, 30}) {
    WeakAnalysis out;
    // The garbage shows that the run itself empties the record on failure, whatever it held
    // before.
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(weak_analysis_run(&store, nullptr, days, kNow, &out), StatusDatabaseError);
    EXPECT_TRUE(is_empty(out));
  }
  sqlite3_close(db);
}

// A history with enough characters, confusions, exercises and text to make
// every growing structure grow at least once.
void record_large_session(RecordedHistory& h) {
  std::vector<Typing> exercises;
  char buf[8];
  // Gives 140 exercises of two characters that occur nowhere else, 280 in all, each typed after
  // one wrong character: 3 tries and 1 error apiece. The wrong characters come from 80 code points
  // starting at U+3041, which don't overlap the expected ones.
  for (std::uint32_t i = 0; i < 140; ++i) {
    std::string text, wrong;
    // The encoder fills buf and returns the number of bytes, which is the length append takes.
    text.append(buf, text_encode_code_point(0x4E00 + 2 * i, buf));
    text.append(buf, text_encode_code_point(0x4E01 + 2 * i, buf));
    wrong.append(buf, text_encode_code_point(0x3041 + i % 80, buf));
    exercises.push_back({text, wrong + text});
  }
  // Adds one long text, bringing the total to 281 characters and 141 exercises.
  exercises.push_back({std::string(100, 'a'), "b" + std::string(100, 'a')});
  h.record("set", JudgeStrict, days_ago(1), exercises);
  // The same exercises again, 40 days ago, so that a 30-day run has a previous period to fill as
  // well.
  h.record("set", JudgeStrict, days_ago(40), exercises);
}

TEST(WeakAnalysis, InterruptedScanFailsAndLeavesTheRecordEmpty) {
  RecordedHistory h;
  record_large_session(h);
  AnalysisResult full;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 30, kNow, &full.a), StatusOk);
  // Interrupt every statement of the run at a growing number of VM steps.
  static int remaining;
  // Called after every virtual machine instruction; a non-zero return interrupts the running
  // statement. The count is shared by all statements of a run, so a larger budget fails a later
  // one.
  sqlite3_progress_handler(
      h.store()->db, 1, [](void*) { return --remaining <= 0 ? 1 : 0; }, nullptr);
  int failures = 0;
  // The budgets grow as 1, 2, 4, 7, 11 and so on, which spreads the interrupts over the run
  // without trying each step, until one is large enough for the run to finish.
  for (int budget = 1;; budget = budget * 3 / 2 + 1) {
    remaining = budget;
    WeakAnalysis out{};
    const Status s = weak_analysis_run(h.store(), nullptr, 30, kNow, &out);
    if (s == StatusOk) {
      // A run that was never cut short must match the full result, so the interrupted ones before
      // it have left nothing behind in the store.
      EXPECT_EQ(char_rows(out), char_rows(full.a));
      weak_analysis_free(&out);
      break;
    }
    ++failures;
    EXPECT_EQ(s, StatusDatabaseError);
    EXPECT_TRUE(is_empty(out));
  }
  // Removes the handler before the store is closed, or statements run while closing could be
  // interrupted too.
  sqlite3_progress_handler(h.store()->db, 0, nullptr, nullptr);
  // Makes sure the failure path was really taken, at several different points.
  EXPECT_GT(failures, 3);
}

TEST(WeakAnalysis, OutOfMemoryAtEveryAllocationLeavesTheRecordEmpty) {
  RecordedHistory h;
  record_large_session(h);
  AnalysisResult full;
  ASSERT_EQ(weak_analysis_run(h.store(), nullptr, 30, kNow, &full.a), StatusOk);
  // The history has 281 characters and 141 exercises; these checks keep it large enough if
  // record_large_session is changed.
  ASSERT_GT(full.a.char_count, 256u);
  ASSERT_GT(full.a.exercise_count, 64u);
  // Shared by the two callables below: the first fills the record and status, the second checks
  // them.
  WeakAnalysis out{};
  Status status = StatusOk;
  const long points =
      fail_alloc_each([&] { status = weak_analysis_run(h.store(), nullptr, 30, kNow, &out); },
                      [&](bool failed) {
                        if (failed) {
                          // A failed allocation must come back as this status and not as a
                          // database error, even when it happens inside a query.
                          EXPECT_EQ(status, StatusOutOfMemory);
                          EXPECT_TRUE(is_empty(out));
                        } else {
                          EXPECT_EQ(status, StatusOk);
                          EXPECT_EQ(char_rows(out), char_rows(full.a));
                          EXPECT_EQ(exercise_rows(out), exercise_rows(full.a));
                        }
                        // Needed after each round, since the next run clears the record without
                        // freeing it; after a failed round the record is empty and there is
                        // nothing to release.
                        weak_analysis_free(&out);
                      });
  // Guards against a test that passes because hardly any allocation was made to fail.
  EXPECT_GT(points, 20);
}

}  // namespace

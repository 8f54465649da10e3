// Weak-spot analysis: the sessions of a period tallied from their summaries
// (or, without one, from their events) and condensed into character, key,
// kana, exercise and error-pattern statistics.
#include "analysis/weak_analysis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/text.h"
#include "history/history_store.h"
#include "history/history_tally_periods.h"

namespace {

// The exercises of a run own their texts until they are handed to the result.
struct ExerciseList {
  // Owns every `text` in it: GrowArray is not relied on to free them, so the destructor below
  // does.
  GrowArray<ExerciseStat> items;

  ExerciseList() = default;
  ExerciseList(const ExerciseList&) = delete;
  ExerciseList& operator=(const ExerciseList&) = delete;
  ~ExerciseList() {
    // Each temporary owner frees its text at the end of its pass. After build_result has released
    // the array, the list must be empty here, or texts now owned by the result would be freed
    // twice.
    for (ExerciseStat& e : items) std::unique_ptr<char[]> owned(e.text);
  }

  // Adds an exercise with a copy of `text` (`length` bytes).
  void add(const TallyExercise& t, const char* text, std::size_t length) {
    // The buffer is left uninitialised because every byte is written below: `length` bytes, then
    // the NUL.
    auto copy = std::make_unique_for_overwrite<char[]>(length + 1);
    if (length > 0) std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    const std::uint32_t index = items.size();
    // Pushed with a null text first: if push throws, `copy` still owns the buffer, and once the
    // entry exists the hand-over cannot throw.
    items.push(ExerciseStat{t.id, nullptr, t.seen, t.tries, t.errors});
    items[index].text = copy.release();
  }
};

// ---- From the tallies to the result ----------------------------------------

double median_of(std::vector<double>& means) {
  // Sorts the caller's vector in place. An even count averages the two middle values: 400, 100,
  // 300, 200 gives (200 + 300) / 2 = 250. The 0 for an empty list is what weak_speed_level reads
  // as "no median".
  if (means.empty()) return 0.0;
  std::sort(means.begin(), means.end());
  const std::size_t n = means.size();
  return n % 2 == 1 ? means[n / 2] : (means[n / 2 - 1] + means[n / 2]) / 2.0;
}

template <class Stat>
double median_ms(const Stat* items, std::uint32_t count) {
  std::vector<double> means;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The threshold also keeps weak_mean_ms away from its -1 result, which would pull the median
    // down.
    if (items[i].timed >= kWeakMinTries)
      means.push_back(weak_mean_ms(items[i].timed, items[i].time_ms));
  }
  return median_of(means);
}

// Characters or keys: the current period's counts, then the previous
// period's tries and errors (a character seen only then is listed too).
CharStat* build_chars(const TallyGroup& current, const TallyGroup& previous,
                      std::uint32_t* out_count) {
  GrowArray<CharStat> stats;
  IdMap index;
  // Finds or creates the entry for a key. The index handed to the map is the position the push
  // then fills, so nothing may come between the two. The reference is valid only until the next
  // call, since a push may move the array.
  auto stat_of = [&](std::uint64_t key) -> CharStat& {
    const IdMap::Entry e = index.find_or_add(key, stats.size());
    if (e.added) stats.push(CharStat{static_cast<std::uint32_t>(key), 0, 0, 0, 0, 0, 0, 0, 0});
    return stats[e.index];
  };
  for (const TallyItem& it : current.items()) {
    CharStat& c = stat_of(it.key);
    c.tries = it.tries;
    c.errors = it.errors;
    c.timed = it.timed;
    c.time_ms = it.time_ms;
  }
  // A character seen only in the previous period keeps tries and timed at 0, so ratings and
  // medians of the current period pass over it.
  for (const TallyItem& it : previous.items()) {
    CharStat& c = stat_of(it.key);
    c.prev_tries = it.tries;
    c.prev_errors = it.errors;
  }
  // The most frequent wrong character, ties going to the smallest.
  for (const ConfusionCount& k : current.confusions()) {
    CharStat& c = stat_of(k.expected);
    const auto actual = static_cast<std::uint32_t>(k.actual);
    // The tie rule makes the choice independent of the order of the confusions: with 'x' (120) and
    // 'b' (98) both at 3, 'b' wins whichever comes first. A new entry has count 0, so the first
    // confusion with a positive count replaces it.
    if (k.count > c.typed_as_count || (k.count == c.typed_as_count && actual < c.typed_as)) {
      c.typed_as = actual;
      c.typed_as_count = k.count;
    }
  }
  // find_in searches this array by bisection, so the ascending order is a requirement and not just
  // presentation.
  std::sort(stats.begin(), stats.end(),
            [](const CharStat& a, const CharStat& b) { return a.code_point < b.code_point; });
  *out_count = stats.size();
  return stats.release();
}

// Unpacks a run and writes its code points as UTF-8 one after the other. The text with its NUL
// must fit in kWeakKanaTextSize: three kana of three bytes each take 10 of the 16.
void run_text(PackedRun run, char out[kWeakKanaTextSize]) noexcept {
  std::uint32_t cps[kPackedRunLength];
  const int n = packed_run_unpack(run, cps);
  std::size_t length = 0;
  for (int i = 0; i < n; ++i) {
    char buf[4];
    const std::size_t k = text_encode_code_point(cps[i], buf);
    std::memcpy(out + length, buf, k);
    length += k;
  }
  out[length] = '\0';
}

KanaStat* build_kana(const TallyGroup& current, const TallyGroup& previous,
                     std::uint32_t* out_count) {
  // Units and wrong-key runs stay packed while counting, so ties and sorting compare the packed
  // values; text is made only for the final choices.
  struct Entry {
    PackedRun unit;
    KanaStat stat;
    PackedRun typed_as;
  };
  GrowArray<Entry> entries;
  IdMap index;
  // Same contract as stat_of in build_chars: the reference lasts until the next call.
  auto entry_of = [&](std::uint64_t key) -> Entry& {
    const IdMap::Entry e = index.find_or_add(key, entries.size());
    if (e.added) entries.push(Entry{key, KanaStat{}, 0});
    return entries[e.index];
  };
  for (const TallyItem& it : current.items()) {
    KanaStat& k = entry_of(it.key).stat;
    k.tries = it.tries;
    k.errors = it.errors;
    k.timed = it.timed;
    k.time_ms = it.time_ms;
  }
  for (const TallyItem& it : previous.items()) {
    KanaStat& k = entry_of(it.key).stat;
    k.prev_tries = it.tries;
    k.prev_errors = it.errors;
  }
  for (const ConfusionCount& c : current.confusions()) {
    Entry& e = entry_of(c.expected);
    if (c.count > e.stat.typed_as_count ||
        (c.count == e.stat.typed_as_count && c.actual < e.typed_as)) {
      e.typed_as = c.actual;
      e.stat.typed_as_count = c.count;
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.unit < b.unit; });
  auto out = std::make_unique<KanaStat[]>(entries.size());
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    // The copy has to come first, because it overwrites both text fields, which run_text then
    // fills.
    out[i] = entries[i].stat;
    run_text(entries[i].unit, out[i].unit);
    run_text(entries[i].typed_as, out[i].typed_as);
  }
  *out_count = entries.size();
  return out.release();
}

// The exercises of the current period with their texts, worst first.
void build_exercises(const HistoryPeriodTallies& p, ExerciseList* list) {
  const GrowArray<TallyExercise>& exercises = p.current.exercises();
  for (std::uint32_t i = 0; i < exercises.size(); ++i) {
    // Texts are matched to exercises by position, so this loop must run before the sort, which
    // moves each text along with its entry.
    const std::string& text = p.exercise_texts[i];
    list->add(exercises[i], text.data(), text.size());
  }
  std::sort(list->items.begin(), list->items.end(),
            [](const ExerciseStat& a, const ExerciseStat& b) {
              // Exercises with too few tries go last whatever their rate: 2 errors in 20 tries (10
              // %) comes before 4 in 50 (8 %), and both before 5 in 5 (100 %). The final
              // comparison by id keeps the order repeatable, as std::sort is not stable.
              const bool a_enough = a.tries >= kWeakMinTries;
              const bool b_enough = b.tries >= kWeakMinTries;
              if (a_enough != b_enough) return a_enough;
              const double ra = error_rate_percent(a.tries, a.errors);
              const double rb = error_rate_percent(b.tries, b.errors);
              if (ra != rb) return ra > rb;
              if (a.errors != b.errors) return a.errors > b.errors;
              return a.exercise_id < b.exercise_id;
            });
}

// Fills *out from the tallies; on failure (an exception) *out holds whatever
// arrays were handed over, for the caller to free.
void build_result(const HistoryPeriodTallies& p, WeakAnalysis* out) {
  // Built into a local owner and handed over only after the other arrays exist, so an exception in
  // between frees the texts through its destructor.
  ExerciseList exercises;
  build_exercises(p, &exercises);
  out->chars = build_chars(p.current.chars, p.previous.chars, &out->char_count);
  out->keys = build_chars(p.current.keys, p.previous.keys, &out->key_count);
  out->kana = build_kana(p.current.units, p.previous.units, &out->kana_count);
  // Count and pointer are set together, with the size read before release; weak_analysis_free
  // walks the array by this count.
  out->exercise_count = exercises.items.size();
  out->exercises = exercises.items.release();
  std::copy_n(p.current.pattern_counts, kErrorPatternCount, out->pattern_counts);
  // The sums add onto *out, so they need the zeroed record that run provides. Only the current
  // period counts.
  for (const TallyItem& it : p.current.chars.items()) {
    out->total_tries += it.tries;
    out->total_errors += it.errors;
  }
  for (const TallyItem& it : p.current.keys.items()) {
    out->key_tries += it.tries;
    out->key_errors += it.errors;
  }
  // Needs the arrays built above. Kana units get no median of their own; key_median_ms serves for
  // them.
  out->char_median_ms = median_ms(out->chars, out->char_count);
  out->key_median_ms = median_ms(out->keys, out->key_count);
  out->session_count = p.current_sessions;
}

// Shared body of the three public entry points, which differ only in the query and the tally
// source. An invalid argument returns before *out is touched.
Status run(HistoryStore* store, const WeakQuery* query, HistoryTallySource source,
           WeakAnalysis* out) noexcept {
  if (out == nullptr || !history_is_open(store) || query == nullptr || query->days < 0) {
    return StatusInvalidArgument;
  }
  *out = WeakAnalysis{};
  Status s;
  try {
    auto periods = std::make_unique<HistoryPeriodTallies>();
    s = history_tally_periods(store, *query, source, periods.get());
    // Only std::bad_alloc becomes a status. The function is noexcept, so any other exception
    // thrown inside this block would end the program.
    if (s == StatusOk) build_result(*periods, out);
  } catch (const std::bad_alloc&) {
    s = StatusOutOfMemory;
  }
  // Also releases arrays handed over before a failure, leaving *out zeroed.
  if (s != StatusOk) weak_analysis_free(out);
  return s;
}

// Requires items in ascending code point order. lower_bound gives the first item not below the
// wanted one, so a search for 98 among 97 and 99 stops at 99, and the equality test turns that
// into null.
template <class Stat>
const Stat* find_in(const Stat* first, std::uint32_t count, std::uint32_t code_point) noexcept {
  if (first == nullptr) return nullptr;
  const Stat* last = first + count;
  const Stat* it = std::lower_bound(
      first, last, code_point, [](const Stat& c, std::uint32_t cp) { return c.code_point < cp; });
  return it != last && it->code_point == code_point ? it : nullptr;
}

}  // namespace

Status weak_analysis_run(HistoryStore* store, const char* set_id, std::int32_t days,
                         std::int64_t now, WeakAnalysis* out) noexcept {
  WeakQuery query;
  query.set_id = set_id;
  query.days = days;
  query.now = now;
  return run(store, &query, HistoryTallyFromSummaries, out);
}

Status weak_analysis_query(HistoryStore* store, const WeakQuery* query,
                           WeakAnalysis* out) noexcept {
  return run(store, query, HistoryTallyFromSummaries, out);
}

Status weak_analysis_scan_events(HistoryStore* store, const WeakQuery* query,
                                 WeakAnalysis* out) noexcept {
  return run(store, query, HistoryTallyFromEvents, out);
}

void weak_analysis_free(WeakAnalysis* analysis) noexcept {
  if (analysis == nullptr) return;
  // The texts go first, while the array holding their pointers is still alive. The other owners
  // free their arrays on return, after the record has been zeroed, so a second call finds nothing
  // to release.
  for (std::uint32_t i = 0; i < analysis->exercise_count; ++i) {
    std::unique_ptr<char[]> text(analysis->exercises[i].text);
  }
  std::unique_ptr<ExerciseStat[]> exercises(analysis->exercises);
  std::unique_ptr<CharStat[]> chars(analysis->chars);
  std::unique_ptr<CharStat[]> keys(analysis->keys);
  std::unique_ptr<KanaStat[]> kana(analysis->kana);
  *analysis = WeakAnalysis{};
}

const CharStat* weak_analysis_find_char(const WeakAnalysis* analysis,
                                        std::uint32_t code_point) noexcept {
  if (analysis == nullptr) return nullptr;
  return find_in(analysis->chars, analysis->char_count, code_point);
}

const CharStat* weak_analysis_find_key(const WeakAnalysis* analysis,
                                       std::uint32_t code_point) noexcept {
  if (analysis == nullptr) return nullptr;
  return find_in(analysis->keys, analysis->key_count, code_point);
}

// The -1 marks "no mean" and passes through weak_per_minute as -1 too. 10 timed tries taking 2500
// ms give 250 ms, or 240 per minute.
double weak_mean_ms(std::int64_t timed, std::int64_t time_ms) noexcept {
  if (timed <= 0) return -1.0;
  return static_cast<double>(time_ms) / static_cast<double>(timed);
}

double weak_per_minute(double mean_ms) noexcept {
  return mean_ms > 0.0 ? 60000.0 / mean_ms : -1.0;
}

WeakLevel weak_speed_level(std::int64_t timed, std::int64_t time_ms, double median_ms) noexcept {
  // Written as a negation so that a NaN median is turned away along with 0 and negative ones.
  if (timed < kWeakMinTries || !(median_ms > 0.0)) return WeakLevelNotEnoughData;
  const double mean = weak_mean_ms(timed, time_ms);
  // The stricter limit is tested first, since a weak mean also passes the next test. With a median
  // of 200 ms, 300 ms or more is weak and 250 up to below 300 needs practice.
  if (mean >= kWeakSlowWeakRatio * median_ms) return WeakLevelWeak;
  if (mean >= kWeakSlowPracticeRatio * median_ms) return WeakLevelNeedsPractice;
  return WeakLevelStrong;
}

double error_rate_percent(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries <= 0) return -1.0;
  // The multiplication is done in double, so large error counts cannot overflow an integer.
  return static_cast<double>(errors) * 100.0 / static_cast<double>(tries);
}

// Limits belong to the worse level: 3 errors in 100 tries (3 %) needs practice, 3 in 40 (7.5 %)
// does too, and 4 in 50 (8 %) is weak. Callers compare levels with <, which relies on "not enough
// data" being the lowest value.
WeakLevel weak_level(std::int64_t tries, std::int64_t errors) noexcept {
  if (tries < kWeakMinTries) return WeakLevelNotEnoughData;
  const double rate = error_rate_percent(tries, errors);
  if (rate < 3.0) return WeakLevelStrong;
  if (rate < 8.0) return WeakLevelNeedsPractice;
  return WeakLevelWeak;
}

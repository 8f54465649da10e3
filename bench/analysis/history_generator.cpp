// Synthetic history generator: categories of Japanese and ASCII exercises,
// sessions typed with a fixed error rate in strict and keep-errors mode.
#include "bench/analysis/history_generator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "tally/session_tally.h"

namespace {

// splitmix64: fast, deterministic, good enough for shaping test data.
class Random {
 public:
  // The same seed gives the same sequence, so the order and number of draws are part of the
  // generated data: an added or removed draw changes everything after it.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must not be zero, as it is the divisor.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
  // is at least 0 and below 1, so a share of 0 never passes a "unit() < share" test and a share of
  // 1 passes each time.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};

struct GeneratedExercise {
  std::string text;
  std::vector<std::uint32_t> code_points;
  ExerciseHash hash;
  // Bound to SQLite with length -1, so it has to end in a zero byte.
  char problem_id[kHashHexSize];
};

const char32_t kKanji[] = U"日本語学校先生時間電車会社友達天気映画音楽料理写真旅行仕事家族";

std::uint32_t japanese_char(Random& r) {
  // One character in four is a kanji. The array size counts the literal's closing zero, hence the
  // - 1, without which a code point of 0 could be drawn.
  if (r.below(4) == 0) return kKanji[r.below(std::size(kKanji) - 1)];
  return 0x3041 + r.below(0x3093 - 0x3041 + 1);  // hiragana
}

// Builds the exercises of one category: 8 to 20 characters for Japanese, 15 to 40 for ASCII. Code
// points are kept for typing and the UTF-8 text for storing and hashing; both come from the same
// loop and must stay in step.
std::vector<GeneratedExercise> make_exercises(Random& r, bool japanese, std::int32_t count) {
  std::vector<GeneratedExercise> out(static_cast<std::size_t>(count));
  for (GeneratedExercise& e : out) {
    const std::uint32_t length = japanese ? 8 + r.below(13) : 15 + r.below(26);
    for (std::uint32_t i = 0; i < length; ++i) {
      std::uint32_t cp;
      if (japanese) {
        cp = i > 0 && r.below(12) == 0 ? 0x3001 : japanese_char(r);  // 、 now and then
      } else {
        // A space is neither first nor last. The position tests come before the draw, so the first
        // and last characters use one random number less.
        cp = i > 0 && i + 1 < length && r.below(6) == 0 ? ' ' : 'a' + r.below(26);
        // At position 0 cp is always a lower-case letter, so subtracting 0x20 gives its capital,
        // as 'c' (0x63) becomes 'C' (0x43).
        if (i == 0 && r.below(3) == 0) cp -= 0x20;  // capital first letter
      }
      e.code_points.push_back(cp);
      // Four bytes hold the longest UTF-8 sequence. The buffer gets no closing zero; append takes
      // the length the encoder returns.
      char buf[4];
      e.text.append(buf, text_encode_code_point(cp, buf));
    }
    // The hash goes to the tally and its hex form into the problem rows, so both name the exercise
    // by the same value.
    e.hash = text_hash(e.text.data(), e.text.size());
    text_hash_hex(e.hash, e.problem_id);
  }
  return out;
}

// Draws a character of the expected one's kind that is sure to differ from it. A draw that hits
// the expected character moves on by one: 'q' gives 'r', 'z' wraps to 'a', and 0x3093 gives
// 0x3094. One draw is used in either case, without a retry loop.
std::uint32_t wrong_for(Random& r, std::uint32_t expected) {
  if (expected < 0x80) {
    std::uint32_t c = 'a' + r.below(26);
    return c == expected ? (c == 'z' ? 'a' : c + 1) : c;
  }
  std::uint32_t c = 0x3041 + r.below(0x3093 - 0x3041 + 1);
  return c == expected ? c + 1 : c;
}

// Owns the prepared inserts of one fill call. The pointers start as null, which sqlite3_finalize
// accepts, so a preparation that stops halfway still cleans up. They are finalized when fill
// returns, before generate_history closes the store.
struct Statements {
  sqlite3_stmt* session = nullptr;
  sqlite3_stmt* problem = nullptr;
  sqlite3_stmt* event = nullptr;
  sqlite3_stmt* event_count = nullptr;
  ~Statements() {
    sqlite3_finalize(session);
    sqlite3_finalize(problem);
    sqlite3_finalize(event);
    sqlite3_finalize(event_count);
  }
};

// Runs one insert, which must end in SQLITE_DONE. The reset follows on failure too, so the
// statement can be bound again and doesn't stay active when the transaction ends.
bool step_done(sqlite3_stmt* st) {
  const bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_reset(st);
  return ok;
}

// One key event held in memory until its session is known to be kept. problem_seq is the position
// in the session's list of shown exercises, not in the category; kind is 0 for a typed character
// and 1 for a correction.
struct EventRow {
  std::int64_t problem_seq, pos;
  std::uint32_t expected, actual;
  int kind, correct;
  std::uint32_t t_ms;
};

// Declared ahead because generate_history calls it before its definition below.
bool fill(sqlite3* db, const HistoryShape& shape,
          const std::function<bool(const GeneratedSession&)>& keep, GeneratedCounts* counts,
          Random& r, const std::vector<std::string>& set_ids,
          const std::vector<std::vector<GeneratedExercise>>& categories,
          const std::vector<std::int64_t>& starts);

}  // namespace

// Even numbers get the Japanese form and odd ones the English form: 12 gives "jp-words12", 7 gives
// "en:words07". This must agree with the even-is-Japanese test in generate_history.
std::string generated_set_id(std::int32_t index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, index % 2 == 0 ? "jp-words%02d" : "en:words%02d", index);
  return buf;
}

bool generate_history(const std::string& path, const HistoryShape& shape,
                      const std::function<bool(const GeneratedSession&)>& keep,
                      GeneratedCounts* counts) {
  // One generator serves the exercises, then the start times, then the typing in fill. Changing
  // this order, or the number of categories or exercises, changes all that is drawn later.
  Random r(shape.seed);
  std::vector<std::string> set_ids;
  std::vector<std::vector<GeneratedExercise>> categories;
  for (std::int32_t c = 0; c < shape.categories; ++c) {
    set_ids.push_back(generated_set_id(c));
    categories.push_back(make_exercises(r, c % 2 == 0, shape.exercises_per_category));
  }
  std::vector<std::int64_t> starts;
  const std::int64_t span = static_cast<std::int64_t>(shape.days) * 86400;
  for (std::int32_t i = 0; i < shape.sessions; ++i) {
    // Falls from now - span up to one second before now. days must be above zero, since span is
    // the divisor.
    starts.push_back(shape.now - span + static_cast<std::int64_t>(r.next() % span));
  }
  // Sorted so that sessions are inserted in time order and later starts get later row ids.
  std::sort(starts.begin(), starts.end());

  HistoryStore* store = nullptr;
  if (history_open(&store, path.c_str()) != StatusOk) return false;
  sqlite3* db = store->db;
  // The result is kept rather than returned at once, so the store is closed on failure as well.
  const bool ok = fill(db, shape, keep, counts, r, set_ids, categories, starts);
  history_close(store);
  return ok;
}

namespace {

// Draws each session completely in memory, then writes its row, exercises and events and, if
// asked, its event count and summary. One ok flag runs through all steps: the first failure stops
// further writes and leads to the rollback at the end.
bool fill(sqlite3* db, const HistoryShape& shape,
          const std::function<bool(const GeneratedSession&)>& keep, GeneratedCounts* counts,
          Random& r, const std::vector<std::string>& set_ids,
          const std::vector<std::vector<GeneratedExercise>>& categories,
          const std::vector<std::int64_t>& starts) {
  Statements st;
  bool ok =
      sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "INSERT INTO sessions(started_at, set_id, set_version, genre, "
                         "practice, judge, input_method, time_limit_ms, elapsed_ms, "
                         "correct_chars, attempts, correct_attempts, misses, corrections, "
                         "completed, platform, app_version) "
                         "VALUES(?,?,'0123456789abcdef',?,'free',?,'',0,?,?,?,?,?,?,?,"
                         "'windows-x86','1.2.0');",
                         -1, &st.session, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "INSERT INTO session_problems(session_id, seq, problem_id, text) "
                         "VALUES(?,?,?,?);",
                         -1, &st.problem, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "INSERT INTO events(session_id, seq, t_ms, problem_seq, pos, "
                         "expected, actual, kind, correct) VALUES(?,?,?,?,?,?,?,?,?);",
                         -1, &st.event, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "INSERT INTO session_event_counts(session_id, events) VALUES(?,?);",
                         -1, &st.event_count, nullptr) == SQLITE_OK;

  std::vector<EventRow> events;
  std::vector<std::uint32_t> shown;
  for (std::int64_t started : starts) {
    if (!ok) break;
    const std::uint32_t category = r.below(static_cast<std::uint32_t>(shape.categories));
    const bool free_judge = r.unit() < shape.free_judge_share;
    const std::vector<GeneratedExercise>& exercises = categories[category];
    // Type exercises in random order until the session has its events.
    events.clear();
    shown.clear();
    std::uint32_t attempts = 0, misses = 0, corrections = 0, completed = 0, correct_chars = 0;
    std::uint32_t t_ms = 0;
    // The limit is tested before each character, and one character can add three events, so with a
    // limit of 400 a session at 399 may end with 402. Both this loop and the inner one test it, so
    // the last exercise may be cut short.
    while (events.size() < static_cast<std::size_t>(shape.events_per_session)) {
      const std::uint32_t pick = r.below(static_cast<std::uint32_t>(exercises.size()));
      // The same exercise can be picked again; each showing gets its own entry and its own
      // sequence number.
      shown.push_back(pick);
      const auto seq = static_cast<std::int64_t>(shown.size() - 1);
      const std::vector<std::uint32_t>& cps = exercises[pick].code_points;
      std::size_t pos = 0;
      for (; pos < cps.size() && events.size() < std::size_t(shape.events_per_session); ++pos) {
        const auto p = static_cast<std::int64_t>(pos);
        // Keys 80-400 ms apart, a pause now and then.
        auto next_t = [&] {
          // Ordinary gaps are 80 to 399 ms. One in 40 is a pause of 3000 to 7999 ms.
          t_ms += r.below(40) == 0 ? 3000 + r.below(5000) : 80 + r.below(320);
          return t_ms;
        };
        if (r.unit() < shape.error_rate) {
          const std::uint32_t wrong = wrong_for(r, cps[pos]);
          events.push_back({seq, p, cps[pos], wrong, 0, 0, next_t()});
          ++attempts, ++misses;
          // In keep-errors mode the wrong character is taken back before the right one is typed.
          // For an expected 'a' typed as 'k', strict mode records the miss and then the right 'a';
          // this mode records the miss, a correction of the 'k', then the right 'a'.
          if (free_judge) {
            events.push_back({seq, p, cps[pos], wrong, 1, 0, next_t()});
            ++corrections;
          }
        }
        // Each character reached ends with a right event, even after a miss, so attempts minus
        // misses is the number of right ones.
        events.push_back({seq, p, cps[pos], cps[pos], 0, 1, next_t()});
        ++attempts;
      }
      // Only exercises typed to their end add to correct_chars. With two finished ones of 13 and 9
      // characters and a third cut off after 5, the session gets completed 2 and correct_chars 22.
      if (pos == cps.size()) ++completed, correct_chars += static_cast<std::uint32_t>(pos);
    }
    const std::string& set_id = set_ids[category];
    // Asked only after all of the session's random draws. Skipping earlier would leave the
    // generator in another state and change every later session.
    if (!keep(GeneratedSession{started, set_id.c_str()})) continue;

    char started_at[HISTORY_TIME_TEXT_SIZE];
    history_format_utc(started, started_at);
    // SQLITE_TRANSIENT makes SQLite copy the text from this local buffer. SQLITE_STATIC below is
    // for literals and exercise texts, which outlive the step.
    sqlite3_bind_text(st.session, 1, started_at, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.session, 2, set_id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.session, 3, set_id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.session, 4, free_judge ? "free" : "strict", -1, SQLITE_STATIC);
    // The elapsed time is that of the session's last event.
    sqlite3_bind_int64(st.session, 5, t_ms);
    sqlite3_bind_int64(st.session, 6, correct_chars);
    sqlite3_bind_int64(st.session, 7, attempts);
    sqlite3_bind_int64(st.session, 8, attempts - misses);
    sqlite3_bind_int64(st.session, 9, misses);
    sqlite3_bind_int64(st.session, 10, corrections);
    sqlite3_bind_int64(st.session, 11, completed);
    ok = step_done(st.session);
    // Read before the next inserts, which can change the connection's last row id. After a failed
    // insert the value isn't used, as each later step tests ok.
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    for (std::size_t i = 0; ok && i < shown.size(); ++i) {
      const GeneratedExercise& e = exercises[shown[i]];
      sqlite3_bind_int64(st.problem, 1, id);
      // The index in shown is the number the events carry as problem_seq, which ties each event to
      // its exercise text.
      sqlite3_bind_int64(st.problem, 2, static_cast<std::int64_t>(i));
      sqlite3_bind_text(st.problem, 3, e.problem_id, -1, SQLITE_STATIC);
      sqlite3_bind_text(st.problem, 4, e.text.c_str(), -1, SQLITE_STATIC);
      ok = step_done(st.problem);
    }
    for (std::size_t j = 0; ok && j < events.size(); ++j) {
      const EventRow& ev = events[j];
      sqlite3_bind_int64(st.event, 1, id);
      sqlite3_bind_int64(st.event, 2, static_cast<std::int64_t>(j));
      sqlite3_bind_int64(st.event, 3, ev.t_ms);
      sqlite3_bind_int64(st.event, 4, ev.problem_seq);
      sqlite3_bind_int64(st.event, 5, ev.pos);
      sqlite3_bind_int64(st.event, 6, ev.expected);
      sqlite3_bind_int64(st.event, 7, ev.actual);
      sqlite3_bind_int64(st.event, 8, ev.kind);
      sqlite3_bind_int64(st.event, 9, ev.correct);
      ok = step_done(st.event);
    }
    if (ok && shape.summaries) {
      sqlite3_bind_int64(st.event_count, 1, id);
      sqlite3_bind_int64(st.event_count, 2, static_cast<std::int64_t>(events.size()));
      ok = step_done(st.event_count);
    }
    if (ok && shape.summaries) {
      SessionTally tally;
      TallyScanner scanner;
      scanner.begin_session(id, free_judge, &tally);
      // Feeds the tally from the same rows just inserted, in the same order, so summary and events
      // describe the same typing. An exercise has to be begun before its first event is fed.
      for (const EventRow& ev : events) {
        const auto problem_seq = static_cast<std::uint32_t>(ev.problem_seq);
        if (scanner.begins_exercise(problem_seq)) {
          const GeneratedExercise& e = exercises[shown[problem_seq]];
          scanner.begin_exercise(problem_seq, e.hash, e.text, {});
        }
        scanner.feed(TallyEvent{ev.t_ms, problem_seq, static_cast<std::uint32_t>(ev.pos),
                                ev.expected, ev.actual, static_cast<std::uint8_t>(ev.kind),
                                static_cast<std::uint8_t>(ev.correct)});
      }
      ok = history_summary_store(db, id, tally) == StatusOk;
    }
    // Counts kept sessions only; the caller may pass null.
    if (counts != nullptr) {
      ++counts->sessions;
      counts->events += static_cast<std::int64_t>(events.size());
    }
  }
  // Marked as every history of this version is once its first start has
  // found nothing to summarise: without the mark each start of the program
  // searches all the sessions again after its first paint, which a start
  // closed at once (the start-up benchmark) never finishes.
  if (ok && shape.summaries) {
    const std::string mark =
        "INSERT OR REPLACE INTO meta(key, value) VALUES('summaries_complete', " +
        std::to_string(HISTORY_SUMMARY_FORMAT) + ");";
    ok = sqlite3_exec(db, mark.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // The mark above is written inside the transaction, so it's committed together with the
  // summaries it vouches for or not at all.
  ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  return ok;
}

}  // namespace

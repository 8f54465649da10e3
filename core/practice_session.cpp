// Practice session engine: the practice clock with its hold between
// exercises, pause, idle limit and time limit, the exercises, judging of text
// input, the counters and the queries. Key input is in practice_session_keys.cpp.
#include "core/practice_session.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "core/practice_session_internal.h"

using namespace session_internal;

namespace {

constexpr std::size_t kFirstExerciseCapacity = 32;
constexpr std::size_t kFirstTypedCapacity = 64;
// While an exercise is held, a gap of 5000 ms since the last key adds only 1000 ms to the elapsed
// time.
constexpr std::uint64_t kHoldCountsAtMostMs = 1000;
// Elapsed times are handed out in 32 bits; a longer run stays at this value instead of wrapping to
// a small one.
constexpr std::uint64_t kMaxElapsed = std::numeric_limits<std::uint32_t>::max();
// Committed runs up to this length are decoded without a heap allocation.
constexpr std::size_t kInlineRun = 32;

// Makes room for `extra` more entries along the same doubling steps.
template <class V>
void reserve_more(V& v, std::size_t extra, std::size_t first) {
  const std::size_t needed = v.size() + extra;
  if (needed <= v.capacity()) return;
  // With 60 entries in a capacity of 64 and 10 more wanted, 70 do not fit, so the capacity becomes
  // 128. An empty vector starts from `first`.
  std::size_t capacity = v.capacity() ? v.capacity() : first;
  while (capacity < needed) capacity *= 2;
  v.reserve(capacity);
}

// A clock reading earlier than the recorded time counts as no time; a bare unsigned subtraction
// would wrap to a huge gap.
std::uint64_t later_minus(std::uint64_t later, std::uint64_t earlier) noexcept {
  return later > earlier ? later - earlier : 0;
}

// Without a hold, an idle limit or a pause every gap counts in full.
bool clock_runs_plain(const PracticeSession* s) noexcept {
  return !s->held && !s->paused && s->idle_limit_ms == 0;
}

// The part of the gap since the last keystroke that counts at `now`.
std::uint64_t counted_gap(const PracticeSession* s, std::uint64_t now) noexcept {
  // A pause freezes the gap at `pause_ms`: with the last key at 10000 and the pause at 12000, the
  // gap is 2000 whatever `now` is. The hold and idle cuts below still apply to it.
  const std::uint64_t gap = later_minus(s->paused ? s->pause_ms : now, s->last_key_ms);
  // The hold is tested first, so the idle limit has no say while it lasts.
  if (s->held) return std::min(gap, kHoldCountsAtMostMs);
  if (s->idle_limit_ms) return std::min<std::uint64_t>(gap, s->idle_limit_ms);
  return gap;
}

// Elapsed time at `now` of a running session with a started clock, before
// the caps of the time limit and of 32 bits.
std::uint64_t raw_elapsed(const PracticeSession* s, std::uint64_t now) noexcept {
  if (clock_runs_plain(s)) return later_minus(now, s->start_ms);
  // `start_ms` already accounts for the uncounted time of earlier gaps, but not for the gap still
  // open, which is therefore cut here.
  return later_minus(s->last_key_ms, s->start_ms) + counted_gap(s, now);
}

std::uint32_t running_elapsed(const PracticeSession* s, std::uint64_t now) noexcept {
  // A time limit of 0 means none. Either cap fits 32 bits, so the cast below loses nothing.
  const std::uint64_t cap = s->time_limit_ms ? s->time_limit_ms : kMaxElapsed;
  return static_cast<std::uint32_t>(std::min(raw_elapsed(s, now), cap));
}

std::uint32_t typed_count(const PracticeSession* s) noexcept {
  return static_cast<std::uint32_t>(s->typed.size());
}

// One character past the state checks for "exercise loaded and not complete".
Status judge_char(PracticeSession* s, std::uint32_t code_point, std::uint64_t now) noexcept {
  if (s->ended) return StatusInvalidState;
  std::uint32_t elapsed = 0;
  // The clock is stepped before the character is judged, so one that arrives at or after the time
  // limit ends the session and is neither logged nor counted.
  if (const Status st = clock_step(s, now, &elapsed); st != StatusOk) return st;

  const std::uint32_t pos = typed_count(s);
  // Past the end of the exercise the expected character is logged as 0. `correct` tests the
  // position as well, so even an input of code point 0 is wrong there.
  const std::uint32_t expected = pos < s->current_length ? s->current[pos] : 0;
  const bool correct = pos < s->current_length && code_point == expected;
  // Read before `typed` changes; after the push below, a first wrong character would already count
  // as standing.
  const bool wrong_stands = practice_session_wrong_key_stands(s) != 0;
  // Both arrays get their room before anything is recorded, so a failure
  // leaves the keystroke entirely unrecorded.
  try {
    reserve_one(s->event_log, kFirstEventCapacity);
    // A wrong character is kept only in free mode, so only there does it need room in `typed`.
    if (correct || is_free(s)) reserve_one(s->typed, kFirstTypedCapacity);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  // The loaded exercise is the one added last, hence the count less one as its index.
  s->event_log.push_back(InputEvent{elapsed, exercise_count(s) - 1, pos, expected, code_point,
                                    EventKindChar, static_cast<std::uint8_t>(correct)});
  // Characters typed while an earlier mistake still stands are logged and counted as attempts, but
  // are not passed on here.
  if (!wrong_stands) note_stuck(s, correct, code_point);
  ++s->attempts;
  s->last_elapsed_ms = elapsed;
  if (correct) {
    ++s->correct_attempts;
    s->typed.push_back(code_point);
  } else {
    ++s->misses;
    // Outside free mode the wrong character is dropped, so the position stays and the same
    // character is expected again.
    if (is_free(s)) s->typed.push_back(code_point);
  }

  const std::uint32_t typed = typed_count(s);
  // Length alone is not enough: three characters typed for a text of three with the second one
  // wrong give a correct prefix of 1, and the exercise stays open until that is corrected.
  if (typed == s->current_length && practice_session_correct_prefix(s) == typed)
    complete_exercise(s, typed);
  // A wrong character also returns StatusOk; a caller learns of the miss from the `misses`
  // counter.
  return StatusOk;
}

// A new NUL-terminated UTF-8 copy of the code points; *length receives its
// byte count. Throws std::bad_alloc.
std::unique_ptr<char[]> encode_utf8(const std::uint32_t* code_points, std::uint32_t count,
                                    std::size_t* length) {
  // A code point takes at most four bytes in UTF-8, so 3 code points get 13 bytes with the
  // terminator. The factor is a size_t to keep the product out of 32-bit arithmetic.
  auto utf8 = std::make_unique_for_overwrite<char[]>(std::size_t{4} * count + 1);
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    n += text_encode_code_point(code_points[i], utf8.get() + n);
  utf8[n] = '\0';
  *length = n;
  return utf8;
}

bool key_input(const PracticeSession* s) noexcept {
  return s->input_method != InputMethodText;
}

}  // namespace

namespace session_internal {

// Moves the practice clock to a keystroke at `now` and gives its elapsed time. It also settles the
// gap before the keystroke, and ends the session when the time limit is reached.
Status clock_step(PracticeSession* s, std::uint64_t now, std::uint32_t* elapsed) noexcept {
  if (!s->clock_started) {
    // The first keystroke starts the clock, so it is logged at 0 ms and the time before it is not
    // counted.
    s->clock_started = true;
    s->start_ms = now;
  } else if (!clock_runs_plain(s)) {
    const std::uint64_t gap = later_minus(now, s->last_key_ms);
    const std::uint64_t counted = counted_gap(s, now);
    // The uncounted part of the gap is moved into the start time. With a start of 0, a last key at
    // 10000 and a key at 15000 after a hold, 4000 of the 5000 ms do not count: the start becomes
    // 4000 and the elapsed time 11000.
    if (gap > counted) s->start_ms += gap - counted;
    // Cleared only after `counted_gap` has read both flags. Any keystroke thus ends a hold or a
    // pause.
    s->held = false;
    s->paused = false;
  }
  // Kept up to date in plain running too, because a pause, hold or idle limit can begin later and
  // measures its gap from here.
  s->last_key_ms = now;
  const std::uint64_t e = std::min(later_minus(now, s->start_ms), kMaxElapsed);
  // Reaching the limit exactly is already too late: with 60000 ms, a key at 60000 is refused. The
  // final time is the limit itself, however late the key came.
  if (s->time_limit_ms != 0 && e >= s->time_limit_ms) {
    s->ended = true;
    s->final_elapsed_ms = s->time_limit_ms;
    return StatusInvalidState;
  }
  *elapsed = static_cast<std::uint32_t>(e);
  return StatusOk;
}

void complete_exercise(PracticeSession* s, std::uint32_t length) noexcept {
  ++s->completed;
  s->correct_chars += length;
  // From here on `practice_session_result` no longer adds the correct prefix, which the line above
  // has just put into the total.
  s->current_complete = true;
  // Under a time limit there is no hold, so the clock runs on from one exercise to the next.
  if (s->pause_between && s->time_limit_ms == 0) s->held = true;
}

}  // namespace session_internal

// The caller owns the session and releases it with `practice_session_destroy`; null means memory
// ran out.
PracticeSession* practice_session_create(JudgeMode mode) noexcept {
  try {
    auto s = std::make_unique<PracticeSession>();
    s->judge_mode = mode;
    return s.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void practice_session_destroy(PracticeSession* session) noexcept {
  // The owner deletes the session at the end of the scope; null is accepted.
  std::unique_ptr<PracticeSession> owner(session);
}

Status practice_session_set_time_limit(PracticeSession* session, std::uint32_t ms) noexcept {
  if (!session) return StatusInvalidArgument;
  // The limit is fixed from the first keystroke on.
  if (session->clock_started) return StatusInvalidState;
  session->time_limit_ms = ms;
  return StatusOk;
}

Status practice_session_set_pause_between(PracticeSession* session, int on) noexcept {
  if (!session) return StatusInvalidArgument;
  // Read only when an exercise is completed: switching it off does not lift a hold that has
  // already begun.
  session->pause_between = on != 0;
  return StatusOk;
}

Status practice_session_set_idle_limit(PracticeSession* session, std::uint32_t ms) noexcept {
  if (!session) return StatusInvalidArgument;
  // May change in mid-run. The new limit applies to the whole gap now open, while gaps settled by
  // earlier keystrokes stay as they were counted.
  session->idle_limit_ms = ms;
  return StatusOk;
}

Status practice_session_set_input_method(PracticeSession* session, InputMethod method) noexcept {
  if (!session || method > InputMethodKana) return StatusInvalidArgument;
  // The input method decides what is judged and which readings are stored, so it cannot change
  // once an exercise has been added.
  if (!session->exercise_texts.empty()) return StatusInvalidState;
  session->input_method = method;
  return StatusOk;
}

InputMethod practice_session_input_method(const PracticeSession* session) noexcept {
  return session ? session->input_method : InputMethodText;
}

const char* input_method_setting_value(InputMethod method) noexcept {
  switch (method) {
    case InputMethodRomaji:
      return "romaji";
    case InputMethodKana:
      return "kana";
    case InputMethodText:
      break;
  }
  return "";
}

Status practice_session_add_exercise(PracticeSession* session, const std::uint32_t* code_points,
                                     std::uint32_t count) noexcept {
  return practice_session_add_exercise_with_reading(session, code_points, count, nullptr, 0);
}

Status practice_session_add_exercise_with_reading(PracticeSession* session,
                                                  const std::uint32_t* code_points,
                                                  std::uint32_t count, const std::uint32_t* reading,
                                                  std::uint32_t reading_count) noexcept {
  if (!session || !code_points || count == 0) return StatusInvalidArgument;
  if (session->ended) return StatusInvalidState;
  PracticeSession* s = session;
  const bool has_reading = reading && reading_count;
  // A reading is used only in key input and only when it differs from the text. Otherwise the text
  // itself is judged and a null reading is stored.
  const bool judged_reading =
      key_input(s) && has_reading &&
      !std::equal(code_points, code_points + count, reading, reading + reading_count);
  const std::span<const std::uint32_t> judged =
      judged_reading ? std::span(reading, reading_count) : std::span(code_points, count);
  // Built outside the session and moved in at the end, so a failure leaves the exercise in
  // progress untouched.
  std::vector<std::uint32_t> judged_copy;
  try {
    // With room made in all three arrays first, the pushes below cannot throw. The arrays stay
    // equally long, and one index finds the text, hash and reading of an exercise.
    reserve_one(s->exercise_texts, kFirstExerciseCapacity);
    reserve_one(s->exercise_hashes, kFirstExerciseCapacity);
    reserve_one(s->exercise_readings, kFirstExerciseCapacity);
    std::size_t length = 0;
    auto utf8 = encode_utf8(code_points, count, &length);
    std::size_t ignored = 0;
    auto reading_utf8 = judged_reading ? encode_utf8(reading, reading_count, &ignored) : nullptr;
    auto current = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    std::copy(code_points, code_points + count, current.get());
    if (key_input(s)) {
      judged_copy.assign(judged.begin(), judged.end());
      // The last step that can fail: the matcher stays as it was when it does.
      if (const Status st = load_key_matcher(s, judged); st != StatusOk) return st;
    }

    // `length` leaves out the terminator, so the hash covers the text's own bytes only.
    s->exercise_hashes.push_back(text_hash(utf8.get(), length));
    s->exercise_texts.push_back(std::move(utf8));
    s->exercise_readings.push_back(std::move(reading_utf8));
    s->current = std::move(current);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  // Nothing below can fail. Only the state of the single exercise is reset; the clock, the
  // counters and the log run on through the session.
  s->current_length = count;
  s->current_loaded = true;
  s->current_complete = false;
  s->typed.clear();
  s->judged = std::move(judged_copy);
  s->wrong.clear();
  s->wrong_utf8.clear();
  s->stuck_misses = 0;
  return StatusOk;
}

Status practice_session_feed_char(PracticeSession* session, std::uint32_t code_point,
                                  std::uint64_t now) noexcept {
  if (!session) return StatusInvalidArgument;
  if (!accepts_typing(session) || key_input(session)) return StatusInvalidState;
  return judge_char(session, code_point, now);
}

Status practice_session_feed_utf8(PracticeSession* session, const char* bytes, std::size_t length,
                                  std::uint64_t now) noexcept {
  if (!session || (!bytes && length > 0)) return StatusInvalidArgument;
  // The first call, without a buffer, only counts the code points; the second one below fills the
  // run.
  const std::size_t count = text_decode_utf8(bytes, length, nullptr, 0);
  // An empty run is accepted before the state checks, so it gives StatusOk even when no exercise
  // is loaded.
  if (count == 0) return StatusOk;
  std::uint32_t inline_run[kInlineRun];
  std::unique_ptr<std::uint32_t[]> heap_run;
  std::uint32_t* run = inline_run;
  if (count > kInlineRun) {
    try {
      heap_run = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    } catch (const std::bad_alloc&) {
      return StatusOutOfMemory;
    }
    run = heap_run.get();
  }
  text_decode_utf8(bytes, length, run, count);
  if (!accepts_typing(session) || key_input(session)) return StatusInvalidState;
  // Room for the whole run first: running out of memory then drops the run
  // as a whole instead of keeping a part of it.
  try {
    reserve_more(session->event_log, count, kFirstEventCapacity);
    reserve_more(session->typed, count, kFirstTypedCapacity);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }

  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t misses_before = session->misses;
    if (const Status st = judge_char(session, run[i], now); st != StatusOk) return st;
    // Outside free mode the run stops at its first miss: for the text "abc", the run "axc" records
    // a and x and drops c, which would otherwise be judged against b as a second miss.
    if (!is_free(session) && session->misses != misses_before) break;
    // Characters left over after the exercise is complete are dropped, not carried into the next
    // one.
    if (session->current_complete) break;
  }
  return StatusOk;
}

Status practice_session_backspace(PracticeSession* session, std::uint64_t now) noexcept {
  if (!session) return StatusInvalidArgument;
  PracticeSession* s = session;
  // Without free mode no wrong input is kept, so there is nothing to take back; the clock and the
  // log are not touched.
  if (!is_free(s)) return StatusOk;
  if (!accepts_typing(s)) return StatusInvalidState;
  if (key_input(s)) return key_backspace(s, now);
  if (s->typed.empty()) return StatusOk;
  if (s->ended) return StatusInvalidState;
  std::uint32_t elapsed = 0;
  // A backspace is a keystroke to the clock: it can end a pause, or the session when the time is
  // up.
  if (const Status st = clock_step(s, now, &elapsed); st != StatusOk) return st;

  const std::uint32_t pos = typed_count(s) - 1;
  const std::uint32_t expected = pos < s->current_length ? s->current[pos] : 0;
  try {
    reserve_one(s->event_log, kFirstEventCapacity);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  // Logged before the removal, because the event records the character that is taken back.
  s->event_log.push_back(InputEvent{elapsed, exercise_count(s) - 1, pos, expected, s->typed[pos],
                                    EventKindBackspace, 0});
  // True only when the removed character was right and so was everything before it. For "abc",
  // taking the x from "abx" (prefix 2, position 2) keeps the count; taking the b from "ab" (prefix
  // 2, position 1) clears it.
  if (pos < practice_session_correct_prefix(s)) s->stuck_misses = 0;
  s->last_elapsed_ms = elapsed;
  s->typed.pop_back();
  // Taking back a right character counts as well. Attempts and misses are never lowered by a
  // correction.
  ++s->corrections;
  return StatusOk;
}

std::uint32_t practice_session_correct_prefix(const PracticeSession* session) noexcept {
  if (!session || !session->current_loaded) return 0;
  if (key_input(session)) return key_done(session);
  // The shorter length bounds the comparison, since free mode can type past the end. For "abc"
  // typed as "axc" the prefix is 1: the matching c after the mistake does not count.
  const std::uint32_t n = std::min(typed_count(session), session->current_length);
  const auto typed = session->typed.begin();
  return static_cast<std::uint32_t>(std::mismatch(typed, typed + n, session->current.get()).first -
                                    typed);
}

int practice_session_is_exercise_complete(const PracticeSession* session) noexcept {
  return session && session->current_complete ? 1 : 0;
}

const std::uint32_t* practice_session_typed(const PracticeSession* session,
                                            std::uint32_t* count) noexcept {
  // In key input the typed text is the finished first part of the judged kana, so the pointer is
  // to `judged` and only the count tells how far typing has come.
  if (session && key_input(session)) {
    if (count) *count = key_done(session);
    return session->judged.data();
  }
  if (count) *count = session ? typed_count(session) : 0;
  // The pointer leads into the session's own array and may go stale when another character or
  // exercise is added.
  return session ? session->typed.data() : nullptr;
}

const std::uint32_t* practice_session_judged(const PracticeSession* session,
                                             std::uint32_t* count) noexcept {
  if (session && key_input(session)) {
    if (count) *count = static_cast<std::uint32_t>(session->judged.size());
    return session->judged.data();
  }
  if (count) *count = session ? session->current_length : 0;
  return session ? session->current.get() : nullptr;
}

void practice_session_guide(const PracticeSession* session, PracticeGuide* out) noexcept {
  if (!out) return;
  *out = PracticeGuide{};
  // In text input, or with no exercise loaded, the caller gets the emptied guide.
  if (session && session->current_loaded && key_input(session)) key_guide(session, out);
}

std::uint32_t practice_session_next_key(const PracticeSession* session) noexcept {
  if (!session || !accepts_typing(session)) return 0;
  // A standing mistake comes first: the key asked for is the backspace until it has been removed.
  if (practice_session_wrong_key_stands(session)) return kBackspaceKey;
  if (key_input(session)) return key_next(session);
  const std::uint32_t pos = typed_count(session);
  return pos < session->current_length ? session->current[pos] : 0;
}

int practice_session_wrong_key_stands(const PracticeSession* session) noexcept {
  if (!session || !accepts_typing(session)) return 0;
  if (key_input(session)) return session->wrong.empty() ? 0 : 1;
  // Anything typed beyond the correct prefix is a mistake or follows one. Outside free mode the
  // two are equal, so this gives 0.
  return typed_count(session) > practice_session_correct_prefix(session) ? 1 : 0;
}

std::uint32_t practice_session_elapsed(const PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || !session->clock_started) return 0;
  // Once the session has ended, `now` no longer matters.
  if (session->ended) return session->final_elapsed_ms;
  return running_elapsed(session, now);
}

int practice_session_is_time_up(const PracticeSession* session, std::uint64_t now) noexcept {
  // A null or ended session reports its time as up, even when it had no time limit.
  if (!session || session->ended) return 1;
  if (!session->clock_started || session->time_limit_ms == 0) return 0;
  // During an explicit pause the gap is frozen, so the limit cannot be reached by waiting.
  if (!clock_runs_plain(session)) return raw_elapsed(session, now) >= session->time_limit_ms;
  if (now <= session->start_ms) return 0;
  return now - session->start_ms >= session->time_limit_ms ? 1 : 0;
}

PracticePause practice_session_pause_state(const PracticeSession* session,
                                           std::uint64_t now) noexcept {
  if (!session || session->ended || !session->clock_started) return PauseNone;
  // An explicit pause is reported ahead of a hold or an idle gap.
  if (session->paused) return PauseExplicit;
  const std::uint64_t gap = later_minus(now, session->last_key_ms);
  // The hold shows only once its counted part is used up: a gap of 1000 ms is still no pause, 1001
  // ms is. The idle limit below works the same way.
  if (session->held) return gap > kHoldCountsAtMostMs ? PauseHold : PauseNone;
  if (session->idle_limit_ms && gap > session->idle_limit_ms) return PauseIdle;
  return PauseNone;
}

std::uint32_t practice_session_idle_ms(const PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || session->ended || !session->clock_started) return 0;
  // The full gap since the last key, not cut by a pause, hold or idle limit.
  return static_cast<std::uint32_t>(std::min(later_minus(now, session->last_key_ms), kMaxElapsed));
}

int practice_session_is_paused(const PracticeSession* session, std::uint64_t now) noexcept {
  return practice_session_pause_state(session, now) != PauseNone ? 1 : 0;
}

Status practice_session_pause(PracticeSession* session, std::uint64_t now) noexcept {
  if (!session) return StatusInvalidArgument;
  if (session->ended) return StatusInvalidState;
  // A second pause keeps the first `pause_ms`, so the counted time does not grow.
  if (!session->clock_started || session->paused) return StatusOk;
  // The limit can pass without any keystroke to notice it; the session is then ended here as
  // `clock_step` would do.
  if (practice_session_is_time_up(session, now)) {
    session->ended = true;
    session->final_elapsed_ms = session->time_limit_ms;
    return StatusInvalidState;
  }
  session->paused = true;
  // Only the moment is noted; the next keystroke takes the paused time out. With keys at 10000 and
  // 30000 and a pause at 12000, 2000 ms count and the start moves by 18000.
  session->pause_ms = now;
  return StatusOk;
}

void practice_session_finish(PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || session->ended) return;
  // The counted part of the gap after the last key is included. A session without a keystroke ends
  // at 0, and finishing again changes nothing.
  session->final_elapsed_ms = session->clock_started ? running_elapsed(session, now) : 0;
  session->ended = true;
}

void practice_session_result(const PracticeSession* session, SessionResult* out) noexcept {
  if (!out) return;
  *out = SessionResult{};
  if (!session) return;
  const PracticeSession* s = session;
  if (s->ended) {
    out->elapsed_ms = s->final_elapsed_ms;
  } else if (s->clock_started) {
    // While running, the time of the last keystroke is used, so the result does not drift while
    // the typist waits.
    out->elapsed_ms = s->last_elapsed_ms;
  }
  out->correct_chars = s->correct_chars;
  // An unfinished exercise contributes its correct prefix; a complete one is already in the total.
  if (s->current_loaded && !s->current_complete)
    out->correct_chars += practice_session_correct_prefix(s);
  out->attempts = s->attempts;
  out->correct_attempts = s->correct_attempts;
  out->misses = s->misses;
  out->corrections = s->corrections;
  out->completed = s->completed;
}

const InputEvent* practice_session_events(const PracticeSession* session,
                                          std::uint32_t* count) noexcept {
  if (count) *count = session ? static_cast<std::uint32_t>(session->event_log.size()) : 0;
  return session ? session->event_log.data() : nullptr;
}

std::uint32_t practice_session_exercise_count(const PracticeSession* session) noexcept {
  return session ? exercise_count(session) : 0;
}

const char* practice_session_exercise(const PracticeSession* session, std::uint32_t index,
                                      ExerciseHash* hash) noexcept {
  // An index out of range gives null and leaves `*hash` unwritten.
  if (!session || index >= exercise_count(session)) return nullptr;
  if (hash) *hash = session->exercise_hashes[index];
  return session->exercise_texts[index].get();
}

const char* practice_session_exercise_reading(const PracticeSession* session,
                                              std::uint32_t index) noexcept {
  if (!session || index >= exercise_count(session)) return nullptr;
  // Also null for an exercise judged by its own text; the replay then falls back on the text.
  return session->exercise_readings[index].get();
}

JudgeMode practice_session_judge_mode(const PracticeSession* session) noexcept {
  return session ? session->judge_mode : JudgeStrict;
}

std::uint32_t practice_session_time_limit(const PracticeSession* session) noexcept {
  return session ? session->time_limit_ms : 0;
}

double session_result_speed(const SessionResult& result) noexcept {
  // -1 stands for no value yet and avoids a division by zero, as in the two functions below.
  if (result.elapsed_ms == 0) return -1.0;
  // Characters per minute from milliseconds: 150 characters in 30000 ms give 300.
  return static_cast<double>(result.correct_chars) * 60000.0 / result.elapsed_ms;
}

double session_result_accuracy(const SessionResult& result) noexcept {
  if (result.attempts == 0) return -1.0;
  // A percentage: 45 right of 50 attempts give 90.
  return static_cast<double>(result.correct_attempts) * 100.0 / result.attempts;
}

double session_result_keys_per_minute(const SessionResult& result) noexcept {
  if (result.elapsed_ms == 0) return -1.0;
  // Counts right keystrokes, not characters: one taken back and typed again counts twice here but
  // once in the speed.
  return static_cast<double>(result.correct_attempts) * 60000.0 / result.elapsed_ms;
}

// Practice session engine: keystroke judging, the practice clock with its hold
// between exercises and time limit, the counters and the keystroke log.
#include "core/practice_session.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kFirstExerciseCapacity = 32;
constexpr std::size_t kFirstTypedCapacity = 64;
constexpr std::size_t kFirstEventCapacity = 256;
constexpr std::uint64_t kHoldCountsAtMostMs = 1000;
constexpr std::uint64_t kMaxElapsed = std::numeric_limits<std::uint32_t>::max();
// Committed runs up to this length are decoded without a heap allocation.
constexpr std::size_t kInlineRun = 32;

}  // namespace

struct PracticeSession {
  JudgeMode judge_mode = JudgeStrict;
  InputMethod input_method = InputMethodText;
  std::uint32_t time_limit_ms = 0;
  bool clock_started = false;
  std::uint64_t start_ms = 0;
  std::uint32_t last_elapsed_ms = 0;
  bool ended = false;
  std::uint32_t final_elapsed_ms = 0;
  bool pause_between = false;
  bool held = false;
  std::uint64_t hold_start_ms = 0;
  std::unique_ptr<std::uint32_t[]> current;
  std::uint32_t current_length = 0;
  bool current_loaded = false;
  bool current_complete = false;
  // The exercise arrays grow together; their size is the exercise count.
  std::vector<std::unique_ptr<char[]>> exercise_texts;
  std::vector<ExerciseHash> exercise_hashes;
  // The judged kana string of each exercise when it is not the text; null else.
  std::vector<std::unique_ptr<char[]>> exercise_readings;
  // Its size is the typing position.
  std::vector<std::uint32_t> typed;
  std::vector<InputEvent> event_log;
  std::uint32_t attempts = 0;
  std::uint32_t correct_attempts = 0;
  std::uint32_t misses = 0;
  std::uint32_t corrections = 0;
  std::uint32_t completed = 0;
  std::uint32_t correct_chars = 0;
};

namespace {

// Makes room for one more entry: first `first` entries, then doubling.
// Throws std::bad_alloc and leaves the array as it was when that fails.
template <class V>
void reserve_one(V& v, std::size_t first) {
  if (v.size() == v.capacity()) v.reserve(v.capacity() ? v.capacity() * 2 : first);
}

// Makes room for `extra` more entries along the same doubling steps.
template <class V>
void reserve_more(V& v, std::size_t extra, std::size_t first) {
  const std::size_t needed = v.size() + extra;
  if (needed <= v.capacity()) return;
  std::size_t capacity = v.capacity() ? v.capacity() : first;
  while (capacity < needed) capacity *= 2;
  v.reserve(capacity);
}

bool is_free(const PracticeSession* s) noexcept {
  return s->judge_mode == JudgeFree;
}

std::uint64_t later_minus(std::uint64_t later, std::uint64_t earlier) noexcept {
  return later > earlier ? later - earlier : 0;
}

// Elapsed time at `now` of a running session with a started clock.
std::uint32_t running_elapsed(const PracticeSession* s, std::uint64_t now) noexcept {
  std::uint64_t e;
  if (s->held) {
    e = later_minus(s->hold_start_ms, s->start_ms) +
        std::min(later_minus(now, s->hold_start_ms), kHoldCountsAtMostMs);
  } else {
    e = later_minus(now, s->start_ms);
  }
  const std::uint64_t cap = s->time_limit_ms ? s->time_limit_ms : kMaxElapsed;
  return static_cast<std::uint32_t>(std::min(e, cap));
}

// Starts the clock or releases a hold, and stamps the keystroke. A keystroke
// at or past the time limit ends the session instead.
Status clock_step(PracticeSession* s, std::uint64_t now, std::uint32_t* elapsed) noexcept {
  if (!s->clock_started) {
    s->clock_started = true;
    s->start_ms = now;
  } else if (s->held) {
    const std::uint64_t gap = later_minus(now, s->hold_start_ms);
    if (gap > kHoldCountsAtMostMs) s->start_ms += gap - kHoldCountsAtMostMs;
    s->held = false;
  }
  const std::uint64_t e = std::min(later_minus(now, s->start_ms), kMaxElapsed);
  if (s->time_limit_ms != 0 && e >= s->time_limit_ms) {
    s->ended = true;
    s->final_elapsed_ms = s->time_limit_ms;
    return StatusInvalidState;
  }
  *elapsed = static_cast<std::uint32_t>(e);
  return StatusOk;
}

std::uint32_t exercise_count(const PracticeSession* s) noexcept {
  return static_cast<std::uint32_t>(s->exercise_texts.size());
}

std::uint32_t typed_count(const PracticeSession* s) noexcept {
  return static_cast<std::uint32_t>(s->typed.size());
}

// One character past the state checks for "exercise loaded and not complete".
Status judge_char(PracticeSession* s, std::uint32_t code_point, std::uint64_t now) noexcept {
  if (s->ended) return StatusInvalidState;
  std::uint32_t elapsed = 0;
  if (const Status st = clock_step(s, now, &elapsed); st != StatusOk) return st;

  const std::uint32_t pos = typed_count(s);
  const std::uint32_t expected = pos < s->current_length ? s->current[pos] : 0;
  const bool correct = pos < s->current_length && code_point == expected;
  // Both arrays get their room before anything is recorded, so a failure
  // leaves the keystroke entirely unrecorded.
  try {
    reserve_one(s->event_log, kFirstEventCapacity);
    if (correct || is_free(s)) reserve_one(s->typed, kFirstTypedCapacity);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  s->event_log.push_back(InputEvent{elapsed, exercise_count(s) - 1, pos, expected, code_point,
                                    EventKindChar, static_cast<std::uint8_t>(correct)});
  ++s->attempts;
  s->last_elapsed_ms = elapsed;
  if (correct) {
    ++s->correct_attempts;
    s->typed.push_back(code_point);
  } else {
    ++s->misses;
    if (is_free(s)) s->typed.push_back(code_point);
  }

  const std::uint32_t typed = typed_count(s);
  if (typed == s->current_length && practice_session_correct_prefix(s) == typed) {
    ++s->completed;
    s->correct_chars += typed;
    s->current_complete = true;
    if (s->pause_between && s->time_limit_ms == 0) {
      s->held = true;
      s->hold_start_ms = now;
    }
  }
  return StatusOk;
}

// A new NUL-terminated UTF-8 copy of the code points; *length receives its
// byte count. Throws std::bad_alloc.
std::unique_ptr<char[]> encode_utf8(const std::uint32_t* code_points, std::uint32_t count,
                                    std::size_t* length) {
  auto utf8 = std::make_unique_for_overwrite<char[]>(std::size_t{4} * count + 1);
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    n += text_encode_code_point(code_points[i], utf8.get() + n);
  utf8[n] = '\0';
  *length = n;
  return utf8;
}

bool accepts_typing(const PracticeSession* s) noexcept {
  return s->current_loaded && !s->current_complete;
}

}  // namespace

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
  std::unique_ptr<PracticeSession> owner(session);
}

Status practice_session_set_time_limit(PracticeSession* session, std::uint32_t ms) noexcept {
  if (!session) return StatusInvalidArgument;
  if (session->clock_started) return StatusInvalidState;
  session->time_limit_ms = ms;
  return StatusOk;
}

Status practice_session_set_pause_between(PracticeSession* session, int on) noexcept {
  if (!session) return StatusInvalidArgument;
  session->pause_between = on != 0;
  return StatusOk;
}

Status practice_session_set_input_method(PracticeSession* session, InputMethod method) noexcept {
  if (!session || method > InputMethodKana) return StatusInvalidArgument;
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
  const bool judged_reading =
      s->input_method != InputMethodText && reading && reading_count &&
      !std::equal(code_points, code_points + count, reading, reading + reading_count);
  try {
    reserve_one(s->exercise_texts, kFirstExerciseCapacity);
    reserve_one(s->exercise_hashes, kFirstExerciseCapacity);
    reserve_one(s->exercise_readings, kFirstExerciseCapacity);
    std::size_t length = 0;
    auto utf8 = encode_utf8(code_points, count, &length);
    std::size_t ignored = 0;
    auto reading_utf8 = judged_reading ? encode_utf8(reading, reading_count, &ignored) : nullptr;
    auto current = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    std::copy(code_points, code_points + count, current.get());

    s->exercise_hashes.push_back(text_hash(utf8.get(), length));
    s->exercise_texts.push_back(std::move(utf8));
    s->exercise_readings.push_back(std::move(reading_utf8));
    s->current = std::move(current);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  s->current_length = count;
  s->current_loaded = true;
  s->current_complete = false;
  s->typed.clear();
  return StatusOk;
}

Status practice_session_feed_char(PracticeSession* session, std::uint32_t code_point,
                                  std::uint64_t now) noexcept {
  if (!session) return StatusInvalidArgument;
  if (!accepts_typing(session)) return StatusInvalidState;
  return judge_char(session, code_point, now);
}

Status practice_session_feed_utf8(PracticeSession* session, const char* bytes, std::size_t length,
                                  std::uint64_t now) noexcept {
  if (!session || (!bytes && length > 0)) return StatusInvalidArgument;
  const std::size_t count = text_decode_utf8(bytes, length, nullptr, 0);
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
  if (!accepts_typing(session)) return StatusInvalidState;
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
    if (!is_free(session) && session->misses != misses_before) break;
    if (session->current_complete) break;
  }
  return StatusOk;
}

Status practice_session_backspace(PracticeSession* session, std::uint64_t now) noexcept {
  if (!session) return StatusInvalidArgument;
  PracticeSession* s = session;
  if (!is_free(s)) return StatusOk;
  if (!accepts_typing(s)) return StatusInvalidState;
  if (s->typed.empty()) return StatusOk;
  if (s->ended) return StatusInvalidState;
  std::uint32_t elapsed = 0;
  if (const Status st = clock_step(s, now, &elapsed); st != StatusOk) return st;

  const std::uint32_t pos = typed_count(s) - 1;
  const std::uint32_t expected = pos < s->current_length ? s->current[pos] : 0;
  try {
    reserve_one(s->event_log, kFirstEventCapacity);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  s->event_log.push_back(InputEvent{elapsed, exercise_count(s) - 1, pos, expected, s->typed[pos],
                                    EventKindBackspace, 0});
  s->last_elapsed_ms = elapsed;
  s->typed.pop_back();
  ++s->corrections;
  return StatusOk;
}

std::uint32_t practice_session_correct_prefix(const PracticeSession* session) noexcept {
  if (!session || !session->current_loaded) return 0;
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
  if (count) *count = session ? typed_count(session) : 0;
  return session ? session->typed.data() : nullptr;
}

std::uint32_t practice_session_elapsed(const PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || !session->clock_started) return 0;
  if (session->ended) return session->final_elapsed_ms;
  return running_elapsed(session, now);
}

int practice_session_is_time_up(const PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || session->ended) return 1;
  if (!session->clock_started || session->time_limit_ms == 0 || now <= session->start_ms) return 0;
  return now - session->start_ms >= session->time_limit_ms ? 1 : 0;
}

int practice_session_is_paused(const PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || !session->held || session->ended) return 0;
  return later_minus(now, session->hold_start_ms) > kHoldCountsAtMostMs ? 1 : 0;
}

void practice_session_finish(PracticeSession* session, std::uint64_t now) noexcept {
  if (!session || session->ended) return;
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
    out->elapsed_ms = s->last_elapsed_ms;
  }
  out->correct_chars = s->correct_chars;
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
  if (!session || index >= exercise_count(session)) return nullptr;
  if (hash) *hash = session->exercise_hashes[index];
  return session->exercise_texts[index].get();
}

const char* practice_session_exercise_reading(const PracticeSession* session,
                                              std::uint32_t index) noexcept {
  if (!session || index >= exercise_count(session)) return nullptr;
  return session->exercise_readings[index].get();
}

JudgeMode practice_session_judge_mode(const PracticeSession* session) noexcept {
  return session ? session->judge_mode : JudgeStrict;
}

std::uint32_t practice_session_time_limit(const PracticeSession* session) noexcept {
  return session ? session->time_limit_ms : 0;
}

double session_result_speed(const SessionResult& result) noexcept {
  if (result.elapsed_ms == 0) return -1.0;
  return static_cast<double>(result.correct_chars) * 60000.0 / result.elapsed_ms;
}

double session_result_accuracy(const SessionResult& result) noexcept {
  if (result.attempts == 0) return -1.0;
  return static_cast<double>(result.correct_attempts) * 100.0 / result.attempts;
}

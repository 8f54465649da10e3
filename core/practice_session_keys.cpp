// Practice session engine, key input: romaji and kana keys judged by their
// matcher, wrong keys standing in JudgeFree, Backspace on keys, and the
// queries the practice flow draws the guide from.
#include <new>

#include "core/practice_session.h"
#include "core/practice_session_internal.h"

using namespace session_internal;

namespace {

// Text input also gives false here and so falls to the kana side; practice_session_feed_key turns
// text input away before it asks.
bool romaji(const PracticeSession* s) noexcept {
  return s->input_method == InputMethodRomaji;
}

bool matcher_complete(const PracticeSession* s) noexcept {
  return romaji(s) ? romaji_matcher_complete(&s->romaji) : kana_matcher_complete(&s->kana);
}

bool matcher_has_keys(const PracticeSession* s) noexcept {
  return romaji(s) ? !s->romaji.steps.empty() : s->kana.typed > 0;
}

// The append must find room already reserved: this is noexcept, so a failed allocation here would
// end the program. The event goes under index exercise_count(s) - 1, so there must be at least one
// exercise.
void log_key(PracticeSession* s, std::uint32_t elapsed, const KeyVerdict& v, std::uint32_t key,
             EventKind kind, bool correct) noexcept {
  s->event_log.push_back(InputEvent{elapsed, exercise_count(s) - 1, v.pos, v.expected, key, kind,
                                    static_cast<std::uint8_t>(correct)});
  s->last_elapsed_ms = elapsed;
}

// Room for everything one key may record, so that what follows cannot fail.
Status reserve_key(PracticeSession* s) noexcept {
  try {
    reserve_one(s->event_log, kFirstEventCapacity);
    if (is_free(s)) {
      reserve_one(s->wrong, kFirstWrongCapacity);
      // Four bytes is the longest UTF-8 form of one code point.
      s->wrong_utf8.reserve(s->wrong_utf8.size() + 4);
    }
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  return romaji(s) ? romaji_matcher_reserve(&s->romaji) : StatusOk;
}

// The byte count is kept with the key so that Backspace can cut exactly that key from wrong_utf8:
// U+3042 takes three bytes, an ASCII key one.
void stand_wrong_key(PracticeSession* s, std::uint32_t key, const KeyVerdict& v) noexcept {
  char utf8[4];
  const std::size_t bytes = text_encode_code_point(key, utf8);
  s->wrong_utf8.append(utf8, bytes);
  s->wrong.push_back({key, v.pos, v.expected, static_cast<std::uint8_t>(bytes)});
}

}  // namespace

namespace session_internal {

// A failed romaji load leaves the previous matcher as it was, since the new one is built aside and
// moved in last.
Status load_key_matcher(PracticeSession* s, std::span<const std::uint32_t> judged) noexcept {
  return romaji(s) ? romaji_matcher_load(&s->romaji, judged) : kana_matcher_load(&s->kana, judged);
}

Status key_backspace(PracticeSession* s, std::uint64_t now) noexcept {
  // With nothing to take back the call succeeds, even after the session has ended, and neither
  // logs nor counts anything.
  if (s->wrong.empty() && !matcher_has_keys(s)) return StatusOk;
  if (s->ended) return StatusInvalidState;
  std::uint32_t elapsed = 0;
  if (const Status st = clock_step(s, now, &elapsed); st != StatusOk) return st;
  try {
    // Room is made before any key is removed, so running out of memory leaves the typed keys in
    // place.
    reserve_one(s->event_log, kFirstEventCapacity);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  KeyVerdict v{};
  std::uint32_t key = 0;
  // Standing wrong keys go first, newest first. Removing one leaves the matcher and stuck_misses
  // alone, because the place in the text is the same.
  if (!s->wrong.empty()) {
    const StandingKey w = s->wrong.back();
    s->wrong.pop_back();
    s->wrong_utf8.resize(s->wrong_utf8.size() - w.bytes);
    v = {w.pos, w.expected, false};
    key = w.key;
  } else {
    if (romaji(s)) {
      romaji_matcher_back(&s->romaji, &v, &key);
    } else {
      kana_matcher_back(&s->kana, &v, &key);
    }
    s->stuck_misses = 0;  // the place has moved back
  }
  // Logged as not correct even when the key taken back had been accepted.
  log_key(s, elapsed, v, key, EventKindBackspace, false);
  ++s->corrections;
  return StatusOk;
}

// For romaji this moves only when a kana is settled: in ほんき typed "honk", it stays 1 after the n
// and becomes 2 when the k shows that the n was ん.
std::uint32_t key_done(const PracticeSession* s) noexcept {
  return romaji(s) ? romaji_matcher_done(&s->romaji) : kana_matcher_done(&s->kana);
}

// For romaji, pending repeats the tail of done, the keys of the kana in progress. Wrong keys never
// enter done.
void key_guide(const PracticeSession* s, PracticeGuide* out) noexcept {
  if (romaji(s)) {
    out->done = romaji_matcher_typed(&s->romaji);
    out->todo = romaji_matcher_todo(&s->romaji);
    out->pending = romaji_matcher_pending(&s->romaji);
  } else {
    out->done = kana_matcher_typed(&s->kana);
    out->todo = kana_matcher_todo(&s->kana);
    out->pending = kana_matcher_pending(&s->kana);
  }
  out->wrong = s->wrong_utf8;
}

// Standing wrong keys are not considered here: the answer is the matcher's next key, not
// Backspace.
std::uint32_t key_next(const PracticeSession* s) noexcept {
  return romaji(s) ? romaji_matcher_next_key(&s->romaji) : kana_matcher_next_key(&s->kana);
}

}  // namespace session_internal

int input_method_can_type(InputMethod method, const std::uint32_t* code_points,
                          std::uint32_t count) noexcept {
  if (!code_points || count == 0) return 0;
  const std::span<const std::uint32_t> text(code_points, count);
  switch (method) {
    case InputMethodText:
      return 1;
    case InputMethodRomaji:
      return romaji_text_typeable(text) ? 1 : 0;
    case InputMethodKana:
      return kana_text_typeable(text) ? 1 : 0;
  }
  return 0;
}

// A wrong key still returns StatusOk; other statuses mean that the key was not judged at all.
Status practice_session_feed_key(PracticeSession* session, std::uint32_t key,
                                 std::uint64_t now) noexcept {
  if (!session) return StatusInvalidArgument;
  PracticeSession* s = session;
  if (s->input_method == InputMethodText || !accepts_typing(s) || s->ended)
    return StatusInvalidState;
  std::uint32_t elapsed = 0;
  if (const Status st = clock_step(s, now, &elapsed); st != StatusOk) return st;
  // Must come before the matcher is fed, which changes its state: a failure after that would leave
  // an accepted key without its event.
  if (const Status st = reserve_key(s); st != StatusOk) return st;

  KeyVerdict v{};
  // The matcher and note_stuck are both skipped here, so further keys pile up as wrong without
  // raising the stuck count; three standing keys need three Backspaces.
  if (!s->wrong.empty()) {
    // Nothing is right while a wrong key stands: the guide asks for Backspace.
    v = {s->wrong.back().pos, kBackspaceKey, false};
  } else {
    v = romaji(s) ? romaji_matcher_feed(&s->romaji, key) : kana_matcher_feed(&s->kana, key);
    note_stuck(s, v.accepted, key);
  }
  // Logged before complete_exercise runs, so the last key is filed under the exercise it finished.
  log_key(s, elapsed, v, key, EventKindKey, v.accepted);
  ++s->attempts;
  if (v.accepted) {
    ++s->correct_attempts;
    if (matcher_complete(s)) complete_exercise(s, static_cast<std::uint32_t>(s->judged.size()));
  } else {
    ++s->misses;
    // Outside free mode a wrong key is only counted and logged, and the next key is judged at the
    // same place without a Backspace.
    if (is_free(s)) stand_wrong_key(s, key, v);
  }
  return StatusOk;
}

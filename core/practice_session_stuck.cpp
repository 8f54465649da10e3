// Practice session engine, the place a learner is stuck at: refused keys
// counted in a row, and the explanation the matcher gives for them.
#include "core/practice_session.h"
#include "core/practice_session_internal.h"

namespace session_internal {

void note_stuck(PracticeSession* s, bool correct, std::uint32_t key) noexcept {
  if (correct) {
    s->stuck_misses = 0;
    return;
  }
  ++s->stuck_misses;
  s->stuck_key = key;
}

}  // namespace session_internal

StuckHint practice_session_stuck_hint(const PracticeSession* session) noexcept {
  const PracticeSession* s = session;
  if (!s || !session_internal::accepts_typing(s) || s->stuck_misses == 0) return {};
  const bool space = s->stuck_key == ' ' || s->stuck_key == 0x3000;
  if (!space && s->stuck_misses < kStuckMissesBeforeHint) return {};
  switch (s->input_method) {
    case InputMethodRomaji:
      return stuck_hint_romaji(&s->romaji, s->judged, s->stuck_key);
    case InputMethodKana:
      return stuck_hint_kana(&s->kana, s->judged, s->stuck_key);
    case InputMethodText:
      break;
  }
  // Text input: the next-key hint already names the key; only a space the
  // text does not have needs saying.
  const std::uint32_t pos = practice_session_correct_prefix(s);
  StuckHint hint;
  if (space && pos < s->current_length && s->current[pos] != ' ' && s->current[pos] != 0x3000)
    hint.kind = StuckSpace;
  return hint;
}

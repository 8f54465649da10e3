// Counting the keystrokes of sessions: the per-event rules of the weak-spot
// analysis (tries, errors, patterns, confusions, typing time, kana units).
#include "tally/session_tally.h"

#include "core/kana_text.h"
#include "core/text.h"

namespace {

// 21 bits hold any Unicode code point (up to 0x10FFFF), so a run of three takes 63 of the 64 bits.
constexpr int kRunBits = 21;
constexpr std::uint64_t kRunMask = (1ull << kRunBits) - 1;
constexpr std::uint64_t kRunKeep = (1ull << (kRunBits * kPackedRunLength)) - 1;

bool ascii_letter(std::uint32_t c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Full-width ASCII forms and the ideographic space to their half-width forms.
std::uint32_t fold_width(std::uint32_t c) noexcept {
  // The two ranges run in parallel at a fixed distance: 0xFF21 (Ａ) less 0xFEE0 is 0x41 (A).
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  if (c == 0x3000) return 0x20;
  return c;
}

// Small kana that belong to the kana before them (しゃ, ふぁ, くゎ).
bool joins_previous(std::uint32_t c) noexcept {
  switch (c) {
    case 0x3083:
    case 0x3085:
    case 0x3087:  // ゃゅょ
    case 0x3041:
    case 0x3043:
    case 0x3045:
    case 0x3047:  // ぁぃぅぇ
    case 0x3049:
    case 0x308E:  // ぉゎ
    case 0x30E3:
    case 0x30E5:
    case 0x30E7:  // ャュョ
    case 0x30A1:
    case 0x30A3:
    case 0x30A5:
    case 0x30A7:  // ァィゥェ
    case 0x30A9:
    case 0x30EE:  // ォヮ
      return true;
    default:
      return false;
  }
}

// Appends a code point to a run, keeping its last three.
PackedRun run_push(PackedRun run, std::uint32_t c) noexcept {
  // The newest code point enters at the low end; pushing d onto abc shifts a past bit 62, where
  // the mask drops it, and leaves bcd.
  return ((run << kRunBits) | (c & kRunMask)) & kRunKeep;
}

}  // namespace

// The first rule that matches wins, so a keystroke gets exactly one pattern: A typed for a counts
// as a case error even when the next character is also A.
ErrorPattern error_pattern_classify(std::uint32_t expected, std::uint32_t actual,
                                    std::uint32_t previous, std::uint32_t next) noexcept {
  if (ascii_letter(expected) && ascii_letter(actual) && expected != actual &&
      (expected | 0x20) == (actual | 0x20)) {
    return ErrorPatternCase;
  }
  if (expected != actual && fold_width(expected) == fold_width(actual)) return ErrorPatternWidth;
  // 0 stands for a missing neighbour, so it must not match an actual of 0.
  if (next != 0 && actual == next) return ErrorPatternSkipped;
  if (previous != 0 && actual == previous) return ErrorPatternExtra;
  return ErrorPatternOther;
}

// Each digit shifts the id by four bits: "1F" gives 1, then 16 + 15 = 31. Past 16 digits the
// leading ones are shifted out.
std::uint64_t tally_exercise_id(const unsigned char* text) noexcept {
  std::uint64_t id = 0;
  if (text == nullptr) return 0;
  for (; *text != '\0'; ++text) {
    const unsigned char c = *text;
    std::uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    id = (id << 4) | digit;
  }
  return id;
}

int packed_run_unpack(PackedRun run, std::uint32_t out[kPackedRunLength]) noexcept {
  int n = 0;
  // Walks from the highest place down, so the typing order is kept whether the zero places lie
  // above the code points, as in runs built by run_push, or below them, as in unit_at. Places of
  // out beyond the returned count are not written.
  for (int i = kPackedRunLength - 1; i >= 0; --i) {
    const auto c = static_cast<std::uint32_t>((run >> (i * kRunBits)) & kRunMask);
    if (c != 0) out[n++] = c;
  }
  return n;
}

// ---- TallyGroup and SessionTally ------------------------------------------

// Each add makes room in the array before the map takes the key, so that
// memory running out leaves no key in the map without its entry.
TallyItem& TallyGroup::item(std::uint64_t key) {
  items_.reserve(items_.size() + 1);
  // The index offered is the place the next push fills, which keeps map and array in step. The
  // reference returned below holds only until the array grows again.
  const IdMap::Entry e = item_map_.find_or_add(key, items_.size());
  if (e.added) items_.push(TallyItem{key, 0, 0, 0, 0});
  return items_[e.index];
}

void TallyGroup::add_item(const TallyItem& counts) {
  TallyItem& it = item(counts.key);
  it.tries += counts.tries;
  it.errors += counts.errors;
  it.timed += counts.timed;
  it.time_ms += counts.time_ms;
}

void TallyGroup::add_confusion(std::uint64_t expected, std::uint64_t actual, std::int64_t count) {
  std::uint32_t index;
  confusions_.reserve(confusions_.size() + 1);
  // Two code points pack into one key, 0x3042 and 0x3044 into 0x0000304200003044. A kana unit has
  // its first code point from bit 42 up, so it exceeds 32 bits and takes the wide map. The choice
  // depends on the pair alone, so the same pair cannot end up in both maps.
  if (expected <= UINT32_MAX && actual <= UINT32_MAX) {
    const IdMap::Entry e =
        confusion_map_.find_or_add((expected << 32) | actual, confusions_.size());
    if (e.added) confusions_.push(ConfusionCount{expected, actual, 0});
    index = e.index;
  } else {
    const auto [it, added] = wide_map_.try_emplace({expected, actual}, confusions_.size());
    if (added) {
      try {
        confusions_.push(ConfusionCount{expected, actual, 0});
      } catch (...) {
        // Without this the pair would keep an index that no entry stands behind.
        wide_map_.erase(it);
        throw;
      }
    }
    index = it->second;
  }
  confusions_[index].count += count;
}

// Sessions may arrive in any order, as a smaller session id replaces the first occurrence. A
// repeat within the same session keeps the sequence already stored.
std::uint32_t SessionTally::exercise(std::uint64_t id, std::int64_t session, std::uint32_t seq) {
  exercises_.reserve(exercises_.size() + 1);
  const IdMap::Entry e = exercise_map_.find_or_add(id, exercises_.size());
  if (e.added) {
    exercises_.push(TallyExercise{id, session, seq, 0, 0, 0});
  } else if (session < exercises_[e.index].first_session) {
    exercises_[e.index].first_session = session;
    exercises_[e.index].first_seq = seq;
  }
  return e.index;
}

// ---- TallyScanner ----------------------------------------------------------

void TallyScanner::CodePoints::decode(std::string_view bytes) {
  if (bytes.size() > kTallyTextMaxBytes) bytes = {};
  std::size_t n = text_decode_utf8(bytes.data(), bytes.size(), data_.get(), capacity_);
  // The first pass doubles as the measurement: a count above the capacity means the buffer was too
  // small, so it is replaced and the text decoded again. Old contents need no copy, and the buffer
  // is kept for later exercises.
  if (n > capacity_) {
    std::size_t cap = capacity_ == 0 ? GrowArray<std::uint32_t>::kFirstCapacity : capacity_;
    while (cap < n) cap *= 2;
    data_ = std::make_unique_for_overwrite<std::uint32_t[]>(cap);
    capacity_ = cap;
    n = text_decode_utf8(bytes.data(), bytes.size(), data_.get(), capacity_);
  }
  length_ = static_cast<std::int64_t>(n);
}

void TallyScanner::begin_session(std::int64_t session_id, bool free_judge,
                                 SessionTally* tally) noexcept {
  tally_ = tally;
  session_id_ = session_id;
  free_judge_ = free_judge;
  // Makes begins_exercise true for the next event even if its sequence number equals the last one
  // of the session before.
  in_exercise_ = false;
}

void TallyScanner::begin_exercise(std::uint32_t problem_seq, std::uint64_t exercise_id,
                                  std::string_view text, std::string_view reading) {
  text_.decode(text);
  has_reading_ = !reading.empty();
  // Without a reading the old one stays in the buffer; has_reading_ keeps unit_at from using it.
  if (has_reading_) reading_.decode(reading);
  // Needs the tally and session id set by begin_session.
  exercise_index_ = tally_->exercise(exercise_id, session_id_, problem_seq);
  ++tally_->exercise_at(exercise_index_).seen;
  in_exercise_ = true;
  problem_seq_ = problem_seq;
  pending_errors_ = 0;
  has_previous_ = false;
  previous_typed_correct_ = false;
  // Forgets the cached kana unit; the new exercise may start at the position where the last one
  // ended, and would otherwise be counted under the old unit.
  in_unit_ = false;
}

void TallyScanner::feed(const TallyEvent& e) {
  if (e.kind == kTallyKindBackspace) {
    // Erasing a wrong character takes it off the count that blocks counting;
    // erasing a right one changes nothing.
    if (free_judge_ && pending_errors_ > 0 && e.actual != e.expected) --pending_errors_;
    // The keystroke after an erase is therefore never timed.
    previous_typed_correct_ = false;
  } else {
    typed(e);
    previous_typed_correct_ = e.correct != 0;
  }
  has_previous_ = true;
  // Stored after typed() has run, which still needs the time of the keystroke before.
  previous_t_ms_ = e.t_ms;
}

void TallyScanner::typed(const TallyEvent& e) {
  // The wrong keystroke itself is counted, and only then blocks those after it until it is erased.
  // Outside free judging pending_errors_ stays 0, so each wrong try counts.
  if (pending_errors_ == 0 && e.expected != 0) {
    // The order check comes before the subtraction, which is unsigned and would wrap if the clock
    // ran backwards. A gap of 2999 ms is timed, one of 3000 is not.
    const bool timed = e.correct && has_previous_ && previous_typed_correct_ &&
                       e.t_ms >= previous_t_ms_ && e.t_ms - previous_t_ms_ < kTallyIdleLimitMs;
    TallyExercise& ex = tally_->exercise_at(exercise_index_);
    if (e.kind == kTallyKindKey) {
      count_key(e, ex, timed);
    } else {
      count_char(e, ex, timed);
    }
    if (e.correct) return;  // also leaves pending_errors_ at 0
  }
  if (free_judge_ && !e.correct) ++pending_errors_;
}

void TallyScanner::count_char(const TallyEvent& e, TallyExercise& ex, bool timed) {
  TallyItem& ch = tally_->chars.item(e.expected);
  ++ch.tries;
  ++ex.tries;
  if (timed) {
    ++ch.timed;
    ch.time_ms += e.t_ms - previous_t_ms_;
  }
  if (e.correct) return;
  ++ch.errors;
  ++ex.errors;
  const std::int64_t pos = e.pos;
  const std::uint32_t previous = pos >= 1 ? text_.at(pos - 1) : 0;
  // At the last character pos + 1 lies outside the text and at() yields 0, so no skip can be found
  // there.
  const std::uint32_t next = pos < text_.length() ? text_.at(pos + 1) : 0;
  ++tally_->pattern_counts[error_pattern_classify(e.expected, e.actual, previous, next)];
  tally_->chars.add_confusion(e.expected, e.actual, 1);
}

std::uint32_t tally_credited_key(const TallyEvent& e) noexcept {
  if (!e.correct || e.actual == 0) return e.expected;
  return kana_fold(e.actual);
}

// One keystroke is counted twice over, for the key and for the kana unit it helps to spell, but
// only once for the exercise.
void TallyScanner::count_key(const TallyEvent& e, TallyExercise& ex, bool timed) {
  const std::uint32_t gap = timed ? e.t_ms - previous_t_ms_ : 0;
  TallyItem& key = tally_->keys.item(tally_credited_key(e));
  ++key.tries;
  ++ex.tries;
  if (timed) ++key.timed, key.time_ms += gap;
  if (!e.correct) {
    ++key.errors;
    ++ex.errors;
    // For a wrong key the credited key is the expected one, so the confusion belongs to the same
    // key as the error above.
    tally_->keys.add_confusion(e.expected, e.actual, 1);
  }

  // A kana can take several keys at one position; the unit and its typed keys are kept until the
  // position changes.
  if (!in_unit_ || e.pos != unit_pos_) {
    in_unit_ = true;
    unit_pos_ = e.pos;
    unit_ = unit_at(e.pos);
    unit_typed_ = 0;
  }
  if (unit_ == 0) return;  // a position outside the judged string
  // The run includes this key, but is stored only when the key is right. After a right s, a wrong
  // x records the confusion sx, and a following h still makes sh.
  const PackedRun typed = run_push(unit_typed_, e.actual);
  TallyItem& unit = tally_->units.item(unit_);
  ++unit.tries;
  if (timed) ++unit.timed, unit.time_ms += gap;
  if (e.correct) {
    unit_typed_ = typed;
    return;
  }
  ++unit.errors;
  tally_->units.add_confusion(unit_, typed, 1);
}

// Packs from the top: しゃ becomes 0x3057 in bits 42 to 62 and 0x3083 in bits 21 to 41, with the low
// place zero. A small kana at pos itself starts a unit of its own.
PackedRun TallyScanner::unit_at(std::uint32_t pos) {
  const CodePoints& judged = has_reading_ ? reading_ : text_;
  const std::uint32_t first = judged.at(pos);
  if (first == 0) return 0;
  PackedRun run = static_cast<PackedRun>(first & kRunMask) << (kRunBits * (kPackedRunLength - 1));
  for (int i = 1; i < kPackedRunLength; ++i) {
    const std::uint32_t c = judged.at(static_cast<std::int64_t>(pos) + i);
    // Past the end at() gives 0, which joins nothing, so this also stops at the end of the string.
    if (!joins_previous(c)) break;
    run |= static_cast<PackedRun>(c & kRunMask) << (kRunBits * (kPackedRunLength - 1 - i));
  }
  return run;
}

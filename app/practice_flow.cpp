// One practice run: Start in the four modes, the order of exercises and the
// weighted draws, typed text and backspaces fed to the session, the review
// list and the practice tick.
#include "app/practice_flow.h"

#include <new>

#include "analysis/weak_analysis.h"
#include "analysis/weak_weights.h"
#include "app/guide_text.h"
#include "app/practice_flow_internal.h"
#include "core/reading_align.h"
#include "core/text.h"
#include "guide/guide_plan.h"

namespace {

double random_fraction(const FlowRandom& random) {
  // Scales 30 random bits by 2^30, which gives a value from 0 up to but not including 1: the
  // largest is 1073741823 / 1073741824. The mask holds that bound even if the source returns more
  // than 15 bits.
  return static_cast<double>(random_30(random) & 0x3FFFFFFFu) * (1.0 / 1073741824.0);
}

// Keeps the exercise for the review list, each text once. Text and note are copied because the
// exercise set is freed at the end of the run while the list stays.
void add_to_review(PracticeFlow& flow, const Exercise& ex, FlowView& view) {
  ReviewList& review = flow.review;
  for (const std::string& text : review.review_texts)
    if (text == ex.text) return;
  try {
    review.review_texts.emplace_back(ex.text);
    try {
      review.review_notes.emplace_back(ex.note);
    } catch (const std::bad_alloc&) {
      // Texts and notes are parallel lists, index for index; a text whose note found no memory is
      // taken out again.
      review.review_texts.pop_back();
      return;
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  review.review_count = static_cast<std::uint32_t>(review.review_texts.size());
  view.review_changed = true;
  view.review_enabled = true;
}

void add_current_exercise(PracticeRun& run) {
  run.last_input_wrong = 0;
  run.shown_wrong = 0;
  run.run_reading.clear();
  run.run_reading_ends.clear();
  if (run.run_current >= run.run_set.count) return;
  const Exercise& ex = run.run_set.items[run.run_current];
  if (run.run_input_method != InputMethodText && ex.reading) {
    try {
      run.run_reading = text_code_points(ex.reading);
      (void)reading_align(std::span(ex.code_points, ex.length), run.run_reading,
                          run.run_reading_ends);
    } catch (const std::bad_alloc&) {
      run.run_reading_ends.clear();  // the text line is then left unmarked
    }
  }
  (void)practice_session_add_exercise_with_reading(
      run.run_session.get(), ex.code_points, ex.length,
      run.run_reading.empty() ? nullptr : run.run_reading.data(),
      static_cast<std::uint32_t>(run.run_reading.size()));
}

// A weighted draw in weak-spots mode, not the same as `previous` twice in a
// row where the set allows.
std::uint32_t draw_weighted(PracticeFlow& flow, std::uint32_t previous) {
  PracticeRun& run = flow.run;
  std::uint32_t pick = 0;
  for (std::uint32_t draws = 0; draws < kWeakRepeatAvoidDraws; ++draws) {
    pick = weak_weighted_pick(run.run_weights, random_fraction(flow.random));
    if (pick != previous || run.run_order.size() <= 1) break;
  }
  return pick;
}

// Makes what the panel shows after the current exercise: the weighted draws
// up to kComingShown ahead, or, when the shuffled order ends within that
// many, the next round's order (shuffled now instead of at its start).
// Nothing is made when memory runs out: the panel then shows fewer.
void prepare_coming(PracticeFlow& flow) {
  PracticeRun& run = flow.run;
  if (run.run_guided) return;
  try {
    if (run.has_run_weights) {
      while (run.run_coming.size() < kComingShown) {
        const std::uint32_t previous =
            run.run_coming.empty() ? run.run_current : run.run_coming.back();
        run.run_coming.push_back(draw_weighted(flow, previous));
      }
      return;
    }
    if (run.run_next_order.empty() && run.run_order_pos + kComingShown >= run.run_order.size()) {
      run.run_next_order = run.run_order;
      shuffle_order(run.run_next_order, flow.random);
    }
  } catch (const std::bad_alloc&) {
  }
}

// Picks and adds the exercise after the one just completed.
void next_exercise(PracticeFlow& flow, FlowView& view) {
  PracticeRun& run = flow.run;
  if (const Exercise* done = practice_current_exercise(flow); done && done->note) {
    add_to_review(flow, *done, view);
    flow_show_previous(flow, *done, view);
  }
  if (run.run_guided && run.run_order_pos + 1 >= run.run_order.size()) {
    // The lesson is typed: it ends here, as a time limit would end it.
    view.timer_off = true;
    view.finish = true;
    return;
  }
  if (run.has_run_weights) {
    if (run.run_coming.empty()) {
      run.run_current = draw_weighted(flow, run.run_current);
    } else {
      run.run_current = run.run_coming.front();
      run.run_coming.erase(run.run_coming.begin());
    }
  } else {
    ++run.run_order_pos;
    if (run.run_order_pos >= run.run_order.size()) {
      // The next round, in the order the panel has shown coming.
      if (run.run_next_order.size() == run.run_order.size()) {
        run.run_order.swap(run.run_next_order);
      } else {
        shuffle_order(run.run_order, flow.random);
      }
      run.run_next_order.clear();
      run.run_order_pos = 0;
    }
    run.run_current = run.run_order[run.run_order_pos];
  }
  prepare_coming(flow);
  add_current_exercise(run);
  if (const Exercise* ex = practice_current_exercise(flow))
    view.log.push_back(text_format("次の問題 「%s」", ex->text));
}

// A character as the notice names it: the space bar by its name.
void append_character(std::string& out, std::uint32_t cp) {
  if (cp == U' ') {
    out += message_text(MsgSpace);
    return;
  }
  char bytes[4];
  out.append(bytes, text_encode_code_point(cp, bytes));
}

// Joins the characters with spaces. A space that is itself in the list is written by its name, so
// it does not vanish among the separators.
std::string character_list(const std::uint32_t* cps, std::uint32_t count) {
  std::string list;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i) list += ' ';
    append_character(list, cps[i]);
  }
  return list;
}

// The start notice: what the weights favour. Weak characters alone keep the
// notice's first wording; slow keys, confusions and weak kana add their parts.
std::string weak_notice(const WeakAnalysis& analysis) {
  const int days = static_cast<int>(kWeakPracticeDays);
  const WeakNoticeTargets targets = weak_notice_targets(&analysis);
  std::string weak = character_list(targets.weak.code_points, targets.weak.count);
  for (std::uint32_t i = 0; i < targets.kana_count; ++i) {
    if (!weak.empty()) weak += ' ';
    weak += targets.kana[i];
  }
  if (targets.slow_count == 0 && targets.pair_count == 0) {
    if (weak.empty()) return message_format(MsgWeakNoData, days);
    return message_format(MsgWeakChars, days, weak.c_str());
  }
  std::string parts;
  const auto add_part = [&parts](const std::string& part) {
    if (!parts.empty()) parts += message_text(MsgWeakPartJoin);
    parts += part;
  };
  if (!weak.empty()) add_part(message_format(MsgWeakPartChars, weak.c_str()));
  if (targets.slow_count)
    add_part(
        message_format(MsgWeakPartSlow, character_list(targets.slow, targets.slow_count).c_str()));
  if (targets.pair_count) {
    std::string pairs;
    for (std::uint32_t i = 0; i < targets.pair_count; ++i) {
      if (i) pairs += ' ';
      append_character(pairs, targets.pairs[i].expected);
      pairs += "\u2192";
      append_character(pairs, targets.pairs[i].typed_as);
    }
    add_part(message_format(MsgWeakPartPairs, pairs.c_str()));
  }
  return message_format(MsgWeakTargets, days, parts.c_str());
}

// Weights and the first draw of weak-spots mode; false without memory for
// the weights (the run then goes in shuffled order with no notice).
bool weigh_exercises(PracticeFlow& flow, const WeakAnalysis* weak, std::string& notice) {
  PracticeRun& run = flow.run;
  try {
    // Starting at 1.0 for each exercise gives an even draw where the analysis has nothing to add.
    run.run_weights.assign(run.run_set.count, 1.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const WeakAnalysis none{};
  const WeakAnalysis& analysis = weak ? *weak : none;
  weak_exercise_weights(&analysis, &run.run_set, run.run_weights);
  // Done after the weights are computed, so that an exercise without keys ends at 0. begin_run has
  // already made sure that at least one exercise is typeable.
  for (std::uint32_t i = 0; i < run.run_set.count; ++i)
    if (!exercise_typeable(run.run_set.items[i], run.run_input_method)) run.run_weights[i] = 0.0;
  notice = weak_notice(analysis);
  run.has_run_weights = 1;
  // Replaces the first exercise of the shuffled order, which begin_run had put in run_current.
  run.run_current = weak_weighted_pick(run.run_weights, random_fraction(flow.random));
  return true;
}

InputMethod run_input_method_of(const FlowStart& start) {
  return start.guide ? guide_input_method(start.guide->state.input) : start.input_method;
}

// The run's session for the mode; false without memory.
bool create_session(PracticeRun& run, const FlowStart& start) {
  run.run_session.reset(practice_session_create(start.judge));
  if (!run.run_session) return false;
  // Idle time never lowers the speed, in any mode.
  (void)practice_session_set_idle_limit(run.run_session.get(), kIdleLimitMs);
  (void)practice_session_set_input_method(run.run_session.get(), run.run_input_method);
  if (start.mode == PracticeModeTimed) {
    (void)practice_session_set_time_limit(run.run_session.get(), kTimedTestMs);
  } else if (start.has_notes) {
    (void)practice_session_set_pause_between(run.run_session.get(), 1);
  }
  return true;
}

// The exercises of the run: the guided lesson's, or the category's file.
Status load_exercises(PracticeRun& run, const FlowStart& start) {
  if (start.guide == nullptr) return exercise_set_load(&run.run_set, start.path);
  const std::string& file = start.guide->exercise_file;
  return exercise_set_parse(&run.run_set, file.data(), file.size());
}

bool begin_run(PracticeFlow& flow, const FlowStart& start, FlowView& view) {
  PracticeRun& run = flow.run;
  const Status load = load_exercises(run, start);
  // Lines too long to be exercises are left out, and the learner told so.
  const std::string left_out =
      run.run_set.long_lines
          ? message_format(MsgLongLinesLeftOut, run.run_set.long_lines, kExerciseMaxCodePoints)
          : std::string();
  if (load != StatusOk) {
    exercise_set_free(&run.run_set);
    view.result = message_format(MsgLoadFailed, status_text(load));
    if (!left_out.empty()) view.result += "\n" + left_out;
    view.result_changed = true;
    return false;
  }
  run.run_set_loaded = 1;
  run.run_category = start.category;
  run.run_started_unix = start.started_unix;
  // A guided lesson is recorded under its input's set and input method.
  run.run_set_id = start.guide    ? guide_set_id(start.guide->state.input)
                   : start.set_id ? start.set_id
                                  : "";
  run.run_genre = start.genre ? start.genre : "";
  run.run_ascii_only = exercise_set_ascii_only(run.run_set);

  run.run_input_method = run_input_method_of(start);
  // Key input offers only the exercises whose every character has keys.
  const std::uint32_t count = run.run_set.count;
  run.run_order.clear();
  for (std::uint32_t i = 0; i < count; ++i)
    if (exercise_typeable(run.run_set.items[i], run.run_input_method)) run.run_order.push_back(i);
  if (run.run_order.empty()) {
    view.result = message_text(MsgNoTypeable);
    view.result_changed = true;
    return false;
  }
  run.run_guided = start.guide != nullptr;
  run.run_set_version = run.run_set.file_hash;
  std::string notice;
  if (run.run_guided) {
    // A lesson is typed in the order it was made, once.
    run.run_set_version = start.guide->set_version;
    run.run_guide = start.guide->state;
    notice = guide_lesson_notice(*start.guide);
  } else {
    shuffle_order(run.run_order, flow.random);
  }
  run.run_order_pos = 0;
  run.run_current = run.run_order[0];

  if (start.mode == PracticeModeWeak) (void)weigh_exercises(flow, start.weak, notice);
  run.run_coming.clear();
  run.run_next_order.clear();
  prepare_coming(flow);
  if (!create_session(run, start)) return false;
  view.log.push_back(text_format("開始 ジャンル=%s 方式=%d 判定=%d 説明=%d", run.run_set_id.c_str(),
                                 static_cast<int>(start.mode), static_cast<int>(start.judge),
                                 start.has_notes));

  add_current_exercise(run);
  flow_previous_empty(view.previous);
  view.previous_changed = true;
  clear_review_list(flow, view);
  if (!left_out.empty()) notice += (notice.empty() ? "" : "\n") + left_out;
  view.result = std::move(notice);
  view.result_changed = true;
  view.controls_changed = true;
  view.practising = true;
  refresh_exercise_panel(flow, view);
  refresh_input_box(flow, view);
  refresh_status_line(flow, start.now, view);
  view.focus_input = true;
  view.timer_on = true;
  return true;
}

}  // namespace

// Joins two 15-bit draws into one number below 2^30: 1 and 5 give 32768 + 5 = 32773. Without a
// source the result is 0, so the order and the draws become predictable but stay valid.
std::uint32_t random_30(const FlowRandom& random) noexcept {
  if (!random.next15) return 0;
  const std::uint32_t r1 = random.next15(random.context);
  const std::uint32_t r2 = random.next15(random.context);
  return (r1 << 15) ^ r2;
}

// Fisher-Yates shuffle from the end: the last open place is swapped with a random one at or before
// it. If each draw is 0, the order 0 1 2 becomes 2 1 0 and then 1 2 0. An empty or single-item
// order is left alone, so the modulus is never below 2.
void shuffle_order(std::vector<std::uint32_t>& order, const FlowRandom& random) noexcept {
  for (std::size_t n = order.size(); n >= 2; --n) {
    const std::size_t j = random_30(random) % static_cast<std::uint32_t>(n);
    std::swap(order[n - 1], order[j]);
  }
}

PracticeFlow::~PracticeFlow() {
  // The exercise set is released through exercise_set_free, so a flow destroyed in the middle of a
  // run has to end it here.
  end_practice_run(*this);
}

SpeedUnit practice_speed_unit(const PracticeRun& run) noexcept {
  // Key input is measured in keys whatever the text is; only committed text tells words from
  // characters.
  if (run.run_input_method != InputMethodText) return SpeedKeys;
  return run.run_ascii_only ? SpeedWords : SpeedCharacters;
}

bool practice_in_progress(const PracticeFlow& flow) noexcept {
  // The session is the one sign of a run. Moving it out, as practice_finish_view does for a run
  // that is kept, already makes this false.
  return flow.run.run_session != nullptr;
}

// The pointer leads into the loaded set and is valid only until end_practice_run frees it. Null
// when there is no session, no loaded set or the index is out of range.
const Exercise* practice_current_exercise(const PracticeFlow& flow) noexcept {
  const PracticeRun& run = flow.run;
  if (!run.run_session || !run.run_set_loaded || run.run_current >= run.run_set.count)
    return nullptr;
  return &run.run_set.items[run.run_current];
}

const Exercise* practice_coming_exercise(const PracticeFlow& flow, std::uint32_t k) noexcept {
  const PracticeRun& run = flow.run;
  if (!practice_current_exercise(flow)) return nullptr;
  std::uint32_t index = 0;
  if (run.has_run_weights) {
    if (k >= run.run_coming.size()) return nullptr;
    index = run.run_coming[k];
  } else {
    // The rest of the order, then (not in a guided lesson, which ends) the
    // next round's.
    std::size_t at = static_cast<std::size_t>(run.run_order_pos) + 1 + k;
    if (at < run.run_order.size()) {
      index = run.run_order[at];
    } else {
      at -= run.run_order.size();
      if (run.run_guided || at >= run.run_next_order.size()) return nullptr;
      index = run.run_next_order[at];
    }
  }
  return index < run.run_set.count ? &run.run_set.items[index] : nullptr;
}

void end_practice_run(PracticeFlow& flow) noexcept {
  PracticeRun& run = flow.run;
  run.run_session.reset();
  exercise_set_free(&run.run_set);
  run.run_set_loaded = 0;
  run.run_order.clear();
  run.run_order.shrink_to_fit();
  run.run_weights.clear();
  run.run_weights.shrink_to_fit();
  run.has_run_weights = 0;
  run.run_coming.clear();
  run.run_next_order.clear();
  run.run_guided = false;
}

void clear_review_list(PracticeFlow& flow, FlowView& view) noexcept {
  flow.review.review_texts.clear();
  flow.review.review_notes.clear();
  flow.review.review_count = 0;
  flow.replay = PracticeReplay{};
  view.review_changed = true;
  view.review_enabled = false;
}

void begin_practice_run(PracticeFlow& flow, const FlowStart& start, FlowView& view) noexcept {
  if (!start.path && !start.guide) return;
  end_practice_run(flow);
  try {
    if (!begin_run(flow, start, view)) end_practice_run(flow);
  } catch (const std::bad_alloc&) {
    end_practice_run(flow);
  }
}

namespace {

// Why keep-errors judging refuses a key: the wrong part stands at its limit,
// or the exercise is full.
enum class Refusal { None, AtLimit, Full };

Refusal refuses_more(const PracticeFlow& flow) {
  const PracticeSession* session = flow.run.run_session.get();
  const Exercise* ex = practice_current_exercise(flow);
  if (!ex || practice_session_judge_mode(session) != JudgeFree) return Refusal::None;
  if (flow.run.run_input_method != InputMethodText) {
    PracticeGuide guide{};
    practice_session_guide(session, &guide);
    std::uint32_t wrong_keys = 0;  // code points: count the UTF-8 lead bytes
    for (const char c : guide.wrong) wrong_keys += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return wrong_keys >= kFreeErrorsStanding ? Refusal::AtLimit : Refusal::None;
  }
  std::uint32_t typed = 0;
  (void)practice_session_typed(session, &typed);
  const std::uint32_t prefix = practice_session_correct_prefix(session);
  if (typed - prefix >= kFreeErrorsStanding) return Refusal::AtLimit;
  return typed >= ex->length ? Refusal::Full : Refusal::None;
}

// Romaji spells kana in lower case: Shift or Caps Lock must not make a right
// key wrong, except where the exercise itself holds a Latin letter.
std::uint32_t key_for_romaji(const PracticeSession* session, std::uint32_t key) {
  if (practice_session_input_method(session) != InputMethodRomaji || key < 'A' || key > 'Z')
    return key;
  std::uint32_t count = 0;
  const std::uint32_t* judged = practice_session_judged(session, &count);
  const std::uint32_t at = practice_session_correct_prefix(session);
  // Behind the last judged character there is nothing to compare, and 0 lets the key be lowered
  // like any other.
  const std::uint32_t next = at < count ? judged[at] : 0;
  // The last two ranges are the full-width Latin letters, which need their case kept as well.
  const bool latin = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
                     (next >= 0xFF21 && next <= 0xFF3A) || (next >= 0xFF41 && next <= 0xFF5A);
  return latin ? key : key - 'A' + 'a';
}

// The character of the latest keystroke, when it was a wrong one.
std::uint32_t last_wrong_character(const PracticeSession* session) {
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(session, &count);
  // An empty log or a right last keystroke gives 0, which means no wrong key to show.
  if (count == 0 || events[count - 1].correct) return 0;
  return events[count - 1].actual;
}

}  // namespace

namespace {

// One keystroke of either kind, fed by `feed` (a text run or a key): the
// refusal of keep-errors judging, the time limit, the wrong-key display, the
// log line, the next exercise and the panels. `wrong_key` is the key to show
// when it was wrong (0: take the character from the log).
template <typename Feed>
void judge_keystroke(PracticeFlow& flow, std::uint64_t now, FlowView& view, const char* log_name,
                     std::uint32_t wrong_key, Feed feed) noexcept {
  PracticeSession* session = flow.run.run_session.get();
  if (const Refusal refusal = refuses_more(flow); refusal != Refusal::None) {
    view.error_beep = true;
    refresh_key_hint(flow, view);
    if (refusal == Refusal::AtLimit) view.hint_message = MsgKeepErrorsLimit;
    return;
  }
  SessionResult before{};
  practice_session_result(session, &before);
  const Status s = feed(session);
  if (s == StatusInvalidState && practice_session_is_time_up(session, now)) {
    view.timer_off = true;
    view.finish = true;
    return;
  }
  SessionResult after{};
  practice_session_result(session, &after);
  const bool wrong = after.misses > before.misses;
  flow.run.last_input_wrong = wrong;
  view.error_beep = wrong;
  flow.run.shown_wrong = 0;
  if (wrong && practice_session_judge_mode(session) == JudgeStrict)
    flow.run.shown_wrong = wrong_key ? wrong_key : last_wrong_character(session);
  try {
    view.log.push_back(text_format("  %s st=%d 完了=%d 誤入力=%u 経過=%u", log_name,
                                   static_cast<int>(s),
                                   practice_session_is_exercise_complete(session), after.misses,
                                   practice_session_elapsed(session, now)));
    if (practice_session_is_exercise_complete(session)) next_exercise(flow, view);
    refresh_exercise_panel(flow, view);
    refresh_input_box(flow, view);
    // The status line follows at the next tick: its live figures would
    // otherwise repaint it at every key.
  } catch (const std::bad_alloc&) {
    // The screen catches up with the session at the next keystroke.
  }
}

}  // namespace

void practice_on_text(PracticeFlow& flow, std::string_view utf8, std::uint64_t now,
                      FlowView& view) noexcept {
  if (!practice_in_progress(flow)) return;
  // A text run can hold several characters, so there is no single key to pass; the wrong character
  // is taken from the session's events.
  judge_keystroke(flow, now, view, "入力", 0, [&](PracticeSession* session) {
    return practice_session_feed_utf8(session, utf8.data(), utf8.size(), now);
  });
}

void practice_on_key(PracticeFlow& flow, std::uint32_t key, std::uint64_t now,
                     FlowView& view) noexcept {
  if (!practice_in_progress(flow) || flow.run.run_input_method == InputMethodText) return;
  // Lowered before judging, so the session and the wrong-key display both get the same key.
  key = key_for_romaji(flow.run.run_session.get(), key);
  judge_keystroke(flow, now, view, "キー", key, [&](PracticeSession* session) {
    return practice_session_feed_key(session, key, now);
  });
}

// Committed text can hold any exercise. For key input the reading decides when there is one,
// because the text itself may contain characters that no key types.
bool exercise_typeable(const Exercise& exercise, InputMethod method) noexcept {
  if (method == InputMethodText) return true;
  if (!exercise.reading)
    return input_method_can_type(method, exercise.code_points, exercise.length);
  try {
    const std::vector<std::uint32_t> reading = text_code_points(exercise.reading);
    return input_method_can_type(method, reading.data(),
                                 static_cast<std::uint32_t>(reading.size()));
  } catch (const std::bad_alloc&) {
    // Without memory for the reading the exercise counts as not typeable and is left out of the
    // run.
    return false;
  }
}

void practice_on_backspace(PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept {
  if (!practice_in_progress(flow)) return;
  PracticeSession* session = flow.run.run_session.get();
  (void)practice_session_backspace(session, now);
  flow.run.last_input_wrong = 0;
  flow.run.shown_wrong = 0;
  try {
    view.log.push_back(text_format("  Backspace 経過=%u", practice_session_elapsed(session, now)));
    refresh_exercise_panel(flow, view);
    refresh_input_box(flow, view);
  } catch (const std::bad_alloc&) {
  }
}

void practice_tick(PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept {
  if (!practice_in_progress(flow)) return;
  const PracticeSession* session = flow.run.run_session.get();
  const bool idle_end = practice_session_time_limit(session) != 0 &&
                        practice_session_idle_ms(session, now) >= kTimedIdleEndMs;
  if (practice_session_is_time_up(session, now) || idle_end) {
    view.timer_off = true;
    view.finish = true;
    view.finish_idle = idle_end && !practice_session_is_time_up(session, now);
    return;
  }
  const int held = practice_session_is_paused(session, now);
  try {
    if (held != flow.last_logged_pause) {
      view.log.push_back(
          text_format("  計測停止=%d 経過=%u", held, practice_session_elapsed(session, now)));
      flow.last_logged_pause = held;
    }
  } catch (const std::bad_alloc&) {
  }
  refresh_status_line(flow, now, view);
}

void practice_pause(PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept {
  if (!practice_in_progress(flow)) return;
  PracticeSession* session = flow.run.run_session.get();
  if (practice_session_pause(session, now) == StatusInvalidState &&
      practice_session_is_time_up(session, now)) {
    view.timer_off = true;
    view.finish = true;
    return;
  }
  try {
    view.log.push_back(text_format("  一時停止 経過=%u", practice_session_elapsed(session, now)));
  } catch (const std::bad_alloc&) {
  }
  refresh_status_line(flow, now, view);
}

bool practice_is_paused_by_learner(const PracticeFlow& flow, std::uint64_t now) noexcept {
  return practice_in_progress(flow) &&
         (practice_session_pause_state(flow.run.run_session.get(), now) == PauseExplicit ||
          practice_timed_test_waits(flow, now));
}

bool practice_timed_test_waits(const PracticeFlow& flow, std::uint64_t now) noexcept {
  if (!practice_in_progress(flow)) return false;
  const PracticeSession* session = flow.run.run_session.get();
  const PracticePause pause = practice_session_pause_state(session, now);
  return practice_session_time_limit(session) != 0 &&
         (pause == PauseIdle || pause == PauseExplicit);
}

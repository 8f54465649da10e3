// The practice flow of the main window as a portable model: one run at a
// time (its exercises, their order or weights, the session, the review list)
// and, for each event, a plain description of what the window must show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/flow_view.h"
#include "app/results_summary.h"
#include "core/exercise_set.h"
#include "core/practice_replay.h"
#include "core/practice_session.h"
#include "guide/guide_state.h"
#include "messages/messages.h"

struct GuidePlan;
struct WeakAnalysis;

// Practice mode: the index of the mode list.
enum PracticeMode : int {
  PracticeModeFree = 0,
  PracticeModeTimed = 1,  // the one-minute test
  PracticeModeWeak = 2,
  PracticeModeGuided = 3,  // a lesson the guide generated, its exercises in order
};

inline constexpr std::uint32_t kTimedTestMs = 60000;
// A timed test ends by itself once the learner has typed nothing for this
// long, with the time typed so far: ten times the clock's idle cap, long
// enough to read the status line, find the home keys and go on, short
// enough that a learner who waits for the result gets it within the
// half-minute.
inline constexpr std::uint32_t kTimedIdleEndMs = 30000;
// With keep-errors judging, at most this many characters (in romaji and kana
// input: keys) may stand past the part typed right, the first wrong one
// among them, and never more than the exercise holds: further keys are
// refused, not judged, and the hint says so (MsgKeepErrorsLimit, which
// writes the number out), so one slip cannot turn every later key into an
// error.
inline constexpr std::uint32_t kFreeErrorsStanding = 5;

// 15-bit pseudo-random values, as the C runtime's rand() gives them; the
// shell passes rand(), tests a fixed sequence.
struct FlowRandom {
  std::uint32_t (*next15)(void* context) = nullptr;
  void* context = nullptr;
};

// ((r1 << 15) ^ r2) of two successive values.
std::uint32_t random_30(const FlowRandom& random) noexcept;
// Fisher-Yates over the whole array with random_30.
void shuffle_order(std::vector<std::uint32_t>& order, const FlowRandom& random) noexcept;
// One practice run; while idle `run_session` is empty and the arrays are
// freed, `run_category` and `run_started_unix` keep the latest run's values.
struct PracticeRun {
  ExerciseSet run_set;
  int run_set_loaded = 0;
  PracticeSessionPtr run_session;  // none while idle
  std::vector<std::uint32_t> run_order;
  std::uint32_t run_order_pos = 0;
  std::vector<double> run_weights;  // weak-spots mode only
  int has_run_weights = 0;
  std::uint32_t run_current = 0;
  // What the panel shows after the current exercise: in weak-spots mode the
  // next draws, made ahead; in free practice the rest of the shuffled order
  // and, near its end, the next round's order, shuffled early for it.
  std::vector<std::uint32_t> run_coming;
  std::vector<std::uint32_t> run_next_order;
  int last_input_wrong = 0;
  std::uint32_t shown_wrong =
      0;  // JudgeStrict: the wrong character just typed, shown until the next key
  int run_ascii_only = 0;
  int run_category = 0;
  std::int64_t run_started_unix = 0;
  std::string run_set_id;  // of the run's category, for recording
  std::string run_genre;
  InputMethod run_input_method = InputMethodText;
  std::vector<std::uint32_t> run_reading;  // the current exercise's reading, decoded
  ExerciseHash run_set_version = 0;        // recorded as the session's set_version
  // Guided mode: the lesson ends after its last exercise; the guide's state
  // it was made for stays for the report at its end.
  bool run_guided = false;
  GuideState run_guide;
  // For each character of the current exercise, the kana of its reading
  // typed once it is typed (core/reading_align.h); empty without a reading.
  std::vector<std::uint32_t> run_reading_ends;
};

// The exercises with notes completed in the current (or latest) run.
struct ReviewList {
  std::vector<std::string> review_texts;
  std::vector<std::string> review_notes;
  std::uint32_t review_count = 0;
};

struct PracticeFlow {
  PracticeRun run;
  ReviewList review;
  PracticeReplay replay;  // of the latest finished run, for the session review
  FlowRandom random;
  int last_logged_pause = -1;
  PracticeFlow() = default;
  PracticeFlow(const PracticeFlow&) = delete;
  PracticeFlow& operator=(const PracticeFlow&) = delete;
  ~PracticeFlow();
};

// What Start needs to know of the chosen category and settings.
struct FlowStart {
  const char* path = nullptr;  // UTF-8 path of the category's file
  const char* set_id = "";
  const char* genre = "";  // the category's label
  int category = 0;        // its catalogue index
  int has_notes = 0;       // some exercise of the file has a note
  PracticeMode mode = PracticeModeFree;
  JudgeMode judge = JudgeStrict;
  // Weak-spots mode: the analysis of the category's last 30 days, null
  // without a history (every weight is then 1 and MsgWeakNoData is the notice).
  const WeakAnalysis* weak = nullptr;
  std::int64_t started_unix = 0;
  std::uint64_t now = 0;  // clock value of the Start command
  // Text (committed characters, the system input method) or one key at a
  // time in romaji or kana; key input takes only the exercises it can type.
  InputMethod input_method = InputMethodText;
  // Guided mode: the lesson (its exercises instead of the file at `path`,
  // recorded with its set version under its input's set id and input
  // method, whatever `set_id` and `input_method` say) and the state it was
  // made for.
  const GuidePlan* guide = nullptr;
};

bool practice_in_progress(const PracticeFlow& flow) noexcept;

// How a run's speed is shown besides chars/min (results_summary.h).
SpeedUnit practice_speed_unit(const PracticeRun& run) noexcept;

// Begins a run (ending any run before it). A file that cannot be loaded puts
// MsgLoadFailed into the result and begins nothing; without memory the run
// silently does not begin.
void begin_practice_run(PracticeFlow& flow, const FlowStart& start, FlowView& view) noexcept;

// A committed text and a Backspace from the input box; ignored while idle.
void practice_on_text(PracticeFlow& flow, std::string_view utf8, std::uint64_t now,
                      FlowView& view) noexcept;
void practice_on_backspace(PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept;
// One key of romaji or kana input: its character (ASCII in romaji, the kana
// of the key in kana input); ignored while idle or for text input.
void practice_on_key(PracticeFlow& flow, std::uint32_t key, std::uint64_t now,
                     FlowView& view) noexcept;

// True when `exercise` can be typed with `method` (every exercise can with
// text input; key input needs every character of its reading, or of its text
// when it has none, to have keys).
bool exercise_typeable(const Exercise& exercise, InputMethod method) noexcept;

// The practice tick: time-limit check, pause logging and the status line.
void practice_tick(PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept;

// The status line of a run at `now` (the state of a run in progress); with
// `figures`, the live speed and accuracy once there is a second of typing.
std::string practice_status_line(const PracticeFlow& flow, std::uint64_t now,
                                 bool figures = true) noexcept;

// The next-key light and hint for the run in progress (after a layout change).
void refresh_key_hint(const PracticeFlow& flow, FlowView& view) noexcept;

// Esc during a run: holds the clock until the next keystroke.
void practice_pause(PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept;
// True while Esc ends the run: the learner's pause holds the clock (a second
// Esc), or a timed test waits for a learner who stopped typing (its status
// line says Esc ends it).
bool practice_is_paused_by_learner(const PracticeFlow& flow, std::uint64_t now) noexcept;

// True while the run is a timed test in which nothing has been typed for at
// least the idle limit (or the learner paused it): the clock stands and the
// test waits to go on or end.
bool practice_timed_test_waits(const PracticeFlow& flow, std::uint64_t now) noexcept;

// The status line at `now`, with and without its live figures (Start, the
// practice tick, a pause); nothing while idle or without memory.
void refresh_status_line(const PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept;

// Destroys the session and frees the set and the arrays (the review list and
// the latest run's category stay).
void end_practice_run(PracticeFlow& flow) noexcept;

// Empties the review list and the replay (Start, category change) and
// disables the review button.
void clear_review_list(PracticeFlow& flow, FlowView& view) noexcept;

// The exercise being typed; null while idle.
const Exercise* practice_current_exercise(const PracticeFlow& flow) noexcept;

// How many exercises the panel shows after the current one.
inline constexpr std::uint32_t kComingShown = 3;

// The exercise `k` places after the current one (0: the next), as it will
// come; null past a guided lesson's end or without a run.
const Exercise* practice_coming_exercise(const PracticeFlow& flow, std::uint32_t k) noexcept;

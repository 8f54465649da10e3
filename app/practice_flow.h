// The practice flow of the main window as a portable model: one run at a
// time (its exercises, their order or weights, the session, the review list)
// and, for each event, a plain description of what the window must show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/results_summary.h"
#include "core/exercise_set.h"
#include "core/practice_session.h"
#include "messages/messages.h"

struct WeakAnalysis;

// Practice mode: the index of the mode list.
enum PracticeMode : int {
  PracticeModeFree = 0,
  PracticeModeTimed = 1,  // the one-minute test
  PracticeModeWeak = 2,
};

inline constexpr std::uint32_t kTimedTestMs = 60000;
// With keep-errors judging, at most this many characters may stand after the
// first wrong one (and never more than the exercise holds): further keys are
// refused, not judged, so one slip cannot turn every later key into an error.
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
// 1 when every code point of every exercise is at most 127 (true when empty).
int exercise_set_ascii_only(const ExerciseSet& set) noexcept;

// Fonts and colours of the panels by role; the window maps them to its own.
enum FlowFont : std::uint8_t {
  FlowFontUi,
  FlowFontSmallUi,
  FlowFontExerciseMono,
  FlowFontExerciseLarge,
  FlowFontExerciseSmall,
  FlowFontNote,
  FlowFontInputMono,
  FlowFontInput,
  FlowFontPreviousMono,
  FlowFontPreviousBold,
  FlowFontPreviousNote,
  FlowFontResult,  // the result's speed and accuracy, large
  FlowFontUiBold,
};

// Colours are 0x00BBGGRR values; two values above that range stand for the
// system's grey-text and window-text colours.
constexpr std::uint32_t flow_rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}
inline constexpr std::uint32_t kFlowColorGrayText = 0x01000000;
inline constexpr std::uint32_t kFlowColorWindowText = 0x02000000;
inline constexpr std::uint32_t kFlowCurrentBack = flow_rgb(255, 230, 102);
inline constexpr std::uint32_t kFlowCurrentBackWrong = flow_rgb(255, 153, 153);
inline constexpr std::uint32_t kFlowWrongTyped = flow_rgb(220, 0, 0);
inline constexpr std::uint32_t kFlowBlack = flow_rgb(0, 0, 0);
inline constexpr std::uint32_t kFlowBestColour = flow_rgb(0, 120, 40);  // a new personal best

struct FlowTextStyle {
  FlowFont font = FlowFontUi;
  std::uint32_t text_color = kFlowColorWindowText;
  std::uint32_t back_color = 0;  // used only with fill_back
  bool fill_back = false;
  bool underline = false;
  bool operator==(const FlowTextStyle&) const = default;
};

// Styled content of a text panel or the input box: one style index per code
// point into `styles`.
struct FlowPanel {
  std::vector<std::uint32_t> code_points;
  std::vector<std::uint8_t> style_index;
  std::vector<FlowTextStyle> styles;
  void clear() noexcept;
  // Appends text (UTF-8, or code points) in style `index`; may throw
  // std::bad_alloc, which the flow's operations catch.
  void append(std::string_view utf8, std::uint8_t index);
  void append(const std::uint32_t* code_points, std::uint32_t count, std::uint8_t index);
};

// What the keyboard view shows.
enum FlowKeyboardMode : std::uint8_t {
  FlowKeyboardUnchanged,
  FlowKeyboardNeutral,  // finger colours, no key lit, message 65
  FlowKeyboardNextKey,  // next_code_point lit (0: none) with hint_message (MsgNone: the key's own)
  FlowKeyboardLevels,   // the per-key result of the finished run (key_levels, key_texts)
  FlowKeyboardBackspace,  // the Backspace key lit with hint_message: a wrong character stands
  FlowKeyboardKanaKey,    // kana input: the JIS key that types next_code_point (a kana) lit
};

// Everything one event asks the window to change; parts not marked are left
// as they are. The window keeps one and clears it before each event.
struct FlowView {
  bool exercise_changed = false;
  FlowPanel exercise;
  bool input_changed = false;
  FlowPanel input;
  bool previous_changed = false;
  FlowPanel previous;
  bool status_changed = false;
  std::string status;
  std::string status_short;  // the same without the live figures, for a line too narrow for them
  bool result_changed = false;
  std::string result;
  FlowKeyboardMode keyboard = FlowKeyboardUnchanged;
  std::uint32_t next_code_point = 0;
  MessageId hint_message = MsgNone;
  std::vector<std::uint8_t> key_levels;
  std::vector<std::string> key_texts;
  bool controls_changed = false;
  bool practising = false;  // with controls_changed: the choosers off, Stop on
  bool review_changed = false;
  bool review_enabled = false;
  bool focus_input = false;
  bool focus_start = false;
  bool timer_on = false;    // start the practice tick
  bool timer_off = false;   // stop it
  bool finish = false;      // the run has to end now (time is up): run the finish
  bool error_beep = false;  // a key was wrong or refused (the window beeps when asked to)
  // The run ended without the learner asking (the time limit): keys typed in
  // the next moment must not press Start.
  bool protect_end = false;
  bool result_panel_changed = false;  // the finished run's summary, as a styled panel
  FlowPanel result_panel;
  std::vector<std::string> log;  // diagnostic lines, in order
  void clear() noexcept;
};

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
  // without a history (every weight is then 1 and message 59 is the notice).
  const WeakAnalysis* weak = nullptr;
  std::int64_t started_unix = 0;
  std::uint64_t now = 0;  // clock value of the Start command
  // Text (committed characters, the system input method) or one key at a
  // time in romaji or kana; key input takes only the exercises it can type.
  InputMethod input_method = InputMethodText;
};

bool practice_in_progress(const PracticeFlow& flow) noexcept;

// How a run's speed is shown besides chars/min (results_summary.h).
SpeedUnit practice_speed_unit(const PracticeRun& run) noexcept;

// Begins a run. A file that cannot be loaded puts message 61 into the result
// and begins nothing; without memory the run silently does not begin.
void start_practice(PracticeFlow& flow, const FlowStart& start, FlowView& view) noexcept;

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
// True while the learner's pause holds the clock (a second Esc then stops).
bool practice_is_paused_by_learner(const PracticeFlow& flow, std::uint64_t now) noexcept;

// Refreshes the status line (the practice tick, or after a pause).
void practice_status(const PracticeFlow& flow, std::uint64_t now, FlowView& view) noexcept;

// Ends the session at `now`, fixing its time, before the run is recorded.
void practice_finish_session(PracticeFlow& flow, std::uint64_t now) noexcept;

// Destroys the session and frees the set and the arrays (the review list and
// the latest run's category stay).
void end_practice_run(PracticeFlow& flow) noexcept;

// Empties the review list (Start, category change) and disables the review
// button.
void clear_review_list(PracticeFlow& flow, FlowView& view) noexcept;

// The exercise being typed; null while idle.
const Exercise* practice_current_exercise(const PracticeFlow& flow) noexcept;

// Panel contents that do not depend on a run: a message in the exercise
// panel, the empty previous-exercise panel, the empty input box. Without
// memory the panel is left empty.
void flow_panel_message(FlowPanel& panel, const char* utf8) noexcept;
void flow_previous_empty(FlowPanel& panel) noexcept;
void flow_input_empty(FlowPanel& panel) noexcept;

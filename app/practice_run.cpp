// One practice run: Start in the three modes, the order of exercises, typed
// text and backspaces fed to the session, the review list, the practice tick
// and the refreshes of the exercise panel, input box, status line and key hint.
#include "app/practice_run.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>

#include "analysis/weak_analysis.h"
#include "analysis/weak_weights.h"
#include "app/app_clock.h"
#include "app/app_shell.h"
#include "app/finish_practice.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/panel_content.h"
#include "app/wide_text.h"
#include "core/practice_session.h"
#include "core/text.h"
#include "widgets/diag_log.h"
#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"

// Drives a practice run through one shared state, g_run, which start_practice fills and
// end_practice_run empties. Typed text goes to the session engine; a completed exercise makes
// next_exercise pick another and hand it over before the panels are redrawn from g_run and the
// session. The session pointer doubles as the flag for a run in progress, so the input handlers
// and the tick return at once while it is null. run_current must be set before
// add_current_exercise, which reads it. Time can run out during typed text or during a tick, and
// both paths stop the timer before finish_practice.
PracticeRun g_run;
// Outlives the run: end_practice_run leaves it alone, and start_practice empties it once the new
// session exists. The texts and notes are parallel, so index i in one belongs to index i in the
// other.
ReviewList g_review;

namespace {

// Last pause state written to the log by practice_tick, so that a state is logged when it changes
// and not on each tick. It starts at -1 for "nothing logged yet" and is not reset between runs.
int g_last_logged_pause = -1;

// Background of the character to type next; the Wrong variant replaces it while last_input_wrong
// is set.
constexpr COLORREF kCurrentBack = RGB(255, 230, 102);
constexpr COLORREF kCurrentBackWrong = RGB(255, 153, 153);
constexpr COLORREF kWrongTyped = RGB(220, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Uniform steps in [0, 1): the mask keeps 30 bits and the divisor is 2^30, so the largest result
// is 1073741823 / 1073741824, just below 1. The mask matters where rand() returns more than 15
// bits, which would otherwise push the fraction past 1.
double random_fraction() {
  return static_cast<double>(random_30() & 0x3FFFFFFFu) * (1.0 / 1073741824.0);
}

// Null when no set is loaded or the index is past its end, so callers test the pointer instead of
// the run state. The result points into run_set and is valid until end_practice_run frees that
// set.
const Exercise* current_exercise() {
  if (!g_run.run_set_loaded || g_run.run_current >= g_run.run_set.count) return nullptr;
  return &g_run.run_set.items[g_run.run_current];
}

// The index comes from a combo box, where no selection is -1; that and an index past the catalog
// both give null.
const ExerciseCatalogEntry* catalog_entry(int index) {
  const auto& entries = g_shell.catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

// UTF-16 text of code points with one style index per unit; a surrogate
// pair gets its code point's index on both units.
template <typename IndexOf>
void build_styled(const std::uint32_t* cps, std::uint32_t n, IndexOf index_of, std::wstring& text,
                  std::vector<unsigned char>& indices) {
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t cp = cps[i];
    const unsigned char index = index_of(i);
    // Code points above U+FFFF need two wchar_t units. U+1F600 less 0x10000 is 0xF600; its upper
    // bits give 0xD83D and its low ten bits give 0xDE00. The index is pushed twice to keep indices
    // as long as text.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      text.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      indices.push_back(index);
      indices.push_back(index);
    } else {
      text.push_back(static_cast<wchar_t>(cp));
      indices.push_back(index);
    }
  }
}

TextStyle make_style(HFONT font, COLORREF color) {
  TextStyle style{};
  style.font = font;
  style.text_color = color;
  return style;
}

void set_result_text(const char* utf8) {
  if (MainWindow* w = main_window(); w && w->result_area)
    set_window_text_utf8(w->result_area, utf8);
}

// Adds an exercise once per run, however often it comes up; the text alone decides what counts as
// a duplicate. The caller must have checked that the note is not null, because a std::string is
// built from it.
void add_to_review(const Exercise& ex) {
  for (const std::string& text : g_review.review_texts)
    if (text == ex.text) return;
  try {
    g_review.review_texts.emplace_back(ex.text);
    try {
      g_review.review_notes.emplace_back(ex.note);
    } catch (const std::bad_alloc&) {
      // The text went in but its note did not, so the text is taken out again; otherwise later
      // notes would sit one index away from their texts.
      g_review.review_texts.pop_back();
      return;
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  // Set after both lists have grown, so the count never covers an entry without its note.
  g_review.review_count = static_cast<std::uint32_t>(g_review.review_texts.size());
  if (MainWindow* w = main_window(); w && w->review_button) EnableWindow(w->review_button, TRUE);
}

// Shows the finished exercise as three runs of text: caption in style 0, the exercise in style 1,
// its note in style 2. If memory runs out, the panel keeps what it showed before.
void show_previous_exercise(const Exercise& ex) {
  MainWindow* w = main_window();
  if (!w || !w->previous_panel) return;
  try {
    std::wstring text;
    std::vector<unsigned char> indices;
    const std::wstring caption = wide_from_utf8(message_text(62));
    text += caption;
    indices.insert(indices.end(), caption.size(), 0);
    // The styles are counted in UTF-16 units of the converted string, not in ex.length, since a
    // code point outside the BMP takes two units.
    const std::wstring body = wide_from_code_points(ex.code_points, ex.length);
    text += body;
    indices.insert(indices.end(), body.size(), 1);
    const std::wstring note = std::wstring(L"\u3000\u2026\u3000") + wide_from_utf8(ex.note);
    text += note;
    indices.insert(indices.end(), note.size(), 2);
    const MainFonts& f = g_shell.fonts;
    const TextStyle styles[3] = {
        make_style(f.small_ui_font, GetSysColor(COLOR_GRAYTEXT)),
        make_style(g_run.run_ascii_only ? f.previous_font_mono : f.previous_font_bold,
                   GetSysColor(COLOR_WINDOWTEXT)),
        make_style(f.previous_note_font, GetSysColor(COLOR_WINDOWTEXT)),
    };
    set_panel_content(w->previous_panel, text.c_str(), indices.data(),
                      static_cast<int>(text.size()), styles, 3);
  } catch (const std::bad_alloc&) {
  }
}

// Hands the exercise at run_current to the session and clears the wrong mark, so a new exercise
// does not open with the red background of the one before.
void add_current_exercise() {
  g_run.last_input_wrong = 0;
  if (const Exercise* ex = current_exercise())
    (void)practice_session_add_exercise(g_run.run_session, ex->code_points, ex->length);
}

// Must run while run_current still names the finished exercise, since the review entry and the
// previous panel are taken from it first. After that it picks a new index, by weight or by
// shuffled order, and passes the exercise to the session.
void next_exercise() {
  const Exercise* done = current_exercise();
  if (done && done->note) {
    add_to_review(*done);
    show_previous_exercise(*done);
  }
  const std::uint32_t count = g_run.run_set.count;
  if (g_run.has_run_weights) {
    std::uint32_t pick = 0;
    // Draws again while the pick equals the exercise just done, up to kWeakRepeatAvoidDraws times.
    // If the last draw still matches, the repeat is accepted, so a set where one weight dominates
    // cannot loop forever. With a single exercise the first draw stands.
    for (std::uint32_t draws = 0; draws < kWeakRepeatAvoidDraws; ++draws) {
      pick = weak_weighted_pick(g_run.run_weights, random_fraction());
      if (pick != g_run.run_current || count <= 1) break;
    }
    g_run.run_current = pick;
  } else {
    ++g_run.run_order_pos;
    // The order is used up: with 3 exercises, position 2 steps to 3, the order is reshuffled and
    // the position returns to 0. Each exercise therefore comes up once per pass.
    if (g_run.run_order_pos >= count) {
      shuffle_order(g_run.run_order);
      g_run.run_order_pos = 0;
    }
    g_run.run_current = g_run.run_order[g_run.run_order_pos];
  }
  add_current_exercise();
  if (const Exercise* ex = current_exercise()) diag_log("次の問題 「%s」", ex->text);
}

// Builds the line shown at the start of weak-spots mode: the weak characters separated by spaces,
// or message 59 when the analysis yields none.
std::string weak_notice(const WeakAnalysis& analysis) {
  const WeakNoticeChars chars = weak_notice_characters(&analysis);
  if (chars.count == 0) return message_format(59, static_cast<int>(kWeakPracticeDays));
  std::string list;
  for (std::uint32_t i = 0; i < chars.count; ++i) {
    if (i) list += ' ';
    // A bare space would vanish among the separators, so message 58 stands in for it.
    if (chars.code_points[i] == U' ') {
      list += message_text(58);
    } else {
      char bytes[4];
      const std::size_t n = text_encode_code_point(chars.code_points[i], bytes);
      list.append(bytes, n);
    }
  }
  return message_format(60, static_cast<int>(kWeakPracticeDays), list.c_str());
}

}  // namespace

std::uint32_t random_30() noexcept {
  // Two statements fix which rand() value becomes the high part; within one expression the order
  // of the calls would be unspecified. With 15-bit values 1 and 5 the result is 32768 ^ 5 = 32773.
  const std::uint32_t r1 = static_cast<std::uint32_t>(std::rand());
  const std::uint32_t r2 = static_cast<std::uint32_t>(std::rand());
  return (r1 << 15) ^ r2;
}

void shuffle_order(std::vector<std::uint32_t>& order) noexcept {
  // Position n - 1 is settled by a swap with an index from 0 to n - 1, so an element may stay
  // where it is. An empty or one-element order is left as it is.
  for (std::size_t n = order.size(); n >= 2; --n) {
    const std::size_t j = random_30() % static_cast<std::uint32_t>(n);
    std::swap(order[n - 1], order[j]);
  }
}

// Decided once per run and kept in run_ascii_only, which selects the monospaced fonts and whether
// the keyboard view points at single keys. One character above 127 in one exercise switches the
// whole run.
int exercise_set_ascii_only(const ExerciseSet& set) noexcept {
  for (std::uint32_t i = 0; i < set.count; ++i)
    for (std::uint32_t k = 0; k < set.items[i].length; ++k)
      if (set.items[i].code_points[k] > 127) return 0;
  return 1;
}

bool practice_in_progress() noexcept {
  return g_run.run_session != nullptr;
}

// Returns g_run to idle, and is also the cleanup for a start that fails halfway. run_set_loaded
// drops to 0 so that current_exercise gives null once the set is freed, and shrink_to_fit asks for
// the vectors' memory back.
void end_practice_run() noexcept {
  practice_session_destroy(g_run.run_session);
  g_run.run_session = nullptr;
  exercise_set_free(&g_run.run_set);
  g_run.run_set_loaded = 0;
  g_run.run_order.clear();
  g_run.run_order.shrink_to_fit();
  g_run.run_weights.clear();
  g_run.run_weights.shrink_to_fit();
  g_run.has_run_weights = 0;
}

// Disables the review button along with emptying the lists; add_to_review enables it again at the
// first new entry.
void clear_review_list() noexcept {
  g_review.review_texts.clear();
  g_review.review_notes.clear();
  g_review.review_count = 0;
  if (MainWindow* w = main_window(); w && w->review_button) EnableWindow(w->review_button, FALSE);
}

// Reads the three choices, loads the set, prepares the order, creates the session and only then
// resets the window. An early return after the load goes through end_practice_run, so no
// half-built run stays behind.
void start_practice() noexcept {
  MainWindow* w = main_window();
  if (!w) return;
  const int category = static_cast<int>(SendMessageW(w->category_list, CB_GETCURSEL, 0, 0));
  const int mode = static_cast<int>(SendMessageW(w->mode_list, CB_GETCURSEL, 0, 0));
  const int judge_index = static_cast<int>(SendMessageW(w->judge_list, CB_GETCURSEL, 0, 0));
  const ExerciseCatalogEntry* entry = catalog_entry(category);
  if (!entry) return;
  // A run still going is dropped here without finish_practice, before run_set is loaded again.
  end_practice_run();

  const Status load = exercise_set_load(&g_run.run_set, entry->path.c_str());
  if (load != StatusOk) {
    exercise_set_free(&g_run.run_set);
    const std::string text = message_format(61, status_text(load));
    set_result_text(text.c_str());
    return;
  }
  g_run.run_set_loaded = 1;
  g_run.run_category = category;
  g_run.run_started_unix = static_cast<std::int64_t>(std::time(nullptr));
  g_run.run_ascii_only = exercise_set_ascii_only(g_run.run_set);

  const std::uint32_t count = g_run.run_set.count;
  try {
    g_run.run_order.resize(count);
  } catch (const std::bad_alloc&) {
    end_practice_run();
    return;
  }
  // Starts from the identity order 0, 1, 2 and so on, so the shuffle yields a permutation with no
  // index missing or doubled.
  for (std::uint32_t i = 0; i < count; ++i) g_run.run_order[i] = i;
  shuffle_order(g_run.run_order);
  g_run.run_order_pos = 0;
  g_run.run_current = g_run.run_order[0];

  // Index 1 means free judging; other values, including -1 for no selection, fall back to strict.
  const JudgeMode judge = judge_index == 1 ? JudgeFree : JudgeStrict;
  // The catalog entry answers once it has been measured; until then the value held by the window
  // is used.
  const int has_notes = entry->measured ? entry->has_notes : w->has_notes;
  std::string notice;
  if (mode == 2) {
    bool weights = true;
    try {
      // Equal weights of 1.0 fill the vector to the size of the set before the analysis adjusts
      // them. If this allocation fails, has_run_weights stays 0 and the run goes on in shuffled
      // order.
      g_run.run_weights.assign(count, 1.0);
    } catch (const std::bad_alloc&) {
      weights = false;
    }
    if (weights) {
      // Stays zero-initialised when there is no history, and weights and notice are still computed
      // from it. The notice is built before weak_analysis_free because it reads the analysis.
      WeakAnalysis analysis{};
      if (g_shell.history)
        (void)weak_analysis_run(g_shell.history, entry->set_id.c_str(), kWeakPracticeDays,
                                static_cast<std::int64_t>(std::time(nullptr)), &analysis);
      weak_exercise_weights(&analysis, &g_run.run_set, g_run.run_weights);
      notice = weak_notice(analysis);
      weak_analysis_free(&analysis);
      g_run.has_run_weights = 1;
      // Replaces the first exercise of the shuffled order, so the opening one is drawn by weight
      // too.
      g_run.run_current = weak_weighted_pick(g_run.run_weights, random_fraction());
    }
    g_run.run_session = practice_session_create(judge);
    if (!g_run.run_session) {
      end_practice_run();
      return;
    }
    if (has_notes) (void)practice_session_set_pause_between(g_run.run_session, 1);
  } else {
    g_run.run_session = practice_session_create(judge);
    if (!g_run.run_session) {
      end_practice_run();
      return;
    }
    // Mode 1 gets a limit of 60000 ms and no pause between exercises, even when the set has notes.
    // The remaining mode has no limit and pauses only for sets with notes.
    if (mode == 1) {
      (void)practice_session_set_time_limit(g_run.run_session, 60000);
    } else if (has_notes) {
      (void)practice_session_set_pause_between(g_run.run_session, 1);
    }
  }
  diag_log("開始 ジャンル=%s 方式=%d 判定=%d 説明=%d", entry->set_id.c_str(), mode,
           static_cast<int>(judge), has_notes);

  // The session needs its exercise before the refreshes below, which ask it for the correct prefix
  // and the typed text.
  add_current_exercise();
  clear_previous_panel();
  clear_review_list();
  set_result_text(notice.c_str());
  set_practice_controls(1);
  refresh_exercise_panel();
  refresh_input_box();
  refresh_status_line();
  if (w->input_box) SetFocus(w->input_box);
  // Ticks every 100 ms, so a reached time limit is noticed even if nothing is typed.
  SetTimer(w->hwnd, kPracticeTimer, 100, nullptr);
}

// The timer is stopped first, so no new ticks are generated while the run is being finished.
void stop_practice() noexcept {
  if (MainWindow* w = main_window()) KillTimer(w->hwnd, kPracticeTimer);
  if (practice_in_progress()) finish_practice();
}

void practice_on_text(void*, const wchar_t* units, int count) {
  if (!practice_in_progress()) return;
  std::string utf8;
  try {
    utf8 = utf8_from_wide(units, count);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The miss counter is read before and after the feed, because the difference is what tells
  // whether this input was wrong: 4 before and 5 after sets last_input_wrong.
  SessionResult before{};
  practice_session_result(g_run.run_session, &before);
  const Status s =
      practice_session_feed_utf8(g_run.run_session, utf8.data(), utf8.size(), app_now_ms());
  // The session refused the text and its time is up, so the run ends here without waiting for the
  // next tick. Other failures fall through to the normal refresh.
  if (s == StatusInvalidState && practice_session_is_time_up(g_run.run_session, app_now_ms())) {
    if (MainWindow* w = main_window()) KillTimer(w->hwnd, kPracticeTimer);
    finish_practice();
    return;
  }
  SessionResult after{};
  practice_session_result(g_run.run_session, &after);
  g_run.last_input_wrong = after.misses > before.misses;
  diag_log("  入力 st=%d 完了=%d 誤入力=%u 経過=%u", static_cast<int>(s),
           practice_session_is_exercise_complete(g_run.run_session), after.misses,
           practice_session_elapsed(g_run.run_session, app_now_ms()));
  // Comes after last_input_wrong is set, since add_current_exercise clears it for the new
  // exercise, and before the refreshes, so they draw the new one.
  if (practice_session_is_exercise_complete(g_run.run_session)) next_exercise();
  refresh_exercise_panel();
  refresh_input_box();
  refresh_status_line();
}

void practice_on_backspace(void*) {
  if (!practice_in_progress()) return;
  (void)practice_session_backspace(g_run.run_session, app_now_ms());
  diag_log("  Backspace 経過=%u", practice_session_elapsed(g_run.run_session, app_now_ms()));
  // A correction takes the red background away at once, even if wrong characters remain in the
  // input box. The status line is left to practice_tick.
  g_run.last_input_wrong = 0;
  refresh_exercise_panel();
  refresh_input_box();
}

void practice_tick() noexcept {
  if (!practice_in_progress()) return;
  if (practice_session_is_time_up(g_run.run_session, app_now_ms())) {
    if (MainWindow* w = main_window()) KillTimer(w->hwnd, kPracticeTimer);
    finish_practice();
    return;
  }
  const int held = practice_session_is_paused(g_run.run_session, app_now_ms());
  if (held != g_last_logged_pause) {
    diag_log("  計測停止=%d 経過=%u", held,
             practice_session_elapsed(g_run.run_session, app_now_ms()));
    g_last_logged_pause = held;
  }
  refresh_status_line();
}

void refresh_status_line() noexcept {
  MainWindow* w = main_window();
  if (!w || !w->status_line) return;
  SessionResult r{};
  practice_session_result(g_run.run_session, &r);
  const std::uint64_t now = app_now_ms();
  const std::uint32_t e = practice_session_elapsed(g_run.run_session, now);
  const std::uint32_t limit = practice_session_time_limit(g_run.run_session);
  std::string time_part;
  // Nothing typed and nothing corrected yet, so message 68 takes the place of a time.
  if (r.attempts == 0 && r.corrections == 0) {
    time_part = message_text(68);
  } else if (practice_session_is_paused(g_run.run_session, now)) {
    time_part = message_format(69, e / 1000.0);
  } else if (limit != 0) {
    // The values are unsigned, so the test must come before the subtraction: 60000 - 12500 gives
    // 47.5 s, while 60050 elapsed gives 0.0 and not a huge wrapped number.
    time_part = message_format(70, e < limit ? (limit - e) / 1000.0 : 0.0);
  } else {
    time_part = message_format(71, e / 1000.0);
  }
  const std::string line = message_format(72, time_part.c_str(), r.completed, r.misses);
  set_window_text_utf8_if_changed(w->status_line, line.c_str());
}

// Draws the exercise from the session's correct prefix and finishes with the key hint, which
// depends on the same prefix. Callers need not refresh the hint themselves.
void refresh_exercise_panel() noexcept {
  MainWindow* w = main_window();
  const Exercise* ex = current_exercise();
  if (!w || !w->exercise_panel || !practice_in_progress() || !ex) return;
  try {
    const std::uint32_t n = ex->length;
    // Capped at the length, so a finished exercise has no current character and is drawn wholly in
    // the typed style.
    const std::uint32_t p = std::min(practice_session_correct_prefix(g_run.run_session), n);
    const MainFonts& f = g_shell.fonts;
    // Without the monospaced font, up to 60 code points are shown large and longer exercises
    // small.
    HFONT font = g_run.run_ascii_only ? f.exercise_font_mono
                 : n <= 60            ? f.exercise_font_large
                                      : f.exercise_font_small;
    TextStyle styles[4] = {
        make_style(font, GetSysColor(COLOR_GRAYTEXT)),
        make_style(font, kBlack),
        make_style(font, GetSysColor(COLOR_WINDOWTEXT)),
        make_style(f.note_font, GetSysColor(COLOR_WINDOWTEXT)),
    };
    styles[1].back_color = g_run.last_input_wrong ? kCurrentBackWrong : kCurrentBack;
    styles[1].fill_back = 1;
    styles[1].underline = 1;
    std::wstring text;
    std::vector<unsigned char> indices;
    // With 2 of 4 characters correct the indices are 0, 0, 1, 2: typed, typed, current, still to
    // come.
    build_styled(
        ex->code_points, n,
        [p](std::uint32_t i) -> unsigned char { return i < p    ? 0
                                                       : i == p ? 1
                                                                : 2; }, text,
        indices);
    if (ex->note && *ex->note) {
      const std::wstring note = L"\n" + wide_from_utf8(ex->note);
      text += note;
      indices.insert(indices.end(), note.size(), 3);
    }
    set_panel_content(w->exercise_panel, text.c_str(), indices.data(),
                      static_cast<int>(text.size()), styles, 4);
  } catch (const std::bad_alloc&) {
  }
  refresh_key_hint();
}

void refresh_input_box() noexcept {
  MainWindow* w = main_window();
  if (!w || !w->input_box) return;
  const MainFonts& f = g_shell.fonts;
  HFONT font = (practice_in_progress() && g_run.run_ascii_only) ? f.input_font_mono : f.input_font;
  const TextStyle styles[2] = {make_style(font, kBlack), make_style(font, kWrongTyped)};
  const Exercise* ex = current_exercise();
  if (!practice_in_progress() || !ex) {
    // The panel is emptied with a length of 0, yet still receives a valid index pointer and the
    // styles.
    const unsigned char none = 0;
    set_panel_content(w->input_box, L"", &none, 0, styles, 2);
    return;
  }
  try {
    std::uint32_t typed_count = 0;
    const std::uint32_t* typed = practice_session_typed(g_run.run_session, &typed_count);
    std::wstring text;
    std::vector<unsigned char> indices;
    // Compares position by position, unlike the exercise panel, which stops at the first error.
    // For "cat" typed as "cut" only the u is red, and characters beyond the exercise's end are red
    // as well.
    build_styled(
        typed, typed_count,
        [ex, typed](std::uint32_t i) -> unsigned char {
          return (i >= ex->length || typed[i] != ex->code_points[i]) ? 1 : 0;
        },
        text, indices);
    set_panel_content(w->input_box, text.c_str(), indices.empty() ? nullptr : indices.data(),
                      static_cast<int>(text.size()), styles, 2);
  } catch (const std::bad_alloc&) {
  }
}

void refresh_key_hint() noexcept {
  MainWindow* w = main_window();
  const Exercise* ex = current_exercise();
  if (!w || !w->keyboard_view || !practice_in_progress() || !ex) return;
  // Text beyond ASCII is not mapped to single keys here, so a message is shown with key 0 instead.
  if (!g_run.run_ascii_only) {
    keyboard_view_show_next_key_with_hint(w->keyboard_view, 0, message_text(63));
    return;
  }
  std::uint32_t typed_count = 0;
  (void)practice_session_typed(g_run.run_session, &typed_count);
  const std::uint32_t prefix = practice_session_correct_prefix(g_run.run_session);
  // More was typed than is correct, so a wrong character is still standing. With 5 typed and a
  // prefix of 3 the hint is message 64, because pointing at the next key would not help until that
  // is removed.
  if (prefix < typed_count) {
    keyboard_view_show_next_key_with_hint(w->keyboard_view, 0, message_text(64));
    return;
  }
  // Code point 0 is passed when the prefix has reached the end, which also avoids reading past
  // code_points.
  keyboard_view_show_next_key(w->keyboard_view, prefix < ex->length ? ex->code_points[prefix] : 0);
}

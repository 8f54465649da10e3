// The main window's guided controls: made hidden, shown in guided mode,
// filled from the guide's state, and the lesson behind a guided Start.
#include "app/guide_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/app_context.h"
#include "app/guide_text.h"
#include "app/main_controls.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "guide/guide_plan.h"
#include "history/history_goals.h"
#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"
#include "widgets/key_set_row.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

// Runs the guided-training controls of the main window and keeps them in step with the history.
// Labels and buttons are made first, then the choosers that need those labels, and
// guide_view_mode_changed shows or hides them all. Choices of target, accuracy and focus are
// written to the history and then read back by read_state, which refills the lists, the key row
// and the keyboard marks from w.guide. A guided Start goes through guide_view_prepare, and
// guide_view_lesson_done reads the new state and words the report. User commands and refreshes
// have no effect while a run is in progress.
constexpr const char kLessonsSetting[] = "guided_input";
// SW_SHOWNA shows the control without activating it.
void show(HWND control, bool on) {
  if (control) ShowWindow(control, on ? SW_SHOWNA : SW_HIDE);
}

// Compares pointers, so the app's layout has to be the very object that keyboard_layout_get
// returns.
bool jis(const MainWindow& w) {
  return w.app->layout == keyboard_layout_get(LayoutJis);
}

// The input a Lessons item stands for; kana input needs the JIS layout.
GuideInput usable(const MainWindow& w, GuideInput input) {
  return input == GuideInputKana && !jis(w) ? GuideInputRomaji : input;
}

// A tag that matches no input, as when none was stored, gives `fallback`.
GuideInput input_of_tag(const char* tag, GuideInput fallback) {
  for (int i = 0; i < kGuideInputCount; ++i) {
    const auto input = static_cast<GuideInput>(i);
    if (std::strcmp(tag, guide_input_tag(input)) == 0) return input;
  }
  return fallback;
}

GuideSettings settings_of(const MainWindow& w) {
  GuideSettings s;
  (void)guide_settings_read(w.app->history, w.guide.input, &s);
  return s;
}

void fill_lessons(MainWindow& w) {
  GuideControls& g = w.guide;
  if (!g.lessons_list) return;
  SendMessageW(g.lessons_list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kGuideInputCount; ++i) {
    const auto input = static_cast<GuideInput>(i);
    // An item's index has to equal its GuideInput value, because lessons_changed casts the index
    // back. Stopping here keeps that true as long as kana is the last input.
    if (input == GuideInputKana && !jis(w)) break;
    main_controls_add_item(g.lessons_list, message_text(guide_input_label(input)));
  }
  // Corrected before selecting, so that the choice names an item in the list: a kana choice
  // without the JIS layout becomes romaji.
  g.input = usable(w, g.input);
  SendMessageW(g.lessons_list, CB_SETCURSEL, static_cast<WPARAM>(g.input), 0);
}

// The target list of the input, with the learner's target chosen (added to
// the choices when it is none of them).
void fill_targets(MainWindow& w, double target) {
  GuideControls& g = w.guide;
  if (!g.target_list) return;
  std::vector<double> choices = guide_target_choices(g.input);
  // For example, an English target of 55 is not offered: it is appended, sorted in between 50 and
  // 60, and chosen as index 7.
  if (std::find(choices.begin(), choices.end(), target) == choices.end()) {
    choices.push_back(target);
    std::sort(choices.begin(), choices.end());
  }
  SendMessageW(g.target_list, CB_RESETCONTENT, 0, 0);
  int chosen = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    main_controls_add_item(g.target_list, guide_speed_text(g.input, choices[i]).c_str());
    // The speed travels with the item as a whole number, so the target command can read it back
    // without parsing the text.
    SendMessageW(g.target_list, CB_SETITEMDATA, i, static_cast<LPARAM>(choices[i]));
    if (choices[i] == target) chosen = static_cast<int>(i);
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so refilling a list does not come back as a command of
  // the learner's.
  SendMessageW(g.target_list, CB_SETCURSEL, chosen, 0);
}

// Automatic, then the included keys; the learner's pick chosen.
void fill_focus(MainWindow& w) {
  GuideControls& g = w.guide;
  if (!g.focus_list) return;
  SendMessageW(g.focus_list, CB_RESETCONTENT, 0, 0);
  main_controls_add_item(g.focus_list, message_text(MsgGuideFocusAuto));
  for (std::uint32_t i = 0; i < g.state.included; ++i)
    main_controls_add_item(g.focus_list, guide_key_name(g.state.keys[i].key).c_str());
  // Item 0 is the automatic choice, so keys are shifted by one: a picked focus at index 3 selects
  // item 4.
  const int chosen = g.state.focus_by_hand ? static_cast<int>(g.state.focus) + 1 : 0;
  SendMessageW(g.focus_list, CB_SETCURSEL, chosen, 0);
}

void show_row(MainWindow& w) {
  GuideControls& g = w.guide;
  KeySetRowKey keys[kKeySetRowMaxKeys] = {};
  // Keys beyond the row's capacity are not shown, which also keeps the loop inside the array.
  const int count = std::min<int>(static_cast<int>(g.state.keys.size()), kKeySetRowMaxKeys);
  for (int i = 0; i < count; ++i) {
    const GuideKey& k = g.state.keys[static_cast<std::size_t>(i)];
    keys[i] = {
        k.key, static_cast<float>(k.confidence), k.included, k.learned,
        static_cast<std::uint8_t>(k.included && static_cast<std::uint32_t>(i) == g.state.focus)};
  }
  if (g.key_row) key_set_row_set_keys(g.key_row, keys, count);
  // Without a history nothing a lesson does is kept: the line says so.
  std::string line = w.app->history ? g.report : std::string(message_text(MsgGuideNoHistory));
  // The line break is added only when a report or notice stands above the state's line.
  if (!line.empty()) line += "\n";
  line += guide_state_line(g.state);
  if (g.line) ui_set_text_if_changed(g.line, line.c_str());
}

// The included keys marked on the keyboard (their keys of the kana
// arrangement in kana input); no marks outside guided mode.
void mark_keyboard(MainWindow& w, bool on) {
  if (!w.keyboard_view) return;
  if (!on) {
    keyboard_view_set_marked_keys(w.keyboard_view, nullptr);
    return;
  }
  std::uint8_t marked[kKeyboardViewMaxKeys] = {};
  const GuideControls& g = w.guide;
  for (std::uint32_t i = 0; i < g.state.included; ++i) {
    const std::uint32_t key = g.state.keys[i].key;
    int index = -1;
    const int found = g.input == GuideInputKana
                          ? kana_layout_find_key(key, &index, nullptr)
                          : keyboard_layout_find_key(w.app->layout, key, &index, nullptr);
    // A key that the layout lacks, or whose index lies outside the view's array, goes unmarked.
    if (found && index >= 0 && index < kKeyboardViewMaxKeys) marked[index] = 1;
  }
  keyboard_view_set_marked_keys(w.keyboard_view, marked);
}

// The state is read first because everything after it fills from g.state. show_row also uses
// g.report, so a caller that changes the report either does so beforehand or calls show_row again.
// May throw std::bad_alloc.
void read_state(MainWindow& w) {
  GuideControls& g = w.guide;
  const GuideSettings settings = settings_of(w);
  (void)guide_state_read(w.app->history, g.input, settings, g.extra_keys, &g.state);
  fill_targets(w, g.state.target);
  if (g.accuracy_check)
    SendMessageW(g.accuracy_check, BM_SETCHECK,
                 settings.require_accuracy ? BST_CHECKED : BST_UNCHECKED, 0);
  fill_focus(w);
  show_row(w);
  mark_keyboard(w, true);
}

void lessons_changed(MainWindow& w) {
  GuideControls& g = w.guide;
  const int item = main_controls_selection(g.lessons_list);
  // Nothing is selected, so there is no input to change to.
  if (item < 0) return;
  g.input = usable(w, static_cast<GuideInput>(item));
  // The added keys and the report belong to the input being left.
  g.extra_keys = 0;
  g.report.clear();
  if (w.app->history)
    (void)history_set_setting(w.app->history, kLessonsSetting, guide_input_tag(g.input));
  read_state(w);
  layout_main_window(w);
}

// Builds an index on first use and keeps it in g, which owns it. It is stored only after a
// successful build, so a failure leaves the slot empty and the next call tries again. Null means
// the build failed.
const GuideWordIndex* words_of(GuideControls& g, GuideInput input) {
  std::unique_ptr<GuideWordIndex>& words = g.words[input];
  if (!words) {
    auto fresh = std::make_unique<GuideWordIndex>();
    if (guide_word_index_build(input, fresh.get()) != StatusOk) return nullptr;
    words = std::move(fresh);
  }
  return words.get();
}

// The lesson and the run's fields of a guided Start (guide_view_prepare).
// Throws std::bad_alloc.
bool prepare(MainWindow& w, GuidePlan* plan, FlowStart* start) {
  GuideControls& g = w.guide;
  AppContext& app = *w.app;
  g.input = usable(w, g.input);
  const GuideWordIndex* words = words_of(g, g.input);
  Status s = words ? StatusOk : StatusOutOfMemory;
  if (words) {
    // Two random draws make one seed: one is moved up 30 bits and the other fills the bits below.
    const std::uint64_t seed =
        (static_cast<std::uint64_t>(random_30(w.flow.random)) << 30) ^ random_30(w.flow.random);
    s = guide_plan_next(app.history, *words, settings_of(w), g.extra_keys, seed, plan);
    // A history that cannot be read leaves the lesson of a new learner,
    // which still trains; only memory stops it.
    if (s != StatusOutOfMemory) s = StatusOk;
  }
  // A plan without lines gives nothing to type, so it also ends here, before `start` is touched.
  if (s != StatusOk || plan->lesson.lines.empty()) {
    show_result_message(w, message_format(MsgGuidePrepareFailed, status_text(s)).c_str());
    return false;
  }
  // Only the pointer is stored, so the plan has to outlive the use of `start`.
  start->guide = plan;
  start->mode = PracticeModeGuided;
  start->path = nullptr;
  start->set_id = guide_set_id(g.input);
  start->genre = message_text(guide_genre(g.input));
  start->category = -1;
  start->has_notes = 0;
  start->input_method = guide_input_method(g.input);
  g.report.clear();
  // Shows the very state the lesson was planned from, so the row and the marks agree with what is
  // about to be typed.
  g.state = plan->state;
  show_row(w);
  mark_keyboard(w, true);
  return true;
}

}  // namespace

// Has to run before guide_view_create_choosers, which passes on the labels made here. False if one
// of the controls is missing.
bool guide_view_create_controls(MainWindow& w) noexcept {
  GuideControls& g = w.guide;
  g.lessons_label =
      main_controls_make(w, L"STATIC", message_text(MsgGuideLessonsLabel), 0, 0, nullptr, true);
  g.target_label =
      main_controls_make(w, L"STATIC", message_text(MsgGuideTargetLabel), 0, 0, nullptr, true);
  g.accuracy_check =
      main_controls_make(w, L"BUTTON", message_format(MsgGuideAccuracyOption).c_str(),
                         WS_TABSTOP | BS_AUTOCHECKBOX, IdGuideAccuracy, nullptr, true);
  g.focus_label =
      main_controls_make(w, L"STATIC", message_text(MsgGuideFocusLabel), 0, 0, nullptr, true);
  g.next_key = main_controls_make(w, L"BUTTON", message_text(MsgGuideNextKey), WS_TABSTOP,
                                  IdGuideNextKey, nullptr, true);
  g.key_row = main_controls_make(w, kKeySetRowClass, "", 0, 0, nullptr, false);
  g.line = main_controls_make(w, L"STATIC", "", SS_NOPREFIX, 0, nullptr, true);
  return g.lessons_label && g.target_label && g.accuracy_check && g.focus_label && g.next_key &&
         g.key_row && g.line;
}

bool guide_view_create_choosers(MainWindow& w) noexcept {
  GuideControls& g = w.guide;
  g.lessons_list = main_controls_make_chooser(w, g.lessons_label, 0, IdGuideLessonsList);
  g.target_list = main_controls_make_chooser(w, g.target_label, 0, IdGuideTargetList);
  g.focus_list = main_controls_make_chooser(w, g.focus_label, WS_VSCROLL, IdGuideFocusList);
  // Leaves before the guided mode is added to the mode list, so the mode is not offered without
  // its choosers.
  if (!g.lessons_list || !g.target_list || !g.focus_list) return false;
  main_controls_add_item(w.mode_list, message_text(MsgModeGuided));
  // Zeroed, so without a history the tag is empty and the fallback for the display language
  // applies.
  char tag[16] = {};
  const GuideInput fallback =
      display_language() == LanguageJapanese ? GuideInputRomaji : GuideInputEnglish;
  if (w.app->history)
    (void)history_get_setting(w.app->history, kLessonsSetting, "", tag, sizeof tag);
  g.input = input_of_tag(tag, fallback);
  fill_lessons(w);
  return true;
}

void guide_view_mode_changed(MainWindow& w) noexcept {
  const bool guided = main_controls_guided(w);
  GuideControls& g = w.guide;
  // The Lessons chooser stands in the category's place, so only one of the two is shown.
  show(w.category_label, !guided);
  show(w.category_list, !guided);
  for (HWND control :
       {g.lessons_label, g.lessons_list, g.target_label, g.target_list, g.accuracy_check,
        g.focus_label, g.focus_list, g.next_key, g.key_row, g.line})
    show(control, guided);
  if (guided) {
    // A guided Start takes its input method from the Lessons choice, so the separate input chooser
    // is hidden.
    show(w.input_label, false);
    show(w.input_list, false);
    guide_view_refresh(w);
  } else {
    // Leaving guided mode drops what was meant for the next lesson; the chosen input in g.input
    // stays.
    g.extra_keys = 0;
    g.report.clear();
    mark_keyboard(w, false);
  }
  show_idle_panel(w);
  set_practice_controls(w, false);
}

void guide_view_refresh(MainWindow& w) noexcept {
  // A run in progress keeps the state and marks it was started with.
  if (!main_controls_guided(w) || practice_in_progress(w.flow)) return;
  try {
    read_state(w);
  } catch (const std::bad_alloc&) {
    // The row keeps what it showed.
  }
}

void guide_view_measure(MainWindow& w) noexcept {
  GuideControls& g = w.guide;
  try {
    // Makes a trial lesson from the current state and passes it through the exercise file format,
    // because measure_exercises works on a parsed set. The lesson is used only for measuring and
    // then dropped.
    const GuideWordIndex* words = words_of(g, usable(w, g.input));
    GuideLesson lesson;
    if (words) guide_lesson_build(*words, g.state, 1, &lesson);
    const std::string file = guide_lesson_file(lesson);
    ExerciseSet set;
    if (!file.empty() && exercise_set_parse(&set, file.data(), file.size()) == StatusOk)
      measure_exercises(w, set);
    exercise_set_free(&set);
  } catch (const std::bad_alloc&) {
    // The panel keeps its height.
  }
}

// True means the id belongs to these controls, even when the command was ignored because of its
// code or a running exercise; false leaves the id to the caller.
bool guide_view_command(MainWindow& w, int id, int code) noexcept {
  GuideControls& g = w.guide;
  const bool idle = !practice_in_progress(w.flow);
  try {
    switch (id) {
      case IdGuideLessonsList:
        if (code == CBN_SELCHANGE && idle) lessons_changed(w);
        return true;
      case IdGuideTargetList:
        if (code == CBN_SELCHANGE && idle && w.app->history) {
          const auto target = static_cast<double>(SendMessageW(
              g.target_list, CB_GETITEMDATA, main_controls_selection(g.target_list), 0));
          (void)guide_settings_write_target(w.app->history, g.input, target);
          guide_view_refresh(w);
        }
        return true;
      case IdGuideAccuracy:
        if (code == BN_CLICKED && idle && w.app->history) {
          // BS_AUTOCHECKBOX has already toggled the box when BN_CLICKED arrives, so this reads the
          // new setting.
          const bool on = SendMessageW(g.accuracy_check, BM_GETCHECK, 0, 0) == BST_CHECKED;
          (void)guide_settings_write_accuracy(w.app->history, on);
          guide_view_refresh(w);
        }
        return true;
      case IdGuideFocusList:
        if (code == CBN_SELCHANGE && idle && w.app->history) {
          const int item = main_controls_selection(g.focus_list);
          // Item 0, the automatic choice, is written as key 0; item 3 stands for keys[2]. The
          // bound keeps the index inside the list.
          const std::uint32_t key =
              item > 0 && static_cast<std::size_t>(item) <= g.state.keys.size()
                  ? g.state.keys[static_cast<std::size_t>(item - 1)].key
                  : 0;
          (void)guide_settings_write_focus(w.app->history, g.input, key);
          guide_view_refresh(w);
        }
        return true;
      case IdGuideNextKey:
        if (code == BN_CLICKED && idle && !g.state.all_included()) {
          // Counted in memory and not written to the history. It goes back to 0 after a lesson, on
          // a change of input, or on leaving guided mode.
          ++g.extra_keys;
          guide_view_refresh(w);
          layout_main_window(w);
        }
        return true;
      default:
        return false;
    }
  } catch (const std::bad_alloc&) {
    return true;
  }
}

void guide_view_layout_changed(MainWindow& w) noexcept {
  if (practice_in_progress(w.flow)) return;
  // Refilled outside guided mode too, since the layout decides whether kana is offered.
  fill_lessons(w);
  if (main_controls_guided(w)) guide_view_refresh(w);
}

// Keeps std::bad_alloc from prepare inside this noexcept function and reports it in the result
// area. False means that there is no lesson to start.
bool guide_view_prepare(MainWindow& w, GuidePlan* plan, FlowStart* start) noexcept {
  try {
    return prepare(w, plan, start);
  } catch (const std::bad_alloc&) {
    show_result_message(
        w, message_format(MsgGuidePrepareFailed, status_text(StatusOutOfMemory)).c_str());
    return false;
  }
}

void guide_view_lesson_done(MainWindow& w, const GuideState& before) noexcept {
  GuideControls& g = w.guide;
  try {
    // Cleared before read_state, which would otherwise count the hand-added keys into the new
    // state.
    g.extra_keys = 0;
    read_state(w);
    // Needs the state just read, and read_state has already drawn the row without this report,
    // hence the second show_row.
    g.report = guide_report_text(before, g.state);
    show_row(w);
    set_practice_controls(w, false);
    layout_main_window(w);
  } catch (const std::bad_alloc&) {
    // The row keeps what it showed; the next Start reads the state again.
  }
}

// The main window's side of the practice flow.
#include "app/practice_controller.h"

#include <ctime>
#include <new>
#include <string>

#include "analysis/weak_analysis.h"
#include "analysis/weak_weights.h"
#include "app/app_context.h"
#include "app/catalog_view.h"
#include "app/course.h"
#include "app/guide_view.h"
#include "app/history_commands.h"
#include "app/input_chooser.h"
#include "app/key_input.h"
#include "app/main_controls.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "app/pending_view.h"
#include "app/tool_windows.h"
#include "guide/guide_plan.h"
#include "history/history_delete.h"
#include "history/history_store.h"
#include "keyboard/kana_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

// Owns the analysis behind the weights of a weak-spots start.
struct AnalysisOwner {
  // Value-initialised because the destructor hands it to weak_analysis_free even when no query has
  // filled it.
  WeakAnalysis analysis{};
  AnalysisOwner() = default;
  // Not copyable: a second owner would free the same analysis again.
  AnalysisOwner(const AnalysisOwner&) = delete;
  AnalysisOwner& operator=(const AnalysisOwner&) = delete;
  ~AnalysisOwner() { weak_analysis_free(&analysis); }
};

void apply(MainWindow& w) noexcept {
  main_view_apply(w, w.view);
  if (w.view.finish)
    finish_practice(w, w.flow.run.run_guided ? FinishLessonDone
                       : w.view.finish_idle  ? FinishIdle
                                             : FinishTimeUp);
}

// The input method for a category: the learner's choice where the category
// offers one (Japanese exercises), else committed text.
InputMethod chosen_input_method(const MainWindow& w, const ExerciseCatalogEntry& entry) {
  if (entry.ascii_only || !w.input_list ||
      !(GetWindowLongPtrW(w.input_list, GWL_STYLE) & WS_VISIBLE))
    return InputMethodText;
  return input_method_of_item(w, main_controls_selection(w.input_list));
}

// Kana legends beside the Latin captions of the JIS keys, for kana input.
void show_kana_legends(MainWindow& w, bool on) {
  if (!w.keyboard_view) return;
  if (!on) {
    // practice_start comes here for romaji and text runs too, so the legends of an earlier kana
    // run do not stay on the keys.
    keyboard_view_set_kana_legends(w.keyboard_view, nullptr, nullptr);
    return;
  }
  const char* plain[kKeyboardViewMaxKeys] = {};
  const char* shifted[kKeyboardViewMaxKeys] = {};
  for (int k = 0; k < kKeyboardViewMaxKeys; ++k) {
    plain[k] = kana_layout_legend(k, 0);
    shifted[k] = kana_layout_legend(k, 1);
  }
  keyboard_view_set_kana_legends(w.keyboard_view, plain, shifted);
}

void show_discard_button(MainWindow& w, std::int64_t discardable_id) {
  w.discardable_id = discardable_id;
  if (w.discard_button) ShowWindow(w.discard_button, discardable_id ? SW_SHOWNA : SW_HIDE);
}

// Begins the run `start` describes, with the key input it takes.
void begin(MainWindow& w, const FlowStart& start) {
  w.view.clear();
  begin_practice_run(w.flow, start, w.view);
  if (practice_in_progress(w.flow)) {
    show_discard_button(w, 0);
    w.key_input = {start.input_method, practice_key_callback, &w};
    key_input_begin(w.input_box, w.key_input);
    show_kana_legends(w, start.input_method == InputMethodKana);
  }
  apply(w);
}

// Start in guided mode: the next lesson of the chosen input.
void start_guided(MainWindow& w) {
  AppContext& app = *w.app;
  GuidePlan plan;
  FlowStart start;
  if (!guide_view_prepare(w, &plan, &start)) return;
  start.judge = main_controls_selection(w.judge_list) == 1 ? JudgeFree : JudgeStrict;
  start.started_unix = static_cast<std::int64_t>(std::time(nullptr));
  start.now = app_now_ms(app);
  ExerciseSet measured;
  const std::string& file = plan.exercise_file;
  if (exercise_set_parse(&measured, file.data(), file.size()) == StatusOk) {
    measure_exercises(w, measured);
    layout_main_window(w);
  }
  exercise_set_free(&measured);
  begin(w, start);
}

}  // namespace

void start_practice(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  // Keys typed just after the time limit ended a run must not start another.
  if (w.end_protected || practice_in_progress(w.flow)) return;
  if (main_controls_guided(w)) {
    try {
      start_guided(w);
    } catch (const std::bad_alloc&) {
      // Without memory the lesson silently does not begin, as any run.
    }
    return;
  }
  const int category = main_controls_selection(w.category_list);
  const auto& entries = app.catalog.entries;
  if (category < 0 || category >= static_cast<int>(entries.size())) return;
  const ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(category)];
  // A Japanese category started before the learner chose an input (the
  // course moved on to it) asks first.
  input_chooser_ask_once(w, &entry);
  const int mode = main_controls_selection(w.mode_list);

  FlowStart start;
  start.path = entry.path.c_str();
  start.set_id = entry.set_id.c_str();
  start.genre = entry.category_label.c_str();
  start.category = category;
  start.has_notes = entry.measured ? entry.has_notes : w.has_notes;
  start.mode = mode == 1 ? PracticeModeTimed : mode == 2 ? PracticeModeWeak : PracticeModeFree;
  start.judge = main_controls_selection(w.judge_list) == 1 ? JudgeFree : JudgeStrict;
  start.input_method = chosen_input_method(w, entry);
  start.started_unix = static_cast<std::int64_t>(std::time(nullptr));
  start.now = app_now_ms(app);
  AnalysisOwner weak;
  if (start.mode == PracticeModeWeak && app.history) {
    // A failed analysis leaves it empty: every exercise then weighs the same.
    WeakQuery query;
    query.set_id = entry.set_id.c_str();
    query.input_method = input_method_setting_value(start.input_method);
    query.days = kWeakPracticeDays;
    query.now = start.started_unix;
    (void)weak_analysis_query(app.history, &query, &weak.analysis);
    start.weak = &weak.analysis;
  }
  begin(w, start);
}

void stop_practice(MainWindow& w) noexcept {
  KillTimer(w.hwnd, TimerPractice);
  finish_practice(w, FinishAsked);
}

void finish_practice(MainWindow& w, FinishReason reason) noexcept {
  AppContext& app = *w.app;
  if (!practice_in_progress(w.flow)) return;
  KillTimer(w.hwnd, TimerPractice);
  key_input_end(w.input_box);
  ResultsSummaryInput input =
      practice_record_run(w.flow, app_now_ms(app), app.history,
                          app.has_history_notice ? app.history_notice.c_str() : nullptr);
  const FinishDecision decision =
      practice_finish_decide(w.flow, app.catalog, app.history, reason, input);
  PendingRun kept;
  const bool keep = pending_view_prepare(app, w.flow, input, &kept);
  const bool guided = w.flow.run.run_guided;
  GuideState before;
  if (guided) before = std::move(w.flow.run.run_guide);
  w.view.clear();
  w.first_start = false;  // the idle panel guides no more
  practice_finish_view(w.flow, input, app.layout, reason, w.view, keep ? &kept.session : nullptr);
  main_view_apply(w, w.view);
  layout_main_window(w);  // the review button for the replay of a run with errors
  if (guided) guide_view_lesson_done(w, before);
  if (keep) pending_view_keep(w, std::move(kept));
  show_discard_button(w, decision.discardable_id);
  if (decision.course_passed) {
    // The passed mark in the list, and the next category ready for Enter.
    fill_category_list(w, decision.next_category >= 0 ? decision.next_category
                                                      : main_controls_selection(w.category_list));
    on_category_changed(w, false);  // the run just done can still be reviewed
  }
  if (w.view.protect_end) {
    w.end_protected = true;
    EnableWindow(w.start, FALSE);
    SetTimer(w.hwnd, TimerProtect, kProtectMs, nullptr);
  }
  // A run in the history: the day's backup, at most one a day; a copy the
  // run held goes on in any case.
  if (input.outcome == RecordCompared || input.outcome == RecordCompareFailed ||
      w.daily_backup.copying())
    history_daily_backup(w);
  tool_windows_refresh_visible(app);
}

void practice_protect_over(MainWindow& w) noexcept {
  KillTimer(w.hwnd, TimerProtect);
  w.end_protected = false;
  if (!practice_in_progress(w.flow)) set_practice_controls(w, false);
}

void practice_escape(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  const std::uint64_t now = app_now_ms(app);
  if (practice_is_paused_by_learner(w.flow, now)) {
    stop_practice(w);
    return;
  }
  w.view.clear();
  practice_pause(w.flow, now, w.view);
  apply(w);
}

void practice_discard(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  if (!w.discardable_id || !app.history || practice_in_progress(w.flow)) return;
  const Status deleted = history_delete_session(app.history, w.discardable_id);
  if (deleted == StatusOk || deleted == StatusNoData) {
    show_result_message(w, message_text(MsgRunDiscarded));
  } else {
    show_result_message(w, message_format(MsgDeleteFailed, status_text(deleted)).c_str());
    return;  // the button stays for another try
  }
  show_discard_button(w, 0);
  if (w.start) SetFocus(w.start);
  guide_view_refresh(w);
  tool_windows_refresh_visible(app);
}

void practice_text_callback(void* context, const wchar_t* units, int count) noexcept {
  auto* w = static_cast<MainWindow*>(context);
  if (!w || !practice_in_progress(w->flow)) return;
  if (w->flow.run.run_input_method != InputMethodText) return;  // keys come one by one
  const UiUtf8String utf8 = ui_utf8_from_utf16(units, count);
  if (!utf8) return;
  w->view.clear();
  practice_on_text(w->flow, utf8.get(), app_now_ms(*w->app), w->view);
  apply(*w);
}

void practice_backspace_callback(void* context) noexcept {
  auto* w = static_cast<MainWindow*>(context);
  if (!w || !practice_in_progress(w->flow)) return;
  w->view.clear();
  practice_on_backspace(w->flow, app_now_ms(*w->app), w->view);
  apply(*w);
}

void practice_key_callback(void* context, std::uint32_t key) noexcept {
  auto* w = static_cast<MainWindow*>(context);
  if (!w || !practice_in_progress(w->flow)) return;
  w->view.clear();
  practice_on_key(w->flow, key, app_now_ms(*w->app), w->view);
  apply(*w);
}

void on_practice_timer(MainWindow& w) noexcept {
  if (!practice_in_progress(w.flow)) return;
  w.view.clear();
  practice_tick(w.flow, app_now_ms(*w.app), w.view);
  apply(w);
}

void practice_layout_changed(MainWindow& w) noexcept {
  if (!practice_in_progress(w.flow)) {
    show_neutral_keyboard(w);
    return;
  }
  w.view.clear();
  refresh_key_hint(w.flow, w.view);
  main_view_apply(w, w.view);
}

void on_category_changed(MainWindow& w, bool clear_review) noexcept {
  if (practice_in_progress(w.flow)) return;
  const int category = main_controls_selection(w.category_list);
  if (main_controls_guided(w)) {
    guide_view_measure(w);
  } else {
    measure_category(w, category);
  }
  const auto& entries = w.app->catalog.entries;
  // Guided lessons choose their input in the Lessons list.
  input_chooser_show_for(
      w, !main_controls_guided(w) && category >= 0 && category < static_cast<int>(entries.size())
             ? &entries[static_cast<std::size_t>(category)]
             : nullptr);
  clear_previous_panel(w);
  w.view.clear();
  if (clear_review) clear_review_list(w.flow, w.view);
  main_view_apply(w, w.view);
  // The chosen category's pass mark, before its first run; the panel of a
  // run just finished stays.
  if (clear_review) show_idle_panel(w);
  layout_main_window(w);
}

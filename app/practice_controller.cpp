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
#include "app/input_chooser.h"
#include "app/key_input.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "app/pending_view.h"
#include "app/practice_finish.h"
#include "app/tool_windows.h"
#include "history/history_delete.h"
#include "history/history_store.h"
#include "keyboard/kana_layout.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

int selection(HWND combo) {
  return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

// Owns the analysis behind the weights of a weak-spots start.
struct AnalysisOwner {
  WeakAnalysis analysis{};
  AnalysisOwner() = default;
  AnalysisOwner(const AnalysisOwner&) = delete;
  AnalysisOwner& operator=(const AnalysisOwner&) = delete;
  ~AnalysisOwner() { weak_analysis_free(&analysis); }
};

void apply(MainWindow& w) noexcept {
  main_view_apply(w, w.view);
  if (w.view.finish) practice_finish(w, FinishTimeUp);
}

// Whether a finished run of a course category passed it, and the next
// category of the course (-1: none).
int judge_course(const AppContext& app, ResultsSummaryInput& input) {
  const auto& entries = app.catalog.entries;
  const int index = app.flow.run.run_category;
  if (index < 0 || index >= static_cast<int>(entries.size())) return -1;
  const ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(index)];
  CourseMark mark{};
  if (!course_mark(entry.set_id) || !course_mark_for(app.history, entry.set_id, &mark)) return -1;
  input.course_cpm = mark.cpm;
  input.course_accuracy = mark.accuracy;
  const bool stored = input.outcome == RecordCompared || input.outcome == RecordCompareFailed;
  if (!stored || !course_run_passes(mark, input.result)) {
    input.course = CourseNotYet;
    return -1;
  }
  input.course = CoursePassed;
  const int next = course_next(app.catalog, index);
  if (next >= 0) input.course_next = entries[static_cast<std::size_t>(next)].category_label;
  return next;
}

// The input method for a category: the learner's choice where the category
// offers one (Japanese exercises), else committed text.
InputMethod chosen_input_method(const MainWindow& w, const ExerciseCatalogEntry& entry) {
  if (entry.ascii_only || !w.input_list ||
      !(GetWindowLongPtrW(w.input_list, GWL_STYLE) & WS_VISIBLE))
    return InputMethodText;
  return input_method_of_item(w, selection(w.input_list));
}

// Kana legends beside the Latin captions of the JIS keys, for kana input.
void show_kana_legends(MainWindow& w, bool on) {
  if (!w.keyboard_view) return;
  if (!on) {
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

// A run the learner stopped before the comparison minimum can be discarded
// from the result screen: it would only weigh on the weak spots.
void offer_discard(MainWindow& w, const ResultsSummaryInput& input, FinishReason reason) {
  const bool stored = input.outcome == RecordCompared || input.outcome == RecordCompareFailed;
  w.discardable_id = stored && reason == FinishAsked && input.session_id > 0 &&
                             input.result.elapsed_ms < HISTORY_MIN_COMPARE_MS
                         ? input.session_id
                         : 0;
  if (w.discard_button) ShowWindow(w.discard_button, w.discardable_id ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

void practice_start(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  // Keys typed just after the time limit ended a run must not start another.
  if (w.end_protected || practice_in_progress(app.flow)) return;
  const int category = selection(w.category_list);
  const auto& entries = app.catalog.entries;
  if (category < 0 || category >= static_cast<int>(entries.size())) return;
  const ExerciseCatalogEntry& entry = entries[static_cast<std::size_t>(category)];
  const int mode = selection(w.mode_list);

  FlowStart start;
  start.path = entry.path.c_str();
  start.set_id = entry.set_id.c_str();
  start.genre = entry.category_label.c_str();
  start.category = category;
  start.has_notes = entry.measured ? entry.has_notes : w.has_notes;
  start.mode = mode == 1 ? PracticeModeTimed : mode == 2 ? PracticeModeWeak : PracticeModeFree;
  start.judge = selection(w.judge_list) == 1 ? JudgeFree : JudgeStrict;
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
  w.view.clear();
  start_practice(app.flow, start, w.view);
  if (practice_in_progress(app.flow)) {
    offer_discard(w, ResultsSummaryInput{}, FinishAsked);
    key_input_begin(w, start.input_method);
    show_kana_legends(w, start.input_method == InputMethodKana);
  }
  apply(w);
}

void practice_stop(MainWindow& w) noexcept {
  KillTimer(w.hwnd, kPracticeTimer);
  if (practice_in_progress(w.app->flow)) practice_finish(w, FinishAsked);
}

void practice_finish(MainWindow& w, FinishReason reason) noexcept {
  AppContext& app = *w.app;
  if (!practice_in_progress(app.flow)) return;
  KillTimer(w.hwnd, kPracticeTimer);
  practice_finish_session(app.flow, app_now_ms(app));
  key_input_end(w);
  ResultsSummaryInput input = practice_record_run(
      app.flow, app.history, app.has_history_notice ? app.history_notice.c_str() : nullptr);
  const int next = judge_course(app, input);
  PendingRun kept;
  const bool keep = pending_view_prepare(app, input, &kept);
  w.view.clear();
  practice_finish_view(app.flow, input, app.layout, reason, w.view, keep ? &kept.session : nullptr);
  main_view_apply(w, w.view);
  if (keep) pending_view_keep(w, std::move(kept));
  offer_discard(w, input, reason);
  if (input.course == CoursePassed) {
    // The passed mark in the list, and the next category ready for Enter.
    fill_category_list(w, next >= 0 ? next : selection(w.category_list));
    practice_category_changed(w);
  }
  if (w.view.protect_end) {
    w.end_protected = true;
    EnableWindow(w.start, FALSE);
    SetTimer(w.hwnd, kProtectTimer, kProtectMs, nullptr);
  }
  tool_windows_refresh_visible(app);
}

void practice_protect_over(MainWindow& w) noexcept {
  KillTimer(w.hwnd, kProtectTimer);
  w.end_protected = false;
  if (!practice_in_progress(w.app->flow)) set_practice_controls(w, false);
}

void practice_escape(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  const std::uint64_t now = app_now_ms(app);
  if (practice_is_paused_by_learner(app.flow, now)) {
    practice_stop(w);
    return;
  }
  w.view.clear();
  practice_pause(app.flow, now, w.view);
  apply(w);
}

void practice_discard(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  if (!w.discardable_id || !app.history || practice_in_progress(app.flow)) return;
  const Status deleted = history_delete_session(app.history, w.discardable_id);
  if (deleted == StatusOk || deleted == StatusNoData) {
    show_result_message(w, message_text(MsgRunDiscarded));
  } else {
    show_result_message(w, message_format(MsgDeleteFailed, status_text(deleted)).c_str());
    return;  // the button stays for another try
  }
  w.discardable_id = 0;
  if (w.discard_button) ShowWindow(w.discard_button, SW_HIDE);
  if (w.start) SetFocus(w.start);
  tool_windows_refresh_visible(app);
}

void practice_text_callback(void* context, const wchar_t* units, int count) noexcept {
  auto* w = static_cast<MainWindow*>(context);
  if (!w || !practice_in_progress(w->app->flow)) return;
  if (w->app->flow.run.run_input_method != InputMethodText) return;  // keys come one by one
  const UiUtf8String utf8 = ui_utf8_from_utf16(units, count);
  if (!utf8) return;
  w->view.clear();
  practice_on_text(w->app->flow, utf8.get(), app_now_ms(*w->app), w->view);
  apply(*w);
}

void practice_key(MainWindow& w, std::uint32_t key) noexcept {
  if (!practice_in_progress(w.app->flow)) return;
  w.view.clear();
  practice_on_key(w.app->flow, key, app_now_ms(*w.app), w.view);
  apply(w);
}

void practice_backspace_callback(void* context) noexcept {
  auto* w = static_cast<MainWindow*>(context);
  if (!w || !practice_in_progress(w->app->flow)) return;
  w->view.clear();
  practice_on_backspace(w->app->flow, app_now_ms(*w->app), w->view);
  apply(*w);
}

void practice_timer(MainWindow& w) noexcept {
  if (!practice_in_progress(w.app->flow)) return;
  w.view.clear();
  practice_tick(w.app->flow, app_now_ms(*w.app), w.view);
  apply(w);
}

void practice_layout_changed(MainWindow& w) noexcept {
  if (!practice_in_progress(w.app->flow)) {
    show_neutral_keyboard(w);
    return;
  }
  w.view.clear();
  refresh_key_hint(w.app->flow, w.view);
  main_view_apply(w, w.view);
}

void practice_category_changed(MainWindow& w) noexcept {
  if (practice_in_progress(w.app->flow)) return;
  const int category = selection(w.category_list);
  measure_category(w, category);
  const auto& entries = w.app->catalog.entries;
  input_chooser_show_for(w, category >= 0 && category < static_cast<int>(entries.size())
                                ? &entries[static_cast<std::size_t>(category)]
                                : nullptr);
  clear_previous_panel(w);
  w.view.clear();
  clear_review_list(w.app->flow, w.view);
  main_view_apply(w, w.view);
  layout_main_window(w);
}

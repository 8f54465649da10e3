// The main window's side of the practice flow.
#include "app/practice_controller.h"

#include <ctime>
#include <new>
#include <string>

#include "analysis/weak_analysis.h"
#include "analysis/weak_weights.h"
#include "app/app_context.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "app/practice_finish.h"
#include "app/tool_windows.h"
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
  if (w.view.finish) practice_finish(w);
}

}  // namespace

void practice_start(MainWindow& w) noexcept {
  AppContext& app = *w.app;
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
  start.started_unix = static_cast<std::int64_t>(std::time(nullptr));
  start.now = app_now_ms(app);
  AnalysisOwner weak;
  if (start.mode == PracticeModeWeak && app.history) {
    // A failed analysis leaves it empty: every exercise then weighs the same.
    (void)weak_analysis_run(app.history, entry.set_id.c_str(), kWeakPracticeDays,
                            start.started_unix, &weak.analysis);
    start.weak = &weak.analysis;
  }
  w.view.clear();
  start_practice(app.flow, start, w.view);
  apply(w);
}

void practice_stop(MainWindow& w) noexcept {
  KillTimer(w.hwnd, kPracticeTimer);
  if (practice_in_progress(w.app->flow)) practice_finish(w);
}

void practice_finish(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  if (!practice_in_progress(app.flow)) return;
  KillTimer(w.hwnd, kPracticeTimer);
  practice_finish_session(app.flow, app_now_ms(app));
  const ResultsSummaryInput input = practice_record_run(
      app.flow, app.history, app.has_history_notice ? app.history_notice.c_str() : nullptr);
  w.view.clear();
  practice_finish_view(app.flow, input, app.layout, w.view);
  main_view_apply(w, w.view);
  tool_windows_refresh_visible(app);
}

void practice_text_callback(void* context, const wchar_t* units, int count) noexcept {
  auto* w = static_cast<MainWindow*>(context);
  if (!w || !practice_in_progress(w->app->flow)) return;
  const UiUtf8String utf8 = ui_utf8_from_utf16(units, count);
  if (!utf8) return;
  w->view.clear();
  practice_on_text(w->app->flow, utf8.get(), app_now_ms(*w->app), w->view);
  apply(*w);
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
  measure_category(w, selection(w.category_list));
  clear_previous_panel(w);
  w.view.clear();
  clear_review_list(w.app->flow, w.view);
  main_view_apply(w, w.view);
  layout_main_window(w);
}

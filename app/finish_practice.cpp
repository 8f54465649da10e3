// The end of a practice run: the session is recorded in the history and
// compared with earlier records and the set's goal, the keyboard shows the
// keys that were mistyped, the summary goes into the result area, the main
// window returns to idle and visible tool windows catch up.
#include "app/finish_practice.h"

#include <new>
#include <string>
#include <vector>

#include "app/app_clock.h"
#include "app/app_shell.h"
#include "app/main_window.h"
#include "app/menus_tools.h"
#include "app/messages.h"
#include "app/practice_run.h"
#include "app/results_summary.h"
#include "app/wide_text.h"
#include "core/practice_session.h"
#include "history/history_goals.h"
#include "history/history_record.h"
#include "widgets/keyboard_view.h"

namespace {

const ExerciseCatalogEntry* run_entry() {
  const auto& entries = g_shell.catalog.entries;
  const int index = g_run.run_category;
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

// Records the run and fills in what the history answered: the outcome, the
// comparison and, for a compared run, the goal and its states.
void record_run(ResultsSummaryInput& in) {
  if (!g_shell.history) {
    in.outcome = RecordNoHistory;
    in.history_notice = g_shell.has_history_notice ? g_shell.history_notice.c_str() : nullptr;
    return;
  }
  const ExerciseCatalogEntry* entry = run_entry();
  const char* set_id = entry ? entry->set_id.c_str() : "";
  SessionRecordInfo info;
  info.started_unix = g_run.run_started_unix;
  info.set_id = set_id;
  info.set_version_hash = g_run.run_set.file_hash;
  info.genre = entry ? entry->category_label.c_str() : "";
  info.practice = g_run.has_run_weights                                 ? "weak"
                  : practice_session_time_limit(g_run.run_session) != 0 ? "timed"
                                                                        : "free";
  info.input_method = "";
  info.platform = "windows-x86";
  info.app_version = "1.2.0";
  std::int64_t id = 0;
  const Status saved = history_save_session(g_shell.history, &info, g_run.run_session, &id);
  if (saved == StatusNoData) {
    in.outcome = RecordNothingTyped;
    return;
  }
  if (saved != StatusOk) {
    in.outcome = RecordSaveFailed;
    in.save_status = saved;
    return;
  }
  if (history_compare(g_shell.history, id, &in.comparison) != StatusOk) {
    in.outcome = RecordCompareFailed;
    return;
  }
  in.outcome = RecordCompared;
  if (!in.comparison.comparable) return;
  if (history_get_goal(g_shell.history, set_id, &in.goal) != StatusOk) return;
  in.has_goal = 1;
  goal_check(&in.goal, &in.result, &in.speed_state, &in.accuracy_state);
}

void show_neutral_keyboard(HWND view) {
  keyboard_view_show_next_key(view, 0);
  keyboard_view_set_hint(view, message_text(65));
}

// The keys that were mistyped, for runs whose every character has a key;
// otherwise (or without memory for it) the finger colours.
void show_key_results(HWND view) {
  if (!view) return;
  if (!g_run.run_ascii_only) {
    show_neutral_keyboard(view);
    return;
  }
  std::uint32_t count = 0;
  const InputEvent* events = practice_session_events(g_run.run_session, &count);
  KeyResults keys;
  if (results_key_levels(g_shell.layout, events, count, &keys) != StatusOk) {
    show_neutral_keyboard(view);
    return;
  }
  try {
    std::vector<const char*> texts(keys.texts.size(), nullptr);
    for (std::size_t k = 0; k < texts.size(); ++k)
      if (!keys.texts[k].empty()) texts[k] = keys.texts[k].c_str();
    keyboard_view_show_levels(view, keys.levels.data(), texts.data(), 0);
  } catch (const std::bad_alloc&) {
    show_neutral_keyboard(view);
    return;
  }
  keyboard_view_set_hint(view, message_text(keys.miss_total > 0 ? 66 : 67));
}

}  // namespace

void finish_practice() noexcept {
  if (!practice_in_progress()) return;
  practice_session_finish(g_run.run_session, app_now_ms());
  ResultsSummaryInput in;
  practice_session_result(g_run.run_session, &in.result);
  record_run(in);

  MainWindow* w = main_window();
  show_key_results(w ? w->keyboard_view : nullptr);
  const std::string summary = results_summary_text(in, display_language());
  if (w) {
    if (w->result_area) set_window_text_utf8(w->result_area, summary.c_str());
    if (w->status_line) set_window_text_utf8(w->status_line, message_text(76));
  }
  end_practice_run();
  refresh_input_box();
  show_panel_message(message_text(51));
  set_practice_controls(0);
  if (w && w->start) SetFocus(w->start);
  tool_window_hooks().refresh_visible();
}

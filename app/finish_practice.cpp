// The end of a practice run: the session is recorded in the history, the
// summary with the comparison against earlier records goes into the result
// area, and the main window returns to idle.
#include "app/finish_practice.h"

#include <string>

#include "app/app_clock.h"
#include "app/app_shell.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/practice_run.h"
#include "app/wide_text.h"
#include "core/practice_session.h"
#include "history/history_record.h"
#include "widgets/keyboard_view.h"

namespace {

// Minimum length of a compared session, in seconds, as the learner reads it.
constexpr unsigned kCompareSeconds = HISTORY_MIN_COMPARE_MS / 1000;

double current_speed() {
  SessionResult r{};
  practice_session_result(g_run.run_session, &r);
  return session_result_speed(r);
}

// The record line: what became of the session in the history.
std::string record_line() {
  if (!g_shell.history) return g_shell.has_history_notice ? g_shell.history_notice : std::string();
  const ExerciseCatalogEntry* entry = nullptr;
  if (g_run.run_category >= 0 &&
      g_run.run_category < static_cast<int>(g_shell.catalog.entries.size()))
    entry = &g_shell.catalog.entries[static_cast<std::size_t>(g_run.run_category)];
  SessionRecordInfo info;
  info.started_unix = g_run.run_started_unix;
  info.set_id = entry ? entry->set_id.c_str() : "";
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
  if (saved == StatusNoData) return message_text(32);
  if (saved != StatusOk) return message_format(33, status_text(saved));

  SessionComparison cmp{};
  if (history_compare(g_shell.history, id, &cmp) != StatusOk)
    return message_format(33, status_text(StatusDatabaseError));
  if (!cmp.comparable) return message_format(34, kCompareSeconds);
  std::string line;
  if (cmp.is_new_best) {
    line = cmp.has_best ? message_format(35, cmp.best_cpm) : std::string(message_text(36));
  } else {
    line = message_format(37, cmp.best_cpm);
  }
  if (cmp.has_previous)
    line += message_format(38, cmp.previous_cpm, current_speed() - cmp.previous_cpm);
  return line;
}

}  // namespace

void finish_practice() noexcept {
  if (!practice_in_progress()) return;
  practice_session_finish(g_run.run_session, app_now_ms());
  SessionResult r{};
  practice_session_result(g_run.run_session, &r);
  const double speed = session_result_speed(r);
  const double accuracy = session_result_accuracy(r);
  const std::string record = record_line();

  MainWindow* w = main_window();
  if (w && w->keyboard_view) {
    keyboard_view_show_next_key(w->keyboard_view, 0);
    keyboard_view_set_hint(w->keyboard_view, message_text(65));
  }
  const std::string speed_text =
      speed < 0 ? std::string(message_text(73)) : message_format(74, speed);
  const std::string accuracy_text =
      accuracy < 0 ? std::string(message_text(73)) : text_format("%.1f %%", accuracy);
  const std::string summary =
      message_format(75, speed_text.c_str(), accuracy_text.c_str(), r.correct_chars, r.completed,
                     r.misses, r.corrections, r.elapsed_ms / 1000.0, record.c_str());
  if (w) {
    if (w->result_area) set_window_text_utf8(w->result_area, summary.c_str());
    if (w->status_line) set_window_text_utf8(w->status_line, message_text(76));
  }
  end_practice_run();
  refresh_input_box();
  show_panel_message(message_text(51));
  set_practice_controls(0);
  if (w && w->start) SetFocus(w->start);
}

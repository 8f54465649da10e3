// The main window's side of the runs that wait to be saved: keeping a run
// whose save failed, the retry timer, the status line while they wait, the
// question at close, the end of the Windows session, the history that waits
// to open at start-up, and the import of pending files.
#pragma once

#include <windows.h>

#include "app/pending_runs.h"
#include "app/results_summary.h"

struct AppContext;
struct MainWindow;
struct PracticeFlow;

// At the end of the Windows session a program has a few seconds: every lock
// is waited for at most this long there.
inline constexpr int kEndSessionWaitMs = 1000;

// Start-up could not open the history at the UTF-8 `path` for `why`, one of
// the causes pending_history_can_wait names: the retry timer opens it once
// it can, the runs practised meanwhile are kept, and the notice says so
// instead of MsgHistoryOpenFailed.
void pending_view_history_waits(AppContext& app, const char* path, Status why) noexcept;

// Start-up, once the main window exists and before it is shown: starts the
// retry timer when something waits (the pending files of the data folder,
// when the history is open, are imported by its steps once the window is
// on the screen) and tells the learner on the status line.
void pending_view_started(MainWindow& w) noexcept;

// The end of a run of `flow`, after practice_record_run: true when the run is
// to wait (pending_should_keep); *out then holds its description, `input`
// says RecordKept, and the caller moves the session into out->session
// (through practice_finish_view) and hands the run to pending_view_keep.
bool pending_view_prepare(AppContext& app, const PracticeFlow& flow, ResultsSummaryInput& input,
                          PendingRun* out) noexcept;

// Queues a run that pending_view_prepare described, starts the retry timer
// and shows the waiting runs on the status line.
void pending_view_keep(MainWindow& w, PendingRun&& run) noexcept;

// What a step of the retry timer changed that the main window takes up.
struct PendingTimerOutcome {
  // The history that waited opened (app.history holds it now, and tool
  // windows made without it are made again): what start-up reads from the
  // history is for the caller to apply.
  bool history_opened = false;
  bool sessions_added = false;  // pending files brought sessions in
};

// TimerPending: one step of pending_tick, and what it changed on the screen.
PendingTimerOutcome pending_view_timer(MainWindow& w) noexcept;

// WM_CLOSE, after the run in progress was finished: true when the window may
// be destroyed. While runs wait, the learner chooses between waiting (the
// window closes by itself once they are saved) and a pending file; with no
// history to wait for, the file is written without asking. A file that
// cannot be written keeps the window open and says why.
bool pending_view_may_close(MainWindow& w) noexcept;

// WM_ENDSESSION with the session ending, after the run in progress was
// finished: saves what can be saved within kEndSessionWaitMs a lock and
// writes the rest into a pending file. Asks nothing.
void pending_view_end_session(MainWindow& w) noexcept;

// Finished runs that could not be saved in the history yet: the queue that
// keeps them, the retries, the pending files that keep them past the end of
// the program, their import into the history, and what the retry timer does.
//
// A pending file is a small history file of the program's own schema (made by
// history_open, written by history_save_session) in the data folder's
// "pending" folder, named "runs-<unix seconds>-<process id>-<n>.sqlite3". At
// the next start, once the window is shown, or once a history that waited
// opens, the files are merged into the history a step at a time
// (app/pending_import.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/pending_import.h"
#include "app/results_summary.h"
#include "core/practice_session.h"
#include "core/status.h"
#include "history/history_record.h"
#include "history/history_store.h"

// One finished run that waits: the session itself and copies of the texts of
// its SessionRecordInfo.
struct PendingRun {
  PracticeSessionPtr session;
  std::int64_t started_unix = 0;
  ExerciseHash set_version_hash = 0;
  std::string set_id;
  std::string genre;
  std::string practice;
  std::string input_method;
  std::string platform;
  std::string app_version;
  Status last_status = StatusOk;  // why the latest attempt did not save it
};

// The runs that wait, oldest first, and what else the program waits for.
struct PendingState {
  std::vector<PendingRun> runs;
  std::string folder;        // UTF-8 "pending" folder of the data folder; "" without one
  std::string history_path;  // UTF-8, while the history waits to open
  int history_waiting = 0;   // the history could not be opened at start-up and is tried again
  // Why it waits: StatusBusy (another program holds it), StatusDiskFull (no
  // room to bring it up to date), StatusLinkRefused (a link in its place).
  Status history_waits_for = StatusBusy;
  int files_waiting = 0;     // pending files are to be imported once the history allows it
  int close_when_saved = 0;  // the learner chose to wait at close
  PendingImportWork import;  // the import of pending files under way
};

// True for the causes start-up waits out for the history instead of
// carrying on without it: another program holding it, no room to bring it
// up to date, a link in its place (the learner may free room or remove the
// link); the runs practised meanwhile are kept.
bool pending_history_can_wait(Status open_status) noexcept;

// ---- Keeping a run ----

// True when the run that practice_record_run described should wait: its
// save failed for a cause that may pass or be worked around (every failure
// but StatusNoData and StatusInvalidArgument), or there is no history yet
// because it waits to open.
bool pending_should_keep(const ResultsSummaryInput& input, const PendingState& state) noexcept;

// Copies the texts of `info` into *out and notes `why`; the session is moved
// in later. Status: StatusOk; StatusOutOfMemory.
Status pending_run_describe(const SessionRecordInfo& info, Status why, PendingRun* out) noexcept;

// The SessionRecordInfo of a kept run, borrowing the run's texts.
SessionRecordInfo pending_run_info(const PendingRun& run) noexcept;

// Adds `run` at the end of the queue.
// Status: StatusOk; StatusInvalidArgument (no session); StatusOutOfMemory
// (the run stays in `run`).
Status pending_add(PendingState& state, PendingRun&& run) noexcept;

// ---- Retrying ----

struct PendingRetry {
  std::uint32_t saved = 0;  // runs saved and taken from the queue
  Status status =
      StatusOk;  // why the first run left could not be saved; StatusOk when none is left
};

// Saves the waiting runs in order, each with one attempt that waits at most
// `wait_ms` for a lock, and stops at the first that fails (its last_status
// tells why; it and the later ones stay). Without a history nothing is tried
// and the status is StatusInvalidState.
PendingRetry pending_retry(PendingState& state, HistoryStore* history, int wait_ms) noexcept;

// ---- Pending files ----

// "runs-<unix_seconds>-<process_id>-<n>.sqlite3".
std::string pending_file_name(std::int64_t unix_seconds, std::uint32_t process_id, std::uint32_t n);

struct PendingWrite {
  std::uint32_t written = 0;  // runs now in the file and no longer in the queue
  Status status = StatusOk;   // the first failure
  std::string path;           // UTF-8 path of the file, when one was kept
};

// Writes the waiting runs into a new pending file in state.folder (made when
// missing), each run in its own transaction; the runs written leave the
// queue, so each run is either in the file or still in the queue. A file that
// ends with no run in it is removed again.
// Status: StatusOk (every run written, or none waited); StatusNoData (no
// folder); StatusLinkRefused (the folder is a link: nothing is written
// where it leads); StatusWriteFailed (the folder or a new file could not be made);
// StatusDiskFull; StatusOutOfMemory; StatusDatabaseError.
PendingWrite pending_write_file(PendingState& state, std::int64_t unix_seconds,
                                std::uint32_t process_id) noexcept;

// ---- The retry timer ----

struct PendingTick {
  HistoryStore* opened = nullptr;  // the history that waited, opened now: the caller takes it
  Status open_failed = StatusOk;   // the history that waited failed to open for another cause
  bool importing = false;          // an import of pending files goes on after this step
  bool imported = false;           // the import ended in this step: state.import.done tells
  PendingRetry retry;              // runs saved in this step
  bool work_left = false;          // something still waits for the history: keep the timer
};

// One step of the retry timer: opens the history that waits (when the file is
// free within `wait_ms`), imports pending files a step at a time once the
// history allows it (kPendingImportStepRows rows a step), then retries the
// waiting runs. Nothing here waits longer than `wait_ms` for a lock (but the
// moment between the look at the lock and the open, see
// history_open_when_free). A history that fails to open for a cause
// pending_history_can_wait does not name ends the wait, and the runs take
// that cause as their last_status. `history` is the open history, or null.
PendingTick pending_tick(PendingState& state, HistoryStore* history, int wait_ms) noexcept;

// True while something waits that the retry timer can do: the history to
// open, or with a history, files to import or runs to save.
bool pending_work_left(const PendingState& state, const HistoryStore* history) noexcept;

// ---- Texts ----

// The status line while something waits: the import of pending files under
// way (MsgPendingImporting); the waiting runs with the reason of the first
// (message MsgPendingWaiting, or MsgPendingWaitingToClose when the program
// closes once they are saved); while the history waits MsgHistoryWaitingStatus
// (held by another program) or MsgHistoryWaitingForStatus (the notice has
// the reason);
// "" when nothing waits or memory runs out.
std::string pending_status_line(const PendingState& state) noexcept;

// The question asked at close while runs wait (MsgCloseWithPending).
std::string pending_close_question(const PendingState& state) noexcept;

// ---- The end of the Windows session ----

// Tries each waiting run once (at most `wait_ms` each for a lock), then
// writes the rest into a pending file. Status: StatusOk (no run is left in
// memory), else the status of pending_write_file.
Status pending_end_session(PendingState& state, HistoryStore* history, int wait_ms,
                           std::int64_t unix_seconds, std::uint32_t process_id) noexcept;

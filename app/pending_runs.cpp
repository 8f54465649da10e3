// The queue of runs that wait to be saved, their pending files and the import
// of those files (see the header).
#include "app/pending_runs.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "app/exercise_catalog.h"
#include "core/file_kind.h"
#include "history/history_retry.h"

namespace {

namespace fs = std::filesystem;

// pending_list_files picks up names that end this way, so a file written under another suffix
// would never be imported.
constexpr std::string_view kPendingSuffix = ".sqlite3";

// Going through u8string makes the filesystem library read the bytes as UTF-8; a plain std::string
// would be read in the system's narrow encoding, and a folder with accented letters could come out
// wrong.
fs::path path_of(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

struct StoreCloser {
  void operator()(HistoryStore* store) const noexcept { history_close(store); }
};
using StoreOwner = std::unique_ptr<HistoryStore, StoreCloser>;

// A name in `folder` that nothing has yet, not even a link.
bool fresh_path(const std::string& folder, std::int64_t unix_seconds, std::uint32_t process_id,
                std::string* out) {
  // The counter separates files written by one process within the same second: with 1700000000 and
  // 42 the first try is "runs-1700000000-42-0.sqlite3", the next ends in "-1". After n = 999 it
  // gives up.
  for (std::uint32_t n = 0; n < 1000; ++n) {
    std::string path = joined(folder, pending_file_name(unix_seconds, process_id, n));
    // The journal's name must be free as well, since SQLite could take a leftover journal for that
    // of the new database and roll it back into it.
    if (file_kind(path.c_str()) == FileKindMissing &&
        file_kind((path + "-journal").c_str()) == FileKindMissing) {
      *out = std::move(path);
      return true;
    }
  }
  return false;
}

}  // namespace

bool pending_history_can_wait(Status open_status) noexcept {
  return open_status == StatusBusy || open_status == StatusDiskFull ||
         open_status == StatusLinkRefused;
}

bool pending_should_keep(const ResultsSummaryInput& input, const PendingState& state) noexcept {
  if (input.outcome == RecordNoHistory) return state.history_waiting != 0;
  if (input.outcome != RecordSaveFailed) return false;
  // pending_retry stops at the first run that fails, so a run that can never be saved would hold
  // up all those queued behind it.
  return input.save_status != StatusNoData && input.save_status != StatusInvalidArgument;
}

Status pending_run_describe(const SessionRecordInfo& info, Status why, PendingRun* out) noexcept {
  if (!out) return StatusInvalidArgument;
  // A null text becomes "", so pending_run_info later hands out an empty string where the original
  // pointer was null.
  const auto text = [](const char* s) { return std::string(s ? s : ""); };
  try {
    out->started_unix = info.started_unix;
    out->set_version_hash = info.set_version_hash;
    out->set_id = text(info.set_id);
    out->genre = text(info.genre);
    out->practice = text(info.practice);
    out->input_method = text(info.input_method);
    out->platform = text(info.platform);
    out->app_version = text(info.app_version);
    out->last_status = why;
    return StatusOk;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

// The pointers hold only while the run is neither changed, moved nor destroyed; growing or erasing
// from the queue moves runs, so the info is built afresh for each save.
SessionRecordInfo pending_run_info(const PendingRun& run) noexcept {
  SessionRecordInfo info;
  info.started_unix = run.started_unix;
  info.set_id = run.set_id.c_str();
  info.set_version_hash = run.set_version_hash;
  info.genre = run.genre.c_str();
  info.practice = run.practice.c_str();
  info.input_method = run.input_method.c_str();
  info.platform = run.platform.c_str();
  info.app_version = run.app_version.c_str();
  return info;
}

Status pending_add(PendingState& state, PendingRun&& run) noexcept {
  // The saving loops pass run.session.get() on unchecked, so a run without a session must not
  // enter the queue.
  if (!run.session) return StatusInvalidArgument;
  try {
    // Growing first means that a failed allocation leaves `run` untouched with the caller.
    state.runs.reserve(state.runs.size() + 1);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  state.runs.push_back(std::move(run));  // cannot throw once reserved
  return StatusOk;
}

PendingRetry pending_retry(PendingState& state, HistoryStore* history, int wait_ms) noexcept {
  PendingRetry retry;
  if (state.runs.empty()) return retry;
  if (!history) {
    retry.status = StatusInvalidState;
    return retry;
  }
  // `done` counts the runs saved from the front, and is also the index of the run that failed when
  // the loop breaks.
  std::size_t done = 0;
  for (; done < state.runs.size(); ++done) {
    PendingRun& run = state.runs[done];
    const SessionRecordInfo info = pending_run_info(run);
    const Status saved =
        history_save_session_briefly(history, &info, run.session.get(), wait_ms, nullptr);
    if (saved != StatusOk) {
      run.last_status = saved;
      retry.status = saved;
      break;
    }
  }
  // Erasing once, after the loop, keeps the indexes steady while saving. If the third of five runs
  // fails, done is 2: two leave, and the failed one becomes the front, whose last_status the
  // status line and the close question show.
  state.runs.erase(state.runs.begin(), state.runs.begin() + static_cast<std::ptrdiff_t>(done));
  retry.saved = static_cast<std::uint32_t>(done);
  return retry;
}

std::string pending_file_name(std::int64_t unix_seconds, std::uint32_t process_id,
                              std::uint32_t n) {
  return "runs-" + std::to_string(unix_seconds) + "-" + std::to_string(process_id) + "-" +
         std::to_string(n) + std::string(kPendingSuffix);
}

PendingWrite pending_write_file(PendingState& state, std::int64_t unix_seconds,
                                std::uint32_t process_id) noexcept {
  PendingWrite write;
  if (state.runs.empty()) return write;
  if (state.folder.empty()) {
    write.status = StatusNoData;
    return write;
  }
  // This comes before the folder is created or tested, because is_directory follows a link and
  // would accept its target.
  if (file_kind(state.folder.c_str()) == FileKindLink) {
    write.status = StatusLinkRefused;
    return write;
  }
  try {
    std::error_code ec;
    // The error is not looked at here: the is_directory test below decides, whether the folder was
    // just made or already there.
    fs::create_directories(path_of(state.folder), ec);
    std::string path;
    if (!fs::is_directory(path_of(state.folder), ec) ||
        !fresh_path(state.folder, unix_seconds, process_id, &path)) {
      write.status = StatusWriteFailed;
      return write;
    }
    HistoryStore* opened = nullptr;
    write.status = history_open(&opened, path.c_str());
    // The owner takes the store before anything else can throw, so it is closed on every way out;
    // when it is null nothing is closed.
    StoreOwner store(opened);
    std::size_t done = 0;
    // If the open failed the loop does not run, done stays 0, and whatever was created at the path
    // is removed below.
    for (; write.status == StatusOk && done < state.runs.size(); ++done) {
      PendingRun& run = state.runs[done];
      const SessionRecordInfo info = pending_run_info(run);
      const Status saved = history_save_session(store.get(), &info, run.session.get(), nullptr);
      if (saved != StatusOk) {
        write.status = saved;
        break;
      }
    }
    // The store has to be closed before the file can be removed, as Windows does not delete a file
    // that SQLite holds open.
    store.reset();
    state.runs.erase(state.runs.begin(), state.runs.begin() + static_cast<std::ptrdiff_t>(done));
    write.written = static_cast<std::uint32_t>(done);
    if (done == 0) {
      pending_remove_file(path);
    } else {
      // A path is also given when a later run failed: with two of three written, status holds the
      // failure, written is 2 and one run is still queued.
      write.path = std::move(path);
    }
    return write;
  } catch (const std::bad_alloc&) {
    write.status = StatusOutOfMemory;
    return write;
  }
}

bool pending_work_left(const PendingState& state, const HistoryStore* history) noexcept {
  if (state.history_waiting) return true;
  // Without a history that is open or waited for, queued runs do not count, as no timer step could
  // save them; they are left for a pending file.
  return history && (state.files_waiting || !state.runs.empty());
}

PendingTick pending_tick(PendingState& state, HistoryStore* history, int wait_ms) noexcept {
  PendingTick tick;
  if (state.history_waiting) {
    HistoryStore* opened = nullptr;
    const Status status = history_open_when_free(&opened, state.history_path.c_str(), wait_ms);
    if (status != StatusOk && pending_history_can_wait(status)) {
      // Busy now when it waited for room, or the other way round: the runs
      // tell the latest cause.
      if (status != StatusBusy) state.history_waits_for = status;
      // Neither the import nor the retry can do anything without a history, so the step ends here
      // and the timer goes on.
      tick.work_left = true;
      return tick;
    }
    // Cleared for success and final failure alike; otherwise pending_work_left would keep
    // reporting work and the next tick would open the history again.
    state.history_waiting = 0;
    if (status != StatusOk) {
      // The runs wait for the close now, which puts them in a pending file.
      tick.open_failed = status;
      for (PendingRun& run : state.runs) run.last_status = status;
      // work_left stays false, which stops the timer and lets a close that was waiting for the
      // runs go ahead.
      return tick;
    }
    tick.opened = opened;
    // The rest of this step already uses the new store, though the caller only receives it through
    // tick.opened afterwards.
    history = opened;
    state.files_waiting = 1;
  }
  bool busy = false;
  if (history && state.files_waiting) {
    const bool over =
        pending_import_step(state.import, state.folder, history, wait_ms, kPendingImportStepRows);
    busy = state.import.done.busy;
    if (over) {
      state.files_waiting = 0;
      // The next import then starts by listing the folder anew, and the status line stops showing
      // progress. `done` is kept, since the caller reads it when tick.imported is set.
      state.import.started = false;
      tick.imported = true;
    }
    tick.importing = !over;
  }
  // A busy import has already waited for the lock; trying the runs as well would make the window
  // wait a second time in the same step.
  if (history && !busy) tick.retry = pending_retry(state, history, wait_ms);
  tick.work_left = pending_work_left(state, history);
  return tick;
}

std::string pending_status_line(const PendingState& state) noexcept {
  if (state.files_waiting && state.import.started) {
    std::string progress = pending_import_progress(state.import);
    if (!progress.empty()) return progress;
  }
  if (!state.runs.empty()) {
    // The front run gives the reason because pending_retry stops there, so the runs behind it may
    // not have been tried since.
    return message_format_either(state.close_when_saved, MsgPendingWaitingToClose,
                                 MsgPendingWaiting, static_cast<unsigned>(state.runs.size()),
                                 status_text(state.runs.front().last_status));
  }
  if (state.history_waiting) {
    // Turning the message into a std::string may allocate, and an exception must not leave a
    // noexcept function.
    try {
      return message_text(state.history_waits_for == StatusBusy ? MsgHistoryWaitingStatus
                                                                : MsgHistoryWaitingForStatus);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  return {};
}

std::string pending_close_question(const PendingState& state) noexcept {
  // front() on an empty queue is undefined, so that case is answered first.
  const Status why = state.runs.empty() ? StatusOk : state.runs.front().last_status;
  return message_format(MsgCloseWithPending, static_cast<unsigned>(state.runs.size()),
                        status_text(why));
}

Status pending_end_session(PendingState& state, HistoryStore* history, int wait_ms,
                           std::int64_t unix_seconds, std::uint32_t process_id) noexcept {
  // The result can be dropped: whatever was not saved is still in the queue, and that is what the
  // next lines go by.
  if (history) (void)pending_retry(state, history, wait_ms);
  if (state.runs.empty()) return StatusOk;
  return pending_write_file(state, unix_seconds, process_id).status;
}

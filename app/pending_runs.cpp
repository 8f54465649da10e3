// The queue of runs that wait to be saved, their pending files and the import
// of those files (see the header).
#include "app/pending_runs.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "app/exercise_catalog.h"
#include "history/history_merge.h"
#include "history/history_retry.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPendingSuffix = ".sqlite3";

fs::path path_of(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

struct StoreCloser {
  void operator()(HistoryStore* store) const noexcept { history_close(store); }
};
using StoreOwner = std::unique_ptr<HistoryStore, StoreCloser>;

// Removes a pending file and the journal SQLite may have left beside it.
void remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path_of(path + "-journal"), ec);
  fs::remove(path_of(path), ec);
}

bool has_pending_suffix(const std::string& name) {
  if (name.size() <= kPendingSuffix.size()) return false;
  const std::string_view tail = std::string_view(name).substr(name.size() - kPendingSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != kPendingSuffix[i]) return false;
  }
  return true;
}

// A name in `folder` that nothing has yet.
bool fresh_path(const std::string& folder, std::int64_t unix_seconds, std::uint32_t process_id,
                std::string* out) {
  for (std::uint32_t n = 0; n < 1000; ++n) {
    std::string path = joined(folder, pending_file_name(unix_seconds, process_id, n));
    std::error_code ec;
    const bool taken = fs::exists(path_of(path), ec) || fs::exists(path_of(path + "-journal"), ec);
    if (!taken && !ec) {
      *out = std::move(path);
      return true;
    }
  }
  return false;
}

// Merges one pending file into the history; *out_sessions receives the
// sessions added.
Status import_file(const std::string& path, HistoryStore* history, int wait_ms,
                   std::int64_t* out_sessions) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path_of(path), ec);
  if (ec) return StatusReadFailed;
  if (size > kPendingFileMaxBytes) return StatusTooLarge;
  if (history_is_store_file(history, path.c_str())) return StatusInvalidArgument;
  HistoryStore* opened = nullptr;
  const Status open_status = history_open(&opened, path.c_str());
  StoreOwner from(opened);
  if (open_status != StatusOk) return open_status;
  HistoryMergeCounts counts;
  Status status = StatusOk;
  {
    const HistoryBriefWait brief(history, wait_ms);
    status = history_merge_sessions(history, from.get(), &counts);
  }
  from.reset();
  if (status != StatusOk) return status;
  // Every session is in the history now; a file that stays because it could
  // not be removed adds nothing when it is merged again.
  remove_file(path);
  *out_sessions = counts.copied;
  return StatusOk;
}

}  // namespace

bool pending_should_keep(const ResultsSummaryInput& input, const PendingState& state) noexcept {
  if (input.outcome == RecordNoHistory) return state.history_waiting != 0;
  if (input.outcome != RecordSaveFailed) return false;
  return input.save_status != StatusNoData && input.save_status != StatusInvalidArgument;
}

Status pending_run_describe(const SessionRecordInfo& info, Status why, PendingRun* out) noexcept {
  if (!out) return StatusInvalidArgument;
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
  if (!run.session) return StatusInvalidArgument;
  try {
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
  try {
    std::error_code ec;
    fs::create_directories(path_of(state.folder), ec);
    std::string path;
    if (!fs::is_directory(path_of(state.folder), ec) ||
        !fresh_path(state.folder, unix_seconds, process_id, &path)) {
      write.status = StatusWriteFailed;
      return write;
    }
    HistoryStore* opened = nullptr;
    write.status = history_open(&opened, path.c_str());
    StoreOwner store(opened);
    std::size_t done = 0;
    for (; write.status == StatusOk && done < state.runs.size(); ++done) {
      PendingRun& run = state.runs[done];
      const SessionRecordInfo info = pending_run_info(run);
      const Status saved = history_save_session(store.get(), &info, run.session.get(), nullptr);
      if (saved != StatusOk) {
        write.status = saved;
        break;
      }
    }
    store.reset();
    state.runs.erase(state.runs.begin(), state.runs.begin() + static_cast<std::ptrdiff_t>(done));
    write.written = static_cast<std::uint32_t>(done);
    if (done == 0) {
      remove_file(path);
    } else {
      write.path = std::move(path);
    }
    return write;
  } catch (const std::bad_alloc&) {
    write.status = StatusOutOfMemory;
    return write;
  }
}

std::vector<std::string> pending_list_files(const std::string& folder) noexcept {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  try {
    std::error_code ec;
    fs::directory_iterator it(path_of(folder), ec);
    if (ec) return names;
    for (const fs::directory_entry& entry : it) {
      std::error_code kind_ec;
      if (!entry.is_regular_file(kind_ec)) continue;
      std::string name = utf8_of(entry.path().filename());
      if (has_pending_suffix(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
  } catch (const std::exception&) {
    // A folder that cannot be read to the end: what was found is imported,
    // the rest at a later start.
  }
  return names;
}

PendingImport pending_import(const std::string& folder, HistoryStore* history,
                             int wait_ms) noexcept {
  PendingImport import;
  if (!history) return import;
  const std::vector<std::string> names = pending_list_files(folder);
  try {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::int64_t sessions = 0;
      const Status status = import_file(joined(folder, names[i]), history, wait_ms, &sessions);
      if (status == StatusOk) {
        ++import.files;
        import.sessions += sessions;
        continue;
      }
      if (status == StatusBusy) {
        import.busy = true;
        import.left += static_cast<std::uint32_t>(names.size() - i);
        break;
      }
      ++import.left;
      if (import.status == StatusOk) {
        import.status = status;
        import.failed_name = names[i];
      }
    }
  } catch (const std::bad_alloc&) {
    if (import.status == StatusOk) import.status = StatusOutOfMemory;
  }
  return import;
}

bool pending_work_left(const PendingState& state, const HistoryStore* history) noexcept {
  if (state.history_waiting) return true;
  return history && (state.files_waiting || !state.runs.empty());
}

PendingTick pending_tick(PendingState& state, HistoryStore* history, int wait_ms) noexcept {
  PendingTick tick;
  if (state.history_waiting) {
    HistoryStore* opened = nullptr;
    const Status status = history_open_when_free(&opened, state.history_path.c_str(), wait_ms);
    if (status == StatusBusy) {
      tick.work_left = true;
      return tick;
    }
    state.history_waiting = 0;
    if (status != StatusOk) {
      // The runs wait for the close now, which puts them in a pending file.
      tick.open_failed = status;
      for (PendingRun& run : state.runs) run.last_status = status;
      return tick;
    }
    tick.opened = opened;
    history = opened;
    state.files_waiting = 1;
  }
  if (history && state.files_waiting) {
    tick.import = pending_import(state.folder, history, wait_ms);
    state.files_waiting = tick.import.busy ? 1 : 0;
  }
  if (history && !tick.import.busy) tick.retry = pending_retry(state, history, wait_ms);
  tick.work_left = pending_work_left(state, history);
  return tick;
}

std::string pending_status_line(const PendingState& state) noexcept {
  if (!state.runs.empty()) {
    const MessageId id = state.close_when_saved ? MsgPendingWaitingToClose : MsgPendingWaiting;
    return message_format(id, static_cast<unsigned>(state.runs.size()),
                          status_text(state.runs.front().last_status));
  }
  if (state.history_waiting) {
    try {
      return message_text(MsgHistoryWaitingStatus);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  return {};
}

std::string pending_close_question(const PendingState& state) noexcept {
  const Status why = state.runs.empty() ? StatusOk : state.runs.front().last_status;
  return message_format(MsgCloseWithPending, static_cast<unsigned>(state.runs.size()),
                        status_text(why));
}

std::string pending_import_text(const PendingImport& import) noexcept {
  try {
    std::string text;
    if (import.sessions > 0)
      text = message_format(MsgPendingImported, static_cast<unsigned>(import.sessions));
    if (import.status != StatusOk) {
      if (!text.empty()) text += "\n";
      text += message_format(MsgPendingImportFailed, import.failed_name.c_str(),
                             status_text(import.status));
    }
    return text;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

Status pending_end_session(PendingState& state, HistoryStore* history, int wait_ms,
                           std::int64_t unix_seconds, std::uint32_t process_id) noexcept {
  if (history) (void)pending_retry(state, history, wait_ms);
  if (state.runs.empty()) return StatusOk;
  return pending_write_file(state, unix_seconds, process_id).status;
}

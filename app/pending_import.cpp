// The import of pending files, a step at a time (see the header).
#include "app/pending_import.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/exercise_catalog.h"
#include "core/file_kind.h"
#include "history/history_retry.h"
#include "messages/messages.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPendingSuffix = ".sqlite3";
// The name a refused pending folder is reported under.
constexpr const char* kPendingFolderName = "pending";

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

void note_failure(PendingImport& done, Status status, const std::string& name) {
  ++done.left;
  if (done.status != StatusOk) return;
  done.status = status;
  done.failed_name = name;
}

// Opens the next pending file as a history. A file that cannot be merged
// is counted as left.
Status open_next(PendingImportWork& work, const std::string& folder, HistoryStore* history) {
  work.file_name = work.names[work.next++];
  const std::string path = joined(folder, work.file_name);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path_of(path), ec);
  Status status = StatusOk;
  if (ec) {
    status = StatusReadFailed;
  } else if (size > kPendingFileMaxBytes) {
    status = StatusTooLarge;
  } else if (history_is_store_file(history, path.c_str())) {
    status = StatusInvalidArgument;
  } else {
    HistoryStore* opened = nullptr;
    status = history_open(&opened, path.c_str());
    work.file.reset(opened);
  }
  if (status != StatusOk) {
    note_failure(work.done, status, work.file_name);
    return status;
  }
  work.cursor = HistoryMergeCursor{};
  work.file_sessions = 0;
  return StatusOk;
}

// One merge step of the open file; false at a busy history.
bool merge_open_file(PendingImportWork& work, const std::string& folder, HistoryStore* history,
                     int wait_ms, std::int64_t row_budget, std::int64_t* rows) {
  HistoryMergeCounts counts;
  Status status = StatusOk;
  {
    const HistoryBriefWait brief(history, wait_ms);
    status = history_merge_step(history, work.file.get(), row_budget, &work.cursor, &counts);
  }
  *rows += std::max<std::int64_t>(counts.rows, 1);
  if (status == StatusBusy) {
    work.done.busy = true;
    return false;
  }
  work.done.sessions += counts.copied;
  work.file_sessions += counts.copied;
  if (status != StatusOk) {
    note_failure(work.done, status, work.file_name);
    work.file.reset();
    return true;
  }
  if (!work.cursor.done) return true;
  work.file.reset();
  // Every session is in the history now; a file that stays because it could
  // not be removed adds nothing when it is merged again.
  pending_remove_file(joined(folder, work.file_name));
  ++work.done.files;
  return true;
}

bool import_step(PendingImportWork& work, const std::string& folder, HistoryStore* history,
                 int wait_ms, std::int64_t row_budget) {
  work.done.busy = false;
  if (!work.started) {
    work.started = true;
    work.done = PendingImport{};
    if (!folder.empty() && file_kind(folder.c_str()) == FileKindLink) {
      note_failure(work.done, StatusLinkRefused, kPendingFolderName);
      work.done.left = 0;
      return true;
    }
    work.names = pending_list_files(folder);
    work.next = 0;
  }
  std::int64_t rows = 0;
  while (rows < row_budget) {
    if (!work.file) {
      if (work.next >= work.names.size()) return true;
      rows += kPendingFileOpenRows;
      if (open_next(work, folder, history) != StatusOk) continue;
    }
    // At least a session of the file just opened, whatever the open cost.
    const std::int64_t left = std::max<std::int64_t>(row_budget - rows, 1);
    if (!merge_open_file(work, folder, history, wait_ms, left, &rows)) return false;
  }
  return !work.file && work.next >= work.names.size();
}

}  // namespace

void pending_remove_file(const std::string& path) noexcept {
  try {
    for (const std::string& name : {path + "-journal", path}) {
      if (file_kind(name.c_str()) != FileKindRegular) continue;
      std::error_code ec;
      fs::remove(path_of(name), ec);
    }
  } catch (const std::bad_alloc&) {
    // The file stays: merged again, it adds nothing.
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
      // Links are listed (as Wine lists a link to a file: as that file), so
      // that the open refuses them and the learner hears of them.
      if (entry.is_directory(kind_ec)) continue;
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

bool pending_import_step(PendingImportWork& work, const std::string& folder, HistoryStore* history,
                         int wait_ms, std::int64_t row_budget) noexcept {
  if (!history) return true;
  try {
    return import_step(work, folder, history, wait_ms, std::max<std::int64_t>(row_budget, 1));
  } catch (const std::bad_alloc&) {
    work.file.reset();
    if (work.done.status == StatusOk) work.done.status = StatusOutOfMemory;
    return true;
  }
}

PendingImport pending_import(const std::string& folder, HistoryStore* history,
                             int wait_ms) noexcept {
  PendingImportWork work;
  while (!pending_import_step(work, folder, history, wait_ms, kPendingImportStepRows)) {
    if (work.done.busy) {
      // The file being merged and the ones after it stay for a later try.
      work.done.left += static_cast<std::uint32_t>(work.names.size() - work.next + 1);
      break;
    }
  }
  return work.done;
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

std::string pending_import_progress(const PendingImportWork& work) noexcept {
  if (!work.started || work.names.empty()) return {};
  const std::size_t at = work.file ? work.next : std::min(work.next + 1, work.names.size());
  return message_format(MsgPendingImporting, static_cast<unsigned>(at),
                        static_cast<unsigned>(work.names.size()));
}

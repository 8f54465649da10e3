// Bringing in another history file (see the header).
#include "history/history_import.h"

#include <memory>
#include <new>

#include "history/history_backup.h"

// Stages another history as a private copy, counts what it would add, then merges from that copy,
// so `path` is not read again after begin. The import carries the open copy from begin through an
// optional commit to end, which frees it.
Status history_import_begin(HistoryStore* into, const char* path, const char* staging_path,
                            HistoryImport** out) noexcept {
  if (!out) return StatusInvalidArgument;
  *out = nullptr;
  if (!into || !into->db || !path || !staging_path) return StatusInvalidArgument;
  std::unique_ptr<HistoryImport> import;
  try {
    import = std::make_unique<HistoryImport>();
    import->staging_path = staging_path;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
  Status status = history_stage_copy(path, staging_path, &import->staged);
  if (status == StatusOk) status = history_merge_preview(into, import->staged, &import->preview);
  if (status != StatusOk) {
    // Covers both failures: a copy staged but not counted is closed and deleted, while a null
    // `staged` leaves just the struct to free.
    history_import_end(import.release());
    return status;
  }
  *out = import.release();
  return StatusOk;
}

Status history_import_commit(HistoryStore* into, HistoryImport* import,
                             HistoryMergeCounts* out) noexcept {
  if (out) *out = HistoryMergeCounts{};
  if (!import || !import->staged) return StatusInvalidArgument;
  // Counts again under the write lock, so sessions recorded since begin can make the result differ
  // from `preview`.
  return history_merge_sessions(into, import->staged, out);
}

void history_import_end(HistoryImport* import) noexcept {
  if (!import) return;
  std::unique_ptr<HistoryImport> owner(import);
  if (!import->staged) return;  // nothing was staged, nothing to remove
  // Close comes first: Windows refuses to delete a database file that SQLite still holds open.
  history_close(import->staged);
  import->staged = nullptr;
  (void)history_remove_file(import->staging_path.c_str());
}

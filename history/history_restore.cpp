// Restoring the history from a backup (see the header).
#include "history/history_restore.h"

#include <memory>
#include <new>
#include <string>

#include "core/file_kind.h"
#include "history/history_backup.h"

namespace {

// Replaces the contents of an open history with a backup's, keeping the old contents in an aside
// file. A backup given by path is first opened as a staged store, while an already staged one
// enters a step later; both meet in restore_staged, which writes the aside file before copying
// pages over the live database. A store staged here is closed and its file removed, but one passed
// in stays open.
struct StoreCloser {
  void operator()(HistoryStore* store) const noexcept { history_close(store); }
};
using StoreOwner = std::unique_ptr<HistoryStore, StoreCloser>;

bool taken(const char* path) {
  return file_kind(path) != FileKindMissing;
}

Status restore_staged(HistoryStore* store, HistoryStore* staged, const char* aside_path) {
  // The aside file is made here and removed again on failure, so it must be
  // a new name.
  if (taken(aside_path)) return StatusInvalidArgument;
  Status status = history_backup_to_file(store, aside_path);
  if (status != StatusOk) return status;
  status = history_copy_pages(staged->db, store->db);
  if (status != StatusOk) (void)history_remove_file(aside_path);
  return status;
}

Status restore(HistoryStore* store, const char* backup_path, const char* staging_path,
               const char* aside_path) {
  // Refuses a used name before the work of staging; restore_staged checks again because it is also
  // entered directly.
  if (taken(aside_path)) return StatusInvalidArgument;
  HistoryStore* opened = nullptr;
  Status status = history_stage_copy(backup_path, staging_path, &opened);
  // Takes ownership before the status check, so a store handed back along with a failure is still
  // closed.
  StoreOwner staged(opened);
  if (status != StatusOk) return status;
  status = restore_staged(store, staged.get(), aside_path);
  // Closed first, because Windows does not normally delete a file that is still open.
  staged.reset();
  (void)history_remove_file(staging_path);
  return status;
}

}  // namespace

Status history_restore_from(HistoryStore* store, const char* backup_path, const char* staging_path,
                            const char* aside_path) noexcept {
  if (!store || !store->db || !backup_path || !staging_path || !aside_path || !*aside_path)
    return StatusInvalidArgument;
  try {
    return restore(store, backup_path, staging_path, aside_path);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status history_restore_staged(HistoryStore* store, HistoryStore* staged,
                              const char* aside_path) noexcept {
  if (!store || !store->db || !staged || !staged->db || store->db == staged->db || !aside_path ||
      !*aside_path)
    return StatusInvalidArgument;
  try {
    return restore_staged(store, staged, aside_path);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

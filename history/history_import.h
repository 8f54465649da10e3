// Bringing the history of another computer into this one: the other file is
// copied and checked in private (history_stage_copy), the learner is shown
// how many of its sessions are new, and they are merged in one transaction.
#pragma once

#include <string>

#include "core/status.h"
#include "history/history_merge.h"
#include "history/history_store.h"

// Another history, staged and counted, waiting to be merged.
struct HistoryImport {
  HistoryStore* staged = nullptr;  // the private copy, of the current version
  std::string staging_path;        // UTF-8, removed by history_import_end
  HistoryMergeCounts preview;      // what a merge would add and skip now
};

// Copies the history file at `path` (any version this program reads; it is
// only read) to `staging_path` and counts the sessions the open history
// `into` lacks. On success *out receives an import that the caller ends with
// history_import_end, whether it merges it or not; on failure *out is null
// and no copy stays.
// Status: StatusOk; StatusInvalidArgument; every status of
// history_stage_copy and history_merge_preview.
Status history_import_begin(HistoryStore* into, const char* path, const char* staging_path,
                            HistoryImport** out) noexcept;

// Merges the staged sessions into `into` (history_merge_sessions: all or
// none, sessions held already skipped, summaries to be completed). *out (may
// be null) receives what the merge did.
// Status: StatusOk; StatusInvalidArgument; every status of
// history_merge_sessions (after which `into` is as it was).
Status history_import_commit(HistoryStore* into, HistoryImport* import,
                             HistoryMergeCounts* out) noexcept;

// Closes and removes the staged copy and frees the import. Null is ignored.
void history_import_end(HistoryImport* import) noexcept;

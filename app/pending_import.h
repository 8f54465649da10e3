// The import of pending files into the history, a bounded amount at a time:
// the files of the "pending" folder are listed once, each opened through
// history_open (so it is checked like a history file and nothing in it
// runs), merged a few thousand rows a step (whole sessions, each step in one
// transaction) and removed once all its sessions are in the history. A file
// that is merged again after an import was cut off adds nothing
// (history_merge_step knows its sessions). Nothing in the folder is followed
// out of it: a pending file, its journal or the folder itself that is a
// link is left as it is, and reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "history/history_merge.h"
#include "history/history_store.h"

// Largest pending file imported; a run of an hour is about 2 MB.
inline constexpr std::uint64_t kPendingFileMaxBytes = 64ull * 1024 * 1024;
// Rows merged in one step of the import (about a run of ten minutes): the
// window answers between two steps.
inline constexpr std::int64_t kPendingImportStepRows = 4000;
// What opening a file costs in a step, in rows: a step opens a few small
// files, not thousands.
inline constexpr std::int64_t kPendingFileOpenRows = 1000;

struct PendingImport {
  std::uint32_t files = 0;    // files merged and removed
  std::int64_t sessions = 0;  // sessions added to the history
  std::uint32_t left = 0;     // files that stay (while steps go on: those refused so far)
  bool busy = false;          // the history stayed locked: the rest waits for a later try
  Status status = StatusOk;   // the first failure of a file
  std::string failed_name;    // that file's name
};

struct PendingStoreClose {
  void operator()(HistoryStore* store) const noexcept { history_close(store); }
};

// An import under way, between two steps.
struct PendingImportWork {
  bool started = false;
  std::vector<std::string> names;                         // the files found when it began
  std::size_t next = 0;                                   // the next of them to open
  std::unique_ptr<HistoryStore, PendingStoreClose> file;  // the one being merged
  std::string file_name;
  HistoryMergeCursor cursor;
  std::int64_t file_sessions = 0;  // sessions its steps have added so far
  PendingImport done;              // what the import has done so far
};

// Removes the pending file at the UTF-8 `path` and the journal SQLite may
// have left beside it; a name that is a link is left as it is (under Wine,
// deleting a link deletes the file it leads to).
void pending_remove_file(const std::string& path) noexcept;

// The pending files of `folder` (names ending ".sqlite3", any case, that are
// no folders), sorted; empty for a missing folder or when memory runs out.
std::vector<std::string> pending_list_files(const std::string& folder) noexcept;

// One step of importing the pending files of `folder` into `history`: lists
// them at the first step, then opens and merges them in order until about
// `row_budget` rows are done (history_merge_step with the history's busy
// timeout lowered to `wait_ms`), and removes each file whose sessions are
// all in the history. A file that cannot be opened as a history (damaged,
// of a newer version, larger than kPendingFileMaxBytes, the history itself,
// a link or beside a link) is left as it is; a `folder` that is a link is
// not looked into (StatusLinkRefused, named "pending"). True when the
// import is over (work.done says what it did); false while files are left,
// and at a busy history (work.done.busy: the step is to be tried again).
bool pending_import_step(PendingImportWork& work, const std::string& folder, HistoryStore* history,
                         int wait_ms, std::int64_t row_budget) noexcept;

// Every pending file of `folder` at once: pending_import_step until the
// import is over or the history is busy.
PendingImport pending_import(const std::string& folder, HistoryStore* history,
                             int wait_ms) noexcept;

// What an import tells the learner: the sessions added (MsgPendingImported)
// and a file left behind (MsgPendingImportFailed), one line each; "" when
// there is nothing to tell.
std::string pending_import_text(const PendingImport& import) noexcept;

// The status line while an import goes on (MsgPendingImporting); "" when
// none does.
std::string pending_import_progress(const PendingImportWork& work) noexcept;

// Copies of a history file made with SQLite's online backup, which reads the
// pages through a connection (with its locks) and never copies a live file
// byte for byte: a backup written to a file of its own, and the private copy
// through which another history file is restored or brought in without ever
// being written.
#pragma once

#include "core/status.h"
#include "history/history_store.h"

// Writes a copy of the open history to `path` (UTF-8): the pages go into a
// new file "<path>.part" beside it, which takes the place of `path` (an
// earlier file there is replaced) only once the copy is whole and on the
// disk. A leftover "<path>.part" of an interrupted backup is removed first;
// anything there that is not a regular file (a link, a folder) is refused and
// left alone. On any failure `path` is as it was and no "<path>.part" stays.
// Status: StatusOk; StatusInvalidArgument (null store or path, or `path` or
// "<path>.part" names the history itself or its journal, write-ahead log or
// index: history_names_store_file; nothing is touched);
// StatusBusy (another program held the history beyond the busy timeout);
// StatusDiskFull; StatusWriteFailed (the file could not be made or put in
// place); StatusDatabaseError; StatusOutOfMemory.
Status history_backup_to_file(HistoryStore* store, const char* path) noexcept;

// A backup made a bounded number of pages at a time, so that a large
// history is copied in short steps while the program stays responsive.
struct HistoryBackupJob;

// Pages a step of the daily backup copies: 1,024 pages of 4 KB, a few
// milliseconds from a disk's cache (bench/history/bench_history_backup).
inline constexpr int HISTORY_BACKUP_STEP_PAGES = 1024;

// Begins a backup of the open history to `path` (UTF-8) as
// history_backup_to_file makes it, without copying a page yet: the partial
// file "<path>.part" is made and history_backup_step fills it. The store
// must outlive the job. On success *out_job receives the job, which the
// caller ends with history_backup_end; on any failure *out_job is null and
// nothing stays. Status: as history_backup_to_file.
Status history_backup_begin(HistoryStore* store, const char* path,
                            HistoryBackupJob** out_job) noexcept;

// Copies up to `pages` more pages (-1: every page left) of the history into
// the job's partial file, holding the history's read lock only during the
// step. Between steps the history may be read and written; what its own
// connection writes reaches the copy too, and a change by another
// connection starts the copy over. When the last page is copied, the copy
// is put in place at the job's `path` and *out_done is true. StatusBusy: the
// history was locked by another program; the job stays as it was and may
// step again. On any other failure, and after the copy is in place, the job
// is finished: its partial file is removed, `path` is as it was, and every
// later step answers StatusInvalidState. Status: as history_backup_to_file;
// StatusInvalidState (a finished job).
Status history_backup_step(HistoryBackupJob* job, int pages, bool* out_done) noexcept;

// How far the job is: pages copied and the history's pages at the latest
// step (0 and 0 before the first).
void history_backup_progress(const HistoryBackupJob* job, int* out_copied, int* out_total) noexcept;

// Ends the job and frees it. An unfinished copy is abandoned: its partial
// file is removed and `path` stays as it was. Null is ignored.
void history_backup_end(HistoryBackupJob* job) noexcept;

// Copies the history file at `source_path` (of any version this program
// reads) into a new file at `staging_path` and opens that copy with
// history_open, which brings it to the current version. The source is opened
// read-only, hardened and schema-checked (history_schema_check) before any of
// its pages is copied: it is data, never code, and is never written (a hot
// journal beside it, which only a write could roll back, makes it refused).
// A file that records no version (an empty database) holds no history and is
// refused too. A leftover file at `staging_path` is removed first (only a
// regular file; anything else is refused). On success *out_staged receives
// the open copy, which the caller closes with history_close and removes with
// history_remove_file; on any failure *out_staged is null and no copy stays.
// Status: StatusOk; StatusInvalidArgument (null argument); StatusReadFailed
// (the source is missing or not a regular file); StatusDatabaseTooNew;
// StatusDatabaseError (not a history of this program, damaged, or refused);
// StatusBusy; StatusDiskFull; StatusWriteFailed; StatusOutOfMemory.
Status history_stage_copy(const char* source_path, const char* staging_path,
                          HistoryStore** out_staged) noexcept;

// Copies every page of the main database of `from` into that of `to` in one
// step and one transaction of `to` (sqlite3_backup_step with -1), holding the
// read lock of `from` throughout, so that the copy is of one moment. A
// failure leaves `to` as it was. Internal to the history library.
// Status: StatusOk; StatusInvalidArgument (a null connection); StatusBusy;
// StatusDiskFull; StatusDatabaseError.
Status history_copy_pages(sqlite3* from, sqlite3* to) noexcept;

// Removes a file the history code made (a staging copy, a partial backup)
// with the journal SQLite may have left beside it; only regular files are
// removed, never what a link points to. True when nothing of the name stays.
bool history_remove_file(const char* path) noexcept;

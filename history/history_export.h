// Export of the whole history as a CSV table of sessions or as a JSON
// document with every session's exercises and keystrokes. Both read the
// sessions in short chunks, so that another program can record between them,
// and write to a temporary file that replaces the target only when complete.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/status.h"
#include "history/history_store.h"

// Told how far an export has come, between two chunks (and once before the
// first): `done` of `total` sessions are written. No statement is active and
// no lock is held during the call, so the caller may pump window messages and
// use the store. Returning false cancels the export.
using HistoryExportProgress = bool (*)(void* context, std::int64_t done,
                                       std::int64_t total) noexcept;

// Writes every session that exists when the export starts, in id order, as
// UTF-8 CSV with a byte-order mark and CR LF line ends. `header_line` is the
// localised header row (the message catalog's text, ending in CR LF), written
// as it is. The target is replaced only when every byte is written; on any
// failure or cancel it is left as it was and no temporary file stays (one
// left by an export cut off is removed by history_export_clean_up, in
// history/export_temp_record.h).
// Status: StatusOk; StatusInvalidArgument (null store, path or header);
// StatusDatabaseError (a query cannot be prepared or fails part-way);
// StatusBusy (another program kept the file locked beyond the busy timeout);
// StatusWriteFailed (the file cannot be created, written or put in place);
// StatusDiskFull; StatusCancelled (the progress callback said stop);
// StatusOutOfMemory.
Status history_export_csv(HistoryStore* store, const char* path, const char* header_line,
                          HistoryExportProgress progress = nullptr,
                          void* context = nullptr) noexcept;

// Writes every session with its exercises and events as one JSON document,
// under the same rules as history_export_csv.
Status history_export_json(HistoryStore* store, const char* path,
                           HistoryExportProgress progress = nullptr,
                           void* context = nullptr) noexcept;

// Writes `text` (null counts as "") as a JSON string literal.
void json_write_string(std::FILE* file, const char* text) noexcept;

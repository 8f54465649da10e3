// Export of the whole history as a CSV table of sessions or as a JSON
// document with every session's exercises and keystrokes, streamed row by row.
#pragma once

#include <cstdio>

#include "core/status.h"
#include "history/history_store.h"

// Writes every session, in id order, as UTF-8 CSV with a byte-order mark and
// CR LF line ends. `header_line` is the localised header row (the message
// catalog's text, ending in CR LF), written as it is.
// Status: StatusOk; StatusInvalidArgument (null store, path or header);
// StatusDatabaseError (no file is created when the query cannot be prepared;
// a failure part-way leaves a shorter file); StatusReadFailed (the file cannot
// be created or closed).
Status history_export_csv(HistoryStore* store, const char* path, const char* header_line) noexcept;

// Writes every session with its exercises and events as one JSON document.
// Status: as history_export_csv.
Status history_export_json(HistoryStore* store, const char* path) noexcept;

// Writes `text` (null counts as "") as a JSON string literal.
void json_write_string(std::FILE* file, const char* text) noexcept;

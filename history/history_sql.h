// Plain SQL with one answer, on any connection the history library holds
// (the store's, or the schema check's in-memory one).
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "core/status.h"

// Runs a query that yields one value. On a row the first column is stored in
// *out_value and *out_found is set to 1; with no row *out_value is untouched,
// *out_found is 0 and the call still succeeds.
// Status: StatusOk, StatusInvalidArgument, StatusDatabaseError.
Status history_query_int64(sqlite3* db, const char* sql, std::int64_t* out_value,
                           int* out_found) noexcept;

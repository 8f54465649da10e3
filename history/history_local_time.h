// Local start times in the history's SQL: the local text of a stored UTC
// start time worked out from one C library call per day (local_time, an SQL
// function of each connection) instead of one per row, where SQLite's
// 'localtime' asks the library each time (under Wine it reads the zone
// settings again for each call).
#pragma once

#include <sqlite3.h>

// Registers local_time(text) on `db`: the local "YYYY-MM-DD HH:MM:SS" of a
// start time in the program's stored form, NULL for any other value. Each
// day's offset is read afresh after a second, so a change of the time zone
// shows within a second, as SQLite's own conversions show it. False when
// SQLite refuses the function.
bool history_register_local_time(sqlite3* db) noexcept;

// SQL for the local time of the stored start time `x`: as
// datetime(x, 'localtime') gives it, through local_time where it can.
#define HISTORY_SQL_LOCAL(x) "COALESCE(local_time(" x "), datetime(" x ", 'localtime'))"

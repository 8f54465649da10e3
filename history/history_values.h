// Values read from a history file are untrusted: a damaged or hand-edited file
// can hold negative, huge, real or text values where the program writes
// 32-bit counters, and infinities in its real columns. These helpers bring
// every such value into the range the program itself writes before it is
// counted, summed, divided or handed out, so that nothing non-finite leaves
// the history queries.
#pragma once

#include <cstdint>

// SQL for a stored counter clamped into [0, 4294967295], the range of the
// program's 32-bit counters. CAST saturates infinities and very large reals
// at the 64-bit limits; texts count by their leading number; NULL counts as 0.
#define HISTORY_SQL_COUNTER(column) \
  "MIN(MAX(ifnull(CAST(" column " AS INTEGER), 0), 0), 4294967295)"

// A stored counter, read as a 64-bit integer, clamped into [0, 2^32 - 1].
std::uint32_t history_counter(std::int64_t stored) noexcept;

// A non-negative sum from SQL's TOTAL() as a 64-bit integer: truncated toward
// zero; NaN and negatives give 0, values beyond the 64-bit range its maximum.
std::int64_t history_total_to_int64(double total) noexcept;

// A speed computed from stored counters: a finite value of at least 0, or 0.
double history_speed_value(double speed) noexcept;

// An accuracy computed from stored counters: -1 (no attempts) stays -1, any
// other finite value is clamped into [0, 100], and a non-finite one gives -1.
double history_accuracy_value(double accuracy) noexcept;

// A local moment in days since 1970-01-01 computed by SQL from a stored start
// time: finite, within a million days of 1970 (0 for NaN).
double history_day_value(double day) noexcept;

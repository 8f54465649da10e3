// The optional diagnostic log: "debug.log" in the data folder, written only
// when a "debug.txt" marker file lies beside it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// Opens the log for appending when "<folder>\debug.txt" exists and writes the
// start line. Otherwise, or when the log cannot be opened, the log stays off.
void diag_log_open(const wchar_t* data_folder) noexcept;

// Writes one line stamped with clock_now_ms and flushes it; nothing while the
// log is off. `format` is a printf format producing UTF-8.
void diag_log(const char* format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

// Writes one log line (clock right-aligned in ten columns, a space, the
// message, LF) to `stream` and flushes it. diag_log's formatter, kept separate
// so the line format can be checked at a chosen clock value.
void diag_log_write(std::FILE* stream, std::uint64_t now_ms, const char* format,
                    va_list args) noexcept;

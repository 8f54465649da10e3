// The steps the two platform halves of the text primitives share with the
// portable part (core/text.cpp, text_win.cpp, text_posix.cpp).
#pragma once

#include "core/status.h"
#include "core/text.h"

// The fault hook's answer for `step`: StatusOk when no hook is set.
Status text_injected_fault(TextFileStep step) noexcept;

// The status of a failed write with the C library's `error`
// (StatusDiskFull for no space or quota left, else StatusWriteFailed).
Status text_write_failure(int error) noexcept;

// Clears the error codes text_write_failure reads, before a step.
void text_clear_errors() noexcept;

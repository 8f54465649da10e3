// Plain-file fault injection for tests, through the checked-write hook of
// core/text: the n-th write, flush, sync or replace of any file fails with
// the status a failing disk gives, and with `sticky` every later one too.
#pragma once

#include "core/status.h"
#include "core/text.h"

// Arms the hook: step number `n` (1 = the next one, counting writes, flushes,
// syncs and replaces together) fails with `failure`.
void file_fault_arm(long n, Status failure, bool sticky = false) noexcept;
// Removes the hook; every step succeeds again.
void file_fault_disarm() noexcept;
// True when the armed failure has happened since the last arm, and which
// step it hit.
bool file_fault_fired() noexcept;
TextFileStep file_fault_fired_step() noexcept;
const char* file_fault_step_name(TextFileStep step) noexcept;

// Runs `op` with the 1st, 2nd, ... step failing with `failure` until a run
// completes without the failure firing; `check(fired, step)` is called after
// every run. Returns how many failure points were tried.
template <class Op, class Check>
long file_fault_each(Status failure, bool sticky, Op op, Check check) {
  for (long n = 1;; ++n) {
    file_fault_arm(n, failure, sticky);
    op();
    const bool fired = file_fault_fired();
    const TextFileStep step = file_fault_fired_step();
    file_fault_disarm();
    check(fired, step);
    if (!fired) return n - 1;
  }
}

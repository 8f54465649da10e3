// Allocation-failure injection for tests. The test programs replace the global
// operator new; once armed, the n-th following allocation throws
// std::bad_alloc, so the StatusOutOfMemory paths of the modules (which use the
// standard containers) can be walked one allocation at a time.
#pragma once

// Arms the hook: allocation number `n` (1 = the next one) fails. Later ones
// succeed again.
void fail_alloc_arm(long n) noexcept;
void fail_alloc_disarm() noexcept;
// True when the armed failure has happened since the last arm.
bool fail_alloc_fired() noexcept;

// Runs `op` with the 1st, 2nd, ... allocation failing until a run completes
// without the failure firing; `check(failed)` is called after every run.
// Returns how many failure points were tried.
template <class Op, class Check>
long fail_alloc_each(Op op, Check check) {
  for (long n = 1;; ++n) {
    fail_alloc_arm(n);
    op();
    const bool fired = fail_alloc_fired();
    fail_alloc_disarm();
    check(fired);
    if (!fired) return n - 1;
  }
}

// The countdown behind file_fault_arm, installed as core/text's fault hook.
#include "tests/support/file_fault.h"

namespace {

struct Plan {
  long remaining = 0;
  Status failure = StatusWriteFailed;
  bool sticky = false;
  bool fired = false;
  TextFileStep step = TextStepWrite;
};
Plan g_plan;

Status fail_step(TextFileStep step, void*) noexcept {
  // Once the failure has fired the countdown no longer matters: a sticky plan repeats the same
  // status for steps of whatever kind, any other plan lets them succeed.
  if (g_plan.fired) return g_plan.sticky ? g_plan.failure : StatusOk;
  if (g_plan.remaining > 0 && --g_plan.remaining == 0) {
    g_plan.fired = true;
    g_plan.step = step;
    return g_plan.failure;
  }
  return StatusOk;
}

}  // namespace

void file_fault_arm(long n, Status failure, bool sticky) noexcept {
  // Starting from a fresh plan clears fired and step from an earlier run.
  g_plan = Plan{};
  g_plan.remaining = n;
  g_plan.failure = failure;
  g_plan.sticky = sticky;
  text_set_fault_hook(fail_step, nullptr);
}

void file_fault_disarm() noexcept {
  text_set_fault_hook(nullptr, nullptr);
  // fired and step stay readable after the hook is removed.
  g_plan.remaining = 0;
}

bool file_fault_fired() noexcept {
  return g_plan.fired;
}

TextFileStep file_fault_fired_step() noexcept {
  // Before a failure fires this is just the default, TextStepWrite, so check file_fault_fired()
  // first.
  return g_plan.step;
}

const char* file_fault_step_name(TextFileStep step) noexcept {
  switch (step) {
    case TextStepWrite:
      return "write";
    case TextStepFlush:
      return "flush";
    case TextStepSync:
      return "sync";
    case TextStepReplace:
      return "replace";
  }
  return "?";
}

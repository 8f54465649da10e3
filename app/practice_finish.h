// The end of a practice run as a portable step: the run recorded in the
// history and compared with earlier records and the set's goal, then what the
// window shows afterwards (summary, per-key result, idle controls).
#pragma once

#include "app/practice_flow.h"
#include "app/results_summary.h"
#include "history/history_record.h"

struct HistoryStore;
struct KeyboardLayout;

// What the history stores about the finished run of `flow`: it borrows the
// run's texts, so it is valid until the run ends.
SessionRecordInfo practice_record_info(const PracticeFlow& flow) noexcept;

// Records the finished run of `flow` (practice_finish_session came first) and
// gathers what the summary is made of. Without a history store the outcome is
// RecordNoHistory with `history_notice` (may be null).
ResultsSummaryInput practice_record_run(const PracticeFlow& flow, HistoryStore* history,
                                        const char* history_notice) noexcept;

// How a run came to its end.
enum FinishReason : int {
  FinishAsked = 0,   // Stop, the menu, closing the window
  FinishTimeUp = 1,  // the one-minute limit: the learner may still be typing
};

// What the window shows once the run is recorded: the summary panel in the
// result area, message 76 on the status line, the per-key result on the
// keyboard (runs whose every character has a key on `layout`; otherwise the
// finger colours), the empty input box, message 51 in the panel and idle
// controls. An asked-for end puts the focus on Start; the time limit
// protects the end instead (protect_end), so keys still being typed do
// nothing. Ends the run (end_practice_run) afterwards; with `keep_session`,
// the finished session moves there instead of being destroyed (a run that
// waits to be saved).
void practice_finish_view(PracticeFlow& flow, const ResultsSummaryInput& input,
                          const KeyboardLayout* layout, FinishReason reason, FlowView& view,
                          PracticeSessionPtr* keep_session = nullptr) noexcept;

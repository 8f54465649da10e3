// The end of a practice run as a portable step: the run recorded in the
// history and compared with earlier records and the set's goal, what the
// window does with it (the course, the discard offer) and what it shows
// afterwards (summary, per-key result, idle controls).
#pragma once

#include <cstdint>

#include "app/practice_flow.h"
#include "app/results_summary.h"
#include "history/history_record.h"

struct ExerciseCatalog;
struct HistoryStore;
struct KeyboardLayout;

// How a run came to its end.
enum FinishReason : int {
  FinishAsked = 0,       // Stop, the menu, closing the window
  FinishTimeUp = 1,      // the one-minute limit: the learner may still be typing
  FinishLessonDone = 2,  // a guided lesson's last key: the learner may still be typing too
  FinishIdle = 3,        // a timed test the learner stopped typing in (kTimedIdleEndMs)
};

// What the history stores about the finished run of `flow`: it borrows the
// run's texts, so it is valid until the run ends.
SessionRecordInfo practice_record_info(const PracticeFlow& flow) noexcept;

// Ends the session of the run in progress at `now`, fixing its time, then
// records it in the history and gathers what the summary is made of.
// Without a history store the outcome is RecordNoHistory with
// `history_notice` (may be null).
ResultsSummaryInput practice_record_run(PracticeFlow& flow, std::uint64_t now,
                                        HistoryStore* history, const char* history_notice) noexcept;

// What the window does with a recorded run besides showing it.
struct FinishDecision {
  // The session the learner may discard from the result screen: a stored run
  // the learner stopped before the comparison minimum, which would only
  // weigh on the weak spots. 0: none.
  std::int64_t discardable_id = 0;
  // The run passed its course category: the category list shows the passed
  // mark, and `next_category` (the catalogue index of the course's next
  // category, -1 after the last) is chosen, ready for Enter.
  bool course_passed = false;
  int next_category = -1;
};

// Judges the recorded run of `flow` against the pass mark of its category in
// `catalog` (the learner's goal, else the course's; `history` may be null)
// and fills the course fields of `input`, then decides the discard offer.
// Call before practice_finish_view ends the run.
FinishDecision practice_finish_decide(const PracticeFlow& flow, const ExerciseCatalog& catalog,
                                      HistoryStore* history, FinishReason reason,
                                      ResultsSummaryInput& input) noexcept;

// What the window shows once the run is recorded: the summary panel in the
// result area, MsgFinished on the status line (MsgTimedIdleEnded for a test
// that ended without typing), the per-key result on the keyboard (runs whose
// every character has a key on `layout`; otherwise the finger colours), the
// empty input box, MsgPressStart (MsgGuidePressStart after a guided lesson,
// MsgPressStartWithReplay after a run with errors) in the panel and idle
// controls. An asked-for or idle end puts the focus on Start; the time limit
// and the end of a guided lesson protect the end instead (protect_end), so
// keys still being typed do nothing. Ends the run (end_practice_run)
// afterwards; with `keep_session`, the finished session moves there instead
// of being destroyed (a run that waits to be saved).
void practice_finish_view(PracticeFlow& flow, const ResultsSummaryInput& input,
                          const KeyboardLayout* layout, FinishReason reason, FlowView& view,
                          PracticeSessionPtr* keep_session = nullptr) noexcept;

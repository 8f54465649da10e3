// The course through the built-in categories: each has a pass mark (speed
// and accuracy a learner at that stage can reach), passing is read from the
// history, and a passed category leads to the next one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/practice_session.h"
#include "core/status.h"
#include "messages/messages.h"

struct ExerciseCatalog;
struct HistoryStore;

struct CourseMark {
  double cpm;       // characters per minute, at least
  double accuracy;  // percent, at least
};

// The pass mark of a built-in category by its set id; null for any other
// set (the learner's own categories are not part of the course).
const CourseMark* course_mark(std::string_view set_id) noexcept;

// The mark that counts for `set_id`: the learner's own goal where it sets a
// target (each of speed and accuracy on its own), else the course's. False
// when the set has neither.
bool course_mark_for(HistoryStore* history, std::string_view set_id, CourseMark* out) noexcept;

// True when a finished run meets `mark`: at least the comparison minimum of
// practice (HISTORY_MIN_COMPARE_MS) at the mark's speed and accuracy.
bool course_run_passes(const CourseMark& mark, const SessionResult& result) noexcept;

// Whether any recorded session of `set_id` meets `mark` (under any settings).
// StatusOk; StatusInvalidArgument; StatusDatabaseError.
[[nodiscard]] Status course_is_passed(HistoryStore* history, std::string_view set_id,
                                      const CourseMark& mark, bool* passed) noexcept;

// The catalogue index of the course category after `index`: the next entry
// with a pass mark; -1 at the end of the course or outside it.
int course_next(const ExerciseCatalog& catalog, int index) noexcept;

// The pass mark of `set_id` as the idle status line shows it before a run
// ("To pass: 60 chars/min at 90 %"): the mark course_mark_for finds; "" for
// a set without one. Throws std::bad_alloc.
std::string course_pass_mark_text(HistoryStore* history, std::string_view set_id,
                                  DisplayLanguage language);

// How a category shows in the category list.
struct CourseListItem {
  int number = 0;       // its place in the course from 1; 0 outside the course
  bool passed = false;  // passed, marked so
  bool next = false;    // the first course category not passed yet
};

// The list's items for `catalog`, one per entry; `passed[i]` tells whether
// entry i is passed (missing entries are not). Throws std::bad_alloc.
std::vector<CourseListItem> course_list_items(const ExerciseCatalog& catalog,
                                              const std::vector<bool>& passed);

// An item's text: "1  Home row", "1  Home row (passed)", "2  Numbers  ▶ next";
// the label as it is outside the course. The marks follow the label closely
// so that a list as wide as its widest item shows them. Throws
// std::bad_alloc.
std::string course_item_text(const CourseListItem& item, const std::string& label,
                             DisplayLanguage language);

// Pass marks of the built-in categories and passing, from the history.
//
// The marks rise with the stage: the home row asks for about 12 words per
// minute at 90 % accuracy, a first milestone for a new touch typist; the rows
// and symbols a little more or a little less (symbols are slow for everyone);
// words and sentences ask for the pace of fluent everyday typing. Japanese
// categories count kana (romaji and kana input) or committed characters (the
// system input method) per minute, so their marks are lower in number.
#include "app/course.h"

#include <array>
#include <string>

#include "app/exercise_catalog.h"
#include "history/history_course.h"
#include "history/history_goals.h"

namespace {

struct CourseEntry {
  std::string_view set_id;
  CourseMark mark;
};

constexpr std::array<CourseEntry, 12> kCourse = {{
    {"01_ホームポジション_ja", {60, 90}},
    {"02_ひらがなの単語_ja", {40, 90}},
    {"03_カタカナの単語_ja", {40, 90}},
    {"04_短い文_ja", {50, 92}},
    {"05_ことわざ・慣用句_ja", {50, 92}},
    {"06_英単語_ja", {100, 93}},
    {"en:01_Home row_en", {60, 90}},
    {"en:02_Upper and lower rows_en", {70, 90}},
    {"en:03_Numbers and symbols_en", {50, 88}},
    {"en:04_Common words_en", {100, 92}},
    {"en:05_Short sentences_en", {120, 93}},
    {"en:06_Idioms_en", {120, 93}},
}};

}  // namespace

const CourseMark* course_mark(std::string_view set_id) noexcept {
  for (const CourseEntry& entry : kCourse)
    if (entry.set_id == set_id) return &entry.mark;
  return nullptr;
}

bool course_mark_for(HistoryStore* history, std::string_view set_id, CourseMark* out) noexcept {
  const CourseMark* mark = course_mark(set_id);
  Goal goal{};
  bool has_goal = false;
  if (history) {
    try {
      has_goal = history_get_goal(history, std::string(set_id).c_str(), &goal) == StatusOk &&
                 (goal.has_target_cpm || goal.has_target_accuracy);
    } catch (...) {
      has_goal = false;
    }
  }
  if (!mark && !has_goal) return false;
  *out = mark ? *mark : CourseMark{0, 0};
  if (has_goal && goal.has_target_cpm) out->cpm = goal.target_cpm;
  if (has_goal && goal.has_target_accuracy) out->accuracy = goal.target_accuracy;
  return true;
}

bool course_run_passes(const CourseMark& mark, const SessionResult& result) noexcept {
  if (result.elapsed_ms < HISTORY_MIN_COMPARE_MS) return false;
  return session_result_speed(result) >= mark.cpm &&
         session_result_accuracy(result) >= mark.accuracy;
}

Status course_is_passed(HistoryStore* history, std::string_view set_id, const CourseMark& mark,
                        bool* passed) noexcept {
  return history_set_reached(history, set_id, mark.cpm, mark.accuracy, passed);
}

std::string course_pass_mark_text(HistoryStore* history, std::string_view set_id,
                                  DisplayLanguage language) {
  CourseMark mark{};
  if (!course_mark_for(history, set_id, &mark)) return {};
  return message_format_in(language, MsgCoursePassMark, mark.cpm, mark.accuracy);
}

std::vector<CourseListItem> course_list_items(const ExerciseCatalog& catalog,
                                              const std::vector<bool>& passed) {
  std::vector<CourseListItem> items(catalog.entries.size());
  int number = 0;
  bool next_found = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!course_mark(catalog.entries[i].set_id)) continue;
    items[i].number = ++number;
    items[i].passed = i < passed.size() && passed[i];
    if (!items[i].passed && !next_found) items[i].next = next_found = true;
  }
  return items;
}

std::string course_item_text(const CourseListItem& item, const std::string& label,
                             DisplayLanguage language) {
  if (item.number == 0) return label;
  std::string numbered = message_format_in(language, MsgCourseItem, item.number, label.c_str());
  if (item.passed) return message_format_in(language, MsgPassedLabel, numbered.c_str());
  if (item.next) return message_format_in(language, MsgCourseItemNext, numbered.c_str());
  return numbered;
}

int course_next(const ExerciseCatalog& catalog, int index) noexcept {
  const int count = static_cast<int>(catalog.entries.size());
  if (index < 0 || index >= count ||
      !course_mark(catalog.entries[static_cast<std::size_t>(index)].set_id))
    return -1;
  for (int i = index + 1; i < count; ++i)
    if (course_mark(catalog.entries[static_cast<std::size_t>(i)].set_id)) return i;
  return -1;
}

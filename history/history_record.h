// Recording a finished practice session and comparing it with the earlier
// records of the same condition.
#pragma once

#include <cstdint>

#include "core/status.h"
#include "core/text.h"
#include "history/history_store.h"

struct PracticeSession;

// The caller's description of one run. All texts are UTF-8, borrowed for the
// duration of the call; a null optional text is stored as the empty text.
struct SessionRecordInfo {
  std::int64_t started_unix = 0;       // wall-clock start, seconds since 1970
  const char* set_id = nullptr;        // required
  ExerciseHash set_version_hash = 0;   // hash of the whole exercise file
  const char* genre = nullptr;         // display name of the category
  const char* practice = nullptr;      // "free", "timed" or "weak"
  const char* input_method = nullptr;  // "" (text or IME), "romaji" or "kana"
  const char* platform = nullptr;      // "windows-x86"
  const char* app_version = nullptr;   // "1.2.0"
};

// How a stored session compares with the other sessions of its condition.
// Speeds are characters per minute, accuracy is percent.
struct SessionComparison {
  int comparable = 0;            // the session lasted at least HISTORY_MIN_COMPARE_MS
  int has_best = 0;              // another comparable session of the condition exists
  double best_cpm = 0;           // highest speed among those
  int is_new_best = 0;           // comparable, and no best or strictly faster than it
  int has_previous = 0;          // a comparable session with a smaller id exists
  double previous_cpm = 0;       // speed of the latest such session
  double previous_accuracy = 0;  // its accuracy, -1 when it had no attempts
};

// Stores the session's summary, its exercises (with the kana reading romaji
// and kana input judged), every keystroke and the statistics of those
// keystrokes (session_summaries, which the weak-spot analysis reads) in one
// transaction. *out_session_id (may be null) receives the new id on success.
// Status: StatusOk; StatusInvalidArgument (null store, info, session or
// set id); StatusNoData (nothing typed: nothing is written);
// StatusOutOfMemory; StatusBusy (another connection held the file beyond the
// busy timeout: nothing was written, and saving the same session later may
// succeed); StatusDiskFull (no room: nothing of the session remains);
// StatusDatabaseError (nothing of the session remains).
Status history_save_session(HistoryStore* store, const SessionRecordInfo* info,
                            const PracticeSession* session, std::int64_t* out_session_id) noexcept;

// Compares the stored session `session_id` with the comparable sessions of
// its condition. *out is zero-filled first. The stored counters are
// untrusted and read clamped (history_values.h): every speed is finite and at
// least 0, and the previous accuracy is -1 or in [0, 100].
// Status: StatusOk; StatusInvalidArgument (null store or out, unknown id);
// StatusBusy or StatusDatabaseError (fields filled so far are kept).
Status history_compare(HistoryStore* store, std::int64_t session_id,
                       SessionComparison* out) noexcept;

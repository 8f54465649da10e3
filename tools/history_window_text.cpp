// Text rules of the Practice History window, kept out of the window procedure.
#include "tools/history_window_text.h"

#include <cstdlib>
#include <cstring>

#include "messages/messages.h"

// Turns stored practice values into the window's catalog texts, and reads a goal box back into a
// number. The mode, judge and input-method labels are the building blocks: filter entries, chart
// names and session descriptions are put together from them, so a changed label shows in every
// text built on it. Durations are cut, not rounded, and practice time under a minute is handed on
// to the session-length text. The functions share no state and can be called in any order.
std::string practice_mode_label(const char* practice, std::uint32_t time_limit_ms) {
  if (practice != nullptr && std::strcmp(practice, "timed") == 0) {
    // Only a limit of whole minutes is named in minutes: 300000 gives 5 minutes, while 90000
    // leaves a remainder and gives 90 seconds.
    if (time_limit_ms % 60000 == 0) return message_format(MsgTestMinutes, time_limit_ms / 60000);
    return message_format(MsgTestSeconds, time_limit_ms / 1000);
  }
  if (practice != nullptr && std::strcmp(practice, "weak") == 0)
    return message_text(MsgModeWeakSpots);
  if (practice != nullptr && std::strcmp(practice, "guided") == 0)
    return message_text(MsgModeGuided);
  return message_text(MsgModeFree);
}

std::string judge_label(const char* judge) {
  return message_text(judge != nullptr && std::strcmp(judge, "free") == 0 ? MsgJudgeFree
                                                                          : MsgJudgeStrict);
}

std::string input_method_label(const char* input_method) {
  if (input_method == nullptr || input_method[0] == '\0') return {};
  if (std::strcmp(input_method, "romaji") == 0) return message_text(MsgInputRomaji);
  if (std::strcmp(input_method, "kana") == 0) return message_text(MsgInputKana);
  return text_format("%s", input_method);
}

std::string history_condition_text(const HistoryCondition& c) {
  const std::string mode = practice_mode_label(c.practice, c.time_limit_ms);
  const std::string judge = judge_label(c.judge);
  const int count = static_cast<int>(c.session_count);
  // An empty input method has a message of its own, so the entry has no blank slot.
  if (c.input_method[0] == '\0') {
    return message_format(MsgHistoryFilterItem, c.genre, mode.c_str(), judge.c_str(), count);
  }
  return message_format(MsgHistoryFilterWithInput, c.genre, mode.c_str(), judge.c_str(),
                        input_method_label(c.input_method).c_str(), count);
}

// The judge is left out, so conditions that differ only in it get the same name.
std::string history_condition_name(const HistoryCondition& c) {
  const std::string mode = practice_mode_label(c.practice, c.time_limit_ms);
  if (c.input_method[0] == '\0') return message_format(MsgChartFilterName, c.genre, mode.c_str());
  return message_format(MsgChartFilterNameWithInput, c.genre, mode.c_str(),
                        input_method_label(c.input_method).c_str());
}

std::string history_seconds_text(std::uint32_t elapsed_ms) noexcept {
  // Whole tenths, cut rather than rounded: 0.96 s has not yet lasted 1.0 s.
  const std::uint32_t tenths = elapsed_ms / 100;
  return message_format(MsgDurationSecondsTenths, static_cast<double>(tenths) / 10.0);
}

std::string history_practice_time_text(std::int64_t elapsed_ms) noexcept {
  // 3725000 ms is 62 whole minutes, shown as 1 hour 2 minutes.
  const std::int64_t minutes = elapsed_ms / 60000;
  if (elapsed_ms >= 3600000) {
    return message_format(MsgDurationHoursMinutes, static_cast<int>(minutes / 60),
                          static_cast<int>(minutes % 60));
  }
  if (elapsed_ms >= 60000) return message_format(MsgDurationMinutes, static_cast<int>(minutes));
  // Short practice shows its tenths: a run under a second is not "0 s".
  return history_seconds_text(static_cast<std::uint32_t>(elapsed_ms));
}

std::string history_session_description(const HistorySessionRow& row) {
  const std::string mode = practice_mode_label(row.practice, row.time_limit_ms);
  // A session of length 0 has no speed and must not reach the division. Otherwise 300 characters
  // in 90000 ms give 200 a minute; the 60000.0 keeps the product in floating point.
  const std::string speed =
      row.elapsed_ms == 0
          ? std::string("-")
          : message_format(MsgSpeedValue, row.correct_chars * 60000.0 / row.elapsed_ms);
  return message_format(MsgSessionDescription, row.started_second, row.genre, mode.c_str(),
                        speed.c_str(), history_seconds_text(row.elapsed_ms).c_str());
}

std::string history_grouped_digits(std::int64_t value) noexcept {
  const std::string digits = text_format("%lld", static_cast<long long>(value));
  const std::size_t sign = (!digits.empty() && digits[0] == '-') ? 1 : 0;
  std::string out;
  try {
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const std::size_t remaining = digits.size() - i;
      // `remaining` counts the characters from this one to the end. In "-1234" the comma goes
      // before the 2, where 3 remain; in "-123" the 1 follows the sign directly and gets none.
      if (i > sign && remaining % 3 == 0) out.push_back(',');
      out.push_back(digits[i]);
    }
  } catch (...) {
    return {};
  }
  return out;
}

int goal_input_parse(const wchar_t* text, double* out) noexcept {
  if (text == nullptr || text[0] == L'\0') return 0;
  constexpr std::size_t kMaxTaken = 63;
  char ascii[kMaxTaken + 1] = {};
  std::size_t length = 0;
  // Dropped blanks do not count towards the limit, and the last element of `ascii` stays zero to
  // end the string.
  for (const wchar_t* c = text; *c != L'\0' && length < kMaxTaken; ++c) {
    const wchar_t unit = *c;
    if (unit == L' ' || unit == L'\t' || unit == 0x3000) continue;
    if (unit >= 0xFF10 && unit <= 0xFF19) {
      ascii[length++] = static_cast<char>('0' + (unit - 0xFF10));
    } else if (unit == 0xFF0E) {
      ascii[length++] = '.';
    } else if (unit <= 0x7F) {
      ascii[length++] = static_cast<char>(unit);
    } else {
      return -1;
    }
  }
  if (length == 0) return 0;
  char* end = nullptr;
  const double value = std::strtod(ascii, &end);
  // The number must use up everything kept: "12a" stops at the a and is refused. Signs are
  // accepted and no range is checked here.
  if (end == ascii || *end != '\0') return -1;
  // `out` may be null to test the text only; it is left untouched when the result is 0 or -1.
  if (out != nullptr) *out = value;
  return 1;
}

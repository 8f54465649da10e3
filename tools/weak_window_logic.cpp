// Summary, list cells and heat map of the Weak Spots window.
#include "tools/weak_window_logic.h"

#include <algorithm>

#include "app/messages.h"
#include "core/text.h"

namespace {

std::string percent(double rate, const char* format) {
  return text_format(format, rate);
}

// The word for d = current - previous rate in percentage points.
MessageId trend_message(double current, double previous, MessageId better, MessageId worse,
                        MessageId same) noexcept {
  const double d = current - previous;
  if (d < -0.05) return better;
  if (d > 0.05) return worse;
  return same;
}

}  // namespace

int weak_window_period_days(int selection) noexcept {
  switch (selection) {
    case 0:
      return 14;
    case 1:
      return 30;
    case 2:
      return 0;
    default:
      return kWeakWindowDefaultDays;
  }
}

std::string character_display_text(std::uint32_t code_point) {
  if (code_point == 0x20) return message_text(58);
  if (code_point == 0x3000) return message_text(143);
  char buffer[4];
  return std::string(buffer, text_encode_code_point(code_point, buffer));
}

WeakPreviousTotals weak_window_previous_totals(const WeakAnalysis& analysis) noexcept {
  WeakPreviousTotals t;
  for (std::uint32_t i = 0; i < analysis.char_count; ++i) {
    t.tries += analysis.chars[i].prev_tries;
    t.errors += analysis.chars[i].prev_errors;
  }
  return t;
}

std::vector<std::uint32_t> weak_window_display_order(const WeakAnalysis& analysis) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < analysis.char_count; ++i) {
    if (analysis.chars[i].tries >= 1) order.push_back(i);
  }
  const CharStat* chars = analysis.chars;
  std::sort(order.begin(), order.end(), [chars](std::uint32_t ia, std::uint32_t ib) {
    const CharStat& a = chars[ia];
    const CharStat& b = chars[ib];
    const bool a_enough = a.tries >= kWeakMinTries;
    const bool b_enough = b.tries >= kWeakMinTries;
    if (a_enough != b_enough) return a_enough;
    if (a_enough) {
      const double ra = error_rate_percent(a.tries, a.errors);
      const double rb = error_rate_percent(b.tries, b.errors);
      if (ra != rb) return ra > rb;
      if (a.errors != b.errors) return a.errors > b.errors;
      return a.code_point < b.code_point;
    }
    if (a.tries != b.tries) return a.tries > b.tries;
    return a.code_point < b.code_point;
  });
  return order;
}

std::string weak_window_summary(const WeakAnalysis& analysis, int days) {
  std::string s = message_format(169, static_cast<int>(analysis.session_count),
                                 static_cast<long long>(analysis.total_tries));
  s += "\r\n";
  if (analysis.total_tries > 0) {
    const double rate = error_rate_percent(analysis.total_tries, analysis.total_errors);
    s += message_format(170, percent(rate, "%.1f%%").c_str(),
                        static_cast<long long>(analysis.total_errors));
    s += "\r\n";
    const WeakPreviousTotals prev = weak_window_previous_totals(analysis);
    if (days != 0 && prev.tries > 0) {
      const double prev_rate = error_rate_percent(prev.tries, prev.errors);
      s += message_format(171, days, percent(prev_rate, "%.1f%%").c_str(),
                          message_text(trend_message(rate, prev_rate, 172, 173, 174)));
      s += "\r\n";
    }
  }
  if (analysis.total_errors > 0) {
    s += "\r\n";
    s += message_text(175);
    s += "\r\n";
    for (int p = 0; p < kErrorPatternCount; ++p) {
      const std::uint64_t count = analysis.pattern_counts[p];
      if (count == 0) continue;
      const double share =
          static_cast<double>(count) * 100.0 / static_cast<double>(analysis.total_errors);
      s += message_format(176, message_text(164 + p), static_cast<long long>(count), share);
      s += "\r\n";
    }
  } else if (analysis.total_tries == 0) {
    s += "\r\n";
    s += message_text(177);
  }
  return s;
}

std::array<std::string, 5> weak_window_char_cells(const CharStat& c, int days) {
  std::array<std::string, 5> cells;
  cells[0] = character_display_text(c.code_point);
  const double rate = error_rate_percent(c.tries, c.errors);
  cells[1] = c.tries >= kWeakMinTries ? percent(rate, "%.1f%%") : message_text(178);
  cells[2] = text_format("%lld", static_cast<long long>(c.tries));
  if (c.typed_as != 0) {
    cells[3] = message_format(179, character_display_text(c.typed_as).c_str(),
                              static_cast<long long>(c.typed_as_count));
  }
  if (days != 0 && c.tries >= kWeakMinTries && c.prev_tries >= kWeakMinTries) {
    const double prev_rate = error_rate_percent(c.prev_tries, c.prev_errors);
    cells[4] = message_format(180, percent(prev_rate, "%.1f%%").c_str(),
                              message_text(trend_message(rate, prev_rate, 181, 182, 183)));
  }
  return cells;
}

std::array<std::string, 4> weak_window_exercise_cells(const ExerciseStat& e) {
  std::array<std::string, 4> cells;
  cells[0] = e.text != nullptr ? e.text : "";
  cells[1] = e.tries >= kWeakMinTries ? percent(error_rate_percent(e.tries, e.errors), "%.1f%%")
                                      : message_text(178);
  cells[2] = text_format("%lld", static_cast<long long>(e.tries));
  cells[3] = text_format("%lld", static_cast<long long>(e.seen));
  return cells;
}

WeakHeatMap weak_window_heat_map(const WeakAnalysis& analysis, const KeyboardLayout& layout) {
  WeakHeatMap map;
  std::array<std::int64_t, kWeakHeatMapKeys> tries{};
  std::array<std::int64_t, kWeakHeatMapKeys> errors{};
  const int keys = std::min<int>(layout.key_count, kWeakHeatMapKeys);
  for (std::uint32_t i = 0; i < analysis.char_count; ++i) {
    const CharStat& c = analysis.chars[i];
    int key = -1;
    if (!keyboard_layout_find_key(&layout, c.code_point, &key, nullptr)) continue;
    if (key < 0 || key >= keys) continue;
    tries[static_cast<std::size_t>(key)] += c.tries;
    errors[static_cast<std::size_t>(key)] += c.errors;
  }
  for (int k = 0; k < keys; ++k) {
    const auto i = static_cast<std::size_t>(k);
    map.levels[i] = static_cast<std::uint8_t>(weak_level(tries[i], errors[i]));
    if (tries[i] >= kWeakMinTries) {
      map.texts[i] = percent(error_rate_percent(tries[i], errors[i]), "%.0f%%");
    }
  }
  return map;
}

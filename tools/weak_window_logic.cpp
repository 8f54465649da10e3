// Summary, list cells and heat map of the Weak Spots window.
#include "tools/weak_window_logic.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/text.h"
#include "keyboard/kana_layout.h"
#include "messages/message_count.h"
#include "messages/messages.h"

namespace {

// The rate is already in percentage points, so nothing is scaled here. The caller's format sets
// the decimals and carries the escaped sign: 12.34 becomes 12.3% with "%.1f%%" and 12% with
// "%.0f%%".
std::string percent(double rate, const char* format) {
  return text_format(format, rate);
}

// The name of each ErrorPattern, in its order.
constexpr MessageId kPatternNames[] = {MsgPatternCase, MsgPatternWidth, MsgPatternSkipped,
                                       MsgPatternExtra, MsgPatternOther};
// This checks the count only. weak_window_summary indexes the table by pattern number, so
// reordering the enum without the table would still compile and put names on the wrong counts.
static_assert(std::size(kPatternNames) == kErrorPatternCount, "every pattern needs its name");

// The word for d = current - previous rate in percentage points.
MessageId trend_message(double current, double previous, MessageId better, MessageId worse,
                        MessageId same) noexcept {
  // The rates are error rates, so a negative difference is the better one. Differences of up to
  // 0.05 points either way count as no change: 4.02 against 4.00 is the same, 4.30 against 4.00 is
  // worse.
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
      // Zero means no time limit. The summary and the list cells test for it and leave out the
      // comparison with a previous period.
      return 0;
    default:
      return kWeakWindowDefaultDays;
  }
}

const char* weak_input_filter(WeakInputChoice choice) noexcept {
  switch (choice) {
    case WeakInputText:
      return "";
    case WeakInputRomaji:
      return "romaji";
    case WeakInputKana:
      return "kana";
    default:
      return nullptr;
  }
}

WeakInputChoice weak_input_choice_of(const char* input_method) noexcept {
  // Inverts weak_input_filter by trying its own results, so the stored strings are written in one
  // place. WeakInputAll is not in the list because its filter is a null pointer, which strcmp must
  // not be given; it is the fallback instead.
  for (WeakInputChoice c : {WeakInputText, WeakInputRomaji, WeakInputKana}) {
    if (input_method != nullptr && std::strcmp(input_method, weak_input_filter(c)) == 0) return c;
  }
  return WeakInputAll;
}

std::string character_display_text(std::uint32_t code_point) {
  if (code_point == 0x20) return message_text(MsgSpace);
  if (code_point == 0x3000) return message_text(MsgFullWidthSpace);
  // Four bytes hold the longest UTF-8 sequence. There is no room for a terminator, so the string
  // is built from the returned length.
  char buffer[4];
  return {buffer, text_encode_code_point(code_point, buffer)};
}

WeakPreviousTotals weak_window_previous_totals(const WeakAnalysis& analysis) noexcept {
  WeakPreviousTotals t;
  // Characters and keys are summed but kana units are not, because the summary's current figures
  // also add character and key totals only. Both rates then cover the same kind of tries.
  for (std::uint32_t i = 0; i < analysis.char_count; ++i) {
    t.tries += analysis.chars[i].prev_tries;
    t.errors += analysis.chars[i].prev_errors;
  }
  for (std::uint32_t i = 0; i < analysis.key_count; ++i) {
    t.tries += analysis.keys[i].prev_tries;
    t.errors += analysis.keys[i].prev_errors;
  }
  return t;
}

namespace {

// What the order of the character list compares.
struct RowKey {
  std::int64_t tries;
  std::int64_t errors;
  bool kana;
  std::uint32_t code_point;
  // Borrowed from the analysis or a literal, so a key must not outlive the analysis it was made
  // from.
  const char* unit;
};

RowKey key_of(const WeakAnalysis& a, const WeakRow& row) noexcept {
  // The field that does not apply gets a fixed value, 0 or "", so it ties between two rows of the
  // same kind and the other field decides.
  if (row.kana) {
    const KanaStat& k = a.kana[row.index];
    return RowKey{k.tries, k.errors, true, 0, k.unit};
  }
  const CharStat& c = a.chars[row.index];
  return RowKey{c.tries, c.errors, false, c.code_point, ""};
}

bool comes_first(const RowKey& a, const RowKey& b) noexcept {
  const bool a_enough = a.tries >= kWeakMinTries;
  const bool b_enough = b.tries >= kWeakMinTries;
  // Rows with too few tries go below all others, whatever their rate, so that a chance error on a
  // rarely typed character does not top the list.
  if (a_enough != b_enough) return a_enough;
  if (a_enough) {
    const double ra = error_rate_percent(a.tries, a.errors);
    const double rb = error_rate_percent(b.tries, b.errors);
    // The comparison is exact on purpose: a tolerance would make "equal" non-transitive, which
    // std::sort does not allow. With both rows over the threshold, 4 errors in 40 tries and 2 in
    // 20 tie at 10%, and the row with 4 errors comes first.
    if (ra != rb) return ra > rb;
    if (a.errors != b.errors) return a.errors > b.errors;
  } else if (a.tries != b.tries) {
    return a.tries > b.tries;
  }
  if (a.kana != b.kana) return !a.kana;
  if (a.code_point != b.code_point) return a.code_point < b.code_point;
  // Identical keys give false here, as a strict ordering needs.
  return std::strcmp(a.unit, b.unit) < 0;
}

// The cells both kinds of row share, from their counts.
WeakCharCells counted_cells(std::string shown, std::int64_t tries, std::int64_t errors,
                            std::int64_t prev_tries, std::int64_t prev_errors, int days) {
  // Cells 3 (typed as) and 5 (speed) are left empty for the callers, which read them from fields
  // that differ between characters and kana units.
  WeakCharCells cells;
  cells[0] = std::move(shown);
  const double rate = error_rate_percent(tries, errors);
  cells[1] = tries >= kWeakMinTries ? percent(rate, "%.1f%%") : message_text(MsgWeakLow);
  cells[2] = text_format("%lld", static_cast<long long>(tries));
  // Both periods need enough tries, otherwise the cell stays empty. With a rate of 8.0 now and
  // 10.0 before, the difference is -2.0 and the cell says better.
  if (days != 0 && tries >= kWeakMinTries && prev_tries >= kWeakMinTries) {
    const double prev_rate = error_rate_percent(prev_tries, prev_errors);
    cells[4] = message_format(MsgWeakPreviousCell, percent(prev_rate, "%.1f%%").c_str(),
                              message_text(trend_message(rate, prev_rate, MsgCompareBetter,
                                                         MsgCompareWorse, MsgCompareSame)));
  }
  return cells;
}

}  // namespace

std::vector<WeakRow> weak_window_rows(const WeakAnalysis& analysis) {
  std::vector<WeakRow> rows;
  for (std::uint32_t i = 0; i < analysis.char_count; ++i) {
    // Entries without a current try, such as those with previous-period counts only, get no row. A
    // row keeps an index, not a copy, so rows are valid only with the analysis they were built
    // from and must be rebuilt when it changes.
    if (analysis.chars[i].tries >= 1) rows.push_back(WeakRow{false, i});
  }
  for (std::uint32_t i = 0; i < analysis.kana_count; ++i) {
    if (analysis.kana[i].tries >= 1) rows.push_back(WeakRow{true, i});
  }
  std::sort(rows.begin(), rows.end(), [&analysis](const WeakRow& a, const WeakRow& b) {
    return comes_first(key_of(analysis, a), key_of(analysis, b));
  });
  return rows;
}

std::string weak_window_summary(const WeakAnalysis& analysis, int days) {
  const std::int64_t tries = analysis.total_tries + analysis.key_tries;
  const std::int64_t errors = analysis.total_errors + analysis.key_errors;
  std::string s = message_format(
      MsgWeakSessionsTriesCounted,
      message_count(MsgCountSession, MsgCountSessions, analysis.session_count).c_str(),
      message_count(MsgCountTry, MsgCountTries, tries).c_str());
  s += "\r\n";
  if (tries > 0) {
    const double rate = error_rate_percent(tries, errors);
    s += message_format(MsgWeakErrorRateCounted, percent(rate, "%.1f%%").c_str(),
                        message_count(MsgCountError, MsgCountErrors, errors).c_str());
    s += "\r\n";
    const WeakPreviousTotals prev = weak_window_previous_totals(analysis);
    // A single previous try is enough for this line, unlike the list's previous cell, which asks
    // for kWeakMinTries in both periods.
    if (days != 0 && prev.tries > 0) {
      const double prev_rate = error_rate_percent(prev.tries, prev.errors);
      s += message_format(MsgWeakPreviousPeriod, days, percent(prev_rate, "%.1f%%").c_str(),
                          message_text(trend_message(rate, prev_rate, MsgTrendImproving,
                                                     MsgTrendIncreasing, MsgTrendSteady)));
      s += "\r\n";
    }
  }
  // Patterns belong to typed characters, so this tests total_errors and not the combined errors.
  // It also keeps the divisor of the shares below from being zero.
  if (analysis.total_errors > 0) {
    s += "\r\n";
    s += message_text(MsgWeakPatternsHeading);
    s += "\r\n";
    for (int p = 0; p < kErrorPatternCount; ++p) {
      const std::uint64_t count = analysis.pattern_counts[p];
      if (count == 0) continue;
      // The share is of character errors only: 3 of 12 gives 25, however many key errors the
      // summary counted above.
      const double share =
          static_cast<double>(count) * 100.0 / static_cast<double>(analysis.total_errors);
      s += message_format(MsgWeakPatternLine, message_text(kPatternNames[p]),
                          static_cast<long long>(count), share);
      s += "\r\n";
    }
  } else if (tries == 0) {
    // Reached only when neither characters nor keys were tried. Tries without character errors end
    // the summary after the rate lines.
    s += "\r\n";
    s += message_text(MsgWeakNoRecords);
  }
  return s;
}

std::string weak_window_speed_text(std::int64_t timed, std::int64_t time_ms) {
  const double mean = weak_mean_ms(timed, time_ms);
  // Written as a negated test so that a NaN mean is refused along with zero, and weak_per_minute
  // only receives a positive mean. With enough timed tries, 10000 ms over 50 of them is a mean of
  // 200 ms.
  if (timed < kWeakMinTries || !(mean > 0)) return message_text(MsgWeakNoSpeed);
  return message_format(MsgWeakSpeedCell, mean, weak_per_minute(mean));
}

WeakCharCells weak_window_char_cells(const CharStat& c, int days) {
  WeakCharCells cells = counted_cells(character_display_text(c.code_point), c.tries, c.errors,
                                      c.prev_tries, c.prev_errors, days);
  // Code point 0 marks that no wrong character is recorded, and the cell stays empty.
  if (c.typed_as != 0) {
    cells[3] = message_format(MsgWeakTypedAsCell, character_display_text(c.typed_as).c_str(),
                              static_cast<long long>(c.typed_as_count));
  }
  cells[5] = weak_window_speed_text(c.timed, c.time_ms);
  return cells;
}

WeakCharCells weak_window_kana_cells(const KanaStat& k, int days) {
  WeakCharCells cells = counted_cells(k.unit, k.tries, k.errors, k.prev_tries, k.prev_errors, days);
  // Kana units keep the wrong input as text, so an empty text plays the part that code point 0
  // plays for characters.
  if (k.typed_as[0] != '\0') {
    cells[3] =
        message_format(MsgWeakTypedAsCell, k.typed_as, static_cast<long long>(k.typed_as_count));
  }
  cells[5] = weak_window_speed_text(k.timed, k.time_ms);
  return cells;
}

WeakCharCells weak_window_row_cells(const WeakAnalysis& analysis, const WeakRow& row, int days) {
  return row.kana ? weak_window_kana_cells(analysis.kana[row.index], days)
                  : weak_window_char_cells(analysis.chars[row.index], days);
}

std::array<std::string, 4> weak_window_exercise_cells(const ExerciseStat& e) {
  std::array<std::string, 4> cells;
  // A std::string must not be assigned a null pointer, so a missing text becomes an empty cell.
  cells[0] = e.text != nullptr ? e.text : "";
  cells[1] = e.tries >= kWeakMinTries ? percent(error_rate_percent(e.tries, e.errors), "%.1f%%")
                                      : message_text(MsgWeakLow);
  cells[2] = text_format("%lld", static_cast<long long>(e.tries));
  cells[3] = text_format("%lld", static_cast<long long>(e.seen));
  return cells;
}

namespace {

// Per key index: what the characters and keys typed on it add up to.
struct KeySums {
  std::array<std::int64_t, kWeakHeatMapKeys> tries{};
  std::array<std::int64_t, kWeakHeatMapKeys> errors{};
  std::array<std::int64_t, kWeakHeatMapKeys> timed{};
  std::array<std::int64_t, kWeakHeatMapKeys> time_ms{};
  void add(int key, const CharStat& c) noexcept {
    // There is no bounds check: a key of -1 would turn into a huge index. Callers must test the
    // range first.
    const auto i = static_cast<std::size_t>(key);
    tries[i] += c.tries;
    errors[i] += c.errors;
    timed[i] += c.timed;
    time_ms[i] += c.time_ms;
  }
};

// The key of `layout` a romaji or kana key is: Latin keys and the space bar
// by their character, kana keys by the JIS kana arrangement (on the JIS
// layout only); -1 when none.
int key_of_input_key(const KeyboardLayout& layout, std::uint32_t key) noexcept {
  int index = -1;
  if (key < 0x80) return keyboard_layout_find_key(&layout, key, &index, nullptr) ? index : -1;
  // The layout is recognised by address, so a copy of the JIS layout would not get its kana keys.
  if (&layout != keyboard_layout_get(LayoutJis)) return -1;
  return kana_layout_find_key(key, &index, nullptr) ? index : -1;
}

// The median of the keys' mean times, over keys with enough timed tries.
double median_of_keys(const KeySums& sums, int keys) {
  std::vector<double> means;
  for (int k = 0; k < keys; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Each key counts once, however often it was typed, so a few very frequent keys do not pull
    // the median towards themselves.
    if (sums.timed[i] >= kWeakMinTries)
      means.push_back(weak_mean_ms(sums.timed[i], sums.time_ms[i]));
  }
  if (means.empty()) return 0;
  std::sort(means.begin(), means.end());
  const std::size_t n = means.size();
  // Means of 120, 150, 200 and 310 give (150 + 200) / 2 = 175; with three means, index 1 is the
  // middle one.
  return n % 2 == 1 ? means[n / 2] : (means[n / 2 - 1] + means[n / 2]) / 2.0;
}

}  // namespace

WeakHeatMap weak_window_heat_map(const WeakAnalysis& analysis, const KeyboardLayout& layout,
                                 WeakHeatMode mode) {
  WeakHeatMap map;
  KeySums sums;
  // Limits the work to the map's fixed arrays. Keys of a larger layout beyond that are dropped by
  // the range tests below, and slots past a smaller layout keep level 0 and no text.
  const int keys = std::min<int>(layout.key_count, kWeakHeatMapKeys);
  for (std::uint32_t i = 0; i < analysis.char_count; ++i) {
    const CharStat& c = analysis.chars[i];
    int key = -1;
    if (!keyboard_layout_find_key(&layout, c.code_point, &key, nullptr)) continue;
    if (key >= 0 && key < keys) sums.add(key, c);
  }
  for (std::uint32_t i = 0; i < analysis.key_count; ++i) {
    const int key = key_of_input_key(layout, analysis.keys[i].code_point);
    if (key >= 0 && key < keys) sums.add(key, analysis.keys[i]);
  }
  // Needs the finished sums of both loops, since each key is rated against the median of all of
  // them.
  const double median = mode == WeakHeatSpeed ? median_of_keys(sums, keys) : 0;
  for (int k = 0; k < keys; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (mode == WeakHeatSpeed) {
      map.levels[i] =
          static_cast<std::uint8_t>(weak_speed_level(sums.timed[i], sums.time_ms[i], median));
      if (sums.timed[i] >= kWeakMinTries) {
        map.texts[i] = text_format("%.0f", weak_mean_ms(sums.timed[i], sums.time_ms[i]));
      }
      // Keeps the error level and text below from overwriting the speed ones.
      continue;
    }
    map.levels[i] = static_cast<std::uint8_t>(weak_level(sums.tries[i], sums.errors[i]));
    if (sums.tries[i] >= kWeakMinTries) {
      map.texts[i] = percent(error_rate_percent(sums.tries[i], sums.errors[i]), "%.0f%%");
    }
  }
  return map;
}

WeakKanaLegends weak_window_kana_legends() noexcept {
  WeakKanaLegends legends;
  // Fills every slot regardless of any layout's key count, so kana_layout_legend has to accept
  // each index below kWeakHeatMapKeys.
  for (int k = 0; k < kWeakHeatMapKeys; ++k) {
    legends.plain[static_cast<std::size_t>(k)] = kana_layout_legend(k, 0);
    legends.shifted[static_cast<std::size_t>(k)] = kana_layout_legend(k, 1);
  }
  return legends;
}

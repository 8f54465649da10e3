// Line breaking of styled UTF-16 text, kept between edits: a unit is measured only
// when a line reaches it, lines are laid out only as far down as asked, and an edit
// drops only the lines it can move. Portable; the caller measures the units.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

inline constexpr int kTextLinesMaxStyles = 6;
// A line holds at most this many units even when they fit (zero-width marks,
// a box narrower than one glyph), so no single line grows with the text.
inline constexpr int kTextLineMaxUnits = 2048;

struct TextStyleMetrics {
  int ascent;
  int descent;
};

struct TextLineBox {
  int start;     // first unit
  int end;       // one past the last drawn unit; an LF ending the line is not in it
  int next;      // where the next line starts
  int scan_end;  // last unit the break depended on (the text's length for the last line)
  int width;     // sum of the drawn units' widths
  int ascent;
  int descent;
  int top;  // from the top of the first line
  int height() const noexcept { return ascent + descent; }
  bool operator==(const TextLineBox&) const = default;
};

// The units a replacement changed: [first, new_end) now stands where
// [first, old_end) stood; everything before `first` and after the ends is equal.
struct TextEdit {
  int first;
  int old_end;
  int new_end;
  bool empty() const noexcept { return first == old_end && first == new_end; }
};

namespace text_lines_detail {
inline bool is_high_surrogate(unsigned u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low_surrogate(unsigned u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
// CJK and everything above: Japanese text may break between any two of these.
inline bool is_wide(unsigned u) {
  return u >= 0x2E80;
}
}  // namespace text_lines_detail

// Content (units and one style index per unit), the measured widths and the
// lines laid out so far. `Unit` is a 16-bit code unit type (wchar_t on Windows).
// Operations that grow vectors may throw std::bad_alloc; the object then keeps
// a consistent, possibly emptied, state only after clear().
template <typename Unit>
class StyledTextLines {
 public:
  const std::vector<Unit>& units() const noexcept { return units_; }
  const std::vector<std::uint8_t>& style_index() const noexcept { return style_; }
  int size() const noexcept { return static_cast<int>(units_.size()); }
  const std::vector<TextLineBox>& lines() const noexcept { return lines_; }
  // Every line of the text is laid out.
  bool complete() const noexcept { return laid_to_ >= size(); }
  // Units measured since the object was made (tests use it to show bounded work).
  long long measured_units() const noexcept { return measured_units_; }
  int width() const noexcept { return width_; }

  void clear() noexcept {
    units_.clear();
    style_.clear();
    widths_.clear();
    lines_.clear();
    laid_to_ = 0;
  }

  // Sets the wrap width and the style metrics. Lines are dropped when either
  // changes; widths too when `fonts_changed` (the styles now measure differently).
  void set_geometry(int width, const TextStyleMetrics* metrics, int style_count,
                    bool fonts_changed) {
    style_count = std::clamp(style_count, 0, kTextLinesMaxStyles);
    bool same = width == width_ && style_count == style_count_;
    for (int s = 0; same && s < style_count; ++s) {
      same = metrics[s].ascent == metrics_[s].ascent && metrics[s].descent == metrics_[s].descent;
    }
    if (fonts_changed) std::fill(widths_.begin(), widths_.end(), -1);
    if (same && !fonts_changed) return;
    width_ = width;
    style_count_ = style_count;
    for (int s = 0; s < style_count; ++s) metrics_[s] = metrics[s];
    drop_lines_from(0);
  }

  // Replaces the content, keeping the widths of the unchanged prefix and
  // suffix and the lines the change cannot move. A null `style_index` means
  // style 0 throughout.
  TextEdit replace(const Unit* units, const std::uint8_t* style_index, int count) {
    if (units == nullptr || count < 0) count = 0;
    const int old_count = size();
    const int common = std::min(old_count, count);
    int first = common_prefix(units_.data(), units, common);
    const auto nonzero = [](std::uint8_t v) { return v != 0; };
    if (style_index != nullptr) {
      first = common_prefix(style_.data(), style_index, first);
    } else {
      first = static_cast<int>(std::find_if(style_.begin(), style_.begin() + first, nonzero) -
                               style_.begin());
    }
    const int room = common - first;
    int suffix = common_suffix(units_.data() + old_count, units + count, room);
    if (style_index != nullptr) {
      suffix = common_suffix(style_.data() + old_count, style_index + count, suffix);
    } else {
      const auto tail = std::make_reverse_iterator(style_.begin() + old_count);
      suffix = static_cast<int>(std::find_if(tail, tail + suffix, nonzero) - tail);
    }
    const TextEdit edit{first, old_count - suffix, count - suffix};
    if (!edit.empty()) {
      apply(edit, units + first, style_index != nullptr ? style_index + first : nullptr);
    }
    return edit;
  }

  // Replaces units [first, first + remove_count) with `insert_count` units of
  // `units` (style indices from `style_index`, null: style 0), for a caller
  // that knows what changed: nothing else is compared. Out-of-range values
  // are clamped to the content.
  TextEdit replace_range(int first, int remove_count, const Unit* units,
                         const std::uint8_t* style_index, int insert_count) {
    first = std::clamp(first, 0, size());
    remove_count = std::clamp(remove_count, 0, size() - first);
    if (units == nullptr) insert_count = 0;
    insert_count = std::max(insert_count, 0);
    const TextEdit edit{first, first + remove_count, first + insert_count};
    if (!edit.empty()) apply(edit, units, style_index);
    return edit;
  }

  // Lays out lines until they reach `bottom` pixels below the first line's
  // top or the text ends. `measure(units, style_index, from, to, widths)`
  // fills widths[from, to) (a surrogate pair's width on its high half, 0 on
  // its low half); it is called only for units not measured yet.
  template <typename Measure>
  void lay_out_to(int bottom, Measure&& measure) {
    const int count = size();
    int top = lines_.empty() ? 0 : lines_.back().top + lines_.back().height();
    while (laid_to_ < count && top < bottom) {
      TextLineBox line = next_line(laid_to_, measure);
      line.top = top;
      lines_.push_back(line);
      top += line.height();
      laid_to_ = line.next;
    }
  }

  template <typename Measure>
  void lay_out_all(Measure&& measure) {
    lay_out_to(kEverything, measure);
  }

  // Height of the text once laid out completely: an empty text and a text
  // ending in LF count their last, empty line.
  int total_height() const noexcept {
    if (units_.empty() || lines_.empty()) return empty_line_height();
    const TextLineBox& last = lines_.back();
    const int bottom = last.top + last.height();
    return units_.back() == Unit('\n') ? bottom + last.height() : bottom;
  }

  // Where typing continues (the end of the text) and the height of its line,
  // once laid out completely; relative to the first line's top-left.
  void end_position(int* x, int* y, int* line_height) const noexcept {
    if (units_.empty() || lines_.empty()) {
      *x = 0;
      *y = 0;
      *line_height = empty_line_height();
      return;
    }
    const TextLineBox& last = lines_.back();
    const bool blank_end = units_.back() == Unit('\n');
    *x = blank_end ? 0 : last.width;
    *y = blank_end ? last.top + last.height() : last.top;
    *line_height = last.height();
  }

  // Width of the units [from, to) of one laid-out line (all measured).
  int advance(int from, int to) const noexcept {
    int sum = 0;
    for (int i = from; i < to; ++i) sum += widths_[i];
    return sum;
  }
  const std::vector<int>& widths() const noexcept { return widths_; }
  const TextStyleMetrics& style_metrics(int s) const noexcept { return metrics_[s]; }
  int style_of(int i) const noexcept {
    const int s = style_[i];
    return s < style_count_ ? s : 0;
  }

 private:
  static constexpr int kEverything = 0x7FFFFFFF;

  // Length of the common prefix of a[0, n) and b[0, n): blocks are compared
  // with memcmp first, since a typed key in a long text changes a few units.
  template <typename T>
  static int common_prefix(const T* a, const T* b, int n) {
    constexpr int kBlock = 1024;
    int i = 0;
    while (i + kBlock <= n && std::memcmp(a + i, b + i, sizeof(T) * kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
  }

  // The same for the n units before a_end and b_end.
  template <typename T>
  static int common_suffix(const T* a_end, const T* b_end, int n) {
    constexpr int kBlock = 1024;
    int i = 0;
    while (i + kBlock <= n &&
           std::memcmp(a_end - i - kBlock, b_end - i - kBlock, sizeof(T) * kBlock) == 0) {
      i += kBlock;
    }
    while (i < n && a_end[-i - 1] == b_end[-i - 1]) ++i;
    return i;
  }

  static std::uint8_t style_at(const std::uint8_t* style_index, int i) {
    return style_index != nullptr ? style_index[i] : 0;
  }

  int empty_line_height() const noexcept {
    return style_count_ > 0 ? metrics_[0].ascent + metrics_[0].descent : 0;
  }

  bool is_pair_tail(int i) const {
    return i > 0 && text_lines_detail::is_low_surrogate(units_[i]) &&
           text_lines_detail::is_high_surrogate(units_[i - 1]);
  }

  // A break may fall between units p-1 and p: after a space, after or before
  // a wide unit; never inside a surrogate pair, whose halves are both "wide".
  bool break_allowed_at(int p) const {
    if (is_pair_tail(p)) return false;
    return units_[p - 1] == Unit(' ') || text_lines_detail::is_wide(units_[p - 1]) ||
           text_lines_detail::is_wide(units_[p]);
  }

  // Puts `middle` (edit.new_end - edit.first units, with `middle_style` or
  // style 0) where [edit.first, edit.old_end) stands, marks the changed
  // units' widths for measuring and drops the lines the change can move.
  void apply(const TextEdit& edit, const Unit* middle, const std::uint8_t* middle_style) {
    const int first = edit.first;
    // The width of a surrogate pair is kept on its high half.
    int measure_from = first;
    if (measure_from > 0 && text_lines_detail::is_high_surrogate(units_[measure_from - 1])) {
      --measure_from;
    }
    const int old_middle = edit.old_end - first;
    const int new_middle = edit.new_end - first;
    if (old_middle != new_middle) {
      units_.erase(units_.begin() + first, units_.begin() + edit.old_end);
      style_.erase(style_.begin() + first, style_.begin() + edit.old_end);
      widths_.erase(widths_.begin() + first, widths_.begin() + edit.old_end);
      units_.insert(units_.begin() + first, middle, middle + new_middle);
      style_.insert(style_.begin() + first, new_middle, 0);
      widths_.insert(widths_.begin() + first, new_middle, -1);
    } else {
      std::copy(middle, middle + new_middle, units_.begin() + first);
    }
    for (int i = 0; i < new_middle; ++i) style_[first + i] = style_at(middle_style, i);
    // A low half after the change may have lost its high half, or gained one.
    const int measure_to =
        edit.new_end < size() && text_lines_detail::is_low_surrogate(units_[edit.new_end])
            ? edit.new_end + 1
            : edit.new_end;
    std::fill(widths_.begin() + measure_from, widths_.begin() + measure_to, -1);
    drop_lines_from(measure_from);
  }

  // Drops every line whose break depended on unit `unit` or a later one.
  void drop_lines_from(int unit) {
    auto keep = std::find_if(lines_.begin(), lines_.end(),
                             [unit](const TextLineBox& l) { return l.scan_end >= unit; });
    lines_.erase(keep, lines_.end());
    laid_to_ = lines_.empty() ? 0 : lines_.back().next;
  }

  template <typename Measure>
  int width_at(int i, Measure& measure) {
    if (widths_[i] < 0) {
      // Measures a run of unmeasured units at once, never splitting a pair.
      const int count = size();
      int to = i;
      while (to < count && to - i < kMeasureChunk && widths_[to] < 0) ++to;
      if (to < count && text_lines_detail::is_high_surrogate(units_[to - 1])) ++to;
      measure(units_.data(), style_.data(), i, to, widths_.data());
      measured_units_ += to - i;
    }
    return widths_[i];
  }

  template <typename Measure>
  TextLineBox next_line(int start, Measure& measure) {
    const int count = size();
    int sum = 0;
    int last_break = -1;
    TextLineBox line{start, count, count, count, 0, 0, 0, 0};
    for (int i = start; i < count; ++i) {
      if (units_[i] == Unit('\n')) {
        line = {start, i, i + 1, i, sum, 0, 0, 0};
        break;
      }
      if (i > start && !is_pair_tail(i)) {
        if (break_allowed_at(i)) last_break = i;
        if (i - start >= kTextLineMaxUnits) {
          line = {start, i, i, i, sum, 0, 0, 0};
          break;
        }
        if (sum + width_at(i, measure) > width_) {
          const int end = last_break > start ? last_break : i;
          line = {start, end, end, i, 0, 0, 0, 0};
          line.width = end == i ? sum : advance(start, end);
          break;
        }
      }
      sum += width_at(i, measure);
      line.width = sum;
    }
    int ascent = 0;
    int descent = 0;
    if (line.start == line.end && line.end < count) {
      const TextStyleMetrics& m = metrics_[style_of(line.end)];  // the LF that ends it
      ascent = m.ascent;
      descent = m.descent;
    }
    for (int i = line.start; i < line.end; ++i) {
      ascent = std::max(ascent, metrics_[style_of(i)].ascent);
      descent = std::max(descent, metrics_[style_of(i)].descent);
    }
    line.ascent = ascent;
    line.descent = descent;
    return line;
  }

  static constexpr int kMeasureChunk = 256;

  std::vector<Unit> units_;
  std::vector<std::uint8_t> style_;
  std::vector<int> widths_;  // -1: not measured yet
  std::vector<TextLineBox> lines_;
  int laid_to_ = 0;  // where the next line to lay out starts
  int width_ = 0;
  int style_count_ = 0;
  TextStyleMetrics metrics_[kTextLinesMaxStyles] = {};
  long long measured_units_ = 0;
};

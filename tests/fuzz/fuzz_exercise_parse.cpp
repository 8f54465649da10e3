// Fuzz target for exercise_set_parse: every set it builds is compared with a
// reference split of the same bytes written from the file format's rules
// (text, note and reading; over-long lines left out and counted).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/exercise_set.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Line {
  std::string_view text;
  std::string_view note;     // empty: none
  std::string_view reading;  // empty: none
};

// More code points than an exercise field may have.
bool too_long(std::string_view field) {
  return text_code_points(field).size() > kExerciseMaxCodePoints;
}

// Lines split at LF, one CR before the LF (or at the very end) dropped; empty
// lines and lines starting with TAB are no exercise; the first TAB ends the
// text, the second the note, the reading is the rest. A line with a field
// above the length limit is left out and counted.
std::vector<Line> reference_lines(std::string_view all, std::uint32_t* long_lines) {
  if (all.size() >= 3 && all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
  std::vector<Line> out;
  while (!all.empty()) {
    const std::size_t lf = all.find('\n');
    std::string_view line = all.substr(0, lf);
    all.remove_prefix(lf == std::string_view::npos ? all.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '\t') continue;
    Line l;
    const std::size_t tab = line.find('\t');
    l.text = line.substr(0, tab);
    if (tab != std::string_view::npos) {
      const std::string_view rest = line.substr(tab + 1);
      const std::size_t second = rest.find('\t');
      l.note = rest.substr(0, second);
      if (second != std::string_view::npos) l.reading = rest.substr(second + 1);
    }
    if (too_long(l.text) || too_long(l.note) || too_long(l.reading)) {
      ++*long_lines;
      continue;
    }
    out.push_back(l);
  }
  return out;
}

void check_field(const char* got, std::string_view want) {
  FUZZ_CHECK((got != nullptr) == !want.empty());
  if (got) {
    FUZZ_CHECK(std::memcmp(got, want.data(), want.size()) == 0);
    FUZZ_CHECK(got[want.size()] == '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  ExerciseSet set;
  const Status status = exercise_set_parse(&set, size ? bytes : nullptr, size);
  std::uint32_t long_lines = 0;
  const std::vector<Line> expected = reference_lines(std::string_view(bytes, size), &long_lines);

  FUZZ_CHECK(status == (expected.empty() ? StatusNoData : StatusOk));
  FUZZ_CHECK(set.long_lines == long_lines);
  FUZZ_CHECK(set.file_hash == text_hash(bytes, size));
  FUZZ_CHECK(set.count == expected.size());
  for (std::uint32_t i = 0; i < set.count; ++i) {
    const Exercise& item = set.items[i];
    const Line& line = expected[i];
    FUZZ_CHECK(std::memcmp(item.text, line.text.data(), line.text.size()) == 0);
    FUZZ_CHECK(item.text[line.text.size()] == '\0');
    FUZZ_CHECK(item.hash == text_hash(line.text.data(), line.text.size()));
    const std::vector<std::uint32_t> cps = text_code_points(line.text);
    FUZZ_CHECK(item.length == cps.size());
    FUZZ_CHECK(std::memcmp(item.code_points, cps.data(), cps.size() * sizeof cps[0]) == 0);
    check_field(item.note, line.note);
    check_field(item.reading, line.reading);
  }
  exercise_set_free(&set);
  FUZZ_CHECK(set.items == nullptr && set.count == 0);
  exercise_set_free(&set);
  return 0;
}

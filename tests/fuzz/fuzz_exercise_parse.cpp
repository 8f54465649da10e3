// Fuzz target for exercise_set_parse: every set it builds is compared with a
// reference split of the same bytes written from the file format's rules.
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
  bool has_note;
  std::string_view note;
};

// Lines split at LF, one CR before the LF (or at the very end) dropped; empty
// lines and lines starting with TAB are no exercise; the first TAB splits.
std::vector<Line> reference_lines(std::string_view all) {
  if (all.size() >= 3 && all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
  std::vector<Line> out;
  while (!all.empty()) {
    const std::size_t lf = all.find('\n');
    std::string_view line = all.substr(0, lf);
    all.remove_prefix(lf == std::string_view::npos ? all.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '\t') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      out.push_back({line, false, {}});
    } else {
      const std::string_view note = line.substr(tab + 1);
      out.push_back({line.substr(0, tab), !note.empty(), note});
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  ExerciseSet set;
  const Status status = exercise_set_parse(&set, size ? bytes : nullptr, size);
  const std::vector<Line> expected = reference_lines(std::string_view(bytes, size));

  FUZZ_CHECK(status == (expected.empty() ? StatusNoData : StatusOk));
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
    FUZZ_CHECK((item.note != nullptr) == line.has_note);
    if (item.note) {
      FUZZ_CHECK(std::memcmp(item.note, line.note.data(), line.note.size()) == 0);
      FUZZ_CHECK(item.note[line.note.size()] == '\0');
    }
  }
  exercise_set_free(&set);
  FUZZ_CHECK(set.items == nullptr && set.count == 0);
  exercise_set_free(&set);
  return 0;
}

// Fuzz target for exercise_file_import: an existing file (or none) and an
// imported text come from the input. The file must only grow, by exactly the
// lines a reference merge written from the import rules expects (or not at
// all), and every added line must read back as one exercise with the same
// text, note and reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/exercise_set.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view s) {
  std::size_t start = 0, end = s.size();
  text_trim_blanks(s.data(), &start, &end);
  return s.substr(start, end - start);
}

struct Merge {
  std::string lines;  // the bytes the import should append, without any separator before them
  std::uint32_t added = 0;
  std::uint32_t skipped = 0;
};

// A field a learner can type and the format can hold, within the length limit.
bool field_ok(std::string_view field, bool allow_empty) {
  if (field.empty()) return allow_empty;
  const std::vector<std::uint32_t> cps = text_code_points(field);
  if (cps.size() > kExerciseMaxCodePoints) return false;
  for (std::uint32_t cp : cps) {
    if (cp == kReplacementChar || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  }
  return true;
}

Merge reference_merge(const ExerciseSet& old, std::string_view in) {
  std::unordered_set<ExerciseHash> known;
  for (std::uint32_t i = 0; i < old.count; ++i) known.insert(old.items[i].hash);
  Merge m;
  if (in.substr(0, 3) == kBom) in.remove_prefix(3);
  while (!in.empty()) {
    const std::size_t lf = in.find('\n');
    std::string_view line = in.substr(0, lf);
    in.remove_prefix(lf == std::string_view::npos ? in.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    const std::string_view text = trimmed(line.substr(0, tab));
    if (text.empty()) continue;
    std::string_view note;
    std::string reading;
    if (tab != std::string_view::npos) {
      const std::string_view rest = line.substr(tab + 1);
      const std::size_t second = rest.find('\t');
      note = trimmed(rest.substr(0, second));
      if (second != std::string_view::npos) reading = trimmed(rest.substr(second + 1));
    }
    for (char& c : reading)
      if (c == '\t') c = ' ';
    // TAB, CR, LF and NUL are control characters: refused like malformed text.
    if (!field_ok(text, false) || !field_ok(note, true) || !field_ok(reading, true) ||
        !known.insert(text_hash(text.data(), text.size())).second) {
      ++m.skipped;
      continue;
    }
    m.lines.append(text);
    if (!note.empty() || !reading.empty()) m.lines.append("\t").append(note);
    if (!reading.empty()) m.lines.append("\t").append(reading);
    m.lines.append("\n");
    ++m.added;
  }
  return m;
}

}  // namespace

// Input: two bytes giving the length of the existing file (0xFFFF: no file),
// that many bytes of it, then the imported text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t head = data[0] | (data[1] << 8);
  const bool exists = head != 0xFFFF;
  const std::size_t old_size = exists ? std::min(head, size - 2) : 0;
  const std::string old(reinterpret_cast<const char*>(data + 2), old_size);
  const std::string_view in(reinterpret_cast<const char*>(data + 2 + old_size),
                            size - 2 - old_size);

  static const std::string path = fuzz_temp_path("target.txt");
  std::remove(path.c_str());
  if (exists) fuzz_write_file(path, old.data(), old.size());

  ExerciseSet old_set;
  (void)exercise_set_parse(&old_set, old.data(), old.size());
  const Merge expected = reference_merge(old_set, in);

  std::uint32_t added = 99, skipped = 99;
  const Status status = exercise_file_import(path.c_str(), in.data(), in.size(), &added, &skipped);
  std::string prefix = old.empty() ? std::string(kBom) : old;
  if (!old.empty() && old.back() != '\n') prefix += '\n';
  const bool fits = prefix.size() + expected.lines.size() <= kExerciseFileMaxBytes;
  FUZZ_CHECK(status == (!expected.added ? StatusNoData : fits ? StatusOk : StatusTooLarge));
  FUZZ_CHECK(skipped == expected.skipped);
  FUZZ_CHECK(added == (status == StatusOk ? expected.added : 0));

  std::string now;
  const bool now_exists = fuzz_read_file(path, &now);
  if (status != StatusOk) {
    // Nothing to add: the file is exactly as it was (or still absent).
    FUZZ_CHECK(now_exists == exists && now == old);
  } else {
    // The old bytes stay a prefix; a separator keeps the first added line on
    // a line of its own (a byte-order mark when the file was new or empty).
    FUZZ_CHECK(now.size() >= prefix.size() && now.compare(0, prefix.size(), prefix) == 0);
    FUZZ_CHECK(now.compare(prefix.size(), std::string::npos, expected.lines) == 0);
    FUZZ_CHECK(now.size() == prefix.size() + expected.lines.size());
  }

  // Every added line parses back as exactly one exercise, and the whole file
  // now holds the old exercises followed by the added ones.
  std::string_view lines(now);
  lines.remove_prefix(now.size() - (added ? expected.lines.size() : 0));
  while (!lines.empty()) {
    // Read behind a byte-order mark, as it stands in a file: a text may
    // itself begin with U+FEFF.
    const std::size_t lf = lines.find('\n');
    const std::string one_line = std::string(kBom) + std::string(lines.substr(0, lf + 1));
    ExerciseSet one;
    FUZZ_CHECK(exercise_set_parse(&one, one_line.data(), one_line.size()) == StatusOk &&
               one.count == 1);
    const Exercise& e = one.items[0];
    FUZZ_CHECK(text_field_valid(e.text, 0) && text_field_valid(e.note, 1) &&
               text_field_valid(e.reading, 1));
    FUZZ_CHECK(text_field_typeable(e.text) && text_field_typeable(e.note ? e.note : "") &&
               text_field_typeable(e.reading ? e.reading : ""));
    exercise_set_free(&one);
    lines.remove_prefix(lf + 1);
  }
  ExerciseSet whole;
  (void)exercise_set_parse(&whole, now.data(), now.size());
  FUZZ_CHECK(whole.count == old_set.count + added);
  for (std::uint32_t i = 0; i < old_set.count; ++i)
    FUZZ_CHECK(whole.items[i].hash == old_set.items[i].hash);
  exercise_set_free(&whole);
  exercise_set_free(&old_set);
  return 0;
}

// Exercise files: parsing and loading into an ExerciseSet, appending one
// exercise, and the merging import that drops duplicates by hash. Both writes
// build the file's new contents and replace it whole through AtomicFile.
#include "core/exercise_set.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"

namespace {

constexpr std::uint32_t kFirstItemCapacity = 64;
constexpr std::size_t kFirstTableSize = 64;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The records hold plain owning pointers so that callers read them like C
// arrays; these two keep every allocation and release paired with its owner type.
template <class T>
std::unique_ptr<T[]> new_array(std::size_t n) {
  return std::make_unique_for_overwrite<T[]>(n);
}
template <class T>
void free_array(T* p) noexcept {
  std::unique_ptr<T[]> owner(p);
}

bool has_bom(std::string_view bytes) noexcept {
  return bytes.starts_with(kBom);
}

// One line of a byte run: without its LF and without one CR directly before
// it (or at the very end of a last line without LF).
// Splits off the next line of `rest`; false when nothing is left.
bool next_line(std::string_view* rest, std::string_view* line) noexcept {
  if (rest->empty()) return false;
  const std::size_t lf = rest->find('\n');
  *line = rest->substr(0, lf);
  rest->remove_prefix(lf == std::string_view::npos ? rest->size() : lf + 1);
  if (line->ends_with('\r')) line->remove_suffix(1);
  return true;
}

// The three fields of a line: text up to the first TAB, note up to the
// second, reading for the rest.
struct Fields {
  std::string_view text;
  std::string_view note;
  std::string_view reading;
};

// Absent fields are empty views at the end of the line, so that every field
// lies inside it.
Fields split_fields(std::string_view line) noexcept {
  Fields f;
  f.note = f.reading = line.substr(line.size());
  const std::size_t tab = line.find('\t');
  f.text = line.substr(0, tab);
  if (tab == std::string_view::npos) return f;
  const std::string_view rest = line.substr(tab + 1);
  const std::size_t second = rest.find('\t');
  f.note = rest.substr(0, second);
  if (second != std::string_view::npos) f.reading = rest.substr(second + 1);
  return f;
}

// True when the field has more than kExerciseMaxCodePoints code points,
// without decoding a run that is too long in bytes alone.
bool too_long(std::string_view field) noexcept {
  if (field.size() <= kExerciseMaxCodePoints) return false;
  if (field.size() > std::size_t{4} * kExerciseMaxCodePoints) return true;
  return text_decode_utf8(field.data(), field.size(), nullptr, 0) > kExerciseMaxCodePoints;
}

bool fields_too_long(const Fields& f) noexcept {
  return too_long(f.text) || too_long(f.note) || too_long(f.reading);
}

std::unique_ptr<char[]> copy_string(std::string_view s) {
  auto copy = new_array<char>(s.size() + 1);
  std::memcpy(copy.get(), s.data(), s.size());
  copy[s.size()] = '\0';
  return copy;
}

std::unique_ptr<char[]> copy_optional(std::string_view s) {
  return s.empty() ? nullptr : copy_string(s);
}

// Appends one exercise to a set under construction; the set stays consistent
// (count matches what is built) if an allocation throws.
class SetBuilder {
 public:
  explicit SetBuilder(ExerciseSet* set) : set_(set) {}

  void add(const Fields& f) {
    if (set_->count == capacity_) grow();
    auto text = copy_string(f.text);
    const std::size_t n = text_decode_utf8(f.text.data(), f.text.size(), nullptr, 0);
    auto code_points = new_array<std::uint32_t>(n);
    text_decode_utf8(f.text.data(), f.text.size(), code_points.get(), n);
    auto note = copy_optional(f.note);
    auto reading = copy_optional(f.reading);

    Exercise& item = set_->items[set_->count];
    item.hash = text_hash(f.text.data(), f.text.size());
    item.length = static_cast<std::uint32_t>(n);
    item.text = text.release();
    item.code_points = code_points.release();
    item.note = note.release();
    item.reading = reading.release();
    ++set_->count;
  }

 private:
  void grow() {
    if (capacity_ > std::numeric_limits<std::uint32_t>::max() / 2) throw std::bad_alloc();
    const std::uint32_t capacity = capacity_ ? capacity_ * 2 : kFirstItemCapacity;
    auto items = std::make_unique<Exercise[]>(capacity);
    std::copy(set_->items, set_->items + set_->count, items.get());
    free_array(set_->items);
    set_->items = items.release();
    capacity_ = capacity;
  }

  ExerciseSet* set_;
  std::uint32_t capacity_ = 0;
};

void parse_lines(ExerciseSet* set, std::string_view rest) {
  SetBuilder builder(set);
  std::string_view line;
  while (next_line(&rest, &line)) {
    if (line.empty() || line.front() == '\t') continue;
    const Fields fields = split_fields(line);
    if (fields_too_long(fields)) {
      ++set->long_lines;
      continue;
    }
    builder.add(fields);
  }
}

// Known exercise hashes of an import: open addressing with linear probing,
// sized once so that it is never more than half full.
class HashTable {
 public:
  explicit HashTable(std::size_t expected) {
    std::size_t size = kFirstTableSize;
    while (size / 2 < expected) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
  }

  // Inserts `h`; false when it was already present.
  bool insert(ExerciseHash h) noexcept {
    if (h == 0) h = 1;  // 0 marks an empty slot
    std::size_t i = (static_cast<std::uint32_t>(h) ^ static_cast<std::uint32_t>(h >> 32)) & mask_;
    while (slots_[i] != 0) {
      if (slots_[i] == h) return false;
      i = (i + 1) & mask_;
    }
    slots_[i] = h;
    return true;
  }

 private:
  std::vector<ExerciseHash> slots_;
  std::size_t mask_ = 0;
};

// The current bytes of a file about to be rewritten; a file that does not
// exist yet has none.
Status read_target(const char* path, std::string* bytes) noexcept {
  const Status status = text_read_file(path, kExerciseFileMaxBytes, bytes);
  if (status == StatusReadFailed && !text_file_exists(path)) return StatusOk;
  return status;
}

// What goes before the new lines: the byte-order mark of a new or empty
// file, or an LF ending a last line that has none.
std::string_view separator(std::string_view old_bytes) noexcept {
  if (old_bytes.empty()) return kBom;
  return old_bytes.back() == '\n' ? std::string_view() : std::string_view("\n");
}

// Writes the old bytes, the separator and the new lines to a new version of
// the file and puts it in place; the file is unchanged on any failure.
Status replace_file(const char* path, std::string_view old_bytes, std::string_view added) noexcept {
  const std::string_view sep = separator(old_bytes);
  if (old_bytes.size() + sep.size() + added.size() > kExerciseFileMaxBytes) return StatusTooLarge;
  AtomicFile file;
  Status status = atomic_file_begin(&file, path);
  if (status == StatusOk) status = atomic_file_write(&file, old_bytes.data(), old_bytes.size());
  if (status == StatusOk) status = atomic_file_write(&file, sep.data(), sep.size());
  if (status == StatusOk) status = atomic_file_write(&file, added.data(), added.size());
  if (status == StatusOk) status = atomic_file_commit(&file);
  return status;
}

void append_line(std::string* out, const Fields& f) {
  out->append(f.text);
  if (!f.note.empty() || !f.reading.empty()) {
    *out += '\t';
    out->append(f.note);
  }
  if (!f.reading.empty()) {
    *out += '\t';
    out->append(f.reading);
  }
  *out += '\n';
}

// A field the learner can type and the file format can hold.
bool field_ok(std::string_view field, int allow_empty) {
  if (field.empty()) return allow_empty != 0;
  return text_field_typeable(field) && text_field_valid(std::string(field).c_str(), allow_empty);
}

std::string_view trimmed(std::string_view line, std::string_view field) noexcept {
  std::size_t begin = static_cast<std::size_t>(field.data() - line.data());
  std::size_t end = begin + field.size();
  text_trim_blanks(line.data(), &begin, &end);
  return line.substr(begin, end - begin);
}

struct ImportCounts {
  std::uint32_t added = 0;
  std::uint32_t skipped = 0;
};

// The lines of an import that are new, as they will be written.
void collect_new_lines(std::string_view rest, HashTable* table, std::string* out,
                       ImportCounts* counts) {
  std::string reading;
  std::string_view line;
  while (next_line(&rest, &line)) {
    Fields f = split_fields(line);
    f.text = trimmed(line, f.text);
    if (f.text.empty()) continue;
    f.note = trimmed(line, f.note);
    reading.assign(trimmed(line, f.reading));
    std::replace(reading.begin(), reading.end(), '\t', ' ');
    f.reading = reading;
    if (fields_too_long(f) || !field_ok(f.text, 0) || !field_ok(f.note, 1) ||
        !field_ok(f.reading, 1) || !table->insert(text_hash(f.text.data(), f.text.size()))) {
      ++counts->skipped;
      continue;
    }
    append_line(out, f);
    ++counts->added;
  }
}

Status import_lines(const char* path, std::string_view imported, ImportCounts* counts) {
  if (has_bom(imported)) imported.remove_prefix(kBom.size());
  if (imported.empty()) return StatusNoData;
  std::string old_bytes;
  if (const Status read = read_target(path, &old_bytes); read != StatusOk) return read;
  std::size_t expected =
      1 + static_cast<std::size_t>(std::count(imported.begin(), imported.end(), '\n'));
  ExerciseSet target;
  std::unique_ptr<ExerciseSet, void (*)(ExerciseSet*)> guard(&target, exercise_set_free);
  const Status parsed = exercise_set_parse(&target, old_bytes.data(), old_bytes.size());
  if (parsed == StatusOutOfMemory) return StatusOutOfMemory;
  expected += target.count;
  HashTable table(expected);
  for (std::uint32_t i = 0; i < target.count; ++i) table.insert(target.items[i].hash);
  guard.reset();

  std::string added;
  collect_new_lines(imported, &table, &added, counts);
  if (counts->added == 0) return StatusNoData;
  const Status written = replace_file(path, old_bytes, added);
  if (written != StatusOk) counts->added = 0;
  return written;
}

Status append_line_to(const char* path, const Fields& fields) {
  std::string line;
  append_line(&line, fields);
  std::string old_bytes;
  if (const Status read = read_target(path, &old_bytes); read != StatusOk) return read;
  return replace_file(path, old_bytes, line);
}

}  // namespace

Status exercise_set_parse(ExerciseSet* set, const char* bytes, std::size_t length) noexcept {
  if (!set || (!bytes && length > 0)) return StatusInvalidArgument;
  set->items = nullptr;
  set->count = 0;
  set->long_lines = 0;
  set->file_hash = text_hash(bytes, length);
  if (length == 0) return StatusNoData;
  std::string_view rest(bytes, length);
  if (has_bom(rest)) {
    if (length == kBom.size()) return StatusNoData;
    rest.remove_prefix(kBom.size());
  }
  try {
    parse_lines(set, rest);
  } catch (const std::bad_alloc&) {
    exercise_set_free(set);
    set->long_lines = 0;
    return StatusOutOfMemory;
  }
  return set->count > 0 ? StatusOk : StatusNoData;
}

Status exercise_set_load(ExerciseSet* set, const char* path) noexcept {
  if (!set || !path) return StatusInvalidArgument;
  set->items = nullptr;
  set->count = 0;
  set->long_lines = 0;
  std::string bytes;
  const Status read = text_read_file(path, kExerciseFileMaxBytes, &bytes);
  if (read != StatusOk) return read;
  return exercise_set_parse(set, bytes.data(), bytes.size());
}

void exercise_set_free(ExerciseSet* set) noexcept {
  if (!set) return;
  for (std::uint32_t i = 0; set->items && i < set->count; ++i) {
    free_array(set->items[i].text);
    free_array(set->items[i].code_points);
    free_array(set->items[i].note);
    free_array(set->items[i].reading);
  }
  free_array(set->items);
  set->items = nullptr;
  set->count = 0;
}

int exercise_set_ascii_only(const ExerciseSet& set) noexcept {
  for (std::uint32_t i = 0; i < set.count; ++i)
    for (std::uint32_t k = 0; k < set.items[i].length; ++k)
      if (set.items[i].code_points[k] > 127) return 0;
  return 1;
}

Status exercise_file_append(const char* path, const char* text, const char* note,
                            const char* reading) noexcept {
  if (!path || !text) return StatusInvalidArgument;
  try {
    Fields f;
    f.text = text;
    f.note = note ? std::string_view(note) : std::string_view();
    f.reading = reading ? std::string_view(reading) : std::string_view();
    if (!field_ok(f.text, 0) || !field_ok(f.note, 1) || !field_ok(f.reading, 1) ||
        fields_too_long(f))
      return StatusInvalidArgument;
    return append_line_to(path, f);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status exercise_file_import(const char* path, const char* bytes, std::size_t length,
                            std::uint32_t* added, std::uint32_t* skipped) noexcept {
  ImportCounts counts;
  Status status;
  if (!path || (!bytes && length > 0)) {
    status = StatusInvalidArgument;
  } else {
    try {
      status = import_lines(path, std::string_view(bytes ? bytes : "", length), &counts);
    } catch (const std::bad_alloc&) {
      counts.added = 0;
      status = StatusOutOfMemory;
    }
  }
  if (added) *added = counts.added;
  if (skipped) *skipped = counts.skipped;
  return status;
}

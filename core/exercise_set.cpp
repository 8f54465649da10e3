// Exercise files: parsing and loading into an ExerciseSet, appending one
// exercise, and the merging import that drops duplicates by hash.
#include "core/exercise_set.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kFirstItemCapacity = 64;
constexpr std::size_t kFirstReadBuffer = 65536;
constexpr std::size_t kFirstTableSize = 64;
constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

struct FileClose {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Closes an owned stream and reports whether everything written reached it.
bool close_clean(File& f) noexcept {
  const bool had_error = std::ferror(f.get()) != 0;
  return std::fclose(f.release()) == 0 && !had_error;
}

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

bool has_bom(const char* bytes, std::size_t length) noexcept {
  return length >= 3 && std::memcmp(bytes, kBom, 3) == 0;
}

// One line of a byte run: [begin, end) without its LF and without one CR
// directly before it (or at the very end of a last line without LF).
struct Line {
  std::size_t begin;
  std::size_t end;
};

// Splits [pos, length) at the next LF; returns false when nothing is left.
bool next_line(const char* bytes, std::size_t length, std::size_t* pos, Line* line) noexcept {
  if (*pos >= length) return false;
  const char* start = bytes + *pos;
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', length - *pos));
  std::size_t end = lf ? static_cast<std::size_t>(lf - bytes) : length;
  *pos = lf ? end + 1 : length;
  line->begin = static_cast<std::size_t>(start - bytes);
  if (end > line->begin && bytes[end - 1] == '\r') --end;
  line->end = end;
  return true;
}

std::unique_ptr<char[]> copy_string(const char* bytes, std::size_t length) {
  auto s = new_array<char>(length + 1);
  std::memcpy(s.get(), bytes, length);
  s[length] = '\0';
  return s;
}

// Appends one exercise to a set under construction; the set stays consistent
// (count matches what is built) if an allocation throws.
class SetBuilder {
 public:
  explicit SetBuilder(ExerciseSet* set) : set_(set) {}

  void add(const char* bytes, std::size_t text_length, const char* note, std::size_t note_length) {
    if (set_->count == capacity_) grow();
    auto text = copy_string(bytes, text_length);
    const std::size_t n = text_decode_utf8(bytes, text_length, nullptr, 0);
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    auto code_points = new_array<std::uint32_t>(n);
    text_decode_utf8(bytes, text_length, code_points.get(), n);
    std::unique_ptr<char[]> note_copy;
    if (note && note_length > 0) note_copy = copy_string(note, note_length);

    Exercise& item = set_->items[set_->count];
    item.hash = text_hash(bytes, text_length);
    item.length = static_cast<std::uint32_t>(n);
    item.text = text.release();
    item.code_points = code_points.release();
    item.note = note_copy.release();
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

void parse_lines(ExerciseSet* set, const char* bytes, std::size_t length, std::size_t pos) {
  SetBuilder builder(set);
  Line line;
  while (next_line(bytes, length, &pos, &line)) {
    if (line.end == line.begin || bytes[line.begin] == '\t') continue;
    const char* text = bytes + line.begin;
    const std::size_t line_length = line.end - line.begin;
    const auto* tab = static_cast<const char*>(std::memchr(text, '\t', line_length));
    if (!tab) {
      builder.add(text, line_length, nullptr, 0);
      continue;
    }
    const std::size_t text_length = static_cast<std::size_t>(tab - text);
    builder.add(text, text_length, tab + 1, line_length - text_length - 1);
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

struct ImportCounts {
  std::uint32_t added = 0;
  std::uint32_t skipped = 0;
};

Status import_lines(const char* path, const char* bytes, std::size_t length, ImportCounts* counts) {
  std::size_t expected = 1 + static_cast<std::size_t>(std::count(bytes, bytes + length, '\n'));
  {
    ExerciseSet target;
    const Status loaded = exercise_set_load(&target, path);
    // Going on without the file's hashes would append copies of its exercises.
    if (loaded == StatusOutOfMemory) return StatusOutOfMemory;
    std::unique_ptr<ExerciseSet, void (*)(ExerciseSet*)> guard(&target, exercise_set_free);
    expected += target.count;
    HashTable table(expected);
    for (std::uint32_t i = 0; i < target.count; ++i) table.insert(target.items[i].hash);
    guard.reset();

    if (length == 0) return StatusNoData;
    std::size_t pos = has_bom(bytes, length) ? 3 : 0;
    if (pos == length) return StatusNoData;

    File out;
    Status status = StatusOk;
    Line line;
    std::string text;
    std::string note;
    while (next_line(bytes, length, &pos, &line)) {
      const auto* tab =
          static_cast<const char*>(std::memchr(bytes + line.begin, '\t', line.end - line.begin));
      std::size_t text_begin = line.begin;
      std::size_t text_end = tab ? static_cast<std::size_t>(tab - bytes) : line.end;
      text_trim_blanks(bytes, &text_begin, &text_end);
      if (text_begin == text_end) continue;
      std::size_t note_begin = tab ? static_cast<std::size_t>(tab - bytes) + 1 : line.end;
      std::size_t note_end = line.end;
      text_trim_blanks(bytes, &note_begin, &note_end);

      text.assign(bytes + text_begin, text_end - text_begin);
      note.assign(bytes + note_begin, note_end - note_begin);
      std::replace(note.begin(), note.end(), '\t', ' ');

      // A NUL byte would cut the written line short of the hashed text.
      const bool has_nul =
          text.find('\0') != std::string::npos || note.find('\0') != std::string::npos;
      if (has_nul || !text_field_valid(text.c_str(), 0) || !text_field_valid(note.c_str(), 1)) {
        ++counts->skipped;
        continue;
      }
      if (!table.insert(text_hash(text.data(), text.size()))) {
        ++counts->skipped;
        continue;
      }
      if (!out) {
        out.reset(text_open_append(path));
        if (!out) return StatusReadFailed;
      }
      std::fwrite(text.data(), 1, text.size(), out.get());
      if (!note.empty()) {
        std::fputc('\t', out.get());
        std::fwrite(note.data(), 1, note.size(), out.get());
      }
      std::fputc('\n', out.get());
      ++counts->added;
    }
    if (out && !close_clean(out)) status = StatusReadFailed;
    if (status != StatusOk) return status;
  }
  return counts->added > 0 ? StatusOk : StatusNoData;
}

}  // namespace

Status exercise_set_parse(ExerciseSet* set, const char* bytes, std::size_t length) noexcept {
  if (!set || (!bytes && length > 0)) return StatusInvalidArgument;
  set->items = nullptr;
  set->count = 0;
  set->file_hash = text_hash(bytes, length);
  if (length == 0) return StatusNoData;
  std::size_t pos = 0;
  if (has_bom(bytes, length)) {
    if (length == 3) return StatusNoData;
    pos = 3;
  }
  try {
    parse_lines(set, bytes, length, pos);
  } catch (const std::bad_alloc&) {
    exercise_set_free(set);
    return StatusOutOfMemory;
  }
  return set->count > 0 ? StatusOk : StatusNoData;
}

Status exercise_set_load(ExerciseSet* set, const char* path) noexcept {
  if (!set || !path) return StatusInvalidArgument;
  set->items = nullptr;
  set->count = 0;
  File f(text_fopen(path, "rb"));
  if (!f) return StatusReadFailed;
  try {
    std::size_t capacity = kFirstReadBuffer;
    std::size_t size = 0;
    auto buffer = new_array<char>(capacity);
    for (;;) {
      const std::size_t n = std::fread(buffer.get() + size, 1, capacity - size, f.get());
      if (n == 0) break;
      size += n;
      if (size == capacity) {
        auto bigger = new_array<char>(capacity * 2);
        std::memcpy(bigger.get(), buffer.get(), size);
        buffer = std::move(bigger);
        capacity *= 2;
      }
    }
    if (std::ferror(f.get())) return StatusReadFailed;
    f.reset();
    return exercise_set_parse(set, buffer.get(), size);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

void exercise_set_free(ExerciseSet* set) noexcept {
  if (!set) return;
  for (std::uint32_t i = 0; set->items && i < set->count; ++i) {
    free_array(set->items[i].text);
    free_array(set->items[i].code_points);
    free_array(set->items[i].note);
  }
  free_array(set->items);
  set->items = nullptr;
  set->count = 0;
}

Status exercise_file_append(const char* path, const char* text, const char* note) noexcept {
  if (!path || !text_field_valid(text, 0) || !text_field_valid(note, 1))
    return StatusInvalidArgument;
  File out(text_open_append(path));
  if (!out) return StatusReadFailed;
  std::fputs(text, out.get());
  if (note && *note) {
    std::fputc('\t', out.get());
    std::fputs(note, out.get());
  }
  std::fputc('\n', out.get());
  return close_clean(out) ? StatusOk : StatusReadFailed;
}

Status exercise_file_import(const char* path, const char* bytes, std::size_t length,
                            std::uint32_t* added, std::uint32_t* skipped) noexcept {
  ImportCounts counts;
  Status status;
  if (!path || (!bytes && length > 0)) {
    status = StatusInvalidArgument;
  } else {
    try {
      status = import_lines(path, bytes, length, &counts);
    } catch (const std::bad_alloc&) {
      status = StatusOutOfMemory;
    }
  }
  if (added) *added = counts.added;
  if (skipped) *skipped = counts.skipped;
  return status;
}

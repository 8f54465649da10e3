// Exercise files (UTF-8, one exercise per line: text, then an optional note
// and reading after TABs) and the ExerciseSet a file is read into; appending
// and merging-import of files, each written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "core/text.h"

// The largest exercise file that is read or written (8 MB), and the largest
// text file an import takes: one byte more is refused.
inline constexpr std::size_t kExerciseFileMaxBytes = 8388608;
// The longest exercise text, note or reading, in code points. A paragraph of
// a book runs to a few hundred characters; an exercise ten times that long is
// no longer an exercise, and every keystroke would pay for its layout.
inline constexpr std::uint32_t kExerciseMaxCodePoints = 2000;

// One exercise line. All memory is owned by the ExerciseSet it belongs to.
struct Exercise {
  char* text = nullptr;                  // NUL-terminated UTF-8, the bytes before the first TAB
  std::uint32_t* code_points = nullptr;  // `text` decoded; invalid bytes became U+FFFD
  std::uint32_t length = 0;              // number of code points
  ExerciseHash hash = 0;                 // text_hash of the text's bytes
  char* note = nullptr;     // the bytes between the first and second TAB; null when empty
  char* reading = nullptr;  // the bytes after the second TAB (kana of the text); null when empty
};

// The exercises of one file, in file order. Released only by exercise_set_free.
// A set is a plain record: do not copy a filled set (both copies would own
// the same items).
struct ExerciseSet {
  Exercise* items = nullptr;
  std::uint32_t count = 0;
  ExerciseHash file_hash = 0;    // text_hash of every byte of the file, byte-order mark included
  std::uint32_t long_lines = 0;  // lines left out: a field above kExerciseMaxCodePoints
};

// Parses the bytes of an exercise file into `set`, which must be empty (new
// or freed): its previous contents are not released. A line is split at its
// first two TABs: text, note, reading (the reading keeps any later TAB). A
// line whose text, note or reading is longer than kExerciseMaxCodePoints is
// left out and counted in `long_lines`; the other lines still load.
// StatusOk; StatusNoData (no bytes, only a byte-order mark, no exercise line);
// StatusInvalidArgument (null set, or null bytes with a non-zero length);
// StatusOutOfMemory (nothing is left in the set). The caller frees the set
// with exercise_set_free whatever the status.
[[nodiscard]] Status exercise_set_parse(ExerciseSet* set, const char* bytes,
                                        std::size_t length) noexcept;

// Reads the file at a UTF-8 path and parses it as exercise_set_parse. A file
// above kExerciseFileMaxBytes is refused after reading one byte more than
// the limit at most; a FIFO, a device or a folder is refused unread.
// Adds StatusReadFailed (cannot open or read; not a regular file) and
// StatusTooLarge to the parser's statuses.
[[nodiscard]] Status exercise_set_load(ExerciseSet* set, const char* path) noexcept;

// Frees every item and the item array; leaves `items` null and `count` 0.
// Accepts null.
void exercise_set_free(ExerciseSet* set) noexcept;

// 1 when every code point of every exercise is at most 127 (true when empty).
int exercise_set_ascii_only(const ExerciseSet& set) noexcept;

// Appends one exercise line to the file at `path`: the text, then TAB and the
// note when there is a note or a reading, then TAB and the reading when there
// is one; a new or empty file starts with a byte-order mark. The file gets
// the whole line or stays byte-identical (a new file is then not created).
// Does not look for duplicates. Note and reading may be null or empty.
// StatusOk; StatusInvalidArgument (null path; an empty text; a TAB, LF or CR,
// malformed UTF-8, U+FFFD or a control character in a field; or a field above
// kExerciseMaxCodePoints); StatusReadFailed (the existing file cannot be
// read); StatusTooLarge (the file is, or would become, larger than
// kExerciseFileMaxBytes); StatusWriteFailed; StatusDiskFull; StatusOutOfMemory.
[[nodiscard]] Status exercise_file_append(const char* path, const char* text, const char* note,
                                          const char* reading = nullptr) noexcept;

// Adds to the file at `path` every line of the imported UTF-8 text whose
// trimmed text is valid and whose hash is neither in the file nor earlier in
// the import. Each line is split like a file line into text, note and reading
// (each trimmed of blanks; TABs inside the reading become spaces). A line is
// skipped when a field is malformed, holds U+FFFD or a control character, or
// is longer than kExerciseMaxCodePoints, or when its text is a duplicate.
// `added` and `skipped` (each may be null) receive the counts; blank lines
// count as neither. The file gets every added line or stays byte-identical
// (a new file is then not created, and `added` is 0).
// StatusOk (something was added); StatusNoData (nothing added, no error);
// StatusInvalidArgument; StatusReadFailed (the existing target cannot be
// read); StatusTooLarge (the target is, or would become, larger than
// kExerciseFileMaxBytes); StatusWriteFailed; StatusDiskFull; StatusOutOfMemory.
[[nodiscard]] Status exercise_file_import(const char* path, const char* bytes, std::size_t length,
                                          std::uint32_t* added, std::uint32_t* skipped) noexcept;

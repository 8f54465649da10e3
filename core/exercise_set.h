// Exercise files (UTF-8, one exercise per line, optional note after a TAB) and
// the ExerciseSet a file is read into; appending and merging-import of files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "core/text.h"

// One exercise line. All memory is owned by the ExerciseSet it belongs to.
struct Exercise {
  char* text = nullptr;                  // NUL-terminated UTF-8, the bytes before the first TAB
  std::uint32_t* code_points = nullptr;  // `text` decoded; invalid bytes became U+FFFD
  std::uint32_t length = 0;              // number of code points
  ExerciseHash hash = 0;                 // text_hash of the text's bytes
  char* note = nullptr;  // NUL-terminated UTF-8 note, or null when the line has none
};

// The exercises of one file, in file order. Released only by exercise_set_free.
// A set is a plain record: do not copy a filled set (both copies would own
// the same items).
struct ExerciseSet {
  Exercise* items = nullptr;
  std::uint32_t count = 0;
  ExerciseHash file_hash = 0;  // text_hash of every byte of the file, byte-order mark included
};

// Parses the bytes of an exercise file into `set`, which must be empty (new
// or freed): its previous contents are not released.
// StatusOk; StatusNoData (no bytes, only a byte-order mark, no exercise line);
// StatusInvalidArgument (null set, or null bytes with a non-zero length);
// StatusOutOfMemory (nothing is left in the set). The caller frees the set
// with exercise_set_free whatever the status.
[[nodiscard]] Status exercise_set_parse(ExerciseSet* set, const char* bytes,
                                        std::size_t length) noexcept;

// Reads the whole file at a UTF-8 path and parses it as exercise_set_parse.
// Adds StatusReadFailed (cannot open or read) to the parser's statuses.
[[nodiscard]] Status exercise_set_load(ExerciseSet* set, const char* path) noexcept;

// Frees every item and the item array; leaves `items` null and `count` 0.
// Accepts null.
void exercise_set_free(ExerciseSet* set) noexcept;

// Appends one exercise line (text, TAB and note when the note is not empty)
// to the file at `path`, creating it with a byte-order mark when needed.
// Does not look for duplicates.
// StatusOk; StatusInvalidArgument (null path, unacceptable text or note);
// StatusReadFailed (cannot open, write or close the file).
[[nodiscard]] Status exercise_file_append(const char* path, const char* text,
                                          const char* note) noexcept;

// Appends to the file at `path` every line of the imported UTF-8 text whose
// trimmed text is valid and whose hash is neither in the file nor earlier in
// the import. `added` and `skipped` (each may be null) receive the counts;
// blank lines count as neither.
// StatusOk (something was added); StatusNoData (nothing added, no error);
// StatusInvalidArgument; StatusReadFailed (cannot open, write or close the
// target: lines written before stay); StatusOutOfMemory (lines written before
// stay; each line is written whole or not at all).
[[nodiscard]] Status exercise_file_import(const char* path, const char* bytes, std::size_t length,
                                          std::uint32_t* added, std::uint32_t* skipped) noexcept;

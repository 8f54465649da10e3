// Reading a text file for import: the size limit, and the detection of its
// encoding (UTF-16 with a byte-order mark, UTF-8, Shift_JIS) with the
// conversion to UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/exercise_set.h"

// The largest file the import reads (8 MB), the same limit as for the
// exercise files themselves; one byte more is refused.
inline constexpr std::size_t kImportMaxBytes = kExerciseFileMaxBytes;

enum ImportReadResult : int {
  ImportReadOk = 0,
  ImportReadFailed = 1,    // cannot open or read the file, or out of memory
  ImportReadTooLarge = 2,  // more than kImportMaxBytes bytes
};

// Reads the whole file at a UTF-8 path into *bytes (replacing its contents).
// Never reads more than kImportMaxBytes + 1 bytes, so a huge file costs no
// more than the limit; a FIFO or a device is refused unread.
ImportReadResult import_file_read(const char* path, std::string* bytes) noexcept;

enum ImportEncoding : int {
  ImportEncodingUtf8 = 0,
  ImportEncodingUtf16 = 1,
  ImportEncodingShiftJis = 2,
};

// "UTF-8", "UTF-16" or "Shift_JIS", as shown to the learner.
const char* import_encoding_name(ImportEncoding encoding) noexcept;

// 1 when every byte belongs to a well-formed UTF-8 sequence (no overlong
// forms, surrogates or values above U+10FFFF), else 0.
int import_utf8_valid(std::string_view bytes) noexcept;

// Decides the encoding of a file's bytes and converts them to UTF-8 in
// *utf8: no bytes is empty UTF-8; FF FE / FE FF start UTF-16 LE / BE (a
// trailing odd byte is ignored, lone surrogates become U+FFFD, so that the
// merge skips their lines like any other unreadable ones); then strict
// UTF-8 as it is (a UTF-8 byte-order mark stays); then code page 932.
// Returns 0 when none fits, when the text holds a NUL character (a binary
// file, whatever the decoders make of it) or when memory runs out.
int import_text_decode(std::string_view bytes, std::string* utf8,
                       ImportEncoding* encoding) noexcept;

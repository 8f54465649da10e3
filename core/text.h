// Text primitives: strict UTF-8 decoding and encoding, UTF-8 file paths, the
// exercise-field check, blank trimming and FNV-1a hashes; the
// bounded whole-file read and the checked file steps that safe writes rest on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

// 64-bit FNV-1a of UTF-8 bytes: an exercise's problem_id, a file's set_version.
using ExerciseHash = std::uint64_t;

inline constexpr std::uint32_t kReplacementChar = 0xFFFD;
inline constexpr std::size_t kHashHexSize = 17;  // 16 digits and a NUL

// Decodes the whole run [bytes, bytes + length) and returns how many code
// points it gives. At most `capacity` of them are stored into `out` (none when
// `out` is null). Malformed input gives U+FFFD; a 0x00 byte gives code point 0
// and does not end the run. Never allocates, never fails.
std::size_t text_decode_utf8(const char* bytes, std::size_t length, std::uint32_t* out,
                             std::size_t capacity) noexcept;

// Decodes a run into an array of exactly its code point count.
// Throws std::bad_alloc when memory runs out.
std::vector<std::uint32_t> text_code_points(std::string_view bytes);

// Writes the shortest UTF-8 form of `code_point` (U+FFFD for a surrogate or a
// value above U+10FFFF) into `out`, which holds at least 4 bytes, and returns
// the number of bytes written. No NUL is written.
std::size_t text_encode_code_point(std::uint32_t code_point, char* out) noexcept;

// Opens the file at a UTF-8 path with a runtime-library mode ("rb", "ab", ...).
// Returns null on failure; the caller closes the stream.
std::FILE* text_fopen(const char* path, const char* mode) noexcept;

// 1 when `s` may be stored as an exercise text (allow_empty 0) or note
// (allow_empty 1): no TAB, LF or CR, and well-formed UTF-8. A NULL or empty
// string gives allow_empty.
int text_field_valid(const char* s, int allow_empty) noexcept;

// 1 when `s` (UTF-8, may be null) holds nothing a learner could never type:
// no U+FFFD (whether from malformed bytes or written as such), no C0 control
// character other than TAB, no DEL and no C1 control character.
int text_field_typeable(std::string_view s) noexcept;

// Narrows the half-open byte range [*start, *end) of `base` by dropping
// leading and trailing spaces, TABs and ideographic spaces (U+3000).
void text_trim_blanks(const char* base, std::size_t* start, std::size_t* end) noexcept;

ExerciseHash text_hash(const void* bytes, std::size_t length) noexcept;

// Writes `hash` as 16 lowercase hexadecimal digits and a NUL into `out`.
void text_hash_hex(ExerciseHash hash, char out[kHashHexSize]) noexcept;

// ---- Whole files: the bounded read and the checked steps of a safe write.

// Reads the regular file at a UTF-8 path into *bytes (replacing its contents).
// Never reads more than max_bytes + 1 bytes, so a huge file, a device or an
// endless stream costs no more than the limit; a FIFO or a folder is refused
// without waiting for a writer.
// StatusOk; StatusReadFailed (cannot open or read, or not a regular file);
// StatusTooLarge (more than max_bytes; *bytes is left empty); StatusOutOfMemory.
[[nodiscard]] Status text_read_file(const char* path, std::size_t max_bytes,
                                    std::string* bytes) noexcept;

// Creates a new file at a UTF-8 path for binary writing, unbuffered, and
// fails (null) when a file of that name exists already.
std::FILE* text_create_new(const char* path) noexcept;

// The checked steps of writing a file. Each returns StatusOk,
// StatusDiskFull (no space or quota left) or StatusWriteFailed (any other
// failure); a null stream or path is StatusInvalidArgument.
// text_file_write writes every byte or fails; it writes to the stream's file
// directly, past its buffer, so it is for the unbuffered streams of
// text_create_new.
[[nodiscard]] Status text_file_write(std::FILE* file, const void* bytes, std::size_t n) noexcept;
// Pushes the stream's buffer out and checks its error flag: a stream that
// ever failed a write fails here, whatever fclose would say later.
[[nodiscard]] Status text_file_flush(std::FILE* file) noexcept;
// Asks the system to put the file's data on the disk.
[[nodiscard]] Status text_file_sync(std::FILE* file) noexcept;
// Puts the file `from` in the place of `to` in one step (replacing it), and
// asks for the change to reach the disk.
[[nodiscard]] Status text_file_replace(const char* from, const char* to) noexcept;
// Removes a file; false when it could not be removed.
bool text_file_remove(const char* path) noexcept;
// 1 when a file or folder of that UTF-8 name exists.
int text_file_exists(const char* path) noexcept;

// Which step of a checked write a fault hook is asked about.
enum TextFileStep : int {
  TextStepWrite = 0,
  TextStepFlush = 1,
  TextStepSync = 2,
  TextStepReplace = 3,
};
// Test seam: when a hook is set, every checked step asks it first; a status
// other than StatusOk makes the step fail with that status, as a failing disk
// would. Null removes the hook.
using TextFaultHook = Status (*)(TextFileStep step, void* context) noexcept;
void text_set_fault_hook(TextFaultHook hook, void* context) noexcept;

#ifdef _WIN32
struct TextFree {
  void operator()(wchar_t* p) const noexcept;
};
using WideText = std::unique_ptr<wchar_t[], TextFree>;

// Converts a NUL-terminated UTF-8 string for the wide Win32 and runtime calls:
// the program's one UTF-8 to UTF-16 conversion (windows get it through
// ui_utf16_from_utf8). Null for a null string or when memory runs out;
// invalid bytes are replaced by the system converter.
WideText text_utf8_to_utf16(const char* utf8) noexcept;
#endif

// Text primitives: strict UTF-8 decoding and encoding, UTF-8 file paths, the
// exercise-field check, append-opening, blank trimming and FNV-1a hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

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

// Opens a UTF-8 path for appending so that the next byte starts a line of its
// own; a new or empty file first gets the UTF-8 byte-order mark. Returns null
// when the file cannot be opened for appending (nothing is written then).
std::FILE* text_open_append(const char* path) noexcept;

// Narrows the half-open byte range [*start, *end) of `base` by dropping
// leading and trailing spaces, TABs and ideographic spaces (U+3000).
void text_trim_blanks(const char* base, std::size_t* start, std::size_t* end) noexcept;

ExerciseHash text_hash(const void* bytes, std::size_t length) noexcept;

// Writes `hash` as 16 lowercase hexadecimal digits and a NUL into `out`.
void text_hash_hex(ExerciseHash hash, char out[kHashHexSize]) noexcept;

#ifdef _WIN32
struct TextFree {
  void operator()(wchar_t* p) const noexcept;
};
using WideText = std::unique_ptr<wchar_t[], TextFree>;

// Converts a NUL-terminated UTF-8 string for the wide Win32 and runtime calls.
// Null when the conversion yields no characters or memory runs out; invalid
// bytes are replaced by the system converter.
WideText text_utf8_to_utf16(const char* utf8) noexcept;
#endif

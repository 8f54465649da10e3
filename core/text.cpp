// Text primitives shared by the whole core: UTF-8, field checks, trimming,
// hashes and the fault seam of the checked file steps. The file steps
// themselves are in text_win.cpp and text_posix.cpp.
#include "core/text.h"

#include <cstring>

#include "core/text_internal.h"

namespace {

// One decoding step. consumed is at least 1 and never more than the bytes offered, so the loops
// that advance by it always end and never run past the run.
struct Decoded {
  std::uint32_t code_point;
  std::size_t consumed;
};

// Decodes one code point from a non-empty run.
Decoded decode_one(const unsigned char* p, std::size_t n) noexcept {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1};

  std::size_t need;
  std::uint32_t value;
  std::uint32_t minimum;
  // The lead byte gives the sequence length and its top payload bits; minimum is the smallest
  // value that needs that length. C0 AF would give 0x2F, below 0x80, and is refused as overlong.
  if ((lead & 0xE0) == 0xC0) {
    need = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {kReplacementChar, 1};  // stray continuation byte or 0xF8..0xFF
  }
  // A cut or broken sequence gives up only its lead byte, so the bytes after it are decoded
  // afresh: E3 81 41 gives U+FFFD, U+FFFD, 'A'.
  if (n < need) return {kReplacementChar, 1};
  for (std::size_t i = 1; i < need; ++i) {
    if ((p[i] & 0xC0) != 0x80) return {kReplacementChar, 1};
    value = (value << 6) | (p[i] & 0x3F);
  }
  // The shape is right but the value is not allowed, so the whole sequence becomes one U+FFFD: ED
  // A0 80 (0xD800) consumes three bytes.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return {kReplacementChar, need};
  return {value, need};
}

// Reads three bytes; the caller makes sure they are in range.
bool is_ideographic_space(const unsigned char* p) noexcept {
  return p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80;
}

TextFaultHook g_fault_hook = nullptr;
void* g_fault_context = nullptr;

}  // namespace

Status text_injected_fault(TextFileStep step) noexcept {
  return g_fault_hook != nullptr ? g_fault_hook(step, g_fault_context) : StatusOk;
}

std::size_t text_decode_utf8(const char* bytes, std::size_t length, std::uint32_t* out,
                             std::size_t capacity) noexcept {
  if (!bytes) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t count = 0;
  while (length > 0) {
    const Decoded d = decode_one(p, length);
    // Counting goes on past capacity, so the result is the size needed even when out is null or
    // too small.
    if (out && count < capacity) out[count] = d.code_point;
    ++count;
    p += d.consumed;
    length -= d.consumed;
  }
  return count;
}

std::vector<std::uint32_t> text_code_points(std::string_view bytes) {
  // The first pass only counts, the second fills an array of exactly that size.
  std::vector<std::uint32_t> out(text_decode_utf8(bytes.data(), bytes.size(), nullptr, 0));
  text_decode_utf8(bytes.data(), bytes.size(), out.data(), out.size());
  return out;
}

std::size_t text_encode_code_point(std::uint32_t cp, char* out) noexcept {
  // Replaced before the length is chosen, so U+FFFD takes the three-byte branch below.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    // For example U+3042 becomes E3 81 82.
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Every U+FFFD the decoder produces must come from the three bytes EF BF BD
// themselves; any other source is malformed input. Checking each replacement
// where it arises keeps a literal U+FFFD elsewhere in the string from letting
// invalid bytes through.
int text_field_valid(const char* s, int allow_empty) noexcept {
  if (!s || !*s) return allow_empty;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t n = std::strlen(s);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == 0x09 || p[i] == 0x0A || p[i] == 0x0D) return 0;
  while (n > 0) {
    const Decoded d = decode_one(p, n);
    // The length alone does not settle it: a surrogate such as ED A0 80 also consumes three bytes,
    // so the bytes themselves are compared.
    if (d.code_point == kReplacementChar &&
        !(d.consumed == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD))
      return 0;
    p += d.consumed;
    n -= d.consumed;
  }
  return 1;
}

int text_field_typeable(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  while (n > 0) {
    const Decoded d = decode_one(p, n);
    const std::uint32_t cp = d.code_point;
    // Unlike text_field_valid, this refuses a literal U+FFFD too, and lets TAB through. An empty
    // view passes.
    if (cp == kReplacementChar || (cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp <= 0x9F)) return 0;
    p += d.consumed;
    n -= d.consumed;
  }
  return 1;
}

// Needs *start <= *end: the differences below are unsigned and would wrap. A range of blanks only
// ends up empty, with both at its old end.
void text_trim_blanks(const char* base, std::size_t* start, std::size_t* end) noexcept {
  if (!base || !start || !end) return;
  const auto* p = reinterpret_cast<const unsigned char*>(base);
  std::size_t s = *start;
  std::size_t e = *end;
  for (;;) {
    if (s < e && (p[s] == ' ' || p[s] == '\t')) {
      ++s;
    } else if (e - s > 2 && is_ideographic_space(p + s)) {
      s += 3;
    } else {
      break;
    }
  }
  for (;;) {
    if (s < e && (p[e - 1] == ' ' || p[e - 1] == '\t')) {
      // E3 is a lead byte, so in well-formed UTF-8 a match on the last three bytes is a whole
      // character, not the tail of another.
      --e;
    } else if (e - s > 2 && is_ideographic_space(p + e - 3)) {
      e -= 3;
    } else {
      break;
    }
  }
  *start = s;
  *end = e;
}

ExerciseHash text_hash(const void* bytes, std::size_t length) noexcept {
  ExerciseHash h = 0xcbf29ce484222325ULL;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < length; ++i) {
    // FNV-1a mixes the byte in before multiplying; the product wraps modulo 2^64. Zero bytes give
    // the starting value.
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

void text_hash_hex(ExerciseHash hash, char out[kHashHexSize]) noexcept {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Lowest digit first, from the right, so leading zeros are kept: 0x2f ends in "002f".
  for (int i = 15; i >= 0; --i) {
    out[i] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  out[16] = '\0';
}

void text_set_fault_hook(TextFaultHook hook, void* context) noexcept {
  g_fault_hook = hook;
  g_fault_context = context;
}

Status text_file_flush(std::FILE* file) noexcept {
  if (!file) return StatusInvalidArgument;
  if (const Status fault = text_injected_fault(TextStepFlush); fault != StatusOk) return fault;
  // Without this, an error code left by an earlier call could be taken for the cause of this
  // failure.
  text_clear_errors();
  if (std::fflush(file) != 0) return text_write_failure(errno);
  // A flush with nothing left to write can succeed although an earlier write failed; the stream's
  // error flag still tells, but no longer the cause.
  return std::ferror(file) ? StatusWriteFailed : StatusOk;
}

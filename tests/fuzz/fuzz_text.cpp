// Fuzz target for the UTF-8 primitives: decoding against a reference decoder
// written from the format's rules, the encode/decode round trip, the
// exercise-field check and blank trimming.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// One step of decoding, kept deliberately plain: the lead byte alone is
// consumed for a bad or missing continuation byte, the whole sequence for an
// overlong form, a surrogate or a value above U+10FFFF.
std::vector<std::uint32_t> reference_decode(const std::uint8_t* p, std::size_t n) {
  std::vector<std::uint32_t> out;
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    std::size_t need;
    std::uint32_t value, minimum;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      need = 1, value = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      need = 2, value = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      need = 3, value = b & 0x07, minimum = 0x10000;
    } else {
      out.push_back(kReplacementChar);
      ++i;
      continue;
    }
    bool whole = n - i > need;
    for (std::size_t k = 1; whole && k <= need; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        whole = false;
      else
        value = (value << 6) | (p[i + k] & 0x3F);
    }
    if (!whole) {
      out.push_back(kReplacementChar);
      ++i;
      continue;
    }
    const bool bad = value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
    out.push_back(bad ? kReplacementChar : value);
    i += need + 1;
  }
  return out;
}

std::string encode_all(const std::vector<std::uint32_t>& cps) {
  std::string out;
  char buf[4];
  for (std::uint32_t cp : cps) out.append(buf, text_encode_code_point(cp, buf));
  return out;
}

bool is_blank_at_start(const char* s, std::size_t start, std::size_t end) {
  if (start >= end) return false;
  if (s[start] == ' ' || s[start] == '\t') return true;
  return end - start > 2 && std::memcmp(s + start, "\xE3\x80\x80", 3) == 0;
}
bool is_blank_at_end(const char* s, std::size_t start, std::size_t end) {
  if (start >= end) return false;
  if (s[end - 1] == ' ' || s[end - 1] == '\t') return true;
  return end - start > 2 && std::memcmp(s + end - 3, "\xE3\x80\x80", 3) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);

  // Decoding: the counting pass, the filling pass and a short buffer agree
  // with the reference.
  const std::size_t count = text_decode_utf8(bytes, size, nullptr, 0);
  std::vector<std::uint32_t> cps(count);
  FUZZ_CHECK(text_decode_utf8(bytes, size, cps.data(), cps.size()) == count);
  FUZZ_CHECK(cps == reference_decode(data, size));
  if (count > 1) {
    std::vector<std::uint32_t> half(count / 2);
    FUZZ_CHECK(text_decode_utf8(bytes, size, half.data(), half.size()) == count);
    FUZZ_CHECK(std::equal(half.begin(), half.end(), cps.begin()));
  }
  for (std::uint32_t cp : cps) FUZZ_CHECK(cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF));

  // Encoding what was decoded gives the shortest form, and decoding that
  // again gives the same code points.
  const std::string again = encode_all(cps);
  FUZZ_CHECK(text_code_points(again) == cps);
  FUZZ_CHECK(again.size() <= 3 * size);

  // Any 32-bit value encodes to 1..4 bytes that decode to it (U+FFFD when it
  // is no scalar value).
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    std::uint32_t v;
    std::memcpy(&v, data + i, 4);
    char buf[4];
    const std::size_t n = text_encode_code_point(v, buf);
    FUZZ_CHECK(n >= 1 && n <= 4);
    const bool scalar = v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
    std::uint32_t back = 0;
    FUZZ_CHECK(text_decode_utf8(buf, n, &back, 1) == 1);
    FUZZ_CHECK(back == (scalar ? v : kReplacementChar));
  }

  // The field check, on the input up to its first NUL: no TAB, LF or CR, and
  // well-formed UTF-8 (which is exactly when re-encoding gives the same bytes).
  const std::string field(bytes, strnlen(bytes, size));
  const std::vector<std::uint32_t> field_cps = text_code_points(field);
  const bool clean = field.find_first_of("\t\n\r") == std::string::npos;
  for (int allow_empty = 0; allow_empty <= 1; ++allow_empty) {
    const int expected = field.empty() ? allow_empty : clean && encode_all(field_cps) == field;
    FUZZ_CHECK(text_field_valid(field.c_str(), allow_empty) == expected);
  }

  // Trimming narrows the range to one without blanks at either end and drops
  // only blanks.
  std::size_t start = 0, end = size;
  text_trim_blanks(bytes, &start, &end);
  FUZZ_CHECK(start <= end && end <= size);
  FUZZ_CHECK(!is_blank_at_start(bytes, start, end) && !is_blank_at_end(bytes, start, end));
  for (std::size_t s = 0; s < start;) {
    FUZZ_CHECK(is_blank_at_start(bytes, s, size));
    s += bytes[s] == ' ' || bytes[s] == '\t' ? 1 : 3;
  }
  return 0;
}

// Fuzz target for json_write_string: whatever the text, the output must be one
// strict JSON string literal that decodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text.h"
#include "history/history_export.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a JSON string literal that must fill `s` entirely, as RFC 8259
// reads it: no raw control characters, only the defined escapes. False when
// `s` is not such a literal.
bool parse_json_string(std::string_view s, std::string* out) {
  out->clear();
  if (s.size() < 2 || s.front() != '"') return false;
  std::size_t i = 1;
  while (i < s.size()) {
    const char c = s[i++];
    if (c == '"') return i == s.size();
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (i >= s.size()) return false;
    switch (const char e = s[i++]) {
      case '"':
      case '\\':
      case '/':
        out->push_back(e);
        break;
      case 'b':
        out->push_back('\b');
        break;
      case 'f':
        out->push_back('\f');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'u': {
        if (s.size() - i < 4) return false;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
          const int d = hex_digit(s[i++]);
          if (d < 0) return false;
          v = v * 16 + static_cast<std::uint32_t>(d);
        }
        // The writer escapes single bytes only; a surrogate pair is not
        // something it may produce.
        if (v >= 0xD800 && v <= 0xDFFF) return false;
        char buf[4];
        out->append(buf, text_encode_code_point(v, buf));
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

std::string written(const char* text) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  FUZZ_CHECK(f != nullptr);
  json_write_string(f, text);
  FUZZ_CHECK(std::fclose(f) == 0);
  std::string out(buffer, size);
  std::free(buffer);
  return out;
}

bool valid_utf8(std::string_view s) {
  std::string again;
  char buf[4];
  for (std::uint32_t cp : text_code_points(s)) again.append(buf, text_encode_code_point(cp, buf));
  return again == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool null_checked = [] {
    FUZZ_CHECK(written(nullptr) == "\"\"");
    return true;
  }();
  (void)null_checked;

  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  const std::string out = written(text.c_str());
  std::string back;
  FUZZ_CHECK(parse_json_string(out, &back));
  FUZZ_CHECK(back == text);
  // Bytes pass through unchanged, so the document is valid UTF-8 exactly when
  // the stored text is.
  FUZZ_CHECK(valid_utf8(out) == valid_utf8(text));
  return 0;
}

// Import file reading and encoding detection. Code page 932 is the one piece
// that needs the platform: the system converter on Windows, iconv elsewhere.
#include "tools/import_text.h"

#include <cerrno>
#include <cstdint>

#include "core/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

void append_code_point(std::string* out, std::uint32_t cp) {
  char buffer[4];
  out->append(buffer, text_encode_code_point(cp, buffer));
}

// UTF-16 code units (after the byte-order mark) to UTF-8, as the system
// converter does it: a lone surrogate becomes U+FFFD.
void utf16_to_utf8(std::string_view bytes, bool big_endian, std::string* out) {
  const std::size_t units = bytes.size() / 2;
  out->reserve(units * 3 / 2 + 1);
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    return big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    append_code_point(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacementChar : u);
  }
}

#ifdef _WIN32
// Windows' own code page 932, refusing bytes it cannot map.
bool shift_jis_to_utf8(std::string_view bytes, std::string* out) {
  if (bytes.size() > 0x7FFFFFFF) return false;
  const int length = static_cast<int>(bytes.size());
  const int units =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), units) !=
      units)
    return false;
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  out->resize(static_cast<std::size_t>(size));
  return WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out->data(), size, nullptr, nullptr) ==
         size;
}
#else
// glibc's CP932 is the same table as the Windows code page (0x5C stays a
// backslash, the NEC and IBM rows are there).
bool shift_jis_to_utf8(std::string_view bytes, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  // iconv_open's failure value is the pointer (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;  // NOLINT(performance-no-int-to-ptr)
  struct Closer {
    iconv_t cd;
    ~Closer() { iconv_close(cd); }
  } closer{cd};
  out->resize(bytes.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t done = 0;
  while (in_left > 0) {
    char* dst = out->data() + done;
    std::size_t dst_left = out->size() - done;
    const std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    done = out->size() - dst_left;
    if (r == static_cast<std::size_t>(-1)) {
      if (errno != E2BIG) return false;  // EILSEQ or EINVAL: not code page 932
      out->resize(out->size() * 2);
    }
  }
  out->resize(done);
  return true;
}
#endif

}  // namespace

ImportReadResult import_file_read(const char* path, std::string* bytes) noexcept {
  if (path == nullptr || bytes == nullptr) return ImportReadFailed;
  switch (text_read_file(path, kImportMaxBytes, bytes)) {
    case StatusOk:
      return ImportReadOk;
    case StatusTooLarge:
      return ImportReadTooLarge;
    default:
      bytes->clear();
      return ImportReadFailed;
  }
}

const char* import_encoding_name(ImportEncoding encoding) noexcept {
  switch (encoding) {
    case ImportEncodingUtf16:
      return "UTF-16";
    case ImportEncodingShiftJis:
      return "Shift_JIS";
    default:
      return "UTF-8";
  }
}

int import_utf8_valid(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return 0;
    }
    if (n - i <= need) return 0;
    if (p[i + 1] < low || p[i + 1] > high) return 0;
    for (std::size_t k = 2; k <= need; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return 0;
    }
    i += need + 1;
  }
  return 1;
}

int import_text_decode(std::string_view bytes, std::string* utf8,
                       ImportEncoding* encoding) noexcept {
  if (utf8 == nullptr || encoding == nullptr) return 0;
  try {
    utf8->clear();
    *encoding = ImportEncodingUtf8;
    if (bytes.empty()) return 1;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = bytes.size() >= 2 ? static_cast<unsigned char>(bytes[1]) : 0;
    if (bytes.size() >= 2 && ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))) {
      utf16_to_utf8(bytes.substr(2), b0 == 0xFE, utf8);
      *encoding = ImportEncodingUtf16;
    } else if (import_utf8_valid(bytes)) {
      utf8->assign(bytes);
    } else if (shift_jis_to_utf8(bytes, utf8) && !utf8->empty()) {
      *encoding = ImportEncodingShiftJis;
    } else {
      utf8->clear();
      return 0;
    }
    // Exercise texts are C strings: a NUL would cut lines short, and a text
    // file has none. Such input is a binary file that a decoder happened to
    // accept.
    if (utf8->find('\0') != std::string::npos) {
      utf8->clear();
      return 0;
    }
    return 1;
  } catch (...) {
    utf8->clear();
    return 0;
  }
}

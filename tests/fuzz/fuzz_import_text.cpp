// Fuzz target for the encoding detection of imported TXT files: the strict
// UTF-8 test agrees with the decoder's notion of well-formed text, the chosen
// encoding follows the detection order, and an accepted file always becomes
// well-formed UTF-8 without NUL that the merge can take.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/exercise_set.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/import_text.h"

namespace {

bool valid_utf8(std::string_view s) {
  std::string again;
  char buf[4];
  for (std::uint32_t cp : text_code_points(s)) again.append(buf, text_encode_code_point(cp, buf));
  return again == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool utf8 = valid_utf8(bytes);
  FUZZ_CHECK(import_utf8_valid(bytes) == (utf8 ? 1 : 0));

  std::string text = "stale";
  ImportEncoding encoding = static_cast<ImportEncoding>(-1);
  if (!import_text_decode(bytes, &text, &encoding)) {
    // Refused: only what no decoder takes, or what holds a NUL.
    FUZZ_CHECK(size > 0 && !(utf8 && bytes.find('\0') == bytes.npos));
    return 0;
  }
  FUZZ_CHECK(valid_utf8(text));
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  const bool utf16 =
      size >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF");
  if (size == 0) {
    FUZZ_CHECK(encoding == ImportEncodingUtf8 && text.empty());
  } else if (utf16) {
    FUZZ_CHECK(encoding == ImportEncodingUtf16);
  } else if (utf8) {
    FUZZ_CHECK(encoding == ImportEncodingUtf8 && text == bytes);
  } else {
    FUZZ_CHECK(encoding == ImportEncodingShiftJis);
  }

  // What the import hands to the merge parses without complaint.
  ExerciseSet set;
  const Status status = exercise_set_parse(&set, text.data(), text.size());
  FUZZ_CHECK(status == StatusOk || status == StatusNoData);
  exercise_set_free(&set);
  return 0;
}

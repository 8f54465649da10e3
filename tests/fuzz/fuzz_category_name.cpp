// Fuzz target for category_name_sanitize, which turns a typed category name
// into a file name: whatever the name, the result names a file right inside
// the exercise folder, and sanitizing it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/category_name.h"

namespace {

bool valid_utf8(std::string_view s) {
  std::string again;
  char buf[4];
  for (std::uint32_t cp : text_code_points(s)) again.append(buf, text_encode_code_point(cp, buf));
  return again == s;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string upper_stem(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return stem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string name = input;
  category_name_sanitize(&name);

  for (unsigned char c : name) FUZZ_CHECK(c >= 0x20 && !std::strchr("\\/:*?\"<>|", c));
  FUZZ_CHECK(name.empty() || name.front() != '.');
  for (std::string_view tail : {" ", ".", "\xC2\xA0", "\xE3\x80\x80"})
    FUZZ_CHECK(!ends_with(name, tail));
  if (valid_utf8(input)) FUZZ_CHECK(valid_utf8(name));

  // Windows opens a device for these stems, whatever the extension.
  const std::string stem = upper_stem(name);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM9", "LPT1", "LPT0"})
    FUZZ_CHECK(stem != device);

  std::string again = name;
  category_name_sanitize(&again);
  FUZZ_CHECK(again == name);

  if (!name.empty()) {
    const std::filesystem::path folder("/exercises/problems");
    const std::filesystem::path file = folder / std::filesystem::path(name + ".txt");
    FUZZ_CHECK(file.parent_path() == folder);
    FUZZ_CHECK(file.filename().string() == name + ".txt");
  }
  return 0;
}

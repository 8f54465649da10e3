// Category name to file name: the rules that keep every category file inside
// the learner's exercise folder.
#include "tools/category_name.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

bool forbidden_byte(unsigned char c) noexcept {
  // Bytes below 0x80 never occur inside a multi-byte UTF-8 sequence, so they
  // can be replaced one by one.
  return c < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr;
}

bool ends_with(std::string_view s, std::string_view tail) noexcept {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_upper(std::string_view s, std::string_view upper) noexcept {
  if (s.size() != upper.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (ascii_upper(s[i]) != upper[i]) return false;
  }
  return true;
}

// Windows opens the device, not a file, for these names with any extension
// ("con.txt", "nul.old.txt") and, on some versions, with trailing spaces
// before the extension.
bool reserved_device_name(std::string_view name) noexcept {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 7> kFixed = {"CON",    "PRN",    "AUX",    "NUL",
                                                             "CLOCK$", "CONIN$", "CONOUT$"};
  for (std::string_view f : kFixed) {
    if (equals_upper(stem, f)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view head = stem.substr(0, 3);
  if (!equals_upper(head, "COM") && !equals_upper(head, "LPT")) return false;
  const std::string_view digit = stem.substr(3);
  // COM0-9 and LPT0-9, and the superscript digits 1, 2, 3 that Windows also
  // takes as port numbers.
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

void category_name_sanitize(std::string* name) noexcept {
  if (name == nullptr) return;
  for (char& c : *name) {
    if (forbidden_byte(static_cast<unsigned char>(c))) c = '_';
  }
  std::size_t first = 0;
  while (first < name->size() && (*name)[first] == '.') ++first;
  name->erase(0, first);
  static constexpr std::array<std::string_view, 4> kTrailing = {" ", ".", "\xC2\xA0",
                                                                "\xE3\x80\x80"};
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view t : kTrailing) {
      if (ends_with(*name, t)) {
        name->resize(name->size() - t.size());
        trimmed = true;
      }
    }
  }
  if (!name->empty() && reserved_device_name(*name)) {
    try {
      name->insert(0, 1, '_');
    } catch (...) {
      name->clear();  // no memory for the safe form: no usable name
    }
  }
}

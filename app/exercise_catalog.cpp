// The exercise catalogue: label and set-id rules and the folder scan. File
// enumeration is the only platform-dependent step.
#include "app/exercise_catalog.h"

#include <algorithm>
#include <new>

#include "messages/messages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace {

// UTF-8 <-> UTF-16 for file names. Invalid input never reaches here on
// Windows (names come from the system as UTF-16); elsewhere bad bytes become
// U+FFFD.
std::u16string utf16_from_utf8(std::string_view s) {
  std::u16string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      len = 4;
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_from_utf16(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    append_utf8(out, cp);
  }
  return out;
}

bool keep_name(std::u16string_view name) {
  return !name.empty() && name[0] != u'.';
}

}  // namespace

std::string catalog_label_from_base(std::string_view base) {
  const std::size_t first = base.find('_');
  const std::size_t last = base.rfind('_');
  if (first == std::string_view::npos || first == last) return std::string(base);
  return std::string(base.substr(first + 1, last - first - 1));
}

std::vector<std::u16string> catalog_list_exercise_files(const std::string& folder) {
  std::vector<std::u16string> names;
#ifdef _WIN32
  const std::u16string pattern = utf16_from_utf8(folder + "\\*.txt");
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
    if (keep_name(name)) names.push_back(std::move(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
#else
  // Matches what the Windows pattern "*.txt" finds: the extension in any case.
  std::error_code ec;
  std::filesystem::directory_iterator it(std::filesystem::u8path(folder), ec);
  if (ec) return names;
  for (const auto& entry : it) {
    std::error_code dir_ec;
    if (entry.is_directory(dir_ec)) continue;
    const std::string name = entry.path().filename().string();
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    if (ext != ".txt") continue;
    std::u16string wide = utf16_from_utf8(name);
    if (keep_name(wide)) names.push_back(std::move(wide));
  }
#endif
  // Plain code-unit order, no locale: digits, then capitals, then small letters.
  std::sort(names.begin(), names.end());
  return names;
}

void scan_exercise_folder(ExerciseCatalog& catalog, const std::string& folder,
                          const char* id_prefix, int own) noexcept {
  try {
    const std::vector<std::u16string> names = catalog_list_exercise_files(folder);
    for (const std::u16string& name : names) {
      const std::size_t dot = name.rfind(u'.');
      const std::string base =
          utf8_from_utf16(dot == std::u16string::npos ? name : name.substr(0, dot));
      ExerciseCatalogEntry entry;
      entry.path = folder + kPathSeparator + utf8_from_utf16(name);
      entry.set_id = std::string(id_prefix ? id_prefix : "") + base;
      const std::string label = catalog_label_from_base(base);
      entry.category_label = own ? message_format(MsgCustomCategory, label.c_str()) : label;
      catalog.entries.push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // Keeps what was added; the rest of the folder is not listed.
  }
}

void catalog_build_from(ExerciseCatalog& catalog, const std::string& exe_folder,
                        const std::string& my_folder, int english) noexcept {
  try {
    const std::string sep(1, kPathSeparator);
    if (english) {
      scan_exercise_folder(catalog, exe_folder + sep + "problems" + sep + "en",
                           kBuiltinEnglishPrefix, 0);
    } else {
      scan_exercise_folder(catalog, exe_folder + sep + "problems", kBuiltinJapanesePrefix, 0);
    }
    if (!my_folder.empty()) scan_exercise_folder(catalog, my_folder, kOwnPrefix, 1);
  } catch (const std::bad_alloc&) {
  }
}

bool catalog_same_files(const ExerciseCatalog& a, const ExerciseCatalog& b) noexcept {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (a.entries[i].path != b.entries[i].path) return false;
  }
  return true;
}

int catalog_find_set_id(const ExerciseCatalog& catalog, std::string_view set_id) noexcept {
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
    if (catalog.entries[i].set_id == set_id) return static_cast<int>(i);
  }
  return -1;
}

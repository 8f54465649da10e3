// The exercise catalogue: label and set-id rules and the folder scan. File
// enumeration is the only platform-dependent step (exercise_catalog_win.cpp,
// exercise_catalog_posix.cpp).
#include "app/exercise_catalog.h"

#include <algorithm>
#include <new>

#include "app/exercise_catalog_internal.h"
#include "messages/messages.h"

namespace {

namespace fs = std::filesystem;

fs::path native_path(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

struct ListedName {
  std::u16string order;  // the name's UTF-16 code units, which decide the order
  std::string utf8;
};

// The name in both forms, through the standard library's path conversions;
// false for a name that is not valid Unicode.
bool listed_name(const fs::path& name, ListedName* out) {
  try {
    const std::u8string utf8 = name.u8string();
    out->order = name.u16string();
    out->utf8.assign(utf8.begin(), utf8.end());
    return true;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

}  // namespace

// "01_basic_words_a" gives "basic_words", and "01_basic" stays whole because its only underscore
// is both first and last. Two adjacent underscores and no others, as in "a__b", give an empty
// label.
std::string catalog_label_from_base(std::string_view base) {
  const std::size_t first = base.find('_');
  const std::size_t last = base.rfind('_');
  if (first == std::string_view::npos || first == last) return std::string(base);
  return std::string(base.substr(first + 1, last - first - 1));
}

std::vector<std::string> catalog_list_exercise_files(const std::string& folder) {
  fs::path native;
  try {
    native = native_path(folder);
  } catch (const fs::filesystem_error&) {
    return {};  // not UTF-8: no such folder
  }
  std::vector<ListedName> listed;
  for (const fs::path& name : catalog_folder_txt_files(native)) {
    ListedName entry;
    if (listed_name(name, &entry) && !entry.utf8.empty() && entry.utf8[0] != '.')
      listed.push_back(std::move(entry));
  }
  // Plain code-unit order, no locale: digits, then capitals, then small letters.
  std::sort(listed.begin(), listed.end(),
            [](const ListedName& a, const ListedName& b) { return a.order < b.order; });
  std::vector<std::string> names;
  names.reserve(listed.size());
  for (ListedName& entry : listed) names.push_back(std::move(entry.utf8));
  return names;
}

void scan_exercise_folder(ExerciseCatalog& catalog, const std::string& folder,
                          const char* id_prefix, int own) noexcept {
  try {
    const std::vector<std::string> names = catalog_list_exercise_files(folder);
    for (const std::string& name : names) {
      const std::string base = name.substr(0, name.rfind('.'));
      ExerciseCatalogEntry entry;
      entry.path = folder;
      entry.path += kPathSeparator;
      entry.path += name;
      entry.set_id = id_prefix ? id_prefix : "";
      entry.set_id += base;
      const std::string label = catalog_label_from_base(base);
      entry.category_label = own ? message_format(MsgCustomCategory, label.c_str()) : label;
      catalog.entries.push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // Keeps what was added; the rest of the folder is not listed.
  }
}

// Appends without clearing, so a catalogue that already has entries would keep them in front.
void catalog_build_from(ExerciseCatalog& catalog, const std::string& exe_folder,
                        const std::string& my_folder, int english) noexcept {
  // Covers the path strings joined here. Each scan catches its own memory exhaustion, so a
  // built-in scan cut short does not stop the learner's folder from being tried.
  try {
    const std::string sep(1, kPathSeparator);
    if (english) {
      scan_exercise_folder(catalog, exe_folder + sep + "problems" + sep + "en",
                           kBuiltinEnglishPrefix, 0);
    } else {
      // The "en" folder lies inside this one but adds nothing here, since the listing skips
      // directories and does not descend.
      scan_exercise_folder(catalog, exe_folder + sep + "problems", kBuiltinJapanesePrefix, 0);
    }
    if (!my_folder.empty()) scan_exercise_folder(catalog, my_folder, kOwnPrefix, 1);
  } catch (const std::bad_alloc&) {
  }
}

// Compares paths by position and nothing else: changed file contents, labels or measurements go
// unnoticed. It relies on the sorted listing, as the same files in another order count as
// different.
bool catalog_same_files(const ExerciseCatalog& a, const ExerciseCatalog& b) noexcept {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (a.entries[i].path != b.entries[i].path) return false;
  }
  return true;
}

// The first match wins. The index holds only until the catalogue is rebuilt.
int catalog_find_set_id(const ExerciseCatalog& catalog, std::string_view set_id) noexcept {
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
    if (catalog.entries[i].set_id == set_id) return static_cast<int>(i);
  }
  return -1;
}

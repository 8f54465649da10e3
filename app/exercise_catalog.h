// The exercise catalogue: one entry per exercise file offered in the category
// list, the label and set-id rules, and the scan of one exercise folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ExerciseCatalogEntry {
  std::string path;            // full path of the exercise file (UTF-8)
  std::string set_id;          // id prefix + file name without its extension
  std::string category_label;  // shown in the category list, stored as the genre
  int measured = 0;            // has_notes and ascii_only are valid
  int has_notes = 0;           // at least one exercise of the file has a note
  int ascii_only = 1;          // every character of every exercise is ASCII (no input choice)
};

// In the order shown: built-in categories first, then the learner's own.
struct ExerciseCatalog {
  std::vector<ExerciseCatalogEntry> entries;
};

// Id prefixes of the three places exercise files come from.
inline constexpr const char* kBuiltinJapanesePrefix = "";
inline constexpr const char* kBuiltinEnglishPrefix = "en:";
inline constexpr const char* kOwnPrefix = "my:";

// The label of a file's base name: the text strictly between its first and
// last underscore when those are two different underscores, else the whole name.
std::string catalog_label_from_base(std::string_view base);

// The names (UTF-8) of the *.txt files of `folder` (UTF-8), the extension in
// any case, that are neither directories nor start with ".", sorted by UTF-16
// code units; empty when the folder cannot be read. A name that is not valid
// Unicode is left out: no UTF-8 path would open its file.
std::vector<std::string> catalog_list_exercise_files(const std::string& folder);

// Appends one entry per exercise file of `folder`, in file-name order. Own
// files get the "(custom)" label form of the display language. Memory
// exhaustion keeps the entries added so far.
void scan_exercise_folder(ExerciseCatalog& catalog, const std::string& folder,
                          const char* id_prefix, int own) noexcept;

// Fills an empty catalogue from the built-in folder of the display language
// (`exe_folder`/problems or `exe_folder`/problems/en) and, when `my_folder`
// is not empty, from the learner's folder.
void catalog_build_from(ExerciseCatalog& catalog, const std::string& exe_folder,
                        const std::string& my_folder, int english) noexcept;

// True when both list the same files in the same order.
bool catalog_same_files(const ExerciseCatalog& a, const ExerciseCatalog& b) noexcept;

// Index of the entry with `set_id`, or -1.
int catalog_find_set_id(const ExerciseCatalog& catalog, std::string_view set_id) noexcept;

// The platform's path separator, as used to join catalogue paths.
inline constexpr char kPathSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

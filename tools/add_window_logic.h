// What the Add Exercises window does with its fields, apart from the window:
// trimming, the target file of a category, adding one exercise and importing
// a text file, each ending in the result line to show.
#pragma once

#include <string>
#include <string_view>

// The field text without leading and trailing TAB, LF, CR, space, U+00A0 and
// U+3000; nothing inside is changed.
std::string_view field_text_trim(std::string_view text) noexcept;

// "<folder><separator><name>.txt".
std::string category_file_path(std::string_view folder, std::string_view name);

// The file name of `path` (after the last separator) without its last "." and
// what follows: the category name of a category file.
std::string path_stem(std::string_view path);

enum AddResultKind : int {
  AddResultSilent = 0,   // nothing to show (cancelled or declined)
  AddResultFailure = 1,  // red result line
  AddResultSuccess = 2,  // green result line
};

enum AddFocus : int {
  AddFocusNone = 0,
  AddFocusName = 1,
  AddFocusText = 2,
};

struct AddResult {
  AddResultKind kind = AddResultSilent;
  std::string message;  // the result line
  AddFocus focus = AddFocusNone;
  std::string target_path;  // on success: the category file that changed
};

struct AddRequest {
  const char* folder = nullptr;         // UTF-8 exercise folder; null when there is none
  const char* category_path = nullptr;  // the chosen custom category; null: a new category
  std::string_view name;                // Name field, as typed
  std::string_view text;                // Text field, as typed
  std::string_view note;                // Note field, as typed
  std::string_view reading;             // Reading field (kana of the text), as typed; may be empty
};

// Adds one exercise. Every refusal (no folder, no name for a new category, no
// text, a TAB in the text, the text already in the category) comes before
// anything is written. The file gets the whole new line or stays exactly as
// it was; a failure names its cause (a failed write, a full disk, a file at
// the size limit) in the result line.
AddResult add_window_add_to_file(const AddRequest& request) noexcept;

// Asked before importing into an existing file through "Create a new
// category"; returns 1 to go on.
using ImportConfirm = int (*)(void* context, const char* category_name);

struct ImportRequest {
  const char* folder = nullptr;         // UTF-8 exercise folder; null when there is none
  const char* category_path = nullptr;  // the chosen custom category; null: a new category
  std::string_view name;                // Name field, as typed
  const char* source_path = nullptr;    // UTF-8 path of the file to import
  ImportConfirm confirm = nullptr;      // null answers no
  void* confirm_context = nullptr;
};

// Reads, decodes and merges a text file into a category, skipping lines that
// are already there or cannot be typed (malformed, U+FFFD, control
// characters, over-long). The target gets every new line or stays exactly as
// it was, and a failure names its cause.
AddResult add_window_import_to_file(const ImportRequest& request) noexcept;

// Adding an exercise and importing a text file into a category file, with the
// learner-facing result of every outcome.
#include "tools/add_window_logic.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/exercise_set.h"
#include "core/text.h"
#include "messages/message_count.h"
#include "messages/messages.h"
#include "tools/category_name.h"
#include "tools/import_text.h"

namespace {

#ifdef _WIN32
// kSeparator is what category_file_path puts between folder and name. path_stem also reads it to
// learn whether a backslash separates folders on this platform.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null when an
// open fails.
struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// The test is an open for reading: a path that cannot be opened counts as absent. The temporary
// unique_ptr closes the file again before the function returns.
bool file_exists(const std::string& path) noexcept {
  return std::unique_ptr<std::FILE, FileCloser>(text_fopen(path.c_str(), "rb")) != nullptr;
}

// Refusals go through here, so target_path stays empty on failure. `focus` is set only where
// filling in one particular field would let the learner go on.
AddResult failure(std::string message, AddFocus focus = AddFocusNone) {
  AddResult r;
  r.kind = AddResultFailure;
  r.message = std::move(message);
  r.focus = focus;
  return r;
}

// The file of a new category named `name` (already trimmed); "" when the name
// leaves nothing usable.
std::string new_category_path(const char* folder, std::string_view name) {
  std::string file_name(name);
  // Sanitizing works in place and can empty a name that had characters in it, so the test for an
  // empty name has to come after it. Callers take the empty path as "ask for a name".
  category_name_sanitize(&file_name);
  if (file_name.empty()) return {};
  return category_file_path(folder, file_name);
}

}  // namespace

// The result is a view into the caller's buffer, so it lives no longer than that buffer. Text made
// only of blanks ends as an empty view.
std::string_view field_text_trim(std::string_view text) noexcept {
  // The last two entries are the UTF-8 bytes of U+00A0 and U+3000. They are compared as whole
  // sequences, so a character that merely shares one of their bytes is never cut apart.
  static constexpr std::array<std::string_view, 6> kBlanks = {"\t", "\n",       "\r",
                                                              " ",  "\xC2\xA0", "\xE3\x80\x80"};
  // Blanks of different kinds can alternate, so passes repeat until one removes nothing. For " \t
  // a", the first pass takes the space, the second takes the TAB and then the next space, and the
  // third finds "a" unchanged and ends the loop.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view b : kBlanks) {
      if (text.starts_with(b)) {
        text.remove_prefix(b.size());
        trimmed = true;
      }
      if (text.ends_with(b)) {
        text.remove_suffix(b.size());
        trimmed = true;
      }
    }
  }
  return text;
}

std::string category_file_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += kSeparator;
  path += name;
  path += ".txt";
  return path;
}

std::string path_stem(std::string_view path) {
  // With '\\' as the separator, '/' is accepted as well, since Windows paths may use either.
  // Elsewhere a backslash is an ordinary character of a file name.
  std::size_t slash = path.find_last_of(kSeparator == '/' ? "/" : "\\/");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is looked for only after the folder part is gone, so "my.dir/words" gives "words".
  // Only the last dot counts: "a/b.c.txt" gives "b.c".
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file);
}

// The checks run from folder to category to text, and the first one that fails decides the message
// and the focus. The category is then loaded to look for duplicates, and only after that is the
// line appended.
AddResult add_window_add_to_file(const AddRequest& request) noexcept {
  try {
    const std::string text(field_text_trim(request.text));
    const std::string note(field_text_trim(request.note));
    const std::string reading(field_text_trim(request.reading));
    if (request.folder == nullptr) return failure(message_text(MsgAddNoFolder));
    std::string target;
    if (request.category_path != nullptr) {
      // A chosen category's path is taken as it stands; the Name field is neither read nor
      // required.
      target = request.category_path;
    } else {
      target = new_category_path(request.folder, field_text_trim(request.name));
      if (target.empty()) return failure(message_text(MsgAddNeedName), AddFocusName);
    }
    if (text.empty()) return failure(message_text(MsgAddNeedText), AddFocusText);
    // field_text_trim has already removed TABs at both ends, so only one inside the text gets
    // here.
    if (text.find('\t') != std::string::npos) return failure(message_text(MsgAddTextHasTab));

    std::uint32_t count = 0;
    ExerciseSet set;
    // A status other than StatusOk leaves `count` at 0 and skips the search for duplicates. The
    // append still runs, and its own status decides the result.
    if (exercise_set_load(&set, target.c_str()) == StatusOk) {
      count = set.count;
      for (std::uint32_t i = 0; i < set.count; ++i) {
        // The comparison is exact against the trimmed text, so a difference in case or inner
        // spacing makes a new exercise.
        if (text == set.items[i].text) {
          // This early return bypasses the common exercise_set_free below, so the set has to be
          // released here too.
          exercise_set_free(&set);
          return failure(message_text(MsgAddDuplicate));
        }
      }
    }
    exercise_set_free(&set);

    // An empty note or reading is passed as null, so the callee sees it as absent rather than as
    // an empty string.
    const Status s =
        exercise_file_append(target.c_str(), text.c_str(), note.empty() ? nullptr : note.c_str(),
                             reading.empty() ? nullptr : reading.c_str());
    if (s != StatusOk) return failure(message_format(MsgAddFailed, status_text(s)));
    AddResult r;
    r.kind = AddResultSuccess;
    // `count` was taken before the append, hence the + 1: a category loaded with 12 exercises
    // reports 13.
    r.message = message_format(
        MsgAddedCounted, message_count(MsgCountExercise, MsgCountExercises, count + 1).c_str());
    r.focus = AddFocusText;
    r.target_path = std::move(target);
    return r;
  } catch (...) {
    AddResult r;
    r.kind = AddResultFailure;
    r.message = message_format(MsgAddFailed, status_text(StatusOutOfMemory));
    return r;
  }
}

// The source is read and decoded before the target is worked out, so the learner is never asked to
// confirm an import whose file cannot be used. Nothing is written before exercise_file_import.
AddResult add_window_import_to_file(const ImportRequest& request) noexcept {
  try {
    if (request.folder == nullptr) return failure(message_text(MsgAddNoFolder));
    if (request.source_path == nullptr) return {};

    std::string bytes;
    switch (import_file_read(request.source_path, &bytes)) {
      case ImportReadOk:
        break;
      case ImportReadTooLarge:
        return failure(message_text(MsgImportTooLarge));
      default:
        return failure(message_text(MsgImportReadFailed));
    }
    std::string text;
    ImportEncoding encoding = ImportEncodingUtf8;
    if (!import_text_decode(bytes, &text, &encoding))
      return failure(message_text(MsgImportUnknownEncoding));
    // Swapping with an empty temporary gives the raw bytes' memory back, where clear() could keep
    // the capacity. Only the decoded copy is then held during the import.
    std::string().swap(bytes);

    std::string target;
    if (request.category_path != nullptr) {
      target = request.category_path;
    } else {
      std::string name(field_text_trim(request.name));
      // A blank Name field falls back to the source's own name: "lists/verbs.csv" goes into the
      // category "verbs".
      if (name.empty()) name = path_stem(request.source_path);
      target = new_category_path(request.folder, name);
      if (target.empty()) return failure(message_text(MsgAddNeedName), AddFocusName);
      // Only a new category asks before merging into an existing file; with category_path set, the
      // learner has already picked that file.
      if (file_exists(target)) {
        // The name shown comes from the target path, after sanitizing, so the question names the
        // file that would really change.
        const std::string shown = path_stem(target);
        if (request.confirm == nullptr || !request.confirm(request.confirm_context, shown.c_str()))
          return {};
      }
    }

    const std::string category = path_stem(target);
    std::uint32_t added = 0;
    std::uint32_t skipped = 0;
    const Status s =
        exercise_file_import(target.c_str(), text.data(), text.size(), &added, &skipped);
    const char* encoding_name = import_encoding_name(encoding);
    if (s == StatusOk) {
      AddResult r;
      r.kind = AddResultSuccess;
      const std::string exercises = message_count(MsgCountExercise, MsgCountExercises, added);
      r.message = skipped > 0
                      ? message_format(MsgImportedWithSkippedCounted, category.c_str(),
                                       exercises.c_str(), encoding_name,
                                       message_count(MsgCountLine, MsgCountLines, skipped).c_str())
                      : message_format(MsgImportedCounted, category.c_str(), exercises.c_str(),
                                       encoding_name);
      r.target_path = std::move(target);
      return r;
    }
    // StatusNoData covers two cases, told apart by `skipped`: above 0, the source had lines but
    // all were passed over; at 0, there was nothing to import.
    if (s == StatusNoData) {
      return failure(skipped > 0
                         ? message_format_for_count(MsgImportNothingNewOne, MsgImportNothingNew,
                                                    skipped, static_cast<unsigned>(skipped))
                         : std::string(message_text(MsgImportEmpty)));
    }
    return failure(message_format(MsgImportFailed, status_text(s)));
  } catch (...) {
    AddResult r;
    r.kind = AddResultFailure;
    r.message = message_format(MsgImportFailed, status_text(StatusOutOfMemory));
    return r;
  }
}

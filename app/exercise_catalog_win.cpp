// The catalogue's folder listing on Windows: the system's own "*.txt" match.
#include <windows.h>

#include "app/exercise_catalog_internal.h"

namespace {

// Owns one file search.
struct FindHandle {
  HANDLE handle;
  explicit FindHandle(HANDLE h) noexcept : handle(h) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

}  // namespace

std::vector<std::filesystem::path> catalog_folder_txt_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  const std::wstring pattern = (folder / L"*.txt").wstring();
  WIN32_FIND_DATAW found{};
  const FindHandle find(FindFirstFileW(pattern.c_str(), &found));
  if (find.handle == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileW(find.handle, &found));
  return names;
}

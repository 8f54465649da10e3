// What a name is, on Windows: its attributes show links, junctions and other
// reparse points; for the rest, the path its handle ends at must be the
// folder's own path and the name, which a link that Wine resolves for the
// program (a Unix symbolic link to a file) is not.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>
#include <string>

#include "core/file_kind.h"
#include "core/text.h"

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The normalised path a handle of `path` ends at, "" when it cannot be had.
// Opened for its attributes only and with every sharing mode, so that no
// other program's use of the file is disturbed.
std::wstring final_path(const wchar_t* path) {
  HANDLE raw = CreateFileW(
      path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return {};
  std::unique_ptr<void, HandleCloser> handle(raw);
  std::wstring out(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(raw, out.data(), static_cast<DWORD>(out.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.assign(n + 1, L'\0');
  }
  return {};
}

bool same_path(const std::wstring& a, const std::wstring& b) noexcept {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// FileKindRegular when the handle of the file `path` ends in the folder it
// is named in, under its own name; FileKindLink when it ends elsewhere;
// FileKindOther when either cannot be opened.
FileKind place_of(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
  if (folder.empty() || folder.back() == L':') folder += L'\\';
  const std::wstring file_end = final_path(path.c_str());
  std::wstring folder_end = final_path(folder.c_str());
  if (file_end.empty() || folder_end.empty()) return FileKindOther;
  if (folder_end.back() != L'\\') folder_end += L'\\';
  return same_path(file_end, folder_end + name) ? FileKindRegular : FileKindLink;
}

}  // namespace

FileKind file_kind(const char* path) noexcept {
  if (path == nullptr || *path == '\0') return FileKindOther;
  try {
    const WideText wide = text_utf8_to_utf16(path);
    if (!wide) return FileKindOther;
    const DWORD attributes = GetFileAttributesW(wide.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKindMissing
                                                                            : FileKindOther;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKindLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKindFolder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKindOther;
    return place_of(wide.get());
  } catch (const std::bad_alloc&) {
    return FileKindOther;
  }
}

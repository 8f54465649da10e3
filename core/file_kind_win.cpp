// What a name is, on Windows: its attributes show links, junctions and other
// reparse points; for the rest, the path its handle ends at must be the
// folder's own path and the name, which a link that Wine resolves for the
// program (a Unix symbolic link to a file) is not.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <new>

#include "core/file_kind.h"

namespace {

// Characters a path is held in on the stack: the paths SQLite's file layer
// hands over fit (MAX_PATH characters), so that looking at a journal before
// it is deleted at a commit needs no memory. A longer path takes the heap.
constexpr std::size_t kStackChars = 4 * MAX_PATH;

class WidePath {
 public:
  WidePath() noexcept { stack_[0] = L'\0'; }
  WidePath(const WidePath&) = delete;
  WidePath& operator=(const WidePath&) = delete;

  // Room for `n` characters and the zero after them; what was held is lost.
  // False when memory ran out.
  bool make_room(std::size_t n) noexcept {
    size_ = 0;
    if (n < kStackChars) {
      data_ = stack_;
      capacity_ = kStackChars;
    } else {
      heap_.reset(new (std::nothrow) wchar_t[n + 1]);
      if (!heap_) return false;
      data_ = heap_.get();
      capacity_ = n + 1;
    }
    data_[0] = L'\0';
    return true;
  }
  wchar_t* data() noexcept { return data_; }
  const wchar_t* c_str() const noexcept { return data_; }
  // Characters that fit, the zero after them included.
  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t size() const noexcept { return size_; }
  wchar_t operator[](std::size_t i) const noexcept { return data_[i]; }
  // `n` characters are held (n < capacity()).
  void set_size(std::size_t n) noexcept {
    size_ = n;
    data_[n] = L'\0';
  }
  // Holds `n` characters of `text`, which is not this path's own.
  bool assign(const wchar_t* text, std::size_t n) noexcept {
    if (!make_room(n)) return false;
    for (std::size_t i = 0; i < n; ++i) data_[i] = text[i];
    set_size(n);
    return true;
  }

 private:
  wchar_t stack_[kStackChars];
  std::unique_ptr<wchar_t[]> heap_;
  wchar_t* data_ = stack_;
  std::size_t capacity_ = kStackChars;
  std::size_t size_ = 0;
};

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

bool to_wide(const char* utf8, WidePath* out) noexcept {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (units <= 0 || !out->make_room(static_cast<std::size_t>(units))) return false;
  const int written = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out->data(), units);
  if (written <= 0) return false;
  out->set_size(static_cast<std::size_t>(written) - 1);
  return true;
}

// The normalised path a handle of `path` ends at; false when it cannot be
// had. Opened for its attributes only and with every sharing mode, so that
// no other program's use of the file is disturbed.
bool final_path(const wchar_t* path, WidePath* out) noexcept {
  HANDLE raw = CreateFileW(
      path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<void, HandleCloser> handle(raw);
  if (!out->make_room(kStackChars - 1)) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(raw, out->data(), static_cast<DWORD>(out->capacity()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return false;
    if (n < out->capacity()) {
      out->set_size(n);
      return true;
    }
    if (!out->make_room(n)) return false;  // n counts the zero when too small
  }
  return false;
}

bool same_text(const wchar_t* a, std::size_t a_size, const wchar_t* b,
               std::size_t b_size) noexcept {
  return CompareStringOrdinal(a, static_cast<int>(a_size), b, static_cast<int>(b_size), TRUE) ==
         CSTR_EQUAL;
}

// FileKindRegular when the handle of the file `path` ends in the folder it
// is named in, under its own name; FileKindLink when it ends elsewhere;
// FileKindOther when either cannot be opened.
FileKind place_of(const WidePath& path) noexcept {
  std::size_t slash = path.size();
  while (slash > 0 && path[slash - 1] != L'\\' && path[slash - 1] != L'/') --slash;
  const wchar_t* name = path.c_str() + slash;
  const std::size_t name_size = path.size() - slash;
  WidePath folder;
  bool held;
  if (slash == 0) {
    held = folder.assign(L".", 1);
  } else {
    // The folder without the separator, but a root keeps its own.
    std::size_t size = slash - 1;
    if (size == 0 || path[size - 1] == L':') ++size;
    held = folder.assign(path.c_str(), size);
  }
  WidePath file_end;
  WidePath folder_end;
  if (!held || !final_path(path.c_str(), &file_end) || !final_path(folder.c_str(), &folder_end))
    return FileKindOther;
  // file_end must be folder_end, a separator (unless it ends in one), name.
  const std::size_t f = folder_end.size();
  const bool ends_in_separator = f > 0 && folder_end[f - 1] == L'\\';
  const std::size_t name_at = f + (ends_in_separator ? 0 : 1);
  if (file_end.size() != name_at + name_size) return FileKindLink;
  if (!same_text(file_end.c_str(), f, folder_end.c_str(), f)) return FileKindLink;
  if (!ends_in_separator && file_end[f] != L'\\') return FileKindLink;
  return same_text(file_end.c_str() + name_at, name_size, name, name_size) ? FileKindRegular
                                                                           : FileKindLink;
}

}  // namespace

FileKind file_kind(const char* path) noexcept {
  if (path == nullptr || *path == '\0') return FileKindOther;
  WidePath wide;
  if (!to_wide(path, &wide)) return FileKindOther;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKindMissing
                                                                          : FileKindOther;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKindLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKindFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKindOther;
  return place_of(wide);
}

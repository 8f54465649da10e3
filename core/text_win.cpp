// The Windows half of the text primitives: UTF-8 paths through the wide
// calls, and the bounded read and checked file steps on Win32 handles.
#include "core/text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "core/text_internal.h"

// The cause of a failed write: the C library's errno and the system's own
// code (the runtime does not map every disk-full code).
Status text_write_failure(int error) noexcept {
  if (error == ENOSPC) return StatusDiskFull;
  const DWORD code = GetLastError();
  if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return StatusDiskFull;
  return StatusWriteFailed;
}

void text_clear_errors() noexcept {
  errno = 0;
  SetLastError(ERROR_SUCCESS);
}

void TextFree::operator()(wchar_t* p) const noexcept {
  std::free(p);
}

WideText text_utf8_to_utf16(const char* utf8) noexcept {
  if (!utf8) return nullptr;
  // Counts first (the terminator included), then fills a buffer of that size.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  WideText wide(
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<std::size_t>(units))));
  if (!wide) return nullptr;
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.get(), units) <= 0) return nullptr;
  return wide;
}

std::FILE* text_fopen(const char* path, const char* mode) noexcept {
  if (!path || !mode) return nullptr;
  const WideText wide_path = text_utf8_to_utf16(path);
  const WideText wide_mode = text_utf8_to_utf16(mode);
  if (!wide_path || !wide_mode) return nullptr;
  return _wfopen(wide_path.get(), wide_mode.get());
}

namespace {

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() { CloseHandle(handle); }
};

}  // namespace

Status text_read_file(const char* path, std::size_t max_bytes, std::string* bytes) noexcept {
  if (!path || !bytes) return StatusInvalidArgument;
  bytes->clear();
  const WideText wide = text_utf8_to_utf16(path);
  if (!wide) return StatusReadFailed;
  const HANDLE h = CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return StatusReadFailed;
  const HandleCloser closer{h};
  // Pipes and devices are not exercise files, and reading one could wait
  // for ever.
  if (GetFileType(h) != FILE_TYPE_DISK) return StatusReadFailed;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    return StatusTooLarge;
  return text_read_bounded(static_cast<std::size_t>(size.QuadPart), max_bytes, bytes,
                           [h](char* into, std::size_t capacity) -> long long {
                             const DWORD want =
                                 static_cast<DWORD>(capacity < 0x40000000 ? capacity : 0x40000000);
                             DWORD got = 0;
                             if (!ReadFile(h, into, want, &got, nullptr)) return -1;
                             return got;
                           });
}

std::FILE* text_create_new(const char* path) noexcept {
  const WideText wide = text_utf8_to_utf16(path);
  if (!wide) return nullptr;
  const int fd =
      _wopen(wide.get(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) {
    _close(fd);
    return nullptr;
  }
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

Status text_file_sync(std::FILE* file) noexcept {
  if (!file) return StatusInvalidArgument;
  if (const Status fault = text_injected_fault(TextStepSync); fault != StatusOk) return fault;
  text_clear_errors();
  if (std::fflush(file) != 0) return text_write_failure(errno);
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) return text_write_failure(0);
  return StatusOk;
}

Status text_file_replace(const char* from, const char* to) noexcept {
  if (!from || !to) return StatusInvalidArgument;
  if (const Status fault = text_injected_fault(TextStepReplace); fault != StatusOk) return fault;
  const WideText wide_from = text_utf8_to_utf16(from);
  const WideText wide_to = text_utf8_to_utf16(to);
  if (!wide_from || !wide_to) return StatusWriteFailed;
  text_clear_errors();
  if (!MoveFileExW(wide_from.get(), wide_to.get(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return text_write_failure(0);
  return StatusOk;
}

bool text_file_remove(const char* path) noexcept {
  const WideText wide = text_utf8_to_utf16(path);
  return wide && DeleteFileW(wide.get());
}

int text_file_exists(const char* path) noexcept {
  const WideText wide = text_utf8_to_utf16(path);
  return wide && GetFileAttributesW(wide.get()) != INVALID_FILE_ATTRIBUTES;
}

// The bytes go to the file's descriptor (or handle) directly, not through the
// stream's buffer (the stream is unbuffered, so nothing waits there): the
// runtime's own write does not report a full disk reliably (under Wine, a
// write the disk takes only in part returns short without an error, and the
// next one fails as an invalid argument). A write that the disk takes only
// in part is continued; the one that takes nothing names the cause.
Status text_file_write(std::FILE* file, const void* bytes, std::size_t n) noexcept {
  if (!file || (!bytes && n > 0)) return StatusInvalidArgument;
  if (n == 0) return StatusOk;
  if (const Status fault = text_injected_fault(TextStepWrite); fault != StatusOk) return fault;
  const auto* p = static_cast<const char*>(bytes);
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (h == INVALID_HANDLE_VALUE) return StatusWriteFailed;
  while (n > 0) {
    const DWORD want = static_cast<DWORD>(n < 0x40000000 ? n : 0x40000000);
    DWORD done = 0;
    text_clear_errors();
    if (!WriteFile(h, p, want, &done, nullptr) || done == 0) return text_write_failure(0);
    p += done;
    n -= done;
  }
  return StatusOk;
}

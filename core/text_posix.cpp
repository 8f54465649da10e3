// The POSIX half of the text primitives: the bounded read and the checked
// file steps on file descriptors.
#include "core/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "core/text_internal.h"

// The cause of a failed write, from the C library's errno.
Status text_write_failure(int error) noexcept {
  if (error == ENOSPC || error == EDQUOT) return StatusDiskFull;
  return StatusWriteFailed;
}

void text_clear_errors() noexcept {
  errno = 0;
}

std::FILE* text_fopen(const char* path, const char* mode) noexcept {
  if (!path || !mode) return nullptr;
  return std::fopen(path, mode);
}

namespace {

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

}  // namespace

Status text_read_file(const char* path, std::size_t max_bytes, std::string* bytes) noexcept {
  if (!path || !bytes) return StatusInvalidArgument;
  bytes->clear();
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return StatusReadFailed;
  const FdCloser closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return StatusReadFailed;
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) return StatusTooLarge;
  return text_read_bounded(static_cast<std::size_t>(st.st_size), max_bytes, bytes,
                           [fd](char* into, std::size_t capacity) -> long long {
                             for (;;) {
                               const ssize_t got = read(fd, into, capacity);
                               if (got >= 0 || errno != EINTR) return got;
                             }
                           });
}

std::FILE* text_create_new(const char* path) noexcept {
  if (!path) return nullptr;
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

Status text_file_sync(std::FILE* file) noexcept {
  if (!file) return StatusInvalidArgument;
  if (const Status fault = text_injected_fault(TextStepSync); fault != StatusOk) return fault;
  text_clear_errors();
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) return text_write_failure(errno);
  return StatusOk;
}

Status text_file_replace(const char* from, const char* to) noexcept {
  if (!from || !to) return StatusInvalidArgument;
  if (const Status fault = text_injected_fault(TextStepReplace); fault != StatusOk) return fault;
  text_clear_errors();
  if (std::rename(from, to) != 0) return text_write_failure(errno);
  // The new name reaches the disk with its folder. A folder that cannot be
  // synced (some file systems refuse), or memory too short for its name,
  // still leaves the renamed file in place.
  try {
    const std::string_view name(to);
    const std::size_t slash = name.rfind('/');
    const std::string folder(slash == std::string_view::npos ? "."
                             : slash == 0                    ? "/"
                                                             : name.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      (void)fsync(fd);
      close(fd);
    }
  } catch (const std::bad_alloc&) {
  }
  return StatusOk;
}

bool text_file_remove(const char* path) noexcept {
  return path && unlink(path) == 0;
}

int text_file_exists(const char* path) noexcept {
  struct stat st {};
  return path && lstat(path, &st) == 0;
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
  const int fd = fileno(file);
  while (n > 0) {
    text_clear_errors();
    const ssize_t done = write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return text_write_failure(done < 0 ? errno : ENOSPC);
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return StatusOk;
}

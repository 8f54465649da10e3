// All-or-nothing file replacement: temporary file beside the target, checked
// writes, flush and sync, then one rename over the target.
#include "core/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>

#include "core/text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kNameAttempts = 64;
constexpr std::size_t kNameDigits = 8;
constexpr std::string_view kTempSuffix = ".tmp";

// A number for the temporary name: different for every call of this process
// and unlikely to meet another process's; an existing name is only retried.
unsigned long long name_number() noexcept {
  static std::atomic<unsigned> serial{0};
  const auto tick =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return (tick * 0x9E3779B97F4A7C15ULL) ^ (serial.fetch_add(1) * 0xBF58476D1CE4E5B9ULL);
}

std::string temp_name(const std::string& target) {
  static constexpr char kHex[] = "0123456789abcdef";
  unsigned long long n = name_number();
  std::string name = target;
  name += '.';
  for (std::size_t i = 0; i < kNameDigits; ++i, n >>= 4) name += kHex[n & 15];
  name += kTempSuffix;
  return name;
}

#ifndef _WIN32
// The file a symbolic link points to, so that the replacement keeps the link;
// the target itself when it is no link or cannot be resolved (a dangling link
// is then replaced by the new file).
std::string resolved_target(const char* path) {
  struct stat st {};
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path, nullptr);
  if (!real) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Replacing a file the learner made read-only would go around that choice:
// the folder's permission is what rename checks, not the file's.
bool target_writable(const std::string& path) noexcept {
  return access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0;
}

// The new version keeps the permission bits of the one it replaces.
void keep_mode(const std::string& target, std::FILE* stream) noexcept {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) (void)fchmod(fileno(stream), st.st_mode & 07777);
}
#else
std::string resolved_target(const char* path) {
  return path;
}
bool target_writable(const std::string&) noexcept {
  return true;  // MoveFileExW itself refuses to replace a read-only file
}
void keep_mode(const std::string&, std::FILE*) noexcept {}
#endif

void close_and_remove(AtomicFile* file) noexcept {
  if (file->stream) {
    std::fclose(file->stream);
    file->stream = nullptr;
  }
  if (!file->temp_path.empty()) {
    text_file_remove(file->temp_path.c_str());
    file->temp_path.clear();
  }
}

}  // namespace

bool atomic_file_is_temp_name(std::string_view path) noexcept {
  const std::size_t tail = 1 + kNameDigits + kTempSuffix.size();
  if (path.size() <= tail || !path.ends_with(kTempSuffix)) return false;
  const std::string_view digits = path.substr(path.size() - tail + 1, kNameDigits);
  if (path[path.size() - tail] != '.') return false;
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

AtomicFile::~AtomicFile() {
  atomic_file_discard(this);
}

Status atomic_file_begin(AtomicFile* file, const char* target_path) noexcept {
  if (!file || !target_path || !*target_path || file->stream) return StatusInvalidArgument;
  try {
    file->status = StatusOk;
    file->target_path = resolved_target(target_path);
    if (!target_writable(file->target_path)) return StatusWriteFailed;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = temp_name(file->target_path);
      errno = 0;
      file->stream = text_create_new(name.c_str());
      if (file->stream) {
        file->temp_path = std::move(name);
        keep_mode(file->target_path, file->stream);
        return StatusOk;
      }
      if (errno == ENOSPC) return StatusDiskFull;
      // Only a name taken by someone else is worth another try.
      if (!text_file_exists(name.c_str())) break;
    }
    return StatusWriteFailed;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status atomic_file_write(AtomicFile* file, const void* bytes, std::size_t n) noexcept {
  if (!file || !file->stream) return StatusInvalidState;
  if (file->status != StatusOk) return file->status;
  file->status = text_file_write(file->stream, bytes, n);
  return file->status;
}

Status atomic_file_commit(AtomicFile* file) noexcept {
  if (!file || !file->stream) return StatusInvalidState;
  Status status = file->status;
  if (status == StatusOk) status = text_file_flush(file->stream);
  if (status == StatusOk) status = text_file_sync(file->stream);
  std::FILE* stream = file->stream;
  file->stream = nullptr;
  if (std::fclose(stream) != 0 && status == StatusOk) status = StatusWriteFailed;
  if (status == StatusOk)
    status = text_file_replace(file->temp_path.c_str(), file->target_path.c_str());
  if (status == StatusOk) {
    file->temp_path.clear();
  } else {
    close_and_remove(file);
  }
  file->status = status;
  return status;
}

void atomic_file_discard(AtomicFile* file) noexcept {
  if (!file) return;
  close_and_remove(file);
}

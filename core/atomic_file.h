// A new version of a file, written beside it under a temporary name and put
// in its place only when every byte is written and on the disk.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/status.h"

// Owns the temporary file of one replacement until it is committed or
// discarded. Released only by atomic_file_discard (the destructor calls it).
struct AtomicFile {
  std::FILE* stream = nullptr;
  std::string temp_path;     // UTF-8, beside the target
  std::string target_path;   // UTF-8, the file that is replaced
  Status status = StatusOk;  // the first failure, kept until the commit

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();
};

// Starts a new version of the file at `target_path` (which need not exist):
// creates an empty temporary file "<target>.<number>.tmp" in the same folder.
// Where the target is a symbolic link, the file it points to is the one
// replaced, so the link stays.
// StatusOk; StatusInvalidArgument (null file or path, or the file is already
// started); StatusWriteFailed (the folder is missing or refuses a new file,
// or the target exists and may not be written); StatusDiskFull;
// StatusOutOfMemory. Nothing is left behind on failure.
[[nodiscard]] Status atomic_file_begin(AtomicFile* file, const char* target_path) noexcept;

// Appends bytes to the new version. After a failure every later call
// returns that first failure and writes nothing.
// StatusOk; StatusDiskFull; StatusWriteFailed; StatusInvalidState (not started).
[[nodiscard]] Status atomic_file_write(AtomicFile* file, const void* bytes, std::size_t n) noexcept;

// Flushes and checks the stream, asks for the data to reach the disk, closes
// it and puts the new version in the target's place in one step. On any
// failure (including an earlier write's) the temporary file is removed and
// the target keeps every byte it had.
// StatusOk; StatusDiskFull; StatusWriteFailed; StatusInvalidState (not started).
[[nodiscard]] Status atomic_file_commit(AtomicFile* file) noexcept;

// True when the UTF-8 `path` has the form of a temporary file this module
// makes: a name, a dot, eight lowercase hexadecimal digits and ".tmp".
bool atomic_file_is_temp_name(std::string_view path) noexcept;

// Closes and removes the temporary file, if any; the target is not touched.
// Accepts null and a file that was never started or is already finished.
void atomic_file_discard(AtomicFile* file) noexcept;

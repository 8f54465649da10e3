// A folder on a tiny file system of its own (a tmpfs of a few kilobytes), so
// that tests meet a real full disk. Mounting needs root; under Wine the host's
// mount is run through Wine's support for starting Unix programs. Where it
// cannot be done, mounted() is false and reason() says why (tests skip).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

// Runs a shell command line on the host: natively through the C library,
// under Wine through the host's /bin/sh. False when it could not be started.
bool test_host_shell(const std::string& command);
// The host (Unix) path of a UTF-8 path; "" when there is none (Windows
// itself).
std::string test_host_path(const std::string& utf8);

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  // UTF-8 path of `name` on the small disk (the mount point itself for "").
  std::string path(std::string_view name = {}) const;
  // Fills the disk with a filler file, then gives back `free_bytes` (rounded
  // up to whole pages), so that about that much space is left.
  void fill_leaving(std::size_t free_bytes);

 private:
  TempDir dir_;
  std::string mount_point_;  // UTF-8, inside dir_
  bool mounted_ = false;
  std::string reason_;
};

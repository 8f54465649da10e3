// The fuzz targets' private folder and whole-file helpers.
#include "tests/fuzz/fuzz_temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "tests/fuzz/fuzz_check.h"

namespace {

std::filesystem::path& folder() {
  static std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tapwise-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return path;
}

}  // namespace

std::string fuzz_temp_path(const char* name) {
  return (folder() / name).string();
}

// Clears out before opening, so a file that can't be opened gives false and an empty string, never
// bytes from an earlier read.
bool fuzz_read_file(const std::string& path, std::string* out) {
  out->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // fread returns 0 at end of file and on error alike; this keeps a partial read from passing as
  // the whole file.
  FUZZ_CHECK(!std::ferror(f));
  std::fclose(f);
  return true;
}

void fuzz_write_file(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(bytes, 1, size, f) == size);
  // Buffered bytes may reach the file only at fclose, so a failed write can first show here.
  FUZZ_CHECK(std::fclose(f) == 0);
}

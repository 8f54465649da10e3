// Temporary folders and whole-file helpers for tests.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::filesystem::path utf8_path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_utf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

namespace {

void remove_folder(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

// The folders of the TempDirs still alive. A TempDir that is never destroyed
// (a fixture kept for the whole run on purpose) still has its folder removed
// when the program exits.
struct LiveFolders {
  std::mutex lock;
  std::set<fs::path> roots;
};

LiveFolders& live_folders() {
  static LiveFolders* live = [] {
    auto* folders = new LiveFolders;  // outlives every static TempDir
    std::atexit([] {
#ifdef _WIN32
      // An open file keeps Windows from removing its folder; a test that
      // left a log open gets it closed here, a moment before the exit would
      // close it anyway.
      _fcloseall();
#endif
      LiveFolders& l = live_folders();
      const std::lock_guard<std::mutex> guard(l.lock);
      for (const fs::path& root : l.roots) remove_folder(root);
      l.roots.clear();
    });
    return folders;
  }();
  return *live;
}

}  // namespace

TempDir::TempDir() {
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("tapwise-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      root_ = candidate;
      LiveFolders& live = live_folders();
      const std::lock_guard<std::mutex> guard(live.lock);
      live.roots.insert(root_);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  remove_folder(root_);
  std::error_code ec;
  if (fs::exists(root_, ec)) return;  // a file still open in it: removed at exit
  LiveFolders& live = live_folders();
  const std::lock_guard<std::mutex> guard(live.lock);
  live.roots.erase(root_);
}

std::string TempDir::path() const {
  return path_utf8(root_);
}

std::string TempDir::path(std::string_view name) const {
  return path_utf8(root_ / utf8_path(name));
}

std::string read_file(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(utf8_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> folder_entries(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(utf8_path(path), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(path_utf8(it->path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

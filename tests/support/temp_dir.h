// A fresh folder under the system's temporary folder, removed with everything
// in it when the owner goes out of scope. Paths are UTF-8 on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // UTF-8 path of the folder itself, or of `name` inside it.
  std::string path() const;
  std::string path(std::string_view name) const;

 private:
  std::filesystem::path root_;
};

// Converts between UTF-8 strings and filesystem paths.
std::filesystem::path utf8_path(std::string_view utf8);
std::string path_utf8(const std::filesystem::path& p);

// Whole-file helpers for fixtures; read_file returns "" for a missing file.
std::string read_file(const std::string& utf8_path);
void write_file(const std::string& utf8_path, std::string_view bytes);

// The names in a folder, sorted; empty for a missing folder.
std::vector<std::string> folder_entries(const std::string& utf8_path);

// The catalogue's folder listing elsewhere: the names Windows' "*.txt"
// pattern finds, the extension in any case.
#include <system_error>

#include "app/exercise_catalog_internal.h"

std::vector<std::filesystem::path> catalog_folder_txt_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code dir_ec;
    if (it->is_directory(dir_ec)) continue;
    std::string extension = it->path().extension().string();
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (extension == ".txt") names.push_back(it->path().filename());
  }
  return names;
}

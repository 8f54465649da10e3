// The platform-dependent step of the catalogue's folder scan, one half per
// platform (exercise_catalog_win.cpp, exercise_catalog_posix.cpp).
#pragma once

#include <filesystem>
#include <vector>

// The file names (without the folder) that the pattern "*.txt" finds in
// `folder`, directories left out; empty when the folder cannot be read.
// Throws std::bad_alloc when memory runs out.
std::vector<std::filesystem::path> catalog_folder_txt_files(const std::filesystem::path& folder);

// The per-user data folder ("Mirelane" in the roaming application-data
// folder) and the folders inside it.
#pragma once

#include <string>

// The path of the data folder, or of `subfolder` inside it, after creating
// both when missing; "" when the application-data folder cannot be found or
// the folder asked for is not a folder afterwards.
std::wstring data_folder_path(const wchar_t* subfolder);

// The per-user data folder, created on demand.
#include "app/data_folder.h"

#include <shlobj.h>
#include <windows.h>

#include "app/app_shell.h"

std::wstring data_folder_path(const wchar_t* subfolder) {
  std::wstring path;
  if (const wchar_t* root = app_data_root_override()) {
    path = root;
  } else {
    wchar_t appdata[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, appdata)))
      return {};
    path = appdata;
  }
  path += L"\\Mirelane";
  // An existing folder is fine; whether the folder is there is checked below.
  CreateDirectoryW(path.c_str(), nullptr);
  if (subfolder) {
    path += L'\\';
    path += subfolder;
    CreateDirectoryW(path.c_str(), nullptr);
  }
  // A file in the folder's place, or a folder that could not be made, is no
  // place to keep anything: callers then say so instead of failing later
  // with a misleading read or write error.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return path;
}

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
  // An existing folder, or any other failure, shows up later when the
  // folder is used.
  CreateDirectoryW(path.c_str(), nullptr);
  if (subfolder) {
    path += L'\\';
    path += subfolder;
    CreateDirectoryW(path.c_str(), nullptr);
  }
  return path;
}

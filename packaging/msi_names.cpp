// Build-time helper, run under Wine: writes the real names of the installed
// files into the File table of an installer package that was built with
// ASCII stand-ins, through Windows Installer's own database functions, and
// reads every name back to check it. (Debian's wixl and libmsi fail on names
// that mix ASCII and Japanese letters; Windows Installer does not.)
//
// msi_names PACKAGE.msi NAMES.txt
// NAMES.txt holds UTF-8 lines "FileKey<TAB>FileName" ("SHORT.TXT|long name").
// The package's strings are first set to code page 932 (wixl leaves it
// neutral), which holds the Japanese names; the import file that sets it is
// written beside NAMES.txt. Exit status 0 when every name was written and
// reads back the same.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Owns one Windows Installer handle.
class MsiHandle {
 public:
  MsiHandle() = default;
  ~MsiHandle() {
    if (handle_) MsiCloseHandle(handle_);
  }
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;
  MSIHANDLE* out() { return &handle_; }
  MSIHANDLE get() const { return handle_; }

 private:
  MSIHANDLE handle_ = 0;
};

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        out.data(), n);
  return out;
}

using Names = std::vector<std::pair<std::wstring, std::wstring>>;

bool read_names(const char* path, Names* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    std::wstring key = wide(line.substr(0, tab)), name = wide(line.substr(tab + 1));
    if (key.empty() || name.empty()) return false;
    out->emplace_back(std::move(key), std::move(name));
  }
  return !out->empty();
}

constexpr char kCodepageTable[] = "_ForceCodepage.idt";

// Sets the code page of the package's strings through the import of the
// _ForceCodepage table, Windows Installer's one way to set it.
bool set_codepage(MSIHANDLE db, const std::string& folder) {
  const std::string path = folder + "\\" + kCodepageTable;
  {
    std::ofstream out(path, std::ios::binary);
    out << "\r\n\r\n932\t_ForceCodepage\r\n";
    if (!out.flush()) return false;
  }
  const UINT rc = MsiDatabaseImportW(db, wide(folder).c_str(), wide(kCodepageTable).c_str());
  DeleteFileW(wide(path).c_str());
  return rc == ERROR_SUCCESS;
}

bool write_names(const std::wstring& package, const std::string& folder, const Names& names) {
  MsiHandle db;
  if (MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_TRANSACT, db.out()) != ERROR_SUCCESS ||
      !set_codepage(db.get(), folder))
    return false;
  for (const auto& [key, name] : names) {
    MsiHandle view;
    if (MsiDatabaseOpenViewW(db.get(), L"UPDATE `File` SET `FileName` = ? WHERE `File` = ?",
                             view.out()) != ERROR_SUCCESS)
      return false;
    MsiHandle record;
    *record.out() = MsiCreateRecord(2);
    if (!record.get() || MsiRecordSetStringW(record.get(), 1, name.c_str()) != ERROR_SUCCESS ||
        MsiRecordSetStringW(record.get(), 2, key.c_str()) != ERROR_SUCCESS ||
        MsiViewExecute(view.get(), record.get()) != ERROR_SUCCESS)
      return false;
  }
  return MsiDatabaseCommit(db.get()) == ERROR_SUCCESS;
}

// The FileName of `key` as the package holds it now.
bool read_name(MSIHANDLE db, const std::wstring& key, std::wstring* out) {
  MsiHandle view;
  if (MsiDatabaseOpenViewW(db, L"SELECT `FileName` FROM `File` WHERE `File` = ?", view.out()) !=
      ERROR_SUCCESS)
    return false;
  MsiHandle params;
  *params.out() = MsiCreateRecord(1);
  if (!params.get() || MsiRecordSetStringW(params.get(), 1, key.c_str()) != ERROR_SUCCESS ||
      MsiViewExecute(view.get(), params.get()) != ERROR_SUCCESS)
    return false;
  MsiHandle row;
  if (MsiViewFetch(view.get(), row.out()) != ERROR_SUCCESS) return false;
  wchar_t text[512] = {};
  DWORD size = 512;
  if (MsiRecordGetStringW(row.get(), 1, text, &size) != ERROR_SUCCESS) return false;
  out->assign(text, size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: msi_names PACKAGE.msi NAMES.txt\n");
    return 2;
  }
  Names names;
  if (!read_names(argv[2], &names)) {
    std::fprintf(stderr, "msi_names: cannot read the names in %s\n", argv[2]);
    return 1;
  }
  const std::wstring package = wide(argv[1]);
  std::string folder(argv[2]);
  const std::size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  if (!write_names(package, folder, names)) {
    std::fprintf(stderr, "msi_names: cannot write the names into %s\n", argv[1]);
    return 1;
  }
  MsiHandle db;
  if (MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, db.out()) != ERROR_SUCCESS) {
    std::fprintf(stderr, "msi_names: cannot open %s again\n", argv[1]);
    return 1;
  }
  for (const auto& [key, name] : names) {
    std::wstring stored;
    if (!read_name(db.get(), key, &stored) || stored != name) {
      std::fprintf(stderr, "msi_names: the name of %ls does not read back\n", key.c_str());
      return 1;
    }
  }
  std::printf("msi_names: %u names written and read back\n", static_cast<unsigned>(names.size()));
  return 0;
}

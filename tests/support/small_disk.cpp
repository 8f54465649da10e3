// Mounting and filling the small tmpfs of SmallDisk.
#include "tests/support/small_disk.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kPage = 4096;

#ifdef _WIN32
// Wine's own export for the Unix name of a Windows path; absent on Windows.
using UnixNameFunction = char*(__cdecl*)(const wchar_t*);

std::string host_path(const std::string& utf8) {
  const auto function = reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (function == nullptr) return {};
  const std::wstring wide = utf8_path(utf8).wstring();
  char* name = function(wide.c_str());
  if (name == nullptr) return {};
  std::string result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a shell command line on the host (Wine starts Unix programs given by
// their Unix path) and waits for it. Wine does not follow a Unix process, so
// its handle tells nothing: the command leaves a marker file when it is done,
// and that is waited for (a minute at most, for a host that is very busy).
bool shell(const std::string& command) {
  static int serial = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring marker = std::wstring(temp) + L"tapwise-shell-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial++) + L".done";
  const std::string host_marker = host_path(path_utf8(std::filesystem::path(marker)));
  if (host_marker.empty()) return false;
  const std::string script = command + "; touch '" + host_marker + "'";
  std::wstring line = L"/bin/sh -c \"" + utf8_path(script).wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // For a Unix program Wine gives no process handle and leaves the thread
  // handle as it was: closing that value could close one of the test's own
  // handles (an open database, whose next lock then fails).
  if (pi.hProcess != nullptr) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  for (int waited = 0; waited < 60000; waited += 20) {
    if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(marker.c_str());
      return true;
    }
    Sleep(20);
  }
  return false;
}

std::uintmax_t total_bytes(const std::string& utf8) {
  ULARGE_INTEGER total{};
  const std::wstring wide = utf8_path(utf8).wstring() + L"\\";
  if (!GetDiskFreeSpaceExW(wide.c_str(), nullptr, &total, nullptr)) return 0;
  return total.QuadPart;
}
#else
std::string host_path(const std::string& utf8) {
  return utf8;
}

bool shell(const std::string& command) {
  return std::system(command.c_str()) != -1;
}

std::uintmax_t total_bytes(const std::string& path) {
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uintmax_t>(st.f_blocks) * st.f_frsize;
}
#endif

}  // namespace

bool test_host_shell(const std::string& command) {
  return shell(command);
}

std::string test_host_path(const std::string& utf8) {
  return host_path(utf8);
}

SmallDisk::SmallDisk(std::size_t kilobytes) {
  mount_point_ = dir_.path("disk");
  std::error_code ec;
  std::filesystem::create_directory(utf8_path(mount_point_), ec);
  const std::string unix_point = host_path(mount_point_);
  if (unix_point.empty()) {
    reason_ = "no Unix name for the test folder";
    return;
  }
#ifndef _WIN32
  if (geteuid() != 0) {
    reason_ = "mounting a small tmpfs needs root";
    return;
  }
#endif
  shell("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tapwise-small '" + unix_point +
        "' 2>/dev/null");
  // Whether the mount took effect is read back: the folder's file system is
  // the small one.
  const std::uintmax_t total = total_bytes(mount_point_);
  mounted_ = total > 0 && total <= kilobytes * 1024 + kPage;
  if (!mounted_) reason_ = "could not mount a small tmpfs (needs root and mount)";
}

SmallDisk::~SmallDisk() {
  // Lazily: a file that Wine still holds open on it must not keep the small
  // disk mounted and its folder in place.
  if (mounted_) shell("umount -l '" + host_path(mount_point_) + "' 2>/dev/null");
}

std::string SmallDisk::path(std::string_view name) const {
  if (name.empty()) return mount_point_;
  return path_utf8(utf8_path(mount_point_) / utf8_path(name));
}

void SmallDisk::fill_leaving(std::size_t free_bytes) {
  const std::string filler = path("filler.bin");
  std::FILE* f = text_fopen(filler.c_str(), "wb");
  if (f == nullptr) return;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::vector<char> page(kPage, 'f');
  while (std::fwrite(page.data(), 1, page.size(), f) == page.size()) {
  }
  std::fclose(f);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(utf8_path(filler), ec);
  const std::uintmax_t give_back = (free_bytes + kPage - 1) / kPage * kPage;
  if (!ec)
    std::filesystem::resize_file(utf8_path(filler), size > give_back ? size - give_back : 0, ec);
}

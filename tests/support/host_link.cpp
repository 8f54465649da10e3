// Symbolic links for tests (see the header).
#include "tests/support/host_link.h"

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
namespace {

// Links are made and removed by one of three routes: POSIX calls in a native Unix build, ln and rm
// in the host's shell when the paths have host names, and Win32 calls otherwise. TestLinks records
// each link it makes and passes it to test_remove_link on destruction. Paths bound for the shell
// are put in single quotes, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace
#endif

bool test_make_link(const std::string& target, const std::string& link) {
#ifdef _WIN32
  const std::string host_target = test_host_path(target);
  const std::string host_link = test_host_path(link);
  if (!host_target.empty() && !host_link.empty())
    return test_host_shell("ln -s " + quoted(host_target) + " " + quoted(host_link));
  // Windows itself: links need the privilege, or developer mode.
  const std::wstring wide_target = utf8_path(target).wstring();
  const std::wstring wide_link = utf8_path(link).wstring();
  // Win32 has separate file and directory links, so the target's kind is looked up first; a
  // missing target gets a file link.
  const DWORD folder = GetFileAttributesW(wide_target.c_str());
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY))
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  return CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), flags) != 0;
#else
  return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

bool test_under_wine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

bool test_remove_link(const std::string& link) {
#ifdef _WIN32
  const std::string host_link = test_host_path(link);
  if (!host_link.empty()) return test_host_shell("rm -f " + quoted(host_link));
  const std::wstring wide = utf8_path(link).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A directory link needs RemoveDirectoryW, which takes away the link and leaves the target's
  // contents alone.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return RemoveDirectoryW(wide.c_str()) != 0;
  return DeleteFileW(wide.c_str()) != 0;
#else
  return unlink(link.c_str()) == 0;
#endif
}

TestLinks::~TestLinks() {
  for (const std::string& link : links_) test_remove_link(link);
}

bool TestLinks::make(const std::string& target, const std::string& link) {
  if (!test_make_link(target, link)) return false;
  // Recorded only after success, so the destructor leaves alone whatever already stood at a path
  // where linking failed.
  links_.push_back(link);
  return true;
}

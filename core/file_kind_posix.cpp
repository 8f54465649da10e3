// What a name is, on POSIX systems: lstat, which never follows a link.
#include <sys/stat.h>

#include <cerrno>

#include "core/file_kind.h"

FileKind file_kind(const char* path) noexcept {
  if (path == nullptr || *path == '\0') return FileKindOther;
  struct stat st {};
  if (lstat(path, &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FileKindMissing : FileKindOther;
  if (S_ISLNK(st.st_mode)) return FileKindLink;
  if (S_ISREG(st.st_mode)) return FileKindRegular;
  if (S_ISDIR(st.st_mode)) return FileKindFolder;
  return FileKindOther;
}

// The history's file layer (see the header): every call goes to SQLite's
// default layer, but a file whose name is a link is refused, a missing file
// is created only where no link stands (exclusively, which no link survives:
// O_EXCL refuses one, and so does CREATE_NEW, even a dangling Unix link
// that Wine hides), and nothing is deleted through a link.
#include "history/history_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <string>

#include "core/file_kind.h"

namespace {

constexpr const char kName[] = "tapwise-own-files";
// Room for the file record of the layer below, which may be a test's layer
// wrapped around the platform's own and registered after this one.
constexpr int kMinFileRoom = 2048;

sqlite3_vfs g_vfs{};
sqlite3_vfs* g_platform = nullptr;  // the default when this layer was registered

// The layer below: the default one now (a test's fault layer, or the
// platform's), never this one.
sqlite3_vfs* below() noexcept {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  return vfs == nullptr || vfs == &g_vfs ? g_platform : vfs;
}

// Files with a name, which the rule is about; temporary files have none.
constexpr int kNamedFiles =
    SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  sqlite3_vfs* vfs = below();
  if (vfs->szOsFile > g_vfs.szOsFile) return SQLITE_CANTOPEN;
  if (name == nullptr || (flags & kNamedFiles) == 0)
    return vfs->xOpen(vfs, name, file, flags, out_flags);
  const FileKind kind = file_kind(name);
  if (kind == FileKindLink) return SQLITE_CANTOPEN;
  if (kind != FileKindMissing || (flags & SQLITE_OPEN_CREATE) == 0 ||
      (flags & SQLITE_OPEN_EXCLUSIVE) != 0)
    return vfs->xOpen(vfs, name, file, flags, out_flags);
  int opened = 0;
  int rc = vfs->xOpen(vfs, name, file, flags | SQLITE_OPEN_EXCLUSIVE, &opened);
  if (out_flags != nullptr) *out_flags = opened;
  // The platform's layer falls back to reading only when it cannot create:
  // that is a file made meanwhile by another program (two starts on a new
  // history), to be opened as it is once it is seen to be a plain file.
  if (rc == SQLITE_OK && (flags & SQLITE_OPEN_READWRITE) != 0 &&
      (opened & SQLITE_OPEN_READONLY) != 0) {
    if (file->pMethods != nullptr) file->pMethods->xClose(file);
    file->pMethods = nullptr;
    rc = SQLITE_CANTOPEN;
  }
  if (rc != SQLITE_OK && file_kind(name) == FileKindRegular)
    return vfs->xOpen(vfs, name, file, flags, out_flags);
  return rc;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  sqlite3_vfs* vfs = below();
  const FileKind kind = name != nullptr ? file_kind(name) : FileKindOther;
  if (kind == FileKindMissing) return SQLITE_IOERR_DELETE_NOENT;
  if (kind != FileKindRegular) return SQLITE_IOERR_DELETE;
  return vfs->xDelete(vfs, name, sync_dir);
}

int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  sqlite3_vfs* vfs = below();
  return vfs->xAccess(vfs, name, flags, out);
}

// The platform's layer resolves links in the path it is given (POSIX does,
// to keep the journal beside the file linked to): a database that is a link
// is refused before that.
int x_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  sqlite3_vfs* vfs = below();
  if (name != nullptr && file_kind(name) == FileKindLink) return SQLITE_CANTOPEN;
  return vfs->xFullPathname(vfs, name, size, out);
}

void* x_dl_open(sqlite3_vfs*, const char* name) {
  return below()->xDlOpen(below(), name);
}
void x_dl_error(sqlite3_vfs*, int size, char* out) {
  below()->xDlError(below(), size, out);
}
void (*x_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return below()->xDlSym(below(), handle, symbol);
}
void x_dl_close(sqlite3_vfs*, void* handle) {
  below()->xDlClose(below(), handle);
}
int x_randomness(sqlite3_vfs*, int size, char* out) {
  return below()->xRandomness(below(), size, out);
}
int x_sleep(sqlite3_vfs*, int microseconds) {
  return below()->xSleep(below(), microseconds);
}
int x_current_time(sqlite3_vfs*, double* out) {
  return below()->xCurrentTime(below(), out);
}
int x_get_last_error(sqlite3_vfs*, int size, char* out) {
  return below()->xGetLastError(below(), size, out);
}
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  sqlite3_vfs* vfs = below();
  if (vfs->iVersion >= 2 && vfs->xCurrentTimeInt64 != nullptr)
    return vfs->xCurrentTimeInt64(vfs, out);
  double days = 0;
  const int rc = vfs->xCurrentTime(vfs, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

bool register_layer() noexcept {
  g_platform = sqlite3_vfs_find(nullptr);
  if (g_platform == nullptr) return false;
  g_vfs.iVersion = 2;
  g_vfs.szOsFile = std::max(kMinFileRoom, 4 * g_platform->szOsFile);
  g_vfs.mxPathname = g_platform->mxPathname;
  g_vfs.zName = kName;
  g_vfs.xOpen = x_open;
  g_vfs.xDelete = x_delete;
  g_vfs.xAccess = x_access;
  g_vfs.xFullPathname = x_full_pathname;
  g_vfs.xDlOpen = x_dl_open;
  g_vfs.xDlError = x_dl_error;
  g_vfs.xDlSym = x_dl_sym;
  g_vfs.xDlClose = x_dl_close;
  g_vfs.xRandomness = x_randomness;
  g_vfs.xSleep = x_sleep;
  g_vfs.xCurrentTime = x_current_time;
  g_vfs.xGetLastError = x_get_last_error;
  g_vfs.xCurrentTimeInt64 = x_current_time_int64;
  return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

}  // namespace

const char* history_vfs_name() noexcept {
  static const bool registered = register_layer();
  return registered ? kName : nullptr;
}

Status history_files_are_own(const char* path) noexcept {
  if (path == nullptr) return StatusInvalidArgument;
  try {
    if (file_kind(path) == FileKindLink) return StatusLinkRefused;
    for (const char* side : kHistorySideFiles) {
      if (file_kind((std::string(path) + side).c_str()) == FileKindLink) return StatusLinkRefused;
    }
    return StatusOk;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

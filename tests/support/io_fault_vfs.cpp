// The fault-injecting file-system layer (see the header). It wraps the
// platform's default layer with version-1 file methods, so that there is no
// shared memory or memory mapping and every page goes through xRead and xWrite.
#include "tests/support/io_fault_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace {

// SQLite calls enter through the v_ functions for the file system and the f_ functions for open
// files, and are forwarded to the platform's layer. Reads, writes, syncs and locks first ask
// strikes(), which counts down the shared arming state and decides whether to return an error
// instead. Install before opening the databases to be tested, then arm, run the operation and
// query the result. The state is plain globals without locking, so one arming is in force at a
// time.
sqlite3_vfs* g_real = nullptr;  // null while not installed
sqlite3_vfs g_vfs;

struct Arming {
  bool armed = false;
  bool paused = false;
  IoFault kind = IoFault::Write;
  long countdown = 0;
  bool sticky = false;
  std::string snapshot_dir;
  bool fired = false;
  bool snapshot_failed = false;
  std::string main_db;      // UTF-8 path of the last main database opened
  std::string snapshot_db;  // the database to copy instead, when not empty
};
Arming g;

// SQLite allocates szOsFile bytes and passes them around as an sqlite3_file*, so base has to stay
// the first member for the casts to hold.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;  // lies right behind this record
};

sqlite3_file* real_of(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->real;
}

void take_snapshot() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = utf8_path(g.snapshot_dir);
  const fs::path db = dir / "history.sqlite3";
  const fs::path journal = dir / "history.sqlite3-journal";
  // Old copies go first: copy_file refuses an existing target, and a journal left from an earlier
  // snapshot would otherwise be paired with the new database.
  fs::remove(db, ec);
  fs::remove(journal, ec);
  const std::string& source = g.snapshot_db.empty() ? g.main_db : g.snapshot_db;
  if (!fs::copy_file(utf8_path(source), db, ec)) g.snapshot_failed = true;
  const fs::path live_journal = utf8_path(source + "-journal");
  // A missing journal is no failure, since a database between transactions may have none.
  if (fs::exists(live_journal, ec) && !fs::copy_file(live_journal, journal, ec))
    g.snapshot_failed = true;
}

// True when this operation is the one to fail.
bool strikes(IoFault kind) {
  if (!g.armed || g.paused || g.kind != kind) return false;
  // Still armed after firing happens only with sticky, because the first strike otherwise clears
  // armed below.
  if (g.fired) return true;  // sticky: every later one fails too
  // With n = 3 the countdown goes to 2 and 1, letting two operations through, and reaches 0 on the
  // third, which fails.
  if (--g.countdown > 0) return false;
  g.armed = g.sticky;
  g.fired = true;
  // Runs before the failing operation is forwarded, so the copy holds what earlier operations
  // wrote and nothing of this one.
  if (!g.snapshot_dir.empty()) take_snapshot();
  return true;
}

int f_close(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int f_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  if (strikes(IoFault::Read)) return SQLITE_IOERR_READ;
  return real_of(f)->pMethods->xRead(real_of(f), b, n, o);
}
int f_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (strikes(IoFault::Write)) return SQLITE_IOERR_WRITE;
  // Only one kind is armed at a time, so asking twice still counts a write at most once.
  if (strikes(IoFault::Full)) return SQLITE_FULL;
  return real_of(f)->pMethods->xWrite(real_of(f), b, n, o);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 s) {
  return real_of(f)->pMethods->xTruncate(real_of(f), s);
}
int f_sync(sqlite3_file* f, int flags) {
  if (strikes(IoFault::Sync)) return SQLITE_IOERR_FSYNC;
  return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int f_size(sqlite3_file* f, sqlite3_int64* s) {
  return real_of(f)->pMethods->xFileSize(real_of(f), s);
}
int f_lock(sqlite3_file* f, int level) {
  if (strikes(IoFault::Lock)) return SQLITE_IOERR_LOCK;
  return real_of(f)->pMethods->xLock(real_of(f), level);
}
int f_unlock(sqlite3_file* f, int level) {
  return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int f_reserved(sqlite3_file* f, int* r) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), r);
}
int f_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int f_sector(sqlite3_file* f) {
  return real_of(f)->pMethods->xSectorSize(real_of(f));
}
int f_device(sqlite3_file* f) {
  return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}

// The leading 1 is the method version; the six trailing nulls are the shared-memory and mapping
// slots, which SQLite does not call at that version.
const sqlite3_io_methods kMethods = {
    1,       f_close,  f_read,     f_write,   f_truncate, f_sync,   f_size,
    f_lock,  f_unlock, f_reserved, f_control, f_sector,   f_device, nullptr,
    nullptr, nullptr,  nullptr,    nullptr,   nullptr,
};

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* ff = reinterpret_cast<FaultFile*>(f);
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  // Zeroed so that pMethods reads as null below if xOpen fails before setting it.
  std::memset(ff->real, 0, static_cast<std::size_t>(g_real->szOsFile));
  // Temporary files can come without a name, and journals lack this flag, so neither replaces the
  // remembered path.
  if ((flags & SQLITE_OPEN_MAIN_DB) && name) g.main_db = name;
  const int rc = g_real->xOpen(g_real, name, ff->real, flags, out_flags);
  // SQLite calls xClose after a failed open too if pMethods is set, so the wrapper mirrors the
  // real file: methods when there is something to close, null when not.
  ff->base.pMethods = ff->real->pMethods ? &kMethods : nullptr;
  return rc;
}
int v_delete(sqlite3_vfs*, const char* n, int sync) {
  return g_real->xDelete(g_real, n, sync);
}
int v_access(sqlite3_vfs*, const char* n, int flags, int* out) {
  return g_real->xAccess(g_real, n, flags, out);
}
int v_full(sqlite3_vfs*, const char* n, int size, char* out) {
  return g_real->xFullPathname(g_real, n, size, out);
}
int v_random(sqlite3_vfs*, int n, char* out) {
  return g_real->xRandomness(g_real, n, out);
}
int v_sleep(sqlite3_vfs*, int us) {
  return g_real->xSleep(g_real, us);
}
int v_time(sqlite3_vfs*, double* t) {
  return g_real->xCurrentTime(g_real, t);
}
int v_error(sqlite3_vfs*, int n, char* out) {
  return g_real->xGetLastError(g_real, n, out);
}
int v_time64(sqlite3_vfs*, sqlite3_int64* t) {
  return g_real->xCurrentTimeInt64(g_real, t);
}

}  // namespace

const char* io_fault_name(IoFault kind) noexcept {
  switch (kind) {
    case IoFault::Write:
      return "write";
    case IoFault::Read:
      return "read";
    case IoFault::Sync:
      return "sync";
    case IoFault::Lock:
      return "lock";
    case IoFault::Full:
      return "write to a full disk";
  }
  return "?";
}

void io_fault_install() {
  // A second pass would find this layer as the default and make it forward to itself without end.
  if (g_real) return;
  g_real = sqlite3_vfs_find(nullptr);
  std::memset(&g_vfs, 0, sizeof g_vfs);
  g_vfs.iVersion = 2;
  // Room for both records in one block: with a 16-byte FaultFile and a real file of 100 bytes,
  // SQLite allocates 116.
  g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = "tapwise-io-fault";
  g_vfs.xOpen = v_open;
  g_vfs.xDelete = v_delete;
  g_vfs.xAccess = v_access;
  g_vfs.xFullPathname = v_full;
  g_vfs.xRandomness = v_random;
  g_vfs.xSleep = v_sleep;
  g_vfs.xCurrentTime = v_time;
  g_vfs.xGetLastError = v_error;
  g_vfs.xCurrentTimeInt64 = v_time64;
  // The 1 makes it the default, so connections opened without naming a layer go through it.
  sqlite3_vfs_register(&g_vfs, 1);
}

// Close connections opened through the layer first: they keep pointing at g_vfs, whose functions
// use g_real, null from here on.
void io_fault_uninstall() {
  if (!g_real) return;
  sqlite3_vfs_unregister(&g_vfs);
  sqlite3_vfs_register(g_real, 1);
  g_real = nullptr;
}

// Starts afresh, clearing a pause and the previous results; the database chosen with
// io_fault_snapshot_of stays in force.
void io_fault_arm(IoFault kind, long n, const std::string& snapshot_dir, bool sticky) {
  g.armed = n > 0;
  g.paused = false;
  g.sticky = sticky;
  g.kind = kind;
  g.countdown = n;
  g.snapshot_dir = snapshot_dir;
  g.fired = false;
  g.snapshot_failed = false;
}

void io_fault_disarm() {
  // The fired and snapshot_failed results stay readable until the next arm.
  g.armed = false;
}

void io_fault_snapshot_of(const std::string& db_path) {
  g.snapshot_db = db_path;
}

void io_fault_pause() {
  // While paused, strikes() returns before the countdown, so operations neither count nor fail,
  // even after a sticky failure.
  g.paused = true;
}

void io_fault_resume() {
  g.paused = false;
}

bool io_fault_fired() {
  return g.fired;
}

bool io_fault_snapshot_failed() {
  return g.snapshot_failed;
}

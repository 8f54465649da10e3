// Helpers for the history tests (see the header).
#include "tests/history/history_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

RawDb::RawDb(const std::string& path, int flags) {
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
  }
  sqlite3_busy_timeout(db_, 100);
}

RawDb::~RawDb() {
  sqlite3_close(db_);
}

int RawDb::try_exec(const std::string& sql) {
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

void RawDb::exec(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
  sqlite3_free(error);
}

std::string RawDb::rows(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sql << ": " << sqlite3_errmsg(db_);
    return "<error>";
  }
  std::string out;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!out.empty()) out += '\n';
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c) out += '|';
      const auto* t = sqlite3_column_text(stmt, c);
      out += t ? reinterpret_cast<const char*>(t) : "<null>";
    }
  }
  EXPECT_EQ(rc, SQLITE_DONE) << sql;
  sqlite3_finalize(stmt);
  return out;
}

std::string RawDb::text(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sql << ": " << sqlite3_errmsg(db_);
    return "<error>";
  }
  std::string out = "<none>";
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* t = sqlite3_column_text(stmt, 0);
    out = t ? reinterpret_cast<const char*>(t) : "<null>";
  }
  sqlite3_finalize(stmt);
  return out;
}

std::int64_t RawDb::integer(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sql << ": " << sqlite3_errmsg(db_);
    return -999;
  }
  std::int64_t value = -999;
  if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return value;
}

StorePtr open_store(const std::string& path) {
  HistoryStore* store = nullptr;
  EXPECT_EQ(history_open(&store, path.c_str()), StatusOk) << path;
  return StorePtr(store);
}

PracticeSessionPtr run_session(const RunScript& script) {
  PracticeSessionPtr session(practice_session_create(script.judge));
  EXPECT_TRUE(session);
  if (script.time_limit_ms) {
    EXPECT_EQ(practice_session_set_time_limit(session.get(), script.time_limit_ms), StatusOk);
  }
  std::uint64_t now = 0;
  bool first = true;
  for (const std::string& text : script.exercises) {
    const std::vector<std::uint32_t> cps = text_code_points(text);
    EXPECT_EQ(practice_session_add_exercise(session.get(), cps.data(),
                                            static_cast<std::uint32_t>(cps.size())),
              StatusOk);
    if (first) {
      for (int i = 0; i < script.typos; ++i) {
        EXPECT_EQ(practice_session_feed_char(session.get(), '#', now++), StatusOk);
        if (script.judge == JudgeFree) {
          EXPECT_EQ(practice_session_backspace(session.get(), now++), StatusOk);
        }
      }
      first = false;
    }
    for (std::uint32_t cp : cps) {
      EXPECT_EQ(practice_session_feed_char(session.get(), cp, now++), StatusOk);
    }
  }
  practice_session_finish(session.get(), script.finish_ms);
  return session;
}

SessionRecordInfo record_info(const char* set_id, std::int64_t unix, const char* practice) {
  SessionRecordInfo info;
  info.started_unix = unix;
  info.set_id = set_id;
  info.set_version_hash = 0x0123456789abcdefULL;
  info.genre = "Genre";
  info.practice = practice;
  info.input_method = "";
  info.platform = "windows-x86";
  info.app_version = "1.2.0";
  return info;
}

std::int64_t save_run(HistoryStore* store, const RunScript& script, const SessionRecordInfo& info) {
  PracticeSessionPtr session = run_session(script);
  std::int64_t id = -1;
  EXPECT_EQ(history_save_session(store, &info, session.get(), &id), StatusOk);
  return id;
}

// ---- fault-injecting file-system layer ----

namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_fault;
long g_countdown = 0;  // 0: disarmed
FaultKind g_kind = FaultWrite;
bool g_fired = false;

struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;  // placed right after this record
};

sqlite3_file* real_of(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->real;
}

int f_close(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int f_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  if (g_kind == FaultRead && g_countdown > 0 && --g_countdown == 0) {
    g_fired = true;
    return SQLITE_IOERR_READ;
  }
  return real_of(f)->pMethods->xRead(real_of(f), b, n, o);
}
int f_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (g_kind == FaultWrite && g_countdown > 0 && --g_countdown == 0) {
    g_fired = true;
    return SQLITE_IOERR_WRITE;
  }
  return real_of(f)->pMethods->xWrite(real_of(f), b, n, o);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 s) {
  return real_of(f)->pMethods->xTruncate(real_of(f), s);
}
int f_sync(sqlite3_file* f, int flags) {
  return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int f_size(sqlite3_file* f, sqlite3_int64* s) {
  return real_of(f)->pMethods->xFileSize(real_of(f), s);
}
int f_lock(sqlite3_file* f, int l) {
  return real_of(f)->pMethods->xLock(real_of(f), l);
}
int f_unlock(sqlite3_file* f, int l) {
  return real_of(f)->pMethods->xUnlock(real_of(f), l);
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

// Version 1 methods only: no shared memory and no memory mapping, so every
// page goes through xWrite.
const sqlite3_io_methods kFaultMethods = {
    1,       f_close,  f_read,     f_write,   f_truncate, f_sync,   f_size,
    f_lock,  f_unlock, f_reserved, f_control, f_sector,   f_device, nullptr,
    nullptr, nullptr,  nullptr,    nullptr,   nullptr,
};

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* ff = reinterpret_cast<FaultFile*>(f);
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  std::memset(ff->real, 0, static_cast<std::size_t>(g_real->szOsFile));
  const int rc = g_real->xOpen(g_real, name, ff->real, flags, out_flags);
  ff->base.pMethods = ff->real->pMethods ? &kFaultMethods : nullptr;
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

void fault_vfs_install() {
  if (g_real) return;
  g_real = sqlite3_vfs_find(nullptr);
  std::memset(&g_fault, 0, sizeof g_fault);
  g_fault.iVersion = 2;
  g_fault.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
  g_fault.mxPathname = g_real->mxPathname;
  g_fault.zName = "tapwise-fault";
  g_fault.xOpen = v_open;
  g_fault.xDelete = v_delete;
  g_fault.xAccess = v_access;
  g_fault.xFullPathname = v_full;
  g_fault.xRandomness = v_random;
  g_fault.xSleep = v_sleep;
  g_fault.xCurrentTime = v_time;
  g_fault.xGetLastError = v_error;
  g_fault.xCurrentTimeInt64 = v_time64;
  sqlite3_vfs_register(&g_fault, 1);
}

void fault_vfs_uninstall() {
  if (!g_real) return;
  sqlite3_vfs_unregister(&g_fault);
  sqlite3_vfs_register(g_real, 1);
  g_real = nullptr;
}

void fault_vfs_arm(long n, FaultKind kind) {
  g_countdown = n;
  g_kind = kind;
  g_fired = false;
}
void fault_vfs_disarm() {
  g_countdown = 0;
}
bool fault_vfs_fired() {
  return g_fired;
}

namespace {
long g_paused = 0;
}  // namespace

void fault_vfs_pause() {
  g_paused = g_countdown;
  g_countdown = 0;
}
void fault_vfs_resume() {
  g_countdown = g_paused;
}

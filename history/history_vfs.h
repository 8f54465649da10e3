// The file layer of every history connection: SQLite's own, with one rule
// on top. A history file and the journal SQLite keeps beside it must be
// plain files of their folder: a symbolic link, a junction or any other
// reparse point is never opened, written, created through or deleted, so
// that a link planted in the data folder cannot make the program change a
// file outside it.
#pragma once

#include "core/status.h"

// The name to open history files with (sqlite3_open_v2's last argument);
// the layer is registered at the first call. Null when it could not be
// registered (SQLite then has no layer to open with either).
const char* history_vfs_name() noexcept;

// The files SQLite may keep beside a database: its rollback journal, and in
// write-ahead mode the log and its shared-memory index.
inline constexpr const char* kHistorySideFiles[] = {"-journal", "-wal", "-shm"};

// StatusLinkRefused when the UTF-8 `path` or one of its side files is a
// link (FileKindLink); else StatusOk (whatever else stands there is for
// SQLite to refuse).
Status history_files_are_own(const char* path) noexcept;

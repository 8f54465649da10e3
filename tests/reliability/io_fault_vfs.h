// A file-system layer for SQLite that fails the n-th write, sync or lock of
// every file it opens and can first copy the database and its journal, as
// they are on disk at that moment, to simulate a power cut there.
#pragma once

#include <string>

enum class IoFault { Write, Sync, Lock };

const char* io_fault_name(IoFault kind) noexcept;

// Registers the layer as SQLite's default (once per process); it passes
// everything through while disarmed.
void io_fault_install();

// Arms the layer: operation number `n` (1 = the next one) of `kind` fails
// with an I/O error; with `sticky`, so does every later one of that kind until
// disarmed (a full disk, a device gone). When `snapshot_dir` is not empty, the
// main database file and its "-journal" are first copied there under the name
// "history.sqlite3".
void io_fault_arm(IoFault kind, long n, const std::string& snapshot_dir, bool sticky = false);
void io_fault_disarm();
// True when the armed failure has happened since the last arm.
bool io_fault_fired();
// True when a snapshot was requested and could not be taken.
bool io_fault_snapshot_failed();

// A file-system layer for SQLite that fails the n-th write, read, sync or lock
// of every file it opens (a write either with an I/O error or as a full disk
// refuses it), and can first copy the database and its journal, as they are on
// disk at that moment, to simulate a power cut there.
#pragma once

#include <string>

// Full fails a write with SQLITE_FULL, as a disk without room does; Write
// fails it with an I/O error.
enum class IoFault { Write, Read, Sync, Lock, Full };

const char* io_fault_name(IoFault kind) noexcept;

// Registers the layer as SQLite's default in place of the platform's own; it
// passes everything through while disarmed. Installing again does nothing.
void io_fault_install();
// Makes the platform's layer the default again (nothing when not installed).
void io_fault_uninstall();

// Arms the layer: operation number `n` (1 = the next one) of `kind` fails
// with an I/O error; n = 0 leaves it disarmed. With `sticky`, every later one
// of that kind fails too until disarmed (a full disk, a device gone). When
// `snapshot_dir` is not empty, the main database file and its "-journal" are
// first copied there under the name "history.sqlite3".
void io_fault_arm(IoFault kind, long n, const std::string& snapshot_dir = "", bool sticky = false);
void io_fault_disarm();
// The database whose power-cut copy a snapshot takes (UTF-8 path), for
// operations that open several: by default ("") the main database opened
// last.
void io_fault_snapshot_of(const std::string& db_path);
// Holds the countdown while a set-up step runs, and lets it go on afterwards.
void io_fault_pause();
void io_fault_resume();
// True when the armed failure has happened since the last arm.
bool io_fault_fired();
// True when a snapshot was requested and could not be taken.
bool io_fault_snapshot_failed();

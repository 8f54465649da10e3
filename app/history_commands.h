// The File menu's commands on the history: backing it up to a file the
// learner chooses, restoring it from a backup, importing another computer's
// history; and the automatic backup of the day when a run has been recorded.
// Each says what it did or why it failed; a failure changes nothing.
#pragma once

struct MainWindow;

// CmdBackUpHistory: a Save As dialog (in the backups folder, a dated name),
// then the backup.
void history_command_back_up(MainWindow& w) noexcept;

// CmdRestoreHistory: an Open dialog in the backups folder, the backup checked
// and staged, a question that says how many sessions it holds against the
// current history, then the restore.
void history_command_restore(MainWindow& w) noexcept;

// CmdImportHistory: an Open dialog, the other history checked and staged, a
// question that says how many of its sessions are new, then the merge.
void history_command_import(MainWindow& w) noexcept;

// After a run was recorded: the backup of the day, when the day has none; a
// failure is said on the status line.
void history_daily_backup(MainWindow& w) noexcept;

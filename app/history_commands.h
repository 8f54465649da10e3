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

// After a run was recorded: the backup of the day begun, when the day has
// none, or a copy the run held taken up again, and copied a step at a time
// (the first at once, the others on TimerBackup), the status line saying so
// while it lasts; a failure is said there too.
void history_daily_backup(MainWindow& w) noexcept;

// TimerBackup: the next step of the day's backup. While a run lasts the
// copy waits as it is, and the run's end takes it up again.
void history_daily_backup_step(MainWindow& w) noexcept;

// Abandons the day's backup under way, nothing of it left, and gives the
// status line back: the history is replaced, the program closes.
void history_daily_backup_abandon(MainWindow& w) noexcept;

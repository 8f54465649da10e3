// The main window's control and command ids and its timers, with their
// periods: every place that creates, sends, checks or dispatches one of them
// uses these names.
#pragma once

#include <windows.h>

// Controls of the main window (a button sends its id as its command) and the
// commands of the menu bar and the accelerators.
enum MainCommand : int {
  IdCategoryList = 100,
  IdModeList = 101,
  IdJudgeList = 102,
  IdStart = 103,
  IdStop = 104,
  IdKeyboardToggle = 105,
  IdReview = 106,
  IdHistory = 107,
  IdWeakSpots = 108,
  IdDiscard = 109,
  IdInputList = 110,
  IdGuideLessonsList = 111,
  IdGuideTargetList = 112,
  IdGuideAccuracy = 113,
  IdGuideFocusList = 114,
  IdGuideNextKey = 115,
  CmdShowHistory = 200,
  CmdShowWeakSpots = 201,
  CmdShowKeyboard = 202,
  CmdJisLayout = 203,
  CmdUsLayout = 204,
  CmdAddExercises = 205,
  CmdOpenMyExercises = 206,
  CmdExit = 207,
  CmdAbout = 208,
  CmdLanguageAuto = 209,
  CmdLanguageJapanese = 210,
  CmdLanguageEnglish = 211,
  CmdErrorSound = 212,
  CmdStartPractice = 213,
  CmdStopPractice = 214,
  CmdBackUpHistory = 215,
  CmdRestoreHistory = 216,
  CmdImportHistory = 217,
  CmdLargerText = 230,
  CmdSmallerText = 231,
  CmdNormalText = 232,
  CmdColorsSystem = 233,
  CmdColorsLight = 234,
  CmdColorsDark = 235,
  CmdGettingStarted = 218,
};

// Timers of the main window.
enum MainTimer : UINT_PTR {
  TimerPractice = 1,  // the practice tick, while a run lasts
  TimerKeyboard = 2,  // a step of the keyboard's slide, while it moves
  TimerProtect = 3,   // ends the protected moment after a run the time limit ended
  TimerPending = 4,   // retries saving the runs that wait, while any do
  TimerSummary = 5,   // summarises sessions an older version recorded, a step at a time
  TimerBackup = 6,    // copies the day's backup, a step at a time
};

inline constexpr UINT kPracticeTickMs = 100;
inline constexpr UINT kKeyboardStepMs = 10;
inline constexpr UINT kProtectMs = 1000;
inline constexpr UINT kPendingRetryMs = 500;
// While pending files are imported, a step at a time (kPendingImportStepRows).
inline constexpr UINT kPendingImportStepMs = 10;
// Each summary step is a few milliseconds at most (HISTORY_SUMMARY_STEP_EVENTS),
// and a timer message comes only when nothing else waits.
inline constexpr UINT kSummaryStepMs = 20;
// Each backup step is a few milliseconds (HISTORY_BACKUP_STEP_PAGES).
inline constexpr UINT kBackupStepMs = 20;

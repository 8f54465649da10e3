// The bilingual message catalog: every text the learner sees, in Japanese and
// English, looked up by id in the process-wide display language.
#pragma once

#include <cstdarg>
#include <string>

#include "core/status.h"

#if defined(__GNUC__) && !defined(__clang__)
#define TAPWISE_PRINTF_FORMAT(format_index, first_arg) \
  __attribute__((format(gnu_printf, format_index, first_arg)))
#elif defined(__clang__)
#define TAPWISE_PRINTF_FORMAT(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#else
#define TAPWISE_PRINTF_FORMAT(format_index, first_arg)
#endif

// The language of the whole user interface, settled once at start-up.
enum DisplayLanguage : int {
  LanguageJapanese = 0,
  LanguageEnglish = 1,
};

// The catalog's ids, one name for each text. The numbers are the catalog's
// public contract: an id keeps its number and its texts for ever.
enum MessageId : int {
  MsgNone = -1,  // not an id: no message

  // The texts of Status 0-8 (status_text).
  MsgStatusOk = 0,
  MsgStatusInvalidArgument = 1,
  MsgStatusOutOfMemory = 2,
  MsgStatusReadFailed = 3,
  MsgStatusNoData = 4,
  MsgStatusInvalidState = 5,
  MsgStatusDatabaseError = 6,
  MsgStatusDatabaseTooNew = 7,
  MsgStatusUnknown = 8,

  // The About box's caption.
  MsgAboutTitle = 9,

  // Menu texts that no window shows; they keep their ids.
  MsgHideApp = 10,
  MsgQuitApp = 11,
  MsgEdit = 12,
  MsgCopy = 13,
  MsgSelectAll = 14,
  MsgPractice = 15,
  MsgShowHistory = 16,
  MsgShowWeakSpots = 17,
  MsgShowKeyboard = 18,
  MsgJisLayout = 19,
  MsgUsLayout = 20,
  MsgAddExercises = 21,
  MsgOpenMyExercisesFolder = 22,
  MsgAuthorLine = 23,

  // The history notice at start-up.
  MsgNoDataFolder = 24,
  MsgHistoryOpenFailed = 25,

  // The result of a run: the goal line, the record line and the comparison.
  MsgGoalTooShort = 26,
  MsgGoalLead = 27,
  MsgGoalSpeedAchieved = 28,
  MsgGoalSpeedToGo = 29,
  MsgGoalAccuracyAchieved = 30,
  MsgGoalAccuracyToGo = 31,
  MsgNothingTyped = 32,
  MsgRecordSaveFailed = 33,
  MsgRecordSavedTooShort = 34,
  MsgNewPersonalBest = 35,
  MsgFirstRecord = 36,
  MsgPersonalBest = 37,
  MsgLastTime = 38,

  // The main window: the choosers, the buttons and the keyboard switch.
  MsgCustomCategory = 39,
  MsgNoCategories = 40,
  MsgCategory = 41,
  MsgMode = 42,
  MsgModeFree = 43,
  MsgModeOneMinuteTest = 44,
  MsgModeWeakSpots = 45,
  MsgJudge = 46,
  MsgJudgeStrict = 47,
  MsgJudgeFree = 48,
  MsgStart = 49,
  MsgStop = 50,
  MsgPressStart = 51,
  MsgReviewButtonPlain = 52,
  MsgHistoryButtonPlain = 53,
  MsgWeakButtonPlain = 54,
  MsgNoExerciseFilesInApp = 55,
  MsgKeyboardToggleHide = 56,
  MsgKeyboardToggleShow = 57,

  // The practice screen: hints, the keyboard's notes, the status line and the result.
  MsgSpace = 58,
  MsgWeakNoData = 59,
  MsgWeakChars = 60,
  MsgLoadFailed = 61,
  MsgPrevious = 62,
  MsgJapaneseNoKey = 63,
  MsgErrorStands = 64,
  MsgFingerColours = 65,
  MsgKeysHadErrors = 66,
  MsgKeysNoErrors = 67,
  MsgTimerWaits = 68,
  MsgTimerPaused = 69,
  MsgTimeLeft = 70,
  MsgTimeElapsed = 71,
  MsgStatusLine = 72,
  MsgMeasuring = 73,
  MsgSpeedValue = 74,
  MsgResultSummary = 75,
  MsgFinished = 76,

  // The display language.
  MsgLanguage = 77,
  MsgLanguageAuto = 78,
  MsgLanguageJapanese = 79,
  MsgLanguageEnglish = 80,
  MsgLanguageNextStart = 81,
  MsgOk = 82,

  // The keyboard model: finger names (in Finger's order), Shift keys, the next-key hint.
  MsgFingerLeftPinky = 83,
  MsgFingerLeftRing = 84,
  MsgFingerLeftMiddle = 85,
  MsgFingerLeftIndex = 86,
  MsgFingerThumb = 87,
  MsgFingerRightIndex = 88,
  MsgFingerRightMiddle = 89,
  MsgFingerRightRing = 90,
  MsgFingerRightPinky = 91,
  MsgLeftShift = 92,
  MsgRightShift = 93,
  MsgNextKeyWithShift = 94,
  MsgNextKey = 95,

  // The heat map's legend.
  MsgWeakLevelStrong = 96,
  MsgWeakLevelNeedsPractice = 97,
  MsgWeakLevelWeak = 98,
  MsgWeakLevelNotEnoughData = 99,

  // The Practice History window, its chart and the export.
  MsgHistoryTitle = 100,
  MsgHistoryFilter = 101,
  MsgPeriodLabel = 102,
  MsgPeriodEachSession = 103,
  MsgPeriodDaily = 104,
  MsgPeriodWeekly = 105,
  MsgPeriodMonthly = 106,
  MsgGoalSpeedLabel = 107,
  MsgAccuracy = 108,
  MsgGoalSet = 109,
  MsgColumnDate = 110,
  MsgColumnSpeed = 111,
  MsgColumnTime = 112,
  MsgColumnDone = 113,
  MsgColumnErrors = 114,
  MsgExportCsv = 115,
  MsgExportJson = 116,
  MsgHistoryAllRecords = 117,
  MsgHistoryFilterItem = 118,
  MsgTestMinutes = 119,
  MsgTestSeconds = 120,
  MsgDurationHoursMinutes = 121,
  MsgDurationMinutes = 122,
  MsgDurationSeconds = 123,
  MsgElapsedSeconds = 124,
  MsgHistoryNotOpen = 125,
  MsgHistoryTotals = 126,
  MsgTotalsOfFilter = 127,
  MsgTotalsOfAll = 128,
  MsgChartChooseFilter = 129,
  MsgChartNoRecords = 130,
  MsgGoalInvalid = 131,
  MsgGoalSaved = 132,
  MsgGoalSaveFailed = 133,
  MsgExported = 134,
  MsgExportFailed = 135,
  MsgCsvFileFilter = 136,
  MsgJsonFileFilter = 137,
  MsgTextFileFilter = 138,
  MsgChartLegend = 139,
  MsgChartGoal = 140,
  MsgChartSpeedAxis = 141,

  // The CSV header holds a literal "(%)": write it as it is, never use it as a
  // format.
  MsgCsvHeader = 142,

  // The Weak Spots window.
  MsgFullWidthSpace = 143,
  MsgWeakTitle = 144,
  MsgWeakAllCategories = 145,
  MsgWeakLast14Days = 146,
  MsgWeakLast30Days = 147,
  MsgWeakAllTime = 148,
  MsgWeakCharsHeading = 149,
  MsgWeakExercisesHeading = 150,
  MsgWeakColumnChar = 151,
  MsgWeakColumnRate = 152,
  MsgWeakColumnTries = 153,
  MsgWeakColumnTypedAs = 154,
  MsgWeakColumnPrevious = 155,
  MsgColumnExercise = 156,
  MsgColumnSeen = 157,
  MsgColumnNote = 158,
  MsgWeakNoteWithoutSpeed = 159,
  MsgWeakKeyboard = 160,
  MsgWeakHeatMapTitle = 161,
  MsgWeakNotOpen = 162,
  MsgWeakFailed = 163,

  // The error patterns, in the analysis's order.
  MsgPatternCase = 164,
  MsgPatternWidth = 165,
  MsgPatternSkipped = 166,
  MsgPatternExtra = 167,
  MsgPatternOther = 168,
  MsgWeakSessionsTries = 169,
  MsgWeakErrorRate = 170,
  MsgWeakPreviousPeriod = 171,
  MsgTrendImproving = 172,
  MsgTrendIncreasing = 173,
  MsgTrendSteady = 174,
  MsgWeakPatternsHeading = 175,
  MsgWeakPatternLine = 176,
  MsgWeakNoRecords = 177,
  MsgWeakLow = 178,
  MsgWeakTypedAsCell = 179,
  MsgWeakPreviousCell = 180,
  MsgCompareBetter = 181,
  MsgCompareWorse = 182,
  MsgCompareSame = 183,

  // The Add Exercises window and the import.
  MsgAddTitle = 184,
  MsgAddNameLabel = 185,
  MsgAddTextLabel = 186,
  MsgAddNoteHint = 187,
  MsgAddButton = 188,
  MsgAddHelpBareLineFeeds = 189,
  MsgAddHelp = 190,
  MsgImportButton = 191,
  MsgImportTitle = 192,
  MsgOpenExercisesFolder = 193,
  MsgNewCategory = 194,
  MsgAddNoFolder = 195,
  MsgAddNeedName = 196,
  MsgAddNeedText = 197,
  MsgAddTextHasTab = 198,
  MsgAddDuplicate = 199,
  MsgAddFailed = 200,
  MsgAdded = 201,
  MsgImportReadFailed = 202,
  MsgImportTooLarge = 203,
  MsgImportUnknownEncoding = 204,
  MsgImportCategoryExists = 205,
  MsgImportOnlyNew = 206,
  MsgImportAskOnlyNew = 207,
  MsgImportAdd = 208,
  MsgCancel = 209,
  MsgImportedWithSkipped = 210,
  MsgImported = 211,
  MsgImportNothingNew = 212,
  MsgImportEmpty = 213,
  MsgImportFailed = 214,

  // Session review, the missing exercises, the About box.
  MsgReviewTitle = 215,
  MsgNoExercises = 216,
  MsgAboutText = 217,

  // The menu bar, with access keys and accelerators.
  MsgMenuFile = 218,
  MsgMenuExit = 219,
  MsgMenuPractice = 220,
  MsgMenuShowHistory = 221,
  MsgMenuShowWeakSpots = 222,
  MsgMenuShowKeyboard = 223,
  MsgMenuJisLayout = 224,
  MsgMenuUsLayout = 225,
  MsgMenuAddExercises = 226,
  MsgMenuOpenExercisesFolder = 227,
  MsgMenuLanguage = 228,
  MsgMenuHelp = 229,
  MsgMenuAbout = 230,

  // The texts of Status 9-13 (status_text).
  MsgStatusBusy = 231,
  MsgStatusWriteFailed = 232,
  MsgStatusDiskFull = 233,
  MsgStatusTooLarge = 234,
  MsgStatusCancelled = 235,

  // The export's progress window.
  MsgExportProgressTitle = 236,
  MsgExportProgress = 237,
  MsgExportCancelled = 238,

  // An exercise file's lines above kExerciseMaxCodePoints (ExerciseSet::long_lines).
  MsgLongLinesLeftOut = 239,

  // The practice screen: access keys, the Practice menu, live figures, the
  // result and deleting a record.
  MsgCategoryLabel = 240,
  MsgModeLabel = 241,
  MsgJudgeLabel = 242,
  MsgStartButton = 243,
  MsgStopButton = 244,
  MsgReviewButton = 245,
  MsgHistoryButton = 246,
  MsgWeakButton = 247,
  MsgMenuStart = 248,
  MsgMenuStop = 249,
  MsgMenuErrorSound = 250,
  MsgStatusLive = 251,
  MsgSpeedWithWords = 252,
  MsgPaused = 253,
  MsgIdleHeld = 254,
  MsgResultHeadline = 255,
  MsgResultCounters = 256,
  MsgDiscardButton = 257,
  MsgRunDiscarded = 258,
  MsgDeleteFailed = 259,
  MsgDeleteSessionButton = 260,
  MsgDeleteSessionConfirm = 261,
  MsgSessionDeleted = 262,

  // Input methods, the weak-spots notice with its targets, the course.
  MsgInputLabel = 263,
  MsgInputSystem = 264,
  MsgInputRomaji = 265,
  MsgInputKana = 266,
  MsgNoTypeable = 267,
  MsgSpeedWithKeys = 268,
  MsgWeakTargets = 269,
  MsgWeakPartChars = 270,
  MsgWeakPartSlow = 271,
  MsgWeakPartPairs = 272,
  MsgWeakPartJoin = 273,
  MsgPassedLabel = 274,
  MsgCoursePassed = 275,
  MsgCoursePassedLast = 276,
  MsgCourseMark = 277,

  // The tool windows: a filter item with its input method, the Weak Spots
  // window's input choice, heat-map switch, speed column and note, and the Add
  // Exercises window's reading field and help.
  MsgHistoryFilterWithInput = 278,
  MsgWeakAllInput = 279,
  MsgWeakByErrorRate = 280,
  MsgWeakBySpeed = 281,
  MsgWeakSpeedByKey = 282,
  MsgWeakSpeedColumn = 283,
  MsgWeakSpeedCell = 284,
  MsgWeakNoSpeed = 285,
  MsgWeakNote = 286,
  MsgAddReadingLabel = 287,
  MsgAddReadingHint = 288,
  MsgAddHelpWithReading = 289,

  // Runs that could not be saved yet: kept, retried, put in a file at close or
  // at the end of the Windows session, and imported at the next start.
  MsgRecordKept = 290,
  MsgPendingWaiting = 291,
  MsgPendingWaitingToClose = 292,
  MsgPendingSaved = 293,
  MsgHistoryWaiting = 294,
  MsgHistoryWaitingStatus = 295,
  MsgHistoryOpenedLate = 296,
  MsgCloseWithPending = 297,
  MsgPendingFileFailed = 298,
  MsgPendingImported = 299,
  MsgPendingImportFailed = 300,

  // Guided training: the mode, its lessons and settings, the key-set row's
  // line and the notices around a lesson.
  MsgModeGuided,
  MsgGuideLessonsLabel,
  MsgGuideEnglish,
  MsgGuideRomaji,
  MsgGuideKana,
  MsgGuideGenreEnglish,
  MsgGuideGenreJapanese,
  MsgGuideTargetLabel,
  MsgGuideSpeedWpm,
  MsgGuideSpeedKeys,
  MsgGuideAccuracyOption,
  MsgGuideFocusLabel,
  MsgGuideFocusAuto,
  MsgGuideNextKey,
  MsgGuideNoSpeed,
  MsgGuideFocusSpeed,
  MsgGuideFocusPicked,
  MsgGuideProgress,
  MsgGuideAllIncluded,
  MsgGuideConfusions,
  MsgGuideTransitions,
  MsgGuidePartJoin,
  MsgGuideLessonNotice,
  MsgGuidePseudoNotice,
  MsgGuideFocusChange,
  MsgGuideNewKey,
  MsgGuidePrepareFailed,
  MsgGuideNoHistory,

  // New ids are appended here, after the last one (their number may stay
  // implicit), each with its entry appended at the end of the table in
  // messages_table.cpp: additions from two branches then merge as two
  // appended runs, and an entry out of order fails to compile.

  // The hint line: a key of kana input named with its caption, and why a
  // learner is stuck at one place (core/stuck_hint.h).
  MsgKanaKeyName,
  MsgKanaKeyNameShift,
  MsgKeySequenceJoin,
  MsgStuckDoubleN,
  MsgStuckFinalN,
  MsgStuckSmallTsu,
  MsgStuckSpace,
  MsgStuckSpelling,

  // Counted nouns and the texts that take them (message_count.h): the English
  // form for one, then for any other count.
  MsgCountSession,
  MsgCountSessions,
  MsgCountTry,
  MsgCountTries,
  MsgCountError,
  MsgCountErrors,
  MsgCountExercise,
  MsgCountExercises,
  MsgCountLine,
  MsgCountLines,
  MsgHistoryTotalsCounted,
  MsgWeakSessionsTriesCounted,
  MsgWeakErrorRateCounted,
  MsgAddedCounted,
  MsgImportedWithSkippedCounted,
  MsgImportedCounted,
  MsgImportNothingNewOne,
  MsgReviewTitleCounted,
  MsgLongLinesLeftOutCounted,
  MsgDurationSecondsTenths,

  // A session named in full where it is asked about (deleting it): the start
  // to the second, the category, the mode, the speed and the length.
  MsgSessionDescription,

  // Guided training, later additions.
  MsgGuidePressStart,

  // The text of StatusLinkRefused (status_text).
  MsgStatusLinkRefused,

  // The pictures: the run graph, a key's history, the calendar, the charts
  // of the History window and their text alternatives.
  MsgPictureAsTable,
  MsgPictureFewPoints,
  MsgUnitCharsPerMinute,
  MsgUnitKeysPerMinute,
  MsgPictureNoValue,
  MsgRunGraphTitle,
  MsgRunGraphPerWindow,
  MsgRunGraphPerExercise,
  MsgRunGraphAverage,
  MsgRunGraphErrors,
  MsgRunGraphSeconds,
  MsgRunGraphSummary,
  MsgRunGraphSummaryNoAverage,
  MsgRunGraphTableHeader,
  MsgRunGraphTableRow,
  MsgRunGraphNothing,
  MsgKeyHistoryTitle,
  MsgKeyHistoryButton,
  MsgKeyHistoryHeading,
  MsgKeyHistoryDaily,
  MsgKeyHistoryWeekly,
  MsgKeyHistorySpeed,
  MsgKeyHistoryErrorRate,
  MsgKeyHistoryThisKey,
  MsgKeyHistoryMedian,
  MsgKeyHistoryTypedAs,
  MsgKeyHistoryChoose,
  MsgKeyHistoryNoData,
  MsgKeyHistoryDay,
  MsgKeyHistoryWeek,
  MsgKeyHistorySummary,
  MsgKeyHistoryTableHeader,
  MsgKeyHistoryTableTypedAs,
  MsgKeyHistoryPerMinute,
  MsgHistoryShowProgress,
  MsgHistoryShowCalendar,
  MsgHistoryAllRecordsChart,
  MsgChartMoreFilters,
  MsgChartSummary,
  MsgChartTableHeader,
  MsgChartFiltersSummary,
  MsgChartFilterTableHeader,
  MsgCalendarHeader,
  MsgCalendarNotYetToday,
  MsgCalendarMonths,
  MsgCalendarWeekdays,
  MsgCalendarLess,
  MsgCalendarMore,
  MsgCalendarDate,
  MsgCalendarDayLine,
  MsgCalendarDayNone,
  MsgCalendarSummary,
  MsgCalendarTableHeader,
  MsgHistoryDayChosen,
  MsgCountPoint,
  MsgCountPoints,
  MsgCountDay,
  MsgCountDays,
  MsgCountFilter,
  MsgCountFilters,
  MsgChartFilterName,
  MsgChartFilterNameWithInput,

  // The import of pending files a step at a time; the history that waits for
  // another cause than another program (a full disk, a link); the limit of
  // keep-errors judging (its number is kFreeErrorsStanding).
  MsgPendingImporting,
  MsgHistoryWaitingFor,
  MsgHistoryWaitingForStatus,
  MsgKeepErrorsLimit,

  // Backups of the history, restoring one, and importing the history of
  // another computer (File menu); the daily backup; the portable mode.
  MsgMenuBackUpHistory,
  MsgMenuRestoreHistory,
  MsgMenuImportHistory,
  MsgHistoryFileFilter,
  MsgBackedUp,
  MsgBackupFailed,
  MsgRestoreTitle,
  MsgRestoreQuestion,
  MsgRestored,
  MsgRestoreFailed,
  MsgImportHistoryTitle,
  MsgImportHistoryQuestion,
  MsgImportHistoryNothing,
  MsgImportHistoryDone,
  MsgImportHistoryFailed,
  MsgNotAHistoryFile,
  MsgNoHistoryForCommand,
  MsgDailyBackupFailed,
  MsgAboutPortable,
  // A timed test whose learner has stopped typing: how to go on or end it,
  // and the end it comes to by itself (kTimedIdleEndMs).
  MsgTimedIdle,
  MsgTimedIdleEnded,

  // The result's error rates by finger, beside the keyboard: one finger's
  // text and the fingers' short names (Finger 0 to 8).
  MsgFingerRate,
  MsgFingerShortLeftPinky,
  MsgFingerShortLeftRing,
  MsgFingerShortLeftMiddle,
  MsgFingerShortLeftIndex,
  MsgFingerShortThumb,
  MsgFingerShortRightIndex,
  MsgFingerShortRightMiddle,
  MsgFingerShortRightRing,
  MsgFingerShortRightPinky,

  // The replay of a run in the session review: its heading, the line of what
  // was typed instead at each wrong place, one place's part and their
  // separator; and the idle panel's pointer to it after a run with errors.
  MsgReplayHeading,
  MsgReplayTypedInstead,
  MsgReplayMiss,
  MsgReplayMissJoin,
  MsgPressStartWithReplay,

  // The View menu (text size, colours) and the names screen readers give
  // the practice widgets.
  MsgMenuView,
  MsgMenuLargerText,
  MsgMenuSmallerText,
  MsgMenuNormalText,
  MsgMenuColors,
  MsgMenuColorsSystem,
  MsgMenuColorsLight,
  MsgMenuColorsDark,
  MsgAccessExercise,
  MsgAccessTyping,
  MsgAccessKeyboard,
  MsgAccessPrevious,
  MsgAccessResult,
  // The first-start guide in the idle exercise panel (first_start.h): its
  // heading, the course, the home position, the modes and typos (with their
  // names), and the line that starts category 1.
  MsgFirstStartHeading,
  MsgFirstStartCourse,
  MsgFirstStartHome,
  MsgFirstStartModes,
  MsgFirstStartGo,

  // The Getting Started window: the Help menu's item, its caption, its
  // sections (a heading and a text each) and its Close button.
  MsgMenuGettingStarted,
  MsgGettingStartedTitle,
  MsgGettingStartedWhereHeading,
  MsgGettingStartedWhere,
  MsgGettingStartedHomeHeading,
  MsgGettingStartedHome,
  MsgGettingStartedModesHeading,
  MsgGettingStartedModes,
  MsgGettingStartedTyposHeading,
  MsgGettingStartedTypos,
  MsgGettingStartedJapaneseHeading,
  MsgGettingStartedJapanese,
  MsgGettingStartedClose,

  // The category list: each course category numbered, passed or next; the
  // chosen one's pass mark on the idle status line.
  MsgCourseItem,
  MsgCourseItemNext,
  MsgCoursePassMark,

  // The first time a Japanese category is chosen: how the learner types, a
  // line on each way (the answer becomes the Input setting).
  MsgInputQuestionTitle,
  MsgInputQuestion,
  MsgInputQuestionRomaji,
  MsgInputQuestionKana,
  MsgInputQuestionSystem,

  // A backup aimed at the history file itself (or its journal); the notice
  // of a guided lesson with one made-up word (MsgGuidePseudoNotice for more).
  MsgBackupIsTheHistory,
  MsgGuidePseudoNoticeOne,
  // Labels and buttons of the tool windows with their access keys: History,
  // Weak Spots, Add Exercises.
  MsgHistoryFilterKey,
  MsgPeriodKey,
  MsgGoalSpeedKey,
  MsgGoalAccuracyKey,
  MsgGoalSetKey,
  MsgExportCsvKey,
  MsgExportJsonKey,
  MsgCategoryKey,
  MsgWeakCharsHeadingKey,
  MsgWeakExercisesHeadingKey,
  MsgAddNameKey,
  MsgAddTextKey,
  MsgAddNoteKey,
  MsgAddReadingKey,
  MsgAddButtonKey,
  MsgImportButtonKey,
  MsgOpenExercisesFolderKey,

  // The buttons of the program's own message boxes (ui_message_box), in the
  // display language.
  MsgButtonYes,
  MsgButtonNo,
  // The status line while the day's backup is copied, a step at a time.
  MsgDailyBackupProgress,
  MsgCount  // not an id: one past the last
};
inline constexpr int kMessageCount = MsgCount;

#include "messages/message_arguments.h"  // needs MessageId

// The text of `id` in the current display language; "" for an id outside the
// catalog. Never null; the text is constant and must not be freed.
const char* message_text(MessageId id) noexcept;

// The text of `id` in `language`; "" when either is out of range.
const char* message_text_in(DisplayLanguage language, MessageId id) noexcept;

// The catalog text of a Status: MsgStatusOk to MsgStatusDatabaseTooNew for
// codes 0-7, MsgStatusBusy to MsgStatusCancelled for codes 9-13,
// MsgStatusLinkRefused for 14,
// MsgStatusUnknown ("Unknown error") for any other value, in the current
// display language (or in `language`).
const char* status_text(Status status) noexcept;
const char* status_text_in(DisplayLanguage language, Status status) noexcept;

// The current display language: LanguageJapanese until start-up settles it.
DisplayLanguage display_language() noexcept;

// Stores `value` when it is LanguageJapanese or LanguageEnglish; any other
// value is ignored.
void set_display_language(DisplayLanguage value) noexcept;

// Formats a printf format into a new UTF-8 string. Returns "" when `format` is
// null, the arguments do not fit it (an encoding error) or memory runs out, so
// window code can use it without guarding against exceptions.
std::string text_format(const char* format, ...) noexcept TAPWISE_PRINTF_FORMAT(1, 2);
std::string text_vformat(const char* format, va_list args) noexcept TAPWISE_PRINTF_FORMAT(1, 0);

// Formats a catalog text as text_format does; the format is not a literal, so
// the compiler checks nothing here. message_format, message_format_in and
// message_format_chosen are the way to it: they check the arguments.
std::string message_format_text(const char* text, ...) noexcept;

// Formats catalog text `id` (current display language, or `language`) with the
// arguments its placeholders name; "" as for text_format or for an unknown id.
// The id is a constant whose texts must take exactly the kinds of arguments
// passed (message_arguments.h): a %s given a number, a %u given a string, a
// std::string or an argument too many or too few does not compile. Templates,
// so that the variadic list starts after a plain format pointer (va_start on
// an enum parameter would be undefined).
template <class... Args>
std::string message_format(MessageFormatId<std::type_identity_t<Args>...> id,
                           Args... args) noexcept {
  return message_format_text(message_text(id.id()), args...);
}
template <class... Args>
std::string message_format_in(DisplayLanguage language,
                              MessageFormatId<std::type_identity_t<Args>...> id,
                              Args... args) noexcept {
  return message_format_text(message_text_in(language, id.id()), args...);
}

// One of two constant ids, `first` or `second` as `take_first` says, both
// checked as message_format checks its id.
template <class... Args>
std::string message_format_either(bool take_first,
                                  MessageFormatId<std::type_identity_t<Args>...> first,
                                  MessageFormatId<std::type_identity_t<Args>...> second,
                                  Args... args) noexcept {
  return message_format_text(message_text(take_first ? first.id() : second.id()), args...);
}

// The same for an id chosen while the program runs (from a table, or a
// count's form): the arguments are checked when the call runs, and "" comes
// back when they do not fit the text.
template <class... Args>
std::string message_format_chosen(MessageId id, Args... args) noexcept {
  if (!message_arguments_fit(id, MessageArguments<Args...>::kinds)) return {};
  return message_format_text(message_text(id), args...);
}

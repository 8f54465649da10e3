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

// Index into the catalog: 0 to kMessageCount - 1. Plain numbers, because the
// ids are the catalog's public contract and most have no role beyond their text.
using MessageId = int;
inline constexpr MessageId kMessageCount = 301;

// Ids with a fixed role.
inline constexpr MessageId kMessageStatusFirst = 0;  // 0-8: texts of Status 0-8
inline constexpr MessageId kMessageUnknownError = 8;
inline constexpr MessageId kMessageStatusLaterFirst = 231;  // 231-235: texts of Status 9-13
inline constexpr MessageId kMessageLanguageNextStart = 81;  // "applies from the next start"
inline constexpr MessageId kMessageFingerFirst = 83;        // 83-91: fingers 0-8
inline constexpr MessageId kMessageLeftShift = 92;
inline constexpr MessageId kMessageRightShift = 93;
// The CSV header holds a literal "(%)": write it as it is, never use it as a
// format.
inline constexpr MessageId kMessageCsvHeader = 142;
inline constexpr MessageId kMessageAddHelp = 190;  // help text of the Add Exercises window
inline constexpr MessageId kMessageExportProgressTitle = 236;  // export progress caption
inline constexpr MessageId kMessageExportProgress = 237;       // "%u of %u" sessions written
inline constexpr MessageId kMessageExportCancelled = 238;      // status line after a cancel
// "%u lines left out, longer than %u characters": an exercise file's lines
// above kExerciseMaxCodePoints (ExerciseSet::long_lines).
inline constexpr MessageId kMessageLongLinesLeftOut = 239;
// The practice screen: access keys, the Practice menu, live figures, the
// result and deleting a record.
inline constexpr MessageId kMessageCategoryLabel = 240;
inline constexpr MessageId kMessageModeLabel = 241;
inline constexpr MessageId kMessageJudgeLabel = 242;
inline constexpr MessageId kMessageStartButton = 243;
inline constexpr MessageId kMessageStopButton = 244;
inline constexpr MessageId kMessageReviewButton = 245;
inline constexpr MessageId kMessageHistoryButton = 246;
inline constexpr MessageId kMessageWeakButton = 247;
inline constexpr MessageId kMessageMenuStart = 248;
inline constexpr MessageId kMessageMenuStop = 249;
inline constexpr MessageId kMessageMenuErrorSound = 250;
inline constexpr MessageId kMessageStatusLive = 251;
inline constexpr MessageId kMessageSpeedWithWords = 252;
inline constexpr MessageId kMessagePaused = 253;
inline constexpr MessageId kMessageIdleHeld = 254;
inline constexpr MessageId kMessageResultHeadline = 255;
inline constexpr MessageId kMessageResultCounters = 256;
inline constexpr MessageId kMessageDiscardButton = 257;
inline constexpr MessageId kMessageRunDiscarded = 258;
inline constexpr MessageId kMessageDeleteFailed = 259;
inline constexpr MessageId kMessageDeleteSessionButton = 260;
inline constexpr MessageId kMessageDeleteSessionConfirm = 261;
inline constexpr MessageId kMessageSessionDeleted = 262;
// Input methods, the weak-spots notice with its targets, the course.
inline constexpr MessageId kMessageInputLabel = 263;
inline constexpr MessageId kMessageInputSystem = 264;
inline constexpr MessageId kMessageInputRomaji = 265;
inline constexpr MessageId kMessageInputKana = 266;
inline constexpr MessageId kMessageNoTypeable = 267;
inline constexpr MessageId kMessageSpeedWithKeys = 268;
inline constexpr MessageId kMessageWeakTargets = 269;
inline constexpr MessageId kMessageWeakPartChars = 270;
inline constexpr MessageId kMessageWeakPartSlow = 271;
inline constexpr MessageId kMessageWeakPartPairs = 272;
inline constexpr MessageId kMessageWeakPartJoin = 273;
inline constexpr MessageId kMessagePassedLabel = 274;
inline constexpr MessageId kMessageCoursePassed = 275;
inline constexpr MessageId kMessageCoursePassedLast = 276;
inline constexpr MessageId kMessageCourseMark = 277;
// The tool windows: a filter item with its input method, the Weak Spots
// window's input choice, heat-map switch, speed column and note, and the Add
// Exercises window's reading field and help.
inline constexpr MessageId kMessageHistoryFilterWithInput = 278;
inline constexpr MessageId kMessageWeakAllInput = 279;
inline constexpr MessageId kMessageWeakByErrorRate = 280;
inline constexpr MessageId kMessageWeakBySpeed = 281;
inline constexpr MessageId kMessageWeakSpeedByKey = 282;
inline constexpr MessageId kMessageWeakSpeedColumn = 283;
inline constexpr MessageId kMessageWeakSpeedCell = 284;
inline constexpr MessageId kMessageWeakNoSpeed = 285;
inline constexpr MessageId kMessageWeakNote = 286;
inline constexpr MessageId kMessageAddReadingLabel = 287;
inline constexpr MessageId kMessageAddReadingHint = 288;
inline constexpr MessageId kMessageAddHelpWithReading = 289;
// Runs that could not be saved yet: kept, retried, put in a file at close or
// at the end of the Windows session, and imported at the next start.
inline constexpr MessageId kMessageRecordKept = 290;
inline constexpr MessageId kMessagePendingWaiting = 291;
inline constexpr MessageId kMessagePendingWaitingToClose = 292;
inline constexpr MessageId kMessagePendingSaved = 293;
inline constexpr MessageId kMessageHistoryWaiting = 294;
inline constexpr MessageId kMessageHistoryWaitingStatus = 295;
inline constexpr MessageId kMessageHistoryOpenedLate = 296;
inline constexpr MessageId kMessageCloseWithPending = 297;
inline constexpr MessageId kMessagePendingFileFailed = 298;
inline constexpr MessageId kMessagePendingImported = 299;
inline constexpr MessageId kMessagePendingImportFailed = 300;

// The text of `id` in the current display language; "" for an id outside the
// catalog. Never null; the text is constant and must not be freed.
const char* message_text(MessageId id) noexcept;

// The text of `id` in `language`; "" when either is out of range.
const char* message_text_in(DisplayLanguage language, MessageId id) noexcept;

// The catalog text of a Status: message n for codes 0-7, messages 231-235 for
// codes 9-13, message 8 ("Unknown error") for any other value, in the current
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

// Formats catalog text `id` (current display language, or `language`) with the
// arguments its placeholders name; "" as for text_format or for an unknown id.
std::string message_format(MessageId id, ...) noexcept;
std::string message_format_in(DisplayLanguage language, MessageId id, ...) noexcept;

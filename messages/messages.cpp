// Catalog lookups in the display language, and printf-style formatting of
// catalog texts into UTF-8 strings.
#include "messages/messages.h"

#include <cstdio>
#include <iterator>
#include <new>

#include "messages/messages_internal.h"

namespace {

// Written only while start-up settles the language; read-only afterwards.
DisplayLanguage g_display_language = LanguageJapanese;

}  // namespace

const char* message_text(MessageId id) noexcept {
  // The language is read at each call, so a pointer fetched before set_display_language still
  // shows the earlier language's text.
  return message_catalog_text(g_display_language, id);
}

const char* message_text_in(DisplayLanguage language, MessageId id) noexcept {
  return message_catalog_text(language, id);
}

// The text of each Status, in the order of the codes.
constexpr MessageId kStatusMessages[] = {
    MsgStatusOk,
    MsgStatusInvalidArgument,
    MsgStatusOutOfMemory,
    MsgStatusReadFailed,
    MsgStatusNoData,
    MsgStatusInvalidState,
    MsgStatusDatabaseError,
    MsgStatusDatabaseTooNew,
    MsgStatusUnknown,
    MsgStatusBusy,
    MsgStatusWriteFailed,
    MsgStatusDiskFull,
    MsgStatusTooLarge,
    MsgStatusCancelled,
    MsgStatusLinkRefused,
};
// This compares sizes only: two entries in the wrong order still compile and swap their texts.
static_assert(std::size(kStatusMessages) == kStatusCount, "every Status needs its text");

const char* status_text_in(DisplayLanguage language, Status status) noexcept {
  const int code = static_cast<int>(status);
  // The range test comes before the indexing, so a negative code or one past the table gives
  // MsgStatusUnknown.
  const MessageId id = code >= 0 && code < kStatusCount ? kStatusMessages[code] : MsgStatusUnknown;
  return message_text_in(language, id);
}

const char* status_text(Status status) noexcept {
  return status_text_in(g_display_language, status);
}

DisplayLanguage display_language() noexcept {
  return g_display_language;
}

void set_display_language(DisplayLanguage value) noexcept {
  if (value == LanguageJapanese || value == LanguageEnglish) g_display_language = value;
}

std::string text_vformat(const char* format, va_list args) noexcept {
  if (!format) return {};
  va_list probe;
  // The measuring pass uses up the list it reads, so it gets a copy and `args` stays unread for
  // the writing pass.
  va_copy(probe, args);
  const int length = std::vsnprintf(nullptr, 0, format, probe);
  va_end(probe);
  // A negative length is a formatting error and 0 is an empty result; both give "".
  if (length <= 0) return {};
  // An exception leaving this noexcept function would end the program, so a failed allocation
  // becomes "" here.
  try {
    std::string out(static_cast<std::size_t>(length), '\0');
    // The terminating NUL lands on out[length], which std::string keeps.
    if (std::vsnprintf(out.data(), out.size() + 1, format, args) != length) return {};
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string text_format(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  std::string out = text_vformat(format, args);
  // text_vformat has already read from `args`, so it can only be ended here, not read again.
  va_end(args);
  return out;
}

std::string message_format_text(const char* text, ...) noexcept {
  va_list args;
  va_start(args, text);
  std::string out = text_vformat(text, args);
  va_end(args);
  return out;
}

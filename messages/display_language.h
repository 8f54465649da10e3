// Settling the display language at start-up (command line, system language,
// stored preference) and the learner's language preference.
#pragma once

#include <string_view>

#include "messages/messages.h"

struct HistoryStore;

// The learner's language preference: "auto", "ja" or "en" (at most 7
// characters), kept by the application's context.
struct LanguagePreference {
  char code[8] = "auto";
};

// LanguageJapanese for a null or empty code and for codes that start with
// "ja" in either case followed by the end, '-' or '_' (ja, JA, ja-JP, ja_JP);
// LanguageEnglish for anything else (en, fr, jab, japanese).
DisplayLanguage language_from_code(const char* code) noexcept;

// The override a command line asks for: "en" when it contains "--lang=en"
// anywhere, else "ja" when it contains "--lang=ja", else null. Nothing else on
// the line is looked at, so "--lang=english" counts as "--lang=en".
const char* command_line_language_override(std::string_view command_line) noexcept;
const char* command_line_language_override(std::wstring_view command_line) noexcept;

// Start-up: sets the display language from the system's user-interface
// language id (Japanese when its primary language, the low 10 bits, is 0x11),
// then from the stored "language" setting when `store` is not null and holds
// exactly "ja" or "en", then from the command-line override. Resets the
// in-memory preference to "auto" first and takes the stored value into it;
// the override never changes the preference. Settings read failures leave the
// system language in force.
void settle_display_language(std::string_view command_line, unsigned system_language_id,
                             HistoryStore* store, LanguagePreference& preference) noexcept;
void settle_display_language(std::wstring_view command_line, unsigned system_language_id,
                             HistoryStore* store, LanguagePreference& preference) noexcept;

// True when the preference is exactly `code`: the check mark of the Language
// submenu entry for "auto", "ja" or "en".
bool language_preference_is(const LanguagePreference& preference, const char* code) noexcept;

// What choosing a language from the menu did.
struct LanguagePreferenceChange {
  bool changed = false;  // false: the code was already the preference, or null
  // The language to announce the change in: the current display language for
  // "auto", otherwise language_from_code of the chosen code.
  DisplayLanguage notice_language = LanguageJapanese;
};

// The portable half of the Language menu command: when `code` differs from the
// preference, copies it (cut to 7 characters) into the preference and, when
// `store` is not null, stores it as the "language" setting (a failed write is
// ignored: the choice then lasts for this run only). The display language of
// the running process never changes. The caller updates the check marks and
// shows message MsgLanguageNextStart in `notice_language` when `changed`.
LanguagePreferenceChange language_preference_set(LanguagePreference& preference, const char* code,
                                                 HistoryStore* store) noexcept;

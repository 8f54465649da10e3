// Settling the display language at start-up and keeping the learner's
// language preference, read from and written to the settings store.
#include "messages/display_language.h"

#include <algorithm>
#include <cstring>

#include "history/history_goals.h"

namespace {

constexpr const char* kLanguageSettingKey = "language";
constexpr const char* kPreferenceAuto = "auto";
constexpr std::size_t kPreferenceSize = 8;    // 7 characters and the NUL
constexpr std::size_t kSettingReadSize = 16;  // room for any value worth reading
constexpr unsigned kPrimaryLanguageMask = 0x3FF;
constexpr unsigned kPrimaryLanguageJapanese = 0x11;

// preference_copy cuts to this size, so the constant and the array have to change together.
static_assert(sizeof(LanguagePreference::code) == kPreferenceSize);

// `code` must not be null, nor point into the preference itself, since memcpy does not allow
// overlap.
void preference_copy(LanguagePreference& preference, const char* code) noexcept {
  const std::size_t length = std::min(std::strlen(code), kPreferenceSize - 1);
  std::memcpy(preference.code, code, length);
  preference.code[length] = '\0';
}

// Searches ASCII needles in narrow or wide command lines alike.
template <typename Char>
bool contains_ascii(std::basic_string_view<Char> haystack, std::string_view needle) noexcept {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
    std::size_t i = 0;
    while (i < needle.size() &&
           haystack[start + i] == static_cast<Char>(static_cast<unsigned char>(needle[i]))) {
      ++i;
    }
    if (i == needle.size()) return true;
  }
  return false;
}

// Returns a string literal or null, so the result does not depend on the lifetime of the command
// line.
template <typename Char>
const char* override_from(std::basic_string_view<Char> command_line) noexcept {
  if (contains_ascii(command_line, "--lang=en")) return "en";
  if (contains_ascii(command_line, "--lang=ja")) return "ja";
  return nullptr;
}

// Applies the sources from weakest to strongest, each overwriting the display language set before
// it: system, stored setting, command line. Reordering the steps would change which one wins.
void settle(const char* override_code, unsigned system_language_id, HistoryStore* store,
            LanguagePreference& preference) noexcept {
  // The id 0x0411 masked with 0x3FF leaves 0x11, so the bits above the primary language do not
  // matter.
  set_display_language((system_language_id & kPrimaryLanguageMask) == kPrimaryLanguageJapanese
                           ? LanguageJapanese
                           : LanguageEnglish);

  preference_copy(preference, kPreferenceAuto);
  if (store) {
    char value[kSettingReadSize] = {};
    // The fallback "auto" matches neither comparison, so an unset preference is treated like a
    // failed read and the system's choice stands.
    if (history_get_setting(store, kLanguageSettingKey, kPreferenceAuto, value, sizeof value) ==
            StatusOk &&
        (std::strcmp(value, "ja") == 0 || std::strcmp(value, "en") == 0)) {
      preference_copy(preference, value);
      set_display_language(language_from_code(value));
    }
  }

  // Touches the display language alone. With "ja" stored and --lang=en given, the run is in
  // English while the preference still reads "ja".
  if (override_code) set_display_language(language_from_code(override_code));
}

}  // namespace

DisplayLanguage language_from_code(const char* code) noexcept {
  if (!code || code[0] == '\0') return LanguageJapanese;
  // Clearing the ASCII case bit folds j/a onto J/A.
  const bool ja = (code[0] & ~0x20) == 'J' && (code[1] & ~0x20) == 'A';
  // `ja` is true only when two characters precede, so code[2] is at worst the NUL. "ja-JP" passes
  // on the '-', while "jab" falls through to English.
  if (ja && (code[2] == '\0' || code[2] == '-' || code[2] == '_')) return LanguageJapanese;
  return LanguageEnglish;
}

const char* command_line_language_override(std::string_view command_line) noexcept {
  return override_from(command_line);
}

const char* command_line_language_override(std::wstring_view command_line) noexcept {
  return override_from(command_line);
}

void settle_display_language(std::string_view command_line, unsigned system_language_id,
                             HistoryStore* store, LanguagePreference& preference) noexcept {
  settle(override_from(command_line), system_language_id, store, preference);
}

void settle_display_language(std::wstring_view command_line, unsigned system_language_id,
                             HistoryStore* store, LanguagePreference& preference) noexcept {
  settle(override_from(command_line), system_language_id, store, preference);
}

bool language_preference_is(const LanguagePreference& preference, const char* code) noexcept {
  return code && std::strcmp(preference.code, code) == 0;
}

LanguagePreferenceChange language_preference_set(LanguagePreference& preference, const char* code,
                                                 HistoryStore* store) noexcept {
  LanguagePreferenceChange change;
  // Set before the early returns, so the caller gets a usable language even when nothing changed.
  change.notice_language = display_language();
  if (!code) return change;
  // "auto" names no language of its own and keeps the current one for the notice.
  if (std::strcmp(code, kPreferenceAuto) != 0) change.notice_language = language_from_code(code);
  // Choosing the current preference again ends here, without a write to the store.
  if (std::strcmp(preference.code, code) == 0) return change;

  preference_copy(preference, code);
  if (store) {
    // A failed write keeps the choice for this run only; there is nothing
    // better to do about it here.
    (void)history_set_setting(store, kLanguageSettingKey, code);
  }
  // Reports the change in the in-memory preference, whatever became of the write.
  change.changed = true;
  return change;
}

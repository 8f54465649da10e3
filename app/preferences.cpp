// Reading the learner's preferences from the history's settings.
#include "app/preferences.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"

namespace {

// The stored value of `key`, or `fallback` when it is absent or unreadable.
struct Setting {
  char value[64] = {};
  Setting(HistoryStore* history, const char* key, const char* fallback) noexcept {
    if (!history || history_get_setting(history, key, fallback, value, sizeof value) != StatusOk)
      std::snprintf(value, sizeof value, "%s", fallback);
  }
  bool is(const char* text) const noexcept { return std::strcmp(value, text) == 0; }
};

}  // namespace

Preferences preferences_default(DisplayLanguage language) noexcept {
  Preferences preferences;
  preferences.layout = keyboard_layout_get(language == LanguageEnglish ? LayoutUs : LayoutJis);
  return preferences;
}

Preferences preferences_read(HistoryStore* history, const Preferences& defaults) noexcept {
  Preferences read = defaults;
  const Setting layout(history, "keyboard", "");
  if (layout.value[0])
    read.layout = keyboard_layout_get(keyboard_layout_id_from_setting(layout.value));
  read.keyboard_shown =
      !Setting(history, "show_keyboard", defaults.keyboard_shown ? "1" : "0").is("0");
  // A value no method stores tells a setting never written from any other.
  const Setting input(history, "input_method", "?");
  read.input_method_chosen = defaults.input_method_chosen || !input.is("?");
  read.input_method =
      input.is("?") ? defaults.input_method : input_method_from_setting(input.value);
  read.error_sound = Setting(history, "error_sound", defaults.error_sound ? "1" : "0").is("1");
  char text_size[16];
  std::snprintf(text_size, sizeof text_size, "%d", defaults.text_size);
  read.text_size = text_size_from_setting(Setting(history, kTextSizeSettingKey, text_size).value);
  read.appearance = appearance_from_setting(
      Setting(history, kAppearanceSettingKey, appearance_setting(defaults.appearance)).value);
  return read;
}

std::optional<WindowPlacement> preferences_window_place(HistoryStore* history,
                                                        const char* key) noexcept {
  if (!history) return std::nullopt;
  return window_placement_parse(Setting(history, key, "").value);
}

void preferences_keep_window_place(HistoryStore* history, const char* key,
                                   const WindowPlacement& place, std::string& last) noexcept {
  if (!history) return;
  try {
    std::string text = window_placement_format(place);
    if (text == last) return;
    if (history_set_setting(history, key, text.c_str()) == StatusOk) last = std::move(text);
  } catch (const std::bad_alloc&) {
  }
}

InputMethod input_method_from_setting(const char* value) noexcept {
  if (value && std::strcmp(value, "romaji") == 0) return InputMethodRomaji;
  if (value && std::strcmp(value, "kana") == 0) return InputMethodKana;
  return InputMethodText;
}

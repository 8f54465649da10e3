// The learner's preferences kept as settings in the history: the keyboard
// layout and whether the keyboard is shown, the input method for Japanese
// exercises and the error sound. One reader serves start-up and a history
// that opens later.
#pragma once

#include <optional>
#include <string>

#include "appearance/color_scheme.h"
#include "appearance/text_size.h"
#include "areas/window_placement.h"
#include "core/practice_session.h"
#include "messages/messages.h"

struct HistoryStore;
struct KeyboardLayout;

struct Preferences {
  const KeyboardLayout* layout = nullptr;                // "keyboard": "jis" or "us"
  bool keyboard_shown = true;                            // "show_keyboard": "1" or "0"
  InputMethod input_method = InputMethodText;            // "input_method": "", "romaji" or "kana"
  bool input_method_chosen = false;                      // "input_method" is stored
  bool error_sound = false;                              // "error_sound": "1" or "0"
  int text_size = kTextSizeUsual;                        // "text_size": a step in percent
  AppearanceChoice appearance = AppearanceFollowSystem;  // "appearance"
};

// What holds before anything is stored: the US layout for the English
// display language, the JIS layout otherwise; the keyboard shown; committed
// text; no error sound.
Preferences preferences_default(DisplayLanguage language) noexcept;

// `defaults`, each replaced by the setting `history` stores for it; a setting
// that is not stored, or cannot be read, keeps its default (all of them
// without a history).
Preferences preferences_read(HistoryStore* history, const Preferences& defaults) noexcept;

// The kept place of a window (`key`: kMainWindowPlacementKey ...); none when
// nothing or something malformed is stored, or without a history.
std::optional<WindowPlacement> preferences_window_place(HistoryStore* history,
                                                        const char* key) noexcept;

// Keeps `place` under `key` unless `last` (the text written before, updated
// here) already says it; a failed write is ignored, as for every setting.
void preferences_keep_window_place(HistoryStore* history, const char* key,
                                   const WindowPlacement& place, std::string& last) noexcept;

// The "input_method" setting's value as a method: "romaji", "kana", else text.
InputMethod input_method_from_setting(const char* value) noexcept;

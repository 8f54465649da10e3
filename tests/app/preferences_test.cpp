// The learner's preferences read from a real history file: the defaults of
// each display language, what the settings replace, and what a setting that
// is missing or unreadable leaves as it was.
#include "app/preferences.h"

#include <gtest/gtest.h>

#include <memory>

#include "history/history_goals.h"
#include "history/history_store.h"
#include "keyboard/keyboard_layout.h"
#include "tests/support/temp_dir.h"

namespace {

using StoreOwner = std::unique_ptr<HistoryStore, void (*)(HistoryStore*) noexcept>;

StoreOwner open_history(const TempDir& dir) {
  HistoryStore* store = nullptr;
  EXPECT_EQ(history_open(&store, dir.path("history.sqlite3").c_str()), StatusOk);
  return StoreOwner(store, history_close);
}

TEST(Preferences, DefaultsFollowTheDisplayLanguage) {
  const Preferences english = preferences_default(LanguageEnglish);
  EXPECT_EQ(english.layout, keyboard_layout_get(LayoutUs));
  EXPECT_TRUE(english.keyboard_shown);
  EXPECT_EQ(english.input_method, InputMethodText);
  EXPECT_FALSE(english.error_sound);
  EXPECT_EQ(preferences_default(LanguageJapanese).layout, keyboard_layout_get(LayoutJis));
}

TEST(Preferences, StoredSettingsReplaceTheDefaultsAndMissingOnesKeepThem) {
  TempDir dir;
  const StoreOwner history = open_history(dir);
  ASSERT_NE(history, nullptr);
  Preferences given;  // none of them the start-up defaults
  given.layout = keyboard_layout_get(LayoutUs);
  given.keyboard_shown = false;
  given.input_method = InputMethodRomaji;
  given.error_sound = true;
  for (HistoryStore* store : {static_cast<HistoryStore*>(nullptr), history.get()}) {
    const Preferences read = preferences_read(store, given);
    EXPECT_EQ(read.layout, given.layout);
    EXPECT_EQ(read.keyboard_shown, given.keyboard_shown);
    EXPECT_EQ(read.input_method, given.input_method);
    EXPECT_EQ(read.error_sound, given.error_sound);
    EXPECT_FALSE(read.input_method_chosen);  // never stored: the question is still to ask
  }

  ASSERT_EQ(history_set_setting(history.get(), "keyboard", "jis"), StatusOk);
  ASSERT_EQ(history_set_setting(history.get(), "show_keyboard", "1"), StatusOk);
  ASSERT_EQ(history_set_setting(history.get(), "input_method", "kana"), StatusOk);
  ASSERT_EQ(history_set_setting(history.get(), "error_sound", "0"), StatusOk);
  Preferences read = preferences_read(history.get(), given);
  EXPECT_EQ(read.layout, keyboard_layout_get(LayoutJis));
  EXPECT_TRUE(read.keyboard_shown);
  EXPECT_EQ(read.input_method, InputMethodKana);
  EXPECT_TRUE(read.input_method_chosen);
  EXPECT_FALSE(read.error_sound);
  // The system input method stored ("") is a choice too.
  ASSERT_EQ(history_set_setting(history.get(), "input_method", ""), StatusOk);
  EXPECT_TRUE(preferences_read(history.get(), given).input_method_chosen);
  ASSERT_EQ(history_set_setting(history.get(), "input_method", "kana"), StatusOk);

  // Values no version writes: the layout and the method fall back to JIS and
  // committed text, as the settings' readers always have.
  ASSERT_EQ(history_set_setting(history.get(), "keyboard", "dvorak"), StatusOk);
  ASSERT_EQ(history_set_setting(history.get(), "input_method", "voice"), StatusOk);
  read = preferences_read(history.get(), given);
  EXPECT_EQ(read.layout, keyboard_layout_get(LayoutJis));
  EXPECT_EQ(read.input_method, InputMethodText);
}

TEST(Preferences, InputMethodSettingValues) {
  EXPECT_EQ(input_method_from_setting("romaji"), InputMethodRomaji);
  EXPECT_EQ(input_method_from_setting("kana"), InputMethodKana);
  EXPECT_EQ(input_method_from_setting(""), InputMethodText);
  EXPECT_EQ(input_method_from_setting(nullptr), InputMethodText);
  for (InputMethod method : {InputMethodText, InputMethodRomaji, InputMethodKana})
    EXPECT_EQ(input_method_from_setting(input_method_setting_value(method)), method);
}

}  // namespace

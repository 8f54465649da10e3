// The display language: language codes, the command-line override, settling
// at start-up against a real history file, and changing the preference.
#include "messages/display_language.h"

#include <gtest/gtest.h>

#include <string>

#include "history/history_goals.h"
#include "history/history_store.h"
#include "tests/support/temp_dir.h"

namespace {

// In a Windows language id the low 10 bits give the primary language: 0x0411 yields 0x11,
// Japanese, and 0x0409 yields 0x09, English.
constexpr unsigned kJapaneseSystem = 0x0411;
constexpr unsigned kEnglishSystem = 0x0409;

TEST(LanguageFromCode, Table) {
  const struct {
    const char* code;
    DisplayLanguage expected;
  } cases[] = {
      {nullptr, LanguageJapanese},   {"", LanguageJapanese},        {"ja", LanguageJapanese},
      {"JA", LanguageJapanese},      {"jA", LanguageJapanese},      {"ja-JP", LanguageJapanese},
      {"ja_JP", LanguageJapanese},   {"en", LanguageEnglish},       {"EN", LanguageEnglish},
      {"fr", LanguageEnglish},       {"jab", LanguageEnglish},      {"jp", LanguageEnglish},
      {"japanese", LanguageEnglish}, {"j", LanguageEnglish},        {"ja JP", LanguageEnglish},
      {"auto", LanguageEnglish},     {"\xEA\xE1", LanguageEnglish},  // j, a with the high bit set
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_from_code(c.code), c.expected) << (c.code ? c.code : "(null)");
  }
}

TEST(CommandLineOverride, Table) {
  const struct {
    const char* line;
    const char* expected;  // null: no override
  } cases[] = {
      {"", nullptr},
      {"--lang=en", "en"},
      {"Tapwise.exe --lang=ja", "ja"},
      {"--lang=ja --lang=en", "en"},
      {"--lang=en --lang=ja", "en"},
      {"--lang=english", "en"},
      {"x--lang=jaxx", "ja"},
      {"--lang=de", nullptr},
      {"--LANG=en", nullptr},
      {"-lang=en", nullptr},
      {"--lang=e", nullptr},
  };
  for (const auto& c : cases) {
    const char* got = command_line_language_override(std::string_view(c.line));
    // Compared as strings, with "(none)" for null, so that a missing override can be checked like
    // any other value.
    EXPECT_EQ(got ? std::string(got) : "(none)", c.expected ? c.expected : "(none)") << c.line;
  }
  // The wide overload follows the same rules, and a character outside ASCII before the option does
  // not disturb the search.
  EXPECT_STREQ(command_line_language_override(std::wstring_view(L"\u65E5 --lang=ja")), "ja");
  EXPECT_STREQ(command_line_language_override(std::wstring_view(L"--lang=ja --lang=en")), "en");
  EXPECT_EQ(command_line_language_override(std::wstring_view(L"--lang=de")), nullptr);
}

// A real history file in a fresh folder; every test starts from a settled
// Japanese system with the preference back at "auto".
class DisplayLanguageStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(history_open(&store_, dir_.path("history.sqlite3").c_str()), StatusOk);
    // The display language is shared by the whole process, so it has to be settled again for each
    // test.
    settle_display_language("", kJapaneseSystem, nullptr, pref_);
  }
  void TearDown() override {
    // The store is closed while dir_ still exists. The language is then settled with a null store,
    // so the closed one is not touched.
    history_close(store_);
    settle_display_language("", kJapaneseSystem, nullptr, pref_);
  }

  void store_language(const char* value) {
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(history_set_setting(store_, "language", value), StatusOk);
  }
  std::string stored_language() {
    // Room for the longest value the tests read back, the ten letters of "abcdefghij", and its
    // terminator. The fallback "(absent)" tells a missing row from an empty stored value.
    char value[16] = {};
    EXPECT_EQ(history_get_setting(store_, "language", "(absent)", value, sizeof value), StatusOk);
    return value;
  }
  // Makes every later settings read and write fail.
  void break_settings() {
    // The connection stays open and valid; only the table is gone, so the failure appears in the
    // statements that use it.
    ASSERT_EQ(sqlite3_exec(store_->db, "DROP TABLE settings;", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }

  TempDir dir_;
  HistoryStore* store_ = nullptr;
  LanguagePreference pref_;
};

TEST_F(DisplayLanguageStore, SettlingOrder) {
  // expected is the language the run uses, while preference is what the stored setting asks for.
  // The two can differ, as when the command line overrides the setting. In the rows with unusual
  // system ids, 0x0411 | 0xFC00 is 0xFC11 and still ends in 0x11, whereas 0x0412 leaves 0x12 and
  // gives English.
  const struct {
    const char* stored;  // null: no row
    bool with_store;
    unsigned system;
    const char* command_line;
    DisplayLanguage expected;
    const char* preference;
  } cases[] = {
      // The system language alone; the primary language is the low 10 bits.
      {nullptr, false, kJapaneseSystem, "", LanguageJapanese, "auto"},
      {nullptr, false, kEnglishSystem, "", LanguageEnglish, "auto"},
      {nullptr, false, 0x0811, "", LanguageJapanese, "auto"},
      {nullptr, false, 0x0411 | 0xFC00, "", LanguageJapanese, "auto"},
      {nullptr, false, 0x0412, "", LanguageEnglish, "auto"},
      {nullptr, true, kEnglishSystem, "", LanguageEnglish, "auto"},
      // A stored preference beats the system.
      {"en", true, kJapaneseSystem, "", LanguageEnglish, "en"},
      {"ja", true, kEnglishSystem, "", LanguageJapanese, "ja"},
      // Anything but exactly "ja" or "en" counts as "auto".
      {"auto", true, kEnglishSystem, "", LanguageEnglish, "auto"},
      {"fr", true, kJapaneseSystem, "", LanguageJapanese, "auto"},
      {"ja-JP", true, kEnglishSystem, "", LanguageEnglish, "auto"},
      {"EN", true, kJapaneseSystem, "", LanguageJapanese, "auto"},
      {"", true, kJapaneseSystem, "", LanguageJapanese, "auto"},
      // Without a store the stored value is not seen.
      {"en", false, kJapaneseSystem, "", LanguageJapanese, "auto"},
      // The command line beats both and leaves the preference alone.
      {"en", true, kJapaneseSystem, "--lang=ja", LanguageJapanese, "en"},
      {"ja", true, kEnglishSystem, "--lang=en", LanguageEnglish, "ja"},
      {nullptr, false, kJapaneseSystem, "--lang=english", LanguageEnglish, "auto"},
      {"ja", true, kJapaneseSystem, "--lang=de", LanguageJapanese, "ja"},
  };
  for (const auto& c : cases) {
    // Removes the row left by the case before, which would otherwise count as stored in the cases
    // that expect none.
    ASSERT_EQ(sqlite3_exec(store_->db, "DELETE FROM settings;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    if (c.stored) store_language(c.stored);
    // The row is written even when with_store is false, so those cases show that a null store
    // hides a value that does exist.
    settle_display_language(std::string_view(c.command_line), c.system,
                            c.with_store ? store_ : nullptr, pref_);
    const std::string label = std::string(c.stored ? c.stored : "(none)") + " " +
                              std::to_string(c.system) + " " + c.command_line;
    EXPECT_EQ(display_language(), c.expected) << label;
    EXPECT_STREQ(pref_.code, c.preference) << label;
  }
}

TEST_F(DisplayLanguageStore, WideCommandLine) {
  store_language("ja");
  // The override decides this run, but pref_ still reports the stored "ja".
  settle_display_language(std::wstring_view(L"Tapwise.exe --lang=en"), kJapaneseSystem, store_,
                          pref_);
  EXPECT_EQ(display_language(), LanguageEnglish);
  EXPECT_STREQ(pref_.code, "ja");
}

TEST_F(DisplayLanguageStore, UnreadableSettingsLeaveTheSystemLanguage) {
  store_language("en");
  break_settings();
  // A failed read is treated like a missing row: the system language applies and the preference
  // becomes "auto".
  settle_display_language("", kJapaneseSystem, store_, pref_);
  EXPECT_EQ(display_language(), LanguageJapanese);
  EXPECT_STREQ(pref_.code, "auto");
}

TEST_F(DisplayLanguageStore, ChangingStoresAndAnnouncesInTheChosenLanguage) {
  // Japanese system, stored "en": the process runs in English.
  store_language("en");
  settle_display_language("", kJapaneseSystem, store_, pref_);
  // The checks below need a running language that differs from the system's, so the test stops
  // here if it was not reached.
  ASSERT_EQ(display_language(), LanguageEnglish);
  EXPECT_TRUE(language_preference_is(pref_, "en"));

  // "auto" is announced in the running language, even on a Japanese system.
  LanguagePreferenceChange change = language_preference_set(pref_, "auto", store_);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.notice_language, LanguageEnglish);
  EXPECT_STREQ(pref_.code, "auto");
  EXPECT_TRUE(language_preference_is(pref_, "auto"));
  EXPECT_FALSE(language_preference_is(pref_, "en"));
  EXPECT_EQ(stored_language(), "auto");
  EXPECT_EQ(display_language(), LanguageEnglish);  // only from the next start

  change = language_preference_set(pref_, "ja", store_);
  EXPECT_TRUE(change.changed);
  // An explicit choice is announced in the chosen language, although the process still runs in
  // English.
  EXPECT_EQ(change.notice_language, LanguageJapanese);
  EXPECT_EQ(stored_language(), "ja");
  EXPECT_EQ(display_language(), LanguageEnglish);
  // The text is fetched by notice_language; message_text would return it in English here.
  EXPECT_STREQ(message_text_in(change.notice_language, MsgLanguageNextStart),
               "表示言語は次回の起動から切り替わります。");
}

TEST_F(DisplayLanguageStore, ChoosingTheCheckedEntryWritesNothing) {
  store_language("en");
  settle_display_language("", kJapaneseSystem, store_, pref_);
  // Changes the row without telling pref_. If choosing "en" again wrote to the store, this value
  // would be overwritten.
  store_language("sentinel");
  const LanguagePreferenceChange change = language_preference_set(pref_, "en", store_);
  EXPECT_FALSE(change.changed);
  EXPECT_EQ(stored_language(), "sentinel");
  EXPECT_STREQ(pref_.code, "en");

  // A null code changes nothing and matches no preference.
  EXPECT_FALSE(language_preference_set(pref_, nullptr, store_).changed);
  EXPECT_STREQ(pref_.code, "en");
  EXPECT_FALSE(language_preference_is(pref_, nullptr));
}

TEST_F(DisplayLanguageStore, WithoutAWorkingStoreTheChoiceLastsForTheRun) {
  // With no store at all, the choice still counts as a change and is kept in pref_.
  LanguagePreferenceChange change = language_preference_set(pref_, "en", nullptr);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.notice_language, LanguageEnglish);
  EXPECT_TRUE(language_preference_is(pref_, "en"));

  break_settings();
  // A failing write is handled like a missing store: the change is reported and pref_ takes the
  // new code.
  change = language_preference_set(pref_, "ja", store_);
  EXPECT_TRUE(change.changed);
  EXPECT_TRUE(language_preference_is(pref_, "ja"));
  // Still the language settled in SetUp; neither choice switched the running process.
  EXPECT_EQ(display_language(), LanguageJapanese);
}

TEST_F(DisplayLanguageStore, PreferenceKeepsAtMostSevenCharacters) {
  EXPECT_TRUE(language_preference_set(pref_, "abcdefghij", store_).changed);
  // Only the copy in pref_ is cut to seven characters; the store receives all ten. Read back at a
  // later start, such a value would count as "auto", since it is neither "ja" nor "en".
  EXPECT_STREQ(pref_.code, "abcdefg");
  EXPECT_EQ(stored_language(), "abcdefghij");
}

}  // namespace

// The Weak Spots window under Wine, on histories recorded through the practice
// engine and the real recording code: the heat map's level and text per key
// by error rate and by typing time, the order and cells of both lists with
// their speeds, the summary, the period, category and input-method choices
// (romaji keys on the learner's layout, kana keys on the JIS layout with its
// legends), the layout switch and the hide-and-show lifecycle.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "tests/analysis/recorded_history.h"
#include "tests/support/window_readback.h"
#include "tests/tools/history_window_fixture.h"
#include "tests/tools/key_runs.h"
#include "tools/weak_window.h"
#include "tools/weak_window_logic.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"
#include "widgets/ui_class.h"

namespace {

// Unlike the shared one, a missing key text reads "<none>", not "".
std::string utf8(const wchar_t* text) {
  // The length -1 asks for the text up to its terminator. The result is copied into a std::string
  // before the converted buffer goes away with s; a failed conversion reads as an empty text.
  if (text == nullptr) return "<none>";
  const UiUtf8String s = ui_utf8_from_utf16(text, -1);
  return s ? s.get() : "";
}

const KeyboardViewState* keyboard_state(HWND window) {
  // This is the keyboard control's own state and not a copy. Tests keep the pointer and read it
  // again after a click or a choice to see what has changed, so it is valid only while the window
  // lives.
  return ui_window_state<const KeyboardViewState>(weak_window_controls(window).keyboard);
}

// Key indices belong to one layout, so the layout given here must be the one the keyboard is drawn
// with at that moment.
int key_of(const KeyboardLayout* layout, std::uint32_t cp) {
  int key = -1;
  EXPECT_TRUE(keyboard_layout_find_key(layout, cp, &key, nullptr)) << cp;
  return key;
}

// The window puts "all categories" in front of these, so the set at index i is entry i + 1 of the
// combo box. The number of sets is passed with each call, which lets a test pass 1 to drop the
// second.
const char* const kSetIds[] = {"my:drill", "my:other", nullptr};
const char* const kNames[] = {"ドリル（自作）", "その他（自作）", nullptr};

// The owner window, fonts and history are made once for the suite; only the window under test is
// new for each case. Cases that change the history therefore affect those defined after them: one
// adds a session to my:other, and the last one drops a table. Cases that rely on the recorded
// numbers have to stand before these.
class WeakWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    // The list view class has to be registered before a window containing list views can be
    // created.
    InitCommonControlsEx(&icc);
    instance_ = GetModuleHandleW(nullptr);
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr,
                             nullptr, instance_, nullptr);
    ui_font_ = ui_create_font(ui_faces_japanese_ui, 12, 0);
    small_font_ = ui_create_font(ui_faces_japanese_ui, 11, 0);
    history_ = new RecordedHistory();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t day = 86400;
    // Each pair is the exercise and what was typed. A wrong x is charged to the character that was
    // due, so s has 10 tries and 1 error, and d has 25 and 1. All six exercises make 20 + 11 + 25
    // + 5 + 10 = 71 tries with 2 errors.
    history_->record("my:drill", JudgeStrict, now - 3 * day,
                     {{"aaaaaaaaaa", "aaaaaaaaaa"},
                      {"aaaaaaaaaa", "aaaaaaaaaa"},
                      {"sssssssssS", "xsssssssssS"},
                      {std::string(24, 'd'), "x" + std::string(24, 'd')},
                      {"f f f", "f f f"},
                      {"ああああああああああ", "ああああああああああ"}});
    // 40 days ago falls into the period before the last 30 days, but for 14 days it is older than
    // both periods. The tests of previous-period cells and trends rest on this distance.
    history_->record("my:drill", JudgeStrict, now - 40 * day, {{"ssssssssss", "ssssssssss"}});
    history_->record("my:other", JudgeStrict, now - 2 * day, {{"qqqqqqqqqq", "qqqqqqqqqq"}});
  }
  static void TearDownTestSuite() {
    // The fonts go last, after every window that could still draw with them.
    DestroyWindow(owner_);
    delete history_;
    DeleteObject(ui_font_);
    DeleteObject(small_font_);
  }
  // A new window for each case, as the shell makes it on first use.
  void SetUp() override { create(history_->store()); }
  void TearDown() override {
    DestroyWindow(window_);
    // The handle is dead by now; asking for its controls must give empty ones rather than stale
    // handles.
    EXPECT_EQ(weak_window_controls(window_).window, nullptr);
  }
  // Replaces the window if there is one, so a case can call it again with another store, or with
  // null for no history. The window must start hidden: opening it is a separate step that also
  // picks the category.
  void create(HistoryStore* store) {
    if (window_) DestroyWindow(window_);
    const WeakWindowConfig config{instance_, owner_,      store,
                                  ui_font_,  small_font_, keyboard_layout_get(LayoutJis)};
    window_ = weak_window_create(config);
    ASSERT_NE(window_, nullptr);
    EXPECT_FALSE(IsWindowVisible(window_));
    weak_window_set_categories(window_, kSetIds, kNames, 2);
  }
  WeakWindowControls controls() const { return weak_window_controls(window_); }
  const KeyboardViewState* keyboard() const { return keyboard_state(window_); }

  HWND window_ = nullptr;
  static inline HINSTANCE instance_ = nullptr;
  static inline HWND owner_ = nullptr;
  static inline HFONT ui_font_ = nullptr;
  static inline HFONT small_font_ = nullptr;
  static inline RecordedHistory* history_ = nullptr;
};

TEST_F(WeakWindowTest, OpensOnTheCategoryAndShowsItsLists) {
  weak_window_open(window_, "my:drill");
  const WeakWindowControls c = controls();
  ASSERT_NE(c.window, nullptr);
  EXPECT_TRUE(IsWindowVisible(c.window));
  EXPECT_EQ(text_of(c.window), message_text(MsgWeakTitle));
  EXPECT_EQ(combo_items(c.category),
            (std::vector<std::string>{message_text(MsgWeakAllCategories), "ドリル（自作）",
                                      "その他（自作）"}));
  // my:drill is the first set, behind the entry for all categories. The period starts on entry 1,
  // 30 days.
  EXPECT_EQ(selection(c.category), 1);
  EXPECT_EQ(selection(c.period), 1);
  EXPECT_EQ(text_of(c.note), message_format(MsgWeakNote, 10, 10));
  EXPECT_EQ(text_of(c.keyboard_label), message_format(MsgWeakKeyboard, "JIS"));
  EXPECT_FALSE(IsWindowVisible(c.input));  // the history holds typed runs only

  // Enough tries first by rate (0 % ties by code point), then the rest by tries.
  const std::vector<std::vector<std::string>> chars = {
      {"s", "10.0%", "10", message_format(MsgWeakTypedAsCell, "x", 1LL),
       message_format(MsgWeakPreviousCell, "0.0%", message_text(MsgCompareWorse))},
      {"d", "4.0%", "25", message_format(MsgWeakTypedAsCell, "x", 1LL), ""},
      {"a", "0.0%", "20", "", ""},
      {"あ", "0.0%", "10", "", ""},
      {"f", message_text(MsgWeakLow), "3", "", ""},
      {message_text(MsgSpace), message_text(MsgWeakLow), "2", "", ""},
      {"S", message_text(MsgWeakLow), "1", "", ""},
  };
  ASSERT_EQ(list_rows(c.chars), static_cast<int>(chars.size()));
  for (int row = 0; row < list_rows(c.chars); ++row) {
    // Only the first five columns are compared here; the speed in the sixth is checked for single
    // rows below.
    EXPECT_EQ(list_row(c.chars, row, 5), chars[static_cast<std::size_t>(row)]) << row;
  }
  // a: two exercises of ten keys 150 ms apart, the first key of each untimed.
  EXPECT_EQ(list_row(c.chars, 2, 6)[5], message_format(MsgWeakSpeedCell, 150.0, 400.0));
  EXPECT_EQ(list_row(c.chars, 4, 6)[5], message_text(MsgWeakNoSpeed));
  // Six exercises were recorded, but the one of ten a's was typed twice and must be one row. The
  // row with fewer than ten tries comes last.
  ASSERT_EQ(list_rows(c.exercises), 5);
  EXPECT_EQ(list_row(c.exercises, 0, 4),
            (std::vector<std::string>{"sssssssssS", "9.1%", "11", "1"}));
  EXPECT_EQ(list_row(c.exercises, 1, 4),
            (std::vector<std::string>{std::string(24, 'd'), "4.0%", "25", "1"}));
  EXPECT_EQ(list_row(c.exercises, 4, 4),
            (std::vector<std::string>{"f f f", message_text(MsgWeakLow), "5", "1"}));

  // 2 errors in 71 tries are 2.8%. The previous period holds only the ten s without an error,
  // hence 0.0% and an increasing trend.
  const std::string summary =
      message_format(MsgWeakSessionsTries, 1, 71LL) + "\r\n" +
      message_format(MsgWeakErrorRate, "2.8%", 2LL) + "\r\n" +
      message_format(MsgWeakPreviousPeriod, 30, "0.0%", message_text(MsgTrendIncreasing)) +
      "\r\n\r\n" + message_text(MsgWeakPatternsHeading) + "\r\n" +
      message_format(MsgWeakPatternLine, message_text(MsgPatternOther), 2LL, 100.0) + "\r\n";
  EXPECT_EQ(text_of(c.summary), summary);
}

TEST_F(WeakWindowTest, HeatMapLevelsAndTextsPerKey) {
  weak_window_open(window_, "my:drill");
  // The keyboard has to show levels, with their legend and title, on the layout the window was
  // created with.
  const KeyboardViewState* kb = keyboard();
  ASSERT_NE(kb, nullptr);
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  EXPECT_EQ(kb->layout, jis);
  EXPECT_EQ(kb->levels_mode, 1);
  EXPECT_EQ(kb->has_levels, 1);
  EXPECT_EQ(kb->show_legend, 1);
  EXPECT_EQ(utf8(kb->hint_text), message_text(MsgWeakHeatMapTitle));
  const struct {
    std::uint32_t cp;
    int level;
    const char* text;
  } keys[] = {
      {'s', WeakLevelWeak, "9%"},  // s and S together: 11 tries, 1 error
      {'d', WeakLevelNeedsPractice, "4%"},
      {'a', WeakLevelStrong, "0%"},
      {'f', WeakLevelNotEnoughData, "<none>"},
      {' ', WeakLevelNotEnoughData, "<none>"},
      {'q', WeakLevelNotEnoughData, "<none>"},  // another category
  };
  // Counting all keys shows that only s, d and a are coloured. あ has ten tries and is in the list,
  // but as a typed character it belongs to no key of the map.
  int rated = 0;
  for (int k = 0; k < jis->key_count; ++k) rated += kb->key_levels[k] != 0;
  EXPECT_EQ(rated, 3);
  for (const auto& k : keys) {
    const int key = key_of(jis, k.cp);
    EXPECT_EQ(kb->key_levels[key], k.level) << static_cast<char>(k.cp);
    EXPECT_EQ(utf8(kb->key_texts[key]), k.text) << static_cast<char>(k.cp);
  }
}

TEST_F(WeakWindowTest, PeriodAndCategorySwitches) {
  weak_window_open(window_, "my:drill");
  const WeakWindowControls c = controls();
  // The old session now counts as well: s has 1 error in 20 tries, and the total is 71 + 10 = 81
  // tries with 2 errors, 2.5%.
  choose(c.period, 2);  // all time: one more session, no previous period
  ASSERT_GE(list_rows(c.chars), 1);
  EXPECT_EQ(list_row(c.chars, 0, 5),
            (std::vector<std::string>{"s", "5.0%", "20",
                                      message_format(MsgWeakTypedAsCell, "x", 1LL), ""}));
  for (int row = 0; row < list_rows(c.chars); ++row) EXPECT_EQ(list_row(c.chars, row, 5)[4], "");
  const std::string summary = text_of(c.summary);
  // rfind with position 0 matches only at the start of the text, so this is a "starts with" check.
  // The blank line right after the error rate shows that there is no trend line.
  EXPECT_EQ(summary.rfind(message_format(MsgWeakSessionsTries, 2, 81LL) + "\r\n" +
                              message_format(MsgWeakErrorRate, "2.5%", 2LL) + "\r\n\r\n",
                          0),
            0u)
      << summary;

  choose(c.period, 0);  // 14 days: the 40-day-old session is out of both periods
  EXPECT_EQ(list_row(c.chars, 0, 5)[4], "");
  EXPECT_EQ(text_of(c.summary).find(message_format(MsgWeakPreviousPeriod, 14, "0.0%",
                                                   message_text(MsgTrendIncreasing))),
            std::string::npos);

  // The period is still 14 days, and the session of my:other is 2 days old, so q appears now,
  // once, with ten right tries.
  choose(c.category, 0);  // all categories
  int q_rows = 0;
  for (int row = 0; row < list_rows(c.chars); ++row) q_rows += list_row(c.chars, row, 1)[0] == "q";
  EXPECT_EQ(q_rows, 1);
  const KeyboardViewState* kb = keyboard();
  EXPECT_EQ(kb->key_levels[key_of(keyboard_layout_get(LayoutJis), 'q')], WeakLevelStrong);
  choose(c.period, 1);
}

TEST_F(WeakWindowTest, LayoutSwitchRecoloursWithoutRunningAgain) {
  weak_window_open(window_, "my:drill");
  const WeakWindowControls c = controls();
  const KeyboardLayout* us = keyboard_layout_get(LayoutUs);
  // The figures belong to characters, not to key positions: on the US layout s is still weak and d
  // still reads 4%, looked up through that layout's own key indices.
  weak_window_set_layout(window_, us);
  const KeyboardViewState* kb = keyboard();
  EXPECT_EQ(kb->layout, us);
  EXPECT_EQ(kb->levels_mode, 1);
  EXPECT_EQ(kb->key_levels[key_of(us, 's')], WeakLevelWeak);
  EXPECT_EQ(utf8(kb->key_texts[key_of(us, 'd')]), "4%");
  EXPECT_EQ(text_of(c.keyboard_label), message_format(MsgWeakKeyboard, "US"));
}

TEST_F(WeakWindowTest, HiddenWindowReopensOnTheMainWindowsCategory) {
  weak_window_open(window_, "my:drill");
  const WeakWindowControls c = controls();
  // Cancelling only hides the window, so the same handle can be opened again, and the controls
  // fetched before stay usable.
  SendMessageW(c.window, WM_COMMAND, IDCANCEL, 0);  // Esc
  EXPECT_FALSE(IsWindowVisible(c.window));
  weak_window_open(window_, "my:other");
  EXPECT_TRUE(IsWindowVisible(c.window));
  EXPECT_EQ(selection(c.category), 2);
  // One session of ten tries is what the suite recorded for my:other. The case that adds a second
  // one is defined further down.
  EXPECT_EQ(text_of(c.summary).rfind(message_format(MsgWeakSessionsTries, 1, 10LL), 0), 0u);

  // A visible window keeps its category when it is still in the new list...
  const char* const ids[] = {"my:new", "my:other"};
  const char* const names[] = {"新規", "その他"};
  // The choice is kept by set id: my:other stays selected although the set in front of it is a
  // different one.
  weak_window_set_categories(window_, ids, names, 2);
  EXPECT_EQ(selection(c.category), 2);
  EXPECT_EQ(combo_items(c.category),
            (std::vector<std::string>{message_text(MsgWeakAllCategories), "新規", "その他"}));
  // ...and falls back to all categories when it is gone.
  weak_window_set_categories(window_, kSetIds, kNames, 1);
  EXPECT_EQ(selection(c.category), 0);
  weak_window_set_categories(window_, kSetIds, kNames, 2);
  // An unknown set id opens on all categories.
  SendMessageW(c.window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(c.window));
  weak_window_open(window_, "my:gone");
  EXPECT_EQ(selection(c.category), 0);
}

TEST_F(WeakWindowTest, WithoutAHistoryTheSummarySaysSo) {
  // Replaces the window from SetUp by one without a store. Opening it must still work and leave
  // both lists empty.
  create(nullptr);
  weak_window_open(window_, "my:drill");
  const WeakWindowControls c = controls();
  EXPECT_EQ(text_of(c.summary), message_text(MsgWeakNotOpen));
  EXPECT_EQ(list_rows(c.chars), 0);
  EXPECT_EQ(list_rows(c.exercises), 0);
}

TEST_F(WeakWindowTest, RefreshIfVisibleSeesANewSession) {
  weak_window_open(window_, "my:other");
  const WeakWindowControls c = controls();
  // The time lies a minute back, well inside the current period. The session is written while the
  // window is open, and the refresh below has to bring it in: 2 sessions with 20 tries.
  history_->record("my:other", JudgeStrict, static_cast<std::int64_t>(std::time(nullptr)) - 60,
                   {{"qqqqqqqqqq", "qqqqqqqqqq"}});
  weak_window_refresh_if_visible(window_);
  EXPECT_EQ(text_of(c.summary).rfind(message_format(MsgWeakSessionsTries, 2, 20LL), 0), 0u);
}

TEST_F(WeakWindowTest, AFailedAnalysisShowsItsStatusAndEmptiesEverything) {
  weak_window_open(window_, "my:drill");
  const WeakWindowControls c = controls();
  // Makes sure there were rows to lose, as the checks for empty lists below would prove nothing
  // otherwise.
  ASSERT_GT(list_rows(c.chars), 0);
  // No query of the analysis can be prepared any more.
  ASSERT_EQ(sqlite3_exec(history_->store()->db, "PRAGMA foreign_keys=OFF; DROP TABLE sessions;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  weak_window_refresh_if_visible(window_);
  EXPECT_EQ(text_of(c.summary), message_format(MsgWeakFailed, status_text(StatusDatabaseError)));
  EXPECT_EQ(list_rows(c.chars), 0);
  EXPECT_EQ(list_rows(c.exercises), 0);
  const KeyboardViewState* kb = keyboard();
  EXPECT_EQ(kb->levels_mode, 1);
  // After a failure no key may keep the level or text of the analysis before it, while the
  // keyboard stays in its level mode.
  for (int k = 0; k < keyboard_layout_get(LayoutJis)->key_count; ++k) {
    EXPECT_EQ(kb->key_levels[k], WeakLevelNotEnoughData) << k;
    EXPECT_EQ(kb->key_texts[k], nullptr) << k;
  }
}

// A history with typed, romaji and kana runs: twelve typed a's; the romaji
// runs type か and
// さ six times each per exercise with k slow (600 ms against 200 ms) and,
// once, a wrong q after a k; the kana run types ね eleven times after a
// wrong め.
class WeakWindowKeyRunsTest : public WeakWindowTest {
 protected:
  // Does not call the base SetUp, as the window needs this fixture's own history, which is
  // recorded anew for each case. TearDown destroys the window before the member keys_ goes away.
  void SetUp() override {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    FixtureRun typed;
    typed.set_id = "ja:words";
    typed.text = std::string(12, 'a');
    typed.started_unix = now - 3 * 86400;
    keys_.record(typed);
    KeyRun romaji;
    romaji.slow_keys = "k";
    romaji.started_unix = now - 2 * 86400;
    // Six times か and さ need 24 keys, and the wrong q makes 25. With the clean run below, that is
    // 49 tries and 1 error for romaji.
    romaji.exercises = {{"かさかさかさかさかさかさ", "", "kqasakasakasakasakasakasa"}};
    record_key_run(keys_.store(), romaji);
    romaji.started_unix += 600;
    romaji.exercises = {{"かさかさかさかさかさかさ", "", "kasakasakasakasakasakasa"}};
    record_key_run(keys_.store(), romaji);
    KeyRun kana;
    kana.input = InputMethodKana;
    kana.started_unix = now - 86400;
    // Eleven right keys after the wrong first one give 12 tries and 1 error, 8.3%, and leave
    // enough timed tries for a speed.
    kana.exercises = {{"ねねねねねねねねねねね", "", "めねねねねねねねねねねね"}};
    record_key_run(keys_.store(), kana);
    create(keys_.store());
    // Null names no category, so the window opens on all of them and the input method alone
    // decides which runs are counted.
    weak_window_open(window_, nullptr);
  }
  // Looks the entry up by its text, so it does not depend on the position in the combo box. If the
  // text is missing, nothing is chosen and the final check fails.
  void choose_input(WeakInputChoice choice) {
    const WeakWindowControls c = controls();
    const std::vector<std::string> items = combo_items(c.input);
    const std::string wanted = message_text(kInputNames[choice]);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == wanted) choose(c.input, static_cast<int>(i));
    }
    ASSERT_EQ(text_of_selection(c.input), wanted);
  }
  std::string text_of_selection(HWND combo) {
    const int item = selection(combo);
    return item < 0 ? "" : combo_items(combo)[static_cast<std::size_t>(item)];
  }

  // Indexed by the value of WeakInputChoice, so the order here must follow that enum.
  static constexpr MessageId kInputNames[] = {MsgWeakAllInput, MsgInputSystem, MsgInputRomaji,
                                              MsgInputKana};
  HistoryFile keys_;
};

TEST_F(WeakWindowKeyRunsTest, RomajiKeysOnTheLayoutAndKanaUnitsInTheList) {
  const WeakWindowControls c = controls();
  // The choice is shown because this history has runs of more than one input method; with typed
  // runs alone it stays hidden.
  EXPECT_TRUE(IsWindowVisible(c.input));
  EXPECT_EQ(combo_items(c.input),
            (std::vector<std::string>{message_text(MsgWeakAllInput), message_text(MsgInputSystem),
                                      message_text(MsgInputRomaji), message_text(MsgInputKana)}));
  EXPECT_EQ(selection(c.input), 0);
  choose_input(WeakInputRomaji);

  // k 12, a 25 (one of them the wrong q), s 12.
  EXPECT_EQ(text_of(c.summary).rfind(message_format(MsgWeakSessionsTries, 2, 49LL) + "\r\n" +
                                         message_format(MsgWeakErrorRate, "2.0%", 1LL) + "\r\n",
                                     0),
            0u)
      << text_of(c.summary);
  ASSERT_EQ(list_rows(c.chars), 2);
  // か: its keys k (10 timed at 600 ms) and a (11 timed at 200 ms).
  EXPECT_EQ(list_row(c.chars, 0, 6),
            (std::vector<std::string>{
                "か", "4.0%", "25", message_format(MsgWeakTypedAsCell, "kq", 1LL), "",
                message_format(MsgWeakSpeedCell, 8200.0 / 21, 60000.0 * 21 / 8200)}));
  EXPECT_EQ(list_row(c.chars, 1, 6),
            (std::vector<std::string>{"さ", "0.0%", "24", "", "",
                                      message_format(MsgWeakSpeedCell, 200.0, 300.0)}));

  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  const KeyboardViewState* kb = keyboard();
  EXPECT_EQ(kb->layout, jis);
  EXPECT_EQ(kb->show_kana, 0);
  // The map counts by key where the list counts by unit. The wrong q is charged to a, the key that
  // was due, and a is used by both か and さ: 1 error in 25 tries, 4%. By time, the median of 600,
  // 200 and 200 is 200, and k is at three times that.
  const struct {
    std::uint32_t key;
    int level;
    const char* text;
  } by_errors[] = {{'k', WeakLevelStrong, "0%"},
                   {'a', WeakLevelNeedsPractice, "4%"},
                   {'s', WeakLevelStrong, "0%"}},
    by_speed[] = {
        {'k', WeakLevelWeak, "600"}, {'a', WeakLevelStrong, "200"}, {'s', WeakLevelStrong, "200"}};
  for (const auto& k : by_errors) {
    EXPECT_EQ(kb->key_levels[key_of(jis, k.key)], k.level) << static_cast<char>(k.key);
    EXPECT_EQ(utf8(kb->key_texts[key_of(jis, k.key)]), k.text) << static_cast<char>(k.key);
  }
  EXPECT_EQ(utf8(kb->hint_text), message_text(MsgWeakHeatMapTitle));

  // BM_CLICK acts like a real click: it moves the check mark and notifies the parent, where
  // setting the check alone would not redraw the map.
  SendMessageW(c.by_speed, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(c.by_speed, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(c.by_errors, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  for (const auto& k : by_speed) {
    EXPECT_EQ(kb->key_levels[key_of(jis, k.key)], k.level) << static_cast<char>(k.key);
    EXPECT_EQ(utf8(kb->key_texts[key_of(jis, k.key)]), k.text) << static_cast<char>(k.key);
  }
  EXPECT_EQ(utf8(kb->hint_text), message_text(MsgWeakSpeedByKey));
  // The mode stays through a new analysis.
  choose(c.period, 2);
  EXPECT_EQ(utf8(kb->key_texts[key_of(jis, 'k')]), "600");
  SendMessageW(c.by_errors, BM_CLICK, 0, 0);
  EXPECT_EQ(utf8(kb->key_texts[key_of(jis, 'a')]), "4%");
  EXPECT_EQ(utf8(kb->hint_text), message_text(MsgWeakHeatMapTitle));
}

TEST_F(WeakWindowKeyRunsTest, KanaRunsOnTheJisKeysWithTheirLegends) {
  const KeyboardLayout* us = keyboard_layout_get(LayoutUs);
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  // The learner's layout is set to US first, so that the change to JIS for kana can be told from
  // the layout the window started with.
  weak_window_set_layout(window_, us);
  const WeakWindowControls c = controls();
  choose_input(WeakInputKana);
  const KeyboardViewState* kb = keyboard();
  EXPECT_EQ(kb->layout, jis);
  EXPECT_EQ(kb->show_kana, 1);
  EXPECT_EQ(text_of(c.keyboard_label), message_format(MsgWeakKeyboard, "JIS"));
  int ne = -1;
  // The index found here is that of a JIS key, which fits the keyboard because it was just checked
  // to show that layout.
  ASSERT_TRUE(kana_layout_find_key(U'ね', &ne, nullptr));
  EXPECT_EQ(utf8(kb->kana_legends[ne]), kana_layout_legend(ne, 0));
  EXPECT_EQ(kb->key_levels[ne], WeakLevelWeak);  // 1 error in 12: 8 %
  EXPECT_EQ(utf8(kb->key_texts[ne]), "8%");
  ASSERT_EQ(list_rows(c.chars), 1);
  EXPECT_EQ(
      list_row(c.chars, 0, 6),
      (std::vector<std::string>{"ね", "8.3%", "12", message_format(MsgWeakTypedAsCell, "め", 1LL),
                                "", message_format(MsgWeakSpeedCell, 200.0, 300.0)}));

  // The typed runs are drawn on the learner's layout again, without legends.
  choose_input(WeakInputText);
  // The US layout was set before the kana were chosen, so the window has to remember it while the
  // JIS keys are shown.
  EXPECT_EQ(kb->layout, us);
  EXPECT_EQ(kb->show_kana, 0);
  EXPECT_EQ(text_of(c.keyboard_label), message_format(MsgWeakKeyboard, "US"));
  // The typed run has twelve a's without an error, enough for a rating, and it is looked up on the
  // US keys.
  EXPECT_EQ(kb->key_levels[key_of(us, 'a')], WeakLevelStrong);
  EXPECT_EQ(utf8(kb->key_texts[key_of(us, 'a')]), "0%");
}

}  // namespace

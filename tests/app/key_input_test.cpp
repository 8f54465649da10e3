// Romaji and kana runs through the real main window under Wine: the Input
// chooser, the keys as a keyboard delivers them (WM_CHAR for romaji;
// WM_KEYDOWN with the JIS scan codes for kana, whatever character Windows
// would make of them), and the recorded run read back with plain SQL.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/text.h"
#include "history/history_goals.h"
#include "keyboard/jis_scan_codes.h"
#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "widgets/keyboard_view.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

struct Recorded {
  std::string input_method;
  int keys = 0;         // kind 2 events
  int wrong = 0;        // kind 2 events not accepted
  std::string reading;  // of the first exercise
};

// Reads the file through a second, read-only connection while the application still has it open.
// If opening fails, the result keeps its defaults: empty texts and zero counts.
Recorded read_back(const std::string& path) {
  Recorded r;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    return r;
  }
  // Gives an empty string on an SQL error, no row or a NULL column. The text is copied before
  // finalize, which invalidates SQLite's pointer.
  auto text = [db](const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  };
  r.input_method = text("SELECT input_method FROM sessions ORDER BY id DESC LIMIT 1");
  auto number = [db](const char* sql) {
    sqlite3_stmt* st = nullptr;
    // -1 marks a failed query, which a real count of 0 could not be confused with.
    int out = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return out;
  };
  // Counts events of all sessions, so the numbers fit one run only because each test has its own
  // data folder and makes a single run.
  r.keys = number("SELECT COUNT(*) FROM events WHERE kind = 2");
  r.wrong = number("SELECT COUNT(*) FROM events WHERE kind = 2 AND correct = 0");
  r.reading = text("SELECT reading FROM session_problems ORDER BY seq LIMIT 1");
  sqlite3_close(db);
  return r;
}

class KeyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems")));
    write_file(exe_.path("problems\\01_ことば_ja.txt"),
               std::string(kBom) + "写真\t\tしゃしん\nがっこう\n");
    harness_.use_folders(data_.path(), exe_.path());
    app_harness_set_now(1000);
    ASSERT_TRUE(harness_.start(L"Tapwise.exe --lang=ja"));
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }

  AppContext& app() { return harness_.app(); }
  std::uint32_t next_key() { return practice_session_next_key(w_->flow.run.run_session.get()); }
  void choose_input(int item) {
    ASSERT_TRUE(GetWindowLongPtrW(w_->input_list, GWL_STYLE) & WS_VISIBLE);
    SendMessageW(w_->input_list, CB_SETCURSEL, item, 0);
    SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(IdInputList, CBN_SELCHANGE), 0);
  }
  void start() { SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(IdStart, BN_CLICKED), 0); }
  void stop() { SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(IdStop, BN_CLICKED), 0); }
  std::string history_path() const { return data_.path("Mirelane\\history.sqlite3"); }

  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  MainWindow* w_ = nullptr;
};

TEST_F(KeyInputTest, RomajiRunIsJudgedKeyByKeyAndRecordedAsRomaji) {
  choose_input(1);
  start();
  ASSERT_TRUE(practice_in_progress(w_->flow));
  SendMessageW(w_->input_box, WM_CHAR, L'q', 1);  // wrong: one error
  for (int i = 0; i < 40; ++i) {
    app_harness_advance(200);
    SendMessageW(w_->input_box, WM_CHAR, static_cast<wchar_t>(next_key()), 1);
  }
  stop();
  const Recorded r = read_back(history_path());
  EXPECT_EQ(r.input_method, "romaji");
  EXPECT_EQ(r.wrong, 1);
  EXPECT_EQ(r.keys, 41);
  char setting[16] = {};
  ASSERT_EQ(history_get_setting(app().history, "input_method", "", setting, sizeof setting),
            StatusOk);
  EXPECT_STREQ(setting, "romaji");
}

TEST_F(KeyInputTest, KanaRunFollowsTheJisKeyPositions) {
  choose_input(2);
  start();
  ASSERT_TRUE(practice_in_progress(w_->flow));
  const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
  const auto* view = reinterpret_cast<const KeyboardViewState*>(
      GetWindowLongPtrW(w_->keyboard_view, GWLP_USERDATA));
  for (int i = 0; i < 12; ++i) {
    int key = -1;
    int shift = 0;
    ASSERT_TRUE(kana_layout_find_key(next_key(), &key, &shift)) << next_key();
    // The hint line names the kana with the key's caption ("゛（@）").
    char kana[4];
    const std::string named = std::string(kana, text_encode_code_point(next_key(), kana)) + "（" +
                              jis->keys[key].label + "）";
    ASSERT_NE(view->hint_text, nullptr);
    EXPECT_NE(utf8(view->hint_text).find(named), std::string::npos) << utf8(view->hint_text);
    std::uint32_t scan = 0;
    for (std::uint32_t s = 1; s < 0x80 && !scan; ++s)
      if (jis_key_for_scan_code(jis, s) == key) scan = s;
    ASSERT_NE(scan, 0u);
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    // The character Windows would make of the key does not matter.
    app_harness_advance(200);
    const LPARAM data = 1 | static_cast<LPARAM>(scan << 16);
    SendMessageW(w_->input_box, WM_KEYDOWN, 'A', data);
    SendMessageW(w_->input_box, WM_CHAR, L'a', data);
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
  }
  stop();
  const Recorded r = read_back(history_path());
  EXPECT_EQ(r.input_method, "kana");
  EXPECT_EQ(r.keys, 12);
  EXPECT_EQ(r.wrong, 0);
}

// "hunokure" for ふんおくれ, the o typed again and again where ん asks for a
// second n: the hint line under the keyboard says why from the second o on,
// in kana input the next key is named by its kana; at the end the result
// keyboard charges the place once to N.
TEST_F(KeyInputTest, AStuckRomajiLearnerReadsWhyOnTheHintLine) {
  write_file(data_.path("Mirelane\\problems\\遅れ.txt"), std::string(kBom) + "ふんおくれ\n");
  app().refresh_catalogue(app(), 0);
  ASSERT_EQ(app().catalog.entries.size(), 2u);
  choose(w_->category_list, 1);
  choose_input(1);
  start();
  ASSERT_TRUE(practice_in_progress(w_->flow));
  const auto hint = [this] {
    const auto* st = reinterpret_cast<const KeyboardViewState*>(
        GetWindowLongPtrW(w_->keyboard_view, GWLP_USERDATA));
    return st && st->hint_text ? utf8(st->hint_text) : std::string();
  };
  for (wchar_t c : std::wstring(L"huno")) SendMessageW(w_->input_box, WM_CHAR, c, 1);
  EXPECT_EQ(hint().find("nn"), std::string::npos) << hint();  // one slip: the next key as usual
  for (int i = 0; i < 20; ++i) SendMessageW(w_->input_box, WM_CHAR, L'o', 1);
  EXPECT_EQ(hint(), "「ん」の後に母音・や行・な行が続くときは nn と打ちます（んお：nno）");
  for (wchar_t c : std::wstring(L"nokure")) {
    app_harness_advance(200);
    SendMessageW(w_->input_box, WM_CHAR, c, 1);
  }
  stop();
  const Recorded r = read_back(history_path());
  EXPECT_EQ(r.wrong, 21);  // every refused o is an error of the run...
  const KeyboardLayout* layout = app().layout;
  int n = -1;
  ASSERT_TRUE(keyboard_layout_find_key(layout, 'n', &n, nullptr));
  const auto* st = reinterpret_cast<const KeyboardViewState*>(
      GetWindowLongPtrW(w_->keyboard_view, GWLP_USERDATA));
  ASSERT_NE(st->key_texts[n], nullptr);
  EXPECT_STREQ(st->key_texts[n], L"x1");  // ...but one place missed, charged once to N
}

}  // namespace

// Guided lessons through the real main window under Wine: the mode and the
// Lessons chooser, the key-set row and the keyboard's marks read back, an
// English and a romaji lesson typed key by key and recorded with the guided
// mode, the report after it, the settings controls, and the History
// window's condition list and the CSV export seeing the lessons, the view
// kept when the exercise files change, and Weak Spots offering the lessons.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/main_window.h"
#include "guide/guide_settings.h"
#include "history/history_export.h"
#include "history/history_query.h"
#include "keyboard/keyboard_layout.h"
#include "tests/app/app_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_readback.h"
#include "tools/history_window_text.h"
#include "tools/weak_window.h"
#include "widgets/key_set_row.h"
#include "widgets/keyboard_view.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

struct Lesson {
  std::string set_id, practice, input_method, set_version, genre;
  std::vector<std::string> texts;
};

Lesson read_lesson(const std::string& path) {
  Lesson l;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return l;
  }
  sqlite3_stmt* st = nullptr;
  auto text = [&st](int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  if (sqlite3_prepare_v2(db,
                         "SELECT set_id, practice, input_method, set_version, genre FROM sessions "
                         "ORDER BY id DESC LIMIT 1",
                         -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    l = {text(0), text(1), text(2), text(3), text(4), {}};
  }
  sqlite3_finalize(st);
  st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT text FROM session_problems WHERE session_id = "
                         "(SELECT MAX(id) FROM sessions) ORDER BY seq",
                         -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) l.texts.push_back(text(0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return l;
}

std::string hex(ExerciseHash h) {
  char out[kHashHexSize];
  text_hash_hex(h, out);
  return out;
}

class GuidedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(utf8_path(exe_.path("problems")));
    std::filesystem::create_directories(utf8_path(exe_.path("problems\\en")));
    write_file(exe_.path("problems\\01_ことば_ja.txt"), std::string(kBom) + "ねこ\nいぬ\n");
    write_file(exe_.path("problems\\en\\01_Home row_en.txt"), std::string(kBom) + "asdf\n");
    harness_.use_folders(data_.path(), exe_.path());
    app_harness_set_now(1000);
  }
  void TearDown() override { harness_.close(); }

  void open(const wchar_t* command_line) {
    ASSERT_TRUE(harness_.start(command_line));
    w_ = harness_.window();
    ASSERT_NE(w_, nullptr);
  }
  AppContext& app() { return harness_.app(); }
  void command(int id, int code = BN_CLICKED) {
    SendMessageW(w_->hwnd, WM_COMMAND, MAKEWPARAM(id, code), 0);
  }
  void choose(HWND combo, int id, int item) {
    SendMessageW(combo, CB_SETCURSEL, item, 0);
    command(id, CBN_SELCHANGE);
  }
  void guided(int lessons_item) {
    choose(w_->mode_list, IdModeList, 3);
    choose(w_->guide.lessons_list, IdGuideLessonsList, lessons_item);
  }
  std::vector<KeySetRowKey> row() {
    std::vector<KeySetRowKey> keys(kKeySetRowMaxKeys);
    keys.resize(static_cast<std::size_t>(
        key_set_row_keys(w_->guide.key_row, keys.data(), kKeySetRowMaxKeys)));
    return keys;
  }
  bool running() { return practice_in_progress(w_->flow); }
  // Shown as the window shows it (the harness keeps the main window hidden).
  static bool shown(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  std::uint32_t next_key() { return practice_session_next_key(w_->flow.run.run_session.get()); }
  // Types the lesson to its end as a keyboard would, a key every 200 ms.
  void type_lesson() {
    for (int guard = 0; running() && guard < 3000; ++guard) {
      app_harness_advance(200);
      SendMessageW(w_->input_box, WM_CHAR, static_cast<wchar_t>(next_key()), 1);
    }
    EXPECT_FALSE(running()) << "the lesson ends at its last key";
  }
  std::string history_path() const { return data_.path("Mirelane\\history.sqlite3"); }

  TempDir data_;
  TempDir exe_;
  AppHarness harness_;
  MainWindow* w_ = nullptr;
};

TEST_F(GuidedWindowTest, EnglishLessonTypedThroughTheWindowAndRecordedAsGuided) {
  open(L"Tapwise.exe --lang=en");
  guided(0);
  EXPECT_TRUE(shown(w_->guide.key_row));
  EXPECT_TRUE(shown(w_->guide.lessons_list));
  EXPECT_FALSE(shown(w_->category_list));
  std::vector<KeySetRowKey> keys = row();
  ASSERT_EQ(keys.size(), 26u);
  const char32_t first[] = U"fjdkslae";
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(keys[i].included, i < 8 ? 1 : 0) << i;
    if (i < 8) {
      EXPECT_EQ(keys[i].key, static_cast<std::uint32_t>(first[i]));
    }
  }
  EXPECT_EQ(keys[0].focus, 1);
  EXPECT_EQ(text_of(w_->guide.line)
                .rfind(message_format(MsgGuideFocusSpeed, "f", message_text(MsgGuideNoSpeed)), 0),
            0u);
  // The keyboard marks the included keys: f is marked, q is not.
  const auto* kb =
      reinterpret_cast<KeyboardViewState*>(GetWindowLongPtrW(w_->keyboard_view, GWLP_USERDATA));
  ASSERT_NE(kb, nullptr);
  int f = -1, q = -1;
  keyboard_layout_find_key(kb->layout, 'f', &f, nullptr);
  keyboard_layout_find_key(kb->layout, 'q', &q, nullptr);
  EXPECT_EQ(kb->has_marks, 1);
  EXPECT_EQ(kb->key_marked[f], 1);
  EXPECT_EQ(kb->key_marked[q], 0);

  command(IdStart);
  ASSERT_TRUE(running());
  EXPECT_FALSE(IsWindowEnabled(w_->guide.lessons_list));
  type_lesson();
  const Lesson l = read_lesson(history_path());
  EXPECT_EQ(l.set_id, "guided:en");
  EXPECT_EQ(l.practice, "guided");
  EXPECT_EQ(l.input_method, "");
  EXPECT_EQ(l.set_version, hex(guide_set_version(GuideInputEnglish, 8)));
  EXPECT_EQ(l.genre, message_text(MsgGuideGenreEnglish));
  ASSERT_EQ(l.texts.size(), 3u);
  // The row has the lesson's figures now, and the line tells the focus key's
  // speed before and after it.
  keys = row();
  EXPECT_GT(keys[0].confidence, 0.0f);
  EXPECT_NE(text_of(w_->guide.line).find(message_text(MsgGuideNoSpeed)), std::string::npos);
  EXPECT_NE(text_of(w_->guide.line).find("\xE2\x86\x92"), std::string::npos);  // →

  // The History window lists the lessons as their own condition, its mode
  // named; the CSV export carries them.
  HistoryCondition* conditions = nullptr;
  std::size_t count = 0;
  ASSERT_EQ(history_list_conditions(app().history, &conditions, &count), StatusOk);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(conditions[0].practice, "guided");
  EXPECT_NE(history_condition_text(conditions[0]).find(message_text(MsgModeGuided)),
            std::string::npos);
  history_free(conditions);
  const std::string csv = data_.path("export.csv");
  ASSERT_EQ(history_export_csv(app().history, csv.c_str(), "header\r\n"), StatusOk);
  EXPECT_NE(read_file(csv).find(",guided,"), std::string::npos);
}

TEST_F(GuidedWindowTest, RomajiLessonTypedKeyByKeyAndRecordedAsGuidedRomaji) {
  open(L"Tapwise.exe --lang=ja");
  guided(1);
  std::vector<KeySetRowKey> keys = row();
  ASSERT_EQ(keys.size(), guide_order(GuideInputRomaji).keys.size());
  EXPECT_EQ(keys[0].key, U'a');
  EXPECT_EQ(keys[6].included, 1);
  EXPECT_EQ(keys[7].included, 0);
  command(IdStart);
  ASSERT_TRUE(running());
  EXPECT_EQ(w_->flow.run.run_input_method, InputMethodRomaji);
  SendMessageW(w_->input_box, WM_CHAR, L'q', 1);  // one wrong key
  type_lesson();
  const Lesson l = read_lesson(history_path());
  EXPECT_EQ(l.set_id, "guided:ja");
  EXPECT_EQ(l.practice, "guided");
  EXPECT_EQ(l.input_method, "romaji");
  EXPECT_EQ(l.set_version, hex(guide_set_version(GuideInputRomaji, 7)));
  ASSERT_EQ(l.texts.size(), 3u);
  keys = row();
  EXPECT_GT(keys[0].confidence, 0.0f);
}

TEST_F(GuidedWindowTest, SettingsNextKeyAndFocusPickedByHand) {
  open(L"Tapwise.exe --lang=en");
  guided(0);
  // A target: stored for the input, and the row judged against it.
  const int items = static_cast<int>(SendMessageW(w_->guide.target_list, CB_GETCOUNT, 0, 0));
  ASSERT_GT(items, 3);
  choose(w_->guide.target_list, IdGuideTargetList, 0);
  GuideSettings s;
  ASSERT_EQ(guide_settings_read(app().history, GuideInputEnglish, &s), StatusOk);
  EXPECT_EQ(s.target, 20);
  SendMessageW(w_->guide.accuracy_check, BM_SETCHECK, BST_CHECKED, 0);
  command(IdGuideAccuracy);
  ASSERT_EQ(guide_settings_read(app().history, GuideInputEnglish, &s), StatusOk);
  EXPECT_TRUE(s.require_accuracy);
  // The next key by hand: nine keys (none has figures yet: the focus stays
  // on the first of the weakest).
  command(IdGuideNextKey);
  std::vector<KeySetRowKey> keys = row();
  EXPECT_EQ(keys[8].included, 1);
  EXPECT_EQ(keys[9].included, 0);
  // The focus picked by hand: item 3 is the third key, d.
  choose(w_->guide.focus_list, IdGuideFocusList, 3);
  keys = row();
  EXPECT_EQ(keys[2].focus, 1);
  ASSERT_EQ(guide_settings_read(app().history, GuideInputEnglish, &s), StatusOk);
  EXPECT_EQ(s.focus_key, U'd');
  // The lesson made now has the nine keys, recorded as such.
  command(IdStart);
  ASSERT_TRUE(running());
  type_lesson();
  EXPECT_EQ(read_lesson(history_path()).set_version, hex(guide_set_version(GuideInputEnglish, 9)));
  // Back to free practice: the category chooser and no marks.
  choose(w_->mode_list, IdModeList, 0);
  EXPECT_TRUE(shown(w_->category_list));
  EXPECT_FALSE(shown(w_->guide.key_row));
  const auto* kb =
      reinterpret_cast<KeyboardViewState*>(GetWindowLongPtrW(w_->keyboard_view, GWLP_USERDATA));
  EXPECT_EQ(kb->has_marks, 0);
}

// Exercise files that change while the lessons are shown leave the guided
// view as it was; Weak Spots offers the lessons' sets under the names the
// History window gives them and opens on the lessons chosen.
TEST_F(GuidedWindowTest, ChangedExerciseFilesKeepTheGuidedViewAndWeakSpotsOffersTheLessons) {
  open(L"Tapwise.exe --lang=en");
  guided(0);
  const std::string press_start = message_text(MsgGuidePressStart);
  EXPECT_EQ(utf8(panel_content(w_->exercise_panel).text.c_str()), press_start);
  write_file(exe_.path("problems\\en\\02_More_en.txt"), std::string(kBom) + "more\n");
  app().refresh_catalogue(app(), 1);
  EXPECT_EQ(utf8(panel_content(w_->exercise_panel).text.c_str()), press_start);
  EXPECT_TRUE(shown(w_->guide.key_row));
  EXPECT_FALSE(shown(w_->category_list));

  command(IdWeakSpots);
  const WeakWindowControls weak = weak_window_controls(app().weak_window);
  ASSERT_NE(weak.window, nullptr);
  const std::vector<std::string> items = combo_items(weak.category);
  const std::string english = message_text(MsgGuideGenreEnglish);
  const std::string japanese = message_text(MsgGuideGenreJapanese);
  EXPECT_EQ(std::count(items.begin(), items.end(), english), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), japanese), 1);
  EXPECT_EQ(text_of(weak.category), english);
  ShowWindow(weak.window, SW_HIDE);
  choose(w_->guide.lessons_list, IdGuideLessonsList, 1);
  command(IdWeakSpots);
  EXPECT_EQ(text_of(weak.category), japanese);
}

TEST_F(GuidedWindowTest, WithoutAHistoryLessonsStillRunAndTheLineSaysNothingIsKept) {
  std::filesystem::create_directories(utf8_path(data_.path("Mirelane")));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(history_path().c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
               "INSERT INTO meta VALUES('schema_version', '9');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  open(L"Tapwise.exe --lang=en");
  ASSERT_EQ(app().history, nullptr);
  guided(0);
  EXPECT_EQ(text_of(w_->guide.line).rfind(message_text(MsgGuideNoHistory), 0), 0u);
  command(IdStart);
  ASSERT_TRUE(running());
  type_lesson();
  // The next lesson starts from the first keys again.
  EXPECT_EQ(row()[8].included, 0);
  EXPECT_EQ(text_of(w_->guide.line).rfind(message_text(MsgGuideNoHistory), 0), 0u);
}

}  // namespace

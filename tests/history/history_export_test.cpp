// CSV and JSON export: exact bytes of a small fixture history, parsing by
// Python's csv and json modules, and the failure paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "history/history_export.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

#ifndef TAPWISE_HISTORY_FIXTURES
#error "TAPWISE_HISTORY_FIXTURES must name the fixture folder"
#endif

namespace {

constexpr const char* kEnglishHeader =
    "id,Started,Started (UTC),Set ID,Set version,Category,Mode,Error handling,Input method,Time "
    "limit (ms),Elapsed (ms),Correct characters,Attempts,Correct attempts,Errors,Corrections,"
    "Completed,Speed (chars/min),Accuracy (%),Platform,App version\r\n";
constexpr const char* kJapaneseHeader =
    "id,開始日時,開始日時(UTC),問題セットID,問題セットの版,ジャンル,練習方式,判定方式,入力方式,"
    "時間制限(ミリ秒),経過時間(ミリ秒),正しく入力した文字数,入力試行数,正しい入力試行数,誤入力数,"
    "訂正数,完了問題数,入力速度(文字/分),正確性(%),実行環境,アプリの版\r\n";

std::string fixture(const char* name) {
  return read_file(std::string(TAPWISE_HISTORY_FIXTURES) + "/" + name);
}

// Three sessions: one typed through the engine with awkward texts, one of
// 0 ms, and one without exercises or events (seeded directly).
void build_fixture_history(HistoryStore* store, const std::string& path) {
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  const std::uint32_t first[] = {'a', ',', '"'};
  const std::uint32_t second[] = {'\t', 0x0C, 0x65E5};  // TAB, form feed, 日
  ASSERT_EQ(practice_session_add_exercise(s.get(), first, 3), StatusOk);
  ASSERT_EQ(practice_session_feed_char(s.get(), 'a', 1000), StatusOk);
  ASSERT_EQ(practice_session_feed_char(s.get(), 'x', 1200), StatusOk);
  ASSERT_EQ(practice_session_backspace(s.get(), 1300), StatusOk);
  ASSERT_EQ(practice_session_feed_utf8(s.get(), ",\"", 2, 1500), StatusOk);
  ASSERT_EQ(practice_session_add_exercise(s.get(), second, 3), StatusOk);
  ASSERT_EQ(practice_session_feed_utf8(s.get(), "\t\x0c\xE6\x97\xA5", 5, 4000), StatusOk);
  practice_session_finish(s.get(), 13000);
  SessionRecordInfo info = record_info("my:words", 1748693227);
  info.genre = "Words, \"basic\"\r\nsecond line";
  ASSERT_EQ(history_save_session(store, &info, s.get(), nullptr), StatusOk);

  PracticeSessionPtr quick(practice_session_create(JudgeStrict));
  const std::uint32_t one[] = {'q'};
  ASSERT_EQ(practice_session_add_exercise(quick.get(), one, 1), StatusOk);
  ASSERT_EQ(practice_session_feed_char(quick.get(), 'q', 500), StatusOk);
  practice_session_finish(quick.get(), 500);
  info = record_info("en:basic", 1748705400, "timed");
  info.genre = " leading space";
  ASSERT_EQ(history_save_session(store, &info, quick.get(), nullptr), StatusOk);

  RawDb(path).exec(
      "INSERT INTO sessions(started_at, set_id, set_version, genre, practice, judge, "
      "input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, "
      "misses, corrections, completed, platform, app_version) VALUES('2025-06-01T16:00:00Z', "
      "'back\\slash', 'ffffffffffffffff', '', 'free', 'strict', 'ime', 0, 15000, 0, 0, 0, 0, 0, "
      "0, 'windows-x86', '1.1.0');");
}

// The export time is the only part that changes from run to run.
std::string without_export_time(std::string json) {
  const std::string key = "\"exported_at\": \"";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return json;
  const std::size_t end = json.find('"', at + key.size());
  return json.replace(at + key.size(), end - at - key.size(), "EXPORT-TIME");
}

}  // namespace

TEST(HistoryExport, CsvBytesOfTheFixtureHistory) {
  use_japan_time();
  TempDir dir;
  const std::string db_path = dir.path("history.sqlite3");
  StorePtr store = open_store(db_path);
  build_fixture_history(store.get(), db_path);
  const std::string out = dir.path("export.csv");
  ASSERT_EQ(history_export_csv(store.get(), out.c_str(), kEnglishHeader), StatusOk);
  EXPECT_EQ(read_file(out), fixture("export.csv"));

  // The header is the caller's (localised) text; the rows do not change.
  ASSERT_EQ(history_export_csv(store.get(), out.c_str(), kJapaneseHeader), StatusOk);
  const std::string expected = fixture("export.csv");
  const std::size_t rows = expected.find("\r\n") + 2;
  EXPECT_EQ(read_file(out), "\xEF\xBB\xBF" + std::string(kJapaneseHeader) + expected.substr(rows));
}

TEST(HistoryExport, JsonBytesOfTheFixtureHistory) {
  use_japan_time();
  TempDir dir;
  const std::string db_path = dir.path("history.sqlite3");
  StorePtr store = open_store(db_path);
  build_fixture_history(store.get(), db_path);
  const std::string out = dir.path("export.json");
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(history_export_json(store.get(), out.c_str()), StatusOk);
  const std::string json = read_file(out);
  EXPECT_EQ(without_export_time(json), fixture("export.json"));

  char stamp[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(before, stamp);
  const std::size_t at = json.find("\"exported_at\": \"") + 16;
  EXPECT_LE(std::string(stamp), json.substr(at, 20));
  EXPECT_EQ(json.substr(at + 19, 2), "Z\"");
}

TEST(HistoryExport, EmptyHistory) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  const std::string csv = dir.path("empty.csv");
  const std::string json = dir.path("empty.json");
  ASSERT_EQ(history_export_csv(store.get(), csv.c_str(), kEnglishHeader), StatusOk);
  EXPECT_EQ(read_file(csv), "\xEF\xBB\xBF" + std::string(kEnglishHeader));
  ASSERT_EQ(history_export_json(store.get(), json.c_str()), StatusOk);
  const std::string text = read_file(json);
  EXPECT_NE(text.find("\"sessions\": [\n  ]\n}\n"), std::string::npos) << text;
}

TEST(HistoryExport, FailuresCreateNoFileOrReportTheCause) {
  TempDir dir;
  const std::string db_path = dir.path("history.sqlite3");
  StorePtr store = open_store(db_path);
  save_run(store.get(), RunScript{});
  const std::string csv = dir.path("out.csv");
  const std::string json = dir.path("out.json");

  EXPECT_EQ(history_export_csv(nullptr, csv.c_str(), kEnglishHeader), StatusInvalidArgument);
  EXPECT_EQ(history_export_csv(store.get(), nullptr, kEnglishHeader), StatusInvalidArgument);
  EXPECT_EQ(history_export_csv(store.get(), csv.c_str(), nullptr), StatusInvalidArgument);
  EXPECT_EQ(history_export_json(nullptr, json.c_str()), StatusInvalidArgument);
  EXPECT_EQ(history_export_json(store.get(), nullptr), StatusInvalidArgument);

  const std::string nowhere = dir.path("missing/out.csv");
  EXPECT_EQ(history_export_csv(store.get(), nowhere.c_str(), kEnglishHeader), StatusReadFailed);
  EXPECT_EQ(history_export_json(store.get(), nowhere.c_str()), StatusReadFailed);

  // A table the export needs is missing: no statement, no file. (Changed
  // through the store's own connection, whose schema is then current, so the
  // prepare itself fails.)
  ASSERT_EQ(sqlite3_exec(store->db, "DROP TABLE events;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(history_export_json(store.get(), json.c_str()), StatusDatabaseError);
  ASSERT_EQ(sqlite3_exec(store->db, "ALTER TABLE sessions RENAME TO old_sessions;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(history_export_csv(store.get(), csv.c_str(), kEnglishHeader), StatusDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(utf8_path(csv)));
  EXPECT_FALSE(std::filesystem::exists(utf8_path(json)));
}

TEST(HistoryExport, JsonStringEscapes) {
  TempDir dir;
  const std::string path = dir.path("s.txt");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  json_write_string(f, "a\"b\\c\r\n\t\x01\x0c\x1f\x7f\xE6\x97\xA5/");
  json_write_string(f, nullptr);
  json_write_string(f, "");
  std::fclose(f);
  EXPECT_EQ(read_file(path),
            "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u000c\\u001f\x7f\xE6\x97\xA5/\"\"\"\"\"");
}

#ifndef _WIN32
// Spreadsheet and tool view: Python's csv module reads 21 fields per row with
// the awkward texts intact, and json.tool accepts the document.
TEST(HistoryExport, PythonParsesBothFormats) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  use_japan_time();
  TempDir dir;
  const std::string db_path = dir.path("history.sqlite3");
  StorePtr store = open_store(db_path);
  build_fixture_history(store.get(), db_path);
  for (int i = 0; i < 40; ++i) save_run(store.get(), RunScript{});
  const std::string csv = dir.path("h.csv");
  const std::string json = dir.path("h.json");
  ASSERT_EQ(history_export_csv(store.get(), csv.c_str(), kJapaneseHeader), StatusOk);
  ASSERT_EQ(history_export_json(store.get(), json.c_str()), StatusOk);

  const std::string script = dir.path("check.py");
  write_file(script,
             "import csv, json, sys\n"
             "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
             "assert all(len(r) == 21 for r in rows), [len(r) for r in rows]\n"
             "assert rows[0][1] == '開始日時', rows[0]\n"
             "doc = json.load(open(sys.argv[2], encoding='utf-8'))\n"
             "s = doc['sessions']\n"
             "assert doc['format'] == 'mirelane-history' and doc['schema_version'] == 2\n"
             "assert [r[0] for r in rows[1:]] == [str(x['id']) for x in s]\n"
             "assert rows[1][5] == s[0]['genre'] == 'Words, \"basic\"\\r\\nsecond line'\n"
             "assert rows[2][5] == ' leading space' and s[1]['speed_cpm'] is None\n"
             "assert s[0]['problems'][1]['text'] == '\\t\\x0c\\u65e5'\n"
             "assert s[2]['problems'] == [] and s[2]['events'] == []\n"
             "assert len(s[3]['events']) == 3 and s[3]['events'][0] == [0, 0, 0, 97, 97, 0, 1]\n"
             "print(len(rows) - 1, len(s))\n");
  const std::string result = dir.path("result.txt");
  ASSERT_EQ(
      std::system(("python3 '" + script + "' '" + csv + "' '" + json + "' > '" + result + "' 2>&1")
                      .c_str()),
      0)
      << read_file(result);
  EXPECT_EQ(read_file(result), "43 43\n");
  ASSERT_EQ(std::system(("python3 -m json.tool '" + json + "' > /dev/null").c_str()), 0);
}
#endif

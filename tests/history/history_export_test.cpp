// CSV and JSON export: exact bytes of a small fixture history, parsing by
// Python's csv and json modules, the local times against SQLite's own, and
// the failure paths: a failed, cancelled or full-disk export leaves the
// target as it was, and another connection can record between two chunks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "history/export_local_time.h"
#include "history/history_export.h"
#include "tests/history/history_test_util.h"
#include "tests/support/file_fault.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#ifndef TAPWISE_HISTORY_FIXTURES
#error "TAPWISE_HISTORY_FIXTURES must name the fixture folder"
#endif

namespace {

// The caller's header goes out as given, so it has to bring its own CRLF and name the same 21
// columns as the rows. The byte order mark is not part of it: the export writes that in front.
constexpr const char* kEnglishHeader =
    "id,Started,Started (UTC),Set ID,Set version,Category,Mode,Error handling,Input method,Time "
    "limit (ms),Elapsed (ms),Correct characters,Attempts,Correct attempts,Errors,Corrections,"
    "Completed,Speed (chars/min),Accuracy (%),Platform,App version\r\n";
// The same 21 columns in the same order as the English header, which lets one set of expected rows
// serve both.
constexpr const char* kJapaneseHeader =
    "id,開始日時,開始日時(UTC),問題セットID,問題セットの版,ジャンル,練習方式,判定方式,入力方式,"
    "時間制限(ミリ秒),経過時間(ミリ秒),正しく入力した文字数,入力試行数,正しい入力試行数,誤入力数,"
    "訂正数,完了問題数,入力速度(文字/分),正確性(%),実行環境,アプリの版\r\n";

// A fixture file; the JSON one carries the current schema version.
std::string fixture(const char* name) {
  // Read as bytes, so the CRLF line ends and the byte order mark of the CSV fixture take part in
  // the comparison.
  std::string text = read_file(std::string(TAPWISE_HISTORY_FIXTURES) + "/" + name);
  // The fixture has to keep this exact text, spacing and number included. In a file without it,
  // such as the CSV one, nothing is found and the text is returned unchanged.
  const std::string key = "\"schema_version\": 2,";
  if (const std::size_t at = text.find(key); at != std::string::npos)
    text.replace(at, key.size(),
                 "\"schema_version\": " + std::to_string(HISTORY_SCHEMA_VERSION) + ",");
  return text;
}

// Three sessions: one typed through the engine with awkward texts, one of
// 0 ms, and one without exercises or events (seeded directly).
void build_fixture_history(HistoryStore* store, const std::string& path) {
  // Session 1, with free judging: at position 1 an x is typed where a comma is expected, taken
  // back with a backspace, and the exercise is then completed. This gives the export an error and
  // a correction as well as plain hits.
  PracticeSessionPtr s(practice_session_create(JudgeFree));
  const std::uint32_t first[] = {'a', ',', '"'};
  const std::uint32_t second[] = {'\t', 0x0C, 0x65E5};  // TAB, form feed, 日
  // Exercise lengths count code points, while the UTF-8 feeds below count bytes: this text is 3
  // code points, and its last two are fed as 2 bytes.
  ASSERT_EQ(practice_session_add_exercise(s.get(), first, 3), StatusOk);
  ASSERT_EQ(practice_session_feed_char(s.get(), 'a', 1000), StatusOk);
  ASSERT_EQ(practice_session_feed_char(s.get(), 'x', 1200), StatusOk);
  ASSERT_EQ(practice_session_backspace(s.get(), 1300), StatusOk);
  ASSERT_EQ(practice_session_feed_utf8(s.get(), ",\"", 2, 1500), StatusOk);
  ASSERT_EQ(practice_session_add_exercise(s.get(), second, 3), StatusOk);
  // Five bytes for three characters: one for the TAB, one for the form feed and three for 日. The
  // control characters are there for the JSON escapes.
  ASSERT_EQ(practice_session_feed_utf8(s.get(), "\t\x0c\xE6\x97\xA5", 5, 4000), StatusOk);
  practice_session_finish(s.get(), 13000);
  // 1748693227 is 2025-05-31T12:07:07Z, which is 21:07:07 on the same day in Japan.
  SessionRecordInfo info = record_info("my:words", 1748693227);
  // Comma, quotes and a line break in one field: the CSV has to quote the field and double its
  // quotes, or this row would fall apart into more columns and lines.
  info.genre = "Words, \"basic\"\r\nsecond line";
  ASSERT_EQ(history_save_session(store, &info, s.get(), nullptr), StatusOk);

  // Session 2: its only key and its finish are both at 500, so the elapsed time is 0 ms and no
  // speed can be worked out. The export has to leave the speed empty instead of dividing by zero.
  PracticeSessionPtr quick(practice_session_create(JudgeStrict));
  const std::uint32_t one[] = {'q'};
  ASSERT_EQ(practice_session_add_exercise(quick.get(), one, 1), StatusOk);
  ASSERT_EQ(practice_session_feed_char(quick.get(), 'q', 500), StatusOk);
  practice_session_finish(quick.get(), 500);
  // 1748705400 is 2025-05-31T15:30:00Z, already 00:30 on 1 June in Japan, so the local and UTC
  // columns differ in their date too.
  info = record_info("en:basic", 1748705400, "timed");
  info.genre = " leading space";
  ASSERT_EQ(history_save_session(store, &info, quick.get(), nullptr), StatusOk);

  // A judged reading, as a romaji or kana run stores it, goes out with its
  // exercise.
  RawDb(path).exec("UPDATE session_problems SET reading = 'きゅー' WHERE session_id = 2;");
  // Session 3 has 0 attempts, so accuracy has no divisor, and a backslash in the set id that JSON
  // must escape. Written with plain SQL because it has neither exercises nor events; its empty
  // genre also tests an empty text field.
  RawDb(path).exec(
      "INSERT INTO sessions(started_at, set_id, set_version, genre, practice, judge, "
      "input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, "
      "misses, corrections, completed, platform, app_version) VALUES('2025-06-01T16:00:00Z', "
      "'back\\slash', 'ffffffffffffffff', '', 'free', 'strict', 'ime', 0, 15000, 0, 0, 0, 0, 0, "
      "0, 'windows-x86', '1.1.0');");
}

// SQLite's own local text of a stored time, "" for NULL.
class SqlStatementForTest {
 public:
  // Keeps a statement on the caller's connection, so the object has to be destroyed before that
  // connection is closed.
  explicit SqlStatementForTest(sqlite3* db) {
    // Prepared once and run again for each text. The local time is worked out at each run, so a
    // change of TZ between two calls takes effect without preparing again.
    sqlite3_prepare_v2(db, "SELECT strftime('%Y-%m-%d %H:%M:%S', ?1, 'localtime');", -1, &stmt_,
                       nullptr);
  }
  // If the prepare failed, stmt_ is null and finalizing it does nothing.
  ~SqlStatementForTest() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same statement a second time.
  SqlStatementForTest(const SqlStatementForTest&) = delete;
  SqlStatementForTest& operator=(const SqlStatementForTest&) = delete;
  // Returns what SQLite makes of the stored text, or an empty string when it cannot read it as a
  // time.
  std::string local(const std::string& utc) {
    // SQLite refuses to bind a value while a statement is in the middle of a run, so it is reset
    // first.
    sqlite3_reset(stmt_);
    sqlite3_bind_text(stmt_, 1, utc.data(), static_cast<int>(utc.size()), SQLITE_TRANSIENT);
    std::string out;
    // strftime gives NULL for a text that is no valid time, and the column pointer is then null,
    // from which no std::string may be built.
    if (sqlite3_step(stmt_) == SQLITE_ROW && sqlite3_column_text(stmt_, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 0));
    // Ends the run after the one row, so the statement is not left active on the store's
    // connection between calls. The text was copied into out before this, because the reset
    // invalidates the column pointer.
    sqlite3_reset(stmt_);
    return out;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The export time is the only part that changes from run to run.
std::string without_export_time(std::string json) {
  const std::string key = "\"exported_at\": \"";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return json;
  const std::size_t end = json.find('"', at + key.size());
  return json.replace(at + key.size(), end - at - key.size(), "EXPORT-TIME");
}

}  // namespace

// The expected bytes hold local times, so the zone is set to Japan's before anything is exported;
// otherwise the result would depend on the machine.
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
  // The first CRLF ends the header, since no column title holds a line break; the 2 steps over it.
  // The byte order mark stands before the header and is cut off with it, so it is put back below.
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
  // Taken before the export, so the time written in the file can be equal or later, but not
  // earlier.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(history_export_json(store.get(), out.c_str()), StatusOk);
  const std::string json = read_file(out);
  EXPECT_EQ(without_export_time(json), fixture("export.json"));

  char stamp[HISTORY_TIME_TEXT_SIZE];
  history_format_utc(before, stamp);
  // 16 is the length of the searched key with its colon, space and opening quote, so at is the
  // first digit of the year.
  const std::size_t at = json.find("\"exported_at\": \"") + 16;
  // Both are UTC texts of 20 characters in the form 2025-06-01T00:00:00Z. With a fixed width and
  // the largest unit first, comparing them as strings compares them as times.
  EXPECT_LE(std::string(stamp), json.substr(at, 20));
  // Characters 0 to 18 are date and time, so index 19 has to be the Z, directly followed by the
  // closing quote.
  EXPECT_EQ(json.substr(at + 19, 2), "Z\"");
}

// With no session, the CSV is still a valid file of one header line, and the JSON array opens and
// closes without an element or a stray comma.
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

  // Each pointer is tried as null on its own, with the others valid, so one check cannot hide
  // another.
  EXPECT_EQ(history_export_csv(nullptr, csv.c_str(), kEnglishHeader), StatusInvalidArgument);
  EXPECT_EQ(history_export_csv(store.get(), nullptr, kEnglishHeader), StatusInvalidArgument);
  EXPECT_EQ(history_export_csv(store.get(), csv.c_str(), nullptr), StatusInvalidArgument);
  EXPECT_EQ(history_export_json(nullptr, json.c_str()), StatusInvalidArgument);
  EXPECT_EQ(history_export_json(store.get(), nullptr), StatusInvalidArgument);

  // The folder of this path does not exist, so no file can be created there.
  const std::string nowhere = dir.path("missing/out.csv");
  EXPECT_EQ(history_export_csv(store.get(), nowhere.c_str(), kEnglishHeader), StatusWriteFailed);
  EXPECT_EQ(history_export_json(store.get(), nowhere.c_str()), StatusWriteFailed);

  // A table the export needs is missing: no statement, no file. (Changed
  // through the store's own connection, whose schema is then current, so the
  // prepare itself fails.)
  ASSERT_EQ(sqlite3_exec(store->db, "DROP TABLE events;", nullptr, nullptr, nullptr), SQLITE_OK);
  // The JSON export needs the events. The order of the two changes matters: sessions is still in
  // place here, so the missing events table alone is the cause.
  EXPECT_EQ(history_export_json(store.get(), json.c_str()), StatusDatabaseError);
  ASSERT_EQ(sqlite3_exec(store->db, "ALTER TABLE sessions RENAME TO old_sessions;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  // The CSV export is made to fail by taking away sessions, the table its rows come from.
  EXPECT_EQ(history_export_csv(store.get(), csv.c_str(), kEnglishHeader), StatusDatabaseError);
  // Both paths were used in the calls above that got as far as a usable store and path, so this
  // covers those failures together.
  EXPECT_FALSE(std::filesystem::exists(utf8_path(csv)));
  EXPECT_FALSE(std::filesystem::exists(utf8_path(json)));
}

TEST(HistoryExport, JsonStringEscapes) {
  TempDir dir;
  const std::string path = dir.path("s.txt");
  // Binary mode, so that Windows does not turn a written line feed into CRLF and change the bytes.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  json_write_string(f, "a\"b\\c\r\n\t\x01\x0c\x1f\x7f\xE6\x97\xA5/");
  // A null pointer is written like the empty string, as a pair of quotes. The expected text
  // therefore ends in five quotes: one closing the first string and two for each of these calls.
  json_write_string(f, nullptr);
  json_write_string(f, "");
  std::fclose(f);
  EXPECT_EQ(read_file(path),
            "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u000c\\u001f\x7f\xE6\x97\xA5/\"\"\"\"\"");
}

namespace {

// `n` summary-only copies of session 1 (no exercises or events), added with
// plain SQL so that a test history has many rows at little cost.
void add_copies(const std::string& db_path, int n) {
  // The recursive part counts i from 1 to n, and joining it with session 1 gives one row for each
  // i. The elapsed time grows by i, so the copies differ. n has to be at least 1, because the
  // starting row is produced even for 0.
  RawDb(db_path).exec(
      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
      std::to_string(n) +
      ") INSERT INTO sessions(started_at, set_id, set_version, genre, practice, judge, "
      "input_method, time_limit_ms, elapsed_ms, correct_chars, attempts, correct_attempts, "
      "misses, corrections, completed, platform, app_version) SELECT started_at, set_id, "
      "set_version, genre, practice, judge, input_method, time_limit_ms, elapsed_ms + k.i, "
      "correct_chars, attempts, correct_attempts, misses, corrections, completed, platform, "
      "app_version FROM k, sessions WHERE sessions.id = 1;");
}

// Lets one test body run over both formats; the CSV gets the English header.
Status export_as(bool json, HistoryStore* store, const std::string& path,
                 HistoryExportProgress progress = nullptr, void* context = nullptr) {
  return json ? history_export_json(store, path.c_str(), progress, context)
              : history_export_csv(store, path.c_str(), kEnglishHeader, progress, context);
}

// Used to count the sessions in an export: ",windows-x86," is the platform field of a CSV row, and
// a line break, four spaces and a brace open a session in the JSON.
std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

}  // namespace

// A history whose exports take several buffer blocks and several chunks.
class ExportSafety : public testing::Test {
 protected:
  // The fixture comes first, because the copies are made from its session 1. It takes the ids 1 to
  // 3, so the copies are those above 3, and with 10000 sessions there are 9997 of them.
  void SetUp() override {
    use_japan_time();
    store_ = open_store(db_path_);
    build_fixture_history(store_.get(), db_path_);
    add_copies(db_path_, sessions_ - 3);
    // With the keystrokes of session 1 each, so that the JSON takes chunks too.
    RawDb(db_path_).exec(
        "INSERT INTO events(session_id, seq, t_ms, problem_seq, pos, expected, actual, kind, "
        "correct) SELECT s.id, e.seq, e.t_ms, e.problem_seq, e.pos, e.expected, e.actual, e.kind, "
        "e.correct FROM sessions s, events e WHERE s.id > 3 AND e.session_id = 1;");
  }
  // The order of the members matters: db_path_ is built from dir_, and store_, declared after it,
  // is closed before the folder is destroyed.
  TempDir dir_;
  std::string db_path_ = dir_.path("history.sqlite3");
  StorePtr store_;
  // The total including the three of the fixture, so it has to be at least 4. Not a constant, so
  // that a derived fixture can lower it before SetUp runs.
  int sessions_ = 10000;
};

// Enough for several buffer blocks in either format, few enough to fail
// every one of them in turn quickly.
class ExportFaults : public ExportSafety {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which reads it to decide how many copies to add.
    sessions_ = 1000;
    ExportSafety::SetUp();
  }
};

// Every write, the flush, the sync and the rename failing in turn, once or
// for good: the cause is reported (never success), the old export is left
// byte for byte and nothing stays beside it.
TEST_F(ExportFaults, EveryFailingFileStepLeavesTheTargetAsItWas) {
  // Two formats, two causes and a fault that comes once or stays make eight rounds, each going
  // through the failing points of a whole export.
  const std::string target = dir_.path("old export.txt");
  for (const bool json : {false, true}) {
    for (const Status cause : {StatusDiskFull, StatusWriteFailed}) {
      for (const bool sticky : {false, true}) {
        SCOPED_TRACE(std::string(json ? "JSON" : "CSV") +
                     (cause == StatusDiskFull ? ", disk full" : ", write failed") +
                     (sticky ? ", for good" : ", once"));
        // Written again in each round, because the round before ends with a successful export in
        // its place.
        write_file(target, "the learner's older export");
        // Listed after the target is written and before the first fault, so a leftover temporary
        // file shows up as an additional entry.
        const std::vector<std::string> entries = folder_entries(dir_.path());
        Status status = StatusOk;
        // One flag for each kind of step: write, flush, sync and rename. The step itself is the
        // index.
        std::vector<bool> seen(4, false);
        const long points = file_fault_each(
            cause, sticky, [&] { status = export_as(json, store_.get(), target); },
            [&](bool fired, TextFileStep step) {
              // In a run where no fault fired the export may succeed, so the old content is not
              // expected there.
              if (!fired) return;
              seen[step] = true;
              SCOPED_TRACE(file_fault_step_name(step));
              EXPECT_EQ(status, cause);
              EXPECT_EQ(read_file(target), "the learner's older export");
              EXPECT_EQ(folder_entries(dir_.path()), entries);
            });
        EXPECT_GT(points, 5);
        // Shows that the faults really reached each of the four kinds of step, so the checks above
        // did not pass merely because one of them was skipped.
        EXPECT_EQ(seen, std::vector<bool>(4, true));
        // The last run has to get through without a fault, and the count below then shows that its
        // file is complete.
        EXPECT_EQ(status, StatusOk);
        EXPECT_EQ(count_of(read_file(target), json ? "\n    {" : ",windows-x86,"), 1000u);
      }
    }
  }
}

// The history stays in dir_ on the ordinary disk and only the target is on the small one, so what
// runs out of space is the output and not the database.
TEST_F(ExportSafety, RealFullDiskNeverReportsSuccess) {
  SmallDisk disk(4096);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string target = disk.path("履歴.csv");
  write_file(target, "older export");
  for (const bool json : {false, true}) {
    // Even the largest value is too small: 262144 bytes for 10000 sessions is about 26 bytes each,
    // and the UTC start time alone takes 20. The smaller values make the disk fill up at earlier
    // points of the export.
    for (const std::size_t free_bytes : {0, 4096, 65536, 262144}) {
      SCOPED_TRACE(std::string(json ? "JSON, " : "CSV, ") + std::to_string(free_bytes) + " free");
      disk.fill_leaving(free_bytes);
      EXPECT_EQ(export_as(json, store_.get(), target), StatusDiskFull);
      EXPECT_EQ(read_file(target), "older export");
      // Only the filler and the target may be there; a temporary file left behind would also keep
      // hold of the space.
      EXPECT_EQ(folder_entries(disk.path()), (std::vector<std::string>{"filler.bin", "履歴.csv"}));
    }
  }
  // With the space given back, the same store has to export again, so the failures left nothing
  // blocked in it.
  std::filesystem::remove(utf8_path(disk.path("filler.bin")));
  EXPECT_EQ(export_as(false, store_.get(), target), StatusOk);
  EXPECT_EQ(count_of(read_file(target), ",windows-x86,"), 10000u);
}

using Call = std::pair<std::int64_t, std::int64_t>;  // done, total

// Passed to log_progress as its context. The calls are counted from 1, which is why 0 can mean no
// cancelling.
struct ProgressLog {
  std::vector<Call> calls;
  std::size_t cancel_at = 0;  // 1 = the first call says stop; 0 = never
  // Runs inside the progress call, while the export waits; it may be left empty.
  std::function<void()> between;
};

namespace {

// The call is recorded before between runs, so between can tell from calls.size() which call it is
// in. Being noexcept, an exception here ends the program instead of passing through the export.
bool log_progress(void* context, std::int64_t done, std::int64_t total) noexcept {
  auto* log = static_cast<ProgressLog*>(context);
  log->calls.emplace_back(done, total);
  if (log->between) log->between();
  // False stops the export. After the append the size is at least 1, so it never equals a
  // cancel_at of 0.
  return log->calls.size() != log->cancel_at;
}

}  // namespace

TEST_F(ExportSafety, ProgressComesBetweenChunksAndCancelLeavesNoFile) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "CSV");
    const std::string target = dir_.path(json ? "h.json" : "h.csv");
    ProgressLog log;
    ASSERT_EQ(export_as(json, store_.get(), target, log_progress, &log), StatusOk);
    // Three calls are the least that show a stop between chunks: one before the first session, one
    // at the end and one in the middle.
    ASSERT_GE(log.calls.size(), 3u);
    EXPECT_EQ(log.calls.front(), Call(0, 10000));
    EXPECT_EQ(log.calls.back(), Call(10000, 10000));
    // The done count has to rise with each call, and the total has to stay the one given at the
    // start.
    for (std::size_t i = 1; i < log.calls.size(); ++i) {
      EXPECT_GT(log.calls[i].first, log.calls[i - 1].first);
      EXPECT_EQ(log.calls[i].second, 10000);
    }
    const std::string whole = read_file(target);
    // Removed so that the first round below really starts without a file at the target.
    std::filesystem::remove(utf8_path(target));

    const std::size_t calls = log.calls.size();
    // The first call comes before any session is written, the second after the first chunk. At the
    // last call all sessions are done, yet the target must still not be replaced.
    for (const std::size_t cancel_at : {std::size_t{1}, std::size_t{2}, calls}) {
      for (const bool existing : {false, true}) {
        SCOPED_TRACE("cancel at call " + std::to_string(cancel_at) +
                     (existing ? ", over a file" : ""));
        if (existing) write_file(target, "keep me");
        const std::vector<std::string> entries = folder_entries(dir_.path());
        ProgressLog cancel;
        cancel.cancel_at = cancel_at;
        EXPECT_EQ(export_as(json, store_.get(), target, log_progress, &cancel), StatusCancelled);
        // The export has to stop at the refusal, without asking again.
        EXPECT_EQ(cancel.calls.size(), cancel_at);
        EXPECT_EQ(folder_entries(dir_.path()), entries);
        EXPECT_EQ(read_file(target), existing ? "keep me" : "");
        // Sets both cases back to no file; removing one that is not there is no error.
        std::filesystem::remove(utf8_path(target));
      }
    }
    // Without a callback the file is the same.
    ASSERT_EQ(export_as(json, store_.get(), target), StatusOk);
    const std::string again = read_file(target);
    if (json) {
      // The two exports may fall in different seconds, so the export time is left out of the
      // comparison.
      EXPECT_EQ(without_export_time(again), without_export_time(whole));
    } else {
      // A plain comparison in EXPECT_TRUE, so a mismatch does not print two files of 10000 rows.
      EXPECT_TRUE(again == whole);
    }
  }
}

// Between two chunks the export holds no lock: another connection, with no
// busy timeout at all, commits a session there. The export is the set of
// sessions that existed when it started.
TEST_F(ExportSafety, AnotherConnectionRecordsBetweenChunks) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "CSV");
    // Counted anew for each format, because the first round leaves two more sessions: 10000 before
    // the CSV, 10002 before the JSON.
    const std::int64_t before = RawDb(db_path_).integer("SELECT COUNT(*) FROM sessions;");
    ProgressLog log;
    int commits = 0;
    log.between = [&] {
      // Call 1 comes before the first chunk, so call 2 is the first that lies between two chunks.
      // Acting on this one call keeps the number of commits at 2.
      if (log.calls.size() != 2) return;
      RawDb other(db_path_);
      // With no waiting, a lock of the export that stood in the way would make the commit fail at
      // once with a busy error instead of being hidden by a retry.
      sqlite3_busy_timeout(other.get(), 0);
      // BEGIN IMMEDIATE asks for the write lock right away, before the insert.
      EXPECT_EQ(other.try_exec("BEGIN IMMEDIATE; INSERT INTO sessions(started_at, set_id, "
                               "set_version, genre, practice, judge, input_method, time_limit_ms, "
                               "elapsed_ms, correct_chars, attempts, correct_attempts, misses, "
                               "corrections, completed, platform, app_version) SELECT started_at, "
                               "set_id, set_version, genre, practice, judge, input_method, "
                               "time_limit_ms, elapsed_ms, correct_chars, attempts, "
                               "correct_attempts, misses, corrections, completed, platform, "
                               "app_version FROM sessions WHERE id = 1; COMMIT;"),
                SQLITE_OK);
      // And a whole run recorded through a second store, as another instance does.
      StorePtr second = open_store(db_path_);
      save_run(second.get(), RunScript{});
      commits += 2;
    };
    const std::string target = dir_.path("during.txt");
    ASSERT_EQ(export_as(json, store_.get(), target, log_progress, &log), StatusOk);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(RawDb(db_path_).integer("SELECT COUNT(*) FROM sessions;"), before + 2);
    const std::string text = read_file(target);
    // Both new sessions are in the database by now but not in the file: the count is the one from
    // before the export.
    EXPECT_EQ(count_of(text, json ? "\n    {" : ",windows-x86,"), static_cast<std::size_t>(before));
  }
}

// A damaged file can hold values whose speed SQLite prints as "Inf" or
// "NaN": they are written as no number at all, never as a bad one.
TEST(HistoryExport, NonFiniteSpeedIsWrittenAsNoNumber) {
  use_japan_time();
  TempDir dir;
  const std::string db_path = dir.path("history.sqlite3");
  StorePtr store = open_store(db_path);
  save_run(store.get(), RunScript{});
  RawDb raw(db_path);
  // SQLite reads 9e999 as infinity, as it is beyond the range of a double. A schema that checks
  // these columns may refuse it, and there is then nothing to test.
  if (raw.try_exec("UPDATE sessions SET correct_chars = 9e999, correct_attempts = 9e999;") !=
      SQLITE_OK)
    GTEST_SKIP() << "the schema refuses such values";
  // Makes sure the case is real: infinity times 60000 over the elapsed time is still infinity,
  // which SQLite prints as Inf. With an elapsed time of 0 it would be NULL and the test would
  // prove nothing.
  ASSERT_EQ(raw.text("SELECT printf('%.1f', correct_chars * 60000.0 / elapsed_ms) FROM sessions;"),
            "Inf");
  const std::string csv = dir.path("h.csv");
  const std::string json = dir.path("h.json");
  ASSERT_EQ(history_export_csv(store.get(), csv.c_str(), kEnglishHeader), StatusOk);
  ASSERT_EQ(history_export_json(store.get(), json.c_str()), StatusOk);
  const std::string rows = read_file(csv);
  EXPECT_EQ(rows.find("Inf"), std::string::npos) << rows;
  const std::string doc = read_file(json);
  EXPECT_NE(doc.find("\"correct_chars\": null"), std::string::npos) << doc;
  // JSON has no way to write infinity, so a bare Inf would make the whole document unreadable to a
  // parser; null keeps it valid.
  EXPECT_NE(doc.find("\"speed_cpm\": null"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("Inf"), std::string::npos) << doc;
  EXPECT_NE(doc.find("\"accuracy\": null"), std::string::npos) << doc;
}

// The local start time is worked out without SQLite for most rows: it must
// be SQLite's own text for every zone, every kind of day (daylight saving
// changes included) and every stored text, odd ones too.
TEST(ExportLocalTime, SameTextAsSqliteInEveryZone) {
  TempDir dir;
  StorePtr store = open_store(dir.path("history.sqlite3"));
  SqlStatementForTest sqlite_text(store->db);
  const char* saved = std::getenv("TZ");
  // Copied at once, because the pointer from getenv may no longer hold once TZ is changed below.
  const std::string saved_tz = saved ? saved : "";
  // In this form the sign is turned round: JST-9 is nine hours ahead of UTC. The last two have
  // daylight saving, one in each hemisphere.
  std::vector<std::string> zones = {"JST-9", "UTC0", "PST8PDT", "NZST-12NZDT"};
#ifndef _WIN32
  // Harder offsets: Kathmandu is 5:45 ahead, St John's has a half hour, Lord Howe moves its clocks
  // by only 30 minutes, and the right/ zones count leap seconds. Zones not installed on the
  // machine are passed over.
  for (const char* z : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                        "Asia/Kathmandu", "America/St_Johns", "right/Europe/London"}) {
    if (std::filesystem::exists(std::string("/usr/share/zoneinfo/") + z)) zones.push_back(z);
  }
#endif
  // Times before 1970 and around January 2038, leap days that exist and one that does not, month
  // 13, hour 24, other spellings, texts that are no time, and the two seconds around the leap
  // second at the end of 2016.
  std::vector<std::string> texts = {
      "1970-01-01T00:00:00Z", "1969-12-31T23:59:59Z", "2038-01-18T00:00:00Z",
      "2038-01-18T00:00:01Z", "2100-06-01T12:00:00Z", "1900-02-28T23:00:00Z",
      "2024-02-29T12:00:00Z", "2025-02-29T12:00:00Z", "2025-13-01T00:00:00Z",
      "2025-06-01T24:00:00Z", "2025-06-01 12:00:00",  "2025-06-01T12:00:00.5Z",
      "2025-06-01T12:00:00",  "not a time",           "",
      "2016-12-31T23:59:59Z", "2017-01-01T00:00:00Z", "0000-01-01T00:00:00Z",
      "9999-12-31T23:59:59Z"};
  // Every 47 minutes over two years: every daylight saving change of them.
  for (std::int64_t t = 1704067200; t < 1704067200 + 2 * 366 * 86400; t += 47 * 60) {
    char stamp[HISTORY_TIME_TEXT_SIZE];
    history_format_utc(t, stamp);
    texts.push_back(stamp);
  }
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
#ifdef _WIN32
    _putenv_s("TZ", zone.c_str());
#else
    setenv("TZ", zone.c_str(), 1);
#endif
    // Made anew after TZ is set, so nothing it may keep from one text to the next comes from the
    // zone before.
    ExportLocalTime local(store->db);
    int mismatches = 0;
    for (const std::string& text : texts) {
      char out[kLocalTimeTextSize];
      const std::size_t n = local.format(text, out);
      const std::string want = sqlite_text.local(text);
      // Only the returned length is read from out. Each mismatch is counted, but just the first
      // four are printed, so a zone that is wrong throughout does not flood the log; the check
      // after the loop still sees the full count.
      if (std::string(out, n) != want && ++mismatches < 5) {
        ADD_FAILURE() << text << ": " << std::string(out, n) << " against SQLite's " << want;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
#ifdef _WIN32
  // On Windows an empty value removes the variable, so this also restores a TZ that was not set.
  _putenv_s("TZ", saved_tz.c_str());
  _tzset();
#else
  // Here an empty TZ is not the same as none: empty means UTC, none means the zone of the system.
  // So a variable that was not set is removed again.
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Makes the C library take up the restored zone, for the tests that run later in the same
  // process.
  tzset();
#endif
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
  // With the three of the fixture this makes 43 sessions, the number expected from the script.
  for (int i = 0; i < 40; ++i) save_run(store.get(), RunScript{});
  const std::string csv = dir.path("h.csv");
  const std::string json = dir.path("h.json");
  ASSERT_EQ(history_export_csv(store.get(), csv.c_str(), kJapaneseHeader), StatusOk);
  ASSERT_EQ(history_export_json(store.get(), json.c_str()), StatusOk);

  const std::string script = dir.path("check.py");
  // The utf-8-sig encoding takes off the byte order mark, so the first title is plain id, and
  // newline='' keeps the CRLF inside the quoted genre. Both files are checked against each other:
  // same ids in the same order. A failed assert ends Python with a nonzero status.
  write_file(script,
             "import csv, json, sys\n"
             "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
             "assert all(len(r) == 21 for r in rows), [len(r) for r in rows]\n"
             "assert rows[0][1] == '開始日時', rows[0]\n"
             "doc = json.load(open(sys.argv[2], encoding='utf-8'))\n"
             "s = doc['sessions']\n"
             "assert doc['format'] == 'mirelane-history'\n"
             "assert doc['schema_version'] == int(sys.argv[3]), doc['schema_version']\n"
             "assert [r[0] for r in rows[1:]] == [str(x['id']) for x in s]\n"
             "assert rows[1][5] == s[0]['genre'] == 'Words, \"basic\"\\r\\nsecond line'\n"
             "assert rows[2][5] == ' leading space' and s[1]['speed_cpm'] is None\n"
             "assert s[0]['problems'][1]['text'] == '\\t\\x0c\\u65e5'\n"
             "assert s[2]['problems'] == [] and s[2]['events'] == []\n"
             "assert len(s[3]['events']) == 3 and s[3]['events'][0] == [0, 0, 0, 97, 97, 0, 1]\n"
             "print(len(rows) - 1, len(s))\n");
  const std::string result = dir.path("result.txt");
  // Error output goes to the result file too, so a failed assert shows its message in the test
  // log. The single quotes keep paths with spaces whole.
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + csv + "' '" + json + "' " +
                         std::to_string(HISTORY_SCHEMA_VERSION) + " > '" + result + "' 2>&1")
                            .c_str()),
            0)
      << read_file(result);
  // CSV rows without the header, then JSON sessions.
  EXPECT_EQ(read_file(result), "43 43\n");
  // A second parse through the command line tool; only its exit status counts.
  ASSERT_EQ(std::system(("python3 -m json.tool '" + json + "' > /dev/null").c_str()), 0);
}
#endif

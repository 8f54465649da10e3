// The third schema version: what a new file holds, how files of versions 1
// and 2 are brought to it with their data, the summaries written with each
// session and made for older ones, and the refusal of newer files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "history/history_record.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "history/history_summary.h"
#include "tests/history/history_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives a table's columns as one comma-joined line, each as name, type, NOT NULL flag, default or
// '-', and place in the primary key. For example "seq INTEGER 1 - 2" is a NOT NULL column without
// a default that comes second in the key. The name notnull is quoted because it is a keyword in
// SQLite.
std::string columns_of(RawDb& db, const char* table) {
  return db.text(std::string("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' "
                             "|| ifnull(dflt_value, '-') || ' ' || pk, ',') FROM "
                             "pragma_table_info('") +
                 table + "');");
}

// The wr column of SQLite's table list is 1 for a table created WITHOUT ROWID and 0 otherwise.
bool without_rowid(RawDb& db, const char* table) {
  return db.integer(std::string("SELECT wr FROM pragma_table_list WHERE name = '") + table +
                    "';") == 1;
}

// Upper-case digits match what SQLite's hex() returns, so the result can be compared with it as
// plain text: byte 0x3A becomes "3A".
std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  // The loop variable is unsigned because a negative char shifted right would index before the
  // start of digits.
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

}  // namespace

// Recorded sessions of the current version, copied row by row into a file of
// an older version: old files as they are, with real keystrokes in them.
class OldFile : public testing::Test {
 protected:
  // Saves two sessions, the free one starting 100 seconds after the strict one. The tests rely on
  // this order: session 2 is the newest and session 1 the one deleted. The store is released when
  // SetUp returns, before make() copies from its file.
  void SetUp() override {
    StorePtr store = open_store(recorded_);
    RunScript strict;
    strict.exercises = {"abc", "日本語"};
    strict.typos = 3;
    save_run(store.get(), strict, record_info("set", 1748700000));
    RunScript free_run;
    free_run.judge = JudgeFree;
    free_run.exercises = {"hello world"};
    free_run.typos = 2;
    save_run(store.get(), free_run, record_info("other", 1748700100));
  }

  // A version-2 file (or, with `version1`, the version-1 tables alone).
  std::string make(bool version1) {
    // Two file names let one test make both versions in the same directory.
    const std::string path = dir_.path(version1 ? "v1.sqlite3" : "v2.sqlite3");
    // The last argument is SQL that sets the two versions apart. Version 1 loses the goals and
    // settings tables and has its meta value set back to '1'; version 2 gains a settings row.
    write_version2_file(path, recorded_,
                        version1 ? "DROP TABLE goals; DROP TABLE settings; "
                                   "UPDATE meta SET value = '1';"
                                 : "INSERT INTO settings VALUES('language', 'en');");
    return path;
  }

  // Must stay declared before recorded_, whose initialiser calls dir_.path(): members are
  // initialised in the order of their declaration.
  TempDir dir_;
  std::string recorded_ = dir_.path("recorded.sqlite3");
};

TEST(HistoryV3, NewFileSchema) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  // Opening alone has to create the schema; the store is released at once so that the raw
  // connection reads a closed file.
  open_store(path).reset();
  RawDb db(path);
  // Compares the whole meta table, so a new file holds the version row and no summaries_complete
  // mark yet.
  EXPECT_EQ(db.rows("SELECT key, value FROM meta;"),
            "schema_version|" + std::to_string(HISTORY_SCHEMA_VERSION));
  // The inner query sorts the names, which keeps the joined list stable. A table added to the
  // schema makes this fail until it is named here; indexes are left out by the type filter.
  EXPECT_EQ(db.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                    "type = 'table' ORDER BY name);"),
            "events,goals,meta,session_event_counts,session_problems,session_summaries,sessions,"
            "settings");
  // Holds for files created new. The migration test below expects a migrated file to keep its
  // events table with a rowid.
  EXPECT_TRUE(without_rowid(db, "events"));
  EXPECT_FALSE(without_rowid(db, "sessions"));
  // The reading column is NOT NULL with a default, shown as its SQL text with the quotes. SQLite
  // demands a non-null default when such a column is added to an existing table.
  EXPECT_EQ(columns_of(db, "session_problems"),
            "session_id INTEGER 1 - 1,seq INTEGER 1 - 2,problem_id TEXT 1 - 0,text TEXT 1 - "
            "0,reading TEXT 1 '' 0");
  EXPECT_EQ(columns_of(db, "session_summaries"),
            "session_id INTEGER 0 - 1,format INTEGER 1 - 0,summary BLOB 1 - 0");
  EXPECT_EQ(columns_of(db, "events"),
            "session_id INTEGER 1 - 1,seq INTEGER 1 - 2,t_ms INTEGER 1 - 0,problem_seq INTEGER 1 "
            "- 0,pos INTEGER 1 - 0,expected INTEGER 1 - 0,actual INTEGER 1 - 0,kind INTEGER 1 - "
            "0,correct INTEGER 1 - 0");
  // The three child tables must delete their rows with the session. The column names table, from
  // and to are SQL keywords, hence the quotes.
  for (const char* child : {"session_problems", "events", "session_summaries"}) {
    EXPECT_EQ(db.text(std::string("SELECT \"table\" || ' ' || \"from\" || ' ' || \"to\" || ' ' || "
                                  "on_delete FROM pragma_foreign_key_list('") +
                      child + "');"),
              "sessions session_id id CASCADE")
        << child;
  }
}

TEST_F(OldFile, MigrationKeepsEveryRowAndAddsTheNewColumnAndTable) {
  for (bool version1 : {false, true}) {
    SCOPED_TRACE(version1 ? "version 1" : "version 2");
    const std::string path = make(version1);
    std::string before;
    {
      // Takes the snapshot in its own scope, so that this connection is closed before open_store
      // migrates the file.
      RawDb db(path);
      before = db.rows("SELECT * FROM sessions ORDER BY id;") + "\n" +
               db.rows("SELECT * FROM session_problems ORDER BY 1, 2;") + "\n" +
               db.rows("SELECT * FROM events ORDER BY 1, 2;");
    }
    // Starts at a value no count can have, so a call that leaves it unwritten fails the check
    // below.
    std::int64_t pending = -1;
    {
      // The migration happens inside this open; the store is closed again before the rows are read
      // back.
      StorePtr store = open_store(path);
      ASSERT_TRUE(store);
      EXPECT_EQ(history_summary_pending_count(store.get(), &pending), StatusOk);
    }
    EXPECT_EQ(pending, 2);  // the old sessions are summarised later, in steps
    RawDb db(path);
    EXPECT_EQ(db.text("SELECT value FROM meta WHERE key = 'schema_version';"),
              std::to_string(HISTORY_SCHEMA_VERSION));
    // The snapshot used SELECT * on session_problems while it had four columns. They are named
    // here because the migrated table also has reading, which would make the text differ.
    EXPECT_EQ(db.rows("SELECT * FROM sessions ORDER BY id;") + "\n" +
                  db.rows("SELECT session_id, seq, problem_id, text FROM session_problems "
                          "ORDER BY 1, 2;") +
                  "\n" + db.rows("SELECT * FROM events ORDER BY 1, 2;"),
              before);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_problems WHERE reading <> '';"), 0);
    // Opening writes no summaries, which agrees with the two sessions reported as pending above.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries;"), 0);
    // Years of keystrokes are not rebuilt at a start: the events keep their form.
    EXPECT_FALSE(without_rowid(db, "events"));
    // A version-1 file had no goals table and gets an empty one, while the version-2 file must
    // still have its one goal.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM goals;"), version1 ? 0 : 1);
    // A session's summary, problems and events all go with it.
    db.exec("PRAGMA foreign_keys = ON; DELETE FROM sessions WHERE id = 1;");
    // Neither count can be negative, so a sum of 0 means that both tables are free of the session.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM events WHERE session_id = 1;") +
                  db.integer("SELECT COUNT(*) FROM session_problems WHERE session_id = 1;"),
              0);
  }
}

TEST_F(OldFile, ReopeningRunsNoMigrationAndSummariesComeInSteps) {
  const std::string path = make(false);
  // This first open migrates the file; the second one below is the one under test.
  open_store(path).reset();
  std::int64_t cookie = 0;
  {
    RawDb db(path);
    // This is SQLite's own counter, not the schema_version row in meta. SQLite raises it when the
    // schema changes, so an equal value after the second open shows that no table or index was
    // created or altered.
    cookie = db.integer("PRAGMA schema_version;");
  }
  StorePtr store = open_store(path);
  {
    RawDb db(path);
    EXPECT_EQ(db.integer("PRAGMA schema_version;"), cookie);
  }
  // Newest first, one session per step at the smallest budget; the data is
  // untouched and the summaries equal those the recorder writes.
  std::int64_t remaining = -1;
  // With two sessions and a budget of 1, the calls leave 1 and then 0 remaining.
  ASSERT_EQ(history_summarise_pending(store.get(), 1, &remaining), StatusOk);
  EXPECT_EQ(remaining, 1);
  {
    RawDb db(path);
    // Session 2 started at 1748700100, 100 seconds after session 1, so it is summarised first.
    EXPECT_EQ(db.rows("SELECT session_id FROM session_summaries;"), "2");
  }
  ASSERT_EQ(history_summarise_pending(store.get(), 1, &remaining), StatusOk);
  EXPECT_EQ(remaining, 0);
  // A further call with nothing left to do still succeeds and reports 0.
  ASSERT_EQ(history_summarise_pending(store.get(), 1, &remaining), StatusOk);
  EXPECT_EQ(remaining, 0);
  RawDb db(path);
  // Attaching the recorded file lets one connection read both sets of summaries. The recorder
  // wrote those in r when the sessions were saved; hex() makes the blobs comparable as text.
  db.exec("ATTACH '" + recorded_ + "' AS r;");
  EXPECT_EQ(
      db.rows("SELECT session_id, format, hex(summary) FROM session_summaries ORDER BY 1;"),
      db.rows("SELECT session_id, format, hex(summary) FROM r.session_summaries ORDER BY 1;"));
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM session_summaries WHERE format = " +
                       std::to_string(HISTORY_SUMMARY_FORMAT) + ";"),
            2);
  // The history is marked as summarised throughout, so that later starts do
  // not search every summary again.
  EXPECT_EQ(db.integer("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'summaries_complete';"),
            HISTORY_SUMMARY_FORMAT);
}

TEST(HistoryV3, NewerFilesAreRefusedAndLeftAsTheyWere) {
  // "10" guards against comparing versions as text, where it sorts before a single digit such as
  // "3" and would pass as older.
  for (const std::string& version :
       {std::to_string(HISTORY_SCHEMA_VERSION + 1), std::string("10")}) {
    SCOPED_TRACE(version);
    TempDir dir;
    const std::string path = dir.path("history.sqlite3");
    {
      RawDb db(path);
      // The file holds nothing but the meta table, so the refusal has to come from the version
      // row.
      db.exec(std::string("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                          "INSERT INTO meta VALUES('schema_version', '") +
              version + "');");
    }
    // Whole bytes are compared, which also reveals a write that leaves the rows as they were, such
    // as one to the file header.
    const std::string bytes = read_file(path);
    HistoryStore* store = nullptr;
    EXPECT_EQ(history_open(&store, path.c_str()), StatusDatabaseTooNew);
    // A refused open hands out no store, so the caller has nothing to close.
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(read_file(path), bytes);
  }
}

TEST(HistoryV3, RecordingWritesTheSummaryWithTheSession) {
  TempDir dir;
  const std::string path = dir.path("history.sqlite3");
  StorePtr store = open_store(path);
  RunScript script;
  script.judge = JudgeFree;
  script.exercises = {"the quick brown fox", "日本語の文"};
  script.typos = 4;
  const std::int64_t id = save_run(store.get(), script);
  std::int64_t pending = -1;
  ASSERT_EQ(history_summary_pending_count(store.get(), &pending), StatusOk);
  EXPECT_EQ(pending, 0);
  // The summary written from the engine's log equals the one made from the
  // stored events.
  SessionTally from_events;
  ASSERT_EQ(history_summary_scan_session(store->db, id, true, &from_events), StatusOk);
  std::string expected;
  history_summary_encode(from_events, &expected);
  RawDb db(path);
  // Comparing the encoded bytes, not a few totals, makes a difference in any encoded field show
  // up.
  EXPECT_EQ(db.text("SELECT hex(summary) FROM session_summaries WHERE session_id = " +
                    std::to_string(id) + ";"),
            hex_of(expected));
  // Both exercises are stored in order from 0, each with an empty reading; rows() puts a bar
  // between columns and a line break between rows.
  EXPECT_EQ(db.rows("SELECT seq, reading FROM session_problems ORDER BY seq;"), "0|\n1|");
}

// A summary is checked whole before anything of it is counted.
TEST(HistoryV3, DamagedSummariesAddNothing) {
  SessionTally one;
  TallyItem& a = one.chars.item('a');
  a.tries = 3;
  a.errors = 2;
  one.chars.add_confusion('a', 'x', 2);
  one.pattern_counts[ErrorPatternOther] = 2;
  one.keys.item('s').tries = 1;
  // The exercise's 4 tries are the 3 of 'a' plus the 1 of key 's', and 4 is also the number of
  // events given to history_summary_add below.
  one.exercise_at(one.exercise(0x1234, 7, 0)).tries = 4;
  std::string bytes;
  history_summary_encode(one, &bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  SessionTally sum;
  // The undamaged bytes must be accepted first, or the refusals below would prove nothing about
  // the damage.
  EXPECT_TRUE(
      history_summary_add(std::span(data, bytes.size()), HISTORY_SUMMARY_FORMAT, 7, 4, &sum));
  ASSERT_EQ(sum.chars.items().size(), 1u);
  EXPECT_EQ(sum.chars.items()[0].tries, 3);
  // Tries each proper prefix, from no bytes at all to one byte short of the end, with a fresh
  // tally so that nothing carries over between cuts.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SessionTally t;
    EXPECT_FALSE(history_summary_add(std::span(data, cut), HISTORY_SUMMARY_FORMAT, 7, 4, &t))
        << cut;
    EXPECT_EQ(t.chars.items().size() + t.keys.items().size() + t.exercises().size(), 0u);
  }
  // One extra zero byte after a complete summary is refused too: the reader must end exactly where
  // the data ends.
  std::string longer = bytes + '\0';
  SessionTally t;
  EXPECT_FALSE(history_summary_add(
      std::span(reinterpret_cast<const unsigned char*>(longer.data()), longer.size()),
      HISTORY_SUMMARY_FORMAT, 7, 4, &t));
  // A count too large to be true.
  const unsigned char huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // The event count is 2^62 here, so the session's bound leaves room for very large counts.
  EXPECT_FALSE(history_summary_add(std::span(huge, sizeof huge), HISTORY_SUMMARY_FORMAT, 7,
                                   std::int64_t{1} << 62, &t));
}

// A well-formed summary is still checked against what its session can hold.
TEST(HistoryV3, SummariesAreReadWithinTheirSessionsBounds) {
  // A sound summary of a session of 20 events: 10 character tries (2 wrong,
  // 6 of the right ones timed), 6 key tries (1 wrong) in 5 kana-unit tries.
  const auto sound = [] {
    auto t = std::make_unique<SessionTally>();
    // The values sit at their limits. Of 10 tries 2 are wrong, so at most 8 can be timed; the 6
    // timed ones take 6 * 2999 = 17994 ms, and the case below with one millisecond more is
    // refused.
    t->chars.item('a') = TallyItem{'a', 10, 2, 6, 6 * 2999};
    // Two confusions and two error patterns account for exactly the 2 errors, so one more of
    // either is too many.
    t->chars.add_confusion('a', 'x', 2);
    t->pattern_counts[ErrorPatternOther] = 2;
    t->keys.item('k') = TallyItem{'k', 6, 1, 2, 300};
    t->keys.add_confusion('k', 'l', 1);
    // Unit tries are bounded by the 6 key tries: 5 pass, and the 7 set in a case below do not.
    t->units.item(0x304B) = TallyItem{0x304B, 5, 1, 0, 0};
    t->units.add_confusion(0x304B, 'l', 1);
    TallyExercise& ex = t->exercise_at(t->exercise(0x99, 1, 0));
    ex.seen = 1;
    // 10 character tries and 6 key tries make 16, and 2 and 1 errors make 3. Kana-unit tries are
    // not added, as they come from the same key tries. This is why 16 events suffice and 15 do
    // not.
    ex.tries = 16;
    ex.errors = 3;
    return t;
  };
  struct Case {
    const char* what;
    // Changes the tally before it is encoded, so the bytes stay well formed and just the numbers
    // are false. A lambda without captures converts to this pointer.
    void (*damage)(SessionTally&);
    std::int64_t format;
    std::int64_t events;
    bool believed;
  };
  // Some cases raise the event count so that it cannot be the reason for refusal: 11 errors in 10
  // tries are refused with 1000 events, and 2^40 tries with 2^50 events.
  const Case cases[] = {
      {"sound", [](SessionTally&) {}, HISTORY_SUMMARY_FORMAT, 20, true},
      {"sound, at exactly its events", [](SessionTally&) {}, HISTORY_SUMMARY_FORMAT, 16, true},
      {"more tries than the session has events", [](SessionTally&) {}, HISTORY_SUMMARY_FORMAT, 15,
       false},
      {"no events at all", [](SessionTally&) {}, HISTORY_SUMMARY_FORMAT, 0, false},
      {"more errors than tries", [](SessionTally& t) { t.chars.item('a').errors = 11; },
       HISTORY_SUMMARY_FORMAT, 1000, false},
      {"a count of 2^40", [](SessionTally& t) { t.chars.item('a').tries = std::int64_t{1} << 40; },
       HISTORY_SUMMARY_FORMAT, std::int64_t{1} << 50, false},
      {"more timed tries than right ones", [](SessionTally& t) { t.chars.item('a').timed = 9; },
       HISTORY_SUMMARY_FORMAT, 20, false},
      {"a typing time above the pause limit",
       [](SessionTally& t) { t.chars.item('a').time_ms = 6 * 2999 + 1; }, HISTORY_SUMMARY_FORMAT,
       20, false},
      {"more confusions than errors", [](SessionTally& t) { t.keys.add_confusion('k', 'm', 1); },
       HISTORY_SUMMARY_FORMAT, 20, false},
      {"more error patterns than wrong characters",
       [](SessionTally& t) { t.pattern_counts[ErrorPatternCase] = 1; }, HISTORY_SUMMARY_FORMAT, 20,
       false},
      {"more kana-unit tries than key tries",
       [](SessionTally& t) { t.units.item(0x304B).tries = 7; }, HISTORY_SUMMARY_FORMAT, 20, false},
      {"an exercise with more tries than the session",
       [](SessionTally& t) { t.exercise_at(0).tries = 17; }, HISTORY_SUMMARY_FORMAT, 20, false},
      {"an exercise with more errors than tries",
       [](SessionTally& t) { t.exercise_at(0).errors = 17; }, HISTORY_SUMMARY_FORMAT, 20, false},
      {"an exercise seen more often than there are events",
       [](SessionTally& t) { t.exercise_at(0).seen = 21; }, HISTORY_SUMMARY_FORMAT, 20, false},
      // The earlier format credited right keys to the guide's key: it serves
      // text input alone.
      {"the earlier format with keys", [](SessionTally&) {}, HISTORY_SUMMARY_FORMAT_TEXT_ONLY, 20,
       false},
      {"an unknown format", [](SessionTally&) {}, 3, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<SessionTally> t = sound();
    c.damage(*t);
    std::string bytes;
    history_summary_encode(*t, &bytes);
    SessionTally into;
    EXPECT_EQ(history_summary_add(
                  std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  c.format, 1, c.events, &into),
              c.believed);
    // An accepted summary adds one character item and one exercise, making 2; a refused one must
    // leave the target empty, with no part of it counted.
    EXPECT_EQ(into.chars.items().size() + into.exercises().size(), c.believed ? 2u : 0u);
  }
  // The earlier format still serves a session without keys.
  SessionTally text_only;
  // Without key items the text-only format is accepted, although the table above refuses it for a
  // tally that has them. The 4 tries fit the 4 events exactly.
  text_only.chars.item('a') = TallyItem{'a', 4, 0, 0, 0};
  std::string bytes;
  history_summary_encode(text_only, &bytes);
  SessionTally into;
  EXPECT_TRUE(history_summary_add(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
      HISTORY_SUMMARY_FORMAT_TEXT_ONLY, 1, 4, &into));
  // This check goes by the format and the session's input string, without looking at summary
  // bytes: the text-only format is turned down for "romaji", the current one is accepted for
  // "kana".
  EXPECT_TRUE(history_summary_usable(HISTORY_SUMMARY_FORMAT_TEXT_ONLY, ""));
  EXPECT_FALSE(history_summary_usable(HISTORY_SUMMARY_FORMAT_TEXT_ONLY, "romaji"));
  EXPECT_TRUE(history_summary_usable(HISTORY_SUMMARY_FORMAT, "kana"));
}

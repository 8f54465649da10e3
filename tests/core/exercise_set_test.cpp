// Exercise files on a real folder: parsing, bounded loading, appending and
// the merging import, with bad input, allocation failures at every point,
// every file write failing in turn, and a real full disk.
#include "core/exercise_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fail_alloc.h"
#include "tests/support/file_fault.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

// The file_hash expected for zero bytes of input. Changing the hash function or its start value
// shows up here.
constexpr ExerciseHash kEmptyHash = 0xcbf29ce484222325ULL;
// The UTF-8 byte order mark, U+FEFF in three bytes. Parsing drops it at the start of a file and
// nowhere else; append and import put it in front when the target is new or empty.
const std::string kBom = "\xEF\xBB\xBF";

// Frees the set whatever the test does.
struct SetOwner {
  // Freed even after a failed parse or load, so those must leave the set in a state that
  // exercise_set_free accepts.
  ExerciseSet set;
  SetOwner() = default;
  // A copy would hold the same pointers, and two destructors would free them twice.
  SetOwner(const SetOwner&) = delete;
  SetOwner& operator=(const SetOwner&) = delete;
  ~SetOwner() { exercise_set_free(&set); }
};

// The expected fields of one exercise. An optional without a value stands for a null pointer,
// which is also what an empty field in the file parses to; it is not the same as an empty string.
struct Item {
  std::string text;
  std::optional<std::string> note;
  std::optional<std::string> reading = {};
};

// Keeps null and "" apart. The ASSERT leaves this helper before a null pointer would be turned
// into a string, but the calling test goes on.
void expect_optional(const char* got, const std::optional<std::string>& want) {
  if (want) {
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), *want);
  } else {
    EXPECT_EQ(got, nullptr);
  }
}

// Byte comparison of whole files that reports only sizes and the first
// difference: these files can be megabytes long.
::testing::AssertionResult same_bytes(std::string_view got, std::string_view want) {
  if (got == want) return ::testing::AssertionSuccess();
  // If one side is a prefix of the other, this ends at the shorter length: "ab" against "abc"
  // reports byte 2.
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                       << ", first difference at byte " << at;
}

// n copies of a UTF-8 character.
std::string repeat(std::string_view s, std::size_t n) {
  // n counts characters, not bytes: two copies of "あ" are 2 code points but 6 bytes.
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Checks the derived fields along with the strings: the hash covers the text without note or
// reading, and the code points must be those of the text. Texts are compared as C strings, so one
// with a NUL byte inside needs its own checks.
void expect_items(const ExerciseSet& set, const std::vector<Item>& want) {
  // Must stop here on a mismatch, because the loop indexes want by the count of the set.
  ASSERT_EQ(set.count, want.size());
  for (std::uint32_t i = 0; i < set.count; ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const Exercise& e = set.items[i];
    EXPECT_EQ(std::string(e.text), want[i].text);
    expect_optional(e.note, want[i].note);
    expect_optional(e.reading, want[i].reading);
    EXPECT_EQ(e.hash, text_hash(want[i].text.data(), want[i].text.size()));
    const auto points = text_code_points(want[i].text);
    // The length is in code points: "漢字" has length 2 although it takes 6 bytes. It is asserted
    // first because std::equal reads points.size() values from e.code_points.
    ASSERT_EQ(e.length, points.size());
    EXPECT_TRUE(std::equal(points.begin(), points.end(), e.code_points));
  }
}

// One input and its expected outcome. Where the status is not StatusOk, items stays empty and the
// set must hold none.
struct ParseCase {
  const char* name;
  std::string bytes;
  Status status;
  std::vector<Item> items;
  // Lines left out because a field is over the length limit. Blank lines and lines without a text
  // are dropped without being counted here.
  std::uint32_t long_lines = 0;
};

// A line is text, TAB, note, TAB, reading, with the last two optional. The rows pin what parsing
// does not do as much as what it does: blanks are not trimmed, broken UTF-8 is not rejected, and a
// CR is removed only directly before the LF or the end of the data, and only one.
TEST(ExerciseSetParse, Table) {
  // The limit counts code points, so this string is three times as many bytes as the ASCII one
  // below and both must pass. A limit applied to bytes would reject the Japanese one.
  const std::string at_limit = repeat("あ", kExerciseMaxCodePoints);
  const std::string over_limit = at_limit + "a";
  const std::string ascii_at_limit(kExerciseMaxCodePoints, 'w');
  // The row with over-long fields expects 4: one line each for text, note and reading, plus the
  // million 'z'. Its neighbours "first" and "last" must survive. A line that starts with a TAB has
  // no text and is dropped whole, and a file left with no exercise gives StatusNoData.
  const ParseCase cases[] = {
      {"no LF", "abc", StatusOk, {{"abc", {}}}},
      {"CR LF", "abc\r\n", StatusOk, {{"abc", {}}}},
      {"CR at the very end", "abc\r", StatusOk, {{"abc", {}}}},
      {"only one CR is removed", "abc\r\r\n", StatusOk, {{"abc\r", {}}}},
      {"CR without LF inside a line", "a\rb\nc", StatusOk, {{"a\rb", {}}, {"c", {}}}},
      {"BOM, empty line between", kBom + "one\n\ntwo\n", StatusOk, {{"one", {}}, {"two", {}}}},
      {"BOM not at the start stays", "x\n" + kBom + "y", StatusOk, {{"x", {}}, {kBom + "y", {}}}},
      {"TAB lines", "\tskipped\nabc\t\n", StatusOk, {{"abc", {}}}},
      {"text, note and reading",
       "東京に行く\t旅行\tとうきょうにいく\n",
       StatusOk,
       {{"東京に行く", "旅行"s, "とうきょうにいく"s}}},
      {"reading without a note", "漢字\t\tかんじ", StatusOk, {{"漢字", {}, "かんじ"s}}},
      {"note with an empty reading", "a\tb\t\r\n", StatusOk, {{"a", "b"s}}},
      {"the reading keeps later TABs", "a\tb\tc\td", StatusOk, {{"a", "b"s, "c\td"s}}},
      {"blanks are kept",
       "  spaced  \t note \t よみ \n",
       StatusOk,
       {{"  spaced  ", " note "s, " よみ "s}}},
      {"invalid UTF-8 is kept as bytes",
       "a\xC3\n\xFF\xFE",
       StatusOk,
       {{"a\xC3", {}}, {"\xFF\xFE", {}}}},
      {"fields at the length limit",
       at_limit + "\t" + at_limit + "\t" + ascii_at_limit,
       StatusOk,
       {{at_limit, at_limit, ascii_at_limit}}},
      {"over-long text, note or reading: only that line is left out",
       "first\n" + over_limit + "\nn\t" + over_limit + "\nr\t\t" + ascii_at_limit + "x\n" +
           std::string(1000000, 'z') + "\nlast",
       StatusOk,
       {{"first", {}}, {"last", {}}},
       4},
      {"only over-long lines", over_limit, StatusNoData, {}, 1},
      {"empty", "", StatusNoData, {}},
      {"only a BOM", kBom, StatusNoData, {}},
      {"BOM and blank lines", kBom + "\n\r\n\n", StatusNoData, {}},
      {"only TAB lines", "\ta\n\tb", StatusNoData, {}},
      {"two BOM bytes", "\xEF\xBB", StatusOk, {{"\xEF\xBB", {}}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetOwner owner;
    EXPECT_EQ(exercise_set_parse(&owner.set, c.bytes.data(), c.bytes.size()), c.status);
    // The hash covers the raw input, including BOM, line ends and dropped lines, and is set even
    // when the status is StatusNoData.
    EXPECT_EQ(owner.set.file_hash, text_hash(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(owner.set.long_lines, c.long_lines);
    expect_items(owner.set, c.items);
  }
}

TEST(ExerciseSetParse, NulBytesAndHashes) {
  // The explicit length 10 is needed because the literal contains NUL bytes; without it the string
  // would end after "a".
  const std::string bytes("a\0b\tn\0te\nc", 10);
  SetOwner owner;
  ASSERT_EQ(exercise_set_parse(&owner.set, bytes.data(), bytes.size()), StatusOk);
  ASSERT_EQ(owner.set.count, 2u);
  const Exercise& e = owner.set.items[0];
  // A NUL is an ordinary character of the text and counts towards the length, so code that needs
  // the whole text must go by length and code_points and not by strlen.
  ASSERT_EQ(e.length, 3u);
  EXPECT_EQ(e.code_points[1], 0u);
  EXPECT_EQ(e.hash, text_hash("a\0b", 3));

  SetOwner empty;
  // Null is valid input when the size is 0 and counts as an empty file; null with a size above 0
  // is an argument error.
  EXPECT_EQ(exercise_set_parse(&empty.set, nullptr, 0), StatusNoData);
  EXPECT_EQ(empty.set.file_hash, kEmptyHash);
  EXPECT_EQ(exercise_set_parse(&empty.set, nullptr, 1), StatusInvalidArgument);
  EXPECT_EQ(exercise_set_parse(nullptr, "a", 1), StatusInvalidArgument);

  // Any byte of the file, even in a note, changes the file hash, never the
  // exercise hash.
  std::string edited = bytes;
  // Index 6 is the 't' behind the NUL in the note "n\0te". A file hash that stopped at a NUL byte
  // would miss this change.
  edited[6] = 'o';
  SetOwner other;
  ASSERT_EQ(exercise_set_parse(&other.set, edited.data(), edited.size()), StatusOk);
  EXPECT_NE(other.set.file_hash, owner.set.file_hash);
  EXPECT_EQ(other.set.items[0].hash, owner.set.items[0].hash);
}

TEST(ExerciseSetParse, GrowsPastItsFirstCapacities) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\n";
  SetOwner owner;
  ASSERT_EQ(exercise_set_parse(&owner.set, bytes.data(), bytes.size()), StatusOk);
  ASSERT_EQ(owner.set.count, 1000u);
  // Reads everything back after the last growth, so a text pointer left aiming at storage that has
  // since moved would be caught in the early items too.
  for (std::uint32_t i = 0; i < 1000; ++i)
    ASSERT_EQ(std::string(owner.set.items[i].text), "line " + std::to_string(i));
  // Free must also reset the set: the destructor of SetOwner frees it a second time at the end of
  // the test.
  exercise_set_free(&owner.set);
  EXPECT_EQ(owner.set.items, nullptr);
  EXPECT_EQ(owner.set.count, 0u);
  exercise_set_free(nullptr);
}

// Loading must give the same as parsing the bytes in memory, here with a BOM, CR LF line ends and
// a path with Japanese characters and spaces.
TEST(ExerciseSetLoad, RealFilesWithJapaneseNamesAndSpaces) {
  TempDir dir;
  const std::string bytes = kBom + "日本語\tにほんご\r\nEnglish words\r\n";
  const std::string path = dir.path("私の 問題 ファイル.txt");
  write_file(path, bytes);
  SetOwner owner;
  ASSERT_EQ(exercise_set_load(&owner.set, path.c_str()), StatusOk);
  expect_items(owner.set, {{"日本語", "にほんご"s}, {"English words", {}}});
  // Taken over the bytes as they are on disk, before the BOM and the CRs are dropped.
  EXPECT_EQ(owner.set.file_hash, text_hash(bytes.data(), bytes.size()));

  // Larger than the first read buffer, so it doubles several times.
  std::string big;
  // About 369 KB in all. The last item and the file hash together show that no block was lost or
  // repeated while the buffer grew.
  for (int i = 0; i < 20000; ++i) big += "練習問題 " + std::to_string(i) + "\n";
  write_file(dir.path("大きい.txt"), big);
  SetOwner large;
  ASSERT_EQ(exercise_set_load(&large.set, dir.path("大きい.txt").c_str()), StatusOk);
  ASSERT_EQ(large.set.count, 20000u);
  EXPECT_EQ(std::string(large.set.items[19999].text), "練習問題 19999");
  EXPECT_EQ(large.set.file_hash, text_hash(big.data(), big.size()));
}

TEST(ExerciseSetLoad, BadFiles) {
  TempDir dir;
  write_file(dir.path("空 file.txt"), "");
  write_file(dir.path("bom.txt"), kBom);
  // 2 bytes plus kExerciseFileMaxBytes - 2 line feeds is exactly the limit, which is still
  // allowed. Blank lines are no exercises, so the count is 1.
  write_file(dir.path("limit.txt"), "a\n" + std::string(kExerciseFileMaxBytes - 2, '\n'));
  write_file(dir.path("over.txt"), std::string(kExerciseFileMaxBytes + 1, '\n'));
  write_file(dir.path("2 GB.txt"), "");
  // Sets the length without the test having to write 2 GB of data.
  std::filesystem::resize_file(utf8_path(dir.path("2 GB.txt")), 2ull << 30);
  struct Case {
    const char* name;
    std::string path;
    Status status;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"empty file", dir.path("空 file.txt"), StatusNoData, 0},
      {"only a BOM", dir.path("bom.txt"), StatusNoData, 0},
      {"exactly the size limit", dir.path("limit.txt"), StatusOk, 1},
      {"one byte over the limit", dir.path("over.txt"), StatusTooLarge, 0},
      {"a sparse 2 GB file", dir.path("2 GB.txt"), StatusTooLarge, 0},
      {"missing file", dir.path("ない.txt"), StatusReadFailed, 0},
      {"missing folder", dir.path("ない/a.txt"), StatusReadFailed, 0},
      {"a folder is not readable as a file", dir.path(), StatusReadFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOwner owner;
    EXPECT_EQ(exercise_set_load(&owner.set, c.path.c_str()), c.status);
    EXPECT_EQ(owner.set.count, c.count);
    // A failed load must not leave an empty but allocated array in the set.
    if (c.count == 0) {
      EXPECT_EQ(owner.set.items, nullptr);
    }
  }
  SetOwner owner;
  EXPECT_EQ(exercise_set_load(&owner.set, nullptr), StatusInvalidArgument);
  EXPECT_EQ(exercise_set_load(nullptr, "x"), StatusInvalidArgument);
}

// Append writes one line and checks its fields more strictly than parsing does: what parsing keeps
// as bytes, such as broken UTF-8, is refused here.
TEST(ExerciseFileAppend, CreatesAppendsAndRefuses) {
  TempDir dir;
  const std::string path = dir.path("自分の 問題.txt");
  ASSERT_EQ(exercise_file_append(path.c_str(), "新しい問題", "メモ"), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "second", ""), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "third", nullptr), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "漢字", nullptr, "かんじ"), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "東京", "首都", "とうきょう"), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "fifth", "note", ""), StatusOk);
  // An empty note or reading counts like null and leaves no trailing TAB. A reading without a note
  // needs two TABs, or it would be read back as the note. The BOM appears once, from the first
  // append.
  const std::string written = kBom +
                              "新しい問題\tメモ\nsecond\nthird\n漢字\t\tかんじ\n"
                              "東京\t首都\tとうきょう\nfifth\tnote\n";
  EXPECT_EQ(read_file(path), written);

  const std::string open_end = dir.path("no newline.txt");
  // Without a line feed put in first, the new text would join the old last line as "last
  // linenext". The file has content but no BOM, and must not be given one.
  write_file(open_end, "last line");
  ASSERT_EQ(exercise_file_append(open_end.c_str(), "next", nullptr), StatusOk);
  EXPECT_EQ(read_file(open_end), "last line\nnext\n");
  const std::string empty = dir.path("empty.txt");
  // An existing file of zero bytes is treated like a new one and gets the BOM.
  write_file(empty, "");
  ASSERT_EQ(exercise_file_append(empty.c_str(), "first", nullptr), StatusOk);
  EXPECT_EQ(read_file(empty), kBom + "first\n");

  const std::string too_long = repeat("字", kExerciseMaxCodePoints + 1);
  struct Bad {
    const char* text;
    const char* note;
    const char* reading;
  };
  // TAB, CR and LF would change how the line is split when read back. The other rows are cut-off
  // or invalid UTF-8, control characters including DEL and U+0085, the replacement character
  // U+FFFD, and fields one character over the limit; note and reading are held to the same rules
  // as the text.
  const Bad bad[] = {
      {"a\tb", nullptr, nullptr},
      {"", "n", nullptr},
      {nullptr, nullptr, nullptr},
      {"a\rb", nullptr, nullptr},
      {"a\nb", nullptr, nullptr},
      {"\xC3", "", nullptr},
      {"ok", "no\ttab", nullptr},
      {"ok", "\xFF", nullptr},
      {"ok", nullptr, "よ\tみ"},
      {"ok", nullptr, "\xE3\x81"},
      {"esc\x1B", nullptr, nullptr},
      {"ok", "bell\x07", nullptr},
      {"ok", nullptr, "del\x7F"},
      {"c1 \xC2\x85", nullptr, nullptr},
      {"u+fffd \xEF\xBF\xBD", nullptr, nullptr},
      {too_long.c_str(), nullptr, nullptr},
      {"ok", too_long.c_str(), nullptr},
      {"ok", nullptr, too_long.c_str()},
  };
  for (const Bad& b : bad) {
    // The text is null in one row, and a null pointer must not be made into a string for the
    // trace.
    SCOPED_TRACE(b.text ? b.text : "(null)");
    EXPECT_EQ(exercise_file_append(path.c_str(), b.text, b.note, b.reading), StatusInvalidArgument);
  }
  EXPECT_EQ(exercise_file_append(nullptr, "a", nullptr), StatusInvalidArgument);
  // One comparison after all the refusals: any of them that wrote something would show here.
  EXPECT_EQ(read_file(path), written);
  // A missing file counts as new, so the missing folder is noticed when writing. A folder in place
  // of the file already fails when the old content is read, hence the different status on the next
  // line.
  EXPECT_EQ(exercise_file_append(dir.path("ない/x.txt").c_str(), "a", nullptr), StatusWriteFailed);
  EXPECT_EQ(exercise_file_append(dir.path().c_str(), "a", nullptr), StatusReadFailed);

  // A file at the size limit takes nothing more, and stays as it is.
  const std::string full = dir.path("full.txt");
  // 2 + (kExerciseFileMaxBytes - 3) + 1 bytes is exactly the limit, so the two bytes of "c" and
  // its line feed no longer fit.
  const std::string full_bytes = "a\n" + std::string(kExerciseFileMaxBytes - 3, 'b') + "\n";
  write_file(full, full_bytes);
  EXPECT_EQ(exercise_file_append(full.c_str(), "c", nullptr), StatusTooLarge);
  EXPECT_TRUE(same_bytes(read_file(full), full_bytes));

  // The round trip: what append wrote must load as the same fields, with null where a note or
  // reading was left out.
  SetOwner owner;
  ASSERT_EQ(exercise_set_load(&owner.set, path.c_str()), StatusOk);
  expect_items(owner.set, {{"新しい問題", "メモ"s},
                           {"second", {}},
                           {"third", {}},
                           {"漢字", {}, "かんじ"s},
                           {"東京", "首都"s, "とうきょう"s},
                           {"fifth", "note"s}});
  EXPECT_EQ(
      folder_entries(dir.path()),
      (std::vector<std::string>{"empty.txt", "full.txt", "no newline.txt", "自分の 問題.txt"}));
}

// The file must end up as target followed by appended, so an empty appended means that it stays
// untouched. Skipped counts duplicates and refused lines; lines without a text count as neither
// added nor skipped.
struct ImportCase {
  const char* name;
  std::optional<std::string> target;  // none: the file does not exist
  std::string imported;
  Status status;
  std::uint32_t added;
  std::uint32_t skipped;
  std::string appended;  // bytes the target gains
};

// Import compares by text alone, so a line with a known text is a duplicate even if its note
// differs, and the existing note stays. Imported fields are trimmed before comparing, the lines of
// the target are not: with " sp " in the target, "sp" is new and added, and the following " sp "
// trims to "sp" and is skipped.
TEST(ExerciseFileImport, Table) {
  const std::string too_long = repeat("字", kExerciseMaxCodePoints + 1);
  const std::string at_limit = repeat("字", kExerciseMaxCodePoints);
  // Trimming includes the ideographic space U+3000, written as E3 80 80. Its literal is split
  // before "abc" because those letters are hex digits and would continue the escape. The row with
  // NUL bytes needs the s suffix, or its string would end at the first NUL.
  const ImportCase cases[] = {
      {"new file gets a BOM", {}, "abc\ndef\n", StatusOk, 2, 0, kBom + "abc\ndef\n"},
      {"all lines exist already", kBom + "abc\r\ndef\tnote\n", "abc\n  def \t other\n",
       StatusNoData, 0, 2, ""},
      {"the same line twice", "", "x\r\nx\nx\ty\n", StatusOk, 1, 2, kBom + "x\n"},
      {"fields are trimmed; TABs inside the reading become spaces", "old\n",
       "\xE3\x80\x80"
       "abc\t note \tyo\tmi\t\n",
       StatusOk, 1, 0, "abc\tnote\tyo mi\n"},
      {"a reading without a note", "", "漢字\t \tかんじ\n", StatusOk, 1, 0,
       kBom + "漢字\t\tかんじ\n"},
      {"blank lines count as nothing", "old", "\n   \n\t\xE3\x80\x80\n\tonly note\n\r\n",
       StatusNoData, 0, 0, ""},
      {"target without final LF", "old", "new", StatusOk, 1, 0, "\nnew\n"},
      {"target lines are compared untrimmed", " sp \n", "sp\n sp \n", StatusOk, 1, 1, "sp\n"},
      {"invalid UTF-8, U+FFFD and a lone CR are skipped", "",
       "ok\nbad\xC3\nnote\t\xFF\ncr\rinside\nwritten\xEF\xBF\xBD\nr\t\t\xEF\xBF\xBD\n", StatusOk, 1,
       5, kBom + "ok\n"},
      {"control characters are skipped", "",
       "esc \x1B[1m\nbell\x07\nn\tdel\x7F\nc1 \xC2\x85\nkept\n", StatusOk, 1, 4, kBom + "kept\n"},
      {"NUL bytes are skipped", "", "a\0b\nc\td\0e\nf"s, StatusOk, 1, 2, kBom + "f\n"},
      {"over-long fields are skipped", "",
       too_long + "\nn\t" + too_long + "\nr\t\t" + too_long + "\n" + at_limit + "\n", StatusOk, 1,
       3, kBom + at_limit + "\n"},
      {"BOM of the import is dropped", "", kBom + "日本\n", StatusOk, 1, 0, kBom + "日本\n"},
      {"empty import", "keep\n", "", StatusNoData, 0, 0, ""},
      {"only a BOM", "keep\n", kBom, StatusNoData, 0, 0, ""},
      {"Japanese lines and notes", kBom + "既存\n",
       "既存\n新しい\t\xE3\x80\x80メモ\xE3\x80\x80\n既存 \n", StatusOk, 1, 2, "新しい\tメモ\n"},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("取り込み 先.txt");
    if (c.target) write_file(path, *c.target);
    // 99 is expected by no row, so a counter that the import fails to set is noticed.
    std::uint32_t added = 99;
    std::uint32_t skipped = 99;
    EXPECT_EQ(
        exercise_file_import(path.c_str(), c.imported.data(), c.imported.size(), &added, &skipped),
        c.status);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(read_file(path), c.target.value_or("") + c.appended);
    // One entry at most: the target itself, with no temporary file beside it.
    EXPECT_EQ(folder_entries(dir.path()).size(), c.target || c.added ? 1u : 0u);
  }
}

TEST(ExerciseFileImport, ManyLinesWithDuplicatesAndBadTargets) {
  TempDir dir;
  const std::string path = dir.path("many.txt");
  std::string existing = kBom;
  // Every third number below 300, so 100 lines exist beforehand.
  for (int i = 0; i < 300; i += 3) existing += "line " + std::to_string(i) + "\n";
  write_file(path, existing);
  std::string imported;
  // Numbers 0 to 999 three times over, so duplicates occur both against the target and within the
  // import.
  for (int i = 0; i < 3000; ++i) imported += "line " + std::to_string(i % 1000) + "\n";
  std::uint32_t added = 0;
  std::uint32_t skipped = 0;
  ASSERT_EQ(exercise_file_import(path.c_str(), imported.data(), imported.size(), &added, &skipped),
            StatusOk);
  EXPECT_EQ(added, 900u);
  EXPECT_EQ(skipped, 2100u);
  SetOwner owner;
  ASSERT_EQ(exercise_set_load(&owner.set, path.c_str()), StatusOk);
  EXPECT_EQ(owner.set.count, 1000u);
  // The old content must remain as an unchanged prefix; import appends and does not rewrite or
  // sort.
  EXPECT_EQ(read_file(path).substr(0, existing.size()), existing);

  EXPECT_EQ(exercise_file_import(dir.path("ない/x.txt").c_str(), "a\nb", 3, &added, &skipped),
            StatusWriteFailed);
  // The counters still held 900 and 2100 from the call before, so the zeros show that a failed
  // import resets them.
  EXPECT_EQ(added, 0u);
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(exercise_file_import(dir.path().c_str(), "a\nb", 3, &added, nullptr), StatusReadFailed);
  EXPECT_EQ(exercise_file_import(nullptr, "a", 1, &added, &skipped), StatusInvalidArgument);
  // Both counters are optional. As in parsing, null data is an error with a size of 1 but an empty
  // import with a size of 0.
  EXPECT_EQ(exercise_file_import(path.c_str(), nullptr, 1, nullptr, nullptr),
            StatusInvalidArgument);
  EXPECT_EQ(exercise_file_import(path.c_str(), nullptr, 0, nullptr, nullptr), StatusNoData);

  // A merge that would take the file past the size limit writes nothing: the
  // category would no longer load.
  const std::string big = dir.path("big.txt");
  // kExerciseFileMaxBytes - 9 bytes with the line feed. The import would add 11 + 4 = 15 bytes and
  // end 6 over the limit. "abc" alone would fit, so the unchanged file also shows that no part of
  // the import is written.
  const std::string big_bytes = std::string(kExerciseFileMaxBytes - 10, 'x') + "\n";
  write_file(big, big_bytes);
  const std::string more = "0123456789\nabc\n";
  EXPECT_EQ(exercise_file_import(big.c_str(), more.data(), more.size(), &added, &skipped),
            StatusTooLarge);
  EXPECT_EQ(added, 0u);
  EXPECT_TRUE(same_bytes(read_file(big), big_bytes));
  // A target that is already over the limit is refused too, whatever the size of the import.
  const std::string over(kExerciseFileMaxBytes + 1, 'y');
  write_file(big, over);
  EXPECT_EQ(exercise_file_import(big.c_str(), "z", 1, &added, &skipped), StatusTooLarge);
  EXPECT_TRUE(same_bytes(read_file(big), over));
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"big.txt", "many.txt"}));
}

TEST(ExerciseSetLoad, OutOfMemoryAtEveryPointLeavesNothingBehind) {
  TempDir dir;
  const std::string path = dir.path("oom 問題.txt");
  std::string bytes = kBom;
  for (int i = 0; i < 100; ++i) bytes += "exercise " + std::to_string(i) + "\tnote\n";
  write_file(path, bytes);
  // Runs the load again and again with a different allocation failing each time. The set is
  // created inside the run, so each run starts empty and frees what it got.
  const long points = fail_alloc_each(
      [&] {
        SetOwner owner;
        const Status st = exercise_set_load(&owner.set, path.c_str());
        // A failure halfway must undo the items already built; a shorter list must not pass for a
        // loaded file.
        if (st == StatusOutOfMemory) {
          EXPECT_EQ(owner.set.items, nullptr);
          EXPECT_EQ(owner.set.count, 0u);
        } else {
          EXPECT_EQ(st, StatusOk);
          EXPECT_EQ(owner.set.count, 100u);
        }
      },
      [](bool) {});
  // More than three allocation points for each of the 100 lines. A much lower number would mean
  // that the walk no longer reaches the allocations of the single exercises.
  EXPECT_GT(points, 300);
}

// File access for the allocation-failure walks: stdio only, reading into a
// string whose capacity was reserved beforehand, so that only the code under
// test meets the failing operator new.
void put_file(const std::string& path, std::string_view bytes) {
  // Binary mode, so that line feeds reach the disk unchanged on Windows too.
  std::FILE* f = text_fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
// The caller must have reserved enough capacity in into; clear empties the string but keeps its
// storage for the next run.
void get_file(const std::string& path, std::string* into) {
  into->clear();
  std::FILE* f = text_fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char chunk[4096];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, f)) {
    // Checked before appending, because growing the string would call the operator new that is set
    // to fail.
    ASSERT_LE(into->size() + n, into->capacity());
    into->append(chunk, n);
  }
  std::fclose(f);
}

TEST(ExerciseFileImport, OutOfMemoryAtEveryPointWritesAllOrNothing) {
  TempDir dir;
  const std::string path = dir.path("oom import.txt");
  std::string existing = kBom;
  for (int i = 0; i < 50; ++i) existing += "existing exercise " + std::to_string(i) + "\n";
  std::string imported;
  std::string all_new;
  // Numbers 40 to 119 are 80 lines: 40 to 49 exist already and are skipped, 50 to 119 are the 70
  // to add. They go into all_new in import order, the order expected in the file.
  for (int i = 40; i < 120; ++i) {
    // The note is longer than the buffer strings keep inside themselves, so copying it really
    // allocates.
    const std::string line =
        "existing exercise " + std::to_string(i) + "\ta long enough note to allocate\n";
    imported += line;
    if (i >= 50) all_new += line;
  }
  const std::string whole = existing + all_new;
  std::string now;
  // Reserved before the walk, with room for the whole merged file and some to spare, so get_file
  // does not allocate during a run.
  now.reserve(whole.size() + 4096);
  long out_of_memory = 0;
  const long points = fail_alloc_each(
      [&] {
        // Put back at the start of each run, since a run that succeeds changes the file.
        put_file(path, existing);
        std::uint32_t added = 0;
        std::uint32_t skipped = 0;
        const Status st =
            exercise_file_import(path.c_str(), imported.data(), imported.size(), &added, &skipped);
        get_file(path, &now);
        if (st == StatusOutOfMemory) {
          ++out_of_memory;
          // The counters must agree with the file: reporting added lines while the file kept its
          // old bytes would mislead the caller.
          EXPECT_EQ(added, 0u);
          EXPECT_TRUE(same_bytes(now, existing));
        } else {
          EXPECT_EQ(st, StatusOk);
          EXPECT_EQ(added, 70u);
          EXPECT_EQ(skipped, 10u);
          EXPECT_TRUE(same_bytes(now, whole));
        }
      },
      [](bool) {});
  EXPECT_GT(points, 0);
  // Shows that failures really came back as StatusOutOfMemory; without it the test would also pass
  // if each run simply succeeded.
  EXPECT_GT(out_of_memory, 0);
}

// One write operation of the learner's exercise files: the bytes the file
// has before, and what it must hold after a successful run.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // none: a new category file
  // Gives append and import one signature, so the fault walk below can run either without knowing
  // which.
  std::function<Status(const std::string& path)> write;
  std::string after;
};

std::vector<WriteCase> write_cases() {
  // Static because the import lambda uses it without capturing it and is called after this
  // function has returned.
  static const std::string kImport = "新しい\tメモ\n二つ目\n既存\n";
  auto append = [](const std::string& path) {
    return exercise_file_append(path.c_str(), "東京", "首都", "とうきょう");
  };
  auto import = [](const std::string& path) {
    return exercise_file_import(path.c_str(), kImport.data(), kImport.size(), nullptr, nullptr);
  };
  // The appended line goes behind "no LF" with a line feed added first. The import carries three
  // lines: "既存" is a duplicate in the existing file, which gains two, while the new file gets all
  // three.
  return {
      {"append to an existing file", kBom + "既存\nno LF", append,
       kBom + "既存\nno LF\n東京\t首都\tとうきょう\n"},
      {"append to a new file", {}, append, kBom + "東京\t首都\tとうきょう\n"},
      {"import into an existing file", kBom + "既存\n", import,
       kBom + "既存\n新しい\tメモ\n二つ目\n"},
      {"import into a new file", {}, import, kBom + "新しい\tメモ\n二つ目\n既存\n"},
  };
}

// Every write, the flush, the sync and the rename failing in turn (once, and
// for good as on a disk that filled up): the status names the cause, the file
// is byte-identical (a new one is not created) and nothing is left beside it.
TEST(ExerciseFileWrites, EveryFailingStepLeavesTheFileAsItWas) {
  for (const WriteCase& c : write_cases()) {
    for (const Status cause : {StatusDiskFull, StatusWriteFailed}) {
      for (const bool sticky : {false, true}) {
        SCOPED_TRACE(std::string(c.name) +
                     (cause == StatusDiskFull ? ", disk full" : ", write failed") +
                     (sticky ? ", for good" : ", once"));
        TempDir dir;
        const std::string path = dir.path("問題.txt");
        if (c.before) write_file(path, *c.before);
        // Holds the file name or nothing, depending on the case; after each fault the folder must
        // list exactly this again.
        const std::vector<std::string> entries = folder_entries(dir.path());
        Status status = StatusOk;
        const long points = file_fault_each(
            cause, sticky, [&] { status = c.write(path); },
            [&](bool fired, TextFileStep step) {
              if (!fired) return;
              SCOPED_TRACE(file_fault_step_name(step));
              // The caller must be able to tell a full disk from another write error, whichever
              // step met it.
              EXPECT_EQ(status, cause);
              EXPECT_EQ(read_file(path), c.before.value_or(""));
              EXPECT_EQ(folder_entries(dir.path()), entries);
            });
        // One write, the flush, the sync and the replace make at least 4. The number of writes is
        // left open, as it depends on how the operation splits its output.
        EXPECT_GE(points, 4);
        // The last run of the walk meets no fault, so the operation must still work after the
        // failures before it.
        EXPECT_EQ(status, StatusOk);
        EXPECT_EQ(read_file(path), c.after);
      }
    }
  }
}

// The same on a real full disk, at several levels of free space: the cases
// that used to cut a file inside a character or leave an empty new file.
TEST(ExerciseFileWrites, RealFullDiskLeavesTheFileAsItWas) {
  SmallDisk disk(256);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string path = disk.path("自分の問題.txt");
  // Lines of multi-byte characters, so a write cut at an arbitrary byte would often end inside a
  // character.
  std::string before = kBom;
  for (int i = 0; i < 2000; ++i) before += "既にある問題 " + std::to_string(i) + "\tメモ\n";
  write_file(path, before);
  const std::string six_kb = repeat("長", kExerciseMaxCodePoints);  // 6,000 bytes
  std::string two_thousand_lines;
  for (int i = 0; i < 2000; ++i)
    two_thousand_lines += "日本語の新しい問題 " + std::to_string(i) + "\n";

  // The file is about 54 KB: its new version never fits.
  for (const std::size_t free_bytes : {0, 4096, 16384, 49152}) {
    SCOPED_TRACE(std::to_string(free_bytes) + " bytes free");
    disk.fill_leaving(free_bytes);
    // Listed after filling, so that it includes the filler file.
    const std::vector<std::string> entries = folder_entries(disk.path());
    EXPECT_EQ(exercise_file_append(path.c_str(), six_kb.c_str(), nullptr), StatusDiskFull);
    // Any start value but 0 will do: it shows that the failed import sets the counter.
    std::uint32_t added = 9;
    EXPECT_EQ(exercise_file_import(path.c_str(), two_thousand_lines.data(),
                                   two_thousand_lines.size(), &added, nullptr),
              StatusDiskFull);
    EXPECT_EQ(added, 0u);
    const std::string fresh = disk.path("新しいジャンル.txt");
    // With BOM and line feed the new file needs 6,004 bytes. That does not fit into 0 or 4096 free
    // bytes but does into 16384, where the append would succeed, create the file and upset the
    // listing below.
    if (free_bytes < 8192) {
      EXPECT_EQ(exercise_file_append(fresh.c_str(), six_kb.c_str(), nullptr), StatusDiskFull);
    }
    EXPECT_TRUE(same_bytes(read_file(path), before));
    EXPECT_EQ(folder_entries(disk.path()), entries);
  }
  // Frees the space again; the append that failed at every level must now go through.
  std::filesystem::remove(utf8_path(disk.path("filler.bin")));
  EXPECT_EQ(exercise_file_append(path.c_str(), six_kb.c_str(), nullptr), StatusOk);
  // The old content ends with a line feed and already has its BOM, so nothing but the new line is
  // added.
  EXPECT_TRUE(same_bytes(read_file(path), before + six_kb + "\n"));
}

}  // namespace

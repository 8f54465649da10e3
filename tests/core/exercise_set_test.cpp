// Exercise files on a real folder: parsing, loading, appending and the merging
// import, with bad input and allocation failures at every point.
#include "core/exercise_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fail_alloc.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

constexpr ExerciseHash kEmptyHash = 0xcbf29ce484222325ULL;
const std::string kBom = "\xEF\xBB\xBF";

// Frees the set whatever the test does.
struct SetOwner {
  ExerciseSet set;
  SetOwner() = default;
  SetOwner(const SetOwner&) = delete;
  SetOwner& operator=(const SetOwner&) = delete;
  ~SetOwner() { exercise_set_free(&set); }
};

struct Item {
  std::string text;
  std::optional<std::string> note;
};

void expect_items(const ExerciseSet& set, const std::vector<Item>& want) {
  ASSERT_EQ(set.count, want.size());
  for (std::uint32_t i = 0; i < set.count; ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const Exercise& e = set.items[i];
    EXPECT_EQ(std::string(e.text), want[i].text);
    if (want[i].note) {
      ASSERT_NE(e.note, nullptr);
      EXPECT_EQ(std::string(e.note), *want[i].note);
    } else {
      EXPECT_EQ(e.note, nullptr);
    }
    EXPECT_EQ(e.hash, text_hash(want[i].text.data(), want[i].text.size()));
    const auto points = text_code_points(want[i].text);
    ASSERT_EQ(e.length, points.size());
    EXPECT_TRUE(std::equal(points.begin(), points.end(), e.code_points));
  }
}

struct ParseCase {
  const char* name;
  std::string bytes;
  Status status;
  std::vector<Item> items;
};

TEST(ExerciseSetParse, Table) {
  const std::string long_line(100000, 'w');
  const std::string long_kana = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "あ";
    return s;
  }();
  const ParseCase cases[] = {
      {"no LF", "abc", StatusOk, {{"abc", {}}}},
      {"CR LF", "abc\r\n", StatusOk, {{"abc", {}}}},
      {"CR at the very end", "abc\r", StatusOk, {{"abc", {}}}},
      {"only one CR is removed", "abc\r\r\n", StatusOk, {{"abc\r", {}}}},
      {"CR without LF inside a line", "a\rb\nc", StatusOk, {{"a\rb", {}}, {"c", {}}}},
      {"BOM, empty line between", kBom + "one\n\ntwo\n", StatusOk, {{"one", {}}, {"two", {}}}},
      {"BOM not at the start stays", "x\n" + kBom + "y", StatusOk, {{"x", {}}, {kBom + "y", {}}}},
      {"TAB lines", "\tskipped\nabc\t\na\tb\tc\n", StatusOk, {{"abc", {}}, {"a", "b\tc"s}}},
      {"blanks are kept", "  spaced  \t note \n", StatusOk, {{"  spaced  ", " note "s}}},
      {"Japanese with note",
       "東京に行く\tとうきょうにいく\n",
       StatusOk,
       {{"東京に行く", "とうきょうにいく"s}}},
      {"invalid UTF-8 is kept as bytes",
       "a\xC3\n\xFF\xFE",
       StatusOk,
       {{"a\xC3", {}}, {"\xFF\xFE", {}}}},
      {"100000-character lines",
       long_line + "\n" + long_kana,
       StatusOk,
       {{long_line, {}}, {long_kana, {}}}},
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
    EXPECT_EQ(owner.set.file_hash, text_hash(c.bytes.data(), c.bytes.size()));
    expect_items(owner.set, c.items);
  }
}

TEST(ExerciseSetParse, NulBytesAndHashes) {
  const std::string bytes("a\0b\tn\0te\nc", 10);
  SetOwner owner;
  ASSERT_EQ(exercise_set_parse(&owner.set, bytes.data(), bytes.size()), StatusOk);
  ASSERT_EQ(owner.set.count, 2u);
  const Exercise& e = owner.set.items[0];
  ASSERT_EQ(e.length, 3u);
  EXPECT_EQ(e.code_points[1], 0u);
  EXPECT_EQ(e.hash, text_hash("a\0b", 3));

  SetOwner empty;
  EXPECT_EQ(exercise_set_parse(&empty.set, nullptr, 0), StatusNoData);
  EXPECT_EQ(empty.set.file_hash, kEmptyHash);
  EXPECT_EQ(exercise_set_parse(&empty.set, nullptr, 1), StatusInvalidArgument);
  EXPECT_EQ(exercise_set_parse(nullptr, "a", 1), StatusInvalidArgument);

  // Any byte of the file, even in a note, changes the file hash, never the
  // exercise hash.
  std::string edited = bytes;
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
  for (std::uint32_t i = 0; i < 1000; ++i)
    ASSERT_EQ(std::string(owner.set.items[i].text), "line " + std::to_string(i));
  exercise_set_free(&owner.set);
  EXPECT_EQ(owner.set.items, nullptr);
  EXPECT_EQ(owner.set.count, 0u);
  exercise_set_free(nullptr);
}

TEST(ExerciseSetLoad, RealFilesWithJapaneseNamesAndSpaces) {
  TempDir dir;
  const std::string bytes = kBom + "日本語\tにほんご\r\nEnglish words\r\n";
  const std::string path = dir.path("私の 問題 ファイル.txt");
  write_file(path, bytes);
  SetOwner owner;
  ASSERT_EQ(exercise_set_load(&owner.set, path.c_str()), StatusOk);
  expect_items(owner.set, {{"日本語", "にほんご"s}, {"English words", {}}});
  EXPECT_EQ(owner.set.file_hash, text_hash(bytes.data(), bytes.size()));

  // Larger than the first read buffer, so it doubles several times.
  std::string big;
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
  struct Case {
    const char* name;
    std::string path;
    Status status;
  };
  const Case cases[] = {
      {"empty file", dir.path("空 file.txt"), StatusNoData},
      {"only a BOM", dir.path("bom.txt"), StatusNoData},
      {"missing file", dir.path("ない.txt"), StatusReadFailed},
      {"missing folder", dir.path("ない/a.txt"), StatusReadFailed},
      {"a folder is not readable as a file", dir.path(), StatusReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOwner owner;
    EXPECT_EQ(exercise_set_load(&owner.set, c.path.c_str()), c.status);
    EXPECT_EQ(owner.set.items, nullptr);
    EXPECT_EQ(owner.set.count, 0u);
  }
  SetOwner owner;
  EXPECT_EQ(exercise_set_load(&owner.set, nullptr), StatusInvalidArgument);
  EXPECT_EQ(exercise_set_load(nullptr, "x"), StatusInvalidArgument);
}

TEST(ExerciseFileAppend, CreatesAppendsAndRefuses) {
  TempDir dir;
  const std::string path = dir.path("自分の 問題.txt");
  ASSERT_EQ(exercise_file_append(path.c_str(), "新しい問題", "メモ"), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "second", ""), StatusOk);
  ASSERT_EQ(exercise_file_append(path.c_str(), "third", nullptr), StatusOk);
  EXPECT_EQ(read_file(path), kBom + "新しい問題\tメモ\nsecond\nthird\n");

  const std::string open_end = dir.path("no newline.txt");
  write_file(open_end, "last line");
  ASSERT_EQ(exercise_file_append(open_end.c_str(), "next", nullptr), StatusOk);
  EXPECT_EQ(read_file(open_end), "last line\nnext\n");

  struct Bad {
    const char* text;
    const char* note;
  };
  const Bad bad[] = {{"a\tb", nullptr}, {"", "n"},    {nullptr, nullptr}, {"a\rb", nullptr},
                     {"a\nb", nullptr}, {"\xC3", ""}, {"ok", "no\ttab"},  {"ok", "\xFF"}};
  for (const Bad& b : bad) {
    EXPECT_EQ(exercise_file_append(path.c_str(), b.text, b.note), StatusInvalidArgument);
  }
  EXPECT_EQ(exercise_file_append(nullptr, "a", nullptr), StatusInvalidArgument);
  EXPECT_EQ(read_file(path), kBom + "新しい問題\tメモ\nsecond\nthird\n");
  EXPECT_EQ(exercise_file_append(dir.path("ない/x.txt").c_str(), "a", nullptr), StatusReadFailed);
  EXPECT_EQ(exercise_file_append(dir.path().c_str(), "a", nullptr), StatusReadFailed);

  SetOwner owner;
  ASSERT_EQ(exercise_set_load(&owner.set, path.c_str()), StatusOk);
  expect_items(owner.set, {{"新しい問題", "メモ"s}, {"second", {}}, {"third", {}}});
}

struct ImportCase {
  const char* name;
  std::optional<std::string> target;  // none: the file does not exist
  std::string imported;
  Status status;
  std::uint32_t added;
  std::uint32_t skipped;
  std::string appended;  // bytes the target gains
};

TEST(ExerciseFileImport, Table) {
  const ImportCase cases[] = {
      {"new file gets a BOM", {}, "abc\ndef\n", StatusOk, 2, 0, kBom + "abc\ndef\n"},
      {"all lines exist already", kBom + "abc\r\ndef\tnote\n", "abc\n  def \t other\n",
       StatusNoData, 0, 2, ""},
      {"the same line twice", "", "x\r\nx\nx\ty\n", StatusOk, 1, 2, kBom + "x\n"},
      {"trim, inner TAB of a note becomes a space", "old\n",
       "\xE3\x80\x80"
       "abc\tnote\twith tab\t\n",
       StatusOk, 1, 0, "abc\tnote with tab\n"},
      {"blank lines count as nothing", "old", "\n   \n\t\xE3\x80\x80\n\tonly note\n\r\n",
       StatusNoData, 0, 0, ""},
      {"target without final LF", "old", "new", StatusOk, 1, 0, "\nnew\n"},
      {"target lines are compared untrimmed", " sp \n", "sp\n sp \n", StatusOk, 1, 1, "sp\n"},
      {"invalid UTF-8 and a lone CR are skipped", "",
       "ok\nbad\xC3\nnote\t\xFF\ncr\rinside\ngood\xEF\xBF\xBD\n", StatusOk, 2, 3,
       kBom + "ok\ngood\xEF\xBF\xBD\n"},
      {"NUL bytes are skipped", "", "a\0b\nc\td\0e\nf"s, StatusOk, 1, 2, kBom + "f\n"},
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
    std::uint32_t added = 99;
    std::uint32_t skipped = 99;
    EXPECT_EQ(
        exercise_file_import(path.c_str(), c.imported.data(), c.imported.size(), &added, &skipped),
        c.status);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(read_file(path), c.target.value_or("") + c.appended);
  }
}

TEST(ExerciseFileImport, ManyLinesWithDuplicatesAndBadTargets) {
  TempDir dir;
  const std::string path = dir.path("many.txt");
  std::string existing = kBom;
  for (int i = 0; i < 300; i += 3) existing += "line " + std::to_string(i) + "\n";
  write_file(path, existing);
  std::string imported;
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
  EXPECT_EQ(read_file(path).substr(0, existing.size()), existing);

  EXPECT_EQ(exercise_file_import(dir.path("ない/x.txt").c_str(), "a\nb", 3, &added, &skipped),
            StatusReadFailed);
  EXPECT_EQ(added, 0u);
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(exercise_file_import(dir.path().c_str(), "a\nb", 3, &added, nullptr), StatusReadFailed);
  EXPECT_EQ(exercise_file_import(nullptr, "a", 1, &added, &skipped), StatusInvalidArgument);
  EXPECT_EQ(exercise_file_import(path.c_str(), nullptr, 1, nullptr, nullptr),
            StatusInvalidArgument);
  EXPECT_EQ(exercise_file_import(path.c_str(), nullptr, 0, nullptr, nullptr), StatusNoData);
}

TEST(ExerciseSetLoad, OutOfMemoryAtEveryPointLeavesNothingBehind) {
  TempDir dir;
  const std::string path = dir.path("oom 問題.txt");
  std::string bytes = kBom;
  for (int i = 0; i < 100; ++i) bytes += "exercise " + std::to_string(i) + "\tnote\n";
  write_file(path, bytes);
  const long points = fail_alloc_each(
      [&] {
        SetOwner owner;
        const Status st = exercise_set_load(&owner.set, path.c_str());
        if (st == StatusOutOfMemory) {
          EXPECT_EQ(owner.set.items, nullptr);
          EXPECT_EQ(owner.set.count, 0u);
        } else {
          EXPECT_EQ(st, StatusOk);
          EXPECT_EQ(owner.set.count, 100u);
        }
      },
      [](bool) {});
  EXPECT_GT(points, 300);
}

// File access for the allocation-failure walks: stdio only, reading into a
// string whose capacity was reserved beforehand, so that only the code under
// test meets the failing operator new.
void put_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = text_fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
void get_file(const std::string& path, std::string* into) {
  into->clear();
  std::FILE* f = text_fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char chunk[4096];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, f)) {
    ASSERT_LE(into->size() + n, into->capacity());
    into->append(chunk, n);
  }
  std::fclose(f);
}

TEST(ExerciseFileImport, OutOfMemoryAtEveryPointKeepsWholeLines) {
  TempDir dir;
  const std::string path = dir.path("oom import.txt");
  std::string existing = kBom;
  for (int i = 0; i < 50; ++i) existing += "existing exercise " + std::to_string(i) + "\n";
  std::string imported;
  std::string all_new;
  for (int i = 40; i < 120; ++i) {
    const std::string line =
        "existing exercise " + std::to_string(i) + "\ta long enough note to allocate\n";
    imported += line;
    if (i >= 50) all_new += line;
  }
  std::string now;
  now.reserve(existing.size() + all_new.size() + 4096);
  long out_of_memory = 0;
  const long points = fail_alloc_each(
      [&] {
        put_file(path, existing);
        std::uint32_t added = 0;
        std::uint32_t skipped = 0;
        const Status st =
            exercise_file_import(path.c_str(), imported.data(), imported.size(), &added, &skipped);
        get_file(path, &now);
        const std::string_view got(now);
        ASSERT_EQ(got.substr(0, existing.size()), existing);
        // Whatever was written is a whole-line prefix of what a full import writes.
        const std::string_view gained = got.substr(existing.size());
        EXPECT_EQ(std::string_view(all_new).substr(0, gained.size()), gained);
        EXPECT_TRUE(gained.empty() || gained.back() == '\n');
        if (st == StatusOutOfMemory) {
          ++out_of_memory;
        } else {
          EXPECT_EQ(st, StatusOk);
          EXPECT_EQ(added, 70u);
          EXPECT_EQ(skipped, 10u);
          EXPECT_EQ(gained, all_new);
        }
      },
      [](bool) {});
  EXPECT_GT(points, 0);
  EXPECT_GT(out_of_memory, 0);
}

}  // namespace

// Catalogue rules on real folders: labels, set ids, file order, hidden files
// and folders, the language folders and the learner's own files.
#include "app/exercise_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "tests/support/temp_dir.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// Parent folders are created first, so `rel` may lead through folders that don't exist yet, such
// as problems/en.
void make_file(const TempDir& dir, const std::string& rel) {
  std::filesystem::create_directories(utf8_path(dir.path(rel)).parent_path());
  write_file(dir.path(rel), std::string(kBom) + "abc\n");
}

// Ids come out in catalogue order, so comparing the result with a literal list checks the sorting
// as well as the contents.
std::vector<std::string> set_ids(const ExerciseCatalog& c) {
  std::vector<std::string> out;
  for (const auto& e : c.entries) out.push_back(e.set_id);
  return out;
}

std::vector<std::string> labels(const ExerciseCatalog& c) {
  std::vector<std::string> out;
  for (const auto& e : c.entries) out.push_back(e.category_label);
  return out;
}

// Uses the program's own separator, because the expected paths are compared as exact strings.
// Calls nest for deeper paths.
std::string join(const std::string& a, const std::string& b) {
  return a + kPathSeparator + b;
}

}  // namespace

// The label is what stands between the first and the last underscore: "x_a_b_y" gives "a_b", and
// "__" gives nothing. With fewer than two underscores, as in "a_b" or "_lead", the whole name is
// kept.
TEST(ExerciseCatalog, LabelRule) {
  struct Case {
    const char* base;
    const char* label;
  } cases[] = {
      {"01_Home row_en", "Home row"}, {"words", "words"}, {"a_b", "a_b"},     {"__", ""},
      {"01_基本_ja", "基本"},         {"x_a_b_y", "a_b"}, {"_lead", "_lead"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(catalog_label_from_base(c.base), c.label) << c.base;
}

// Capitals before small letters whatever the locale would say (file names
// differing only in case cannot live side by side on Windows).
TEST(ExerciseCatalog, SortsByCodeUnitsAndSkipsHiddenAndFolders) {
  TempDir dir;
  // "1.TXT" must be found despite its capital extension, while "notes.md" must not.
  for (const char* name : {"b.txt", "C.txt", "A.txt", ".hidden.txt", "notes.md", "1.TXT"})
    make_file(dir, name);
  // A folder whose name ends in .txt, to show that the name alone doesn't make an entry.
  std::filesystem::create_directories(utf8_path(dir.path("x.txt")));
  ExerciseCatalog catalog;
  scan_exercise_folder(catalog, dir.path(), "", 0);
  // '1' is 0x31, 'A' 0x41, 'C' 0x43 and 'b' 0x62, so "C" comes before "b".
  EXPECT_EQ(set_ids(catalog), (std::vector<std::string>{"1", "A", "C", "b"}));
  ASSERT_EQ(catalog.entries.size(), 4u);
  EXPECT_EQ(catalog.entries[2].path, join(dir.path(), "C.txt"));
  EXPECT_EQ(catalog.entries[0].measured, 0);
}

#ifndef _WIN32
// A POSIX name may hold any bytes: one that is not UTF-8 is left out rather
// than listed under a path that would not open it.
TEST(ExerciseCatalog, NamesThatAreNotUnicodeAreLeftOut) {
  TempDir dir;
  make_file(dir, "ok.txt");
  // The byte 0xFF never occurs in valid UTF-8.
  make_file(dir, "bad\xFF.txt");
  ExerciseCatalog catalog;
  scan_exercise_folder(catalog, dir.path(), "", 0);
  EXPECT_EQ(set_ids(catalog), (std::vector<std::string>{"ok"}));
}
#endif

TEST(ExerciseCatalog, MissingFolderAddsNothing) {
  TempDir dir;
  ExerciseCatalog catalog;
  scan_exercise_folder(catalog, dir.path("nowhere"), "", 0);
  EXPECT_TRUE(catalog.entries.empty());
}

TEST(ExerciseCatalog, BuildsBuiltinThenOwnPerLanguage) {
  TempDir exe;
  TempDir mine;
  make_file(exe, join("problems", "01_基本_ja.txt"));
  make_file(exe, join("problems", "02_単語_ja.txt"));
  make_file(exe, join(join("problems", "en"), "01_Home row_en.txt"));
  // Same base name as a built-in file: only the "my:" prefix keeps the two ids apart.
  make_file(mine, "01_基本_ja.txt");

  // The display language outlives the test, so it is put back below. The checks in between are
  // EXPECTs, which carry on after a failure and so still reach that line.
  const DisplayLanguage before = display_language();
  set_display_language(LanguageJapanese);
  ExerciseCatalog ja;
  // The last argument picks the built-in folder, 0 for problems and 1 for problems/en; the
  // learner's own files are added after either.
  catalog_build_from(ja, exe.path(), mine.path(), 0);
  EXPECT_EQ(set_ids(ja), (std::vector<std::string>{"01_基本_ja", "02_単語_ja", "my:01_基本_ja"}));
  EXPECT_EQ(labels(ja), (std::vector<std::string>{"基本", "単語", "基本（自作）"}));

  set_display_language(LanguageEnglish);
  ExerciseCatalog en;
  catalog_build_from(en, exe.path(), mine.path(), 1);
  EXPECT_EQ(set_ids(en), (std::vector<std::string>{"en:01_Home row_en", "my:01_基本_ja"}));
  EXPECT_EQ(labels(en), (std::vector<std::string>{"Home row", "基本 (custom)"}));

  ExerciseCatalog none;
  catalog_build_from(none, exe.path(), "", 1);
  EXPECT_EQ(set_ids(none), (std::vector<std::string>{"en:01_Home row_en"}));
  set_display_language(before);

  EXPECT_FALSE(catalog_same_files(ja, en));
  ExerciseCatalog again;
  // Built under the restored language, so its labels may differ from those in `ja`; the two must
  // still count as the same files.
  catalog_build_from(again, exe.path(), mine.path(), 0);
  EXPECT_TRUE(catalog_same_files(ja, again));
  // Positions count from 0, so the own file follows the two built-in ones at 2.
  EXPECT_EQ(catalog_find_set_id(ja, "my:01_基本_ja"), 2);
  EXPECT_EQ(catalog_find_set_id(ja, "en:01_Home row_en"), -1);
}

// What a name in a folder is, on real files and real symbolic links (made on
// the host under Wine, which shows them to the program as Windows would show
// its own links, or as the files they lead to).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_kind.h"
#include "tests/support/host_link.h"
#include "tests/support/temp_dir.h"

TEST(FileKind, NamesAreTakenForWhatTheyAreNotForWhatTheyLeadTo) {
  TempDir dir;
  std::filesystem::create_directory(utf8_path(dir.path("data")));
  std::filesystem::create_directory(utf8_path(dir.path("elsewhere")));
  write_file(dir.path("data/history.sqlite3"), "a history");
  write_file(dir.path("elsewhere/notes.txt"), "the learner's notes");
  write_file(dir.path("data/履歴の控え.txt"), "a copy");
  TestLinks links;
  if (!links.make(dir.path("elsewhere/notes.txt"), dir.path("data/history.sqlite3-journal")))
    GTEST_SKIP() << "symbolic links cannot be made here";
  ASSERT_TRUE(links.make(dir.path("elsewhere"), dir.path("data/pending")));
  ASSERT_TRUE(links.make(dir.path("data/history.sqlite3"), dir.path("data/beside.sqlite3")));
  ASSERT_TRUE(links.make(dir.path("elsewhere/gone.txt"), dir.path("data/dangling")));

  struct Case {
    const char* name;
    FileKind kind;
  } const cases[] = {
      {"data/history.sqlite3", FileKindRegular},
      {"data/履歴の控え.txt", FileKindRegular},
      {"data/none.sqlite3", FileKindMissing},
      {"data/no folder/none.sqlite3", FileKindMissing},
      {"data", FileKindFolder},
      {"data/history.sqlite3-journal", FileKindLink},  // to a file elsewhere
      {"data/beside.sqlite3", FileKindLink},           // to a file of the same folder
      {"data/pending", FileKindLink},                  // to a folder
      // Through a linked folder a file is a plain file of that folder: the
      // folder is what must be looked at.
      {"data/pending/notes.txt", FileKindRegular},
      // A link to nothing: Wine shows no such name at all (and refuses to
      // create one there exclusively, which is how the history layer meets it).
      {"data/dangling", test_under_wine() ? FileKindMissing : FileKindLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_kind(dir.path(c.name).c_str()), c.kind);
  }
  EXPECT_EQ(file_kind(""), FileKindOther);
  EXPECT_EQ(file_kind(nullptr), FileKindOther);
  // Looking changed nothing.
  EXPECT_EQ(read_file(dir.path("elsewhere/notes.txt")), "the learner's notes");
  EXPECT_FALSE(std::filesystem::exists(utf8_path(dir.path("elsewhere/gone.txt"))));
}

// AtomicFile on a real folder: a committed file holds exactly what was
// written, and every failure (each write, the flush, the sync, the rename, a
// discard, a real full disk) leaves the target as it was and no temporary
// file behind.
#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_fault.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes `parts` one call each and commits.
Status write_whole(const std::string& path, const std::vector<std::string_view>& parts) {
  AtomicFile file;
  // Status carries the first failure: once a call fails, later parts and the commit are skipped,
  // so the caller sees the cause and not a follow-up error. The AtomicFile then goes out of scope
  // uncommitted, and its destructor does the cleaning up.
  Status status = atomic_file_begin(&file, path.c_str());
  for (std::string_view part : parts) {
    if (status == StatusOk) status = atomic_file_write(&file, part.data(), part.size());
  }
  if (status == StatusOk) status = atomic_file_commit(&file);
  return status;
}

// Three commits in a row on one target: create it, replace it with something shorter, replace it
// with nothing. The name mixes Japanese characters and a space to exercise UTF-8 paths.
TEST(AtomicFile, CommitReplacesOrCreatesTheTargetWhole) {
  TempDir dir;
  const std::string target = dir.path("書き出し 先.csv");
  // The empty middle part checks that a zero-length write succeeds and adds nothing.
  ASSERT_EQ(write_whole(target, {"new ", "", "file\n"}), StatusOk);
  EXPECT_EQ(read_file(target), "new file\n");
  // The old content is far longer than the new five bytes, so writing in place without truncating
  // would leave a tail of 'o' behind "short".
  write_file(target, std::string(100000, 'o'));
  ASSERT_EQ(write_whole(target, {"short"}), StatusOk);
  EXPECT_EQ(read_file(target), "short");
  // No parts at all: begin followed directly by commit must give an existing, empty file. The
  // folder listing below proves that it exists, since read_file also yields "" for a missing file.
  ASSERT_EQ(write_whole(target, {}), StatusOk);
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"書き出し 先.csv"});
}

TEST(AtomicFile, DiscardAndRefusalsLeaveTheTargetAlone) {
  TempDir dir;
  const std::string target = dir.path("keep.txt");
  write_file(target, "old");
  {
    // The inner block ends the lifetime of the AtomicFile, so the checks after it see what the
    // destructor did.
    AtomicFile file;
    ASSERT_EQ(atomic_file_begin(&file, target.c_str()), StatusOk);
    ASSERT_EQ(atomic_file_write(&file, "new", 3), StatusOk);
    EXPECT_EQ(folder_entries(dir.path()).size(), 2u);  // the temporary file beside it
    // A second begin on an open AtomicFile is refused. If it replaced the state instead, the first
    // temporary file would be forgotten and show up in the listing after the block.
    EXPECT_EQ(atomic_file_begin(&file, target.c_str()), StatusInvalidArgument);
  }  // destroyed without a commit
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"keep.txt"});

  // Never begun successfully: write and commit need an earlier begin and answer
  // StatusInvalidState, while null arguments give StatusInvalidArgument.
  AtomicFile idle;
  EXPECT_EQ(atomic_file_write(&idle, "x", 1), StatusInvalidState);
  EXPECT_EQ(atomic_file_commit(&idle), StatusInvalidState);
  EXPECT_EQ(atomic_file_begin(&idle, nullptr), StatusInvalidArgument);
  EXPECT_EQ(atomic_file_begin(nullptr, target.c_str()), StatusInvalidArgument);
  // Discard has no status to check; null and a file that was never begun just have to be harmless
  // no-ops.
  atomic_file_discard(nullptr);
  atomic_file_discard(&idle);

  struct Case {
    const char* name;
    std::string path;
  };
  std::filesystem::create_directory(utf8_path(dir.path("a folder")));
  // Makes the folder non-empty and gives the last check something that a failed replace could have
  // damaged.
  write_file(dir.path("a folder/inside"), "x");
  const Case cases[] = {
      {"missing folder", dir.path("missing/x.txt")},
      {"a non-empty folder in the target's place", dir.path("a folder")},
  };
  // write_whole reports whichever step refuses, so the cases fix the status but not the step at
  // which it arises.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_whole(c.path, {"data"}), StatusWriteFailed);
  }
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a folder", "keep.txt"}));
  EXPECT_EQ(folder_entries(dir.path("a folder")), std::vector<std::string>{"inside"});
}

// Each step failing in turn, once or for good, with either cause: the status
// is the cause, the target keeps its bytes, nothing stays beside it.
TEST(AtomicFile, EveryFailingStepLeavesTheTargetAsItWas) {
  for (const bool existing : {true, false}) {
    for (const Status cause : {StatusDiskFull, StatusWriteFailed}) {
      for (const bool sticky : {false, true}) {
        SCOPED_TRACE(std::string(existing ? "existing" : "new") + " target, " +
                     (cause == StatusDiskFull ? "disk full" : "write failed") +
                     (sticky ? ", for good" : ", once"));
        // A fresh folder for each of the 2 x 2 x 2 = 8 combinations, so leftovers of one cannot
        // affect another.
        TempDir dir;
        const std::string target = dir.path("target.txt");
        if (existing) write_file(target, "old bytes\n");
        const std::vector<std::string> before = folder_entries(dir.path());
        // Indexed by TextFileStep; the check after the walk wants all four kinds of step to have
        // failed at least once.
        std::vector<bool> seen(4, false);
        Status status = StatusOk;
        // The walk repeats the write with the fault moved on to the next point, until a run meets
        // no fault. The target is not reset between runs: each failed run must leave it fit for
        // the next.
        const long points = file_fault_each(
            cause, sticky,
            [&] {
              status = write_whole(target, {"one", "two", "three"});
            },
            [&](bool fired, TextFileStep step) {
              // In the run without a fault the target does change; its result is checked after the
              // walk.
              if (!fired) return;
              seen[step] = true;
              EXPECT_EQ(status, cause) << file_fault_step_name(step);
              // A missing file also reads as "", so the listing on the next line is what shows
              // that a new target was not created.
              EXPECT_EQ(read_file(target), existing ? "old bytes\n" : "");
              EXPECT_EQ(folder_entries(dir.path()), before) << file_fault_step_name(step);
            });
        EXPECT_EQ(points, 6);  // three writes, flush, sync, replace
        EXPECT_EQ(seen, std::vector<bool>(4, true));
        EXPECT_EQ(status, StatusOk);
        EXPECT_EQ(read_file(target), "onetwothree");
      }
    }
  }
}

TEST(AtomicFile, RealFullDiskLeavesTheTargetAsItWas) {
  SmallDisk disk(64);
  // Mounting a small disk is not possible everywhere; the test then skips with the reason instead
  // of failing.
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::string target = disk.path("履歴.csv");
  const std::string old(20000, 'o');
  // Written before the disk is filled, while there is still room for it.
  write_file(target, old);
  disk.fill_leaving(0);
  const std::string big(30000, 'n');
  // 30000 new bytes exceed even the largest level, 12288. The levels above zero leave room for
  // part of the data, so the failure can come after some bytes have been stored.
  for (const std::size_t free_bytes : {0, 4096, 12288}) {
    SCOPED_TRACE(free_bytes);
    disk.fill_leaving(free_bytes);
    EXPECT_EQ(write_whole(target, {big}), StatusDiskFull);
    EXPECT_EQ(read_file(target), old);
    EXPECT_EQ(folder_entries(disk.path()), (std::vector<std::string>{"filler.bin", "履歴.csv"}));
    EXPECT_EQ(write_whole(disk.path("new.csv"), {big}), StatusDiskFull);
    EXPECT_FALSE(std::filesystem::exists(utf8_path(disk.path("new.csv"))));
  }
  // With the filler gone the same write succeeds, which shows that the lack of space alone caused
  // the failures.
  std::filesystem::remove(utf8_path(disk.path("filler.bin")));
  EXPECT_EQ(write_whole(target, {big}), StatusOk);
  EXPECT_EQ(read_file(target), big);
}

#ifndef _WIN32
// Renaming a temporary file straight onto link.txt would turn the link into a regular file, and a
// newly created file would not have the old permissions. The commit has to replace the file behind
// the link and carry its mode over.
TEST(AtomicFile, KeepsALinkAndThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  const std::string real = dir.path("real.txt");
  const std::string link = dir.path("link.txt");
  write_file(real, "old");
  // Mode 0640, which differs from the 0644 that a new file gets under the common umask 022, so a
  // mode that was not carried over is noticed.
  std::filesystem::permissions(utf8_path(real), std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write |
                                                    std::filesystem::perms::group_read);
  // A relative link target is resolved from the folder of the link, not from the current directory
  // of the test.
  std::filesystem::create_symlink("real.txt", utf8_path(link));
  ASSERT_EQ(write_whole(link, {"new"}), StatusOk);
  EXPECT_TRUE(std::filesystem::is_symlink(utf8_path(link)));
  EXPECT_EQ(read_file(real), "new");
  EXPECT_EQ(std::filesystem::status(utf8_path(real)).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link.txt", "real.txt"}));
}
#endif

}  // namespace

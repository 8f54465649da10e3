// An export cut off (the program killed while it wrote) leaves its
// temporary file beside the target; the next start or export removes it:
// only the file it noted, only when it has the program's own temporary
// name and is a plain file, nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_kind.h"
#include "history/export_temp_record.h"
#include "history/history_export.h"
#include "tests/history/history_test_util.h"
#include "tests/support/host_link.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr const char* kNoteSql = "SELECT value FROM settings WHERE key = 'export_temp_file';";

// The temporary files of the program's own name in a folder.
std::vector<std::string> temp_files(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folder_entries(folder))
    if (atomic_file_is_temp_name(name)) found.push_back(name);
  return found;
}

class ExportCleanUp : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = open_store(dir_.path("history.sqlite3"));
    for (int i = 0; i < 30; ++i) save_run(store_.get(), RunScript{});
    std::filesystem::create_directory(utf8_path(out_folder()));
    write_file(target(), "last week's export");
    write_file(out_folder() + "/mine.0123abcd.tmp", "the learner's own file");
  }

  std::string out_folder() const { return dir_.path("exports"); }
  std::string target() const { return dir_.path("exports/out.json"); }

  // An export cut off at its first report: the temporary file and the note
  // as they were at that moment, put back after the export (cancelled here)
  // removed them, as a kill would have left them.
  std::string cut_off_export() {
    struct Seen {
      std::string folder, name, bytes;
    } seen{out_folder(), "", ""};
    const auto progress = [](void* context, std::int64_t, std::int64_t) noexcept {
      auto& s = *static_cast<Seen*>(context);
      for (const std::string& name : temp_files(s.folder)) {
        if (name.rfind("out.json.", 0) != 0) continue;
        s.name = name;
        s.bytes = read_file(s.folder + "/" + s.name);
      }
      return false;
    };
    EXPECT_EQ(history_export_json(store_.get(), target().c_str(), progress, &seen),
              StatusCancelled);
    EXPECT_FALSE(seen.name.empty());
    const std::string temp = out_folder() + "/" + seen.name;
    write_file(temp, seen.bytes);
    RawDb(dir_.path("history.sqlite3"))
        .exec("INSERT OR REPLACE INTO settings VALUES('export_temp_file', '" + temp + "');");
    return temp;
  }

  TempDir dir_;
  StorePtr store_;
};

}  // namespace

TEST_F(ExportCleanUp, TheNextStartRemovesTheNotedFileAndNothingElse) {
  const std::string temp = cut_off_export();
  // A file of the same form that the program did not note stays too.
  write_file(target() + ".abcdef01.tmp", "another program's");
  ASSERT_EQ(history_export_clean_up(store_.get()), StatusOk);
  EXPECT_EQ(file_kind(temp.c_str()), FileKindMissing);
  EXPECT_EQ(read_file(target()), "last week's export");
  EXPECT_EQ(read_file(out_folder() + "/mine.0123abcd.tmp"), "the learner's own file");
  EXPECT_EQ(read_file(target() + ".abcdef01.tmp"), "another program's");
  EXPECT_EQ(RawDb(dir_.path("history.sqlite3")).text(kNoteSql), "<none>");
  EXPECT_EQ(history_export_clean_up(store_.get()), StatusOk);  // nothing left to do
}

TEST_F(ExportCleanUp, TheNextExportRemovesItFirst) {
  const std::string temp = cut_off_export();
  ASSERT_EQ(history_export_json(store_.get(), target().c_str()), StatusOk);
  EXPECT_EQ(file_kind(temp.c_str()), FileKindMissing);
  EXPECT_TRUE(temp_files(out_folder()).size() == 1u);  // the learner's own
  EXPECT_NE(read_file(target()), "last week's export");
  EXPECT_EQ(RawDb(dir_.path("history.sqlite3")).text(kNoteSql), "<none>");
}

// A note that names something else than the program's temporary file: a
// file of another name, or a link of the right name, is left alone.
TEST_F(ExportCleanUp, ANoteThatNamesAnythingElseRemovesNothing) {
  const std::string document = out_folder() + "/report.docx";
  write_file(document, "the learner's report");
  const std::string link = target() + ".0badcafe.tmp";
  TestLinks links;
  const bool linked = links.make(document, link);
  for (const std::string& noted : linked ? std::vector<std::string>{document, link}
                                         : std::vector<std::string>{document}) {
    SCOPED_TRACE(noted);
    RawDb(dir_.path("history.sqlite3"))
        .exec("INSERT OR REPLACE INTO settings VALUES('export_temp_file', '" + noted + "');");
    ASSERT_EQ(history_export_clean_up(store_.get()), StatusOk);
    EXPECT_EQ(read_file(document), "the learner's report");
    EXPECT_EQ(RawDb(dir_.path("history.sqlite3")).text(kNoteSql), "<none>");
  }
  if (linked) {
    EXPECT_EQ(file_kind(link.c_str()), FileKindLink);
  }
}

#ifndef _WIN32
// The real thing: another process exports and is killed in the middle; its
// temporary file stays, and the next start removes it.
TEST_F(ExportCleanUp, AnExportKilledMidwayLeavesNothingAfterTheNextStart) {
  for (int i = 0; i < 300; ++i) save_run(store_.get(), RunScript{});
  store_.reset();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HistoryStore* store = nullptr;
    if (history_open(&store, dir_.path("history.sqlite3").c_str()) != StatusOk) _exit(2);
    int reports = 0;
    const auto progress = [](void* context, std::int64_t, std::int64_t) noexcept {
      if (++*static_cast<int*>(context) == 2) _exit(9);  // killed between two chunks
      return true;
    };
    (void)history_export_json(store, target().c_str(), progress, &reports);
    _exit(3);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus));
  ASSERT_EQ(WEXITSTATUS(wstatus), 9);
  ASSERT_EQ(temp_files(out_folder()).size(), 2u);  // its own and the learner's
  store_ = open_store(dir_.path("history.sqlite3"));
  ASSERT_EQ(history_export_clean_up(store_.get()), StatusOk);
  EXPECT_EQ(temp_files(out_folder()), (std::vector<std::string>{"mine.0123abcd.tmp"}));
  EXPECT_EQ(read_file(target()), "last week's export");
}
#endif

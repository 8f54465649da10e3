// Adding an exercise and importing a text file into category files in a real
// folder: every refusal, every result line, and the guarantee that the old
// bytes of a category file are always kept as they were, in front.
#include "tools/add_window_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/exercise_set.h"
#include "messages/messages.h"
#include "tests/support/file_fault.h"
#include "tests/support/temp_dir.h"
#include "tools/import_text.h"

namespace {

// What a successful add says, with the category's new number of exercises.
std::string added(unsigned count) {
  // The sentence is spelled out here instead of being taken from MsgAdded, so a change to its
  // Japanese wording fails the tests that compare against it. It also means those tests need
  // Japanese as the display language.
  return text_format("追加しました（このジャンルは %u 問）。", count);
}

// The UTF-8 byte order mark. The tests expect it at the front of a category file that an add or an
// import creates, and not a second time when lines are appended.
constexpr char kBom[] = "\xEF\xBB\xBF";
// An existing category whose last line has no line feed.
const std::string kExisting = std::string(kBom) + "既存の問題\t説明\nlast line";

// The old bytes must be a prefix of the new ones, whatever happened.
void expect_only_appended(const std::string& before, const std::string& path) {
  const std::string after = read_file(path);
  // A fatal failure here leaves just this helper, not the calling test, so the caller's remaining
  // checks still run.
  ASSERT_GE(after.size(), before.size()) << path;
  EXPECT_EQ(after.substr(0, before.size()), before) << path;
}

// The path is relative, so the tests depend on being started in the directory that holds
// import_fixtures.
std::string fixture(const char* name) {
  return read_file(std::string("import_fixtures/") + name);
}

// Gives each test its own folder with one category of two exercises, the second left without a
// line feed. An append to it must therefore close that line first, and the first successful add
// brings the count to 3.
class AddWindowLogic : public testing::Test {
 protected:
  void SetUp() override {
    existing_ = dir_.path("既存.txt");
    write_file(existing_, kExisting);
  }
  // Returns a string by value, so a caller that stores c_str() in a request has to keep the string
  // in a local until the call is over.
  std::string folder() const { return dir_.path(); }

  TempDir dir_;
  std::string existing_;
};

// Blanks here include the ideographic space (E3 80 80) and the no-break space (C2 A0) besides tab,
// CR, LF and space. The same characters between other text have to stay.
TEST(FieldTextTrim, RemovesBlanksAtBothEndsOnly) {
  EXPECT_EQ(field_text_trim("\xE3\x80\x80 abc \t"), "abc");
  // The literals are split because a hex escape takes in all hex digits that follow it: written in
  // one piece, \xA0 followed by the letter a would be read as a single, too large escape.
  EXPECT_EQ(field_text_trim("\r\n\xC2\xA0"
                            "a b\xE3\x80\x80"
                            "c\xC2\xA0\n"),
            "a b\xE3\x80\x80"
            "c");
  EXPECT_EQ(field_text_trim(" \xE3\x80\x80\t"), "");
  EXPECT_EQ(field_text_trim(""), "");
}

TEST(PathStem, FileNameWithoutItsLastExtension) {
  // Just the last extension goes, so a dot inside a category name survives the way from name to
  // path and back.
  EXPECT_EQ(path_stem(category_file_path("dir", "a.b")), "a.b");
  EXPECT_EQ(path_stem("noext"), "noext");
  // An empty name must come back as empty and not as the extension. std::filesystem's stem() would
  // differ here, since it treats a leading dot as part of the name.
  EXPECT_EQ(path_stem(category_file_path("dir", "")), "");
}

// One row of the table below. For a refusal, file and new_bytes are null and are not read; the
// existing category must then be unchanged to the byte.
struct AddCase {
  const char* what;
  bool no_folder;
  bool into_existing;  // the existing category is chosen, else a new one named `name`
  const char* name;
  const char* text;
  const char* note;
  const char* reading;
  MessageId message;  // expected refusal, or MsgAdded for success
  // Checked for successes as well as refusals; the success rows all expect the text field.
  AddFocus focus;
  const char* file;       // the file that should have been written, relative
  const char* new_bytes;  // bytes expected after the old ones on success
};

TEST_F(AddWindowLogic, RefusalsAndSuccessesAsATable) {
  // The duplicate row differs in its note and has blanks around the text, so the comparison must
  // use the trimmed text alone. New bytes for the existing category begin with a line feed that
  // closes "last line". A reading without a note needs two tabs to stay the third field. In
  // "..my:new/cat." plus an ideographic space, the dots and the blank at the ends go and the colon
  // and slash become underscores, giving my_new_cat.txt; con is a reserved Windows device name and
  // gets an underscore in front.
  const AddCase cases[] = {
      {"no folder", true, true, "", "abc", "", "", MsgAddNoFolder, AddFocusNone, nullptr, nullptr},
      {"new without name", false, false, "  ", "abc", "", "", MsgAddNeedName, AddFocusName, nullptr,
       nullptr},
      {"name of dots only", false, false, "..", "abc", "", "", MsgAddNeedName, AddFocusName,
       nullptr, nullptr},
      {"blank text", false, true, "", " \xE3\x80\x80 ", "", "", MsgAddNeedText, AddFocusText,
       nullptr, nullptr},
      {"tab in text", false, true, "", "a\tb", "", "", MsgAddTextHasTab, AddFocusNone, nullptr,
       nullptr},
      {"already there", false, true, "", " 既存の問題 ", "other", "", MsgAddDuplicate, AddFocusNone,
       nullptr, nullptr},
      {"note with a tab", false, true, "", "new", "a\tb", "", MsgAddFailed, AddFocusNone, nullptr,
       nullptr},
      {"reading with a tab", false, true, "", "new", "", "よ\tみ", MsgAddFailed, AddFocusNone,
       nullptr, nullptr},
      {"a control character", false, true, "", "new\x1B", "", "", MsgAddFailed, AddFocusNone,
       nullptr, nullptr},
      {"trimmed text and note", false, true, "", "\xE3\x80\x80追加 ", " 説明 ", "", MsgAdded,
       AddFocusText, "既存.txt", "\n追加\t説明\n"},
      {"a reading, trimmed, without a note", false, true, "", "漢字", "", " かんじ ", MsgAdded,
       AddFocusText, "既存.txt", "\n漢字\t\tかんじ\n"},
      {"note and reading", false, true, "", "東京", "首都", "とうきょう", MsgAdded, AddFocusText,
       "既存.txt", "\n東京\t首都\tとうきょう\n"},
      {"new category made", false, false, "..my:new/cat.\xE3\x80\x80", "abc", "", "", MsgAdded,
       AddFocusText, "my_new_cat.txt",
       "\xEF\xBB\xBF"
       "abc\n"},
      {"device name", false, false, "con", "abc", "", "", MsgAdded, AddFocusText, "_con.txt",
       "\xEF\xBB\xBF"
       "abc\n"},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A success row appends to this file, so it is put back before each row. Files made by the
    // new-category rows stay in the folder, which is why those rows must use different names.
    write_file(existing_, kExisting);
    const std::string dir = folder();
    AddRequest r;
    r.folder = c.no_folder ? nullptr : dir.c_str();
    r.category_path = c.into_existing ? existing_.c_str() : nullptr;
    r.name = c.name;
    r.text = c.text;
    r.note = c.note;
    r.reading = c.reading;
    const AddResult result = add_window_add_to_file(r);
    expect_only_appended(kExisting, existing_);
    EXPECT_EQ(result.focus, c.focus);
    if (c.message != MsgAdded) {
      EXPECT_EQ(result.kind, AddResultFailure);
      // This message carries a cause, so it has to be formatted. The rows that expect it are all
      // refused for their characters, hence the one fixed status.
      if (c.message == MsgAddFailed) {
        EXPECT_EQ(result.message, message_format(MsgAddFailed, status_text(StatusInvalidArgument)));
      } else {
        EXPECT_EQ(result.message, message_text(c.message));
      }
      // Stricter than the prefix check above, which would also accept a refused exercise that had
      // been appended.
      EXPECT_EQ(read_file(existing_), kExisting);
      continue;
    }
    EXPECT_EQ(result.kind, AddResultSuccess);
    const std::string path = dir_.path(c.file);
    EXPECT_EQ(result.target_path, path);
    // A new category has no old bytes; its byte order mark is part of new_bytes in the table.
    const std::string before = c.into_existing ? kExisting : "";
    EXPECT_EQ(read_file(path), before + c.new_bytes);
    // Two exercises in kExisting plus the added one make 3; a new file holds just the added one.
    const unsigned count = c.into_existing ? 3 : 1;
    EXPECT_EQ(result.message, added(count));
  }
}

TEST_F(AddWindowLogic, SameTextTwiceIntoANewCategory) {
  const std::string dir = folder();
  AddRequest r;
  r.folder = dir.c_str();
  r.name = "新しい";
  r.text = "同じ文";
  AddResult first = add_window_add_to_file(r);
  EXPECT_EQ(first.message, added(1));
  const std::string bytes = read_file(first.target_path);
  // The request is unchanged and still has no category path. It is the name that leads to the file
  // made by the first add, so the duplicate must be found there.
  AddResult second = add_window_add_to_file(r);
  EXPECT_EQ(second.kind, AddResultFailure);
  EXPECT_EQ(second.message, message_text(MsgAddDuplicate));
  EXPECT_EQ(read_file(first.target_path), bytes);
  // The name of an existing file adds to it without asking.
  r.text = "別の文";
  AddResult third = add_window_add_to_file(r);
  EXPECT_EQ(third.message, added(2));
  expect_only_appended(bytes, first.target_path);
}

// A write that cannot be done names its cause, in both languages, and leaves
// every file as it was: a missing folder, a failed write, a full disk, a file
// already at the size limit.
TEST_F(AddWindowLogic, AFailedWriteNamesItsCauseAndChangesNothing) {
  const std::string missing = dir_.path("no such folder");
  const std::string full = dir_.path("full.txt");
  // Two bytes for the first line plus kExerciseFileMaxBytes - 2 make exactly the limit, so the
  // file is still acceptable as it stands but cannot take one more byte.
  const std::string full_bytes = "a\n" + std::string(kExerciseFileMaxBytes - 2, 'b');
  write_file(full, full_bytes);
  struct Case {
    const char* what;
    const char* folder;    // null: this fixture's folder
    const char* category;  // null: a new category "x"
    Status injected;       // StatusOk: no fault injected
    // The status whose text the message must name. The missing folder has no injected fault and
    // still has to be reported as a failed write.
    Status cause;
  };
  const Case cases[] = {
      {"missing folder", missing.c_str(), nullptr, StatusOk, StatusWriteFailed},
      {"a write fails", nullptr, existing_.c_str(), StatusWriteFailed, StatusWriteFailed},
      {"the disk is full", nullptr, existing_.c_str(), StatusDiskFull, StatusDiskFull},
      {"new category on a full disk", nullptr, nullptr, StatusDiskFull, StatusDiskFull},
      {"the file is at the size limit", nullptr, full.c_str(), StatusOk, StatusTooLarge},
  };
  const std::string dir = folder();
  // Taken once, after full.txt is written. A temporary file or a half-made x.txt left behind by
  // any round would change the listing.
  const std::vector<std::string> entries = folder_entries(dir);
  for (const Case& c : cases) {
    for (const DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
      SCOPED_TRACE(std::string(c.what) + (language == LanguageEnglish ? ", English" : ""));
      // The code under test picks its language from this setting, while the expected message below
      // names the language explicitly, so the two are worked out separately.
      set_display_language(language);
      AddRequest r;
      r.folder = c.folder ? c.folder : dir.c_str();
      r.category_path = c.category;
      r.name = "x";
      r.text = "新しい問題";
      r.reading = "あたらしいもんだい";
      // The fault is armed just before the call and disarmed right after it, so it cannot carry
      // over into the next round.
      if (c.injected != StatusOk) file_fault_arm(1, c.injected, true);
      const AddResult result = add_window_add_to_file(r);
      file_fault_disarm();
      EXPECT_EQ(result.kind, AddResultFailure);
      EXPECT_EQ(result.message,
                message_format_in(language, MsgAddFailed, status_text_in(language, c.cause)));
      EXPECT_EQ(read_file(existing_), kExisting);
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a failure, and
      // these are as long as the file size limit.
      EXPECT_TRUE(read_file(full) == full_bytes);
      EXPECT_EQ(folder_entries(dir), entries);
    }
  }
  // The language is shared by the whole process, and later tests compare against Japanese text.
  // The loop uses no fatal assertion, so this line is reached even when a check fails.
  set_display_language(LanguageJapanese);
}

// ---- Import ---------------------------------------------------------------

struct Confirmations {
  // 0 declines and 1 accepts. With the default, a question that a test did not expect ends as a
  // refusal instead of changing a file.
  int answer = 0;
  std::vector<std::string> asked;
};

// The callback has no state of its own: the context pointer leads back to the Confirmations of the
// running test, which supplies the answer and keeps a copy of the name.
int record_confirm(void* context, const char* name) {
  auto* c = static_cast<Confirmations*>(context);
  c->asked.push_back(name);
  return c->answer;
}

class ImportLogic : public AddWindowLogic {
 protected:
  AddResult import(const std::string& source, const char* category_path, const char* name,
                   Confirmations* confirm = nullptr) {
    const std::string dir = folder();
    ImportRequest r;
    r.folder = dir.c_str();
    r.category_path = category_path;
    r.name = name;
    r.source_path = source.c_str();
    r.confirm = record_confirm;
    // A test that passes no recorder shares no_, which declines and whose asked list can show
    // afterwards that no question came.
    r.confirm_context = confirm ? confirm : &no_;
    return add_window_import_to_file(r);
  }
  std::string source(const char* name, const std::string& bytes) {
    // Sources lie in a subfolder so that they are not themselves categories. Otherwise importing
    // 単語集.v2.txt into a category named after it would meet the source file as an existing
    // category.
    const std::string path = dir_.path(std::string("in/") + name);
    write_file(path, bytes);
    return path;
  }
  void SetUp() override {
    // The base version must run first: it writes the existing category and sets existing_, which
    // the import tests pass on.
    AddWindowLogic::SetUp();
    std::filesystem::create_directory(utf8_path(dir_.path("in")));
  }
  Confirmations no_;
};

TEST_F(ImportLogic, EachEncodingImportsTheSameExercises) {
  const struct {
    const char* fixture;
    const char* encoding;
  } cases[] = {{"utf8.txt", "UTF-8"},
               {"sjis.txt", "Shift_JIS"},
               {"utf16le.txt", "UTF-16"},
               {"utf16be.txt", "UTF-16"}};
  std::string first_bytes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Without this reset the second encoding would find its exercises already there, and the
    // results could not be compared byte for byte.
    write_file(existing_, kExisting);
    const std::string in = source(c.fixture, fixture(c.fixture));
    ASSERT_FALSE(read_file(in).empty()) << "missing fixture";
    const AddResult r = import(in, existing_.c_str(), "");
    // Seven lines with text; 東京都 is there twice.
    EXPECT_EQ(r.kind, AddResultSuccess);
    EXPECT_EQ(r.message, message_format(MsgImportedWithSkipped, "既存", 6u, c.encoding, 1u));
    EXPECT_EQ(r.target_path, existing_);
    expect_only_appended(kExisting, existing_);
    const std::string bytes = read_file(existing_);
    // The first encoding supplies the reference and the three after it are held against it. The
    // set loaded after the loop comes from the last one, and this comparison lets it stand for all
    // four.
    if (first_bytes.empty()) first_bytes = bytes;
    EXPECT_EQ(bytes, first_bytes);
  }
  ExerciseSet set;
  ASSERT_EQ(exercise_set_load(&set, existing_.c_str()), StatusOk);
  // Two old exercises plus six imported ones. The imported ones start at index 2 and end at index
  // 7, where the half-width katakana must not have been turned into full-width.
  ASSERT_EQ(set.count, 8u);
  EXPECT_STREQ(set.items[2].text, "日本語の練習");
  EXPECT_STREQ(set.items[2].note, "にほんごのれんしゅう");
  EXPECT_STREQ(set.items[5].text, "「かぎかっこ」と①");
  EXPECT_STREQ(set.items[7].text, "ｶﾀｶﾅ");
  exercise_set_free(&set);
}

TEST_F(ImportLogic, OutcomesAsATable) {
  // Four bytes for "abc" and its line feed plus kImportMaxBytes - 4 spaces make exactly the limit.
  // The line of spaces counts neither as an exercise nor as skipped.
  const std::string big_ok = "abc\n" + std::string(kImportMaxBytes - 4, ' ');
  // Byte strings that contain zeros are given with their length, as they would otherwise end at
  // the first zero. Lines with control characters, lone surrogates or U+FFFD are skipped and
  // counted: in the row "control characters", "ok" is imported and the other three are skipped.
  // Blank lines are not counted, so "all lines there" reports 2 and not 3.
  const struct {
    const char* what;
    std::string bytes;  // the imported file; "" with `missing` for none
    bool missing;
    std::string message;
    AddResultKind kind;
  } cases[] = {
      {"missing file", "", true, message_text(MsgImportReadFailed), AddResultFailure},
      {"too large", std::string(kImportMaxBytes + 1, 'a'), false, message_text(MsgImportTooLarge),
       AddResultFailure},
      {"exactly the limit", big_ok, false, message_format(MsgImported, "既存", 1u, "UTF-8"),
       AddResultSuccess},
      {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false,
       message_text(MsgImportUnknownEncoding), AddResultFailure},
      {"undecodable", "abc\x82", false, message_text(MsgImportUnknownEncoding), AddResultFailure},
      {"empty file", "", false, message_text(MsgImportEmpty), AddResultFailure},
      {"only FF FE", "\xFF\xFE", false, message_text(MsgImportEmpty), AddResultFailure},
      {"all lines there", "既存の問題\nlast line\n\n", false,
       message_format(MsgImportNothingNew, 2u), AddResultFailure},
      {"pure ASCII", "one\ntwo\n", false, message_format(MsgImported, "既存", 2u, "UTF-8"),
       AddResultSuccess},
      {"UTF-16 with a lone surrogate",
       std::string("\xFF\xFEo\0k\0\n\0\x00\xD8x\0\n\0y\0\x00\xDC\n\0", 18), false,
       message_format(MsgImportedWithSkipped, "既存", 1u, "UTF-16", 2u), AddResultSuccess},
      {"control characters", "ok\nesc \x1B[1m\nbell\x07\nnote\tdel\x7F\n", false,
       message_format(MsgImportedWithSkipped, "既存", 1u, "UTF-8", 3u), AddResultSuccess},
      {"only lines that cannot be typed", "\x1B\n\xEF\xBF\xBD\n", false,
       message_format(MsgImportNothingNew, 2u), AddResultFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(existing_, kExisting);
    const std::string in = c.missing ? dir_.path("in/missing.txt") : source("case.txt", c.bytes);
    const AddResult r = import(in, existing_.c_str(), "");
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.message, c.message);
    expect_only_appended(kExisting, existing_);
    if (c.kind != AddResultSuccess) {
      EXPECT_EQ(read_file(existing_), kExisting);
    }
  }
}

TEST_F(ImportLogic, AFailedWriteNamesItsCauseAndChangesNothing) {
  const std::string in = source("words.txt", "りんご\nみかん\n");
  for (const Status cause : {StatusDiskFull, StatusWriteFailed}) {
    for (const bool new_category : {false, true}) {
      SCOPED_TRACE(std::string(cause == StatusDiskFull ? "disk full" : "write failed") +
                   (new_category ? ", new category" : ""));
      // Listed anew in each round, after the source file exists, so what is compared is the effect
      // of the one import that follows.
      const std::vector<std::string> entries = folder_entries(folder());
      file_fault_arm(1, cause, true);
      const AddResult r = import(in, new_category ? nullptr : existing_.c_str(), "新しい");
      file_fault_disarm();
      EXPECT_EQ(r.kind, AddResultFailure);
      EXPECT_EQ(r.message, message_format(MsgImportFailed, status_text(cause)));
      EXPECT_EQ(read_file(existing_), kExisting);
      EXPECT_EQ(folder_entries(folder()), entries);
    }
  }
}

TEST_F(ImportLogic, NewCategoryIsNamedAfterTheFileWhenTheNameIsEmpty) {
  const std::string in = source("単語集.v2.txt", "りんご\nみかん\n");
  // A name of blanks counts as empty, so the source file supplies it. Just .txt is dropped and .v2
  // stays part of the category name.
  const AddResult r = import(in, nullptr, " ");
  EXPECT_EQ(r.kind, AddResultSuccess);
  EXPECT_EQ(r.target_path, dir_.path("単語集.v2.txt"));
  EXPECT_EQ(r.message, message_format(MsgImported, "単語集.v2", 2u, "UTF-8"));
  EXPECT_EQ(read_file(r.target_path), std::string(kBom) + "りんご\nみかん\n");
  EXPECT_TRUE(no_.asked.empty());
}

TEST_F(ImportLogic, AnExistingCategoryIsOnlyTouchedAfterYes) {
  const std::string in = source("words.txt", "新しい行\n");
  Confirmations answer;
  answer.answer = 0;
  const AddResult declined = import(in, nullptr, "既存", &answer);
  EXPECT_EQ(declined.kind, AddResultSilent);
  EXPECT_TRUE(declined.message.empty());
  // The question gets the category's name, not its path.
  EXPECT_EQ(answer.asked, std::vector<std::string>{"既存"});
  EXPECT_EQ(read_file(existing_), kExisting);

  answer.answer = 1;
  const AddResult accepted = import(in, nullptr, "既存", &answer);
  EXPECT_EQ(accepted.kind, AddResultSuccess);
  // Had the declined import left anything behind, this exact comparison would show it. The line
  // feed in front closes "last line".
  EXPECT_EQ(read_file(existing_), kExisting + "\n新しい行\n");
}

TEST_F(ImportLogic, RefusalsBeforeAnyWork) {
  const std::string in = source("a.txt", "x\n");
  // A name of dots is not empty, so the source file's name does not step in for it; what remains
  // after cleaning is nothing, and that is refused.
  EXPECT_EQ(import(in, nullptr, "..").message, message_text(MsgAddNeedName));
  const std::string dot = source(".txt", "x\n");
  EXPECT_EQ(import(dot, nullptr, "").message, message_text(MsgAddNeedName));
  ImportRequest none;
  // The folder is left at its default, and the answer must be that there is none, although the
  // source file is readable.
  none.source_path = in.c_str();
  EXPECT_EQ(add_window_import_to_file(none).message, message_text(MsgAddNoFolder));
}

}  // namespace

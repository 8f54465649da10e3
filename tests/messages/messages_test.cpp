// The message catalog: exact bytes of the tricky texts, out-of-range lookups,
// status texts, placeholders that agree between the languages, formatting.
#include "messages/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "messages/message_count.h"
#include "tests/support/fail_alloc.h"

namespace {

// Restores the process-wide language whatever a test sets.
class Messages : public ::testing::Test {
 protected:
  // Without this, a test that ends in English would break LookupFollowsTheDisplayLanguage, which
  // starts by expecting Japanese, and results would depend on the order of the tests.
  void TearDown() override { set_display_language(LanguageJapanese); }
};

// U+3000 IDEOGRAPHIC SPACE, curly quotes and other characters that are easy to
// lose, spelled as bytes so the expectations do not depend on how they look.
#define IDSP "\xE3\x80\x80"
// A macro of its own keeps the bytes in a separate literal. A hex escape takes in every hex digit
// after it, so a letter from A to F or a digit right behind it would become part of the escape.
#define LDQ "\xE2\x80\x9C"
#define RDQ "\xE2\x80\x9D"

// By number: the ids and their texts are the catalog's public contract.
struct TextCase {
  int id;
  const char* ja;
  const char* en;
};

TEST_F(Messages, TrickyTextsAreExactBytes) {
  // The numbers are written out so that an id inserted or moved in the catalog makes a row fail.
  // The texts are compared unformatted, so "%%" appears doubled. In row 131 the literals are split
  // after the dash because "\x93" followed by "2000" would be read as one long escape.
  const TextCase cases[] = {
      {0, "正常に完了しました", "Completed successfully"},
      {8, "不明なエラーです", "Unknown error"},
      {26, "\n目標：%u 秒以上の練習で判定します。",
       "\nGoal: checked only for practice of %u seconds or longer."},
      {27, "\n目標" IDSP, "\nGoal:  "},
      {28, "入力速度 %.0f 文字/分：達成！" IDSP, "Speed %.0f chars/min: achieved!   "},
      {31, "正確性 %.1f%%：あと %.1f%%", "Accuracy %.1f%%: %.1f%% to go"},
      {38, IDSP IDSP "前回 %.1f 文字/分（%+.1f）", "    Last time %.1f chars/min (%+.1f)"},
      {51, "ジャンルと方式を選んで「開始」を押してください。",
       "Choose a category and a mode, then press " LDQ "Start" RDQ "."},
      {72, "%s" IDSP IDSP "完了 %u 問" IDSP IDSP "誤入力 %u 回",
       "%s    Completed: %u    Errors: %u"},
      {75,
       "入力速度：%s" IDSP IDSP "正確性：%s\n正しく入力した文字：%u 文字" IDSP "完了：%u 問" IDSP
       "誤入力：%u 回" IDSP "訂正：%u 回" IDSP "時間：%.1f 秒\n%s",
       "Speed: %s    Accuracy: %s\nCorrect characters: %u   Completed: %u   Errors: %u   "
       "Corrections: %u   Time: %.1f s\n%s"},
      {79, "日本語", "日本語"},
      {80, "English", "English"},
      {81, "表示言語は次回の起動から切り替わります。",
       "The new language will be used the next time you start Tapwise."},
      {94, "次のキー：%s ＋ %s" IDSP "（%s ＋ %s）", "Next key: %s + %s   (%s + %s)"},
      {131, "目標は 速度 1〜2000 文字/分、正確性 1〜100 %% の数字で入力してください",
       "Enter goals as numbers: speed 1\xE2\x80\x93"
       "2000 chars/min, accuracy 1\xE2\x80\x93"
       "100 %%"},
      {136, "CSV ファイル (*.csv)|*.csv|すべてのファイル (*.*)|*.*||",
       "CSV files (*.csv)|*.csv|All files (*.*)|*.*||"},
      {138, "テキストファイル (*.txt)|*.txt|すべてのファイル (*.*)|*.*||",
       "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
      {176, "・%s" IDSP "%lld 回（%.0f%%）", "\xE2\x80\xA2 %s   %lld (%.0f%%)"},
      {217, "バージョン %s\n\n作者：%s\n<a href=\"%s\">%s</a>",
       "Version %s\n\nAuthor: %s\n<a href=\"%s\">%s</a>"},
      {219, "終了(&X)\tAlt+F4", "E&xit\tAlt+F4"},
      {226, "問題を追加(&A)...\tCtrl+N", "&Add Exercises...\tCtrl+N"},
      {230, "%s について(&A)", "&About %s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(message_text_in(LanguageJapanese, MessageId{c.id})), c.ja)
        << "id " << c.id;
    EXPECT_EQ(std::string(message_text_in(LanguageEnglish, MessageId{c.id})), c.en)
        << "id " << c.id;
  }
}

TEST_F(Messages, CsvHeaderEndsWithCrLf) {
  for (DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
    const std::string header = message_text_in(language, MsgCsvHeader);
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
    // The first line feed is also the last character, so the header is a single line.
    EXPECT_EQ(header.find('\n'), header.size() - 1);
  }
  // The column names are compared in full, so renaming, adding or reordering a column has to be
  // repeated here.
  EXPECT_EQ(std::string(message_text_in(LanguageEnglish, MsgCsvHeader)),
            "id,Started,Started (UTC),Set ID,Set version,Category,Mode,Error handling,Input method,"
            "Time limit (ms),Elapsed (ms),Correct characters,Attempts,Correct attempts,Errors,"
            "Corrections,Completed,Speed (chars/min),Accuracy (%),Platform,App version\r\n");
}

// MsgAddHelp is MsgAddHelpBareLineFeeds with CR LF line ends and the Windows editor: comparing the
// two checks both long texts against each other, every byte of them.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. When "\n" becomes "\r\n", starting again at the
  // same place would find the new line feed forever. For the same reason from must not be empty.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

TEST_F(Messages, AddHelpUsesCrLfAndNamesNotepad) {
  const struct {
    DisplayLanguage language;
    const char* mac_editor;
    const char* windows_editor;
  } cases[] = {{LanguageJapanese, "テキストエディット", "メモ帳"},
               {LanguageEnglish, "TextEdit", "Notepad"}};
  for (const auto& c : cases) {
    const std::string help = message_text_in(c.language, MsgAddHelp);
    const std::string variant = message_text_in(c.language, MsgAddHelpBareLineFeeds);
    // The expected text is built from the variant: line ends are replaced first, then the editor's
    // name. Any other difference between the two catalog texts fails, so an edit to one has to be
    // made in the other.
    EXPECT_EQ(help,
              replace_all(replace_all(variant, "\n", "\r\n"), c.mac_editor, c.windows_editor));
    // Once the CR LF pairs are removed, a CR or LF that is left must have stood alone.
    EXPECT_EQ(replace_all(help, "\r\n", "").find_first_of("\r\n"), std::string::npos);
    // Different first and last positions mean that there are at least two breaks.
    EXPECT_NE(help.find("\r\n"), help.rfind("\r\n"));  // two line breaks
  }
  const std::string en_first =
      "Exercises you add appear on the main screen as " LDQ "(custom)" RDQ " categories.\r\n";
  const std::string ja_first =
      "追加した問題は、メイン画面のジャンルに「（自作）」として表示されます。\r\n";
  // Comparing the two texts with each other would miss a mistake made in both, so the first line
  // is also checked against a fixed text.
  EXPECT_EQ(std::string(message_text_in(LanguageEnglish, MsgAddHelp)).substr(0, en_first.size()),
            en_first);
  EXPECT_EQ(std::string(message_text_in(LanguageJapanese, MsgAddHelp)).substr(0, ja_first.size()),
            ja_first);
}

TEST_F(Messages, EverySlotHoldsWellFormedUtf8) {
  // Goes through the ids by number, so an id added to the catalog is covered without a change
  // here.
  for (int i = 0; i < kMessageCount; ++i) {
    const MessageId id{i};
    for (DisplayLanguage language : {LanguageJapanese, LanguageEnglish}) {
      const std::string text = message_text_in(language, id);
      // An id that was given no text in one of the languages fails here.
      EXPECT_FALSE(text.empty()) << "id " << id;
      for (std::uint32_t cp : text_code_points(text)) {
        // The replacement character is taken as the sign of bytes that could not be decoded; a
        // text that contained it on purpose would fail as well.
        EXPECT_NE(cp, kReplacementChar) << "id " << id;
      }
    }
  }
}

TEST_F(Messages, OutOfRangeGivesEmptyText) {
  // The result is an empty string and not null, which EXPECT_STREQ tells apart. MsgCount itself is
  // already out of range.
  EXPECT_STREQ(message_text(MsgCount), "");
  EXPECT_STREQ(message_text(MessageId{-1}), "");
  EXPECT_STREQ(message_text_in(static_cast<DisplayLanguage>(2), MsgStatusOk), "");
  EXPECT_STREQ(message_text_in(static_cast<DisplayLanguage>(-1), MsgStatusOk), "");
  EXPECT_STREQ(message_text_in(LanguageEnglish, MsgCount), "");
  // A valid id still gives its text, with the placeholder left unfilled.
  EXPECT_STREQ(message_text_in(LanguageEnglish, MsgMenuAbout), "&About %s");
}

TEST_F(Messages, LookupFollowsTheDisplayLanguage) {
  EXPECT_EQ(display_language(), LanguageJapanese);
  EXPECT_STREQ(message_text(MsgStart), "開始");
  set_display_language(LanguageEnglish);
  EXPECT_STREQ(message_text(MsgStart), "Start");
  // An invalid language is ignored. English stays in force; there is no return to the default.
  set_display_language(static_cast<DisplayLanguage>(2));
  EXPECT_EQ(display_language(), LanguageEnglish);
  set_display_language(static_cast<DisplayLanguage>(-1));
  EXPECT_EQ(display_language(), LanguageEnglish);
  set_display_language(LanguageJapanese);
  EXPECT_STREQ(message_text(MsgStart), "開始");
}

TEST_F(Messages, StatusTexts) {
  set_display_language(LanguageEnglish);
  // Below StatusUnknown, a status code and the id of its text are the same number, so the first
  // entries of the catalog must keep the order of the Status values.
  for (int code = StatusOk; code < StatusUnknown; ++code) {
    EXPECT_STREQ(status_text(static_cast<Status>(code)), message_text(MessageId{code})) << code;
  }
  EXPECT_STREQ(status_text(StatusDatabaseTooNew),
               "The history database was created by a newer version of the app and cannot be "
               "opened");
  // The later codes have a block of their own in the catalog. The distance from StatusBusy is
  // added to MsgStatusBusy, so both lists must run in step: the code two after StatusBusy uses the
  // message two after MsgStatusBusy.
  for (int code = StatusBusy; code <= StatusCancelled; ++code) {
    EXPECT_STREQ(status_text(static_cast<Status>(code)),
                 message_text(MessageId{MsgStatusBusy + code - StatusBusy}))
        << code;
  }
  EXPECT_STREQ(status_text(StatusLinkRefused), message_text(MsgStatusLinkRefused));
  EXPECT_STREQ(status_text(StatusDiskFull), "There is not enough free space on the disk");
  // Codes past either end of the list share the text for an unknown error, as does 8, the id of
  // that text.
  for (int code : {8, kStatusCount, 100, -1}) {
    EXPECT_STREQ(status_text(static_cast<Status>(code)), "Unknown error") << code;
  }
  set_display_language(LanguageJapanese);
  EXPECT_STREQ(status_text(StatusOutOfMemory), "メモリが不足しています");
  EXPECT_STREQ(status_text(static_cast<Status>(kStatusCount)), "不明なエラーです");
}

// The conversion specifications of a printf format, in order ("%%" included).
std::vector<std::string> conversions(const std::string& format) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t end = i + 1;
    // Skips flags, width, precision and length, and stops at the conversion letter. For "%+.1f"
    // the scan passes "+", "." and "1" and ends at "f", so all five characters are stored.
    while (end < format.size() &&
           std::string("-+ #0123456789.lhz").find(format[end]) != std::string::npos) {
      ++end;
    }
    // If the text ends in a lone "%", end equals the size and substr returns just that sign, which
    // the list of allowed conversions then rejects.
    out.push_back(format.substr(i, end + 1 - i));
    // Continues after the conversion, so the second sign of "%%" is not taken as the start of
    // another one.
    i = end;
  }
  return out;
}

TEST_F(Messages, BothLanguagesTakeTheSameArguments) {
  // The complete set of conversions the catalog may use; a text that needs another one has to
  // extend this list.
  const std::vector<std::string> allowed = {"%s",   "%u",   "%d",    "%lld",
                                            "%.0f", "%.1f", "%+.1f", "%%"};
  for (int i = 0; i < kMessageCount; ++i) {
    const MessageId id{i};
    const auto ja = conversions(message_text_in(LanguageJapanese, id));
    const auto en = conversions(message_text_in(LanguageEnglish, id));
    // Callers pass the same arguments whatever the language, so the order must match too. Flags
    // and precision are compared as well.
    EXPECT_EQ(ja, en) << "id " << id;
    // The English header contains "(%)", which conversions reads as "%)"; that is not an allowed
    // conversion.
    if (id == MsgCsvHeader) continue;  // written as it is, never formatted
    for (const auto& conversion : ja) {
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), conversion), allowed.end())
          << "id " << id << ": " << conversion;
    }
  }
  // Checks conversions itself on a long text. If it found nothing, the loop above would pass with
  // two empty lists.
  EXPECT_EQ(conversions(message_text_in(LanguageEnglish, MsgResultSummary)),
            (std::vector<std::string>{"%s", "%s", "%u", "%u", "%u", "%u", "%.1f", "%s"}));
}

TEST_F(Messages, FormatsCatalogTexts) {
  EXPECT_EQ(message_format_in(LanguageEnglish, MsgStatusLine, "12.5 s elapsed", 3u, 2u),
            "12.5 s elapsed    Completed: 3    Errors: 2");
  // -12.25 is exact in binary and lies halfway between two results, so one decimal rounds to the
  // even digit, -12.2.
  EXPECT_EQ(message_format_in(LanguageJapanese, MsgLastTime, 250.0, -12.25),
            IDSP IDSP "前回 250.0 文字/分（-12.2）");
  // The "+" flag writes the sign of a gain too.
  EXPECT_EQ(message_format_in(LanguageEnglish, MsgLastTime, 250.0, 3.0),
            "    Last time 250.0 chars/min (+3.0)");
  // The count does not fit in 32 bits, so it tests that %lld receives the full value, while %.0f
  // rounds 42.4 to 42.
  EXPECT_EQ(
      message_format_in(LanguageEnglish, MsgWeakPatternLine, "Skipped", 1234567890123LL, 42.4),
      "\xE2\x80\xA2 Skipped   1234567890123 (42%)");
  EXPECT_EQ(message_format_in(LanguageJapanese, MsgGoalAccuracyToGo, 95.0, 2.5),
            "正確性 95.0%：あと 2.5%");
  set_display_language(LanguageEnglish);
  EXPECT_EQ(message_format(MsgMenuAbout, "Tapwise"), "&About Tapwise");
  EXPECT_EQ(message_format(MsgDurationHoursMinutes, 1, 5), "1h 5m");
  // An id outside the catalog has an empty text, so the result is empty whatever the arguments.
  EXPECT_EQ(message_format_chosen(MsgCount, 1), "");
  // An id chosen while the program runs is checked then: what does not fit
  // its text gives "" rather than reading the wrong argument.
  EXPECT_EQ(message_format_chosen(MsgMenuAbout, "Tapwise"), "&About Tapwise");
  EXPECT_EQ(message_format_chosen(MsgMenuAbout, 3), "");
  EXPECT_EQ(message_format_chosen(MsgMenuAbout), "");
  // The check is on the type and not the value: 5LL would fit an int but is refused for %d.
  EXPECT_EQ(message_format_chosen(MsgDurationHoursMinutes, 1, 5LL), "");
  EXPECT_EQ(message_format_in(static_cast<DisplayLanguage>(2), MsgStatusOk), "");
}

TEST_F(Messages, TextFormatAndItsFailures) {
  EXPECT_EQ(text_format("%s-%d", "a", 7), "a-7");
  EXPECT_EQ(text_format("%s", ""), "");
  const char* no_format = nullptr;
  EXPECT_EQ(text_format(no_format), "");
  // With its brackets the result has 1002 characters, enough to show that long output is not cut
  // off.
  const std::string long_text(1000, 'x');
  EXPECT_EQ(text_format("<%s>", long_text.c_str()), "<" + long_text + ">");
  // Armed only after long_text exists, so that building the string is not what fails. A failed
  // allocation must give "" and not an exception.
  fail_alloc_arm(1);
  EXPECT_EQ(text_format("<%s>", long_text.c_str()), "");
  // Shows that the failure really occurred, so the empty result is not due to something else.
  // EXPECT lets the test go on to disarm even when a check fails.
  EXPECT_TRUE(fail_alloc_fired());
  fail_alloc_disarm();
}

// Every counted text: one form for a count of one and one for any other in
// English, a single Japanese form for both.
TEST_F(Messages, CountedTextsTakeTheFormOfTheirCount) {
  // Each pair holds the form for exactly one, then the form for every other count.
  const std::pair<MessageId, MessageId> pairs[] = {
      {MsgCountSession, MsgCountSessions}, {MsgCountTry, MsgCountTries},
      {MsgCountError, MsgCountErrors},     {MsgCountExercise, MsgCountExercises},
      {MsgCountLine, MsgCountLines},       {MsgImportNothingNewOne, MsgImportNothingNew},
  };
  for (const auto& [one, other] : pairs) {
    // Japanese needs two ids as well, because callers pass both whatever the language; their texts
    // must be equal.
    EXPECT_STREQ(message_text_in(LanguageJapanese, one), message_text_in(LanguageJapanese, other));
    EXPECT_STRNE(message_text_in(LanguageEnglish, one), message_text_in(LanguageEnglish, other));
  }
  set_display_language(LanguageEnglish);
  EXPECT_EQ(message_count(MsgCountSession, MsgCountSessions, 1), "1 session");
  // Zero takes the plural form in English.
  EXPECT_EQ(message_count(MsgCountSession, MsgCountSessions, 0), "0 sessions");
  EXPECT_EQ(message_count(MsgCountTry, MsgCountTries, 12), "12 tries");
  // The first 1 only chooses the form; 1u is the argument that fills the placeholder.
  // message_count needs the number just once because it uses it for both.
  EXPECT_EQ(message_format_for_count(MsgImportNothingNewOne, MsgImportNothingNew, 1, 1u),
            "There was nothing to add (1 line already exists or contains unreadable characters).");
  set_display_language(LanguageJapanese);
  EXPECT_EQ(message_count(MsgCountExercise, MsgCountExercises, 1), "1 問");
}

}  // namespace

// Import reading and encoding detection, on files made by Python's codecs
// from one UTF-8 text, and on generated edge-case files.
#include "tools/import_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Written next to the test program by import_make_fixtures.sh at build time.
std::string fixture(const char* name) {
  const std::string bytes = read_file(std::string("import_fixtures/") + name);
  // A missing fixture is recorded as a failure but the test goes on with an empty string, because
  // the ASSERT macros cannot be used in a function that returns a value.
  EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
  return bytes;
}

// One fixture file with the encoding the decoder must report and the exact text
// import_encoding_name must give for it. Both UTF-16 byte orders share one enum value and one
// name.
struct EncodedCase {
  const char* file;
  ImportEncoding encoding;
  const char* name;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the file name as the
// parameter instead of a dump of the struct's bytes.
void PrintTo(const EncodedCase& c, std::ostream* os) {
  *os << c.file;
}

class ImportEncodedTest : public testing::TestWithParam<EncodedCase> {};

TEST_P(ImportEncodedTest, DecodesToTheSameUtf8Text) {
  // The UTF-8 fixture is the reference for every row, so its own row checks that valid UTF-8 comes
  // through byte for byte.
  const std::string expected = fixture("utf8.txt");
  std::string utf8;
  ImportEncoding encoding = ImportEncodingUtf8;
  ASSERT_EQ(import_text_decode(fixture(GetParam().file), &utf8, &encoding), 1);
  EXPECT_EQ(utf8, expected);
  EXPECT_EQ(encoding, GetParam().encoding);
  EXPECT_STREQ(import_encoding_name(encoding), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    IconvFixtures, ImportEncodedTest,
    testing::Values(EncodedCase{"utf8.txt", ImportEncodingUtf8, "UTF-8"},
                    EncodedCase{"sjis.txt", ImportEncodingShiftJis, "Shift_JIS"},
                    EncodedCase{"utf16le.txt", ImportEncodingUtf16, "UTF-16"},
                    EncodedCase{"utf16be.txt", ImportEncodingUtf16, "UTF-16"}));

// Input and output are std::string, not char pointers, so that rows can hold NUL bytes; such rows
// pass an explicit length.
struct DecodeCase {
  const char* what;
  std::string bytes;
  int ok;
  std::string utf8;
  ImportEncoding encoding;
};

TEST(ImportTextDecode, EdgeCases) {
  // Some literals are split because a hex escape takes in following hex digits: "\xFE" "a" must
  // not become one escape. In the surrogate pair row the little-endian units D83D and DE00 combine
  // to U+1F600, which is F0 9F 98 80 in UTF-8. A lone D83D becomes U+FFFD, and the "a" after it is
  // kept.
  const DecodeCase cases[] = {
      {"empty", "", 1, "", ImportEncodingUtf8},
      {"only FF FE", "\xFF\xFE", 1, "", ImportEncodingUtf16},
      {"only FE FF", "\xFE\xFF", 1, "", ImportEncodingUtf16},
      {"odd trailing byte ignored",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       1, "a", ImportEncodingUtf16},
      {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 1, "\xF0\x9F\x98\x80",
       ImportEncodingUtf16},
      {"lone surrogate",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       1,
       "\xEF\xBF\xBD"
       "a",
       ImportEncodingUtf16},
      {"ASCII", "abc\r\ndef\n", 1, "abc\r\ndef\n", ImportEncodingUtf8},
      {"UTF-8 BOM stays",
       "\xEF\xBB\xBF"
       "x",
       1,
       "\xEF\xBB\xBF"
       "x",
       ImportEncodingUtf8},
      {"single FF", "\xFF", 0, "", ImportEncodingUtf8},
      {"Shift_JIS kanji", "\x93\xFA\x96\x7B", 1, "日本", ImportEncodingShiftJis},
      {"Shift_JIS backslash stays", "\x5C\x93\xFA", 1, "\\日", ImportEncodingShiftJis},
      {"Shift_JIS lone lead byte", "abc\x93", 0, "", ImportEncodingUtf8},
      {"NUL in UTF-8", std::string("a\0b", 3), 0, "", ImportEncodingUtf8},
      {"NUL in UTF-16", std::string("\xFF\xFE\0\0", 4), 0, "", ImportEncodingUtf16},
      {"binary header", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20), 0, "",
       ImportEncodingUtf8},
  };
  for (const DecodeCase& c : cases) {
    // The stale value shows that the output is replaced even on failure, where the rows expect an
    // empty string.
    std::string utf8 = "old";
    ImportEncoding encoding = ImportEncodingShiftJis;
    EXPECT_EQ(import_text_decode(c.bytes, &utf8, &encoding), c.ok) << c.what;
    EXPECT_EQ(utf8, c.utf8) << c.what;
    // After a failed decode the encoding is not compared, so that column has no effect in rows
    // with ok 0.
    if (c.ok) {
      EXPECT_EQ(encoding, c.encoding) << c.what;
    }
  }
}

// Rejected rows include overlong forms (C0 AF and E0 80 AF both spell U+002F), the surrogate
// U+D800 (ED A0 80), U+110000, just past the last code point (F4 90 80 80), and a sequence cut
// short (E6 97).
TEST(ImportTextDecode, StrictUtf8) {
  const struct {
    const char* bytes;
    int valid;
  } cases[] = {
      {"日本語", 1},
      {"\xF0\x9F\x98\x80", 1},
      {"\xC3\x28", 0},
      {"\xC0\xAF", 0},
      {"\xE0\x80\xAF", 0},
      {"\xED\xA0\x80", 0},
      {"\xF4\x90\x80\x80", 0},
      {"\xE6\x97", 0},
      {"\xEF\xBF\xBD", 1},
      {"\xF5\x80\x80\x80", 0},
      {"\x80", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(import_utf8_valid(c.bytes), c.valid) << c.bytes;
}

TEST(ImportFileRead, SizeLimitIsEightMegabytesExactly) {
  TempDir dir;
  const std::string exact = dir.path("exact.txt");
  const std::string over = dir.path("over.txt");
  write_file(exact, std::string(kImportMaxBytes, 'a'));
  write_file(over, std::string(kImportMaxBytes + 1, 'a'));
  std::string bytes;
  ASSERT_EQ(import_file_read(exact.c_str(), &bytes), ImportReadOk);
  EXPECT_EQ(bytes.size(), kImportMaxBytes);
  EXPECT_EQ(import_file_read(over.c_str(), &bytes), ImportReadTooLarge);
  // The string still held the exact-size content from the first read, so this shows that a refused
  // file clears it.
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(import_file_read(dir.path("missing.txt").c_str(), &bytes), ImportReadFailed);
  EXPECT_EQ(import_file_read(nullptr, &bytes), ImportReadFailed);
}

TEST(ImportFileRead, ReadsAJapaneseFileName) {
  TempDir dir;
  const std::string path = dir.path("問題の一覧.txt");
  write_file(path, "abc");
  std::string bytes;
  ASSERT_EQ(import_file_read(path.c_str(), &bytes), ImportReadOk);
  EXPECT_EQ(bytes, "abc");
}

}  // namespace

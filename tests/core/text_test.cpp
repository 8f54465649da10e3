// Text primitives: decoding, encoding, field checks, trimming, hashes, and
// UTF-8 paths and bounded reads on a real folder.
#include "core/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

// Holds the text functions to exact results, mostly through tables looped inside one test, with
// the failing row's name or input printed beside the mismatch. Decoding and encoding are checked
// apart and then against each other in a round trip. The file tests work in a temporary folder
// owned by their fixture, and write their own files before reading them back. The UTF-16 test is
// built on Windows only.
std::vector<std::uint32_t> decode(const std::string& bytes) {
  return text_code_points(bytes);
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::uint32_t> expected;
};

TEST(TextDecode, Table) {
  const std::uint32_t R = kReplacementChar;
  // The malformed rows fix how many replacements come out. A sequence cut off by the end gives one
  // per byte, so E3 81 gives two. A complete but illegal one gives a single replacement for all
  // its bytes, as with C0 80 or ED A0 80. When a continuation byte is wrong, only the lead is
  // replaced and decoding resumes at the next byte, so E3 41 42 still yields A and B.
  const DecodeCase cases[] = {
      {"empty", "", {}},
      {"ascii", "Ab", {'A', 'b'}},
      {"nul inside", std::string("a\0b", 3), {'a', 0, 'b'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE6\x97\xA5", {0x65E5}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"max scalar", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"lone lead", "\xC3", {R}},
      {"truncated three at end", "\xE3\x81", {R, R}},
      {"bad continuation resumes", "\xE3\x41\x42", {R, 'A', 'B'}},
      {"overlong consumes all", "\xC0\x80", {R}},
      {"surrogate consumes all", "\xED\xA0\x80", {R}},
      {"above max consumes all", "\xF4\x90\x80\x80", {R}},
      {"F8 one byte", "\xF8", {R}},
      {"stray continuation", "\x80x", {R, 'x'}},
      {"literal replacement", "\xEF\xBF\xBD", {R}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

TEST(TextDecode, CapacityBoundsStoresButCountsAll) {
  std::uint32_t out[2] = {7, 7};
  const std::string s = "abc\xE6\x97\xA5";
  // Three letters and one three-byte character make four code points, though only two fit. The
  // return value is the full count, so a call with no buffer and capacity 0 can measure the text
  // first.
  EXPECT_EQ(text_decode_utf8(s.data(), s.size(), out, 2), 4u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(text_decode_utf8(s.data(), s.size(), nullptr, 0), 4u);
  // A null source counts as no text, even with a size of 5.
  EXPECT_EQ(text_decode_utf8(nullptr, 5, out, 2), 0u);
}

// The rows sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and 10000.
// Surrogates and values above 10FFFF come out as the three bytes of U+FFFD.
TEST(TextEncode, Table) {
  const struct {
    std::uint32_t cp;
    std::string bytes;
  } cases[] = {
      {0x41, "A"},
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x3000, "\xE3\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    char buf[4];
    const std::size_t n = text_encode_code_point(c.cp, buf);
    // The buffer has no terminator, so the returned length bounds the string; this also keeps the
    // single zero byte of code point 0.
    EXPECT_EQ(std::string(buf, n), c.bytes) << std::hex << c.cp;
  }
}

TEST(TextEncode, RoundTripsEveryScalarValue) {
  // Steps by one below 0x30000 and by 97 from there on, so the higher range is sampled to keep the
  // loop short.
  for (std::uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x30000 ? 1 : 97)) {
    // Surrogates encode as U+FFFD and would not come back as themselves.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char buf[4];
    const std::size_t n = text_encode_code_point(cp, buf);
    std::uint32_t back = 0;
    ASSERT_EQ(text_decode_utf8(buf, n, &back, 1), 1u);
    ASSERT_EQ(back, cp);
  }
}

TEST(TextHash, PublishedVectorsAndHexForm) {
  const struct {
    const char* in;
    ExerciseHash hash;
    const char* hex;
  } cases[] = {
      {"", 0xcbf29ce484222325ULL, "cbf29ce484222325"},
      {"a", 0xaf63dc4c8601ec8cULL, "af63dc4c8601ec8c"},
      {"b", 0xaf63df4c8601f1a5ULL, "af63df4c8601f1a5"},
      {"foo", 0xdcb27518fed9d577ULL, "dcb27518fed9d577"},
      {"foobar", 0x85944171f73967e8ULL, "85944171f73967e8"},
      {"abc", 0xe71fa2190541574bULL, "e71fa2190541574b"},
  };
  for (const auto& c : cases) {
    const ExerciseHash h = text_hash(c.in, std::char_traits<char>::length(c.in));
    EXPECT_EQ(h, c.hash) << c.in;
    char hex[kHashHexSize];
    text_hash_hex(h, hex);
    EXPECT_STREQ(hex, c.hex);
  }
  // A small value keeps its leading zeros: the hex form has 16 digits whatever the hash.
  char hex[kHashHexSize];
  text_hash_hex(0x1, hex);
  EXPECT_STREQ(hex, "0000000000000001");
}

// A null field is treated like an empty one: accepted only when allow_empty is set.
TEST(TextFieldValid, Table) {
  const struct {
    const char* s;
    int allow_empty;
    int expected;
  } cases[] = {
      {nullptr, 0, 0},
      {nullptr, 1, 1},
      {"", 0, 0},
      {"", 1, 1},
      {"ねこ", 0, 1},
      {"a\tb", 1, 0},
      {"a\nb", 1, 0},
      {"a\rb", 1, 0},
      {"\xE3\x81", 0, 0},                  // truncated
      {"\xC0\x80", 0, 0},                  // overlong
      {"ok \xEF\xBF\xBD", 0, 1},           // a real U+FFFD is a character like any other
      {"\xEF\xBF\xBD \xC3", 0, 0},         // but it does not excuse a broken byte elsewhere
      {"\xED\xA0\x80\xEF\xBF\xBD", 0, 0},  // nor an encoded surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_field_valid(c.s, c.allow_empty), c.expected) << (c.s ? c.s : "(null)");
}

// This check differs from text_field_valid: a tab passes, while a written U+FFFD is refused just
// like a broken byte. The inputs are std::string so that the row with a NUL inside reaches the
// function at its full 12 bytes.
TEST(TextFieldTypeable, Table) {
  const struct {
    std::string s;
    int expected;
  } cases[] = {
      {"", 1},
      {"ねこ abc", 1},
      {"tab\tinside", 1},
      {"\xF0\x9F\x98\x80 and \xE3\x80\x80", 1},
      {"\xC2\xA0 no-break space", 1},
      {"esc \x1B[31m", 0},
      {"bell \x07", 0},
      {std::string("nul \0 inside", 12), 0},
      {"line\nfeed", 0},
      {"del \x7F", 0},
      {"C1 \xC2\x85 next line", 0},
      {"C1 \xC2\x9F last", 0},
      {"written U+FFFD \xEF\xBF\xBD", 0},
      {"broken \xC3", 0},
      {"lone surrogate \xED\xA0\x80", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(text_field_typeable(c.s), c.expected) << c.s;
}

TEST(TextTrim, Table) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"  \t ", ""},
      {"\xE3\x80\x80 \xE3\x80\x80", ""},
      {" a b ", "a b"},
      {"\xE3\x80\x80ね\xE3\x80\x80こ\xE3\x80\x80", "ね\xE3\x80\x80こ"},
      {"\t x\xE3\x80\x80 ", "x"},
      {"\xE3\x80", "\xE3\x80"},  // a cut ideographic space is not a blank
  };
  for (const auto& c : cases) {
    // The brackets put the field inside a larger buffer, so the offsets must be honoured and not
    // taken as 0 and the size. For " a b " the range starts as 1 to 6 and ends as 2 to 5, which is
    // "a b".
    const std::string buf = "[" + c.in + "]";
    std::size_t start = 1, end = buf.size() - 1;
    text_trim_blanks(buf.data(), &start, &end);
    EXPECT_EQ(buf.substr(start, end - start), c.out) << c.in;
  }
}

// UTF-8 paths run against a folder whose name and file names hold Japanese
// characters and spaces, on every platform.
class TextFiles : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path(const char* name) { return dir.path(name); }
};

TEST_F(TextFiles, OpensJapanesePathsForReadAndWrite) {
  const std::string file = path("練習 データ.txt");
  std::FILE* f = text_fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("ねこ", f);
  std::fclose(f);
  EXPECT_EQ(read_file(file), "ねこ");

  f = text_fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  // Two kana of three bytes each make 6; the zeroed rest of the buffer terminates the string for
  // the comparison below.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 6u);
  std::fclose(f);
  EXPECT_STREQ(buf, "ねこ");

  EXPECT_EQ(text_fopen(path("ない/ファイル.txt").c_str(), "rb"), nullptr);
  EXPECT_EQ(text_fopen(nullptr, "rb"), nullptr);
}

// The bounded read takes regular files up to the limit and refuses anything
// else quickly, whatever it is: no read past one byte over the limit, no
// wait on a FIFO, nothing from a device.
TEST_F(TextFiles, ReadFileIsBoundedAndTakesOnlyRegularFiles) {
  constexpr std::size_t kMax = 100000;
  write_file(path("ちょうど.txt"), std::string(kMax, 'a'));
  write_file(path("over.txt"), std::string(kMax + 1, 'a'));
  write_file(path("empty.txt"), "");
  // A sparse file of 2 GB costs nothing to make and must cost nothing to refuse.
  write_file(path("huge.txt"), "");
  // The ull suffix matters: 2 shifted by 30 is 2147483648, one more than a 32-bit int can hold.
  std::filesystem::resize_file(utf8_path(path("huge.txt")), 2ull << 30);
  const std::string host_folder = test_host_path(dir.path());
  bool specials = false;
  if (!host_folder.empty()) {
    test_host_shell("cd '" + host_folder + "' && mkfifo fifo && ln -s /dev/zero zero && " +
                    "ln -s /dev/urandom random && ln -s fifo link-to-fifo && touch made");
    // The file is touched last in a chain of &&, so it exists only if every step before it
    // succeeded; a partial set of special files counts as none.
    specials = std::filesystem::exists(utf8_path(path("made")));
  }
  struct Case {
    const char* name;
    Status status;
    std::size_t size;
  };
  const Case cases[] = {
      {"ちょうど.txt", StatusOk, kMax},     {"empty.txt", StatusOk, 0},
      {"over.txt", StatusTooLarge, 0},      {"huge.txt", StatusTooLarge, 0},
      {"missing.txt", StatusReadFailed, 0}, {"", StatusReadFailed, 0},  // the folder itself
      {"fifo", StatusReadFailed, 0},        {"link-to-fifo", StatusReadFailed, 0},
      {"zero", StatusReadFailed, 0},        {"random", StatusReadFailed, 0},
  };
  for (const Case& c : cases) {
    // Comparing through std::string compares the characters; two const char* would compare
    // addresses.
    if (!specials && (c.name == std::string("fifo") || c.name == std::string("zero") ||
                      c.name == std::string("random") || c.name == std::string("link-to-fifo")))
      continue;
    SCOPED_TRACE(c.name);
    // The old content must be gone after a refusal too, since every failing row expects size 0.
    std::string bytes = "stale";
    EXPECT_EQ(text_read_file(path(c.name).c_str(), kMax, &bytes), c.status);
    EXPECT_EQ(bytes.size(), c.size);
  }
  std::string bytes;
  EXPECT_EQ(text_read_file(nullptr, kMax, &bytes), StatusInvalidArgument);
  EXPECT_EQ(text_read_file(path("over.txt").c_str(), kMax, nullptr), StatusInvalidArgument);
  // Wine cannot delete a FIFO, and would wait on it for ever when removing
  // the folder: the host removes them.
  if (!host_folder.empty())
    test_host_shell("cd '" + host_folder + "' && rm -f fifo zero random link-to-fifo");
  // Skipping comes last because it leaves the test: the ordinary rows have been checked and the
  // special files removed by then.
  if (!specials) GTEST_SKIP() << "could not make a FIFO and device links on the host";
}

#ifdef _WIN32
TEST(TextUtf16, ConvertsAndRejectsEmpty) {
  const WideText w = text_utf8_to_utf16("日本 \xF0\x9F\x98\x80");
  ASSERT_TRUE(w);
  // U+1F600 lies above FFFF, so it takes two UTF-16 units: less 0x10000 it is F600, whose upper
  // and lower ten bits give D83D and DE00.
  EXPECT_EQ(std::wstring(w.get()), std::wstring(L"\u65E5\u672C \xD83D\xDE00"));
  EXPECT_FALSE(text_utf8_to_utf16(nullptr));
  // An empty string still yields a buffer, unlike null, so the two can be told apart.
  const WideText empty = text_utf8_to_utf16("");
  ASSERT_TRUE(empty);  // one unit: the terminator
  EXPECT_EQ(empty[0], L'\0');
}
#endif

}  // namespace

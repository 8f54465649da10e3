// Category names to file names: the learner's rules and the ones that keep a
// name from reaching outside the exercise folder or a device.
#include "tools/category_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct NameCase {
  const char* typed;
  const char* file_name;  // "" for no usable name
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

class CategoryNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CategoryNameTest, BecomesASafeFileName) {
  std::string name = GetParam().typed;
  category_name_sanitize(&name);
  EXPECT_EQ(name, GetParam().file_name) << "typed: " << GetParam().typed;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CategoryNameTest,
    testing::Values(
        NameCase{"基本練習", "基本練習"},
        // Two dots, my:new/cat, a dot and an ideographic space.
        NameCase{"..my:new/cat.\xE3\x80\x80", "my_new_cat"},
        NameCase{"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"}, NameCase{"tab\there\x01", "tab_here_"},
        // Nothing left, or only dots and blanks.
        NameCase{"", ""}, NameCase{".", ""}, NameCase{"..", ""}, NameCase{"...", ""},
        NameCase{". .", ""}, NameCase{" \xC2\xA0\xE3\x80\x80", ""},
        // Traversal attempts keep no separator and no leading dots.
        NameCase{"../../evil", "_.._evil"}, NameCase{"..\\..\\evil", "_.._evil"},
        NameCase{"C:\\Windows\\win", "C__Windows_win"}, NameCase{"/etc/passwd", "_etc_passwd"},
        NameCase{"file:stream", "file_stream"},
        // Trailing dots and blanks in any mix; inner ones stay.
        NameCase{"a. . \xC2\xA0.", "a"}, NameCase{" lead", " lead"}, NameCase{"a.b c", "a.b c"},
        // Device names, in any case and with any extension, get a leading "_".
        NameCase{"CON", "_CON"}, NameCase{"con", "_con"}, NameCase{"nul.backup", "_nul.backup"},
        NameCase{"Aux ", "_Aux"}, NameCase{"prn .x", "_prn .x"}, NameCase{"COM1", "_COM1"},
        NameCase{"lpt9", "_lpt9"}, NameCase{"COM\xC2\xB9", "_COM\xC2\xB9"},
        NameCase{"conin$", "_conin$"}, NameCase{"CONOUT$", "_CONOUT$"},
        NameCase{"CLOCK$", "_CLOCK$"},
        // Not device names.
        NameCase{"COM", "COM"}, NameCase{"COM10", "COM10"}, NameCase{"console", "console"},
        NameCase{"nul2", "nul2"}, NameCase{"LPTX", "LPTX"}));

}  // namespace

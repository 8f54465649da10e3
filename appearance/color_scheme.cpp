// The light and dark colour tables, the high-contrast mapping onto the
// system's colours, and the key colours derived from them.
#include "appearance/color_scheme.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace {

// Supplies the colours that windows and the on-screen keyboard are drawn with: two fixed tables
// checked while compiling, and a third filled at run time from the system's colours. All three
// pass through make_table, which also counts how often a role is set, so that a gap or a repeat in
// the fixed ones stops the build. color_scheme_choose picks one scheme, and the key functions then
// take fill, outline and caption from whatever scheme they are handed without looking at its kind,
// because what differs sits in its colours and KeyTints. The high-contrast scheme is a snapshot:
// after a change of system colours it has to be made again.
struct Entry {
  ColorRole role;
  SchemeColor color;
};

// A table from entries that name their role, so that a role cannot be
// skipped or given twice without the build noticing (see the asserts below).
struct Table {
  std::array<SchemeColor, ColorRoleCount> colors{};
  // Indexed by role like `colors`. The count is needed because a role that was never set holds 0,
  // which is also plain black, so the colours alone cannot show a gap.
  std::array<int, ColorRoleCount> times_set{};
};

// The role is the index, so entries may come in any order, and a repeated role keeps its last
// colour while its count goes to 2. The index is not checked here, so a role has to be below
// ColorRoleCount.
constexpr Table make_table(std::initializer_list<Entry> entries) {
  Table t;
  for (const Entry& e : entries) {
    t.colors[e.role] = e.color;
    ++t.times_set[e.role];
  }
  return t;
}

// Checking the length of the list would not be enough: with ColorDimText given twice and
// ColorTypedText left out the length is still right, but the counts are 2 and 0 and this returns
// false.
constexpr bool every_role_once(const Table& t) {
  for (int n : t.times_set)
    if (n != 1) return false;
  return true;
}

// Red ends up in the lowest byte: rgb(255, 230, 102) is 0x0066E6FF. Components must stay within 0
// to 255, since a larger one would spill into the next channel.
constexpr SchemeColor rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return scheme_rgb(r, g, b);
}

// Light: dark captions on pale fills. ColorKeyMix is white here, so unlit keys turn paler than
// their finger's tint, and ColorKeyTextLit can equal ColorKeyText because a lit key's full tint is
// still pale enough for dark text.
constexpr Table kLight = make_table({
    {ColorWindowBack, rgb(240, 240, 240)},
    {ColorWindowText, rgb(0, 0, 0)},
    {ColorDimText, rgb(92, 92, 92)},
    {ColorTypedText, rgb(100, 100, 100)},
    {ColorComingText, rgb(96, 96, 96)},
    {ColorNoteText, rgb(0, 0, 0)},
    {ColorCurrentBack, rgb(255, 230, 102)},
    {ColorCurrentText, rgb(0, 0, 0)},
    {ColorCurrentWrongBack, rgb(255, 153, 153)},
    {ColorCurrentWrongText, rgb(0, 0, 0)},
    {ColorInputBack, rgb(255, 255, 255)},
    {ColorInputText, rgb(0, 0, 0)},
    {ColorInputBorder, rgb(122, 122, 122)},
    {ColorWrongText, rgb(220, 0, 0)},
    {ColorGuideText, rgb(104, 104, 104)},
    {ColorBestText, rgb(0, 110, 36)},
    {ColorSuccessText, rgb(0, 112, 36)},
    {ColorFailureText, rgb(190, 20, 20)},
    {ColorChartBack, rgb(255, 255, 255)},
    {ColorChartText, rgb(96, 96, 96)},
    {ColorChartBorder, rgb(140, 140, 140)},
    {ColorChartGrid, rgb(226, 226, 226)},
    {ColorChartSpeed, rgb(38, 115, 217)},
    {ColorChartAccuracy, rgb(40, 140, 75)},
    {ColorChartAverage, rgb(214, 106, 0)},
    {ColorChartGoal, rgb(217, 51, 51)},
    {ColorKeyText, rgb(38, 38, 38)},
    {ColorKeyTextDimmed, rgb(88, 88, 88)},
    {ColorKeyTextLit, rgb(38, 38, 38)},
    {ColorKeyLitFill, rgb(255, 230, 102)},
    {ColorKeyUnmarkedFill, rgb(238, 238, 238)},
    {ColorKeyOutline, rgb(140, 140, 140)},
    {ColorKeyOutlineLit, rgb(26, 26, 26)},
    {ColorKeyMix, rgb(255, 255, 255)},
    {ColorFinger0, rgb(245, 158, 158)},
    {ColorFinger1, rgb(250, 199, 128)},
    {ColorFinger2, rgb(247, 235, 133)},
    {ColorFinger3, rgb(163, 222, 148)},
    {ColorFinger4, rgb(209, 209, 209)},
    {ColorFinger5, rgb(140, 209, 245)},
    {ColorFinger6, rgb(179, 184, 250)},
    {ColorFinger7, rgb(219, 173, 242)},
    {ColorFinger8, rgb(245, 168, 219)},
    {ColorFingerOther, rgb(209, 209, 209)},
    {ColorLevel0, rgb(230, 230, 230)},
    {ColorLevel1, rgb(143, 209, 143)},
    {ColorLevel2, rgb(250, 214, 102)},
    {ColorLevel3, rgb(240, 120, 110)},
    {ColorLevelText0, rgb(20, 20, 20)},
    {ColorLevelText1, rgb(20, 20, 20)},
    {ColorLevelText2, rgb(20, 20, 20)},
    {ColorLevelText3, rgb(20, 20, 20)},
    {ColorLevelModifier, rgb(204, 204, 204)},
    {ColorSwatchFrame, rgb(128, 128, 128)},
});
static_assert(every_role_once(kLight), "the light table gives every role exactly once");

// Dark: light text on near-black, the finger tints deeper so that they stay
// apart from each other once moved towards the background.
constexpr Table kDark = make_table({
    {ColorWindowBack, rgb(32, 32, 32)},
    {ColorWindowText, rgb(240, 240, 240)},
    {ColorDimText, rgb(170, 170, 170)},
    {ColorTypedText, rgb(150, 150, 150)},
    {ColorComingText, rgb(160, 160, 160)},
    {ColorNoteText, rgb(225, 225, 225)},
    {ColorCurrentBack, rgb(250, 215, 70)},
    {ColorCurrentText, rgb(0, 0, 0)},
    {ColorCurrentWrongBack, rgb(255, 140, 140)},
    {ColorCurrentWrongText, rgb(0, 0, 0)},
    {ColorInputBack, rgb(18, 18, 18)},
    {ColorInputText, rgb(240, 240, 240)},
    {ColorInputBorder, rgb(130, 130, 130)},
    {ColorWrongText, rgb(255, 110, 110)},
    {ColorGuideText, rgb(150, 150, 150)},
    {ColorBestText, rgb(110, 215, 130)},
    {ColorSuccessText, rgb(110, 215, 130)},
    {ColorFailureText, rgb(255, 120, 120)},
    {ColorChartBack, rgb(22, 22, 22)},
    {ColorChartText, rgb(175, 175, 175)},
    {ColorChartBorder, rgb(110, 110, 110)},
    {ColorChartGrid, rgb(58, 58, 58)},
    {ColorChartSpeed, rgb(95, 160, 255)},
    {ColorChartAccuracy, rgb(90, 200, 120)},
    {ColorChartAverage, rgb(255, 160, 60)},
    {ColorChartGoal, rgb(255, 100, 100)},
    {ColorKeyText, rgb(240, 240, 240)},
    {ColorKeyTextDimmed, rgb(190, 190, 190)},
    {ColorKeyTextLit, rgb(20, 20, 20)},
    {ColorKeyLitFill, rgb(250, 215, 70)},
    {ColorKeyUnmarkedFill, rgb(48, 48, 48)},
    {ColorKeyOutline, rgb(100, 100, 100)},
    {ColorKeyOutlineLit, rgb(250, 250, 250)},
    {ColorKeyMix, rgb(32, 32, 32)},
    {ColorFinger0, rgb(240, 100, 100)},
    {ColorFinger1, rgb(240, 150, 50)},
    {ColorFinger2, rgb(220, 205, 50)},
    {ColorFinger3, rgb(100, 200, 90)},
    {ColorFinger4, rgb(170, 170, 170)},
    {ColorFinger5, rgb(70, 175, 240)},
    {ColorFinger6, rgb(135, 135, 250)},
    {ColorFinger7, rgb(195, 110, 240)},
    {ColorFinger8, rgb(240, 110, 195)},
    {ColorFingerOther, rgb(170, 170, 170)},
    {ColorLevel0, rgb(62, 62, 62)},
    {ColorLevel1, rgb(40, 110, 52)},
    {ColorLevel2, rgb(120, 95, 10)},
    {ColorLevel3, rgb(145, 45, 40)},
    {ColorLevelText0, rgb(240, 240, 240)},
    {ColorLevelText1, rgb(240, 240, 240)},
    {ColorLevelText2, rgb(240, 240, 240)},
    {ColorLevelText3, rgb(240, 240, 240)},
    {ColorLevelModifier, rgb(80, 80, 80)},
    {ColorSwatchFrame, rgb(150, 150, 150)},
});
static_assert(every_role_once(kDark), "the dark table gives every role exactly once");

// Indexed by role, so the names must stand in the enumerators' order; unlike the colour entries
// they do not carry their role with them.
constexpr const char* kRoleNames[] = {
    "WindowBack",      "WindowText",  "DimText",       "TypedText",        "ComingText",
    "NoteText",        "CurrentBack", "CurrentText",   "CurrentWrongBack", "CurrentWrongText",
    "InputBack",       "InputText",   "InputBorder",   "WrongText",        "GuideText",
    "BestText",        "SuccessText", "FailureText",   "ChartBack",        "ChartText",
    "ChartBorder",     "ChartGrid",   "ChartSpeed",    "ChartAccuracy",    "ChartAverage",
    "ChartGoal",       "KeyText",     "KeyTextDimmed", "KeyTextLit",       "KeyLitFill",
    "KeyUnmarkedFill", "KeyOutline",  "KeyOutlineLit", "KeyMix",           "Finger0",
    "Finger1",         "Finger2",     "Finger3",       "Finger4",          "Finger5",
    "Finger6",         "Finger7",     "Finger8",       "FingerOther",      "Level0",
    "Level1",          "Level2",      "Level3",        "LevelText0",       "LevelText1",
    "LevelText2",      "LevelText3",  "LevelModifier", "SwatchFrame",
};
// This catches a missing or an extra name, but not two swapped ones, which would make the contrast
// report blame the wrong role.
static_assert(std::size(kRoleNames) == ColorRoleCount);

// The shares are idle character, idle other, dimmed character, dimmed other; a larger share leaves
// less of the tint. Light finger 0 is (245, 158, 158), and 0.45 of the way to white makes an idle
// character key (249, 201, 201).
constexpr KeyTints kLightTints{0.45, 0.75, 0.7, 0.85, true};
constexpr KeyTints kDarkTints{0.6, 0.75, 0.8, 0.88, true};
// With shares of 0 scheme_mix returns the tint unchanged, so no in-between colour arises that the
// system did not supply. `tinted` must be false: the finger roles all hold the window colour
// there, and a lit key filled with its tint would put highlight text on the window colour.
constexpr KeyTints kHighContrastTints{0, 0, 0, 0, false};

// These live for the whole run, which is why color_scheme_light and color_scheme_dark can return
// references to them.
const ColorScheme kLightScheme{SchemeLight, kLight.colors, kLightTints};
const ColorScheme kDarkScheme{SchemeDark, kDark.colors, kDarkTints};

}  // namespace

// The bound also covers ColorRoleCount itself, which is a valid enumerator but has no name in the
// table.
const char* color_role_name(ColorRole role) noexcept {
  return role < ColorRoleCount ? kRoleNames[role] : "?";
}

// The match is exact, so "Dark" and an empty value both follow the system. "system" needs no test
// of its own because it ends in the same return.
AppearanceChoice appearance_from_setting(std::string_view value) noexcept {
  if (value == "light") return AppearanceLight;
  if (value == "dark") return AppearanceDark;
  return AppearanceFollowSystem;
}

// The inverse of appearance_from_setting: each of the three choices comes back unchanged when its
// text is read again. A new choice needs a line in both functions.
const char* appearance_setting(AppearanceChoice choice) noexcept {
  switch (choice) {
    case AppearanceLight:
      return "light";
    case AppearanceDark:
      return "dark";
    case AppearanceFollowSystem:
      break;
  }
  return "system";
}

const ColorScheme& color_scheme_light() noexcept {
  return kLightScheme;
}

const ColorScheme& color_scheme_dark() noexcept {
  return kDarkScheme;
}

// Only pairs the system promises to be readable are used: window text,
// button text and grey text on the window, highlight text on the highlight,
// and the window colour on the hot-light colour (a link's), for the one
// text that must stand out (the wrong character to type next).
ColorScheme color_scheme_high_contrast(const SystemColors& s) noexcept {
  const SchemeColor back = s.window;
  const SchemeColor text = s.window_text;
  // These colours are known only at run time, so no static assert covers this list; a new role
  // must be added by hand, or it stays 0. Levels 0 and 1 share the window colour as fill and
  // differ only by their caption, grey against window text, while levels 2 and 3 have fills of
  // their own. Captions and fills are chosen as pairs, so changing one side means changing the
  // other.
  const Table t = make_table({
      {ColorWindowBack, back},
      {ColorWindowText, text},
      {ColorDimText, text},
      {ColorTypedText, s.gray_text},
      {ColorComingText, text},
      {ColorNoteText, text},
      {ColorCurrentBack, s.highlight},
      {ColorCurrentText, s.highlight_text},
      {ColorCurrentWrongBack, s.hot_light},
      {ColorCurrentWrongText, back},
      {ColorInputBack, back},
      {ColorInputText, text},
      {ColorInputBorder, text},
      {ColorWrongText, s.hot_light},
      {ColorGuideText, s.gray_text},
      {ColorBestText, s.hot_light},
      {ColorSuccessText, text},
      {ColorFailureText, s.hot_light},
      {ColorChartBack, back},
      {ColorChartText, text},
      {ColorChartBorder, text},
      {ColorChartGrid, s.gray_text},
      {ColorChartSpeed, s.hot_light},
      {ColorChartAccuracy, s.gray_text},
      {ColorChartAverage, text},
      {ColorChartGoal, s.hot_light},
      {ColorKeyText, text},
      {ColorKeyTextDimmed, s.gray_text},
      {ColorKeyTextLit, s.highlight_text},
      {ColorKeyLitFill, s.highlight},
      {ColorKeyUnmarkedFill, back},
      {ColorKeyOutline, text},
      {ColorKeyOutlineLit, s.highlight},
      {ColorKeyMix, back},
      {ColorFinger0, back},
      {ColorFinger1, back},
      {ColorFinger2, back},
      {ColorFinger3, back},
      {ColorFinger4, back},
      {ColorFinger5, back},
      {ColorFinger6, back},
      {ColorFinger7, back},
      {ColorFinger8, back},
      {ColorFingerOther, back},
      {ColorLevel0, back},
      {ColorLevel1, back},
      {ColorLevel2, s.hot_light},
      {ColorLevel3, s.highlight},
      {ColorLevelText0, s.gray_text},
      {ColorLevelText1, text},
      {ColorLevelText2, back},
      {ColorLevelText3, s.highlight_text},
      {ColorLevelModifier, back},
      {ColorSwatchFrame, text},
  });
  return ColorScheme{SchemeHighContrast, t.colors, kHighContrastTints};
}

// The result is a copy that the caller may keep. `system` matters only in high contrast; otherwise
// its fields are not read.
ColorScheme color_scheme_choose(AppearanceChoice choice, bool system_dark, bool high_contrast,
                                const SystemColors& system) noexcept {
  if (high_contrast) return color_scheme_high_contrast(system);
  // system_dark counts only when the choice is to follow the system: AppearanceLight on a dark
  // system still gives false, and so the light scheme.
  const bool dark = choice == AppearanceDark || (choice == AppearanceFollowSystem && system_dark);
  return dark ? kDarkScheme : kLightScheme;
}

// t has to stay within 0 to 1. Beyond that a channel could drop below 0, which does not convert to
// unsigned, or pass 255 and spill into its neighbour.
SchemeColor scheme_mix(SchemeColor color, SchemeColor target, double t) noexcept {
  auto channel = [t](std::uint32_t from, std::uint32_t to) {
    // The cast must come before the subtraction, because the channels are unsigned and a darker
    // target would wrap round. From 240 to 32 at 0.6 this is 240 - 208 * 0.6 = 115.2, cut to 115.
    const double v = from + (static_cast<double>(to) - from) * t;
    return static_cast<std::uint32_t>(v);
  };
  return scheme_rgb(channel(scheme_red(color), scheme_red(target)),
                    channel(scheme_green(color), scheme_green(target)),
                    channel(scheme_blue(color), scheme_blue(target)));
}

// The tint is looked up once, then the shade decides how much of it is left: all for a lit key in
// a tinted scheme, a mix for idle and dimmed keys, nothing for unmarked ones.
KeyColors color_scheme_finger_key(const ColorScheme& scheme, int finger, bool character,
                                  KeyShade shade) noexcept {
  // The sum relies on ColorFinger0 to ColorFinger8 being consecutive in the enum. Without the
  // range test a finger of 10 would land on ColorLevel0, a colour from the other mode.
  const ColorRole tint_role =
      finger >= 0 && finger <= 8 ? static_cast<ColorRole>(ColorFinger0 + finger) : ColorFingerOther;
  const SchemeColor tint = scheme[tint_role];
  const KeyTints& t = scheme.tints;
  switch (shade) {
    // `character` plays no part here, so a lit Shift is as strong as a lit letter.
    case KeyShadeLit:
      return {t.tinted ? tint : scheme[ColorKeyLitFill], scheme[ColorKeyOutlineLit],
              scheme[ColorKeyTextLit], true};
    case KeyShadeDimmed:
      return {
          scheme_mix(tint, scheme[ColorKeyMix], character ? t.dimmed_character : t.dimmed_other),
          scheme[ColorKeyOutline], scheme[ColorKeyTextDimmed], false};
    // Neither the finger nor `character` changes this result; all unmarked keys look alike.
    case KeyShadeUnmarked:
      return {scheme[ColorKeyUnmarkedFill], scheme[ColorKeyOutline], scheme[ColorKeyTextDimmed],
              false};
    // Idle is handled after the switch, so that a shade outside the enum still gets usable
    // colours.
    case KeyShadeIdle:
      break;
  }
  return {scheme_mix(tint, scheme[ColorKeyMix], character ? t.idle_character : t.idle_other),
          scheme[ColorKeyOutline], scheme[ColorKeyText], false};
}

KeyColors color_scheme_level_key(const ColorScheme& scheme, int level, bool typing) noexcept {
  // Keys that are not for typing have no level, so `level` is ignored for them.
  if (!typing)
    return {scheme[ColorLevelModifier], scheme[ColorKeyOutline], scheme[ColorKeyText], false};
  // An unknown level falls back to 0 instead of being clamped: 7 is shown as not enough data, not
  // as weak.
  const int l = level >= 0 && level <= 3 ? level : 0;
  // One index picks both fill and caption, so ColorLevel0 to 3 and ColorLevelText0 to 3 must keep
  // the same order; the contrast check pairs them that way too.
  return {scheme[static_cast<ColorRole>(ColorLevel0 + l)], scheme[ColorKeyOutline],
          scheme[static_cast<ColorRole>(ColorLevelText0 + l)], false};
}

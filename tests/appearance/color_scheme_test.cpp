// The colour tables: every text readable on its background in every
// appearance, a planted pale colour caught, the finger tints apart in dark,
// and which scheme the choice and the system's state give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appearance/color_scheme.h"
#include "appearance/contrast.h"

namespace {

constexpr SchemeColor rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return scheme_rgb(r, g, b);
}

// The system colours of the two standard high-contrast themes.
constexpr SystemColors kHighContrastBlack{rgb(0, 0, 0),       rgb(255, 255, 255), rgb(0, 0, 0),
                                          rgb(255, 255, 255), rgb(26, 235, 255),  rgb(0, 0, 0),
                                          rgb(63, 242, 63),   rgb(255, 255, 0)};
constexpr SystemColors kHighContrastWhite{rgb(255, 255, 255), rgb(0, 0, 0),    rgb(255, 255, 255),
                                          rgb(0, 0, 0),       rgb(55, 0, 110), rgb(255, 255, 255),
                                          rgb(96, 0, 0),      rgb(0, 0, 159)};

// The name only tells in a failed check which appearance it was. The scheme is held by value, so a
// test can copy it and change a colour without touching the tables.
struct Named {
  const char* name;
  ColorScheme scheme;
};

// The list that three of the tests below loop over, so a scheme added here is checked by all
// three. The high-contrast ones are built from the fixed colours above and do not depend on the
// machine.
std::vector<Named> every_scheme() {
  return {{"light", color_scheme_light()},
          {"dark", color_scheme_dark()},
          {"high contrast black", color_scheme_high_contrast(kHighContrastBlack)},
          {"high contrast white", color_scheme_high_contrast(kHighContrastWhite)}};
}

// Looks for the words anywhere in a fault, so the caller need not know the rest of the sentence.
// No faults gives false.
bool names(const std::vector<std::string>& faults, const std::string& what) {
  for (const std::string& f : faults)
    if (f.find(what) != std::string::npos) return true;
  return false;
}

// Black on white is (1 + 0.05) / (0 + 0.05) = 21, the greatest ratio there is, and a colour on
// itself gives 1. Swapping the two must not matter. Green weighs 0.7152 in the luminance and blue
// 0.0722, about 9.9 times as much, hence the factor of 9.
TEST(ContrastRatio, FollowsTheRelativeLuminanceOfBothColours) {
  EXPECT_NEAR(color_contrast_ratio(rgb(0, 0, 0), rgb(255, 255, 255)), 21.0, 1e-9);
  EXPECT_NEAR(color_contrast_ratio(rgb(255, 255, 255), rgb(0, 0, 0)), 21.0, 1e-9);
  EXPECT_NEAR(color_contrast_ratio(rgb(120, 30, 200), rgb(120, 30, 200)), 1.0, 1e-9);
  // The system's grey text on the button face, just above the line.
  EXPECT_NEAR(color_contrast_ratio(rgb(109, 109, 109), rgb(240, 240, 240)), 4.54, 0.01);
  // Pure green is far lighter than pure blue.
  EXPECT_GT(color_luminance(rgb(0, 255, 0)), 9 * color_luminance(rgb(0, 0, 255)));
}

TEST(ColorScheme, EveryTextMeetsItsContrastInEveryAppearance) {
  for (const Named& n : every_scheme()) {
    // The faults are joined into one message, so a single run shows all the pairs of a scheme that
    // fall short.
    const std::vector<std::string> faults = color_scheme_contrast_faults(n.scheme);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << n.name << ":" << all;
  }
}

// A text planted close to its background is named, in each appearance.
TEST(ColorScheme, APaleTextIsCaught) {
  struct Case {
    ColorRole text;
    ColorRole back;
  };
  // Each pair has to be one that color_scheme_contrast_faults looks at, since the test expects to
  // find it by name in the list.
  const Case cases[] = {{ColorTypedText, ColorWindowBack}, {ColorCurrentText, ColorCurrentBack},
                        {ColorWrongText, ColorInputBack},  {ColorGuideText, ColorInputBack},
                        {ColorDimText, ColorWindowBack},   {ColorChartText, ColorChartBack},
                        {ColorLevelText3, ColorLevel3}};
  for (const Named& n : every_scheme()) {
    for (const Case& c : cases) {
      // A fresh copy for each case, so only one colour is planted at a time and the next case
      // starts from the real scheme.
      ColorScheme planted = n.scheme;
      // A weight of 0.3 leaves the text mostly in the colour of its background.
      planted.colors[c.text] = scheme_mix(n.scheme[c.back], n.scheme[c.text], 0.3);
      // This has to match the wording of the faults, text role first and then its background. A
      // change to that wording has to be made here too.
      const std::string what =
          std::string(color_role_name(c.text)) + " on " + color_role_name(c.back);
      EXPECT_TRUE(names(color_scheme_contrast_faults(planted), what)) << n.name << ": " << what;
    }
  }
}

TEST(ColorScheme, APaleKeyCaptionIsCaught) {
  ColorScheme planted = color_scheme_dark();
  // Key captions are checked against the fill of the finger's key and not against a single
  // background role, so the fault names the shade and the finger.
  planted.colors[ColorKeyTextDimmed] = rgb(90, 90, 90);
  EXPECT_TRUE(names(color_scheme_contrast_faults(planted), "dimmed character key of finger 0"));
  // Starts again from an unchanged scheme, which drops the caption planted above.
  planted = color_scheme_light();
  planted.colors[ColorFinger5] = rgb(20, 60, 120);  // dark tint under dark captions
  EXPECT_TRUE(names(color_scheme_contrast_faults(planted), "lit character key of finger 5"));
}

TEST(ColorScheme, FingerTintsStayApartInDark) {
  EXPECT_GE(color_scheme_finger_distance(color_scheme_dark()), kFingerTintDistance);
  // The light tints are those of earlier versions; they stay as far apart.
  EXPECT_GE(color_scheme_finger_distance(color_scheme_light()), 7.5);
  // Moving one tint next to another is enough to bring the figure under the limit, so it has to
  // follow the closest pair and not an average.
  ColorScheme planted = color_scheme_dark();
  planted.colors[ColorFinger7] = rgb(235, 110, 195);  // next to the right pinky's
  EXPECT_LT(color_scheme_finger_distance(planted), kFingerTintDistance);
}

// A lit key is told from an idle one by its wide outline, and from a dimmed one by its fill. The
// idle fill is not compared with either, so a scheme may give it the same fill.
TEST(ColorScheme, LitUnlitAndDimmedKeysDiffer) {
  for (const Named& n : every_scheme()) {
    const KeyColors idle = color_scheme_finger_key(n.scheme, 3, true, KeyShadeIdle);
    const KeyColors lit = color_scheme_finger_key(n.scheme, 3, true, KeyShadeLit);
    const KeyColors dimmed = color_scheme_finger_key(n.scheme, 3, true, KeyShadeDimmed);
    EXPECT_TRUE(lit.wide_outline) << n.name;
    EXPECT_FALSE(idle.wide_outline) << n.name;
    EXPECT_NE(lit.fill, dimmed.fill) << n.name;
    // Being unequal is not enough, as two fills one shade apart would pass that; this asks for a
    // difference the eye can see.
    EXPECT_GE(color_distance(lit.fill, dimmed.fill), 10.0) << n.name;
  }
}

TEST(ColorScheme, HighContrastUsesOnlyTheSystemColours) {
  const ColorScheme hc = color_scheme_high_contrast(kHighContrastBlack);
  const SystemColors& s = kHighContrastBlack;
  const SchemeColor allowed[] = {s.window,    s.window_text,    s.button_face, s.button_text,
                                 s.highlight, s.highlight_text, s.gray_text,   s.hot_light};
  // Goes over the roles by number, so a role added to the enum is covered without a change here.
  // One that gets a mixed colour of its own fails and is named.
  for (int role = 0; role < ColorRoleCount; ++role) {
    bool found = false;
    for (SchemeColor c : allowed) found = found || hc.colors[role] == c;
    EXPECT_TRUE(found) << color_role_name(static_cast<ColorRole>(role));
  }
  EXPECT_EQ(hc.kind, SchemeHighContrast);
}

TEST(ColorScheme, HighContrastWinsOverTheChoice) {
  // All six pairs of choice and system state have to give high contrast. The cases after the loop
  // have it off: following takes the system's state, while light and dark are each tried against
  // the opposite one.
  for (AppearanceChoice choice : {AppearanceFollowSystem, AppearanceLight, AppearanceDark}) {
    for (bool system_dark : {false, true}) {
      EXPECT_EQ(color_scheme_choose(choice, system_dark, true, kHighContrastWhite).kind,
                SchemeHighContrast);
    }
  }
  EXPECT_EQ(color_scheme_choose(AppearanceFollowSystem, true, false, kHighContrastWhite).kind,
            SchemeDark);
  EXPECT_EQ(color_scheme_choose(AppearanceFollowSystem, false, false, kHighContrastWhite).kind,
            SchemeLight);
  EXPECT_EQ(color_scheme_choose(AppearanceLight, true, false, kHighContrastWhite).kind,
            SchemeLight);
  EXPECT_EQ(color_scheme_choose(AppearanceDark, false, false, kHighContrastWhite).kind, SchemeDark);
}

TEST(Appearance, SettingValuesRoundTrip) {
  for (AppearanceChoice choice : {AppearanceFollowSystem, AppearanceLight, AppearanceDark})
    EXPECT_EQ(appearance_from_setting(appearance_setting(choice)), choice);
  EXPECT_STREQ(appearance_setting(AppearanceFollowSystem), "system");
  // An empty or unknown value falls back to following the system. The match is exact, so "Dark"
  // with a capital is unknown as well.
  EXPECT_EQ(appearance_from_setting(""), AppearanceFollowSystem);
  EXPECT_EQ(appearance_from_setting("Dark"), AppearanceFollowSystem);
}

}  // namespace

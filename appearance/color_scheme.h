// The colours of every window, one table per appearance: light, dark, and
// high contrast (made from the system's own colours), with the learner's
// choice between light, dark and following the system's app mode.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A colour as 0x00BBGGRR, the layout of a Win32 COLORREF.
using SchemeColor = std::uint32_t;

constexpr SchemeColor scheme_rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}
constexpr std::uint32_t scheme_red(SchemeColor c) {
  return c & 0xFF;
}
constexpr std::uint32_t scheme_green(SchemeColor c) {
  return (c >> 8) & 0xFF;
}
constexpr std::uint32_t scheme_blue(SchemeColor c) {
  return (c >> 16) & 0xFF;
}

// What each colour of a scheme is for. Texts name the background they are
// drawn on in their comment; the contrast check pairs them the same way.
enum ColorRole : std::uint8_t {
  ColorWindowBack,        // main and tool windows, labels, text panels, key view
  ColorWindowText,        // labels, status line, panel messages, the exercise's rest
  ColorDimText,           // secondary texts on the window: captions, counters, help
  ColorTypedText,         // the exercise's typed part, on the window
  ColorComingText,        // the coming exercises, on the window
  ColorNoteText,          // an exercise's note, on the window
  ColorCurrentBack,       // the character to type next
  ColorCurrentText,       // on ColorCurrentBack
  ColorCurrentWrongBack,  // the character to type next after a wrong key
  ColorCurrentWrongText,  // on ColorCurrentWrongBack
  ColorInputBack,         // the input box and edit fields
  ColorInputText,         // on ColorInputBack
  ColorInputBorder,       // the input box's frame, against the window
  ColorWrongText,         // wrong characters in the input box, on ColorInputBack
  ColorGuideText,         // the keys still to type in the input box, on ColorInputBack
  ColorBestText,          // a new personal best, on the window
  ColorSuccessText,       // a finished import or save, on the window
  ColorFailureText,       // a refused import or save, on the window
  ColorChartBack,
  ColorChartText,  // on ColorChartBack
  ColorChartBorder,
  ColorChartGrid,
  ColorChartSpeed,
  ColorChartAccuracy,
  ColorChartAverage,
  ColorChartGoal,
  ColorKeyText,          // captions of keys no key is lit beside, and of other keys
  ColorKeyTextDimmed,    // captions of the keys beside a lit one
  ColorKeyTextLit,       // captions of the lit keys
  ColorKeyLitFill,       // a lit key's fill where keys are not tinted by finger
  ColorKeyUnmarkedFill,  // a key the guided lessons do not use yet
  ColorKeyOutline,
  ColorKeyOutlineLit,
  ColorKeyMix,   // the colour the finger tints are moved towards for unlit keys
  ColorFinger0,  // left pinky ... right pinky (Finger order), then any other
  ColorFinger1,
  ColorFinger2,
  ColorFinger3,
  ColorFinger4,
  ColorFinger5,
  ColorFinger6,
  ColorFinger7,
  ColorFinger8,
  ColorFingerOther,
  ColorLevel0,  // not enough data, strong, needs practice, weak
  ColorLevel1,
  ColorLevel2,
  ColorLevel3,
  ColorLevelText0,  // captions and counts on each level's fill
  ColorLevelText1,
  ColorLevelText2,
  ColorLevelText3,
  ColorLevelModifier,  // modifier keys in level mode
  ColorSwatchFrame,    // the legend's swatches
  ColorRoleCount,
};

// The role's name as the enumerator spells it without "Color" ("WindowText").
const char* color_role_name(ColorRole role) noexcept;

enum SchemeKind : std::uint8_t {
  SchemeLight,
  SchemeDark,
  SchemeHighContrast,
};

// How far the finger tints move towards ColorKeyMix: character keys and the
// others, with no key lit and beside a lit key. A lit key shows the tint
// itself, or ColorKeyLitFill when `tinted` is false (high contrast, where
// keys are told apart by the system's highlight alone).
struct KeyTints {
  double idle_character;
  double idle_other;
  double dimmed_character;
  double dimmed_other;
  bool tinted;
};

struct ColorScheme {
  SchemeKind kind;
  std::array<SchemeColor, ColorRoleCount> colors;
  KeyTints tints;
  SchemeColor operator[](ColorRole role) const noexcept { return colors[role]; }
};

// The system's colours a high-contrast scheme is made of (GetSysColor).
struct SystemColors {
  SchemeColor window;
  SchemeColor window_text;
  SchemeColor button_face;
  SchemeColor button_text;
  SchemeColor highlight;
  SchemeColor highlight_text;
  SchemeColor gray_text;
  SchemeColor hot_light;
};

// The learner's choice, kept in the "appearance" setting.
enum AppearanceChoice : std::uint8_t {
  AppearanceFollowSystem,  // "system": dark when the system's app mode is dark
  AppearanceLight,         // "light"
  AppearanceDark,          // "dark"
};

inline constexpr const char* kAppearanceSettingKey = "appearance";

// The choice a setting's value names; anything else follows the system.
AppearanceChoice appearance_from_setting(std::string_view value) noexcept;
// The setting's value for a choice.
const char* appearance_setting(AppearanceChoice choice) noexcept;

const ColorScheme& color_scheme_light() noexcept;
const ColorScheme& color_scheme_dark() noexcept;
// The high-contrast scheme: every role mapped to one of the system's colours.
ColorScheme color_scheme_high_contrast(const SystemColors& system) noexcept;

// The scheme in force: the system's high-contrast colours whenever high
// contrast is on, whatever the choice; else light or dark as chosen, the
// system's app mode deciding for AppearanceFollowSystem.
ColorScheme color_scheme_choose(AppearanceChoice choice, bool system_dark, bool high_contrast,
                                const SystemColors& system) noexcept;

// Key colours for one key of the on-screen keyboard.
enum KeyShade : std::uint8_t {
  KeyShadeIdle,      // no key is lit
  KeyShadeLit,       // this key is lit
  KeyShadeDimmed,    // another key is lit
  KeyShadeUnmarked,  // not yet in the guided lessons (ColorKeyUnmarkedFill)
};

struct KeyColors {
  SchemeColor fill;
  SchemeColor outline;
  SchemeColor text;
  bool wide_outline;  // a lit key's outline is drawn wider
};

// Finger mode: the tint of `finger` (0-8; other values: ColorFingerOther),
// moved towards ColorKeyMix as the shade asks. `character` tells a
// character key from the others (Shift, Tab, Enter ...), which are paler.
KeyColors color_scheme_finger_key(const ColorScheme& scheme, int finger, bool character,
                                  KeyShade shade) noexcept;

// Level mode: the fill of `level` (0-3; other values: 0) for a typing key,
// ColorLevelModifier for the others.
KeyColors color_scheme_level_key(const ColorScheme& scheme, int level, bool typing) noexcept;

// `color` moved towards `target` by t (0: color, 1: target), each channel
// truncated.
SchemeColor scheme_mix(SchemeColor color, SchemeColor target, double t) noexcept;

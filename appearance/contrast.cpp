// Contrast ratios (relative luminance of sRGB colours) and colour distances
// over a scheme's texts, lines and key tints.
#include "appearance/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Measures a scheme's readability from its colour values alone. A channel is first turned from its
// sRGB byte into linear light, which feeds both the luminance behind the contrast ratios and the
// conversion to L*a*b* behind the distances. The fault list goes through a fixed table of role
// pairs, then asks color_scheme_finger_key for the key colours, so that mixed tints are tested as
// the keyboard gets them. The finger distance uses the same function for idle character keys.
double linear(std::uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Lab {
  double l, a, b;
};

Lab to_lab(SchemeColor color) {
  const double r = linear(scheme_red(color));
  const double g = linear(scheme_green(color));
  const double b = linear(scheme_blue(color));
  // Dividing by the white point brings white to about 1 in x, y and z, which makes its a and b
  // about 0; y needs no divisor because its weights already add up to 1.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // Near zero the cube root is too steep, so a straight line takes over. Black gives f = 16/116 on
  // all three axes, and therefore l = 116 * 16/116 - 16 = 0.
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

struct Pair {
  ColorRole text;
  ColorRole back;
  double minimum;
};

// Every text with the background it is drawn on, then the lines and frames.
constexpr Pair kPairs[] = {
    {ColorWindowText, ColorWindowBack, kTextContrast},
    {ColorDimText, ColorWindowBack, kTextContrast},
    {ColorTypedText, ColorWindowBack, kTextContrast},
    {ColorComingText, ColorWindowBack, kTextContrast},
    {ColorNoteText, ColorWindowBack, kTextContrast},
    {ColorCurrentText, ColorCurrentBack, kTextContrast},
    {ColorCurrentWrongText, ColorCurrentWrongBack, kTextContrast},
    {ColorInputText, ColorInputBack, kTextContrast},
    {ColorWrongText, ColorInputBack, kTextContrast},
    {ColorGuideText, ColorInputBack, kTextContrast},
    {ColorBestText, ColorWindowBack, kTextContrast},
    {ColorSuccessText, ColorWindowBack, kTextContrast},
    {ColorFailureText, ColorWindowBack, kTextContrast},
    {ColorChartText, ColorChartBack, kTextContrast},
    {ColorWindowText, ColorChartBack, kTextContrast},
    {ColorLevelText0, ColorLevel0, kTextContrast},
    {ColorLevelText1, ColorLevel1, kTextContrast},
    {ColorLevelText2, ColorLevel2, kTextContrast},
    {ColorLevelText3, ColorLevel3, kTextContrast},
    {ColorKeyText, ColorLevelModifier, kTextContrast},
    {ColorInputBorder, ColorWindowBack, kLineContrast},
    {ColorChartBorder, ColorChartBack, kLineContrast},
    {ColorChartSpeed, ColorChartBack, kLineContrast},
    {ColorChartAccuracy, ColorChartBack, kLineContrast},
    {ColorChartAverage, ColorChartBack, kLineContrast},
    {ColorChartGoal, ColorChartBack, kLineContrast},
};

const char* shade_name(KeyShade shade) {
  switch (shade) {
    case KeyShadeLit:
      return "lit";
    case KeyShadeDimmed:
      return "dimmed";
    case KeyShadeUnmarked:
      return "unmarked";
    case KeyShadeIdle:
      break;
  }
  return "idle";
}

std::string fault(const char* what, double ratio, double minimum) {
  char line[160];
  // The ratio is rounded for display only: 4.496 is printed as 4.50 and still reported as below
  // 4.5. snprintf cuts a longer text to fit the buffer.
  std::snprintf(line, sizeof line, "%s: %.2f:1, below %.1f:1", what, ratio, minimum);
  return line;
}

}  // namespace

double color_luminance(SchemeColor color) noexcept {
  return 0.2126 * linear(scheme_red(color)) + 0.7152 * linear(scheme_green(color)) +
         0.0722 * linear(scheme_blue(color));
}

double color_contrast_ratio(SchemeColor a, SchemeColor b) noexcept {
  const double la = color_luminance(a);
  const double lb = color_luminance(b);
  // Taking the larger luminance first makes the order of the arguments irrelevant, and the 0.05
  // keeps the divisor above zero for black.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double color_distance(SchemeColor a, SchemeColor b) noexcept {
  const Lab x = to_lab(a);
  const Lab y = to_lab(b);
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) +
                   (x.b - y.b) * (x.b - y.b));
}

std::vector<std::string> color_scheme_contrast_faults(const ColorScheme& scheme) {
  std::vector<std::string> faults;
  for (const Pair& p : kPairs) {
    const double ratio = color_contrast_ratio(scheme[p.text], scheme[p.back]);
    if (ratio >= p.minimum) continue;
    const std::string what =
        std::string(color_role_name(p.text)) + " on " + color_role_name(p.back);
    faults.push_back(fault(what.c_str(), ratio, p.minimum));
  }
  // Every caption the keyboard can draw, on the fill it is drawn on.
  for (int finger = 0; finger <= 9; ++finger) {
    // Finger 9 is outside 0 to 8 and so stands for ColorFingerOther. Unmarked keys ignore both
    // finger and `character`, so one unreadable unmarked caption yields 10 * 2 = 20 lines.
    for (const bool character : {true, false}) {
      for (const KeyShade shade : {KeyShadeIdle, KeyShadeLit, KeyShadeDimmed, KeyShadeUnmarked}) {
        const KeyColors k = color_scheme_finger_key(scheme, finger, character, shade);
        const double ratio = color_contrast_ratio(k.text, k.fill);
        if (ratio >= kTextContrast) continue;
        char what[96];
        std::snprintf(what, sizeof what, "caption of a %s %s key of finger %d", shade_name(shade),
                      character ? "character" : "modifier", finger);
        faults.push_back(fault(what, ratio, kTextContrast));
      }
    }
  }
  return faults;
}

double color_scheme_finger_distance(const ColorScheme& scheme) noexcept {
  // A start above any real colour distance, so the first pair replaces it.
  double nearest = 1e9;
  for (int a = 0; a <= 8; ++a) {
    const SchemeColor fill_a = color_scheme_finger_key(scheme, a, true, KeyShadeIdle).fill;
    // Starting at a + 1 visits each of the 36 pairs once and never compares a finger with itself,
    // which would always give 0. In high contrast the fills are all equal, so the result there is
    // 0.
    for (int b = a + 1; b <= 8; ++b) {
      const SchemeColor fill_b = color_scheme_finger_key(scheme, b, true, KeyShadeIdle).fill;
      nearest = std::min(nearest, color_distance(fill_a, fill_b));
    }
  }
  return nearest;
}

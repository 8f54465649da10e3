// How readable a colour scheme is: the contrast ratio of every text against
// the background it is drawn on, of the lines and frames that must be seen,
// and how far apart the finger tints of the on-screen keyboard lie.
#pragma once

#include <string>
#include <vector>

#include "appearance/color_scheme.h"

// Texts need this contrast against their background; lines and frames that
// carry meaning (the input box's frame, the chart's lines) kTextContrast's
// smaller sibling.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLineContrast = 3.0;
// Unlit character keys of two fingers differ by at least this much (CIE76
// colour difference) in the dark scheme, where tints moved towards the
// background come close.
inline constexpr double kFingerTintDistance = 12.0;

// Relative luminance of a colour (sRGB), 0 black to 1 white.
double color_luminance(SchemeColor color) noexcept;

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black and white.
double color_contrast_ratio(SchemeColor a, SchemeColor b) noexcept;

// Euclidean distance of two colours in CIE L*a*b* (D65).
double color_distance(SchemeColor a, SchemeColor b) noexcept;

// One line per pair of `scheme` below its contrast: every text on its
// background (including every key caption on every key fill the keyboard
// can show), and the lines and frames that must stand out. Empty when all
// pass. Throws std::bad_alloc.
std::vector<std::string> color_scheme_contrast_faults(const ColorScheme& scheme);

// The smallest distance between the unlit character-key fills of two
// different fingers (0-8).
double color_scheme_finger_distance(const ColorScheme& scheme) noexcept;

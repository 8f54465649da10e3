// Breaking interface text into lines that fit a width the caller measures:
// at wide gaps first, then at single spaces and between Japanese characters,
// never beside a digit ("2 回", "2 (5%)" stay whole) or at a no-break space.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Width of one line of UTF-8 text, in the caller's units (pixels).
using TextFitMeasure = std::function<int(std::string_view utf8)>;

// `text` with CR LF between lines so that each line measures at most `width`.
// Lines already in the text (CR LF or LF) stay lines. A paragraph is split
// first at its wide gaps (two or more spaces, or ideographic spaces), which
// are dropped where a line ends; a part still too wide is split at single
// spaces and between Japanese characters (never before closing or after
// opening punctuation, and not next to a digit), then also next to digits,
// and a part with no such place at all between characters. Throws
// std::bad_alloc.
std::string text_fit_lines(std::string_view text, int width, const TextFitMeasure& measure);

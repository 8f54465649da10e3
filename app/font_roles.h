// The roles of the main window's fonts: the practice flow's styles name a
// font by its role, and the application's context keeps one font per role.
#pragma once

#include <cstddef>
#include <cstdint>

enum FlowFont : std::uint8_t {
  FlowFontUi,             // the standard controls and the tool windows
  FlowFontSmallUi,        // the previous panel's caption, the result's counters, the tool windows
  FlowFontExerciseMono,   // the exercise of an ASCII-only set
  FlowFontExerciseLarge,  // other exercises of up to 60 characters
  FlowFontExerciseSmall,  // longer ones, and the messages of the exercise panel
  FlowFontNote,           // the note under the exercise, the session review's list
  FlowFontInputMono,      // the input box for an ASCII-only set and for romaji
  FlowFontInput,          // the input box otherwise
  FlowFontPreviousMono,   // the previous exercise of an ASCII-only set
  FlowFontPreviousBold,   // the previous exercise otherwise
  FlowFontPreviousNote,   // the previous exercise's note
  FlowFontResult,         // the result's speed and accuracy, large
  FlowFontUiBold,         // a new personal best in the result
};

inline constexpr std::size_t kFlowFontCount = FlowFontUiBold + 1;

// The main window's controls of guided training and what they show: the
// Lessons chooser (in the category's place), the row of settings, the
// key-set row and the line under it; the word indexes of the inputs, built
// on the first lesson of each.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "guide/guide_state.h"
#include "guide/guide_words.h"

struct GuideControls {
  HWND lessons_label = nullptr;
  HWND lessons_list = nullptr;  // GuideInput order; kana only on the JIS layout
  HWND target_label = nullptr;
  HWND target_list = nullptr;  // guide_target_choices of the input
  HWND accuracy_check = nullptr;
  HWND focus_label = nullptr;
  HWND focus_list = nullptr;  // automatic, then the included keys in order
  HWND next_key = nullptr;
  HWND key_row = nullptr;  // TCKeySetRow
  HWND line = nullptr;     // the report after a lesson, then the state's line

  GuideInput input = GuideInputEnglish;
  std::uint32_t extra_keys = 0;  // keys added by hand for the next lesson
  GuideState state;              // what the row shows
  std::string report;            // after a lesson, until the next Start
  std::unique_ptr<GuideWordIndex> words[kGuideInputCount];
};

// What the main window says about guided training, from the guide's state:
// the lesson choices, speeds in each input's unit, the line under the
// key-set row, the notice at Start and the report after a lesson. Portable.
#pragma once

#include <string>
#include <vector>

#include "guide/guide_plan.h"
#include "messages/messages.h"

// The Lessons list, in GuideInput order; kana input only on the JIS layout.
MessageId guide_input_label(GuideInput input) noexcept;
// The category label the lessons are recorded with.
MessageId guide_genre(GuideInput input) noexcept;

// "35 wpm", "175 keys/min"; "no data yet" for a speed below 0.
std::string guide_speed_text(GuideInput input, double speed) noexcept;

// The targets offered for `input`, slowest first; the default among them.
std::vector<double> guide_target_choices(GuideInput input);

// A key as the texts name it: the space bar by name.
std::string guide_key_name(std::uint32_t key) noexcept;

// The line under the key-set row: the focus and its speed, how many of the
// included keys reach the target (or that every key is in), the drilled
// confusions and slow key pairs. "" without memory.
std::string guide_state_line(const GuideState& state) noexcept;

// The notice at Start: the lesson's keys and focus, and how many made-up
// words fill in where real words ran out.
std::string guide_lesson_notice(const GuidePlan& plan) noexcept;

// The report after a lesson, in one line: the focus key's speed before and
// after, and the key added, if one was (the state's line tells the progress).
std::string guide_report_text(const GuideState& before, const GuideState& after) noexcept;

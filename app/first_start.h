// What the idle exercise panel says to a learner who has not finished a run
// yet: where to start, the home position, the modes and typos in a line
// each, and the line that starts category 1. Portable, so its lines can be
// checked without a window.
#pragma once

#include "app/flow_view.h"
#include "messages/messages.h"

// The guide as styled text: the heading (style 0, bold), the course with the
// first category's label, the home position, the modes and typos (style 1),
// then "Start with 1 ▶" (style 2, bold in the best colour). Without memory
// the panel is left empty.
void first_start_guide_panel(const char* first_category, DisplayLanguage language,
                             FlowPanel& panel) noexcept;

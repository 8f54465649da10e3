// The replay of a finished run as the session review shows it: each
// exercise typed, its wrong places marked, and what was typed there instead.
// Portable, so every line can be checked without a window.
#pragma once

#include "app/flow_view.h"
#include "core/practice_replay.h"
#include "messages/messages.h"

// The replay as styled text: the heading (style 2); then for each exercise
// its number and text (style 0), in key input the reading that was judged
// under it, the wrong places in style 1, and a line of what was typed at
// each place instead (style 2: "ん → o×21 · て → r"). Lines end in "\n".
// Styles: 0 the note font, 1 the note font in bold and the error colour on
// pink, 2 the small font in grey. Without memory the panel is left empty.
void results_replay_panel(const PracticeReplay& replay, DisplayLanguage language,
                          FlowPanel& panel) noexcept;

// What was typed at one place, as the replay line shows it: each run of one
// key once with its count from two on ("o×21"), a space as ␣.
std::string results_replay_typed(std::string_view typed_utf8);

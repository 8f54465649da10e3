// The question the first Japanese category asks once: how the learner types
// Japanese (romaji, kana on a JIS keyboard or the system input method), one
// line on each. A task dialog with a command link per way, in the display
// language.
#pragma once

#include "core/practice_session.h"

struct AppContext;

// Asks, owned by the main window, through the context's ask_input option
// when one is set (tests); true with *answer set when the learner chose a
// way, false when the question was closed without an answer or could not be
// shown.
bool input_question_ask(const AppContext& app, InputMethod* answer) noexcept;

// The panel builders the practice flow's operations share. Each may throw
// std::bad_alloc; the operations in practice_flow.cpp catch it.
#pragma once

struct Exercise;
struct FlowView;
struct PracticeFlow;

// The exercise panel with the typed part coloured, then refresh_key_hint.
void refresh_exercise_panel(const PracticeFlow& flow, FlowView& view);
// The input box: what was typed, wrong characters in the error colour.
void refresh_input_box(const PracticeFlow& flow, FlowView& view);
// The previous-exercise panel with the exercise just completed and its note.
void flow_show_previous(const PracticeFlow& flow, const Exercise& exercise, FlowView& view);

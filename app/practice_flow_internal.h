// The panel builders the practice flow's operations share. Each may throw
// std::bad_alloc; the operations in practice_flow.cpp catch it.
#pragma once

#include <cstdint>

#include "app/practice_flow.h"

void flow_show_exercise(const PracticeFlow& flow, FlowView& view);
void flow_show_input(const PracticeFlow& flow, FlowView& view);
void flow_show_previous(const PracticeFlow& flow, const Exercise& exercise, FlowView& view);
void flow_show_status(const PracticeFlow& flow, std::uint64_t now, FlowView& view);

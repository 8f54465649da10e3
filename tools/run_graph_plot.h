// The run as a graph on the result screen: the speed of each window (or
// exercise) of the run against its time, the learner's average for these
// settings as a line, the wrong keystrokes marked on the time axis, and its
// text alternative. Portable.
#pragma once

#include "analysis/run_graph.h"
#include "tools/plot.h"

// The unit of the run's speeds, as the graph names it.
const char* run_graph_unit_text(RunGraphUnit unit) noexcept;

// Throws std::bad_alloc.
Plot run_graph_plot(const RunGraph& graph);

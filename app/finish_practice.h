// The end of a practice run: records the session, writes the summary and
// returns the main window to idle.
#pragma once

// Precondition: a run is in progress and timer 1 is stopped.
void finish_practice() noexcept;

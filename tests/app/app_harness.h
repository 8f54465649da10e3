// Starting the real application with its main window hidden, and closing it
// again as the learner would, for the main-window tests.
#pragma once

#include <windows.h>

#include <cstdint>

// The main window of a fresh start-up, hidden; null when start-up failed.
HWND app_harness_start_hidden(const wchar_t* command_line);

// Closes the main window as the close box does, drains the queue up to the
// quit message and closes the history. Does nothing but drain when `main` is
// null (nothing was started).
void app_harness_close(HWND main);

// The clock the tests hand to app_set_clock_for_testing: it reads whatever
// the test last stored in app_harness_now.
extern std::uint64_t app_harness_now;
std::uint64_t app_harness_clock();

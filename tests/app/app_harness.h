// Starting the real application with its main window hidden, and closing it
// again as the learner would, for the main-window tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/main_window.h"

// The clock the tests put into AppOptions: it reads what the test last set
// (app_harness_set_now) and moved on (app_harness_advance), in milliseconds.
void app_harness_set_now(std::uint64_t ms);
void app_harness_advance(std::uint64_t ms);
std::uint64_t app_harness_clock(void* context);

class AppHarness {
 public:
  AppOptions options;  // set before start(); the clock is the test clock

  AppHarness();
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  // The data folder and the program's folder (UTF-8) the next start uses,
  // instead of the roaming application-data folder and the executable's.
  void use_folders(const std::string& data_root, const std::string& exe_folder);

  // Starts the application hidden; false when start-up failed.
  bool start(const wchar_t* command_line);
  // Closes the main window as the close box does, drains the queue up to
  // the quit message and releases the application. Nothing when not started.
  void close();

  bool started() const { return app_ != nullptr; }
  AppContext& app() { return *app_; }
  HWND hwnd() const { return app_ ? app_->main_window : nullptr; }
  MainWindow* window() const { return main_window_state(hwnd()); }

 private:
  std::unique_ptr<AppContext> app_;
  std::wstring data_root_;
  std::string exe_folder_;
};

// The number of sessions in the history file at `db_path`, read on a
// read-only connection of its own; -1 when the file cannot be read.
int count_sessions(const std::string& db_path);

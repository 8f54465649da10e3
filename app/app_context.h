// The application's state, one object created by start-up and handed to the
// main window through lpCreateParams: the history store and its notice, the
// exercise catalogue, the keyboard layout and preferences, the fonts, the
// menu, the tool windows and the runs that wait to be saved. Also the options
// a caller (Tapwise.exe or a test) starts the program with. The run in
// progress belongs to the main window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/exercise_catalog.h"
#include "app/font_roles.h"
#include "app/pending_runs.h"
#include "appearance/color_scheme.h"
#include "appearance/text_size.h"
#include "core/practice_session.h"
#include "messages/display_language.h"

struct AddWindowDialogs;
struct HistoryStore;
struct KeyboardLayout;

// Fonts of the main window, one per role; created at start-up for the
// display language and kept until exit.
struct MainFonts {
  HFONT by_role[kFlowFontCount] = {};
  HFONT operator[](FlowFont role) const noexcept { return by_role[role]; }
};

// The tool windows as the main window's commands and the end of a run reach
// them. Each entry takes the hooks' context first; a test puts its own in
// place to see what was asked.
struct ToolWindowHooks {
  void* context = nullptr;
  void (*show_history)(void* context) = nullptr;  // IdHistory, CmdShowHistory
  void (*open_weak_spots)(void* context, const char* set_id) = nullptr;  // null: all categories
  void (*open_add_exercises)(void* context) = nullptr;                   // CmdAddExercises
  void (*set_weak_layout)(void* context, const KeyboardLayout* layout) = nullptr;
  void (*refresh_visible)(void* context) = nullptr;  // after a recorded run
};

using AppClock = std::uint64_t (*)(void* context);
using AppMessageBox = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
using AppOpenLink = void (*)(HWND owner, const wchar_t* link);
// Whether the system's high contrast is on, asked each time the colours are
// chosen again (at start and on WM_SETTINGCHANGE).
using AppHighContrast = bool (*)(void* context);
// Asks how the learner types Japanese: the title, the question and the three
// ways (romaji, kana on JIS, the system input method) in the dialog's order;
// the index chosen, or -1 when none was.
using AppAskInput = int (*)(HWND owner, const wchar_t* title, const wchar_t* question,
                            const wchar_t* const ways[3]);
// Asks for a history file to write (`save`) or to read, starting in `folder`
// ("" for the dialog's own choice) with the `proposed` name; false when the
// learner cancelled.
using AppChooseFile = bool (*)(HWND owner, bool save, const wchar_t* folder,
                               const wchar_t* proposed, std::wstring* out);

// How the program is started; every field has a working default.
struct AppOptions {
  const wchar_t* command_line = nullptr;
  int show_command = SW_SHOWNORMAL;
  // The data folder lives in `data_root` instead of the roaming
  // application-data folder, and the built-in exercises are looked for in
  // `exe_folder` (UTF-8) instead of the executable's folder.
  const wchar_t* data_root = nullptr;
  const char* exe_folder = nullptr;
  AppClock clock = nullptr;  // null: the performance-counter clock
  void* clock_context = nullptr;
  std::uint32_t (*random15)(void* context) = nullptr;  // null: rand()
  void* random_context = nullptr;
  AppMessageBox message_box = nullptr;            // null: ui_message_box
  AppOpenLink open_link = nullptr;                // null: ShellExecuteW
  const ToolWindowHooks* tool_hooks = nullptr;    // null: the tool windows themselves
  const AddWindowDialogs* add_dialogs = nullptr;  // null: the system's dialogs
  AppChooseFile choose_file = nullptr;            // null: the system's Save As and Open
  int dpi = 0;                              // the DPI every window is laid out for; 0: the screen's
  AppAskInput ask_input = nullptr;          // null: the task dialog of input_question
  AppHighContrast high_contrast = nullptr;  // null: SPI_GETHIGHCONTRAST
  void* high_contrast_context = nullptr;
};

struct AppContext {
  HINSTANCE instance = nullptr;
  AppOptions options;
  std::wstring data_root;  // copies of the options' strings
  std::string exe_folder;
  HistoryStore* history = nullptr;  // none when the history could not be opened
  int has_history_notice = 0;
  std::string history_notice;  // composed in the settled display language
  LanguagePreference language;
  ExerciseCatalog catalog;
  const KeyboardLayout* layout = nullptr;
  int keyboard_shown = 1;
  int error_sound = 0;                         // beep on a wrong key ("error_sound" setting)
  InputMethod input_method = InputMethodText;  // chosen for Japanese exercises ("input_method")
  bool input_method_chosen = false;            // stored, or asked once (input_chooser_ask_once)
  int text_size = kTextSizeUsual;  // percent, for the exercise, input and keyboard ("text_size")
  AppearanceChoice appearance = AppearanceFollowSystem;  // ("appearance")
  ColorScheme scheme = color_scheme_light();             // the colours in force
  MainFonts fonts;
  HWND main_window = nullptr;
  HMENU menu = nullptr;
  HACCEL accelerators = nullptr;
  ToolWindowHooks tool_hooks;     // in force
  HWND history_window = nullptr;  // tool windows, created on first use
  HWND weak_window = nullptr;
  HWND add_window = nullptr;
  HWND review_window = nullptr;
  HWND getting_started_window = nullptr;
  // Finished runs that wait to be saved, and the history that waits to open.
  PendingState pending;
  // What the Add Exercises window asks of the main window: set by the main
  // window when it is created.
  void (*refresh_catalogue)(AppContext& app, int only_if_changed) = nullptr;
  // A session was deleted in the History window: what the main window shows
  // from the history (the course's passed marks) catches up.
  void (*sessions_changed)(AppContext& app) = nullptr;
  void (*open_exercise_folder)(AppContext& app) = nullptr;

  AppContext() = default;
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;
  ~AppContext();
};

// Milliseconds from the context's clock.
std::uint64_t app_now_ms(const AppContext& app) noexcept;

// A message box owned by the main window with the caption "Tapwise" and the
// UTF-8 `text`, through the context's message_box option (ui_message_box by
// default); returns the button chosen, 0 when it could not be shown.
int app_message_box(const AppContext& app, const char* text, UINT type) noexcept;

// Creates the main window's fonts for the display language, one per role,
// those of the exercise, the notes and the input box at `text_size`
// percent; app_delete_fonts releases them.
void app_create_fonts(MainFonts& fonts, int text_size) noexcept;

// Makes the fonts that follow the text size again at `text_size` (with
// `every_role`, every font, as after a change of DPI); the handles they
// replace go into `replaced` (the others stay null), for the caller to
// delete once no window uses them.
void app_resize_fonts(MainFonts& fonts, int text_size, MainFonts& replaced,
                      bool every_role = false) noexcept;
void app_delete_fonts(MainFonts& fonts) noexcept;

// The folder of the executable (or the option in its place), UTF-8; "" when
// memory runs out.
std::string app_exe_folder(const AppContext& app) noexcept;

// Portable mode (for a USB stick): with a file of this name beside the
// executable, the data folder is the folder kPortableDataName beside it.
inline constexpr wchar_t kPortableMarkerName[] = L"portable.txt";
inline constexpr wchar_t kPortableDataName[] = L"data";

// In portable mode the data folder beside the executable (or the exe_folder
// option), else "".
std::wstring app_portable_data_folder(const AppContext& app) noexcept;

// The data folder (in portable mode the one beside the executable, else
// "Mirelane" in the roaming application-data folder or in the data_root
// option) or `subfolder` inside it, after creating both when missing; ""
// when it cannot be found or made, or the folder asked for is not a folder
// afterwards, or memory runs out.
std::wstring data_folder_path(const AppContext& app, const wchar_t* subfolder) noexcept;

// Fills an empty `catalog` from the built-in folder of the display language
// and the learner's own exercise folder.
void build_exercise_catalog(const AppContext& app, ExerciseCatalog& catalog) noexcept;

// Menu bar, accelerators, check marks and the commands of the main window that
// are not part of the practice flow: tool windows, keyboard layout, language,
// About and the session review.
#include "app/menus.h"

#include <new>
#include <string>

#include "app/about_box.h"
#include "app/app_shell.h"
#include "app/display_language.h"
#include "app/main_window.h"
#include "app/menus_tools.h"
#include "app/messages.h"
#include "app/practice_run.h"
#include "app/review_window.h"
#include "app/startup.h"
#include "app/wide_text.h"
#include "history/history_goals.h"
#include "widgets/keyboard_layout.h"
#include "widgets/keyboard_view.h"

namespace {

int system_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}

MenusMessageBox g_message_box = system_message_box;

bool append(HMENU menu, UINT flags, UINT_PTR id, const char* utf8) {
  const std::wstring text = wide_from_utf8(utf8);
  return AppendMenuW(menu, flags, id, text.c_str()) != 0;
}

bool append_separator(HMENU menu) {
  return AppendMenuW(menu, MF_SEPARATOR, 0, L"") != 0;
}

HMENU build_menu_bar() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU practice = CreatePopupMenu();
  HMENU language = CreatePopupMenu();
  HMENU help = CreatePopupMenu();
  // A popup is owned by the bar only once appended; until then each is freed
  // on its own.
  if (!bar || !file || !practice || !language || !help) {
    for (HMENU m : {bar, file, practice, language, help})
      if (m) DestroyMenu(m);
    return nullptr;
  }
  bool ok = append(file, MF_STRING, CmdExit, message_text(219));
  ok = append(practice, MF_STRING, CmdShowHistory, message_text(221)) && ok;
  ok = append(practice, MF_STRING, CmdShowWeakSpots, message_text(222)) && ok;
  ok = append_separator(practice) && ok;
  ok = append(practice, MF_STRING, CmdShowKeyboard, message_text(223)) && ok;
  ok = append(practice, MF_STRING, CmdJisLayout, message_text(224)) && ok;
  ok = append(practice, MF_STRING, CmdUsLayout, message_text(225)) && ok;
  ok = append_separator(practice) && ok;
  ok = append(practice, MF_STRING, CmdAddExercises, message_text(226)) && ok;
  ok = append(practice, MF_STRING, CmdOpenMyExercises, message_text(227)) && ok;
  ok = append_separator(practice) && ok;
  ok = append(language, MF_STRING, CmdLanguageAuto, message_text(78)) && ok;
  ok = append(language, MF_STRING, CmdLanguageJapanese, message_text(79)) && ok;
  ok = append(language, MF_STRING, CmdLanguageEnglish, message_text(80)) && ok;
  const bool language_in =
      append(practice, MF_POPUP, reinterpret_cast<UINT_PTR>(language), message_text(228));
  ok = append(help, MF_STRING, CmdAbout, message_format(230, "Tapwise").c_str()) && ok;
  const bool file_in = append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), message_text(218));
  const bool practice_in =
      append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(practice), message_text(220));
  const bool help_in = append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), message_text(229));
  if (!language_in) DestroyMenu(language);
  if (!file_in) DestroyMenu(file);
  if (!practice_in) DestroyMenu(practice);
  if (!help_in) DestroyMenu(help);
  if (!(ok && language_in && file_in && practice_in && help_in)) {
    DestroyMenu(bar);
    return nullptr;
  }
  return bar;
}

HACCEL build_accelerators() {
  ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, 'Y', CmdShowHistory},
      {FVIRTKEY | FCONTROL, 'J', CmdShowWeakSpots},
      {FVIRTKEY | FCONTROL, 'K', CmdShowKeyboard},
      {FVIRTKEY | FCONTROL, 'N', CmdAddExercises},
  };
  return CreateAcceleratorTableW(keys, static_cast<int>(sizeof keys / sizeof keys[0]));
}

const ExerciseCatalogEntry* catalog_entry(int index) {
  const auto& entries = g_shell.catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

void show_neutral_keyboard() {
  MainWindow* w = main_window();
  if (!w || !w->keyboard_view) return;
  keyboard_view_show_next_key(w->keyboard_view, 0);
  keyboard_view_set_hint(w->keyboard_view, message_text(65));
}

}  // namespace

bool menus_create() noexcept {
  try {
    g_shell.menu = build_menu_bar();
    g_shell.accelerators = build_accelerators();
  } catch (const std::bad_alloc&) {
    // Whatever was made stays; the window works without the rest.
  }
  update_language_checks();
  return g_shell.menu && g_shell.accelerators;
}

void update_language_checks() noexcept {
  if (!g_shell.menu) return;
  const struct {
    int id;
    const char* code;
  } entries[] = {
      {CmdLanguageAuto, "auto"}, {CmdLanguageJapanese, "ja"}, {CmdLanguageEnglish, "en"}};
  for (const auto& entry : entries)
    CheckMenuItem(g_shell.menu, static_cast<UINT>(entry.id),
                  MF_BYCOMMAND | (language_preference_is(entry.code) ? MF_CHECKED : MF_UNCHECKED));
}

void switch_keyboard_layout(int layout_id) noexcept {
  g_shell.layout = keyboard_layout_get(layout_id);
  MainWindow* w = main_window();
  if (w && w->keyboard_view) keyboard_view_set_layout(w->keyboard_view, g_shell.layout);
  tool_window_hooks().set_weak_layout(g_shell.layout);
  if (g_shell.history)
    (void)history_set_setting(g_shell.history, "keyboard",
                              keyboard_layout_setting_value(layout_id));
  if (practice_in_progress()) {
    refresh_key_hint();
  } else {
    show_neutral_keyboard();
  }
  update_keyboard_toggle();
}

void change_language_preference(const char* code) noexcept {
  const LanguagePreferenceChange change = language_preference_set(code, g_shell.history);
  if (!change.changed) return;
  update_language_checks();
  try {
    const std::wstring text =
        wide_from_utf8(message_text_in(change.notice_language, kMessageLanguageNextStart));
    g_message_box(g_shell.main_window, text.c_str(), L"Tapwise", MB_OK | MB_ICONINFORMATION);
  } catch (const std::bad_alloc&) {
    // The choice is stored; only the notice is missing.
  }
}

void open_weak_spots_for_current_category() noexcept {
  const ExerciseCatalogEntry* entry = nullptr;
  if (practice_in_progress()) {
    entry = catalog_entry(g_run.run_category);
  } else if (MainWindow* w = main_window(); w && w->category_list) {
    entry = catalog_entry(static_cast<int>(SendMessageW(w->category_list, CB_GETCURSEL, 0, 0)));
  }
  tool_window_hooks().open_weak_spots(entry ? entry->set_id.c_str() : nullptr);
}

bool menus_command(int id, int) noexcept {
  switch (id) {
    case IdReview:
      review_window_show();
      return true;
    case IdHistory:
    case CmdShowHistory:
      tool_window_hooks().show_history();
      return true;
    case IdWeakSpots:
    case CmdShowWeakSpots:
      open_weak_spots_for_current_category();
      return true;
    case CmdJisLayout:
      switch_keyboard_layout(LayoutJis);
      return true;
    case CmdUsLayout:
      switch_keyboard_layout(LayoutUs);
      return true;
    case CmdAddExercises:
      // Refused during a run even when the accelerator reaches us past the
      // greyed menu item.
      if (!practice_in_progress()) tool_window_hooks().open_add_exercises();
      return true;
    case CmdOpenMyExercises:
      open_my_exercises_folder();
      return true;
    case CmdExit:
      if (g_shell.main_window) SendMessageW(g_shell.main_window, WM_CLOSE, 0, 0);
      return true;
    case CmdAbout:
      about_box_show(g_shell.main_window);
      return true;
    case CmdLanguageAuto:
      change_language_preference("auto");
      return true;
    case CmdLanguageJapanese:
      change_language_preference("ja");
      return true;
    case CmdLanguageEnglish:
      change_language_preference("en");
      return true;
    default:
      return false;
  }
}

void menus_set_message_box_for_testing(MenusMessageBox message_box) noexcept {
  g_message_box = message_box ? message_box : system_message_box;
}

// Menu bar, accelerators, check marks and the commands of the main window that
// are not part of the practice flow: tool windows, keyboard layout, language,
// About and the session review.
#include "app/menus.h"

#include <new>
#include <string>

#include "app/about_box.h"
#include "app/app_context.h"
#include "app/appearance_view.h"
#include "app/catalog_view.h"
#include "app/getting_started_window.h"
#include "app/guide_view.h"
#include "app/history_commands.h"
#include "app/input_chooser.h"
#include "app/main_controls.h"
#include "app/main_layout.h"
#include "app/main_window_state.h"
#include "app/practice_controller.h"
#include "app/review_window.h"
#include "app/tool_windows.h"
#include "guide/guide_keys.h"
#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"
#include "messages/messages.h"
#include "widgets/keyboard_view.h"
#include "widgets/ui.h"

namespace {

// Converts the label to UTF-16 and adds one item to the menu. For an MF_STRING item `id` is the
// command it sends; for MF_POPUP it carries the submenu's handle instead. Windows keeps its own
// copy of the label, so `text` may be freed on return. False when the conversion gives nothing or
// the append fails.
bool append(HMENU menu, UINT flags, UINT_PTR id, const char* utf8) {
  const UiWideString text = ui_utf16_from_utf8(utf8);
  return text && AppendMenuW(menu, flags, id, text.get()) != 0;
}

bool append_separator(HMENU menu) {
  return AppendMenuW(menu, MF_SEPARATOR, 0, L"") != 0;
}

// The View menu: the text size in steps and the colours. True when it is
// on the bar.
bool append_view_menu(HMENU bar) {
  // Both popups start without a parent, and DestroyMenu frees a submenu only through the menu it
  // hangs on. Until the two appends below succeed, each handle has to be freed here.
  HMENU view = CreatePopupMenu();
  HMENU colors = CreatePopupMenu();
  if (!view || !colors) {
    for (HMENU m : {view, colors})
      if (m) DestroyMenu(m);
    return false;
  }
  // The append stands to the left of `&& ok` from here on, so every item is still tried after a
  // failure and `ok` stays false once one was refused.
  bool ok = append(view, MF_STRING, CmdLargerText, message_text(MsgMenuLargerText));
  ok = append(view, MF_STRING, CmdSmallerText, message_text(MsgMenuSmallerText)) && ok;
  ok = append(view, MF_STRING, CmdNormalText, message_text(MsgMenuNormalText)) && ok;
  ok = append_separator(view) && ok;
  ok = append(colors, MF_STRING, CmdColorsSystem, message_text(MsgMenuColorsSystem)) && ok;
  ok = append(colors, MF_STRING, CmdColorsLight, message_text(MsgMenuColorsLight)) && ok;
  ok = append(colors, MF_STRING, CmdColorsDark, message_text(MsgMenuColorsDark)) && ok;
  const bool colors_in =
      append(view, MF_POPUP, reinterpret_cast<UINT_PTR>(colors), message_text(MsgMenuColors));
  // A refused popup has no parent that would free it. Once it hangs on `view`, it must not be
  // destroyed separately.
  if (!colors_in) DestroyMenu(colors);
  const bool view_in =
      append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), message_text(MsgMenuView));
  // This frees the colours submenu too when it was attached. When it was not, the line above has
  // already freed it, so neither handle is destroyed twice.
  if (!view_in) DestroyMenu(view);
  // False can also mean that an incomplete View menu is already on the bar; the caller then
  // destroys the whole bar, and this menu with it.
  return ok && colors_in && view_in;
}

// Builds the whole bar or nothing: a single failed item makes the result null, so a menu with
// missing commands is never returned. The popups are filled first and hung on the bar afterwards.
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
  bool ok = append(file, MF_STRING, CmdBackUpHistory, message_text(MsgMenuBackUpHistory));
  ok = append(file, MF_STRING, CmdRestoreHistory, message_text(MsgMenuRestoreHistory)) && ok;
  ok = append(file, MF_STRING, CmdImportHistory, message_text(MsgMenuImportHistory)) && ok;
  ok = append_separator(file) && ok;
  ok = append(file, MF_STRING, CmdExit, message_text(MsgMenuExit)) && ok;
  ok = append(practice, MF_STRING, CmdStartPractice, message_text(MsgMenuStart)) && ok;
  ok = append(practice, MF_STRING, CmdStopPractice, message_text(MsgMenuStop)) && ok;
  ok = append_separator(practice) && ok;
  ok = append(practice, MF_STRING, CmdShowHistory, message_text(MsgMenuShowHistory)) && ok;
  ok = append(practice, MF_STRING, CmdShowWeakSpots, message_text(MsgMenuShowWeakSpots)) && ok;
  ok = append_separator(practice) && ok;
  ok = append(practice, MF_STRING, CmdShowKeyboard, message_text(MsgMenuShowKeyboard)) && ok;
  ok = append(practice, MF_STRING, CmdJisLayout, message_text(MsgMenuJisLayout)) && ok;
  ok = append(practice, MF_STRING, CmdUsLayout, message_text(MsgMenuUsLayout)) && ok;
  ok = append(practice, MF_STRING, CmdErrorSound, message_text(MsgMenuErrorSound)) && ok;
  ok = append_separator(practice) && ok;
  ok = append(practice, MF_STRING, CmdAddExercises, message_text(MsgMenuAddExercises)) && ok;
  ok = append(practice, MF_STRING, CmdOpenMyExercises, message_text(MsgMenuOpenExercisesFolder)) &&
       ok;
  ok = append_separator(practice) && ok;
  ok = append(language, MF_STRING, CmdLanguageAuto, message_text(MsgLanguageAuto)) && ok;
  ok = append(language, MF_STRING, CmdLanguageJapanese, message_text(MsgLanguageJapanese)) && ok;
  ok = append(language, MF_STRING, CmdLanguageEnglish, message_text(MsgLanguageEnglish)) && ok;
  // The language popup hangs on the Practice menu, not on the bar, so from here on destroying
  // `practice` frees it as well.
  const bool language_in = append(practice, MF_POPUP, reinterpret_cast<UINT_PTR>(language),
                                  message_text(MsgMenuLanguage));
  ok = append(help, MF_STRING, CmdGettingStarted, message_text(MsgMenuGettingStarted)) && ok;
  // The formatted string is a temporary that lives until the end of this statement, which is long
  // enough because the append copies it.
  ok = append(help, MF_STRING, CmdAbout, message_format(MsgMenuAbout, "Tapwise").c_str()) && ok;
  // The order of the appends to the bar is the order on screen: File, Practice, View, Help.
  const bool file_in =
      append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), message_text(MsgMenuFile));
  const bool practice_in =
      append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(practice), message_text(MsgMenuPractice));
  ok = append_view_menu(bar) && ok;
  const bool help_in =
      append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), message_text(MsgMenuHelp));
  // Only popups that found no parent are freed here. If just the Help append failed, `help` goes
  // now, and destroying the bar below takes File, Practice with its Language submenu, and View.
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

// The accelerators send the same command ids as the menu items, so both end in the same handler.
// FVIRTKEY makes the letters virtual key codes, and the modifiers have to match exactly: F5 starts
// a run, while Shift+F5 needs its own entry to stop one.
HACCEL build_accelerators() {
  ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, 'Y', CmdShowHistory},
      {FVIRTKEY | FCONTROL, 'J', CmdShowWeakSpots},
      {FVIRTKEY | FCONTROL, 'K', CmdShowKeyboard},
      {FVIRTKEY | FCONTROL, 'N', CmdAddExercises},
      {FVIRTKEY, VK_F5, CmdStartPractice},
      {FVIRTKEY | FSHIFT, VK_F5, CmdStopPractice},
      // The text size: Ctrl with + (with or without Shift, as the layout
      // puts it), - or 0, on the main keys or the numeric keypad.
      {FVIRTKEY | FCONTROL, VK_OEM_PLUS, CmdLargerText},
      {FVIRTKEY | FCONTROL | FSHIFT, VK_OEM_PLUS, CmdLargerText},
      {FVIRTKEY | FCONTROL, VK_ADD, CmdLargerText},
      {FVIRTKEY | FCONTROL, VK_OEM_MINUS, CmdSmallerText},
      {FVIRTKEY | FCONTROL, VK_SUBTRACT, CmdSmallerText},
      {FVIRTKEY | FCONTROL, '0', CmdNormalText},
      {FVIRTKEY | FCONTROL, VK_NUMPAD0, CmdNormalText},
  };
  // The table is copied by the call, so the local array may go out of scope.
  return CreateAcceleratorTableW(keys, static_cast<int>(sizeof keys / sizeof keys[0]));
}

// Null for an index outside the catalog, including the -1 a list without a selection reports. The
// pointer leads into the catalog's own vector and holds only while that vector is unchanged.
const ExerciseCatalogEntry* catalog_entry(const AppContext& app, int index) {
  const auto& entries = app.catalog.entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

}  // namespace

bool menus_create(AppContext& app) noexcept {
  try {
    // A null bar still lets the accelerators be built, but running out of memory by exception here
    // skips them too.
    app.menu = build_menu_bar();
    app.accelerators = build_accelerators();
  } catch (const std::bad_alloc&) {
    // Whatever was made stays; the window works without the rest.
  }
  // Reached after a failure as well; both updates do nothing without a menu.
  update_language_checks(app);
  update_error_sound_check(app);
  return app.menu && app.accelerators;
}

void update_language_checks(AppContext& app) noexcept {
  if (!app.menu) return;
  const struct {
    int id;
    const char* code;
  } entries[] = {
      {CmdLanguageAuto, "auto"}, {CmdLanguageJapanese, "ja"}, {CmdLanguageEnglish, "en"}};
  // Every entry is set explicitly, checked or unchecked, so the mark of the former choice goes
  // away. MF_BYCOMMAND finds the items inside the submenu from the bar's handle.
  for (const auto& entry : entries)
    CheckMenuItem(app.menu, static_cast<UINT>(entry.id),
                  MF_BYCOMMAND | (language_preference_is(app.language, entry.code) ? MF_CHECKED
                                                                                   : MF_UNCHECKED));
}

void switch_keyboard_layout(MainWindow& w, int layout_id) noexcept {
  AppContext& app = *w.app;
  // The new layout goes into `app` first, because the calls below are given `app` or `w` and not
  // the layout itself.
  app.layout = keyboard_layout_get(layout_id);
  if (w.keyboard_view) keyboard_view_set_layout(w.keyboard_view, app.layout);
  tool_windows_set_layout(app);
  // Without a history the switch lasts only for this session. A failed write is ignored, and the
  // new layout stays in force.
  if (app.history)
    (void)history_set_setting(app.history, "keyboard", keyboard_layout_setting_value(layout_id));
  practice_layout_changed(w);
  update_keyboard_toggle(w);
  // The input chooser is refilled only between runs; during a run its entries stay as they are.
  if (!practice_in_progress(w.flow)) input_chooser_fill(w);
  guide_view_layout_changed(w);
}

void update_error_sound_check(AppContext& app) noexcept {
  if (app.menu)
    CheckMenuItem(app.menu, CmdErrorSound,
                  MF_BYCOMMAND | (app.error_sound ? MF_CHECKED : MF_UNCHECKED));
}

void toggle_error_sound(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  // The flag is flipped before it is stored and shown, since both the setting and the check mark
  // are taken from it.
  app.error_sound = !app.error_sound;
  if (app.history)
    (void)history_set_setting(app.history, "error_sound", app.error_sound ? "1" : "0");
  update_error_sound_check(app);
}

void change_language_preference(MainWindow& w, const char* code) noexcept {
  AppContext& app = *w.app;
  const LanguagePreferenceChange change = language_preference_set(app.language, code, app.history);
  // Choosing the preference already in force ends here, without a message.
  if (!change.changed) return;
  update_language_checks(app);
  app_message_box(app, message_text_in(change.notice_language, MsgLanguageNextStart),
                  MB_OK | MB_ICONINFORMATION);
}

// Weak Spots opens on what is practised: the run's set, the guided lessons
// chosen, or the category chosen.
void open_weak_spots_for_current_category(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  const char* set_id = nullptr;
  // A run in progress comes first, then guided mode, then the category list. `set_id` only borrows
  // its text from the run, the guide or the catalog, and stays null when none applies, which opens
  // the window for all categories.
  if (practice_in_progress(w.flow)) {
    set_id = w.flow.run.run_set_id.c_str();
  } else if (main_controls_guided(w)) {
    set_id = guide_set_id(w.guide.input);
  } else if (w.category_list) {
    // With nothing selected the list answers CB_ERR, which is -1; catalog_entry turns that into
    // null and `set_id` is left null.
    const ExerciseCatalogEntry* entry =
        catalog_entry(app, static_cast<int>(SendMessageW(w.category_list, CB_GETCURSEL, 0, 0)));
    if (entry) set_id = entry->set_id.c_str();
  }
  tool_windows_open_weak_spots(app, set_id);
}

// True means that the id belongs here, not that something was done: Add Exercises during a run is
// refused and still returns true, so the caller does not look for another handler.
bool menus_command(MainWindow& w, int id, int) noexcept {
  AppContext& app = *w.app;
  switch (id) {
    case IdReview: {
      const ExerciseCatalogEntry* category = catalog_entry(app, w.flow.run.run_category);
      // The review shows the run held in `w.flow`; a category index outside the catalog only
      // leaves the label empty.
      review_window_show(app, w.flow.review, w.flow.replay,
                         category ? category->category_label.c_str() : "");
      return true;
    }
    case IdHistory:
    case CmdShowHistory:
      tool_windows_show_history(app);
      return true;
    case IdWeakSpots:
    case CmdShowWeakSpots:
      open_weak_spots_for_current_category(w);
      return true;
    case CmdJisLayout:
      switch_keyboard_layout(w, LayoutJis);
      return true;
    case CmdUsLayout:
      switch_keyboard_layout(w, LayoutUs);
      return true;
    case CmdAddExercises:
      // Refused during a run even when the accelerator reaches us past the
      // greyed menu item.
      if (!practice_in_progress(w.flow)) tool_windows_open_add_exercises(app);
      return true;
    case CmdOpenMyExercises:
      open_my_exercises_folder(app);
      return true;
    case CmdBackUpHistory:
      history_command_back_up(w);
      return true;
    case CmdRestoreHistory:
      history_command_restore(w);
      return true;
    case CmdImportHistory:
      history_command_import(w);
      return true;
    case CmdExit:
      // The close message is handled before this call returns. If that destroys the window, `w` is
      // freed at WM_NCDESTROY, so nothing after this line may touch it.
      SendMessageW(w.hwnd, WM_CLOSE, 0, 0);
      return true;
    case CmdGettingStarted:
      getting_started_show(app);
      return true;
    case CmdAbout:
      about_box_show(app);
      return true;
    case CmdErrorSound:
      toggle_error_sound(w);
      return true;
    case CmdLargerText:
      // Larger and smaller step from the current size, while the normal size is set outright.
      appearance_view_set_text_size(w, text_size_larger(app.text_size));
      return true;
    case CmdSmallerText:
      appearance_view_set_text_size(w, text_size_smaller(app.text_size));
      return true;
    case CmdNormalText:
      appearance_view_set_text_size(w, kTextSizeUsual);
      return true;
    case CmdColorsSystem:
      appearance_view_choose(w, AppearanceFollowSystem);
      return true;
    case CmdColorsLight:
      appearance_view_choose(w, AppearanceLight);
      return true;
    case CmdColorsDark:
      appearance_view_choose(w, AppearanceDark);
      return true;
    case CmdLanguageAuto:
      change_language_preference(w, "auto");
      return true;
    case CmdLanguageJapanese:
      change_language_preference(w, "ja");
      return true;
    case CmdLanguageEnglish:
      change_language_preference(w, "en");
      return true;
    default:
      // Ids such as IdStart (103), CmdStartPractice (213) and CmdShowKeyboard (202) end here and
      // are left to the main window.
      return false;
  }
}

// The Input chooser: its items, its visibility and its setting.
#include "app/input_chooser.h"

#include "app/app_context.h"
#include "app/input_question.h"
#include "app/main_controls.h"
#include "history/history_goals.h"
#include "keyboard/keyboard_layout.h"
#include "widgets/ui.h"

namespace {

int item_count(const MainWindow& w) {
  return static_cast<int>(SendMessageW(w.input_list, CB_GETCOUNT, 0, 0));
}

}  // namespace

void input_chooser_fill(MainWindow& w) noexcept {
  if (!w.input_list) return;
  const AppContext& app = *w.app;
  const bool jis = app.layout == keyboard_layout_get(LayoutJis);
  SendMessageW(w.input_list, CB_RESETCONTENT, 0, 0);
  main_controls_add_item(w.input_list, message_text(MsgInputSystem));
  main_controls_add_item(w.input_list, message_text(MsgInputRomaji));
  if (jis) main_controls_add_item(w.input_list, message_text(MsgInputKana));
  // The method's number serves as the item index, so the order of the items added above must agree
  // with input_method_of_item.
  int select = static_cast<int>(app.input_method);
  // Kana chosen earlier has no item off the JIS layout: index 2 with two items falls back to 0.
  // Only the selection changes, not app.input_method.
  if (select >= item_count(w)) select = 0;
  // Setting the selection this way sends no CBN_SELCHANGE, so filling the list neither marks the
  // method as chosen nor stores it.
  SendMessageW(w.input_list, CB_SETCURSEL, select, 0);
}

void input_chooser_show_for(MainWindow& w, const ExerciseCatalogEntry* entry) noexcept {
  const bool show = entry && !entry->ascii_only;
  if (w.input_label) ShowWindow(w.input_label, show ? SW_SHOWNA : SW_HIDE);
  if (w.input_list) ShowWindow(w.input_list, show ? SW_SHOWNA : SW_HIDE);
}

InputMethod input_method_of_item(const MainWindow& w, int item) noexcept {
  if (item == 1) return InputMethodRomaji;
  // The third item exists only on the JIS layout. Without it, and for the -1 of an empty
  // selection, the answer is InputMethodText.
  if (item == 2 && item_count(w) > 2) return InputMethodKana;
  return InputMethodText;
}

void input_chooser_changed(MainWindow& w) noexcept {
  AppContext& app = *w.app;
  app.input_method =
      input_method_of_item(w, static_cast<int>(SendMessageW(w.input_list, CB_GETCURSEL, 0, 0)));
  // Choosing from the list counts as the answer, so input_chooser_ask_once stays silent from then
  // on.
  app.input_method_chosen = true;
  if (app.history)
    (void)history_set_setting(app.history, "input_method",
                              input_method_setting_value(app.input_method));
}

void input_chooser_ask_once(MainWindow& w, const ExerciseCatalogEntry* entry) noexcept {
  AppContext& app = *w.app;
  if (!entry || entry->ascii_only || app.input_method_chosen) return;
  app.input_method_chosen = true;  // asked once, whatever the answer
  InputMethod answer = app.input_method;
  // A dismissed question leaves the method and the stored setting as they were.
  if (!input_question_ask(app, &answer)) return;
  // Kana is typed on the JIS keys: the keyboard follows, as its menu does.
  if (answer == InputMethodKana && app.layout != keyboard_layout_get(LayoutJis))
    SendMessageW(w.hwnd, WM_COMMAND, MAKEWPARAM(CmdJisLayout, 0), 0);
  app.input_method = answer;
  // Filled after the layout command, which SendMessageW completes before returning, so that the
  // list is built for the new layout and can offer Kana.
  input_chooser_fill(w);
  if (app.history)
    (void)history_set_setting(app.history, "input_method", input_method_setting_value(answer));
}

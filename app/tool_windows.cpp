// The tool windows behind the main window's commands.
#include "app/tool_windows.h"

#include <new>
#include <string>
#include <vector>

#include "app/guide_text.h"
#include "guide/guide_keys.h"
#include "tools/add_window.h"
#include "tools/history_window.h"
#include "tools/weak_window.h"
#include "widgets/ui.h"

namespace {

// The hooks and the add window's callbacks carry the context as void*. This cast is valid only
// because tool_windows_default_hooks and open_add_exercises store the address of an AppContext
// there.
AppContext& context_of(void* context) {
  return *static_cast<AppContext*>(context);
}

void show_history(void* context) {
  AppContext& app = context_of(context);
  // Created on the first call and reused afterwards. If creation gives null, nothing is shown and
  // the next call tries again.
  if (!app.history_window) {
    HistoryWindowConfig config{app.instance, app.main_window, app.history, app.fonts[FlowFontUi],
                               app.fonts[FlowFontSmallUi]};
    // Passes the address of the context's scheme, not a copy, so reading through it gives the
    // scheme in force at that moment.
    config.scheme = &app.scheme;
    app.history_window = history_window_create(config);
  }
  if (app.history_window) history_window_show(app.history_window);
}

void open_weak_spots(void* context, const char* set_id) {
  AppContext& app = context_of(context);
  if (!app.weak_window) {
    const WeakWindowConfig config{app.instance,
                                  app.main_window,
                                  app.history,
                                  app.fonts[FlowFontUi],
                                  app.fonts[FlowFontSmallUi],
                                  app.layout,
                                  &app.scheme};
    app.weak_window = weak_window_create(config);
    // Must follow the assignment above, because publish_categories returns at once while
    // app.weak_window is null. It comes before weak_window_open so that the categories are handed
    // over before set_id is asked for.
    publish_categories(app);
  }
  if (app.weak_window) weak_window_open(app.weak_window, set_id);
}

// Called by the add window with the context from its config. The refresh goes through a function
// pointer in the context, and nothing happens while that is null.
void catalogue_changed(void* context, int only_if_changed) {
  AppContext& app = context_of(context);
  if (app.refresh_catalogue) app.refresh_catalogue(app, only_if_changed);
}

void open_folder(void* context) {
  AppContext& app = context_of(context);
  if (app.open_exercise_folder) app.open_exercise_folder(app);
}

void open_add_exercises(void* context) {
  AppContext& app = context_of(context);
  if (!app.add_window) {
    // Lives only to the end of this block, so the pointer put in the config is good for the
    // add_window_create call and no longer. An empty path is passed as null.
    const std::wstring folder = data_folder_path(app, L"problems");
    AddWindowConfig config{};
    config.instance = app.instance;
    config.owner = app.main_window;
    config.ui_font = app.fonts[FlowFontUi];
    config.small_ui_font = app.fonts[FlowFontSmallUi];
    config.exercise_folder = folder.empty() ? nullptr : folder.c_str();
    config.catalogue_changed = catalogue_changed;
    config.open_folder = open_folder;
    // Both callbacks above cast this back with context_of, so it has to be the AppContext itself.
    config.context = &app;
    config.dialogs = app.options.add_dialogs;
    config.history = app.history;
    config.scheme = &app.scheme;
    app.add_window = add_window_create(config);
  }
  if (app.add_window) add_window_open(app.add_window);
}

void set_weak_layout(void* context, const KeyboardLayout* layout) {
  AppContext& app = context_of(context);
  // Without a window the change can be dropped: open_weak_spots passes the current app.layout when
  // it creates one.
  if (app.weak_window) weak_window_set_layout(app.weak_window, layout);
}

void refresh_visible(void* context) {
  AppContext& app = context_of(context);
  if (app.history_window) history_window_refresh_if_visible(app.history_window);
  if (app.weak_window) weak_window_refresh_if_visible(app.weak_window);
}

}  // namespace

// The context is stored as a bare address, so the hooks must not be called after `app` is gone.
ToolWindowHooks tool_windows_default_hooks(AppContext& app) noexcept {
  ToolWindowHooks hooks;
  hooks.context = &app;
  hooks.show_history = show_history;
  hooks.open_weak_spots = open_weak_spots;
  hooks.open_add_exercises = open_add_exercises;
  hooks.set_weak_layout = set_weak_layout;
  hooks.refresh_visible = refresh_visible;
  return hooks;
}

void tool_windows_show_history(AppContext& app) noexcept {
  // Each hook is tested on its own because a set supplied through the options replaces the
  // defaults whole; a command whose hook is null does nothing.
  if (app.tool_hooks.show_history) app.tool_hooks.show_history(app.tool_hooks.context);
}

void tool_windows_open_weak_spots(AppContext& app, const char* set_id) noexcept {
  if (app.tool_hooks.open_weak_spots)
    app.tool_hooks.open_weak_spots(app.tool_hooks.context, set_id);
}

void tool_windows_open_add_exercises(AppContext& app) noexcept {
  if (app.tool_hooks.open_add_exercises) app.tool_hooks.open_add_exercises(app.tool_hooks.context);
}

void tool_windows_set_layout(AppContext& app) noexcept {
  if (app.tool_hooks.set_weak_layout)
    app.tool_hooks.set_weak_layout(app.tool_hooks.context, app.layout);
}

void tool_windows_refresh_visible(AppContext& app) noexcept {
  if (app.tool_hooks.refresh_visible) app.tool_hooks.refresh_visible(app.tool_hooks.context);
}

void publish_categories(AppContext& app) noexcept {
  // Nothing is lost by returning here, since open_weak_spots publishes the categories itself after
  // creating the window.
  if (!app.weak_window) return;
  // The window takes its own copies: the arrays only borrow the catalogue's
  // strings for the call.
  try {
    // The two arrays run in parallel: the label at an index belongs to the set id at the same
    // index, so every push to one needs a push to the other.
    std::vector<const char*> set_ids;
    std::vector<const char*> labels;
    for (const ExerciseCatalogEntry& entry : app.catalog.entries) {
      set_ids.push_back(entry.set_id.c_str());
      labels.push_back(entry.category_label.c_str());
    }
    // Guided lessons are recorded under sets of their own, named as the
    // History window names them.
    for (const GuideInput input : {GuideInputEnglish, GuideInputRomaji}) {
      set_ids.push_back(guide_set_id(input));
      labels.push_back(message_text(guide_genre(input)));
    }
    // Counted before the closing nulls are added. With three catalogue entries and the two guided
    // sets, count is 5 and each array holds 6 pointers, the last one null.
    const int count = static_cast<int>(set_ids.size());
    set_ids.push_back(nullptr);
    labels.push_back(nullptr);
    // Reached only when both arrays are complete, so running out of memory while filling them
    // never hands over a partial list.
    weak_window_set_categories(app.weak_window, set_ids.data(), labels.data(), count);
  } catch (const std::bad_alloc&) {
    // The weak spots window keeps its earlier list.
  }
}

void tool_windows_scheme_changed(AppContext& app) noexcept {
  const bool dark = app.scheme.kind == SchemeDark;
  // Handles of windows not yet created are null and skipped; such a window receives the address of
  // app.scheme when it is created.
  for (HWND window : {app.history_window, app.weak_window, app.add_window})
    if (window) ui_theme_window(window, dark);
}

// The category list and the catalogue refresh of the main window.
#include "app/catalog_view.h"

#include <shellapi.h>

#include <string>

#include "app/app_context.h"
#include "app/course.h"
#include "app/main_controls.h"
#include "app/main_layout.h"
#include "app/main_view.h"
#include "app/tool_windows.h"
#include "widgets/ui.h"

void fill_category_list(MainWindow& w, int select) noexcept {
  if (!w.category_list) return;
  const auto& entries = w.app->catalog.entries;
  SendMessageW(w.category_list, CB_RESETCONTENT, 0, 0);
  if (entries.empty()) {
    main_controls_add_item(w.category_list, message_text(MsgNoCategories));
    SendMessageW(w.category_list, CB_SETCURSEL, 0, 0);
    return;
  }
  // The course's categories numbered in order, those passed and the next
  // one marked; the learner's own categories by their label.
  try {
    std::vector<bool> passed(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      CourseMark mark{};
      bool done = false;
      if (w.app->history && course_mark(entries[i].set_id) &&
          course_mark_for(w.app->history, entries[i].set_id, &mark) &&
          course_is_passed(w.app->history, entries[i].set_id, mark, &done) == StatusOk)
        passed[i] = done;
    }
    const std::vector<CourseListItem> items = course_list_items(w.app->catalog, passed);
    for (std::size_t i = 0; i < entries.size(); ++i)
      main_controls_add_item(
          w.category_list,
          course_item_text(items[i], entries[i].category_label, display_language()).c_str());
  } catch (const std::bad_alloc&) {
    SendMessageW(w.category_list, CB_RESETCONTENT, 0, 0);
    for (const ExerciseCatalogEntry& entry : entries)
      main_controls_add_item(w.category_list, entry.category_label.c_str());
  }
  const int count = static_cast<int>(entries.size());
  SendMessageW(w.category_list, CB_SETCURSEL, (select >= 0 && select < count) ? select : 0, 0);
  // The marks of passed categories widen the list.
  main_layout_keep_least_size(w);
}

bool refresh_exercise_catalog(MainWindow& w, int only_if_changed) noexcept {
  AppContext& app = *w.app;
  if (practice_in_progress(w.flow) || !w.category_list) return false;
  const int selection = static_cast<int>(SendMessageW(w.category_list, CB_GETCURSEL, 0, 0));
  ExerciseCatalog fresh;
  build_exercise_catalog(app, fresh);
  if (only_if_changed && catalog_same_files(app.catalog, fresh)) return false;
  int select = 0;
  try {
    std::string kept_set_id;
    if (selection >= 0 && selection < static_cast<int>(app.catalog.entries.size()))
      kept_set_id = app.catalog.entries[static_cast<std::size_t>(selection)].set_id;
    app.catalog = std::move(fresh);
    select = std::max(catalog_find_set_id(app.catalog, kept_set_id), 0);
  } catch (const std::bad_alloc&) {
    app.catalog = std::move(fresh);
  }
  fill_category_list(w, select);
  set_practice_controls(w, false);
  publish_categories(app);
  show_idle_panel(w);
  return true;
}

void open_my_exercises_folder(AppContext& app) noexcept {
  const std::wstring folder = data_folder_path(app, L"problems");
  if (folder.empty()) return;
  ShellExecuteW(app.main_window, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

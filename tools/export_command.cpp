// Export commands: proposed file name, Save As dialog, exporter, status line.
#include "tools/export_command.h"

#include <cwchar>
#include <new>

#include "app/messages.h"
#include "history/history_export.h"
#include "tools/file_dialog.h"

namespace {

SaveFileDialogFunction g_dialog_for_testing = nullptr;

constexpr DWORD kFileNameUnits = 520;
constexpr std::size_t kProposedNameMax = 259;

}  // namespace

std::string export_proposed_name(ExportKind kind, std::time_t now) noexcept {
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return {};
  char date[16] = {};
  if (std::strftime(date, sizeof date, "%Y%m%d", local) == 0) return {};
  return text_format("typing_history_%s.%s", date, kind == ExportJson ? "json" : "csv");
}

UiUtf8String save_file_dialog(HWND owner, const char* proposed_name, const char* filters,
                              const wchar_t* default_extension) noexcept {
  UiWideString filter_list = ui_utf16_from_utf8(filters);
  const UiWideString name = ui_utf16_from_utf8(proposed_name);
  if (!filter_list || !name) return nullptr;
  // The closing "||" of the list becomes the double NUL that ends it.
  for (wchar_t* c = filter_list.get(); *c != L'\0'; ++c) {
    if (*c == L'|') *c = L'\0';
  }
  wchar_t file_name[kFileNameUnits] = {};
  std::wcsncpy(file_name, name.get(), kProposedNameMax);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter_list.get();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file_name;
  ofn.nMaxFile = kFileNameUnits;
  ofn.lpstrDefExt = default_extension;
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
  if (!file_dialog_save(&ofn)) return nullptr;
  return ui_utf8_from_utf16(file_name, -1);
}

void export_set_save_dialog_for_testing(SaveFileDialogFunction dialog) noexcept {
  g_dialog_for_testing = dialog;
}

void history_export_command(HWND owner, HistoryStore* store, HWND status_line,
                            ExportKind kind) noexcept {
  if (store == nullptr) return;
  const bool json = kind == ExportJson;
  const std::string proposed = export_proposed_name(kind, std::time(nullptr));
  const char* filters = message_text(json ? 137 : 136);
  const wchar_t* extension = json ? L"json" : L"csv";
  UiUtf8String path = g_dialog_for_testing != nullptr
                          ? g_dialog_for_testing(owner, proposed.c_str(), filters, extension)
                          : save_file_dialog(owner, proposed.c_str(), filters, extension);
  if (!path) return;
  const Status status =
      json ? history_export_json(store, path.get())
           : history_export_csv(store, path.get(), message_text(kMessageCsvHeader));
  const std::string outcome = status == StatusOk ? message_format(134, path.get())
                                                 : message_format(135, status_text(status));
  ui_set_text_utf8(status_line, outcome.c_str());
}

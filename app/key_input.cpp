// The input box's keys during romaji and kana runs, taken through a
// subclass of the input box so that the widget itself stays a text box.
#include "app/key_input.h"

#include <commctrl.h>
#include <imm.h>

#include "keyboard/jis_scan_codes.h"
#include "keyboard/kana_layout.h"
#include "keyboard/keyboard_layout.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;

LRESULT CALLBACK key_input_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) noexcept {
  const auto* input = reinterpret_cast<const KeyInput*>(data);
  // Backspace goes on to the input box, which reports it as usual.
  if (message == WM_CHAR && wparam == VK_BACK)
    return DefSubclassProc(hwnd, message, wparam, lparam);
  if (input->method == InputMethodRomaji && message == WM_CHAR) {
    if (wparam >= 0x20 && wparam < 0x7F)
      input->on_key(input->context, static_cast<std::uint32_t>(wparam));
    return 0;
  }
  if (input->method == InputMethodKana) {
    if (message == WM_CHAR) return 0;  // the key-down said it all
    if (message == WM_KEYDOWN && wparam != VK_BACK) {
      const std::uint32_t kana = key_input_kana(lparam, GetKeyState(VK_SHIFT) < 0);
      if (kana) input->on_key(input->context, kana);
      return 0;
    }
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

}  // namespace

std::uint32_t key_input_kana(LPARAM key_data, bool shift) noexcept {
  const auto scan = static_cast<std::uint32_t>((key_data >> 16) & 0xFF);
  const int key = jis_key_for_scan_code(keyboard_layout_get(LayoutJis), scan);
  return key < 0 ? 0 : kana_layout_kana(key, shift ? 1 : 0);
}

void key_input_begin(HWND input_box, const KeyInput& input) noexcept {
  if (!input_box || input.method == InputMethodText || !input.on_key) return;
  SetWindowSubclass(input_box, key_input_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(&input));
  ImmAssociateContextEx(input_box, nullptr, 0);
}

void key_input_end(HWND input_box) noexcept {
  if (!input_box) return;
  RemoveWindowSubclass(input_box, key_input_proc, kSubclassId);
  ImmAssociateContextEx(input_box, nullptr, IACE_DEFAULT);
}

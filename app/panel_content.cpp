// Hands styled content to the panels and keeps the last copy of each.
#include "app/panel_content.h"

#include <map>
#include <new>

namespace {
// Keyed by window handle; an entry stays after its window is gone, until panel_content_forget_all
// clears the map.
std::map<HWND, PanelContent> g_last;
}

void set_panel_content(HWND window, const wchar_t* text, const unsigned char* style_index,
                       int count, const TextStyle* styles, int style_count) noexcept {
  styled_text_set_content(window, text, style_index, count, styles, style_count);
  try {
    PanelContent& last = g_last[window];
    last.text.assign(text, text + count);
    last.style_index.assign(style_index, style_index + count);
    last.styles.assign(styles, styles + style_count);
  } catch (const std::bad_alloc&) {
    // The three copies are made one after another, so running out of memory can leave new text
    // beside old styles. Without the entry, panel_content_last returns empty content instead.
    g_last.erase(window);
  }
}

PanelContent panel_content_last(HWND window) {
  const auto it = g_last.find(window);
  return it == g_last.end() ? PanelContent{} : it->second;
}

void panel_content_forget_all() noexcept {
  g_last.clear();
}

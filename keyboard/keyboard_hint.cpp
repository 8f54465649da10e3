// Builds the next-key highlight and hint line from the layout model and the
// message catalog.
#include "keyboard/keyboard_hint.h"

#include "messages/messages.h"

namespace {}  // namespace

KeyboardNextKey keyboard_next_key(const KeyboardLayout* layout, std::uint32_t code_point) noexcept {
  KeyboardNextKey next{-1, -1, {}};
  int index = -1;
  int needs_shift = 0;
  if (code_point == 0 || !keyboard_layout_find_key(layout, code_point, &index, &needs_shift)) {
    return next;
  }
  const LayoutKey& key = layout->keys[index];
  // The space bar has no caption of its own.
  const char* caption = key.kind == KeyKindSpace ? message_text(MsgSpace) : key.label;
  const char* finger = finger_display_name(key.finger);
  next.highlight_key = index;
  if (!needs_shift) {
    next.hint = message_format(MsgNextKey, caption, finger);
    return next;
  }
  next.shift_key = keyboard_layout_shift_key_for(layout, key.finger);
  const bool left_shift =
      next.shift_key >= 0 && layout->keys[next.shift_key].kind == KeyKindLeftShift;
  const char* shift_name = message_text(left_shift ? MsgLeftShift : MsgRightShift);
  const char* shift_finger = message_text(left_shift ? MsgFingerLeftPinky : MsgFingerRightPinky);
  // The fingers are listed in the order of the keys they press.
  next.hint = message_format(MsgNextKeyWithShift, shift_name, caption, shift_finger, finger);
  return next;
}

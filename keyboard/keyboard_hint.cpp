// Builds the next-key highlight and hint line from the layout model and the
// message catalog, and the line that explains where a learner is stuck.
#include "keyboard/keyboard_hint.h"

#include <new>

#include "core/text.h"
#include "keyboard/kana_layout.h"
#include "messages/messages.h"

namespace {

// The advice for the key at `index` (with Shift when `needs_shift`), named
// `caption` on the hint line.
KeyboardNextKey next_key_at(const KeyboardLayout* layout, int index, int needs_shift,
                            const char* caption) noexcept {
  KeyboardNextKey next{index, -1, {}};
  const LayoutKey& key = layout->keys[index];
  const char* finger = finger_display_name(key.finger);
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

std::string utf8_of(std::uint32_t code_point) {
  char bytes[4];
  return {bytes, text_encode_code_point(code_point, bytes)};
}

std::string utf8_of(const std::uint32_t* code_points, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && code_points[i] != 0; ++i) out += utf8_of(code_points[i]);
  return out;
}

// The kana of a key with the caption of the key that types it: "゛（@）".
std::string kana_with_caption(const KeyboardLayout* jis, std::uint32_t kana, bool with_shift) {
  int index = -1;
  int shift = 0;
  if (kana == ' ') return message_text(MsgSpace);
  if (!jis || !kana_layout_find_key(kana, &index, &shift) || index >= jis->key_count)
    return utf8_of(kana);
  return message_format_either(with_shift && shift, MsgKanaKeyNameShift, MsgKanaKeyName,
                               utf8_of(kana).c_str(), jis->keys[index].label);
}

// The kana a stuck learner is told about; a space by its name.
std::string kana_named(const StuckHint& hint) {
  if (hint.kana[0] == ' ' || hint.kana[0] == 0x3000) return message_text(MsgSpace);
  return utf8_of(hint.kana, kStuckMaxKana);
}

std::string stuck_text(const KeyboardLayout* jis, const StuckHint& hint) {
  const std::string kana = kana_named(hint);
  switch (hint.kind) {
    case StuckNone:
      return {};
    case StuckDoubleN:
      return message_format(MsgStuckDoubleN, kana.c_str(), hint.spelling);
    case StuckFinalN:
      return message_text(MsgStuckFinalN);
    case StuckSmallTsu:
      return message_format(MsgStuckSmallTsu, kana.c_str(), hint.spelling);
    case StuckSpace:
      return message_text(MsgStuckSpace);
    case StuckSpelling:
      return message_format(MsgStuckSpelling, kana.c_str(),
                            hint.spelling[0] == ' ' ? message_text(MsgSpace) : hint.spelling);
    case StuckKanaKeys: {
      std::string keys;
      for (std::uint32_t key : hint.keys) {
        if (key == 0) break;
        if (!keys.empty()) keys += message_text(MsgKeySequenceJoin);
        keys += kana_with_caption(jis, key, true);
      }
      return message_format(MsgStuckSpelling, kana.c_str(), keys.c_str());
    }
  }
  return {};
}

}  // namespace

KeyboardNextKey keyboard_next_key(const KeyboardLayout* layout, std::uint32_t code_point) noexcept {
  int index = -1;
  int needs_shift = 0;
  if (code_point == 0 || !keyboard_layout_find_key(layout, code_point, &index, &needs_shift))
    return {-1, -1, {}};
  const LayoutKey& key = layout->keys[index];
  // The space bar has no caption of its own.
  const char* caption = key.kind == KeyKindSpace ? message_text(MsgSpace) : key.label;
  return next_key_at(layout, index, needs_shift, caption);
}

KeyboardNextKey keyboard_next_kana_key(const KeyboardLayout* jis, std::uint32_t kana) noexcept {
  int index = -1;
  int needs_shift = 0;
  if (kana == 0 || !jis || !kana_layout_find_key(kana, &index, &needs_shift) ||
      index >= jis->key_count)
    return {-1, -1, {}};
  try {
    return next_key_at(jis, index, needs_shift, kana_with_caption(jis, kana, false).c_str());
  } catch (const std::bad_alloc&) {
    return {index, -1, {}};
  }
}

std::string keyboard_stuck_hint_text(const KeyboardLayout* jis, const StuckHint& hint) noexcept {
  try {
    return stuck_text(jis, hint);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

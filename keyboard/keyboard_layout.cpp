// Builds the JIS and US key lists from their row templates at compile time,
// and answers the key, Shift and finger questions asked of them.
#include "keyboard/keyboard_layout.h"

#include <iterator>

#include "messages/messages.h"

namespace {

// One typing row: an optional key at each end and one character key per byte
// of `unshifted`. The byte 0x01 means "types nothing in this shift state".
struct LayoutRowTemplate {
  // An empty string still makes a key, only without a caption, as at the left end of the JIS
  // number row.
  const char* left_caption;  // null: no left key
  float left_width;
  KeyKind left_kind;
  const char* unshifted;
  const char* shifted;        // same length as unshifted
  const char* right_caption;  // null: no right key
  float right_width;
  KeyKind right_kind;
};

struct LayoutTemplate {
  LayoutRowTemplate rows[4];
  float space_x;
  float space_width;
  // Selects the yen and backslash captions and a backslash key of one unit instead of 1.5.
  bool jis;
};

// Characters struck by fingers 0 to 7; the right pinky comes from the position
// rule instead.
constexpr const char* kFingerColumns[8] = {
    "`1qaz", "2wsx", "3edc", "45rtfgvb", "", "67yuhjnm", "8ik,", "9ol.",
};

// It keeps the two strings of a row aligned. NUL could not serve, because build_layout ends a row
// at the first NUL of `unshifted`.
constexpr char kNone = '\x01';

// Character keys are one unit wide here, so a row measures its end keys plus its character count:
// the third row is 1.75 + 12 + 1.25 = 15. Changing a string means adjusting an end key, or the
// width assertions fail.
constexpr LayoutTemplate kJisTemplate = {
    {
        {"", 1.0f, KeyKindOther, "1234567890-^\\", "!\"#$%&'()\x01=~|", "BS", 1.0f, KeyKindOther},
        {"Tab", 1.5f, KeyKindOther, "qwertyuiop@[", "QWERTYUIOP`{", "Enter", 1.5f, KeyKindOther},
        {"Caps", 1.75f, KeyKindOther, "asdfghjkl;:]", "ASDFGHJKL+*}", "", 1.25f, KeyKindOther},
        {"Shift", 2.25f, KeyKindLeftShift, "zxcvbnm,./\x01", "ZXCVBNM<>?_", "Shift", 1.75f,
         KeyKindRightShift},
    },
    4.5f,
    5.0f,
    true,
};

// The second row has no right key; its 1.5 unit backslash fills the gap: 1.5 + 12 + 1.5 = 15.
constexpr LayoutTemplate kUsTemplate = {
    {
        {nullptr, 0.0f, KeyKindOther, "`1234567890-=", "~!@#$%^&*()_+", "BS", 2.0f, KeyKindOther},
        {"Tab", 1.5f, KeyKindOther, "qwertyuiop[]\\", "QWERTYUIOP{}|", nullptr, 0.0f, KeyKindOther},
        {"Caps", 1.75f, KeyKindOther, "asdfghjkl;'", "ASDFGHJKL:\"", "Enter", 2.25f, KeyKindOther},
        {"Shift", 2.25f, KeyKindLeftShift, "zxcvbnm,./", "ZXCVBNM<>?", "Shift", 2.75f,
         KeyKindRightShift},
    },
    3.75f,
    6.25f,
    false,
};

// The result of build_layout. The public KeyboardLayout records point into `keys`, so the
// constants of this type need static storage.
struct BuiltLayout {
  LayoutKey keys[kLayoutKeyCapacity];
  int count;
  float width;
};

// Writes the UTF-8 form of a code point below U+0800 (all captions are) and a
// NUL, cut to the field's capacity. Zero leaves the caption empty.
template <int N>
constexpr void set_caption(char (&field)[N], std::uint32_t cp) {
  char bytes[3] = {};
  int n = 0;
  if (cp == 0) {
    n = 0;
  } else if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else {
    // The yen sign U+00A5 becomes 0xC2 0xA5.
    bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  int i = 0;
  for (; i < n && i < N - 1; ++i) field[i] = bytes[i];
  for (; i < N; ++i) field[i] = '\0';
}

template <int N>
constexpr void set_caption_text(char (&field)[N], const char* text) {
  int i = 0;
  for (; text[i] != '\0' && i < N - 1; ++i) field[i] = text[i];
  for (; i < N; ++i) field[i] = '\0';
}

constexpr bool column_contains(const char* column, char c) {
  for (int i = 0; column[i] != '\0'; ++i) {
    if (column[i] == c) return true;
  }
  return false;
}

// The unshifted character picks the finger, and the shifted one stands in when there is none.
// Characters in no column go by position: JIS '-' starts at x = 11, so it falls to the right
// pinky.
constexpr Finger finger_for(std::uint32_t u, std::uint32_t s, float x) {
  std::uint32_t c = u != 0 ? u : s;
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 1 && c <= 127) {
    // The column index is the Finger value, which is why the thumb's place holds an empty string.
    for (int f = 0; f < 8; ++f) {
      if (column_contains(kFingerColumns[f], static_cast<char>(c))) return static_cast<Finger>(f);
    }
  }
  return x >= 7.0f ? FingerRightPinky : FingerLeftPinky;
}

// Code points and captions start out zero; an end key keeps its zero code points and so types
// nothing.
constexpr LayoutKey make_key(float x, float row, float width, KeyKind kind, Finger finger) {
  LayoutKey key{};
  key.x = x;
  key.row = row;
  key.width = width;
  key.kind = kind;
  key.finger = finger;
  return key;
}

constexpr std::uint32_t template_char(char byte) {
  return byte == kNone ? 0u : static_cast<unsigned char>(byte);
}

// Appends keys row by row from left to right, with the space bar last, and this order defines the
// key indexes used elsewhere. On JIS, 'q' gets index 16, after the 15 keys of the number row and
// Tab. Overrunning `keys` would stop the build, since the layouts are constant expressions.
constexpr BuiltLayout build_layout(const LayoutTemplate& t) {
  BuiltLayout out{};
  float max_width = 15.0f;
  for (int r = 0; r < 4; ++r) {
    const LayoutRowTemplate& row = t.rows[r];
    const float top = static_cast<float>(r);
    float x = 0.0f;
    if (row.left_caption != nullptr) {
      LayoutKey key = make_key(0.0f, top, row.left_width, row.left_kind, FingerLeftPinky);
      set_caption_text(key.label, row.left_caption);
      out.keys[out.count++] = key;
      x = row.left_width;
    }
    for (int i = 0; row.unshifted[i] != '\0'; ++i) {
      const std::uint32_t u = template_char(row.unshifted[i]);
      const std::uint32_t s = template_char(row.shifted[i]);
      const float width = (!t.jis && u == '\\') ? 1.5f : 1.0f;
      LayoutKey key = make_key(x, top, width, KeyKindCharacter, finger_for(u, s, x));
      key.home_mark = (u == 'f' || u == 'j') ? 1 : 0;
      key.code_point = u;
      key.shifted_code_point = s;
      // A letter shows only its capital, taken from the shifted character: 'q' is captioned "Q".
      // Other keys show both characters, such as '1' and '!'.
      if (u >= 'a' && u <= 'z') {
        set_caption(key.label, s);
      } else {
        set_caption(key.label, u);
        set_caption(key.shifted_label, s);
      }
      // These two must follow the general captions, which they replace. Only the label changes:
      // the yen key still types a backslash, and the ro key still types '_' with Shift alone.
      if (t.jis && u == '\\') set_caption(key.label, 0x00A5);
      if (t.jis && u == 0 && s == '_') set_caption(key.label, '\\');
      out.keys[out.count++] = key;
      x += width;
    }
    if (row.right_caption != nullptr) {
      LayoutKey key = make_key(x, top, row.right_width, row.right_kind, FingerRightPinky);
      set_caption_text(key.label, row.right_caption);
      out.keys[out.count++] = key;
      x += row.right_width;
    }
    if (x > max_width) max_width = x;
  }
  // The space bar sits below the typing rows and takes no part in the layout's width.
  LayoutKey space = make_key(t.space_x, 4.0f, t.space_width, KeyKindSpace, FingerThumb);
  space.code_point = 0x20;
  out.keys[out.count++] = space;
  out.width = max_width;
  return out;
}

// Finds the right edge of each typing row and leaves out the space row. Comparing floats exactly
// works because the template widths are multiples of a quarter unit, which binary floats hold
// without rounding.
constexpr bool every_row_is(const BuiltLayout& built, float width) {
  float row_end[4] = {};
  for (int i = 0; i < built.count; ++i) {
    const LayoutKey& k = built.keys[i];
    if (k.row < 4.0f) {
      const int r = static_cast<int>(k.row);
      if (k.x + k.width > row_end[r]) row_end[r] = k.x + k.width;
    }
  }
  for (float end : row_end) {
    if (end != width) return false;
  }
  return true;
}

constexpr BuiltLayout kJisKeys = build_layout(kJisTemplate);
constexpr BuiltLayout kUsKeys = build_layout(kUsTemplate);

// 15 + 14 + 14 + 13 keys in the typing rows, plus the space bar. Adding or removing a key means
// updating this count.
static_assert(kJisKeys.count == 57);
static_assert(kUsKeys.count == 54);
static_assert(kJisKeys.width == 15.0f && kUsKeys.width == 15.0f);
static_assert(every_row_is(kJisKeys, 15.0f) && every_row_is(kUsKeys, 15.0f));

// The order must match KeyboardLayoutId, because keyboard_layout_get uses the id as the index.
constexpr KeyboardLayout kLayouts[2] = {
    {"JIS", kJisKeys.keys, kJisKeys.count, kJisKeys.width, 5.0f},
    {"US", kUsKeys.keys, kUsKeys.count, kUsKeys.width, 5.0f},
};

}  // namespace

const KeyboardLayout* keyboard_layout_get(int id) noexcept {
  if (id == LayoutJis || id == LayoutUs) return &kLayouts[id];
  return nullptr;
}

int keyboard_layout_find_key(const KeyboardLayout* layout, std::uint32_t code_point, int* key_index,
                             int* needs_shift) noexcept {
  // Code point 0 marks an unused shift state, so without this check it would match the first key
  // that has one.
  if (layout == nullptr || code_point == 0) return 0;
  if (code_point == 0x00A5) {
    // The JIS backslash key is engraved with the yen sign, and Japanese text
    // often holds U+00A5 where a backslash is meant.
    if (layout != &kLayouts[LayoutJis]) return 0;
    code_point = 0x5C;
  }
  // The first match in key order wins.
  for (int i = 0; i < layout->key_count; ++i) {
    const LayoutKey& key = layout->keys[i];
    if (key.kind != KeyKindCharacter && key.kind != KeyKindSpace) continue;
    if (key.code_point != code_point && key.shifted_code_point != code_point) continue;
    if (key_index != nullptr) *key_index = i;
    // The unshifted character takes precedence: 'a' gives 0, 'A' gives 1 on the same key.
    if (needs_shift != nullptr) *needs_shift = key.code_point != code_point ? 1 : 0;
    return 1;
  }
  return 0;
}

int keyboard_layout_shift_key_for(const KeyboardLayout* layout, int finger) noexcept {
  if (layout == nullptr) return -1;
  // Values below FingerThumb are the left hand, so the thumb counts with the right hand here.
  const KeyKind wanted = finger < FingerThumb ? KeyKindRightShift : KeyKindLeftShift;
  for (int i = 0; i < layout->key_count; ++i) {
    if (layout->keys[i].kind == wanted) return i;
  }
  return -1;
}

const char* finger_display_name(int finger) noexcept {
  if (finger < 0 || finger >= kFingerCount) return "";
  // Indexed by Finger value, so the order must follow that enum; the assertion below checks only
  // the number of entries.
  static constexpr MessageId kFingerNames[] = {
      MsgFingerLeftPinky,   MsgFingerLeftRing,  MsgFingerLeftMiddle,
      MsgFingerLeftIndex,   MsgFingerThumb,     MsgFingerRightIndex,
      MsgFingerRightMiddle, MsgFingerRightRing, MsgFingerRightPinky,
  };
  static_assert(std::size(kFingerNames) == kFingerCount, "every finger needs its name");
  return message_text(kFingerNames[finger]);
}

const char* keyboard_layout_setting_value(int id) noexcept {
  return id == LayoutUs ? "us" : "jis";
}

KeyboardLayoutId keyboard_layout_id_from_setting(const char* text) noexcept {
  // The comparisons stop at the first mismatch, so a text shorter than "us" is not read past its
  // NUL. "usa" fails on the third one and gives LayoutJis.
  if (text != nullptr && text[0] == 'u' && text[1] == 's' && text[2] == '\0') return LayoutUs;
  return LayoutJis;
}

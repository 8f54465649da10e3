// The JIS kana arrangement, keyed by the Latin character of each JIS key, and
// its lookups by key index and by kana.
#include "keyboard/kana_layout.h"

#include <array>

#include "keyboard/keyboard_layout.h"

namespace {

// One key: the character it types in Latin input without Shift (the ro key,
// which has none, by its shifted '_'), then its kana and shifted kana.
struct KanaKey {
  char latin;
  char32_t kana;
  char32_t shifted;  // 0: Shift types `kana`
};

// clang-format off
constexpr KanaKey kKanaKeys[] = {
    {'1', U'ぬ', 0}, {'2', U'ふ', 0}, {'3', U'あ', U'ぁ'}, {'4', U'う', U'ぅ'}, {'5', U'え', U'ぇ'},
    {'6', U'お', U'ぉ'}, {'7', U'や', U'ゃ'}, {'8', U'ゆ', U'ゅ'}, {'9', U'よ', U'ょ'}, {'0', U'わ', U'を'},
    {'-', U'ほ', 0}, {'^', U'へ', 0}, {'\\', U'ー', 0},
    {'q', U'た', 0}, {'w', U'て', 0}, {'e', U'い', U'ぃ'}, {'r', U'す', 0}, {'t', U'か', 0},
    {'y', U'ん', 0}, {'u', U'な', 0}, {'i', U'に', 0}, {'o', U'ら', 0}, {'p', U'せ', 0},
    {'@', U'゛', 0}, {'[', U'゜', U'「'},
    {'a', U'ち', 0}, {'s', U'と', 0}, {'d', U'し', 0}, {'f', U'は', 0}, {'g', U'き', 0},
    {'h', U'く', 0}, {'j', U'ま', 0}, {'k', U'の', 0}, {'l', U'り', 0}, {';', U'れ', 0},
    {':', U'け', 0}, {']', U'む', U'」'},
    {'z', U'つ', U'っ'}, {'x', U'さ', 0}, {'c', U'そ', 0}, {'v', U'ひ', 0}, {'b', U'こ', 0},
    {'n', U'み', 0}, {'m', U'も', 0}, {',', U'ね', U'、'}, {'.', U'る', U'。'}, {'/', U'め', U'・'},
    {'_', U'ろ', 0},
};
// clang-format on

struct KeyKana {
  std::uint32_t kana = 0;
  std::uint32_t shifted = 0;
  // Three UTF-8 bytes and the NUL. The zero fill doubles as the empty string for a key without
  // this legend.
  char legend[4] = {};
  char shifted_legend[4] = {};
};

// Every kana of the arrangement is a three-byte UTF-8 sequence.
void set_legend(char (&out)[4], std::uint32_t cp) noexcept {
  // A shifted kana of 0 stops here and leaves its legend empty.
  if (cp < 0x800) return;
  // あ (U+3042) becomes 0xE3 0x81 0x82; the fourth byte keeps the NUL from the zero fill.
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
}

// Shares its indexes with the JIS layout's key list. Slots the constructor does not fill stay
// zero, which is how Tab or Enter come to type nothing.
struct Arrangement {
  std::array<KeyKana, kLayoutKeyCapacity> keys{};
  int count = 0;

  Arrangement() noexcept {
    const KeyboardLayout* jis = keyboard_layout_get(LayoutJis);
    count = jis->key_count;
    for (const KanaKey& k : kKanaKeys) {
      int index = -1;
      // The lookup also matches shifted characters, so '_' finds the ro key although that key
      // types nothing without Shift.
      if (!keyboard_layout_find_key(jis, static_cast<unsigned char>(k.latin), &index, nullptr))
        continue;
      KeyKana& key = keys[index];
      key.kana = k.kana;
      // The kana falls back but the legend below does not: 'q' types た with Shift too, yet its
      // shifted legend stays "".
      key.shifted = k.shifted ? k.shifted : k.kana;
      set_legend(key.legend, k.kana);
      set_legend(key.shifted_legend, k.shifted);
    }
    // The table has no entry for the space bar, so it is filled in by kind; its legends stay
    // empty.
    for (int i = 0; i < count; ++i) {
      if (jis->keys[i].kind == KeyKindSpace) keys[i].kana = keys[i].shifted = ' ';
    }
  }
};

const Arrangement& arrangement() noexcept {
  // Built on the first lookup; C++ makes this initialisation happen once even when threads race to
  // it.
  static const Arrangement a;
  return a;
}

// ァ to ヶ sit 0x60 above ぁ to ゖ: カ (U+30AB) becomes か (U+304B). ー and ・ lie above the range and
// pass unchanged, as the table holds them.
std::uint32_t fold_katakana(std::uint32_t cp) noexcept {
  return cp >= 0x30A1 && cp <= 0x30F6 ? cp - 0x60 : cp;
}

}  // namespace

std::uint32_t kana_layout_kana(int key_index, int shift) noexcept {
  const Arrangement& a = arrangement();
  if (key_index < 0 || key_index >= a.count) return 0;
  return shift ? a.keys[key_index].shifted : a.keys[key_index].kana;
}

int kana_layout_find_key(std::uint32_t kana, int* key_index, int* needs_shift) noexcept {
  const Arrangement& a = arrangement();
  const std::uint32_t want = fold_katakana(kana);
  // Keys that type nothing hold 0, so a search for 0 would match the first of them.
  if (want == 0) return 0;
  // The unshifted pass runs first, so a kana that a key types in both states, such as た, is
  // reported without Shift.
  for (int shift = 0; shift <= 1; ++shift) {
    for (int i = 0; i < a.count; ++i) {
      if ((shift ? a.keys[i].shifted : a.keys[i].kana) != want) continue;
      if (key_index) *key_index = i;
      if (needs_shift) *needs_shift = shift;
      return 1;
    }
  }
  return 0;
}

const char* kana_layout_legend(int key_index, int shift) noexcept {
  const Arrangement& a = arrangement();
  if (key_index < 0 || key_index >= a.count) return "";
  return shift ? a.keys[key_index].shifted_legend : a.keys[key_index].legend;
}

// The romaji table and its lookup by first kana.
#include "core/romaji_table.h"

#include <array>
#include <iterator>

namespace {

// Kana (UTF-8, one kana or a kana and its small kana) and their spellings,
// separated by spaces, the preferred first: the Hepburn forms that learners
// see in print, then Kunrei and Nihon-shiki, then the forms with c, q, w, x
// and l that the input methods also take.
struct Row {
  // One or two code points and the literal's own terminating zero. entry_of reads just the first
  // two elements, so a row can't hold a longer run of kana.
  const char32_t* kana;
  const char* spellings;
};

// clang-format off
constexpr Row kRows[] = {
    {U"あ", "a"}, {U"い", "i yi"}, {U"う", "u wu whu"}, {U"え", "e"}, {U"お", "o"},
    {U"ぁ", "xa la"}, {U"ぃ", "xi li xyi lyi"}, {U"ぅ", "xu lu"}, {U"ぇ", "xe le xye lye"}, {U"ぉ", "xo lo"},
    {U"か", "ka ca"}, {U"き", "ki"}, {U"く", "ku cu qu"}, {U"け", "ke"}, {U"こ", "ko co"},
    {U"が", "ga"}, {U"ぎ", "gi"}, {U"ぐ", "gu"}, {U"げ", "ge"}, {U"ご", "go"},
    {U"さ", "sa"}, {U"し", "shi si ci"}, {U"す", "su"}, {U"せ", "se ce"}, {U"そ", "so"},
    {U"ざ", "za"}, {U"じ", "ji zi"}, {U"ず", "zu"}, {U"ぜ", "ze"}, {U"ぞ", "zo"},
    {U"た", "ta"}, {U"ち", "chi ti"}, {U"つ", "tsu tu"}, {U"て", "te"}, {U"と", "to"},
    {U"だ", "da"}, {U"ぢ", "di"}, {U"づ", "du"}, {U"で", "de"}, {U"ど", "do"},
    {U"っ", "xtu ltu xtsu ltsu"},
    {U"な", "na"}, {U"に", "ni"}, {U"ぬ", "nu"}, {U"ね", "ne"}, {U"の", "no"},
    {U"は", "ha"}, {U"ひ", "hi"}, {U"ふ", "fu hu"}, {U"へ", "he"}, {U"ほ", "ho"},
    {U"ば", "ba"}, {U"び", "bi"}, {U"ぶ", "bu"}, {U"べ", "be"}, {U"ぼ", "bo"},
    {U"ぱ", "pa"}, {U"ぴ", "pi"}, {U"ぷ", "pu"}, {U"ぺ", "pe"}, {U"ぽ", "po"},
    {U"ま", "ma"}, {U"み", "mi"}, {U"む", "mu"}, {U"め", "me"}, {U"も", "mo"},
    {U"や", "ya"}, {U"ゆ", "yu"}, {U"よ", "yo"}, {U"ゃ", "xya lya"}, {U"ゅ", "xyu lyu"}, {U"ょ", "xyo lyo"},
    {U"ら", "ra"}, {U"り", "ri"}, {U"る", "ru"}, {U"れ", "re"}, {U"ろ", "ro"},
    {U"わ", "wa"}, {U"ゐ", "wyi"}, {U"ゑ", "wye"}, {U"を", "wo"}, {U"ん", "nn xn n'"},
    {U"ゎ", "xwa lwa"}, {U"ゔ", "vu"}, {U"ゕ", "xka lka"}, {U"ゖ", "xke lke"},
    {U"、", ","}, {U"。", "."}, {U"「", "["}, {U"」", "]"}, {U"・", "/"}, {U"ー", "-"},
    {U"いぇ", "ye"},
    {U"うぁ", "wha"}, {U"うぃ", "wi whi"}, {U"うぇ", "we whe"}, {U"うぉ", "who"},
    {U"ゔぁ", "va"}, {U"ゔぃ", "vi vyi"}, {U"ゔぇ", "ve vye"}, {U"ゔぉ", "vo"}, {U"ゔゃ", "vya"}, {U"ゔゅ", "vyu"}, {U"ゔょ", "vyo"},
    {U"きゃ", "kya"}, {U"きぃ", "kyi"}, {U"きゅ", "kyu"}, {U"きぇ", "kye"}, {U"きょ", "kyo"},
    {U"くぁ", "qa kwa qwa"}, {U"くぃ", "qi qwi qyi"}, {U"くぅ", "qwu"}, {U"くぇ", "qe qwe qye"},
    {U"くぉ", "qo qwo"}, {U"くゃ", "qya"}, {U"くゅ", "qyu"}, {U"くょ", "qyo"},
    {U"ぎゃ", "gya"}, {U"ぎぃ", "gyi"}, {U"ぎゅ", "gyu"}, {U"ぎぇ", "gye"}, {U"ぎょ", "gyo"},
    {U"ぐぁ", "gwa"}, {U"ぐぃ", "gwi"}, {U"ぐぅ", "gwu"}, {U"ぐぇ", "gwe"}, {U"ぐぉ", "gwo"},
    {U"しゃ", "sha sya"}, {U"しぃ", "syi"}, {U"しゅ", "shu syu"}, {U"しぇ", "she sye"}, {U"しょ", "sho syo"},
    {U"すぁ", "swa"}, {U"すぃ", "swi"}, {U"すぅ", "swu"}, {U"すぇ", "swe"}, {U"すぉ", "swo"},
    {U"じゃ", "ja zya jya"}, {U"じぃ", "zyi jyi"}, {U"じゅ", "ju zyu jyu"}, {U"じぇ", "je zye jye"}, {U"じょ", "jo zyo jyo"},
    {U"ちゃ", "cha tya cya"}, {U"ちぃ", "tyi cyi"}, {U"ちゅ", "chu tyu cyu"}, {U"ちぇ", "che tye cye"}, {U"ちょ", "cho tyo cyo"},
    {U"つぁ", "tsa"}, {U"つぃ", "tsi"}, {U"つぇ", "tse"}, {U"つぉ", "tso"},
    {U"てゃ", "tha"}, {U"てぃ", "thi"}, {U"てゅ", "thu"}, {U"てぇ", "the"}, {U"てょ", "tho"},
    {U"とぁ", "twa"}, {U"とぃ", "twi"}, {U"とぅ", "twu"}, {U"とぇ", "twe"}, {U"とぉ", "two"},
    {U"ぢゃ", "dya"}, {U"ぢぃ", "dyi"}, {U"ぢゅ", "dyu"}, {U"ぢぇ", "dye"}, {U"ぢょ", "dyo"},
    {U"でゃ", "dha"}, {U"でぃ", "dhi"}, {U"でゅ", "dhu"}, {U"でぇ", "dhe"}, {U"でょ", "dho"},
    {U"どぁ", "dwa"}, {U"どぃ", "dwi"}, {U"どぅ", "dwu"}, {U"どぇ", "dwe"}, {U"どぉ", "dwo"},
    {U"にゃ", "nya"}, {U"にぃ", "nyi"}, {U"にゅ", "nyu"}, {U"にぇ", "nye"}, {U"にょ", "nyo"},
    {U"ひゃ", "hya"}, {U"ひぃ", "hyi"}, {U"ひゅ", "hyu"}, {U"ひぇ", "hye"}, {U"ひょ", "hyo"},
    {U"ふぁ", "fa fwa"}, {U"ふぃ", "fi fwi fyi"}, {U"ふぅ", "fwu"}, {U"ふぇ", "fe fwe fye"},
    {U"ふぉ", "fo fwo"}, {U"ふゃ", "fya"}, {U"ふゅ", "fyu"}, {U"ふょ", "fyo"},
    {U"びゃ", "bya"}, {U"びぃ", "byi"}, {U"びゅ", "byu"}, {U"びぇ", "bye"}, {U"びょ", "byo"},
    {U"ぴゃ", "pya"}, {U"ぴぃ", "pyi"}, {U"ぴゅ", "pyu"}, {U"ぴぇ", "pye"}, {U"ぴょ", "pyo"},
    {U"みゃ", "mya"}, {U"みぃ", "myi"}, {U"みゅ", "myu"}, {U"みぇ", "mye"}, {U"みょ", "myo"},
    {U"りゃ", "rya"}, {U"りぃ", "ryi"}, {U"りゅ", "ryu"}, {U"りぇ", "rye"}, {U"りょ", "ryo"},
};
// clang-format on

constexpr std::size_t kEntryCount = std::size(kRows);

// Splits a row at its spaces, keeping the order, so spellings[0] stays the preferred one. "shi si
// ci" gives three views and spelling_count 3. The views point into the row's string literal and
// copy no text. A fifth spelling would index past the array, which the compiler refuses because
// the table is built in a constant expression.
constexpr RomajiEntry entry_of(const Row& row) {
  RomajiEntry e{};
  e.kana[0] = row.kana[0];
  // For a single kana this copies the literal's terminating zero, and that zero is what marks an
  // entry as a kana alone everywhere else.
  e.kana[1] = row.kana[1];
  std::string_view rest = row.spellings;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    // On the last spelling `space` is npos, and substr then takes all that remains.
    e.spellings[e.spelling_count++] = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return e;
}

// Sorted by first kana, the pairs of a kana before the kana alone, otherwise
// in the order of the rows (an insertion sort keeps it).
constexpr bool goes_before(const RomajiEntry& a, const RomajiEntry& b) {
  if (a.kana[0] != b.kana[0]) return a.kana[0] < b.kana[0];
  // Two pairs with the same first kana compare false both ways, so neither moves past the other
  // and they keep their row order.
  return a.kana[1] != 0 && b.kana[1] == 0;
}

// Before step i, t[0..i) is already sorted. The row きゃ, for example, comes long after き in kRows:
// it moves back past every entry with a higher first kana, then past き itself, and stops behind が.
// きぃ then stops behind きゃ. Both the index and romaji_entries need this grouping.
constexpr std::array<RomajiEntry, kEntryCount> build_table() {
  std::array<RomajiEntry, kEntryCount> t{};
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    const RomajiEntry e = entry_of(kRows[i]);
    std::size_t j = i;
    for (; j > 0 && goes_before(e, t[j - 1]); --j) t[j] = t[j - 1];
    t[j] = e;
  }
  return t;
}

// Built by the compiler, so lookups need no set-up at run time and don't depend on the order in
// which static objects are initialised.
constexpr std::array<RomajiEntry, kEntryCount> kTable = build_table();

// Catches a row with no spelling, an empty spelling (two spaces in a row make one) and one that is
// too long. The upper limit on the count needs no test here, because entry_of can't compile with
// more.
constexpr bool spellings_fit() {
  for (const RomajiEntry& e : kTable) {
    if (e.spelling_count == 0) return false;
    for (int i = 0; i < e.spelling_count; ++i) {
      if (e.spellings[i].empty() || e.spellings[i].size() > kRomajiMaxSpellingLength) return false;
    }
  }
  return true;
}
static_assert(spellings_fit(), "every entry has 1 to 4 spellings of 1 to 4 keys");

// Every kana and sign of the table lies in U+3000 to U+30FF: the entries of
// each first kana are found there in one step.
constexpr std::uint32_t kIndexedFirst = 0x3000;
constexpr std::size_t kIndexed = 0x100;

// A half-open range of positions in kTable. Both zero means no entries: a filled range has an end
// of at least 1.
struct EntryRange {
  std::uint16_t begin = 0;
  std::uint16_t end = 0;
};

// Works only on the sorted table, where the entries of one first kana stand side by side. Walking
// backwards, the first entry met in a group sets the end and each one after it lowers the begin: a
// group at positions 10 to 14 ends as begin 10, end 15.
constexpr std::array<EntryRange, kIndexed> build_index() {
  std::array<EntryRange, kIndexed> index{};
  for (std::size_t i = kEntryCount; i-- > 0;) {
    // あ (U+3042) lands in slot 0x42. The subtraction is unsigned, so a kana below U+3000 would
    // wrap to a huge index; all_indexed is asserted before this runs for kIndex.
    EntryRange& r = index[kTable[i].kana[0] - kIndexedFirst];
    if (r.end == 0) r.end = static_cast<std::uint16_t>(i + 1);
    r.begin = static_cast<std::uint16_t>(i);
  }
  return index;
}

constexpr bool all_indexed() {
  for (const RomajiEntry& e : kTable) {
    if (e.kana[0] < kIndexedFirst || e.kana[0] >= kIndexedFirst + kIndexed) return false;
  }
  return true;
}
static_assert(all_indexed(), "the index covers every first kana of the table");

constexpr std::array<EntryRange, kIndexed> kIndex = build_index();

}  // namespace

std::span<const RomajiEntry> romaji_entries(std::uint32_t first) noexcept {
  // Callers may pass any value: an ASCII letter, for instance, gives an empty span here and never
  // reaches the index.
  if (first < kIndexedFirst || first >= kIndexedFirst + kIndexed) return {};
  const EntryRange r = kIndex[first - kIndexedFirst];
  // A slot without entries has begin and end 0, which makes an empty span.
  return {kTable.data() + r.begin, kTable.data() + r.end};
}

std::span<const RomajiEntry> romaji_table() noexcept {
  // The entries come in sorted order, not in the order of kRows.
  return kTable;
}

bool romaji_char_typeable(std::uint32_t folded) noexcept {
  if (folded >= 0x20 && folded < 0x7F) return true;
  for (const RomajiEntry& e : romaji_entries(folded)) {
    // A kana found only as the start of pairs wouldn't count; it needs an entry of its own. For き
    // the loop passes its five pairs first and then reaches き alone.
    if (e.kana[1] == 0) return true;
  }
  return false;
}

// Fonts from ordered face lists: the first installed face wins, so the same
// list serves systems with and without the preferred fonts.
#include <windows.h>

#include <cwchar>

#include "widgets/ui.h"

const wchar_t* const ui_faces_english_text[] = {L"Segoe UI", L"Tahoma", L"Meiryo", nullptr};
const wchar_t* const ui_faces_english_ui[] = {L"Segoe UI", L"Tahoma", L"Meiryo UI", nullptr};
const wchar_t* const ui_faces_japanese_text[] = {L"Meiryo", L"Yu Gothic", L"MS Gothic", nullptr};
const wchar_t* const ui_faces_japanese_ui[] = {L"Meiryo UI", L"Yu Gothic UI", L"MS UI Gothic",
                                               nullptr};
const wchar_t* const ui_faces_monospace[] = {L"Consolas", L"Courier New", nullptr};

namespace {

int CALLBACK note_family_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<int*>(found) = 1;
  return 0;  // one family is enough
}

// 1 when `face` is installed, 0 when not, -1 when it cannot be told (no
// screen DC).
int face_installed(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  wanted.lfFaceName[LF_FACESIZE - 1] = L'\0';
  int found = 0;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return -1;
  EnumFontFamiliesExW(screen, &wanted, note_family_found, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found != 0 ? 1 : 0;
}

// What the enumeration said about each face asked for. Start-up makes a dozen
// fonts from three face lists, and each enumeration costs a round of font
// matching; the installed fonts do not change while the program runs (a font
// installed meanwhile is used from the next start). Fonts are made on the
// window thread only, so the cache takes no lock (a lock would allocate on
// first use, and font creation must not fail for lack of memory).
class FaceCache {
 public:
  bool installed(const wchar_t* face) {
    for (int i = 0; i < count_; ++i) {
      if (std::wcscmp(entries_[i].face, face) == 0) return entries_[i].installed;
    }
    const int found = face_installed(face);
    if (found >= 0 && count_ < kEntries && std::wcslen(face) < LF_FACESIZE) {
      wcsncpy(entries_[count_].face, face, LF_FACESIZE - 1);
      entries_[count_].installed = found != 0;
      ++count_;
    }
    return found == 1;
  }

 private:
  static constexpr int kEntries = 32;
  struct Entry {
    wchar_t face[LF_FACESIZE];
    bool installed;
  };
  Entry entries_[kEntries] = {};
  int count_ = 0;
};

FaceCache& face_cache() {
  static FaceCache cache;
  return cache;
}

}  // namespace

const wchar_t* ui_choose_face(const wchar_t* const* faces) noexcept {
  if (faces == nullptr || faces[0] == nullptr) return L"MS UI Gothic";
  const wchar_t* last = faces[0];
  for (int i = 0; faces[i] != nullptr; ++i) {
    if (face_cache().installed(faces[i])) return faces[i];
    last = faces[i];
  }
  return last;
}

HFONT ui_create_font(const wchar_t* const* faces, int height_px, int bold) noexcept {
  return CreateFontW(-ui_scale(height_px), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0,
                     ui_choose_face(faces));
}

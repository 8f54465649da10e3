// The widgets as a screen reader sees them, read through oleacc under Wine:
// name, role, state and value of the text panel, the input box and the
// keyboard view, and the events that announce a change.
#include <windows.h>

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "widgets/keyboard_view.h"
#include "widgets/styled_text.h"
#include "widgets/ui.h"

namespace {

// The events a WinEvent hook saw for one window, out of context: they come
// in through the message loop of this thread.
struct SeenEvents {
  HWND window = nullptr;
  std::vector<DWORD> events;
};
// The hook callback takes no context argument, so a test hands over its record through this
// pointer; while it is null, events are dropped.
SeenEvents* g_seen = nullptr;

// Runs on the thread that set the hook, while that thread fetches messages, so the vector needs no
// lock. Events of other windows, of other objects such as a caret, and of child elements are
// ignored. The window is compared on delivery, not when the event was raised.
void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                       DWORD) {
  if (g_seen != nullptr && window == g_seen->window && object == OBJID_CLIENT &&
      child == CHILDID_SELF)
    g_seen->events.push_back(event);
}

// Empties the queue without waiting. Fetching messages is also what lets the system call on_event,
// so without this no event would be recorded.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Owns one COM reference, released in the destructor; a copy would release it twice, hence no
// copying. After a failed lookup the object stays null and the getters answer with an empty string
// or -1.
struct Accessible {
  IAccessible* object = nullptr;
  explicit Accessible(HWND window) {
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))))
      object = nullptr;
  }
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;
  ~Accessible() {
    if (object != nullptr) object->Release();
  }
  // CHILDID_SELF asks about the object itself, not one of its numbered children.
  static VARIANT self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
  }
  // Takes the getter as a member pointer so that name, value and description share the BSTR
  // handling. The caller owns the returned BSTR and must free it. A failed call and a null string
  // both give an empty result.
  std::wstring text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const {
    BSTR b = nullptr;
    if (object == nullptr || FAILED((object->*get)(self(), &b)) || b == nullptr) return L"";
    std::wstring out(b, SysStringLen(b));
    SysFreeString(b);
    return out;
  }
  std::wstring name() const { return text(&IAccessible::get_accName); }
  std::wstring value() const { return text(&IAccessible::get_accValue); }
  std::wstring description() const { return text(&IAccessible::get_accDescription); }
  // A role may also come back as a string; anything but an integer counts as -1.
  long role() const {
    VARIANT v;
    VariantInit(&v);
    if (object == nullptr || FAILED(object->get_accRole(self(), &v))) return -1;
    return v.vt == VT_I4 ? v.lVal : -1;
  }
  long state() const {
    VARIANT v;
    VariantInit(&v);
    if (object == nullptr || FAILED(object->get_accState(self(), &v))) return -1;
    return v.vt == VT_I4 ? v.lVal : -1;
  }
};

class AccessibleWidgets : public ::testing::Test {
 protected:
  // COM and the window classes must be ready before SetUp creates the widgets; both last for the
  // whole suite.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    styled_text_register_classes(instance);
    keyboard_view_register_class(instance);
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    parent_ = CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 900, 600, nullptr,
                              nullptr, instance, nullptr);
    ASSERT_NE(parent_, nullptr);
    // The window titles given here are what the tests expect back as accessible names.
    panel_ = CreateWindowExW(0, kTextPanelClass, L"Exercise", WS_CHILD | WS_VISIBLE, 10, 10, 700,
                             100, parent_, nullptr, instance, nullptr);
    input_ = CreateWindowExW(0, kInputBoxClass, L"Typing", WS_CHILD | WS_VISIBLE, 10, 120, 700, 80,
                             parent_, nullptr, instance, reinterpret_cast<void*>(1));
    keyboard_ = CreateWindowExW(0, kKeyboardViewClass, L"Keyboard", WS_CHILD | WS_VISIBLE, 10, 210,
                                700, 210, parent_, nullptr, instance, nullptr);
    ASSERT_TRUE(panel_ && input_ && keyboard_);
    font_ = ui_create_font(ui_faces_japanese_text, 16, 0);
    style_ = TextStyle{font_, RGB(0, 0, 0), RGB(255, 255, 255), 0, 0};
  }

  void TearDown() override {
    // Destroying the parent destroys its three children too, so the font goes only after the
    // windows that were given it.
    DestroyWindow(parent_);
    DeleteObject(font_);
  }

  void show(HWND window, const std::wstring& text) {
    // Every character gets style 0, the only entry passed. The extra element keeps the array
    // non-empty for an empty text: "abc" makes four zeros, while the length passed is 3.
    const std::vector<std::uint8_t> styles(text.size() + 1, 0);
    styled_text_set_content(window, text.c_str(), styles.data(), static_cast<int>(text.size()),
                            &style_, 1);
  }

  HWND parent_ = nullptr;
  HWND panel_ = nullptr;
  HWND input_ = nullptr;
  HWND keyboard_ = nullptr;
  HFONT font_ = nullptr;
  TextStyle style_{};
};

TEST_F(AccessibleWidgets, TextPanelReportsItsNameRoleAndText) {
  show(panel_, L"すもももももも");
  const Accessible a(panel_);
  ASSERT_NE(a.object, nullptr);
  EXPECT_EQ(a.name(), L"Exercise");
  EXPECT_EQ(a.role(), ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(a.value(), L"すもももももも");
  EXPECT_TRUE(a.state() & STATE_SYSTEM_READONLY);
  show(panel_, L"the next one");
  EXPECT_EQ(a.value(), L"the next one");  // read again when asked
  HWND found = nullptr;
  // The way back from object to window must work too.
  EXPECT_EQ(WindowFromAccessibleObject(a.object, &found), S_OK);
  EXPECT_EQ(found, panel_);
}

// The context is the last argument of styled_text_set_accessible, here the typed array, which has
// to outlive its use by the input box.
std::wstring typed_only(void* context) {
  return static_cast<const wchar_t*>(context);
}

std::wstring next_key(void*) {
  return L"Next key: A";
}

TEST_F(AccessibleWidgets, InputBoxIsAFocusableTextWithTheValueItsOwnerGives) {
  show(input_, L"abc");
  {
    const Accessible a(input_);
    EXPECT_EQ(a.role(), ROLE_SYSTEM_TEXT);
    EXPECT_EQ(a.value(), L"abc");
    EXPECT_EQ(a.description(), L"");
    EXPECT_TRUE(a.state() & STATE_SYSTEM_FOCUSABLE);
  }
  wchar_t typed[] = L"ab";
  // From here the value comes from the callback, "ab", although the content shown is still "abc".
  styled_text_set_accessible(input_, typed_only, next_key, typed);
  SetFocus(input_);
  const Accessible a(input_);
  EXPECT_EQ(a.value(), L"ab");
  EXPECT_EQ(a.description(), L"Next key: A");
  EXPECT_TRUE(a.state() & STATE_SYSTEM_FOCUSED);
}

TEST_F(AccessibleWidgets, KeyboardViewReadsItsHint) {
  keyboard_view_set_layout(keyboard_, keyboard_layout_get(LayoutUs));
  keyboard_view_show_next_key(keyboard_, 'a');
  const Accessible a(keyboard_);
  EXPECT_EQ(a.name(), L"Keyboard");
  EXPECT_EQ(a.role(), ROLE_SYSTEM_GRAPHIC);
  const std::wstring hint = a.value();
  EXPECT_NE(hint.find(L'A'), std::wstring::npos) << std::string(hint.begin(), hint.end());
  // Zero means no next key, which empties the hint and so the value.
  keyboard_view_show_next_key(keyboard_, 0);
  EXPECT_EQ(a.value(), L"");
}

TEST_F(AccessibleWidgets, ChangesAndFocusAreAnnounced) {
  SeenEvents seen;
  g_seen = &seen;
  // The hook takes a range, so events numbered between these two arrive as well; saw() picks out
  // the one asked for.
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr,
                                       on_event, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // Delivers what is pending, then looks through everything recorded since the last clear, so an
  // expected absence needs a clear first.
  auto saw = [&seen](DWORD event) {
    pump();
    for (DWORD e : seen.events)
      if (e == event) return true;
    return false;
  };
  seen.window = input_;
  show(input_, L"a");
  EXPECT_TRUE(saw(EVENT_OBJECT_VALUECHANGE));
  seen.events.clear();
  show(input_, L"a");  // the same content: nothing to announce
  EXPECT_FALSE(saw(EVENT_OBJECT_VALUECHANGE));
  // Focus is moved away first, because setting it to the window that already has it would raise no
  // event.
  SetFocus(panel_);
  SetFocus(input_);
  EXPECT_TRUE(saw(EVENT_OBJECT_FOCUS));
  seen.window = keyboard_;
  seen.events.clear();
  keyboard_view_show_next_key(keyboard_, 'b');
  EXPECT_TRUE(saw(EVENT_OBJECT_VALUECHANGE));
  // The hook goes before the pointer is reset and the local record ends, so no callback can reach
  // a dead object.
  UnhookWinEvent(hook);
  g_seen = nullptr;
}

}  // namespace

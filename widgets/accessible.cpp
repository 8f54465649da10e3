// The accessible object of a custom widget. Name, role, state and value are
// its own; everything else (location, parent, navigation, hit testing) comes
// from the system's standard object for the window's client area.
#include "widgets/accessible.h"

#include <oleacc.h>

#include <memory>
#include <new>
#include <string>

// Interface ids through __uuidof: the import library of oleacc.dll also
// names IID_IAccessible, as a function, and the linker may pick that one.
namespace {

// Both halves of the test matter: the union's lVal has meaning only while vt is VT_I4. Methods
// that take a child answer E_INVALIDARG for anything else, which fits the child count of 0.
bool is_self(const VARIANT& child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// A BSTR of `text`, or null with E_OUTOFMEMORY.
HRESULT make_bstr(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

class WidgetAccessible final : public IAccessible, public IOleWindow {
 public:
  // Takes over the caller's reference to `standard` without an AddRef; the destructor gives it
  // back. The spec is copied, so the caller's may go away, but the functions it points to must
  // stay callable.
  WidgetAccessible(HWND window, IAccessible* standard, const AccessibleSpec& described)
      : window_(window), standard_(standard), described_(described) {}
  WidgetAccessible(const WidgetAccessible&) = delete;
  WidgetAccessible& operator=(const WidgetAccessible&) = delete;
  ~WidgetAccessible() {
    if (standard_ != nullptr) standard_->Release();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Both bases derive from IUnknown, so that request must go through one fixed base: COM
    // compares IUnknown pointers to decide whether two interfaces belong to the same object. The
    // static_casts also adjust the address, since each base has its own vtable pointer.
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IDispatch)) ||
        IsEqualIID(iid, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
    } else if (IsEqualIID(iid, __uuidof(IOleWindow))) {
      *out = static_cast<IOleWindow*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    // The unique_ptr deletes the object at the end of this statement. The return below reads the
    // local `left`, not the member, because the members no longer exist by then.
    if (left == 0) std::unique_ptr<WidgetAccessible> owned(this);
    return static_cast<ULONG>(left);
  }

  // IOleWindow: how WindowFromAccessibleObject finds the window.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch: clients call the interface directly; no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible: what this widget is.
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (!is_self(child)) return E_INVALIDARG;
    if (!IsWindow(window_)) return E_FAIL;
    try {
      // One extra character makes room for the terminator GetWindowTextW writes. For "Start" the
      // length is 5 and the buffer 6; the call returns 5, and the resize drops the terminator
      // again.
      std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
      text.resize(static_cast<std::size_t>(
          GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
      // An untitled window is reported as having no name: S_FALSE, with *name still null.
      if (text.empty()) return S_FALSE;
      return make_bstr(text, name);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (!is_self(child)) return E_INVALIDARG;
    if (!IsWindow(window_)) return E_FAIL;
    // A widget without a value function has no value property at all. That differs from a function
    // returning an empty text, which gives S_OK and an empty BSTR.
    if (described_.value == nullptr) return DISP_E_MEMBERNOTFOUND;
    try {
      return make_bstr(described_.value(window_), value);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    VariantInit(role);
    if (!is_self(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = described_.role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    VariantInit(state);
    if (!is_self(child)) return E_INVALIDARG;
    long bits = 0;
    // No IsWindow check is needed here: for a destroyed window both calls return FALSE, so a
    // client that still holds the object reads it as invisible and unavailable.
    if (!IsWindowVisible(window_)) bits |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(window_)) bits |= STATE_SYSTEM_UNAVAILABLE;
    // Focus is reported only for widgets whose spec declares them focusable. A visible, enabled,
    // focused one with just that extra bit gives STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE,
    // 0x4 | 0x100000 = 0x100004.
    if (described_.extra_state & STATE_SYSTEM_FOCUSABLE && GetFocus() == window_)
      bits |= STATE_SYSTEM_FOCUSED;
    state->vt = VT_I4;
    state->lVal = bits | described_.extra_state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    if (!is_self(child)) return E_INVALIDARG;
    if (described_.description == nullptr || !IsWindow(window_)) return S_FALSE;
    try {
      const std::wstring description = described_.description(window_);
      // Unlike the value, an empty description counts as none and leaves *text null.
      return description.empty() ? S_FALSE : make_bstr(description, text);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    return is_self(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    return is_self(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    return is_self(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    if (child == nullptr) return E_POINTER;
    *child = nullptr;
    return E_INVALIDARG;  // no children
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    VariantInit(focus);
    // S_FALSE with an empty VARIANT means the focus is not here. Having no children, the widget
    // can name only itself as the focused element.
    if (GetFocus() != window_) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    VariantInit(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (!is_self(child)) return E_INVALIDARG;
    // Taking the focus is the one selection action offered, and only under the same focusable bit
    // that get_accState reports, so state and behaviour agree.
    if ((flags & SELFLAG_TAKEFOCUS) && (described_.extra_state & STATE_SYSTEM_FOCUSABLE)) {
      SetFocus(window_);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  // Where it is and what is around it: the standard object of the window.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    // standard_ is null when CreateStdAccessibleObject failed; the widget then still answers for
    // itself but reports no parent.
    return standard_ != nullptr ? standard_->get_accParent(parent) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
      return E_POINTER;
    if (!is_self(child)) return E_INVALIDARG;
    RECT r{};
    if (!GetClientRect(window_, &r)) return E_FAIL;
    // The RECT is mapped as two points, turning client coordinates into screen ones. A 200 by 50
    // client area at screen (300, 400) becomes 300, 400, 500, 450, which gives back width 200 and
    // height 50.
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    VariantInit(end);
    return standard_ != nullptr ? standard_->accNavigate(direction, start, end) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    if (child == nullptr) return E_POINTER;
    VariantInit(child);
    POINT p{x, y};
    RECT r{};
    // The order counts: ScreenToClient must convert p before PtInRect compares it with the client
    // rectangle. PtInRect leaves out the right and bottom edges, so a client area 100 wide is hit
    // for x from 0 to 99.
    if (!ScreenToClient(window_, &p) || !GetClientRect(window_, &r) || !PtInRect(&r, p))
      return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    return S_OK;
  }

 private:
  // Starts at one for the creator; accessible_get_object drops that reference once the client's
  // answer is made.
  LONG references_ = 1;
  HWND window_;
  IAccessible* standard_;  // owned; may be null
  AccessibleSpec described_;
};

}  // namespace

LRESULT accessible_get_object(HWND window, WPARAM wparam, LPARAM lparam,
                              const AccessibleSpec& described) noexcept {
  // Only the low 32 bits are compared. OBJID_CLIENT is negative, and in a 64-bit process it may
  // arrive sign-extended or zero-extended; the casts accept both.
  if (static_cast<DWORD>(lparam) != static_cast<DWORD>(OBJID_CLIENT))
    return DefWindowProcW(window, WM_GETOBJECT, wparam, lparam);
  IAccessible* standard = nullptr;
  // Failure here is tolerated: the object works without the standard one, and only its parent and
  // navigation then answer S_FALSE.
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&standard))))
    standard = nullptr;
  std::unique_ptr<WidgetAccessible> object;
  try {
    object = std::make_unique<WidgetAccessible>(window, standard, described);
  } catch (const std::bad_alloc&) {
    // If the allocation fails, the constructor never ran and nothing has taken over `standard`, so
    // it is released here.
    if (standard != nullptr) standard->Release();
    return DefWindowProcW(window, WM_GETOBJECT, wparam, lparam);
  }
  // LresultFromObject takes its own reference; ours goes with the release.
  WidgetAccessible* raw = object.release();
  const LRESULT result =
      LresultFromObject(__uuidof(IAccessible), wparam, static_cast<IAccessible*>(raw));
  // Drops the creator's reference. If LresultFromObject failed and kept none, this deletes the
  // object; its error result is still returned.
  raw->Release();
  return result;
}

void accessible_value_changed(HWND window) noexcept {
  // Names the same object that WM_GETOBJECT is answered for, so a listening client is led to
  // WidgetAccessible. Call it after the new value is in place, since the client may read it at
  // once through get_accValue.
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

void accessible_focus_changed(HWND window) noexcept {
  // Call it once the focus has moved: get_accFocus and get_accState ask GetFocus at the time of
  // the query.
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, CHILDID_SELF);
}

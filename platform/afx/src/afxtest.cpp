/*
 * A scripted driver for UI tests over the afx/win32 layer. A Session installs itself as the user
 * driver and as the win32 user hooks. It answers each modal dialog, property sheet, message box,
 * file dialog and popup menu from a queue of expected steps, falling back to per-template
 * responders, and it feeds message loops that would otherwise wait on an empty queue. The free
 * functions act as a person would (typing, clicking, keys, scrolling, drags), refusing windows
 * that are missing, disabled or hidden, and pump messages after each action; other free functions
 * read state back. Refusals and mismatches go to the current session's failure list, or to stderr
 * when no session exists.
 */
#include "afx/afxtest.h"

#include <cctype>
#include <cstdio>

#include "CtrlInternal.h"
#include "afx/StdCtrls.h"

namespace afxtest {
namespace {
// The live session that Refuse and Current use. The constructor sets it, and the destructor clears
// it only if it still points at that session.
Session* g_session = nullptr;

// An empty needle matches any text, so a step scripted with empty text accepts any box, title or
// caption.
bool Contains(const std::string& hay, const std::string& needle) { return needle.empty() || hay.find(needle) != std::string::npos; }

// Through a session the message is recorded in its failure list, so Verify-style checks see it;
// without a session it is only printed.
void Refuse(const std::string& why) {
    if (g_session) g_session->Fail(why);
    else std::fprintf(stderr, "[afxtest] %s\n", why.c_str());
}

// Identifies a control in refusal messages by class and control ID, for example "Edit 1001". A
// class name longer than 63 characters is cut.
std::string Name(HWND h) {
    char buf[128];
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    std::snprintf(buf, sizeof buf, "%s %d", cls, GetDlgCtrlID(h));
    return buf;
}

// A person can reach a window that exists, is visible and enabled, with all its parents.
bool Reachable(HWND h, const char* action) {
    // A null handle and a handle to a destroyed window are refused alike.
    if (!h || !IsWindow(h)) {
        Refuse(std::string(action) + ": no such window");
        return false;
    }
    // Walks h and every window GetParent returns above it. A disabled ancestor blocks only if it
    // has WS_CHILD, so a disabled top-level window reached through GetParent does not make h
    // unreachable.
    for (HWND p = h; p; p = GetParent(p))
        if (!IsWindowEnabled(p) && (p == h || (GetWindowLongPtrA(p, GWL_STYLE) & WS_CHILD))) {
            Refuse(std::string(action) + " refused: " + Name(h) + " is disabled");
            return false;
        }
    if (!IsWindowVisible(h)) {
        Refuse(std::string(action) + " refused: " + Name(h) + " is hidden");
        return false;
    }
    return true;
}

// Returns null when the parent has no child with that ID; the acting functions pass it to
// Reachable, which refuses it.
HWND Ctl(CWnd& parent, int id) { return ::GetDlgItem(parent.m_hWnd, id); }

// A mouse message as the system delivers it: WM_SETCURSOR first, unless a window holds the capture.
void SendMouse(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ::SendSetCursor(h, msg);
    // The set-cursor step runs window code that may destroy h, so the window is checked again
    // before the real message.
    if (IsWindow(h)) ::SendMessageA(h, msg, wParam, lParam);
}

// Bytes go through unsigned char before tolower, because a negative char value would be outside
// tolower's range.
std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Compares class names without regard to case, so "edit" and "Edit" are the same class.
bool IsClass(HWND h, const char* name) {
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    return Lower(cls) == Lower(name);
}
}  // namespace

// Returns null when no session is alive.
Session* Current() { return g_session; }

// Registers globally first, then saves the previous user driver so the destructor can put it back,
// then installs the hooks that route popups, message boxes and empty queues into this session.
Session::Session(bool strict) : m_strict(strict) {
    // Only a warning: the new session takes over, and the earlier one stops receiving hooks.
    if (g_session) std::fprintf(stderr, "[afxtest] a second session replaces the first\n");
    g_session = this;
    m_pPrevDriver = AfxGetUserDriver();
    AfxSetUserDriver(this);
    win32::UserHooks hooks;
    // The owner window and the point are ignored; the choice comes only from the next scripted
    // popup step.
    hooks.popupMenu = [this](HWND, const std::vector<MenuItemInfo>& items, POINT) { return OnPopup(items); };
    // The caption is ignored; only the text and the style reach OnMessageBox.
    hooks.messageBox = [this](HWND, const std::string& text, const std::string&, UINT type) {
        return OnMessageBox(CString(text), type, 0);
    };
    // Runs when a message loop would block. The oldest feed queued by FeedLoop is run; with none
    // queued, the session fails and returns false to report that nothing was fed.
    hooks.emptyQueue = [this]() {
        if (m_feeds.empty()) {
            Fail("a message loop waited on an empty queue");
            return false;
        }
        auto feed = m_feeds.front();
        // The feed is removed before it runs, so a feed that queues more feeds, or re-enters a
        // loop, sees the queue without itself.
        m_feeds.erase(m_feeds.begin());
        feed();
        return true;
    };
    win32::SetUserHooks(hooks);
}

// Undoes the constructor: empty default hooks replace these, the saved driver returns, and the
// global is cleared only if no later session has replaced this one.
Session::~Session() {
    win32::SetUserHooks(win32::UserHooks());
    AfxSetUserDriver(m_pPrevDriver);
    if (g_session == this) g_session = nullptr;
}

// When set, the handler is called in place of printing to stderr; failures are still recorded
// either way.
void Session::SetFailureHandler(std::function<void(const std::string&)> handler) { m_onFailure = std::move(handler); }

// Every failure is kept in m_failures, whatever handler is set.
void Session::Fail(const std::string& message) {
    m_failures.push_back(message);
    if (m_onFailure) m_onFailure(message);
    else std::fprintf(stderr, "[afxtest] %s\n", message.c_str());
}

// Appends a step. Steps are consumed strictly from the front, so expectations must be queued in
// the order the program opens them.
void Session::ExpectDialog(UINT nIDTemplate, std::function<void(CDialog&)> act) {
    Step s;
    s.kind = Kind::Dialog;
    s.id = nIDTemplate;
    s.dialog = std::move(act);
    m_script.push_back(std::move(s));
}

// Matches through IsKindOf, so a dialog of a derived class also matches. In OnModal a class takes
// precedence over any template ID.
void Session::ExpectDialog(CRuntimeClass* pClass, std::function<void(CDialog&)> act) {
    Step s;
    s.kind = Kind::Dialog;
    s.cls = pClass;
    s.dialog = std::move(act);
    m_script.push_back(std::move(s));
}

// Responders are never consumed: every unscripted dialog with this template runs the action, and
// the first registered responder for a template wins.
void Session::OnDialog(UINT nIDTemplate, std::function<void(CDialog&)> act) { m_responders.emplace_back(nIDTemplate, std::move(act)); }

// Puts the step at the front so the dialog that the action opens is matched before anything
// already queued. After the action, the step's serial shows whether the step was consumed.
bool Session::OpenDialog(UINT nIDTemplate, std::function<void(CDialog&)> act, const std::function<bool()>& action) {
    Step s;
    s.kind = Kind::Dialog;
    s.id = nIDTemplate;
    s.dialog = std::move(act);
    // The counter increases on every call, so each step from OpenDialog has its own serial even
    // when calls nest inside other actions.
    static unsigned serial = 0;
    s.serial = ++serial;
    const unsigned mine = s.serial;
    m_script.push_front(std::move(s));
    const bool acted = action();
    for (auto it = m_script.begin(); it != m_script.end(); ++it)
        if (it->serial == mine) {
            // Still waiting: the dialog never opened.
            m_script.erase(it);
            // Fails only when the action reported success. Example: the action returns true but
            // template 100 never opens, so the result is the failure "dialog 100 did not open" and
            // a return of false.
            if (acted) Fail("dialog " + std::to_string(nIDTemplate) + " did not open");
            return false;
        }
    return acted;
}

// The caption is a substring to find in the sheet's title, not an exact title.
void Session::ExpectSheet(const std::string& caption, std::function<void(CPropertySheet&)> act) {
    Step s;
    s.kind = Kind::Sheet;
    s.text = caption;
    s.sheet = std::move(act);
    m_script.push_back(std::move(s));
}

// The answer must be a button the box has; otherwise OnMessageBox fails and uses the cautious
// fallback.
void Session::ExpectMessageBox(const std::string& text, int answer) {
    Step s;
    s.kind = Kind::Box;
    s.text = text;
    s.answer = answer;
    m_script.push_back(std::move(s));
}

// The keys are tried in order, and the first one the box answers to decides the result, as a
// person pressing keys until it closes.
void Session::ExpectMessageBoxKeys(const std::string& text, std::vector<UINT> keys) {
    Step s;
    s.kind = Kind::Box;
    s.text = text;
    s.keys = std::move(keys);
    m_script.push_back(std::move(s));
}

// An empty path makes the dialog return IDCANCEL, as if it was cancelled.
void Session::ExpectFileDialog(const std::string& title, const std::string& path) {
    Step s;
    s.kind = Kind::File;
    s.text = title;
    s.path = path;
    m_script.push_back(std::move(s));
}

// The chooser receives the whole item tree and returns a command ID; 0 means nothing was chosen.
void Session::ExpectPopup(std::function<UINT(const std::vector<MenuItemInfo>&)> chooser) {
    Step s;
    s.kind = Kind::Popup;
    s.popup = std::move(chooser);
    m_script.push_back(std::move(s));
}

namespace {
// Depth first: each item is tested before its submenu. The pointer returned points into the items
// vector and stays valid only while that vector lives.
const MenuItemInfo* FindItem(const std::vector<MenuItemInfo>& items, const std::function<bool(const MenuItemInfo&)>& pred) {
    for (const auto& it : items) {
        if (pred(it)) return &it;
        if (const MenuItemInfo* sub = FindItem(it.sub, pred)) return sub;
    }
    return nullptr;
}
}  // namespace

// Separators are skipped when searching by ID. A grayed or disabled match is refused with 0, as a
// person cannot pick it.
void Session::ExpectPopup(UINT nID) {
    ExpectPopup([this, nID](const std::vector<MenuItemInfo>& items) -> UINT {
        const MenuItemInfo* it = FindItem(items, [nID](const MenuItemInfo& m) { return m.id == nID && !(m.flags & MF_SEPARATOR); });
        if (!it) {
            Fail("popup menu has no command " + std::to_string(nID));
            return 0;
        }
        if (it->flags & (MF_GRAYED | MF_DISABLED)) {
            Fail("popup command " + std::to_string(nID) + " is disabled");
            return 0;
        }
        return nID;
    });
}

// The text must equal the item's text exactly. Submenu headers are skipped because they open a
// submenu rather than returning a command.
void Session::ExpectPopupText(const std::string& text) {
    ExpectPopup([this, text](const std::vector<MenuItemInfo>& items) -> UINT {
        const MenuItemInfo* it = FindItem(items, [&](const MenuItemInfo& m) { return m.text == text && !(m.flags & MF_POPUP); });
        if (!it) {
            Fail("popup menu has no item \"" + text + "\"");
            return 0;
        }
        return it->id;
    });
}

// Feeds run first in, first out, one per empty-queue wait.
void Session::FeedLoop(std::function<void()> feed) { m_feeds.push_back(std::move(feed)); }

std::string Session::Describe(const Step& s) const {
    switch (s.kind) {
        case Kind::Dialog:
            // A step with a class is described by its class name; otherwise it is described by its
            // template ID.
            return s.cls ? std::string("dialog of class ") + s.cls->m_lpszClassName : "dialog " + std::to_string(s.id);
        case Kind::Sheet: return "sheet \"" + s.text + "\"";
        case Kind::Box: return "message box \"" + s.text + "\"";
        case Kind::File: return "file dialog \"" + s.text + "\"";
        case Kind::Popup: return "popup menu";
    }
    return "?";
}

// Only the front step can be taken. On a kind mismatch the script stays intact and false is
// returned, and only in strict mode is this reported, for example "unscripted popup menu (expected
// message box "Save?")".
bool Session::TakeNext(Kind kind, Step& out, const std::string& what) {
    if (m_script.empty() || m_script.front().kind != kind) {
        if (m_strict)
            Fail("unscripted " + what + (m_script.empty() ? std::string(" (nothing expected)") : " (expected " + Describe(m_script.front()) + ")"));
        return false;
    }
    out = std::move(m_script.front());
    m_script.pop_front();
    return true;
}

// Reports each leftover step, then clears the script, so a second call with no new steps returns
// true.
bool Session::Verify() {
    bool ok = m_script.empty();
    for (const Step& s : m_script) Fail("expected but never shown: " + Describe(s));
    m_script.clear();
    return ok;
}

namespace {
// What a box answers when the script's answer is refused or missing: the most cautious answer it has,
// what its Escape gives (Cancel, or OK for a lone OK), else No, else its default button's.
int BoxFallback(UINT nType) {
    // Example: a Yes/No box has no Escape answer, so it gets IDNO; a box with a Cancel button gets
    // its Escape answer.
    if (const int escape = MessageBoxKeyAnswer(nType, VK_ESCAPE)) return escape;
    return MessageBoxCanAnswer(nType, IDNO) ? IDNO : MessageBoxDefaultAnswer(nType);
}
}  // namespace

int Session::OnMessageBox(const CString& text, UINT nType, UINT) {
    Step s;
    std::string what = "message box \"" + text.str() + "\"";
    // A box step whose text is not found fails in either mode and stays in the script, and the box
    // gets its default button.
    if (!m_script.empty() && m_script.front().kind == Kind::Box && !Contains(text.str(), m_script.front().text)) {
        Fail(what + " does not match " + Describe(m_script.front()));
        return MessageBoxDefaultAnswer(nType);
    }
    // For an unscripted box, strict mode gives the cautious answer and loose mode gives the
    // default button, as if Enter were pressed.
    if (!TakeNext(Kind::Box, s, what)) return m_strict ? BoxFallback(nType) : MessageBoxDefaultAnswer(nType);
    // A key script takes precedence over a scripted answer.
    if (!s.keys.empty()) {
        for (UINT vk : s.keys)
            if (int answer = MessageBoxKeyAnswer(nType, vk)) return answer;
        Fail(what + ": no key of the script answers it, it stays open");
        return BoxFallback(nType);
    }
    if (!MessageBoxCanAnswer(nType, s.answer)) {
        Fail(what + " refused the answer " + std::to_string(s.answer) + ": it has no button for it");
        return BoxFallback(nType);
    }
    return s.answer;
}

// A front file step with a title that is not found fails and stays queued; the dialog is
// cancelled. rPathName is written only when IDOK is returned.
int Session::OnFileDialog(CFileDialog& dlg, CString& rPathName) {
    Step s;
    std::string what = "file dialog \"" + dlg.GetTitle().str() + "\"";
    if (!m_script.empty() && m_script.front().kind == Kind::File && !Contains(dlg.GetTitle().str(), m_script.front().text)) {
        Fail(what + " does not match " + Describe(m_script.front()));
        return IDCANCEL;
    }
    if (!TakeNext(Kind::File, s, what)) return IDCANCEL;
    if (s.path.empty()) return IDCANCEL;
    rPathName = CString(s.path);
    return IDOK;
}

// A popup step with no chooser, or no popup step at all, returns 0, meaning no command.
UINT Session::OnPopup(const std::vector<MenuItemInfo>& items) {
    Step s;
    if (!TakeNext(Kind::Popup, s, "popup menu")) return 0;
    return s.popup ? s.popup(items) : 0;
}

// Returns TRUE when a script step or a responder handled the window and FALSE when nothing did.
// Sheets are checked before dialogs because of the dynamic casts.
BOOL Session::OnModal(CWnd& wnd) {
    if (CPropertySheet* sheet = dynamic_cast<CPropertySheet*>(&wnd)) {
        Step s;
        std::string what = "sheet \"" + sheet->GetTitle().str() + "\"";
        if (!m_script.empty() && m_script.front().kind == Kind::Sheet && !Contains(sheet->GetTitle().str(), m_script.front().text)) {
            Fail(what + " does not match " + Describe(m_script.front()));
            return FALSE;
        }
        if (!TakeNext(Kind::Sheet, s, what)) return FALSE;
        if (s.sheet) s.sheet(*sheet);
        // Pumps after the action so that closes it posted take effect before the ended check.
        Pump();
        if (!sheet->IsEnded() && m_strict) Fail(what + " was left open");
        return TRUE;
    }
    CDialog* dlg = dynamic_cast<CDialog*>(&wnd);
    if (!dlg) return FALSE;
    std::string what = "dialog " + std::to_string(dlg->GetTemplateID()) + " " + dlg->GetRuntimeClass()->m_lpszClassName;
    Step s;
    // A scripted class takes precedence over the template ID of the same step.
    bool matches = !m_script.empty() && m_script.front().kind == Kind::Dialog &&
                   (m_script.front().cls ? dlg->IsKindOf(m_script.front().cls) : m_script.front().id == dlg->GetTemplateID());
    if (matches) {
        s = std::move(m_script.front());
        m_script.pop_front();
    } else {
        // Responders are consulted only when the front step does not match, so a scripted step
        // always wins. The responder's function is copied, so it stays registered.
        bool responded = false;
        for (auto& r : m_responders)
            if (r.first == dlg->GetTemplateID()) {
                s.dialog = r.second;
                responded = true;
                break;
            }
        if (!responded) {
            if (m_strict)
                Fail("unscripted " + what + (m_script.empty() ? std::string(" (nothing expected)") : " (expected " + Describe(m_script.front()) + ")"));
            return FALSE;
        }
    }
    if (s.dialog) s.dialog(*dlg);
    Pump();
    // A dialog still open after the action and the pump is reported only in strict mode; TRUE is
    // returned either way.
    if (!dlg->IsEnded() && m_strict) Fail(what + " was left open");
    return TRUE;
}

// ---- acting ----------------------------------------------------------------------------------------

int Pump() { return win32::PumpMessages(); }

// Replaces the whole content of an edit control: select all, then replace the selection, so
// earlier text never remains.
bool Type(CWnd* ctrl, const std::string& gbk) {
    HWND h = ctrl ? ctrl->m_hWnd : nullptr;
    if (!Reachable(h, "Type")) return false;
    if (IsClass(h, "Edit")) {
        // A read-only edit is refused, as a person cannot type into it.
        if (GetWindowLongPtrA(h, GWL_STYLE) & ES_READONLY) {
            Refuse("Type refused: " + Name(h) + " is read-only");
            return false;
        }
        // Focus comes first, so the control's focus handling runs before the text arrives, as it
        // would for a person.
        if (GetFocus() != h) ::SetFocus(h);
        ::SendMessageA(h, EM_SETSEL, 0, -1);
        ::SendMessageA(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(gbk.c_str()));
    } else if (IsClass(h, "ComboBox") && (GetWindowLongPtrA(h, GWL_STYLE) & 3) != CBS_DROPDOWNLIST) {
        if (GetFocus() != h) ::SetFocus(h);
        ::SendMessageA(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(gbk.c_str()));
    } else {
        Refuse("Type refused: " + Name(h) + " takes no text");
        return false;
    }
    Pump();
    return true;
}

// An unknown ID gives a null handle, which Reachable refuses.
bool Type(CWnd& parent, int id, const std::string& gbk) { return Type(CWnd::FromHandle(Ctl(parent, id)), gbk); }

// Sends each byte as its own WM_CHAR, whatever the class, so the control's character handling
// runs; for example "ab" arrives as 'a' and then 'b'. No read-only check is made.
bool TypeChars(CWnd* ctrl, const std::string& gbk) {
    HWND h = ctrl ? ctrl->m_hWnd : nullptr;
    if (!Reachable(h, "TypeChars")) return false;
    if (GetFocus() != h) ::SetFocus(h);
    for (unsigned char c : gbk) ::SendMessageA(h, WM_CHAR, c, 1);
    Pump();
    return true;
}

// Buttons get BM_CLICK. Any other window gets a press and a release at the centre of its client
// area after the cursor moves there; a 100x20 client is pressed at (50,10).
bool Click(CWnd* ctrl) {
    HWND h = ctrl ? ctrl->m_hWnd : nullptr;
    if (!Reachable(h, "Click")) return false;
    if (IsClass(h, "Button")) {
        // Group boxes are refused, since clicking one does nothing.
        if ((GetWindowLongPtrA(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) {
            Refuse("Click refused: " + Name(h) + " is a group box");
            return false;
        }
        ::SendMessageA(h, BM_CLICK, 0, 0);
    } else {
        RECT rc;
        ::GetClientRect(h, &rc);
        POINT c{rc.right / 2, rc.bottom / 2}, s = c;
        ::ClientToScreen(h, &s);
        SetCursorPos(s.x, s.y);
        SendMouse(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        // The release is skipped when the press destroyed the window.
        if (IsWindow(h)) SendMouse(h, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    }
    Pump();
    return true;
}

bool Click(CWnd& parent, int id) { return Click(CWnd::FromHandle(Ctl(parent, id))); }

// Clicks up to three times, because a three-state box passes through all its states in three
// clicks. A box that never reaches the wanted state is refused.
bool Check(CWnd& parent, int id, bool on) {
    HWND h = Ctl(parent, id);
    if (!Reachable(h, "Check")) return false;
    for (int i = 0; i < 3; ++i) {
        // Only BST_CHECKED counts as on, so with on false an indeterminate box already passes.
        if ((::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return true;
        if (!Click(CWnd::FromHandle(h))) return false;
    }
    Refuse("Check: " + Name(h) + " does not take the state");
    return false;
}

bool Select(CWnd* ctrl, int index) {
    HWND h = ctrl ? ctrl->m_hWnd : nullptr;
    if (!Reachable(h, "Select")) return false;
    if (!IsClass(h, "ComboBox") && !IsClass(h, "ListBox")) {
        Refuse("Select refused: " + Name(h) + " is not a combo or list box");
        return false;
    }
    bool combo = IsClass(h, "ComboBox");
    int count = static_cast<int>(::SendMessageA(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    // The count is checked first, so an out-of-range index is refused without sending the select
    // message.
    if (index < 0 || index >= count) {
        Refuse("Select: " + Name(h) + " has no item " + std::to_string(index));
        return false;
    }
    // Only combos take the focus first, as a person opens one before choosing.
    if (combo && GetFocus() != h) ::SetFocus(h);
    // The control's select message answers -1 when it cannot select the item.
    if (::SendMessageA(h, AFXM_USER_SELECT, static_cast<WPARAM>(index), 0) == -1) {
        Refuse("Select: " + Name(h) + " has no item " + std::to_string(index));
        return false;
    }
    Pump();
    return true;
}

bool Select(CWnd& parent, int id, int index) { return Select(CWnd::FromHandle(Ctl(parent, id)), index); }

bool Select(CWnd& parent, int id, const std::string& text) {
    HWND h = Ctl(parent, id);
    UINT msg = IsClass(h, "ComboBox") ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
    // A wParam of -1 makes the exact-match search start at the top and cover the whole list.
    int i = static_cast<int>(::SendMessageA(h, msg, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
    // A missing control skips this refusal; Select then refuses the null handle through Reachable.
    if (h && i < 0) {
        Refuse("Select: " + Name(h) + " has no item \"" + text + "\"");
        return false;
    }
    return Select(CWnd::FromHandle(h), i);
}

bool DoubleClick(CWnd& parent, int id, int index) {
    HWND h = Ctl(parent, id);
    if (!Reachable(h, "DoubleClick")) return false;
    if (IsClass(h, "ListBox")) {
        // Both presses of a double click land on the item: in a multiple-selection list box each toggles
        // it, so it ends as it was before, with a selection change for each.
        if (index >= 0 && !Select(CWnd::FromHandle(h), index)) return false;
        // A second Select only in a multiple-selection list, where the second press toggles the
        // item back.
        if (index >= 0 && (GetWindowLongPtrA(h, GWL_STYLE) & LBS_MULTIPLESEL) && !Select(CWnd::FromHandle(h), index)) return false;
        // The selection change may have closed the window, and that counts as done.
        if (!IsWindow(h)) return true;
        ::SendMessageA(h, AFXM_USER_DBLCLK, static_cast<WPARAM>(index), 0);
    } else {
        // For other windows only the double-click message is sent, at the client centre, without
        // the press and release around it.
        RECT rc;
        ::GetClientRect(h, &rc);
        ::SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.right / 2, rc.bottom / 2));
    }
    Pump();
    return true;
}

// Sends to the focus window, or to the active window when nothing has focus. The key goes first
// through the pre-translate walk from the top-level ancestor, so accelerators and dialog keys
// work; a key handled there sends no key messages.
bool Key(UINT vk) {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) {
        Refuse("Key: no window has the focus");
        return false;
    }
    HWND top = target;
    while (GetParent(top)) top = GetParent(top);
    // With Alt held the key is a system key (a mnemonic, Alt+Down on a combo) and types nothing.
    const bool alt = GetKeyState(VK_MENU) < 0;
    // Alt is read from the simulated key state, so HoldKey or the modifier overload decides
    // between system and plain key messages.
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? WM_SYSKEYUP : WM_KEYUP;
    // An lParam of 1 is a repeat count of one.
    MSG m{target, down, vk, 1, 0, POINT{0, 0}};
    if (!CWnd::WalkPreTranslateTree(top, &m)) {
        ::SendMessageA(target, down, vk, 1);
        // Only these keys produce a character, and letters arrive as the capital character with
        // the key code's value, for example 'A' for 0x41.
        bool printable = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == VK_SPACE || vk == VK_BACK || vk == VK_RETURN;
        if (printable && !alt && IsWindow(target)) ::SendMessageA(target, WM_CHAR, vk == VK_RETURN ? '\r' : vk, 1);
        // Each message may destroy the target, so later messages check that it still exists.
        if (IsWindow(target)) ::SendMessageA(target, up, vk, 1);
    }
    Pump();
    return true;
}

// Sets each modifier to exactly the requested state for one key, then restores each to how it was.
// For example Key(VK_TAB, kShift) releases a held Ctrl during the key and holds it again
// afterwards.
bool Key(UINT vk, unsigned modifiers) {
    const struct { unsigned bit; int vk; } mods[] = {{kShift, VK_SHIFT}, {kCtrl, VK_CONTROL}, {kAlt, VK_MENU}};
    bool was[3];
    for (int i = 0; i < 3; ++i) {
        was[i] = GetKeyState(mods[i].vk) < 0;
        SetKeyDown(mods[i].vk, (modifiers & mods[i].bit) != 0);
    }
    const bool ok = Key(vk);
    for (int i = 0; i < 3; ++i) SetKeyDown(mods[i].vk, was[i]);
    return ok;
}

// Shift+Tab moves backward through the tab order.
bool Tab(bool back) { return Key(VK_TAB, back ? kShift : 0u); }

// Upper-cases the letter because letter key codes are the capital characters.
bool AltKey(char letter) { return Key(static_cast<UINT>(std::toupper(static_cast<unsigned char>(letter))), kAlt); }

// The state stays until it is released here; it affects Key's Alt check and the Ctrl flag MouseOn
// sends.
void HoldKey(UINT vk, bool down) { SetKeyDown(static_cast<int>(vk), down); }

// Refuses unreachable windows, since a person cannot focus a disabled or hidden control.
bool SetFocus(CWnd* wnd) {
    HWND h = wnd ? wnd->m_hWnd : nullptr;
    if (!Reachable(h, "SetFocus")) return false;
    ::SetFocus(h);
    Pump();
    return true;
}

bool SetFocus(CWnd& parent, int id) { return SetFocus(CWnd::FromHandle(Ctl(parent, id))); }

bool Scroll(CWnd* target, UINT nSBCode, int nPos, bool vertical) {
    HWND h = target ? target->m_hWnd : nullptr;
    if (!Reachable(h, "Scroll")) return false;
    // A scroll bar control gets the layer's own scroll message. Other windows get WM_VSCROLL or
    // WM_HSCROLL with a zero lParam, the form that stands for the window's own bars; the position
    // is kept to 16 bits by MAKEWPARAM.
    if (IsClass(h, "ScrollBar")) ::SendMessageA(h, AFXM_USER_SCROLL, MAKEWPARAM(nSBCode, nPos), 0);
    else ::SendMessageA(h, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(nSBCode, nPos), 0);
    Pump();
    return true;
}

// pt is in client coordinates, but the wheel message carries screen coordinates, so it is
// converted and the cursor is moved there too. The delta goes in the high word, 120 per notch
// under the usual wheel convention.
bool Wheel(CWnd* wnd, short delta, CPoint pt) {
    HWND h = wnd ? wnd->m_hWnd : nullptr;
    if (!Reachable(h, "Wheel")) return false;
    POINT s{pt.x, pt.y};
    ::ClientToScreen(h, &s);
    SetCursorPos(s.x, s.y);
    ::SendMessageA(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(s.x, s.y));
    Pump();
    return true;
}

bool Mouse(CWnd* wnd, UINT message, CPoint pt, UINT nFlags) {
    HWND h = wnd ? wnd->m_hWnd : nullptr;
    // A window holding the capture gets the mouse wherever it is.
    if (GetCapture() != h && !Reachable(h, "Mouse")) return false;
    POINT s{pt.x, pt.y};
    ::ClientToScreen(h, &s);
    SetCursorPos(s.x, s.y);
    // pt stays in client coordinates for the message itself.
    SendMouse(h, message, nFlags, MAKELPARAM(pt.x, pt.y));
    Pump();
    return true;
}

// A timer that is not set is refused, so a test cannot fire a timer the program never started.
bool FireTimer(CWnd* wnd, UINT_PTR nIDEvent) {
    HWND h = wnd ? wnd->m_hWnd : nullptr;
    if (!::FireTimer(h, nIDEvent)) {
        Refuse("FireTimer: timer " + std::to_string(nIDEvent) + " is not set");
        return false;
    }
    Pump();
    return true;
}

bool Ok(CWnd& dlg) {
    if (auto* sheet = dynamic_cast<CPropertySheet*>(&dlg)) {
        // A sheet gets the OK command directly, with its OK button's handle, without a
        // reachability check.
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Ctl(dlg, IDOK)));
        Pump();
        return true;
    }
    // A dialog's OK goes through the button, so a missing, disabled or hidden OK button is
    // refused.
    return Click(dlg, IDOK);
}

bool Cancel(CWnd& dlg) {
    // Without a Cancel button, the command is sent directly with no control handle.
    if (Ctl(dlg, IDCANCEL)) return Click(dlg, IDCANCEL);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Pump();
    return true;
}

// Clicking Apply is refused while the sheet's Apply button is disabled.
bool Apply(CPropertySheet& sheet) { return Click(sheet, ID_APPLY_NOW); }

bool ActivatePage(CPropertySheet& sheet, int nPage) {
    // Pumps even when the page change failed, and the result reports that failure.
    bool ok = sheet.SetActivePage(nPage) != FALSE;
    Pump();
    return ok;
}

// ---- observing ------------------------------------------------------------------------------------

std::string Text(CWnd* wnd) { return wnd ? GetWindowTextRaw(wnd->m_hWnd) : std::string(); }
// The observers do no reachability checks; a missing control reads as empty text, state 0 or
// false.
std::string Text(CWnd& parent, int id) { return GetWindowTextRaw(Ctl(parent, id)); }
int CheckState(CWnd& parent, int id) { return static_cast<int>(::SendMessageA(Ctl(parent, id), BM_GETCHECK, 0, 0)); }
bool IsEnabled(CWnd& parent, int id) { return ::IsWindowEnabled(Ctl(parent, id)) != FALSE; }
bool IsVisible(CWnd& parent, int id) { return ::IsWindowVisible(Ctl(parent, id)) != FALSE; }
// 0 when nothing has focus, and also for a focused window whose ID is 0.
int FocusId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
CWnd* Focus() { return CWnd::FromHandle(GetFocus()); }

// Returns the selection's start and end positions; the two are equal when only the caret is
// placed.
std::pair<int, int> Selection(CWnd& parent, int id) {
    DWORD a = 0, b = 0;
    ::SendMessageA(Ctl(parent, id), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
}

// Lists each item's text in order; in a list box, selected items start with "*", for example
// {"one", "*two"}. Combo selection is not marked.
std::vector<std::string> Items(CWnd& parent, int id) {
    std::vector<std::string> r;
    HWND h = Ctl(parent, id);
    bool combo = IsClass(h, "ComboBox");
    int n = static_cast<int>(::SendMessageA(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        int len = static_cast<int>(::SendMessageA(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
        // The buffer holds at least 9 bytes, including room for the terminator, and is then cut to
        // the reported length; a negative length yields an empty string.
        std::string t(static_cast<size_t>(std::max(len, 8)) + 1, '\0');
        ::SendMessageA(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&t[0]));
        t.resize(static_cast<size_t>(std::max(len, 0)));
        if (!combo && ::SendMessageA(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) t = "*" + t;
        r.push_back(t);
    }
    return r;
}

// Returns the layer's log by reference, so later actions append to what the caller sees.
const std::vector<std::string>& Transcript() { return win32::GetUserLog(); }
void ClearTranscript() { win32::ClearUserLog(); }

namespace {
// Records go to the spy most recently constructed.
MessageSpy* g_spy = nullptr;
}

MessageSpy::MessageSpy() {
    g_spy = this;
    // The callback captures nothing and reaches the spy through the global, so records stop being
    // kept once that global is cleared.
    win32::SetMessageSpy([](const win32::SpyRecord& r) {
        if (g_spy) g_spy->m_records.push_back(r);
    });
}

// Removes the spy callback from the layer, then clears the global only if it still points here.
MessageSpy::~MessageSpy() {
    win32::SetMessageSpy(nullptr);
    if (g_spy == this) g_spy = nullptr;
}

// Returns copies of the matching records, in the order they were recorded.
std::vector<win32::SpyRecord> MessageSpy::Of(UINT msg) const {
    std::vector<win32::SpyRecord> r;
    for (const auto& x : m_records)
        if (x.msg == msg) r.push_back(x);
    return r;
}

}  // namespace afxtest

namespace afxtest {
namespace {

// A private message to begin a drag at a client point; the control returns nonzero when a drag
// started.
#define AFXM_USER_BEGINDRAG 0x0FF8

// Integer halves: the rectangle {10,20,30,41} gives (20,30).
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The client point of an item of a tree, or below its last visible item for NULL.
// Whether a client point of the control is inside its client area below the top rows (a list's header):
// where a person can click. Refused (told) when not.
bool InView(HWND h, POINT pt, int top, const std::string& what) {
    RECT client;
    ::GetClientRect(h, &client);
    // Right and bottom are exclusive, and top leaves room for a header: with a 100x50 client and
    // top 20, y=20 is inside and y=50 is not.
    if (pt.x >= 0 && pt.x < client.right && pt.y >= top && pt.y < client.bottom) return true;
    Refuse(what + " is scrolled out of view: a person scrolls to it first");
    return false;
}

// An item is clicked at the centre of its text rectangle. A null item means the empty space 2
// pixels below the last visible item, or (5,2) when there are no visible items.
bool TreePoint(CTreeCtrl* tree, HTREEITEM item, POINT& pt) {
    RECT r;
    if (item) {
        if (!tree->GetItemRect(item, &r, TRUE)) {
            Refuse("the tree item is not visible or not an item of the tree");
            return false;
        }
        pt = Centre(r);
        return InView(tree->m_hWnd, pt, 0, "the tree item \"" + tree->GetItemText(item).str() + "\"");
    }
    HTREEITEM last = nullptr;
    for (HTREEITEM h = tree->GetFirstVisibleItem(); h; h = tree->GetNextVisibleItem(h)) last = h;
    pt = POINT{5, 2};
    if (last && tree->GetItemRect(last, &r, FALSE)) pt.y = r.bottom + 2;
    return InView(tree->m_hWnd, pt, 0, "the empty space below the tree's last item");
}

// A row is clicked at the centre of its label. In report view with a header, points under the
// header band count as out of view.
bool ListPoint(CListCtrl* list, int row, POINT& pt) {
    RECT r;
    if (row >= 0) {
        if (!list->GetItemRect(row, &r, LVIR_LABEL)) {
            Refuse("the list has no row " + std::to_string(row));
            return false;
        }
        pt = Centre(r);
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(list->m_hWnd, GWL_STYLE));
        const int header = (style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER) ? kListHeaderHeight : 0;
        return InView(list->m_hWnd, pt, header, "the list's row " + std::to_string(row));
    }
    int n = list->GetItemCount();
    // Used only when the list is empty or the last row's rectangle cannot be read: the first point
    // below the header.
    pt = POINT{5, kListHeaderHeight + 2};
    if (n > 0 && list->GetItemRect(n - 1, &r, LVIR_BOUNDS)) pt = POINT{5, r.bottom + 2};
    // Below the last row only where the rows leave room: a list whose rows fill it has no empty space.
    return InView(list->m_hWnd, pt, 0, "the empty space below the list's last row");
}

void MoveCursor(HWND h, POINT client) {
    POINT s = client;
    ::ClientToScreen(h, &s);
    SetCursorPos(s.x, s.y);
}

// Sends a press followed by its release, each only while the window still exists. A double-click
// sends only the double-click message. A held Ctrl adds MK_CONTROL, which SelectRows relies on.
bool MouseOn(CWnd* ctrl, UINT msg, POINT pt, const char* what) {
    HWND h = ctrl ? ctrl->m_hWnd : nullptr;
    if (!Reachable(h, what)) return false;
    MoveCursor(h, pt);
    UINT flags = msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    SendMouse(h, msg, flags, MAKELPARAM(pt.x, pt.y));
    if (IsWindow(h) && msg == WM_LBUTTONDOWN) SendMouse(h, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    if (IsWindow(h) && msg == WM_RBUTTONDOWN) SendMouse(h, WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
    return true;
}

// A mouse message at a client point of `over`, to the window holding the capture when one does, else to
// the window under the point. With clientOnly, a window not holding the capture hears the message only
// over its client area: over its own scroll bars the system sends non-client messages, which no window
// here answers.
void MouseAt(HWND over, POINT client, UINT msg, UINT flags, bool clientOnly = false) {
    POINT s = client;
    ::ClientToScreen(over, &s);
    SetCursorPos(s.x, s.y);
    // The window holding the capture takes the message wherever the point is; otherwise the window
    // under the screen point does, which may be a different window from `over`.
    HWND recv = GetCapture() ? GetCapture() : WindowFromPoint(s);
    if (!recv) return;
    POINT c = s;
    ::ScreenToClient(recv, &c);
    // The set-cursor step returns the hit-test result that decides whether a client-only message
    // is sent.
    const int hit = ::SendSetCursor(recv, msg);
    if (IsWindow(recv) && (!clientOnly || GetCapture() || hit == HTCLIENT)) ::SendMessageA(recv, msg, flags, MAKELPARAM(c.x, c.y));
    Pump();
}

// A mouse move to (or the release at) a client point of `over`, through the capture when one is held.
void DragStep(HWND over, POINT client, bool right, bool release) {
    // A move carries the held button's flag, and the release carries none.
    const UINT msg = release ? (right ? WM_RBUTTONUP : WM_LBUTTONUP) : WM_MOUSEMOVE;
    MouseAt(over, client, msg, release ? 0 : (right ? MK_RBUTTON : MK_LBUTTON));
}

// Moves to a client point of `over` and releases there, through the capture when one is held.
void MoveAndRelease(HWND over, POINT client, bool right) {
    // The move comes before the release so the drop target sees the final position.
    DragStep(over, client, right, false);
    DragStep(over, client, right, true);
}

// The control must be reachable and must confirm the drag; otherwise the drag is refused.
bool StartDrag(HWND h, POINT at, bool right, const char* what) {
    if (!Reachable(h, what)) return false;
    MoveCursor(h, at);
    if (!::SendMessageA(h, AFXM_USER_BEGINDRAG, right ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(at.x, at.y))) {
        Refuse(std::string(what) + ": the control does not drag");
        return false;
    }
    Pump();
    return true;
}

}  // namespace

// A null tree returns false without any refusal message.
bool ClickItem(CTreeCtrl* tree, HTREEITEM item) {
    POINT pt;
    return tree && TreePoint(tree, item, pt) && MouseOn(tree, WM_LBUTTONDOWN, pt, "ClickItem");
}
bool RightClick(CTreeCtrl* tree, HTREEITEM item) {
    POINT pt;
    return tree && TreePoint(tree, item, pt) && MouseOn(tree, WM_RBUTTONDOWN, pt, "RightClick");
}
bool DoubleClick(CTreeCtrl* tree, HTREEITEM item) {
    POINT pt;
    return tree && TreePoint(tree, item, pt) && MouseOn(tree, WM_LBUTTONDBLCLK, pt, "DoubleClick");
}
bool ClickRow(CListCtrl* list, int row) {
    POINT pt;
    return list && ListPoint(list, row, pt) && MouseOn(list, WM_LBUTTONDOWN, pt, "ClickRow");
}
bool RightClickRow(CListCtrl* list, int row) {
    POINT pt;
    return list && ListPoint(list, row, pt) && MouseOn(list, WM_RBUTTONDOWN, pt, "RightClickRow");
}
bool DoubleClickRow(CListCtrl* list, int row) {
    POINT pt;
    return list && ListPoint(list, row, pt) && MouseOn(list, WM_LBUTTONDBLCLK, pt, "DoubleClickRow");
}

// Clicks the first row plainly and later rows with Ctrl held, so {2,5,7} selects 2 and then adds 5
// and 7. The sequence stops at the first refused row, and Ctrl is released afterwards even if it
// was held before.
bool SelectRows(CListCtrl* list, const std::vector<int>& rows) {
    bool ok = true;
    for (size_t i = 0; i < rows.size() && ok; ++i) {
        if (i == 1) HoldKey(VK_CONTROL, true);
        ok = ClickRow(list, rows[i]);
    }
    HoldKey(VK_CONTROL, false);
    return ok;
}

// A null source item is rejected, so a drag cannot start from empty space.
bool BeginDrag(CTreeCtrl* tree, HTREEITEM from, bool rightButton) {
    POINT a;
    return tree && from && TreePoint(tree, from, a) && StartDrag(tree->m_hWnd, a, rightButton, "DragTree");
}
bool BeginDrag(CListCtrl* list, int from, bool rightButton) {
    POINT a;
    return list && from >= 0 && ListPoint(list, from, a) && StartDrag(list->m_hWnd, a, rightButton, "DragList");
}
// A null item drags over the empty space below the last item.
bool DragOver(CTreeCtrl* tree, HTREEITEM over, bool rightButton) {
    POINT b;
    if (!tree || !TreePoint(tree, over, b)) return false;
    DragStep(tree->m_hWnd, b, rightButton, false);
    return true;
}
bool DragOver(CListCtrl* list, int over, bool rightButton) {
    POINT b;
    if (!list || !ListPoint(list, over, b)) return false;
    DragStep(list->m_hWnd, b, rightButton, false);
    return true;
}
bool Drop(CTreeCtrl* tree, HTREEITEM at, bool rightButton) {
    POINT b;
    if (!tree || !TreePoint(tree, at, b)) return false;
    MoveAndRelease(tree->m_hWnd, b, rightButton);
    return true;
}
bool Drop(CListCtrl* list, int at, bool rightButton) {
    POINT b;
    if (!list || !ListPoint(list, at, b)) return false;
    MoveAndRelease(list->m_hWnd, b, rightButton);
    return true;
}
// With the client-only flag, hovering over a window's scroll bars sends nothing.
bool Hover(CWnd* over, CPoint ptClient) {
    if (!over || !IsWindow(over->m_hWnd)) return false;
    MouseAt(over->m_hWnd, POINT{ptClient.x, ptClient.y}, WM_MOUSEMOVE, 0, true);
    return true;
}
void DragOver(CWnd* over, CPoint ptClient, bool rightButton) {
    if (over && IsWindow(over->m_hWnd)) DragStep(over->m_hWnd, ptClient, rightButton, false);
}
void Drop(CWnd* over, CPoint ptClient, bool rightButton) {
    if (over && IsWindow(over->m_hWnd)) MoveAndRelease(over->m_hWnd, ptClient, rightButton);
}

bool DragTree(CTreeCtrl* tree, HTREEITEM from, HTREEITEM to, bool rightButton) {
    POINT b;
    // The target is checked before the drag starts, so an unreachable target never leaves a drag
    // begun.
    if (!tree || !from || !TreePoint(tree, to, b)) return false;
    return BeginDrag(tree, from, rightButton) && Drop(tree, to, rightButton);
}

bool DragList(CListCtrl* list, int from, int to, bool rightButton) {
    POINT b;
    // As in DragTree, the target row is checked before the drag begins.
    if (!list || from < 0 || !ListPoint(list, to, b)) return false;
    return BeginDrag(list, from, rightButton) && Drop(list, to, rightButton);
}

bool SetDate(CWnd* ctrl, const SYSTEMTIME* st) {
    HWND h = ctrl ? ctrl->m_hWnd : nullptr;
    if (!Reachable(h, "SetDate")) return false;
    // The picker returns zero for a date it does not take.
    if (!::SendMessageA(h, AFXM_USER_SETTIME, 0, reinterpret_cast<LPARAM>(st))) {
        Refuse("SetDate refused: not a date the picker takes");
        return false;
    }
    Pump();
    return true;
}

// Types into the label editor and then sends Enter to commit or Escape to cancel. Key reaches the
// editor because Type has given it the focus.
bool EditTreeLabel(CTreeCtrl* tree, HTREEITEM item, const std::string& gbk, bool cancel) {
    if (!tree || !Reachable(tree->m_hWnd, "EditTreeLabel")) return false;
    CEdit* edit = tree->EditLabel(item);
    if (!edit) return false;
    if (!Type(edit, gbk)) return false;
    return Key(cancel ? VK_ESCAPE : VK_RETURN);
}

// A null control dumps as an empty string.
std::string DumpTree(CTreeCtrl* tree) { return tree ? tree->Dump() : std::string(); }
std::string DumpList(CListCtrl* list) { return list ? list->Dump() : std::string(); }

}  // namespace afxtest

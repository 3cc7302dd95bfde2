/*
 * Wraps Win32 window handles in CWnd objects and routes their messages through message maps.
 * CreateEx, SubclassWindow and Attach bind an object to a handle in a permanent map, and the first
 * two replace the window procedure with AfxWndProc while keeping the old one for DefWindowProc.
 * FromHandle returns that object, or else builds a temporary wrapper from a per-class factory that
 * is deleted when the window is destroyed. AfxWndProc pushes each message on a current-message
 * stack and runs WindowProc, then OnWndMsg and Dispatch over the map chain, falling back to
 * DefWindowProc. Command, notify and owner-draw messages are first offered to the child control's
 * object as reflected messages, then to the parent's map.
 */
#include "afx/Wnd.h"
#include "afx/Cursor.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "WndInternal.h"
#include "afx/Dc.h"
#include "afx/Exception.h"
#include "afx/GdiObject.h"
#include "afx/WinApp.h"
#include "afx/Dialog.h"
#include "afx/Screen.h"
#include "afx/StdCtrls.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace afx {
namespace {

// Maps each handle to the object bound by Hook, Attach or SubclassWindow, without owning it. The
// map is allocated once and never destroyed, so lookups still work from destructors that run
// during static destruction.
std::map<HWND, CWnd*>& Perm() {
    static auto* m = new std::map<HWND, CWnd*>();
    return *m;
}
// Owns the wrappers FromHandle builds for handles with no permanent object. Erasing an entry
// deletes the wrapper, which happens when the window is destroyed or when Attach or SubclassWindow
// claims the handle.
std::map<HWND, std::unique_ptr<CWnd>>& Temp() {
    static auto* m = new std::map<HWND, std::unique_ptr<CWnd>>();
    return *m;
}
// Keyed by lowercased class name; FromHandle calls the factory to build a wrapper of a suitable
// type for that class.
std::map<std::string, std::function<CWnd*()>>& Factories() {
    static auto* m = new std::map<std::string, std::function<CWnd*()>>();
    return *m;
}
// Set by CreateEx only for the length of its CreateWindowExA call; the first creation notification
// claims it and clears it.
CWnd* g_pWndInit = nullptr;
// Stack of messages AfxWndProc is dispatching; a nested send pushes on top, so GetCurrentMessage
// and Default see the innermost message.
std::vector<MSG> g_current;

}  // namespace

// Registering the same name again replaces the earlier factory; lowercasing lets FromHandle match
// the class name whatever its case.
void RegisterWrapperFactory(const char* className, CWnd* (*make)()) { Factories()[win32LowerName(className)] = make; }

std::string win32LowerName(const std::string& s) {
    std::string r = s;
    // Goes through unsigned char because std::tolower is undefined for negative char values.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace afx

struct AfxWndAccess {
    // The previous procedure is kept so DefWindowProc can chain to it. A class registered by
    // AfxRegisterWndClass already has AfxWndProc, and chaining to it would call this object again,
    // so DefWindowProcA stands in.
    static void Hook(CWnd* p, HWND h) {
        p->m_hWnd = h;
        afx::Perm()[h] = p;
        p->m_pfnSuper = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC));
        if (p->m_pfnSuper == AfxWndProc) p->m_pfnSuper = ::DefWindowProcA;
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
    // Drops the binding but leaves the window procedure as it is; UnsubclassWindow restores the
    // procedure before calling this, since this clears m_pfnSuper.
    static void Detach(CWnd* p) {
        afx::Perm().erase(p->m_hWnd);
        p->m_hWnd = nullptr;
        p->m_pfnSuper = nullptr;
    }
    // Marks a FromHandle wrapper so its destructor leaves the window alive.
    static void SetTemporary(CWnd* p) { p->m_bTemporary = true; }
};

namespace {

// Runs for every created window; only the first one after CreateEx set g_pWndInit is hooked, but
// the screen hears of all of them.
void OnCreateWindow(HWND h) {
    if (CWnd* p = afx::g_pWndInit) {
        afx::g_pWndInit = nullptr;
        AfxWndAccess::Hook(p, h);
    }
    if (CWndScreen* s = AfxGetScreen()) s->OnWindowCreated(h);
}

// Clears m_hWnd on the bound object so it no longer uses a dead handle, and deletes any temporary
// wrapper, so pointers FromHandle returned for this window are invalid afterwards.
void OnDestroyWindow(HWND h) {
    auto it = afx::Perm().find(h);
    if (it != afx::Perm().end()) {
        it->second->m_hWnd = nullptr;
        afx::Perm().erase(it);
    }
    afx::Temp().erase(h);
    if (CWndScreen* s = AfxGetScreen()) s->OnWindowDestroyed(h);
}

struct InstallHooks {
    // Runs during static initialization, so the hooks are in place before any window is created.
    InstallHooks() { win32::SetWindowLifeHooks(OnCreateWindow, OnDestroyWindow); }
} g_installHooks;

}  // namespace

// Handles with no bound object go straight to DefWindowProcA.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* p = CWnd::FromHandlePermanent(hWnd);
    if (!p) return ::DefWindowProcA(hWnd, message, wParam, lParam);
    POINT pt;
    GetCursorPos(&pt);
    // The stored MSG has time 0 and the cursor position at dispatch; Default replays it from here.
    afx::g_current.push_back(MSG{hWnd, message, wParam, lParam, 0, pt});
    LRESULT r = p->WindowProc(message, wParam, lParam);
    afx::g_current.pop_back();
    // The lookup is repeated because the handler may have unsubclassed or detached the object, or
    // the destroy hook may already have removed it; in those cases PostNcDestroy is not called.
    // PostNcDestroy runs last, once the object no longer refers to the window.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == p) {
        AfxWndAccess::Detach(p);
        p->PostNcDestroy();
    }
    return r;
}

CWnd::~CWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        HWND h = m_hWnd;
        // Acts only when this object is the registered one; FromHandle wrappers are never in the
        // permanent map.
        if (afx::Perm().count(h) && afx::Perm()[h] == this) {
            // Destroying the window would call into a half-destroyed object: take the messages back.
            SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : ::DefWindowProcA));
            afx::Perm().erase(h);
            m_hWnd = nullptr;
            // Destroyed after the procedure is restored, so its closing messages go to the
            // previous procedure and not to this object.
            if (!m_bTemporary) ::DestroyWindow(h);
        }
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto it = afx::Perm().find(hWnd);
    return it == afx::Perm().end() ? nullptr : it->second;
}

// Order: permanent object, then an existing temporary wrapper, then a new wrapper. Null or dead
// handles give null.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd || !::IsWindow(hWnd)) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    auto& t = afx::Temp();
    auto it = t.find(hWnd);
    if (it != t.end()) return it->second.get();
    char cls[256];
    ::GetClassNameA(hWnd, cls, sizeof cls);
    auto f = afx::Factories().find(afx::win32LowerName(cls));
    // Classes with no registered factory get a plain CWnd.
    CWnd* p = f != afx::Factories().end() ? f->second() : new CWnd();
    AfxWndAccess::SetTemporary(p);
    // Bound without Hook, so the wrapper's message map never sees this window's messages;
    // AfxWndProc looks only in the permanent map.
    p->m_hWnd = hWnd;
    t[hWnd].reset(p);
    return p;
}

// The class name is built from the four values, so equal arguments reuse one class: style 3 with
// cursor handle 0x10003 and no brush or icon gives "Afx:3:10003:0:0". The static map owns the
// strings, so the returned pointer stays valid for the life of the program.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::map<std::string, std::unique_ptr<std::string>> names;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Afx:%x:%lx:%lx:%lx", nClassStyle, (unsigned long)(uintptr_t)hCursor,
                  (unsigned long)(uintptr_t)hbrBackground, (unsigned long)(uintptr_t)hIcon);
    auto& slot = names[buf];
    // Registered only on first use of a name.
    if (!slot) {
        slot = std::make_unique<std::string>(buf);
        WNDCLASS wc{};
        wc.style = nClassStyle;
        // Windows of this class get AfxWndProc at creation, which Hook notices and replaces with
        // DefWindowProcA as the previous procedure.
        wc.lpfnWndProc = AfxWndProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = slot->c_str();
        RegisterClassA(&wc);
    }
    return slot->c_str();
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
    // Always adds WS_CHILD and uses no extended style.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // An object that already has a window can't create another.
    if (m_hWnd) return FALSE;
    // No class name means a registered class with an arrow cursor and no brush or icon.
    if (!lpszClassName) lpszClassName = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    // The creation hook reads this during CreateWindowExA and binds the new handle to this object;
    // it is cleared afterwards whether or not the hook used it.
    afx::g_pWndInit = this;
    HWND h = CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), nullptr, lpParam);
    afx::g_pWndInit = nullptr;
    if (!h) {
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    BOOL r = ::DestroyWindow(h);
    // WM_NCDESTROY normally unbinds the object through AfxWndProc; if m_hWnd still holds h, the
    // binding is dropped here, so the object ends unbound whatever ::DestroyWindow returned.
    if (m_hWnd == h) {
        afx::Perm().erase(h);
        m_hWnd = nullptr;
    }
    return r;
}

// Binds without changing the window procedure, so this object's map sees messages only if the
// procedure is already AfxWndProc. Erasing the temporary entry deletes any wrapper FromHandle made
// for this handle.
BOOL CWnd::Attach(HWND hWnd) {
    if (m_hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd)) return FALSE;
    afx::Temp().erase(hWnd);
    m_hWnd = hWnd;
    afx::Perm()[hWnd] = this;
    return TRUE;
}

// Returns the handle; the window stays alive and keeps its procedure.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) afx::Perm().erase(h);
    m_hWnd = nullptr;
    return h;
}

// Same checks as Attach, but Hook also swaps in AfxWndProc so this object's map receives the
// window's messages.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd)) return FALSE;
    afx::Temp().erase(hWnd);
    AfxWndAccess::Hook(this, hWnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    // A missing child gives a null handle, which fails the IsWindow check in SubclassWindow.
    return pParent ? SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    // Restored before Detach because Detach clears m_pfnSuper.
    if (m_pfnSuper) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    AfxWndAccess::Detach(this);
    return h;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // With no window the message goes straight to this object's map; DefWindowProc then returns 0
    // for anything unhandled.
    if (!m_hWnd) return WindowProc(message, wParam, lParam);
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd) {
        // With no window the message is handled at once instead of queued, and TRUE is reported.
        WindowProc(message, wParam, lParam);
        return TRUE;
    }
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    // r stays 0 unless a handler writes it.
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd) return 0;
    // Chains to the procedure that was in place before Hook.
    if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const MSG* m = GetCurrentMessage();
    // Replays the message now being dispatched with its original parameters; outside any dispatch
    // it returns 0. The stack is shared by all windows, so the innermost message is used.
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

const MSG* CWnd::GetCurrentMessage() { return afx::g_current.empty() ? nullptr : &afx::g_current.back(); }

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    // Holds only the terminator and has no base map, so it ends every map chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

namespace {
// Searches the map chain for an entry; TRUE when a handler took the message.
BOOL Dispatch(CWnd* self, const AFX_MSGMAP* map, UINT message, UINT code, UINT id, bool matchId, WPARAM wParam,
              LPARAM lParam, LRESULT* pResult) {
    // Walks from the derived map to its bases; the first handler that returns nonzero wins, so an
    // entry can decline and let later or base entries try.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        // An entry with nMessage 0 ends each table.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage; ++e) {
            if (e->nMessage != message) continue;
            // Command and notify entries, direct or reflected, must also match the code, and the
            // id range when matchId is set: an entry for ids 100 to 105 takes 103 but not 106.
            if (message == WM_COMMAND || message == WM_NOTIFY || message == WM_REFLECT_BASE + WM_COMMAND ||
                message == WM_REFLECT_BASE + WM_NOTIFY) {
                if (e->nCode != code) continue;
                if (matchId && (id < e->nID || id > e->nLastID)) continue;
            }
            if (e->pfn(self, wParam, lParam, pResult)) return TRUE;
        }
    }
    return FALSE;
}
}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        // A handled WM_COMMAND reports result 0.
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        // A WM_NOTIFY without an NMHDR is left unhandled, since OnNotify reads through the
        // pointer.
        if (!h) return FALSE;
        LRESULT r = 0;
        if (!OnNotify(wParam, lParam, &r)) return FALSE;
        *pResult = r;
        return TRUE;
    }
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
        // Owner-drawn controls draw themselves when their object wants to (DrawItem / MeasureItem).
        HWND hCtl = nullptr;
        if (message == WM_DRAWITEM && lParam) hCtl = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        if (message == WM_MEASUREITEM && lParam)
            hCtl = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
        // Only a bound control object can take the reflected message; a window never reflects to
        // itself.
        CWnd* c = FromHandlePermanent(hCtl);
        if (c == this) c = nullptr;
        if (c && c->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
        if (Dispatch(this, GetMessageMap(), message, 0, 0, false, wParam, lParam, pResult)) return TRUE;
        // Neither the control's map nor the parent's took it: an owner-drawn combo's own object draws
        // and measures its items, which is what a class overriding DrawItem / MeasureItem relies on.
        if (auto* combo = dynamic_cast<CComboBox*>(c)) {
            if (message == WM_DRAWITEM) combo->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            else combo->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            *pResult = TRUE;
            return TRUE;
        }
        return FALSE;
    }
    // All other messages match on the message number alone.
    return Dispatch(this, GetMessageMap(), message, 0, 0, false, wParam, lParam, pResult);
}

// The reflected number is WM_REFLECT_BASE plus the message. The code comes from HIWORD(wParam) for
// WM_COMMAND, from the NMHDR for WM_NOTIFY, and is 0 otherwise; the id is not matched since this
// object is the control. pResult may be null, as from OnCommand.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    UINT code = 0;
    if (message == WM_COMMAND) code = HIWORD(wParam);
    else if (message == WM_NOTIFY) code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (!Dispatch(this, GetMessageMap(), WM_REFLECT_BASE + message, code, 0, false, wParam, lParam, &r)) return FALSE;
    if (pResult) *pResult = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND hCtl = reinterpret_cast<HWND>(lParam);
    // A null lParam means a menu or accelerator command, which skips reflection.
    if (hCtl) {
        CWnd* c = FromHandlePermanent(hCtl);
        if (c && c != this && c->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    // wParam MAKEWPARAM(1001, BN_CLICKED) routes id 1001 with code 0.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    LRESULT r = 0;
    // The code is masked to 16 bits, so an nCode of -1 matches entries with code 0xFFFF. wParam is
    // rebuilt from the id and code, and the handler's result is dropped.
    return Dispatch(this, GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode) & 0xFFFF, nID, true,
                    MAKEWPARAM(nID, nCode), 0, &r);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    // Expects a non-null NMHDR, which OnWndMsg checks; the sending control's object gets the first
    // chance.
    if (CWnd* c = FromHandlePermanent(h->hwndFrom))
        if (c != this && c->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    return Dispatch(this, GetMessageMap(), WM_NOTIFY, h->code, static_cast<UINT>(h->idFrom), true, wParam, lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // Climbs from the message's target through its parents; windows with no bound object are
    // skipped. hWndStop is included, and a null hWndStop walks to the top.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
    }
    return FALSE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// May return a temporary wrapper, which is deleted when that window is destroyed.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(SetWindowLongPtrA(m_hWnd, GWL_ID, nID)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (::GetParent(h)) h = ::GetParent(h);
    return FromHandle(h);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }

CWnd* CWnd::GetDesktopWindow() { return nullptr; }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
    std::vector<HWND> kids = GetChildWindows(m_hWnd);
    if (kids.empty() || !pWndCtl) return nullptr;
    size_t i = 0;
    while (i < kids.size() && kids[i] != pWndCtl->m_hWnd) ++i;
    if (i == kids.size()) return nullptr;
    // The run: from the last WS_GROUP at or before i to before the next WS_GROUP.
    size_t first = i;
    while (first > 0 && !(GetWindowLongPtrA(kids[first], GWL_STYLE) & WS_GROUP)) --first;
    // last is exclusive.
    size_t last = i + 1;
    while (last < kids.size() && !(GetWindowLongPtrA(kids[last], GWL_STYLE) & WS_GROUP)) ++last;
    size_t n = last - first;
    // Wraps inside the run. With A(group) B C D(group) and C at i=2: first 0, last 3, n 3; next
    // gives 0+(2+1)%3 = A, previous gives 0+(2+2)%3 = B.
    size_t j = bPrevious ? first + (i - first + n - 1) % n : first + (i - first + 1) % n;
    return FromHandle(kids[j]);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    std::vector<HWND> kids = GetChildWindows(m_hWnd);
    std::vector<HWND> stops;
    for (HWND k : kids)
        if ((GetWindowLongPtrA(k, GWL_STYLE) & WS_TABSTOP) && ::IsWindowVisible(k) && ::IsWindowEnabled(k)) stops.push_back(k);
    if (stops.empty()) return nullptr;
    size_t i = 0;
    while (pWndCtl && i < stops.size() && stops[i] != pWndCtl->m_hWnd) ++i;
    // A null or unlisted control starts at the first stop, or the last when going back.
    if (!pWndCtl || i == stops.size()) return FromHandle(bPrevious ? stops.back() : stops.front());
    size_t n = stops.size();
    // Wraps: with 3 stops and i=0, previous gives (0+2)%3, the last stop.
    return FromHandle(stops[bPrevious ? (i + n - 1) % n : (i + 1) % n]);
}

CString CWnd::GetClassName() const {
    char buf[256];
    ::GetClassNameA(m_hWnd, buf, sizeof buf);
    return CString(buf);
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    if (m_hWnd) ::SetWindowTextA(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount); }

void CWnd::GetWindowText(CString& rString) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // One extra byte holds the terminator GetWindowTextA writes.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    int got = ::GetWindowTextA(m_hWnd, &buf[0], n + 1);
    // Trimmed to the count actually copied, which may be less than the length first reported.
    buf.resize(static_cast<size_t>(got < 0 ? 0 : got));
    rString = CString(buf);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    // Left empty when the item does not exist.
    rString.Empty();
    if (CWnd* p = GetDlgItem(nID)) p->GetWindowText(rString);
    return rString.GetLength();
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    CString s;
    // Signed output reads the bits as int: 0xFFFFFFFF prints as "-1".
    if (bSigned) s.Format("%d", static_cast<int>(nValue));
    else s.Format("%u", nValue);
    SetDlgItemText(nID, s);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString s;
    GetDlgItemText(nID, s);
    s.TrimLeft();
    s.TrimRight();
    const char* p = s;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    // After trimming, the whole text must parse. Signed values must fit in 32 bits; unsigned ones
    // must not start with '-' and must not exceed UINT32_MAX. So " 42 " gives 42, "4294967296"
    // fails, and signed "-5" returns 0xFFFFFFFB. Empty text fails on end != p before s[0] is read.
    bool ok = end != p && *end == 0 && (bSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (s[0] != '-' && v <= UINT32_MAX));
    if (lpTrans) *lpTrans = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck, 0); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return static_cast<UINT>(::SendMessageA(::GetDlgItem(m_hWnd, nIDButton), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::GetDlgItem(m_hWnd, id)) CheckDlgButton(id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::GetDlgItem(m_hWnd, id) && IsDlgButtonChecked(id)) return id;
    return 0;
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    if (!m_hWnd) return FALSE;
    DWORD s = GetStyle(), n = (s & ~dwRemove) | dwAdd;
    // No change means no write and no repaint: removing 0x10000 from 0x50010000 gives 0x50000000
    // and redraws, while removing an absent bit returns FALSE.
    if (s == n) return FALSE;
    SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(n));
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
    if (!m_hWnd) return FALSE;
    DWORD s = GetExStyle(), n = (s & ~dwRemove) | dwAdd;
    if (s == n) return FALSE;
    // Unlike ModifyStyle, no repaint follows.
    SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(n));
    return TRUE;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    // Goes through SendMessage, so a window-less object still gets WM_SETFONT in its own map; a
    // null font sends a null handle.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) { ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) { ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint); }

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT nFlags) {
    // SWP_NOSIZE 1, SWP_NOMOVE 2, SWP_SHOWWINDOW 0x40, SWP_HIDEWINDOW 0x80.
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    POINT p{rc.left, rc.top};
    // GetWindowRect is in screen coordinates; a child's position is moved into its parent's client
    // coordinates, which MoveWindow expects.
    if (HWND parent = ::GetParent(m_hWnd)) ::ScreenToClient(parent, &p);
    if (nFlags & 2) { x = p.x; y = p.y; }
    if (nFlags & 1) { cx = rc.right - rc.left; cy = rc.bottom - rc.top; }
    ::MoveWindow(m_hWnd, x, y, cx, cy, TRUE);
    // Showing comes after the move; with both flags set the window is shown and then hidden.
    if (nFlags & 0x40) ShowWindow(SW_SHOW);
    if (nFlags & 0x80) ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// A RECT is passed as its two corner POINTs.
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::CenterWindow(CWnd*) {}

CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::RedrawWindow(LPCRECT, void*, UINT) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return ::UpdateWindow(m_hWnd);
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) {
    if (!pDC) return 0;
    HDC h = pDC->m_hDC;
    // The wrapper is detached first so it no longer holds the released handle; a null pDC returns
    // 0.
    pDC->Detach();
    return ::ReleaseDC(m_hWnd, h);
}

// The returned previous focus may be a temporary wrapper.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer); }
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) { ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw); }
void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos); }
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO si, BOOL bRedraw) {
    if (!si) return FALSE;
    ::SetScrollInfo(m_hWnd, nBar, si, bRedraw);
    return TRUE;
}
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO si, UINT nMask) {
    if (!si) return FALSE;
    // The caller's fMask is overwritten with nMask.
    si->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, si);
}
int CWnd::GetScrollLimit(int nBar) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, nBar, &si);
    // Highest scroll position is nMax minus (nPage - 1), but not below nMin: nMin 0, nMax 99,
    // nPage 10 gives 90; nPage 0 gives 99.
    int lim = si.nMax - std::max(0, static_cast<int>(si.nPage) - 1);
    return lim < si.nMin ? si.nMin : lim;
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags) { return ::EnableScrollBar(m_hWnd, static_cast<UINT>(nSBFlags), nArrowFlags); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    // Forwards text, caption and type unchanged; this window's handle is not passed.
    return AfxMessageBoxCaption(lpszText, lpszCaption, nType);
}

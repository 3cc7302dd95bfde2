// The procedures of the standard control classes and their wrappers.
#include "afx/StdCtrls.h"
#include "afx/Cursor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "CtrlInternal.h"
#include "DialogManager.h"
#include "WndInternal.h"
#include "afx/DateTimeCtrl.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

namespace afx {

// The control's id goes in the low word and the code in the high word, as a control notification
// is packed. A control with no parent sends nothing.
void NotifyParent(HWND hCtl, UINT code) {
    HWND parent = GetParent(hCtl);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hCtl), code), reinterpret_cast<LPARAM>(hCtl));
}

// The header's sender fields are filled here, so callers only set their payload. Returns the
// parent's answer, or 0 when there is no parent.
LRESULT NotifyParent(HWND hCtl, NMHDR* hdr, UINT code) {
    hdr->hwndFrom = hCtl;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hCtl));
    hdr->code = code;
    HWND parent = GetParent(hCtl);
    return parent ? SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// Compares without regard to case; Insert uses it to keep sorted boxes in order.
int CompareItems(const std::string& a, const std::string& b) { return CString(a).CompareNoCase(CString(b)); }

// Cuts s to at most n bytes without splitting a GBK pair: a byte of 0x81 or more starts a two-byte
// character unless it is the last byte. Example: bytes 'a', 0xB0, 0xA1, 'b' with n 2: 'a' is taken
// (i = 1), the pair would reach 3 > 2, so the result is "a".
std::string CutGbk(const std::string& s, size_t n) {
    if (s.size() <= n) return s;
    size_t i = 0;
    while (i < n) {
        size_t step = static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return s.substr(0, i);
}

}  // namespace afx

namespace {

// Returns the state object a window procedure stored in the window's extra slot at WM_NCCREATE;
// each procedure reads it back as its own type.
template <class T>
T* State(HWND h) {
    return static_cast<T*>(GetWindowExtra(h));
}

// Text set by code changes the record and repaints only when it differs; it never notifies.
LRESULT SetTextQuietly(HWND h, LPARAM lParam) {
    // A null text counts as empty, so clearing a control that is already empty changes nothing.
    // The answer is TRUE either way.
    std::string now = GetWindowTextRaw(h), next = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    if (now == next) return TRUE;
    DefWindowProcA(h, WM_SETTEXT, 0, lParam);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)); }

// ---- Button ---------------------------------------------------------------------------------------

struct ButtonState {
    // The check state: 0 unchecked, 1 checked, 2 indeterminate.
    int check = BST_UNCHECKED;
    // Set by BM_SETSTATE and reported as 4 in BM_GETSTATE.
    bool pushed = false;
    // The handle is only stored and returned; WM_NCDESTROY does not release it.
    HANDLE image = nullptr;
};

// Group boxes ignore clicks. Other buttons take the focus first, except owner-drawn ones. The
// focus change can run parent code that destroys the button, so nothing more happens once h is
// gone.
void Click(HWND h) {
    DWORD type = Style(h) & BS_TYPEMASK;
    ButtonState* st = State<ButtonState>(h);
    if (type == BS_GROUPBOX) return;
    if (type != BS_OWNERDRAW && GetFocus() != h) SetFocus(h);
    if (!IsWindow(h)) return;
    // An auto check box toggles. An auto three-state box cycles 0, 1, 2 and back to 0.
    if (type == BS_AUTOCHECKBOX) st->check = st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (type == BS_AUTO3STATE) st->check = (st->check + 1) % 3;
    if (type == BS_AUTORADIOBUTTON) {
        // Check this one and clear the other auto radio buttons of its WS_GROUP run.
        std::vector<HWND> kids = GetChildWindows(GetParent(h));
        // The run starts at the nearest sibling at or before h that has WS_GROUP, or at the first
        // child, and ends before the next WS_GROUP sibling.
        size_t i = std::find(kids.begin(), kids.end(), h) - kids.begin();
        size_t first = i;
        while (first > 0 && first < kids.size() && !(Style(kids[first]) & WS_GROUP)) --first;
        for (size_t k = first; k < kids.size(); ++k) {
            if (k > first && (Style(kids[k]) & WS_GROUP)) break;
            // The others are cleared by message so that each repaints when its check changes.
            if ((Style(kids[k]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && kids[k] != h)
                SendMessageA(kids[k], BM_SETCHECK, BST_UNCHECKED, 0);
        }
        st->check = BST_CHECKED;
    }
    InvalidateRect(h, nullptr, TRUE);
    // BN_CLICKED goes out after the state has changed, so the parent reads the new check.
    afx::NotifyParent(h, BN_CLICKED);
}

// The ButtonState is created at WM_NCCREATE and freed at WM_NCDESTROY, so every other message
// finds it in place.
LRESULT ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonState* st = State<ButtonState>(h);
    DWORD type = Style(h) & BS_TYPEMASK;
    switch (msg) {
        case WM_NCCREATE:
            SetWindowExtra(h, new ButtonState());
            return TRUE;
        case WM_NCDESTROY:
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case WM_SETTEXT:
            return SetTextQuietly(h, lParam);
        case BM_GETCHECK:
            return st->check;
        case BM_SETCHECK:
            // The button repaints only when the value really changes.
            if (st->check != static_cast<int>(wParam)) InvalidateRect(h, nullptr, TRUE);
            st->check = static_cast<int>(wParam);
            return 0;
        case BM_GETSTATE:
            // Combines the check value with 4 for pushed and 8 for focused: a checked button that
            // has the focus answers 1 | 8 = 9.
            return st->check | (st->pushed ? 4 : 0) | (GetFocus() == h ? 8 : 0);
        case BM_SETSTATE:
            st->pushed = wParam != 0;
            return 0;
        case BM_SETSTYLE:
            // Only the low 16 bits, the button type and BS_ flags, are replaced; the WS_ flags in
            // the high word stay. A nonzero lParam asks for a repaint.
            SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>((Style(h) & ~0xFFFFu) | (wParam & 0xFFFFu)));
            if (lParam) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case BM_SETIMAGE: {
            HANDLE old = st->image;
            st->image = reinterpret_cast<HANDLE>(lParam);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return reinterpret_cast<LRESULT>(st->image);
        case BM_CLICK:
            // A click sent by message needs an enabled, visible button; mouse-up and Space click
            // directly.
            if (!IsWindowEnabled(h) || !IsWindowVisible(h)) return 0;
            Click(h);
            return 0;
        case WM_LBUTTONUP:
            Click(h);
            return 0;
        case WM_LBUTTONDBLCLK:
            // A double-click is reported only by radio buttons or by buttons with BS_NOTIFY.
            if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || (Style(h) & BS_NOTIFY))
                afx::NotifyParent(h, BN_DOUBLECLICKED);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) Click(h);
            return 0;
        case WM_SETFOCUS:
            if (Style(h) & BS_NOTIFY) afx::NotifyParent(h, BN_SETFOCUS);
            // A focused push button is the one Enter presses: it shows the default look.
            if (IsWindow(h) && GetFocus() == h && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
                afx::ShowDefaultButton(afx::TopDialogOf(h), h);
            return 0;
        case WM_KILLFOCUS:
            if (Style(h) & BS_NOTIFY) afx::NotifyParent(h, BN_KILLFOCUS);
            // The window gaining the focus (wParam) is passed on, so the default look can follow
            // it or go back to the dialog's default button.
            if (IsWindow(h) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
                afx::ShowDefaultButton(afx::TopDialogOf(h), reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_GETDLGCODE:
            // These codes tell the dialog manager how to treat the button: default or non-default
            // push button for Enter, radio button for arrow moves within a group, static for a
            // group box.
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON;
        case WM_NCHITTEST:
            // A group box lets the mouse pass through to the controls inside it.
            return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// ---- Edit -----------------------------------------------------------------------------------------

struct EditState {
    // The selection in bytes of the text, start never after end.
    int selStart = 0, selEnd = 0;
    // The most bytes the text may hold.
    UINT limit = 30000;
    int lead = -1;  // a GBK lead byte typed, waiting for its trail byte
};

// Replaces the selected bytes with in, cut at a character boundary to the room the limit leaves,
// and puts the caret after what was inserted. Example: limit 10, text of 8 bytes with 2 selected:
// room = 10 - 6 = 4, so a 6-byte insert is cut to 4 bytes and EN_MAXTEXT is sent.
void ReplaceSelection(HWND h, EditState* st, const std::string& in, bool notify) {
    std::string text = GetWindowTextRaw(h);
    int n = static_cast<int>(text.size());
    // The selection is clamped to the text and put in order, so a stale selection after the text
    // shrank cannot index past its end.
    int a = std::max(0, std::min(st->selStart, n)), b = std::max(a, std::min(st->selEnd, n));
    // When the text outside the selection already fills the limit, no room is left.
    size_t room = st->limit > text.size() - static_cast<size_t>(b - a) ? st->limit - (text.size() - static_cast<size_t>(b - a)) : 0;
    std::string add = afx::CutGbk(in, room);
    std::string next = text.substr(0, static_cast<size_t>(a)) + add + text.substr(static_cast<size_t>(b));
    DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(next.c_str()));
    st->selStart = st->selEnd = a + static_cast<int>(add.size());
    InvalidateRect(h, nullptr, TRUE);
    // EN_MAXTEXT goes out whenever input was cut, even when part of it went in.
    if (add.size() < in.size()) afx::NotifyParent(h, EN_MAXTEXT);
    // EN_UPDATE and then EN_CHANGE are sent only when the text really changed. A parent that
    // destroys the edit on EN_UPDATE gets no EN_CHANGE.
    if (notify && next != text) {
        afx::NotifyParent(h, EN_UPDATE);
        if (IsWindow(h)) afx::NotifyParent(h, EN_CHANGE);
    }
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState* st = State<EditState>(h);
    switch (msg) {
        case WM_NCCREATE:
            SetWindowExtra(h, new EditState());
            return TRUE;
        case WM_NCDESTROY:
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case WM_SETTEXT:
            // Setting the text puts the caret back at the start.
            st->selStart = st->selEnd = 0;
            return SetTextQuietly(h, lParam);
        // A start of -1 drops the selection and leaves the caret at the old end. An end below 0 or
        // past the text means the end of the text, and reversed bounds are swapped. Example: with
        // 5 bytes, (4, -1) selects 4 to 5 and (3, 1) selects 1 to 3.
        case EM_SETSEL: {
            int n = static_cast<int>(GetWindowTextRaw(h).size());
            int a = static_cast<int>(static_cast<intptr_t>(wParam)), b = static_cast<int>(lParam);
            if (a == -1) {
                st->selStart = st->selEnd = std::min(st->selEnd, n);
                return 0;
            }
            if (b < 0 || b > n) b = n;
            a = std::max(0, std::min(a, n));
            if (a > b) std::swap(a, b);
            st->selStart = a;
            st->selEnd = b;
            return 0;
        }
        case EM_GETSEL:
            // Both ends go to the optional pointers and are packed in the result as low and high
            // word; the packed form holds only 16 bits of each.
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(st->selStart);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(st->selEnd);
            return MAKELONG(st->selStart, st->selEnd);
        case EM_LIMITTEXT:
            // Zero means the largest limit, 0x7FFFFFFE.
            st->limit = wParam ? static_cast<UINT>(wParam) : 0x7FFFFFFE;
            return 0;
        case EM_GETLIMITTEXT:
            return st->limit;
        case EM_SETREADONLY:
            // The flag set here is what WM_CHAR and Delete check.
            SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>(wParam ? (Style(h) | ES_READONLY) : (Style(h) & ~ES_READONLY)));
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case EM_REPLACESEL:
            // A replacement from code notifies the parent just as typing does.
            ReplaceSelection(h, st, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", true);
            return 0;
        case WM_CHAR: {
            if (Style(h) & ES_READONLY) return 0;
            unsigned char c = static_cast<unsigned char>(wParam);
            // Backspace with no selection deletes the whole character before the caret: the walk
            // from the start finds where that character begins. Example: bytes 'a', 0xB0, 0xA1
            // with the caret at 3: p goes 0, 1, 3, so prev is 1 and bytes 1 to 3 go.
            if (c == VK_BACK) {
                if (st->selStart == st->selEnd && st->selStart > 0) {
                    std::string t = GetWindowTextRaw(h);
                    // Step back over a whole character.
                    int p = 0, prev = 0;
                    while (p < st->selStart) {
                        prev = p;
                        p += static_cast<unsigned char>(t[static_cast<size_t>(p)]) >= 0x81 ? 2 : 1;
                    }
                    st->selStart = prev;
                }
                ReplaceSelection(h, st, "", true);
                return 0;
            }
            // Other control characters are dropped.
            if (c < 0x20) return 0;
            // A GBK character comes as two WM_CHARs: the lead byte waits in st->lead and goes in
            // with the next byte as one piece, so the limit never splits the pair.
            if (st->lead >= 0) {
                std::string two{static_cast<char>(st->lead), static_cast<char>(c)};
                st->lead = -1;
                ReplaceSelection(h, st, two, true);
                return 0;
            }
            if (c >= 0x81) {
                st->lead = c;
                return 0;
            }
            // ES_NUMBER lets only the ASCII digits through.
            if ((Style(h) & ES_NUMBER) && (c < '0' || c > '9')) return 0;
            ReplaceSelection(h, st, std::string(1, static_cast<char>(c)), true);
            return 0;
        }
        case WM_KEYDOWN:
            // Delete with no selection removes the following whole character, two bytes when it
            // starts with a lead byte.
            if (wParam == VK_DELETE && !(Style(h) & ES_READONLY)) {
                std::string t = GetWindowTextRaw(h);
                if (st->selStart == st->selEnd && st->selEnd < static_cast<int>(t.size()))
                    st->selEnd += static_cast<unsigned char>(t[static_cast<size_t>(st->selEnd)]) >= 0x81 ? 2 : 1;
                ReplaceSelection(h, st, "", true);
            }
            return 0;
        case WM_SETFOCUS:
            afx::NotifyParent(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            afx::NotifyParent(h, EN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE: {
            // An edit wants typed characters and arrows, and has its text selected when the dialog
            // gives it the focus.
            UINT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
            if ((Style(h) & ES_MULTILINE) && (Style(h) & ES_WANTRETURN)) {
                // A multi-line edit keeps Enter for its new lines; Tab and Escape stay the dialog's, so
                // the keyboard can leave it and close the dialog.
                const MSG* m = reinterpret_cast<const MSG*>(lParam);
                if (!m || m->message != WM_KEYDOWN || (m->wParam != VK_TAB && m->wParam != VK_ESCAPE)) code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// ---- Static ---------------------------------------------------------------------------------------

LRESULT StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SETTEXT:
            return SetTextQuietly(h, lParam);
        // A static's extra slot holds the image handle itself, not a state object; the new handle
        // goes in and the previous one is returned.
        case STM_SETIMAGE: {
            HANDLE old = GetWindowExtra(h);
            SetWindowExtra(h, reinterpret_cast<void*>(lParam));
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE:
            return reinterpret_cast<LRESULT>(GetWindowExtra(h));
        case WM_NCHITTEST:
            // Without SS_NOTIFY a static lets the mouse pass through to what lies beneath it and
            // sends no STN_ notifications.
            return (Style(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONUP:
            if (Style(h) & SS_NOTIFY) afx::NotifyParent(h, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style(h) & SS_NOTIFY) afx::NotifyParent(h, STN_DBLCLK);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// ---- Combo box and list box ---------------------------------------------------------------------

struct Item {
    // Empty for owner-drawn boxes without strings, which keep the value passed on add in data
    // instead.
    std::string text;
    DWORD_PTR data = 0;
    // The selected flag, used only by multiple-selection list boxes.
    bool sel = false;
};

struct ListState {
    std::vector<Item> items;
    // The selection in single-selection boxes and combos; the caret in multiple-selection boxes;
    // -1 for none.
    int cur = -1;
    // The index of the first row in view.
    int top = 0;
    int anchor = -1;
    // Whether a combo's list is open.
    bool dropped = false;
    int dropSel = -1;  // a combo's selection when its list opened, which Escape goes back to
    // The most bytes a combo's edit text may hold; 0 for no limit.
    UINT limit = 0;
    bool ownBar = false;  // a list box made with WS_VSCROLL: its bar shows while rows lie out of view
};

// Items keep strings unless the box is owner-drawn without the HASSTRINGS style.
bool HasStrings(HWND h, bool combo) {
    DWORD s = Style(h);
    if (combo) return !(s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (s & CBS_HASSTRINGS);
    return !(s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (s & LBS_HASSTRINGS);
}

// A sorted box with strings inserts after the last item that compares not greater, ignoring case,
// so equal texts stay in the order they were added: with "a" and "c", "b" goes to 1. A negative
// index appends, and an index past the count fails with -1.
int Insert(HWND h, ListState* st, int at, LPARAM lParam, bool combo, bool sorted) {
    Item it;
    if (HasStrings(h, combo)) it.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    else it.data = static_cast<DWORD_PTR>(lParam);
    int n = static_cast<int>(st->items.size());
    if (sorted && HasStrings(h, combo)) {
        at = 0;
        while (at < n && afx::CompareItems(st->items[static_cast<size_t>(at)].text, it.text) <= 0) ++at;
    } else if (at < 0 || at > n) {
        if (at > n) return -1;
        at = n;
    }
    st->items.insert(st->items.begin() + at, it);
    // The selection moves up with its item when something is inserted at or before it.
    if (st->cur >= at) ++st->cur;
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

// Goes once round all items, starting after `after` (from 0 when it is negative), comparing either
// the whole text or a prefix of the key's length, ignoring case. Example: 3 items, after 1: it
// checks 2, 0, 1. An empty key matches the first item checked as a prefix.
int Find(const ListState* st, int after, LPCSTR s, bool exact) {
    int n = static_cast<int>(st->items.size());
    if (!s || n == 0) return -1;
    CString key(s);
    int len = key.GetLength();
    for (int k = 1; k <= n; ++k) {
        int i = ((after < 0 ? -1 : after) + k) % n;
        const std::string& t = st->items[static_cast<size_t>(i)].text;
        if (exact ? CString(t).CompareNoCase(key) == 0 : CString(t.substr(0, static_cast<size_t>(len))).CompareNoCase(key) == 0)
            return i;
    }
    return -1;
}

// Copies the text and its terminator into buf when one is given, and returns the length without
// the terminator; -1 for an index out of range. buf must hold length + 1 bytes.
LRESULT CopyText(const ListState* st, WPARAM i, LPARAM buf) {
    if (i >= st->items.size()) return -1;
    const std::string& t = st->items[i].text;
    if (buf) std::memcpy(reinterpret_cast<char*>(buf), t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
}

// The combo's text is the selected item's, or empty with none, set quietly with no notification.
void ComboShowSelection(HWND h, ListState* st) {
    std::string t = st->cur >= 0 ? st->items[static_cast<size_t>(st->cur)].text : std::string();
    SetTextQuietly(h, reinterpret_cast<LPARAM>(t.c_str()));
    InvalidateRect(h, nullptr, TRUE);
}

// The item a navigation key moves to from `from` among n items showing `page` rows; -1 for no key of it.
int KeyTarget(UINT vk, int from, int n, int page) {
    // With no current item (from -1), every key except End goes to item 0.
    if (n <= 0) return -1;
    page = std::max(1, page);
    switch (vk) {
        case VK_UP: return from < 0 ? 0 : std::max(0, from - 1);
        case VK_DOWN: return from < 0 ? 0 : std::min(n - 1, from + 1);
        case VK_HOME: return 0;
        case VK_END: return n - 1;
        // Page keys move by page - 1 so the edge item stays in view: with page 10, PageDown from 3
        // goes to 12, but never past n - 1.
        case VK_PRIOR: return from < 0 ? 0 : std::max(0, from - page + 1);
        case VK_NEXT: return from < 0 ? 0 : std::min(n - 1, from + page - 1);
        default: return -1;
    }
}

// A letter or digit typed over a list: the next item after `from` whose text starts with it, going round;
// -1 when none does or the character is no such key.
int LetterTarget(const ListState* st, int from, WPARAM ch) {
    // Only printable ASCII after the space counts. Example: items Apple, Banana, Avocado: 'a' from
    // 0 gives 2 and from 2 gives 0. An empty list gives -1.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x80) return -1;
    const int n = static_cast<int>(st->items.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((from < 0 ? -1 : from) + k) % n;
        const std::string& t = st->items[static_cast<size_t>(i)].text;
        if (!t.empty() && std::toupper(static_cast<unsigned char>(t[0])) == std::toupper(c)) return i;
    }
    return -1;
}

// The rows a combo's drop-down list shows: its window reaches down over the list.
int ComboPage(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    // The list's rows are the client height in rows less one for the box itself: a client 10 rows
    // tall shows 9.
    return std::max(1, static_cast<int>(rc.bottom) / afx::kItemHeight - 1);
}

// A key moved a combo's selection: shown at once with CBN_SELCHANGE; with the list closed the choice is
// made as a click on an item makes it (CBN_SELENDOK).
void ComboKeySelect(HWND h, ListState* st, int i) {
    // No target, or the item already selected, does nothing and sends nothing.
    if (i < 0 || i == st->cur) return;
    st->cur = i;
    ComboShowSelection(h, st);
    afx::NotifyParent(h, CBN_SELCHANGE);
    // While the list is open the choice waits for Enter, F4, Alt+Up or Alt+Down, or the loss of
    // the focus to close it.
    if (IsWindow(h) && !st->dropped) afx::NotifyParent(h, CBN_SELENDOK);
}

void ComboOpen(HWND h, ListState* st) {
    if (st->dropped) return;
    st->dropped = true;
    // Escape returns to the selection remembered here.
    st->dropSel = st->cur;
    InvalidateRect(h, nullptr, TRUE);  // a screen shows the list now
    afx::NotifyParent(h, CBN_DROPDOWN);
}

// Closes the list: ok keeps the selection (CBN_SELENDOK), else it goes back to the one it had when the
// list opened (CBN_SELENDCANCEL); then CBN_CLOSEUP.
void ComboClose(HWND h, ListState* st, bool ok) {
    if (!st->dropped) return;
    st->dropped = false;
    InvalidateRect(h, nullptr, TRUE);
    // Cancelling returns to the remembered selection when it is still a valid index; a remembered
    // -1 returns to no selection.
    if (!ok && st->dropSel != st->cur && st->dropSel < static_cast<int>(st->items.size())) {
        st->cur = st->dropSel;
        ComboShowSelection(h, st);
        afx::NotifyParent(h, CBN_SELCHANGE);
    }
    // Each notification may destroy the combo, so later steps run only while it exists.
    if (IsWindow(h)) afx::NotifyParent(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (IsWindow(h)) afx::NotifyParent(h, CBN_CLOSEUP);
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* st = State<ListState>(h);
    switch (msg) {
        case WM_NCCREATE:
            // The scroll styles of a combo box belong to its drop-down list, not to the box.
            SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>(Style(h) & ~(WS_VSCROLL | WS_HSCROLL)));
            SetWindowExtra(h, new ListState());
            // A combo starts with empty text.
            DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
            return TRUE;
        case WM_NCDESTROY:
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case CB_ADDSTRING:
            return Insert(h, st, -1, lParam, true, (Style(h) & CBS_SORT) != 0);
        case CB_INSERTSTRING:
            return Insert(h, st, static_cast<int>(static_cast<intptr_t>(wParam)), lParam, true, false);
        case CB_DELETESTRING:
            if (wParam >= st->items.size()) return CB_ERR;
            st->items.erase(st->items.begin() + static_cast<std::ptrdiff_t>(wParam));
            // Deleting the selected item clears the selection and the text, while a selection
            // after it moves down with its item. The remaining count is returned.
            if (st->cur == static_cast<int>(wParam)) {
                st->cur = -1;
                ComboShowSelection(h, st);
            } else if (st->cur > static_cast<int>(wParam)) {
                --st->cur;
            }
            return static_cast<LRESULT>(st->items.size());
        case CB_RESETCONTENT:
            st->items.clear();
            st->cur = -1;
            ComboShowSelection(h, st);
            return 0;
        case CB_GETCOUNT:
            return static_cast<LRESULT>(st->items.size());
        case CB_GETCURSEL:
            return st->cur;
        case CB_SETCURSEL:
            // A negative or out-of-range index clears the selection and text and returns CB_ERR;
            // this is how code clears a combo.
            if (static_cast<intptr_t>(wParam) < 0 || wParam >= st->items.size()) {
                st->cur = -1;
                ComboShowSelection(h, st);
                return CB_ERR;
            }
            st->cur = static_cast<int>(wParam);
            ComboShowSelection(h, st);
            return st->cur;
        case CB_GETLBTEXT:
            // A combo without strings writes the item data into the buffer and answers its size.
            if (!HasStrings(h, true) && wParam < st->items.size()) {
                if (lParam) *reinterpret_cast<DWORD_PTR*>(lParam) = st->items[wParam].data;
                return sizeof(DWORD_PTR);
            }
            return CopyText(st, wParam, lParam);
        case CB_GETLBTEXTLEN:
            return CopyText(st, wParam, 0);
        case CB_GETITEMDATA:
            return wParam < st->items.size() ? static_cast<LRESULT>(st->items[wParam].data) : CB_ERR;
        case CB_SETITEMDATA:
            if (wParam >= st->items.size()) return CB_ERR;
            st->items[wParam].data = static_cast<DWORD_PTR>(lParam);
            return TRUE;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return Find(st, static_cast<int>(static_cast<intptr_t>(wParam)), reinterpret_cast<LPCSTR>(lParam), msg == CB_FINDSTRINGEXACT);
        case CB_SELECTSTRING: {
            // The search is by prefix, and the selection changes without notification.
            int i = Find(st, static_cast<int>(static_cast<intptr_t>(wParam)), reinterpret_cast<LPCSTR>(lParam), false);
            if (i < 0) return CB_ERR;
            st->cur = i;
            ComboShowSelection(h, st);
            return i;
        }
        case CB_SHOWDROPDOWN:
            // Opening or closing by message sends only CBN_DROPDOWN or CBN_CLOSEUP and only on a
            // real change, with no SELENDOK or SELENDCANCEL as the keys send.
            if (st->dropped != (wParam != 0)) {
                st->dropped = wParam != 0;
                st->dropSel = st->cur;
                InvalidateRect(h, nullptr, TRUE);
                afx::NotifyParent(h, st->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
            }
            return TRUE;
        case CB_LIMITTEXT:
            // Zero means no limit, as EM_REPLACESEL checks.
            st->limit = static_cast<UINT>(wParam);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return st->dropped;
        // An item chosen by the user: CBN_SELCHANGE only when the selection changes, CBN_SELENDOK
        // always, then the list closes. A parent that destroys the combo on a notification stops
        // the rest, and 0 is returned.
        case AFXM_USER_SELECT:
            if (wParam >= st->items.size()) return CB_ERR;
            if (st->cur != static_cast<int>(wParam)) {
                st->cur = static_cast<int>(wParam);
                ComboShowSelection(h, st);
                afx::NotifyParent(h, CBN_SELCHANGE);
            }
            if (IsWindow(h)) afx::NotifyParent(h, CBN_SELENDOK);
            // A click on an item of the open list closes it.
            if (IsWindow(h) && st->dropped) {
                st->dropped = false;
                InvalidateRect(h, nullptr, TRUE);
                afx::NotifyParent(h, CBN_CLOSEUP);
            }
            return IsWindow(h) ? st->cur : 0;
        case WM_SETTEXT:
            // A drop-down list combo, whose style's low two bits are CBS_DROPDOWNLIST, has no
            // editable text to set.
            if ((Style(h) & 3) == CBS_DROPDOWNLIST) return CB_ERR;
            return SetTextQuietly(h, lParam);
        case EM_REPLACESEL: {
            // Typing into the edit part of a drop-down combo.
            std::string t = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            // The whole text is replaced, not a selection, cut at a character boundary to the
            // limit when there is one.
            if (st->limit) t = afx::CutGbk(t, st->limit);
            SetTextQuietly(h, reinterpret_cast<LPARAM>(t.c_str()));
            afx::NotifyParent(h, CBN_EDITUPDATE);
            if (IsWindow(h)) afx::NotifyParent(h, CBN_EDITCHANGE);
            return 0;
        }
        case WM_KEYDOWN:
            // F4 opens and closes the list; the arrows, Home, End and the page keys choose an item; with
            // the list open Enter takes the choice and Escape goes back to the one before.
            if (wParam == VK_F4) {
                // F4 closing the list keeps the choice, as Enter does.
                if (st->dropped) ComboClose(h, st, true);
                else ComboOpen(h, st);
            } else if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                ComboClose(h, st, wParam == VK_RETURN);
            } else {
                // Any other key is passed through KeyTarget, which ignores keys that are not
                // navigation keys.
                ComboKeySelect(h, st, KeyTarget(static_cast<UINT>(wParam), st->cur, static_cast<int>(st->items.size()), ComboPage(h)));
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+Down and Alt+Up open and close the list.
            if (wParam == VK_DOWN || wParam == VK_UP) {
                if (st->dropped) ComboClose(h, st, true);
                else ComboOpen(h, st);
            }
            return 0;
        case WM_CHAR:
            // A drop-down list jumps to the next item starting with the letter typed; an editable combo's
            // typing goes to its edit part.
            if ((Style(h) & 3) == CBS_DROPDOWNLIST && HasStrings(h, true)) ComboKeySelect(h, st, LetterTarget(st, st->cur, wParam));
            return 0;
        case WM_SETFOCUS:
            afx::NotifyParent(h, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // The list closes with the focus gone, its choice kept.
            if (st->dropped) ComboClose(h, st, true);
            if (IsWindow(h)) afx::NotifyParent(h, CBN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE:
            // An open list takes every key: Enter and Escape close it, not the dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (st && st->dropped ? DLGC_WANTALLKEYS : 0);
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// Both LBS_MULTIPLESEL and LBS_EXTENDEDSEL keep a selected flag on each item; other list boxes
// keep only cur.
bool MultiSel(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// The caret: the item that has the focus rectangle, where the keys start and (in a multiple-selection
// box) what Space toggles. A single-selection box's caret is its selection (-1 for none); a
// multiple-selection box always has one while it has items, the first one until a click, a key or the
// program put it elsewhere.
int Caret(HWND h, const ListState* st) {
    if (!MultiSel(h)) return st->cur;
    const int n = static_cast<int>(st->items.size());
    // Example: a multiple-selection box with 5 items and cur of -1 answers 0.
    return n == 0 ? -1 : st->cur >= 0 && st->cur < n ? st->cur : 0;
}

// In an LBS_MULTIPLESEL box the item toggles; in an extended box it becomes the only selected
// item; in a single box it becomes cur. In either multiple kind the caret moves to it.
// LBN_SELCHANGE needs notify, LBS_NOTIFY and a real change, and a toggle always counts as one. An
// index out of range does nothing.
void ListSelect(HWND h, ListState* st, int i, bool notify) {
    int n = static_cast<int>(st->items.size());
    if (i < 0 || i >= n) return;
    bool changed;
    if (MultiSel(h)) {
        Item& it = st->items[static_cast<size_t>(i)];
        if (Style(h) & LBS_MULTIPLESEL) {
            it.sel = !it.sel;
            changed = true;
        } else {
            changed = false;
            for (int k = 0; k < n; ++k) {
                bool want = k == i;
                if (st->items[static_cast<size_t>(k)].sel != want) changed = true;
                st->items[static_cast<size_t>(k)].sel = want;
            }
        }
        st->cur = i;
    } else {
        changed = st->cur != i;
        st->cur = i;
    }
    InvalidateRect(h, nullptr, TRUE);
    if (notify && changed && (Style(h) & LBS_NOTIFY)) afx::NotifyParent(h, LBN_SELCHANGE);
}

// A list box's own bar shows only while its rows do not all fit, as the system's list box does, so
// that a list that fits keeps its whole width for its rows.
void UpdateListBar(HWND h, ListState* st) {
    if (!st || !st->ownBar) return;
    RECT rc;
    GetClientRect(h, &rc);
    const int rows = std::max(1, static_cast<int>(rc.bottom) / afx::kItemHeight);
    // The range runs 0 to n - 1 with a page of the rows in view and the position at the top row:
    // 30 items in 10 rows give 0 to 29, page 10.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(st->items.size()) - 1, static_cast<UINT>(rows), st->top, 0};
    SetScrollInfo(h, SB_VERT, &si, FALSE);
}

// Declared here because ListProc, which comes first, calls it.
LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// A key moved a list box to item i: scrolled into view, then selected as a click selects it (the caret
// only, in a multiple-selection box).
void ListKeyMove(HWND h, ListState* st, int i, int rows) {
    if (i < 0 || i >= static_cast<int>(st->items.size())) return;
    // The view scrolls just enough to hold i: with 10 rows and top 0, i = 14 sets top to 5.
    if (i < st->top) st->top = i;
    else if (i >= st->top + rows) st->top = i - rows + 1;
    UpdateListBar(h, st);
    // In an LBS_MULTIPLESEL box a key moves only the caret; Space toggles.
    if (Style(h) & LBS_MULTIPLESEL) {
        st->cur = i;
        InvalidateRect(h, nullptr, TRUE);
        return;
    }
    ListSelect(h, st, i, true);
}

// The procedure registered for list boxes: ListBoxProc does the work, then messages that change
// the items or the top row refresh the scroll bar. The WS_VSCROLL check runs after ListBoxProc
// because that call creates the state at WM_NCCREATE.
LRESULT ListProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = ListBoxProc(h, msg, wParam, lParam);
    switch (msg) {
        case WM_NCCREATE:
            if (ListState* st = State<ListState>(h)) {
                st->ownBar = (Style(h) & WS_VSCROLL) != 0;
                UpdateListBar(h, st);
            }
            break;
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_DELETESTRING:
        case LB_RESETCONTENT:
        case 0x0197:  // LB_SETTOPINDEX
            UpdateListBar(h, State<ListState>(h));
            break;
        default:
            break;
    }
    return r;
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* st = State<ListState>(h);
    // st is null before WM_NCCREATE, and n is then 0. wi reads wParam as signed, so a -1 index
    // arrives as -1.
    int n = st ? static_cast<int>(st->items.size()) : 0;
    int wi = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (msg) {
        case WM_NCCREATE:
            SetWindowExtra(h, new ListState());
            return TRUE;
        case WM_NCDESTROY:
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case LB_ADDSTRING:
            return Insert(h, st, -1, lParam, false, (Style(h) & LBS_SORT) != 0);
        case LB_INSERTSTRING:
            return Insert(h, st, wi, lParam, false, false);
        case LB_DELETESTRING:
            if (wi < 0 || wi >= n) return LB_ERR;
            // Example: in a multiple-selection box with three items and the caret on 2, deleting 2
            // moves the caret to 1, the new last item; a caret on 1 would stay on 1.
            st->items.erase(st->items.begin() + wi);
            // A deleted selection is gone; a caret stays where it was, on the item that took the place.
            if (st->cur == wi && !MultiSel(h)) st->cur = -1;
            else if (st->cur > wi || (st->cur == wi && wi == n - 1)) --st->cur;
            InvalidateRect(h, nullptr, TRUE);
            return static_cast<LRESULT>(st->items.size());
        case LB_RESETCONTENT:
            // Clearing also forgets the selection and scrolls back to the top.
            st->items.clear();
            st->cur = -1;
            st->top = 0;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT:
            return n;
        case LB_GETTEXT:
            // A box without strings writes the item data into the buffer and answers its size.
            if (!HasStrings(h, false) && wi >= 0 && wi < n) {
                if (lParam) *reinterpret_cast<DWORD_PTR*>(lParam) = st->items[static_cast<size_t>(wi)].data;
                return sizeof(DWORD_PTR);
            }
            return CopyText(st, wParam, lParam);
        case LB_GETTEXTLEN:
            return CopyText(st, wParam, 0);
        case LB_GETITEMDATA:
            return wi >= 0 && wi < n ? static_cast<LRESULT>(st->items[static_cast<size_t>(wi)].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (wi < 0 || wi >= n) return LB_ERR;
            st->items[static_cast<size_t>(wi)].data = static_cast<DWORD_PTR>(lParam);
            return TRUE;
        case LB_GETCURSEL:
            // A multiple-selection box answers its caret, as the desktop's does.
            return Caret(h, st);
        case LB_GETCARETINDEX:
            // An empty box answers 0 rather than -1.
            return std::max(0, Caret(h, st));
        case LB_SETCARETINDEX:
            // Only a multiple-selection box has a caret apart from its selection.
            if (!MultiSel(h) || wi < 0 || wi >= n) return LB_ERR;
            st->cur = wi;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case LB_SETCURSEL:
            // Single-selection boxes only. Any bad index clears the selection, but only -1 answers
            // 0 for it; the others answer LB_ERR.
            if (MultiSel(h)) return LB_ERR;
            if (wi < 0 || wi >= n) {
                st->cur = -1;
                InvalidateRect(h, nullptr, TRUE);
                return wi == -1 ? 0 : LB_ERR;
            }
            st->cur = wi;
            InvalidateRect(h, nullptr, TRUE);
            return wi;
        case LB_GETSEL:
            if (wi < 0 || wi >= n) return LB_ERR;
            // A single-selection box answers whether the item is its selection.
            return MultiSel(h) ? st->items[static_cast<size_t>(wi)].sel : st->cur == wi;
        case LB_SETSEL: {
            // The item index comes in lParam and the state in wParam; -1 sets every item. The
            // caret does not move and nothing is sent to the parent.
            if (!MultiSel(h)) return LB_ERR;
            int i = static_cast<int>(lParam);
            if (i == -1) {
                for (auto& it : st->items) it.sel = wParam != 0;
            } else {
                if (i < 0 || i >= n) return LB_ERR;
                st->items[static_cast<size_t>(i)].sel = wParam != 0;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case LB_GETSELCOUNT: {
            if (!MultiSel(h)) return LB_ERR;
            int c = 0;
            for (auto& it : st->items) c += it.sel ? 1 : 0;
            return c;
        }
        // Writes at most wParam indices, in ascending order, into the caller's array.
        case LB_GETSELITEMS: {
            if (!MultiSel(h)) return LB_ERR;
            int c = 0;
            LPINT out = reinterpret_cast<LPINT>(lParam);
            for (int k = 0; k < n && c < wi; ++k)
                if (st->items[static_cast<size_t>(k)].sel) out[c++] = k;
            return c;
        }
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return Find(st, wi, reinterpret_cast<LPCSTR>(lParam), msg == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            // The search is by prefix. A multiple-selection box adds the item to its selection
            // without clearing others; either kind moves cur to it, with no notification.
            int i = Find(st, wi, reinterpret_cast<LPCSTR>(lParam), false);
            if (i < 0) return LB_ERR;
            if (MultiSel(h)) st->items[static_cast<size_t>(i)].sel = true;
            st->cur = i;
            return i;
        }
        case LB_GETTOPINDEX:
            return st->top;
        case 0x0197:  // LB_SETTOPINDEX
            // A negative top fails, and so does one past the last item, unless the box is empty.
            if (wi < 0 || (wi >= n && n > 0)) return LB_ERR;
            st->top = wi;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case LB_GETITEMRECT: {
            // The rectangle is measured from the top row, so rows above it get a negative top.
            // Index 0 of an empty box is allowed.
            if (wi < 0 || (wi >= n && !(n == 0 && wi == 0))) return LB_ERR;
            RECT rc;
            GetClientRect(h, &rc);
            RECT* out = reinterpret_cast<RECT*>(lParam);
            *out = RECT{0, (wi - st->top) * afx::kItemHeight, rc.right, (wi - st->top + 1) * afx::kItemHeight};
            return 0;
        }
        case 0x01A9: {  // LB_ITEMFROMPOINT
            int y = GET_Y_LPARAM(lParam);
            // The point's row counts from the top row: top 2 with y in the third visible row gives
            // item 4. A point above the client area counts as one row above the top.
            int i = st->top + (y < 0 ? -1 : y / afx::kItemHeight);
            bool outside = i < 0 || i >= n;
            // The index is clamped to a real item and the high word says the point lay outside
            // them; an empty box gives item 0, outside.
            if (i >= n) i = n - 1;
            if (i < 0) i = 0;
            return MAKELONG(i, outside ? 1 : 0);
        }
        case WM_LBUTTONDOWN: {
            int y = GET_Y_LPARAM(lParam);
            int i = st->top + y / afx::kItemHeight;
            // The focus comes first. Focus handlers may destroy the box, and a click below the
            // last item selects nothing.
            if (GetFocus() != h) SetFocus(h);
            if (IsWindow(h) && y >= 0 && i < n) ListSelect(h, st, i, true);
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            int y = GET_Y_LPARAM(lParam);
            int i = st->top + y / afx::kItemHeight;
            if (y >= 0 && i < n && (Style(h) & LBS_NOTIFY)) afx::NotifyParent(h, LBN_DBLCLK);
            return 0;
        }
        case AFXM_USER_SELECT:
            // An item chosen by the user acts as a click on that item, after its index is checked.
            if (wi < 0 || wi >= n) return LB_ERR;
            if (GetFocus() != h) SetFocus(h);
            if (IsWindow(h)) ListSelect(h, st, wi, true);
            return 0;
        case WM_KEYDOWN: {
            // The arrows, Home, End and the page keys move the selection as a click on the item does; in a
            // multiple-selection box they move the caret only and Space toggles the item under it.
            RECT rc;
            GetClientRect(h, &rc);
            const int rows = std::max(1, static_cast<int>(rc.bottom) / afx::kItemHeight);
            // The page is as many whole rows as the client area holds, at least one.
            const int caret = Caret(h, st);
            if (wParam == VK_SPACE && (Style(h) & LBS_MULTIPLESEL)) {
                if (caret >= 0) ListSelect(h, st, caret, true);
                return 0;
            }
            ListKeyMove(h, st, KeyTarget(static_cast<UINT>(wParam), caret, n, rows), rows);
            return 0;
        }
        case WM_CHAR: {
            // Boxes without strings have no text to match letters against.
            if (!HasStrings(h, false)) return 0;
            RECT rc;
            GetClientRect(h, &rc);
            ListKeyMove(h, st, LetterTarget(st, Caret(h, st), wParam), std::max(1, static_cast<int>(rc.bottom) / afx::kItemHeight));
            return 0;
        }
        case AFXM_USER_DBLCLK:
            // A double-click reported by index sends LBN_DBLCLK only for a real item and only with
            // LBS_NOTIFY.
            if (wi < 0 || wi >= n) return LB_ERR;
            if (Style(h) & LBS_NOTIFY) afx::NotifyParent(h, LBN_DBLCLK);
            return 0;
        case WM_SETFOCUS:
            InvalidateRect(h, nullptr, TRUE);  // the focus rectangle shows on the caret
            if (Style(h) & LBS_NOTIFY) afx::NotifyParent(h, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(h, nullptr, TRUE);
            if (Style(h) & LBS_NOTIFY) afx::NotifyParent(h, LBN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE:
            // A list box takes arrows and characters, so letters and navigation keys reach it
            // instead of the dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// ---- Scroll bar -------------------------------------------------------------------------------------

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case AFXM_USER_SCROLL: {
            HWND parent = GetParent(h);
            // The scroll code in wParam goes on to the parent as WM_VSCROLL or WM_HSCROLL, by
            // SBS_VERT, with the bar's own handle in lParam.
            if (parent) SendMessageA(parent, (Style(h) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(h));
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// ---- Date-time picker -----------------------------------------------------------------------------

struct DateState {
    // No date is set; only allowed with DTS_SHOWNONE.
    bool none = false;
    SYSTEMTIME st{};
};

void ShowDate(HWND h, DateState* d) {
    char buf[32] = "";
    // The date shows as year-month-day with zero padding; no date shows as empty text.
    if (!d->none) std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", d->st.wYear, d->st.wMonth, d->st.wDay);
    SetTextQuietly(h, reinterpret_cast<LPARAM>(buf));
}

// Years run from 1601 to 30827. In leap-year tests, a year divisible by 100 but not by 400 has a
// 28-day February; the table's February entry is never used.
bool ValidDate(const SYSTEMTIME& s) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wDay < 1) return false;
    bool leap = (s.wYear % 4 == 0 && s.wYear % 100 != 0) || s.wYear % 400 == 0;
    return s.wDay <= (s.wMonth == 2 ? (leap ? 29 : 28) : days[s.wMonth - 1]);
}

LRESULT DateProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    DateState* d = State<DateState>(h);
    switch (msg) {
        // A new picker starts on today's date, with the time fields left at zero.
        case WM_NCCREATE: {
            d = new DateState();
            COleDateTime now = COleDateTime::GetCurrentTime();
            d->st.wYear = static_cast<WORD>(now.GetYear());
            d->st.wMonth = static_cast<WORD>(now.GetMonth());
            d->st.wDay = static_cast<WORD>(now.GetDay());
            SetWindowExtra(h, d);
            DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
            return TRUE;
        }
        // The text is shown at WM_CREATE, when the state already exists.
        case WM_CREATE:
            ShowDate(h, d);
            return 0;
        case WM_NCDESTROY:
            delete d;
            SetWindowExtra(h, nullptr);
            return 0;
        case DTM_GETSYSTEMTIME:
            if (d->none) return GDT_NONE;
            if (lParam) *reinterpret_cast<SYSTEMTIME*>(lParam) = d->st;
            return GDT_VALID;
        case DTM_SETSYSTEMTIME:
        // A set from code picks no date through wParam GDT_NONE and tells no one. A set by the
        // user means no date through a null time and sends DTN_DATETIMECHANGE. Clearing needs
        // DTS_SHOWNONE and any date must pass ValidDate; a refused set leaves the state as it was
        // and returns FALSE.
        case AFXM_USER_SETTIME: {
            bool user = msg == AFXM_USER_SETTIME;
            const SYSTEMTIME* s = reinterpret_cast<const SYSTEMTIME*>(lParam);
            bool none = user ? s == nullptr : wParam == GDT_NONE;
            if (none && !(Style(h) & DTS_SHOWNONE)) return FALSE;
            if (!none && (!s || !ValidDate(*s))) return FALSE;
            d->none = none;
            // A set to no date keeps the last date, which the notification still carries beside
            // GDT_NONE.
            if (!none) d->st = *s;
            ShowDate(h, d);
            if (user) {
                NMDATETIMECHANGE nm{};
                nm.dwFlags = none ? GDT_NONE : GDT_VALID;
                nm.st = d->st;
                afx::NotifyParent(h, &nm.nmhdr, DTN_DATETIMECHANGE);
            }
            return TRUE;
        }
        case WM_KILLFOCUS: {
            NMHDR nm{};
            afx::NotifyParent(h, &nm, NM_KILLFOCUS);
            return 0;
        }
        case WM_SETFOCUS: {
            NMHDR nm{};
            afx::NotifyParent(h, &nm, NM_SETFOCUS);
            return 0;
        }
        case WM_SETTEXT:
            // The text cannot be set directly; it always follows the date.
            return FALSE;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// A static object whose constructor registers the classes when the program starts.
struct RegisterClasses {
    RegisterClasses() {
        struct {
            const char* name;
            WNDPROC proc;
            CWnd* (*make)();
        } table[] = {
            {"Button", ButtonProc, [] { return static_cast<CWnd*>(new CButton); }},
            {"Edit", EditProc, [] { return static_cast<CWnd*>(new CEdit); }},
            {"Static", StaticProc, [] { return static_cast<CWnd*>(new CStatic); }},
            {"ComboBox", ComboProc, [] { return static_cast<CWnd*>(new CComboBox); }},
            {"ListBox", ListProc, [] { return static_cast<CWnd*>(new CListBox); }},
            {"ScrollBar", ScrollBarProc, [] { return static_cast<CWnd*>(new CScrollBar); }},
            {"SysDateTimePick32", DateProc, [] { return static_cast<CWnd*>(new CDateTimeCtrl); }},
        };
        for (auto& t : table) {
            WNDCLASS wc{};
            wc.lpfnWndProc = t.proc;
            wc.lpszClassName = t.name;
            // Every control shows the arrow, except an edit, which shows the text cursor.
            wc.hCursor = LoadCursor(nullptr, std::strcmp(t.name, "Edit") == 0 ? IDC_IBEAM : IDC_ARROW);
            RegisterClassA(&wc);
            // The factory gives each class name a function that makes its C++ wrapper.
            afx::RegisterWrapperFactory(t.name, t.make);
        }
    }
} g_registerClasses;

}  // namespace

// ---- wrappers -------------------------------------------------------------------------------------

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0); }
UINT CButton::GetState() const { return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL bHighlight) { ::SendMessageA(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(bHighlight), 0); }
// The same low 16 bits that BM_SETSTYLE replaces.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { ::SendMessageA(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0)); }

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("Edit", "", dwStyle, rect, pParentWnd, nID);
}
// The third argument is accepted but not used.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) { ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar); }
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD a = 0, b = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    nStartChar = static_cast<int>(a);
    nEndChar = static_cast<int>(b);
}
// The packed form holds only 16 bits for each end; the overload with references gives them in
// full.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_GETSEL, 0, 0)); }
// bCanUndo travels in wParam, which EditProc does not read.
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    ::SendMessageA(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}
// Zero sets the largest limit.
void CEdit::LimitText(int nChars) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0)); }

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
}
HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0)); }

// SEND casts both parameters and sends to this wrapper's own window.
#define SEND(msg, w, l) ::SendMessageA(m_hWnd, msg, (WPARAM)(w), (LPARAM)(l))

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("ComboBox", "", dwStyle, rect, pParentWnd, nID);
}
int CComboBox::GetCount() const { return static_cast<int>(SEND(CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SEND(CB_GETCURSEL, 0, 0)); }
// Passing -1 clears the selection; the call then answers CB_ERR.
int CComboBox::SetCurSel(int nSelect) { return static_cast<int>(SEND(CB_SETCURSEL, static_cast<intptr_t>(nSelect), 0)); }
int CComboBox::AddString(LPCTSTR s) { return static_cast<int>(SEND(CB_ADDSTRING, 0, s)); }
int CComboBox::InsertString(int nIndex, LPCTSTR s) { return static_cast<int>(SEND(CB_INSERTSTRING, static_cast<intptr_t>(nIndex), s)); }
int CComboBox::DeleteString(UINT nIndex) { return static_cast<int>(SEND(CB_DELETESTRING, nIndex, 0)); }
void CComboBox::ResetContent() { SEND(CB_RESETCONTENT, 0, 0); }
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const { return static_cast<int>(SEND(CB_GETLBTEXT, nIndex, lpszText)); }
// The length is asked first so the buffer holds the text and its terminator, which is dropped
// afterwards. An index out of range leaves rString empty.
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    int n = GetLBTextLen(nIndex);
    if (n < 0) {
        rString.Empty();
        return;
    }
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    SEND(CB_GETLBTEXT, nIndex, &buf[0]);
    buf.resize(static_cast<size_t>(n));
    rString = CString(buf);
}
int CComboBox::GetLBTextLen(int nIndex) const { return static_cast<int>(SEND(CB_GETLBTEXTLEN, nIndex, 0)); }
DWORD_PTR CComboBox::GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SEND(CB_GETITEMDATA, nIndex, 0)); }
int CComboBox::SetItemData(int nIndex, DWORD_PTR d) { return static_cast<int>(SEND(CB_SETITEMDATA, nIndex, d)); }
void* CComboBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CComboBox::SetItemDataPtr(int nIndex, void* p) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(p)); }
int CComboBox::FindString(int nStartAfter, LPCTSTR s) const { return static_cast<int>(SEND(CB_FINDSTRING, static_cast<intptr_t>(nStartAfter), s)); }
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR s) const {
    return static_cast<int>(SEND(CB_FINDSTRINGEXACT, static_cast<intptr_t>(nIndexStart), s));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR s) { return static_cast<int>(SEND(CB_SELECTSTRING, static_cast<intptr_t>(nStartAfter), s)); }
void CComboBox::ShowDropDown(BOOL bShowIt) { SEND(CB_SHOWDROPDOWN, bShowIt, 0); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SEND(CB_GETDROPPEDSTATE, 0, 0)); }
BOOL CComboBox::LimitText(int nMaxChars) { return static_cast<BOOL>(SEND(CB_LIMITTEXT, nMaxChars, 0)); }

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("ListBox", "", dwStyle, rect, pParentWnd, nID);
}
int CListBox::GetCount() const { return static_cast<int>(SEND(LB_GETCOUNT, 0, 0)); }
int CListBox::AddString(LPCTSTR s) { return static_cast<int>(SEND(LB_ADDSTRING, 0, s)); }
int CListBox::InsertString(int nIndex, LPCTSTR s) { return static_cast<int>(SEND(LB_INSERTSTRING, static_cast<intptr_t>(nIndex), s)); }
int CListBox::DeleteString(UINT nIndex) { return static_cast<int>(SEND(LB_DELETESTRING, nIndex, 0)); }
void CListBox::ResetContent() { SEND(LB_RESETCONTENT, 0, 0); }
int CListBox::GetText(int nIndex, LPTSTR buf) const { return static_cast<int>(SEND(LB_GETTEXT, nIndex, buf)); }
// The same two steps as CComboBox::GetLBText, with list box messages.
void CListBox::GetText(int nIndex, CString& rString) const {
    int n = GetTextLen(nIndex);
    if (n < 0) {
        rString.Empty();
        return;
    }
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    SEND(LB_GETTEXT, nIndex, &buf[0]);
    buf.resize(static_cast<size_t>(n));
    rString = CString(buf);
}
int CListBox::GetTextLen(int nIndex) const { return static_cast<int>(SEND(LB_GETTEXTLEN, nIndex, 0)); }
DWORD_PTR CListBox::GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SEND(LB_GETITEMDATA, nIndex, 0)); }
int CListBox::SetItemData(int nIndex, DWORD_PTR d) { return static_cast<int>(SEND(LB_SETITEMDATA, nIndex, d)); }
void* CListBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CListBox::SetItemDataPtr(int nIndex, void* p) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(p)); }
int CListBox::GetCurSel() const { return static_cast<int>(SEND(LB_GETCURSEL, 0, 0)); }
int CListBox::GetCaretIndex() const { return static_cast<int>(SEND(LB_GETCARETINDEX, 0, 0)); }
int CListBox::SetCaretIndex(int nIndex) { return static_cast<int>(SEND(LB_SETCARETINDEX, static_cast<intptr_t>(nIndex), 0)); }
int CListBox::SetCurSel(int nSelect) { return static_cast<int>(SEND(LB_SETCURSEL, static_cast<intptr_t>(nSelect), 0)); }
int CListBox::GetSel(int nIndex) const { return static_cast<int>(SEND(LB_GETSEL, nIndex, 0)); }
// The state goes in wParam and the index in lParam, the reverse of the method's parameter order.
int CListBox::SetSel(int nIndex, BOOL bSelect) { return static_cast<int>(SEND(LB_SETSEL, bSelect, nIndex)); }
int CListBox::GetSelCount() const { return static_cast<int>(SEND(LB_GETSELCOUNT, 0, 0)); }
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const { return static_cast<int>(SEND(LB_GETSELITEMS, nMaxItems, rgIndex)); }
int CListBox::FindString(int nStartAfter, LPCTSTR s) const { return static_cast<int>(SEND(LB_FINDSTRING, static_cast<intptr_t>(nStartAfter), s)); }
int CListBox::FindStringExact(int nIndexStart, LPCTSTR s) const {
    return static_cast<int>(SEND(LB_FINDSTRINGEXACT, static_cast<intptr_t>(nIndexStart), s));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR s) { return static_cast<int>(SEND(LB_SELECTSTRING, static_cast<intptr_t>(nStartAfter), s)); }
int CListBox::GetTopIndex() const { return static_cast<int>(SEND(LB_GETTOPINDEX, 0, 0)); }
// 0x0197 is the message ListBoxProc handles as LB_SETTOPINDEX.
int CListBox::SetTopIndex(int nIndex) { return static_cast<int>(SEND(0x0197, nIndex, 0)); }
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const { return static_cast<int>(SEND(LB_GETITEMRECT, nIndex, lpRect)); }
// The answer packs the item index in the low word and the outside flag in the high word.
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    DWORD r = static_cast<DWORD>(SEND(0x01A9, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(r) ? TRUE : FALSE;
    return LOWORD(r);
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("ScrollBar", "", dwStyle, rect, pParentWnd, nID);
}

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SysDateTimePick32", "", dwStyle, rect, pParentWnd, nID);
}
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME p) const { return static_cast<DWORD>(SEND(DTM_GETSYSTEMTIME, 0, p)); }
// When the picker has no date, t becomes a date with null status.
DWORD CDateTimeCtrl::GetTime(COleDateTime& t) const {
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    if (r == GDT_VALID) {
        t = COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    } else {
        t = COleDateTime();
        t.SetStatus(COleDateTime::null);
    }
    return r;
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* p) { return static_cast<BOOL>(SEND(DTM_SETSYSTEMTIME, p ? GDT_VALID : GDT_NONE, p)); }
// An invalid date is refused. A null one clears the picker, which needs DTS_SHOWNONE. The time
// fields are passed along, but only the date is checked and shown.
BOOL CDateTimeCtrl::SetTime(const COleDateTime& t) {
    if (t.GetStatus() == COleDateTime::invalid) return FALSE;
    if (t.GetStatus() != COleDateTime::valid) return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.GetYear());
    st.wMonth = static_cast<WORD>(t.GetMonth());
    st.wDay = static_cast<WORD>(t.GetDay());
    st.wHour = static_cast<WORD>(t.GetHour());
    st.wMinute = static_cast<WORD>(t.GetMinute());
    st.wSecond = static_cast<WORD>(t.GetSecond());
    return SetTime(&st);
}

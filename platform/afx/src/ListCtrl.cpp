// The list control's procedure and wrapper.
#include "afx/ListCtrl.h"
#include "afx/Cursor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "CtrlInternal.h"
#include "WndInternal.h"
#include "afx/GdiObject.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace afx {
// One row of the list. texts[0] is the row's label and later entries are sub-items. texts may be
// shorter than the column count, and readers treat a missing entry as empty. After insertion,
// state is written only through ChangeState, so each change of its LVIS_ bits is notified.
struct LItem {
    std::vector<std::string> texts;  // one per sub-item
    int image = 0;
    LPARAM data = 0;
    UINT state = 0;
};
// cx is the column's width in pixels. It is summed for report rows and for finding the header
// column under a click.
struct LColumn {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int cx = 60;
};
// Per-window state, made on WM_NCCREATE and deleted on WM_NCDESTROY. top is the first row shown in
// report view, kept within [0, n - page] by UpdateScroll. mark is the selection mark's index or
// -1, and insert and delete keep it with its row. images is indexed by the LVSIL_ type, 0 to 2.
struct ListViewState {
    std::vector<LItem> items;
    std::vector<LColumn> columns;
    DWORD exStyle = 0;
    int top = 0;
    int mark = -1;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
};

// Returns the window's state only when its class name, lowercased, matches this list's class; any
// other handle gives nullptr. If GetClassNameA fails, for example on a handle already destroyed,
// cls stays empty, so the result is also nullptr. Code that sends a notification calls this again
// afterwards and compares the result with the pointer it had, because a parent's handler may
// destroy the window.
ListViewState* ListOf(HWND h) {
    char cls[32] = "";
    GetClassNameA(h, cls, sizeof cls);
    return win32LowerName(cls) == "syslistview32" ? static_cast<ListViewState*>(GetWindowExtra(h)) : nullptr;
}
}  // namespace afx

using afx::ListViewState;
using afx::LItem;

namespace {

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)); }
bool Report(HWND h) { return (Style(h) & LVS_TYPEMASK) == LVS_REPORT; }
// The header takes room only in report view without LVS_NOCOLUMNHEADER.
int HeaderHeight(HWND h) { return Report(h) && !(Style(h) & LVS_NOCOLUMNHEADER) ? kListHeaderHeight : 0; }

// The number of rows that fit below the header, never less than 1, so page moves and column layout
// never work with 0. A client shorter than one row still gives 1.
int RowsPerColumn(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return std::max(1, static_cast<int>(rc.bottom - HeaderHeight(h)) / kListRowHeight);
}

// In report view a row spans the summed column widths, or the client width when those sum to 0.
// Its y is counted from top, so rows above top get negative coordinates. In other views, items
// fill columns of RowsPerColumn rows and top is not used. With 10 rows per column, item 23 lands
// in column 2, row 3.
RECT ItemRect(HWND h, ListViewState* st, int i) {
    if (Report(h)) {
        int w = 0;
        for (auto& c : st->columns) w += c.cx;
        RECT rc;
        GetClientRect(h, &rc);
        if (w == 0) w = rc.right;
        int y = HeaderHeight(h) + (i - st->top) * kListRowHeight;
        return RECT{0, y, w, y + kListRowHeight};
    }
    int per = RowsPerColumn(h);
    int col = i / per, row = i % per;
    return RECT{col * kListColumnWidth, row * kListRowHeight, (col + 1) * kListColumnWidth, (row + 1) * kListRowHeight};
}

// Sends an NMITEMACTIVATE carrying the item's data when the index is valid, and returns what the
// parent's handler returned. Callers use that value as a veto for LVN_ITEMCHANGING and for
// NM_RCLICK.
LRESULT Notify(HWND h, UINT code, int item, UINT newState = 0, UINT oldState = 0, UINT changed = 0, POINT pt = POINT{0, 0},
               int sub = 0) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = pt;
    ListViewState* st = afx::ListOf(h);
    if (st && item >= 0 && item < static_cast<int>(st->items.size())) nm.lParam = st->items[static_cast<size_t>(item)].data;
    return afx::NotifyParent(h, &nm.hdr, code);
}

// Changes one item's state with LVN_ITEMCHANGING / LVN_ITEMCHANGED; false when vetoed.
bool ChangeState(HWND h, ListViewState* st, int i, UINT state, UINT mask) {
    UINT old = st->items[static_cast<size_t>(i)].state;
    // Bits outside mask keep their old values; bits inside mask come from state. With old
    // SELECTED|FOCUSED, state 0 and mask SELECTED, next is FOCUSED.
    UINT next = (old & ~mask) | (state & mask);
    // When nothing changes, no notification is sent and the call counts as a success.
    if (next == old) return true;
    // A nonzero answer to LVN_ITEMCHANGING leaves the item as it was.
    if (Notify(h, LVN_ITEMCHANGING, i, next, old, LVIF_STATE)) return false;
    // The handler may have destroyed the list or removed items, so the state is fetched again and
    // the index checked before the write.
    st = afx::ListOf(h);
    if (!st || i >= static_cast<int>(st->items.size())) return false;
    st->items[static_cast<size_t>(i)].state = next;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, LVN_ITEMCHANGED, i, next, old, LVIF_STATE);
    return true;
}

// With i == -1 every row is changed. ChangeState is put left of && so that each row is tried even
// after a veto, and the result is false if any row refused. Each loop also stops as soon as the
// window no longer maps to st.
bool SetState(HWND h, ListViewState* st, int i, UINT state, UINT mask) {
    int n = static_cast<int>(st->items.size());
    if (i == -1) {
        bool ok = true;
        for (int k = 0; k < n && afx::ListOf(h) == st; ++k) ok = ChangeState(h, st, k, state, mask) && ok;
        return ok;
    }
    if (i < 0 || i >= n) return false;
    // One selected (and one focused) item at most where the style asks.
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL))
        for (int k = 0; k < n && afx::ListOf(h) == st; ++k)
            if (k != i && (st->items[static_cast<size_t>(k)].state & LVIS_SELECTED)) ChangeState(h, st, k, 0, LVIS_SELECTED);
    // Focus is kept to one row whatever the style, while single selection applies only under
    // LVS_SINGLESEL.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (int k = 0; k < n && afx::ListOf(h) == st; ++k)
            if (k != i && (st->items[static_cast<size_t>(k)].state & LVIS_FOCUSED)) ChangeState(h, st, k, 0, LVIS_FOCUSED);
    // The notifications for the other rows may have destroyed the list or shortened it.
    if (afx::ListOf(h) != st || i >= static_cast<int>(st->items.size())) return false;
    return ChangeState(h, st, i, state, mask);
}

// A negative y gives LVHT_ABOVE and a point inside the header gives nowhere. A point at or below
// the client bottom gives LVHT_BELOW. Any other point is matched against each row's rectangle in
// turn, and rows scrolled above top cannot match because their rectangles lie above the header.
int HitTest(HWND h, ListViewState* st, POINT pt, UINT* flags) {
    int n = static_cast<int>(st->items.size());
    RECT client;
    GetClientRect(h, &client);
    UINT f = LVHT_NOWHERE;
    int hit = -1;
    if (pt.y < HeaderHeight(h)) f = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
    else if (pt.y >= client.bottom) f = LVHT_BELOW;
    else
        for (int i = 0; i < n; ++i) {
            RECT r = ItemRect(h, st, i);
            if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
                hit = i;
                // An icon strip 18 pixels wide is counted only when the view's image list is set:
                // the small list for report and list views, the normal list otherwise.
                int icon = st->images[Report(h) || (Style(h) & LVS_TYPEMASK) == LVS_LIST ? LVSIL_SMALL : LVSIL_NORMAL] ? 18 : 0;
                f = pt.x < r.left + icon ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
                break;
            }
        }
    if (flags) *flags = f;
    return hit;
}

// The private message this procedure takes as the start of a drag. lParam carries the point, and
// wParam is MK_RBUTTON for a right-button drag.
#define AFXM_USER_BEGINDRAG 0x0FF8

// What a press of the mouse button on row i (-1: empty space) does to the selection.
void PressSelect(HWND h, ListViewState* st, int i, bool right) {
    // Ctrl counts only in a list that allows several selected rows.
    bool ctrl = GetKeyState(VK_CONTROL) < 0 && !(Style(h) & LVS_SINGLESEL);
    if (i >= 0) {
        if (ctrl) {
            UINT s = st->items[static_cast<size_t>(i)].state & LVIS_SELECTED;
            // With Ctrl held, the press toggles the row's selection and always focuses it.
            SetState(h, st, i, s ? LVIS_FOCUSED : (LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
        } else if (!(right && (st->items[static_cast<size_t>(i)].state & LVIS_SELECTED))) {
            for (int k = 0; k < static_cast<int>(st->items.size()) && afx::ListOf(h) == st; ++k)
                if (k != i) ChangeState(h, st, k, 0, LVIS_SELECTED);
            if (afx::ListOf(h) == st) SetState(h, st, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        // The mark follows every press on a row, Ctrl or not, unless the list went away during the
        // notifications.
        if (afx::ListOf(h) == st) st->mark = i;
    } else if (!ctrl && !right) {
        SetState(h, st, -1, 0, LVIS_SELECTED);
    }
}

// Declared ahead because KeySelect needs it, while its definition follows the class registration.
void UpdateScroll(HWND h, ListViewState* st);

// The row the keyboard stands on: the focused one, else the selection mark, else the first selected.
int KeyRow(HWND h, ListViewState* st) {
    const int n = static_cast<int>(st->items.size());
    for (int i = 0; i < n; ++i)
        if (st->items[static_cast<size_t>(i)].state & LVIS_FOCUSED) return i;
    if (st->mark >= 0 && st->mark < n) return st->mark;
    for (int i = 0; i < n; ++i)
        if (st->items[static_cast<size_t>(i)].state & LVIS_SELECTED) return i;
    (void)h;
    return -1;
}

// A key moved the list to row i: scrolled into view, then selected alone and focused as a press on the
// row selects it (LVN_ITEMCHANGED for each change); with Ctrl held in a multiple-selection list only the
// focus moves.
void KeySelect(HWND h, ListViewState* st, int i) {
    // An index out of range does nothing, including the -1 that WM_KEYDOWN passes for keys it does
    // not move on.
    if (i < 0 || i >= static_cast<int>(st->items.size())) return;
    if (Report(h)) {
        const int page = RowsPerColumn(h);
        if (i < st->top) st->top = i;
        else if (i >= st->top + page) st->top = i - page + 1;
        UpdateScroll(h, st);
    }
    // Ctrl in a multiple-selection list moves only the focus, leaving the selection as it is.
    if (GetKeyState(VK_CONTROL) < 0 && !(Style(h) & LVS_SINGLESEL)) {
        SetState(h, st, i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        for (int k = 0; k < static_cast<int>(st->items.size()) && afx::ListOf(h) == st; ++k)
            if (k != i) ChangeState(h, st, k, 0, LVIS_SELECTED);
        if (afx::ListOf(h) == st) SetState(h, st, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (afx::ListOf(h) == st) st->mark = i;
}

LRESULT ListViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This is read before the switch. Handlers that notify the parent fetch it again through
    // ListOf.
    ListViewState* st = static_cast<ListViewState*>(GetWindowExtra(h));
    switch (msg) {
        case WM_NCCREATE:
            // The window owns this state, and WM_NCDESTROY frees it.
            SetWindowExtra(h, new ListViewState());
            return TRUE;
        case WM_NCDESTROY:
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Taking the focus sends NM_SETFOCUS to the parent, which may destroy the list; hence
            // the IsWindow check that follows.
            if (GetFocus() != h) SetFocus(h);
            if (!IsWindow(h)) return 0;
            // A left press in the header finds its column from a running sum of widths. With
            // widths 100 and 80, x = 130 falls in column 1. The press sends LVN_COLUMNCLICK unless
            // the style is LVS_NOSORTHEADER, and it never changes the selection.
            if (Report(h) && pt.y >= 0 && pt.y < HeaderHeight(h) && msg == WM_LBUTTONDOWN) {
                int x = 0;
                for (size_t c = 0; c < st->columns.size(); ++c) {
                    x += st->columns[c].cx;
                    if (pt.x < x) {
                        if (!(Style(h) & LVS_NOSORTHEADER)) Notify(h, LVN_COLUMNCLICK, -1, 0, 0, 0, pt, static_cast<int>(c));
                        break;
                    }
                }
                return 0;
            }
            int i = HitTest(h, st, pt, nullptr);
            // A double-click leaves the selection as the first press set it and only sends
            // NM_DBLCLK.
            if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) PressSelect(h, st, i, msg == WM_RBUTTONDOWN);
            if (!IsWindow(h)) return 0;
            UINT code = msg == WM_LBUTTONDOWN ? NM_CLICK : msg == WM_RBUTTONDOWN ? NM_RCLICK : NM_DBLCLK;
            // When the parent returns 0 to NM_RCLICK, the list sends itself WM_CONTEXTMENU with
            // the point in screen coordinates.
            if (!Notify(h, code, i, 0, 0, 0, pt) && msg == WM_RBUTTONDOWN && IsWindow(h)) {
                POINT s = pt;
                ClientToScreen(h, &s);
                SendMessageA(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(s.x, s.y));
            }
            return 0;
        }
        case AFXM_USER_BEGINDRAG: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int i = HitTest(h, st, pt, nullptr);
            // A drag that starts on empty space is refused with FALSE.
            if (i < 0) return FALSE;
            // The press that starts a drag selects the row first, as a press does; a row already
            // selected keeps the selection as it is (a drag of several rows).
            if (!(st->items[static_cast<size_t>(i)].state & LVIS_SELECTED)) {
                if (GetFocus() != h) SetFocus(h);
                if (!IsWindow(h)) return FALSE;
                PressSelect(h, st, i, wParam == MK_RBUTTON);
                if (afx::ListOf(h) != st) return FALSE;
            }
            // TRUE tells the sender that a drag of row i has begun.
            Notify(h, wParam == MK_RBUTTON ? LVN_BEGINRDRAG : LVN_BEGINDRAG, i, 0, 0, 0, pt);
            return TRUE;
        }
        case WM_KEYDOWN: {
            NMLVKEYDOWN nm{};
            nm.wVKey = static_cast<WORD>(wParam);
            // Every key reaches the parent as LVN_KEYDOWN first. Its handler may destroy the list
            // or clear it, so the state is fetched again afterwards.
            afx::NotifyParent(h, &nm.hdr, LVN_KEYDOWN);
            st = afx::ListOf(h);
            if (!st || st->items.empty()) return 0;
            // Up, Down, Home, End and the page keys move the selection row by row.
            const int n = static_cast<int>(st->items.size()), from = KeyRow(h, st), page = std::max(1, RowsPerColumn(h));
            int to = -1;
            switch (wParam) {
                case VK_UP: to = from < 0 ? 0 : std::max(0, from - 1); break;
                case VK_DOWN: to = from < 0 ? 0 : std::min(n - 1, from + 1); break;
                case VK_HOME: to = 0; break;
                case VK_END: to = n - 1; break;
                case VK_PRIOR: to = from < 0 ? 0 : std::max(0, from - page + 1); break;
                case VK_NEXT: to = from < 0 ? 0 : std::min(n - 1, from + page - 1); break;
                default: break;
            }
            KeySelect(h, st, to);
            return 0;
        }
        case WM_CHAR: {
            // A letter or digit moves to the next row whose first column starts with it, going round.
            const unsigned char c = static_cast<unsigned char>(wParam);
            // Only characters from 0x21 to 0x7F are taken. Space, control characters and bytes of
            // 0x80 and up are ignored.
            if (!st || st->items.empty() || c <= 0x20 || c >= 0x80) return 0;
            const int n = static_cast<int>(st->items.size()), from = KeyRow(h, st);
            for (int k = 1; k <= n; ++k) {
                // The search starts just after the current row and wraps, so the current row is
                // tried last. With n = 5 and from = 3, rows 4, 0, 1, 2, 3 are tried in that order.
                // With no current row the search starts at 0. The first letters are compared with
                // case folded.
                const int i = ((from < 0 ? -1 : from) + k) % n;
                const auto& texts = st->items[static_cast<size_t>(i)].texts;
                if (!texts.empty() && !texts[0].empty() && std::toupper(static_cast<unsigned char>(texts[0][0])) == std::toupper(c)) {
                    KeySelect(h, st, i);
                    break;
                }
            }
            return 0;
        }
        case WM_VSCROLL: {
            int code = LOWORD(wParam), n = static_cast<int>(st->items.size());
            if (code == SB_LINEDOWN) ++st->top;
            else if (code == SB_LINEUP) --st->top;
            else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) st->top = HIWORD(wParam);
            // top is capped at n - page and then raised to at least 0. With 30 items and 10 rows
            // the cap is 20; with fewer items than a page, top is 0. Codes not handled above only
            // apply this clamp.
            st->top = std::max(0, std::min(st->top, n - RowsPerColumn(h)));
            SetScrollPos(h, SB_VERT, st->top, TRUE);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_SETFOCUS: {
            NMHDR nm{};
            // Focus changes go to the parent as NM_SETFOCUS and NM_KILLFOCUS, each with a zeroed
            // header.
            afx::NotifyParent(h, &nm, NM_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS: {
            NMHDR nm{};
            afx::NotifyParent(h, &nm, NM_KILLFOCUS);
            return 0;
        }
        case WM_GETDLGCODE:
            // In a dialog, the arrow keys and characters are kept for the list, so WM_KEYDOWN and
            // WM_CHAR reach this procedure.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// A static object that registers the window class at startup, so windows made by that class name
// run ListViewProc. It also registers a factory that makes a CListCtrl wrapper for the class name.
struct RegisterList {
    RegisterList() {
        WNDCLASS wc{};
        wc.lpfnWndProc = ListViewProc;
        wc.lpszClassName = "SysListView32";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
        afx::RegisterWrapperFactory("SysListView32", [] { return static_cast<CWnd*>(new CListCtrl); });
    }
} g_registerList;

// Clamps top to [0, n - page]: with 25 items and 10 rows top is at most 15, and with 4 items it is
// 0. In report view it then sets the scroll range 0 to n - 1, the page and the position. The list
// is repainted in every view. Every change in the number of items calls this.
void UpdateScroll(HWND h, ListViewState* st) {
    int n = static_cast<int>(st->items.size());
    int page = RowsPerColumn(h);
    st->top = std::max(0, std::min(st->top, n - page));
    if (Report(h)) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, n - 1, static_cast<UINT>(page), st->top, 0};
        SetScrollInfo(h, SB_VERT, &si, FALSE);
    }
    InvalidateRect(h, nullptr, TRUE);
}

}  // namespace

// Looks the state up again on every use, so a wrapper whose window is gone or is not a list gets
// null.
#define ST afx::ListOf(m_hWnd)
#define VALID(st, i) ((st) && (i) >= 0 && (i) < static_cast<int>((st)->items.size()))

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SysListView32", "", dwStyle, rect, pParentWnd, nID);
}

// Replaces the whole extended style, with no mask, and returns the previous value.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    ListViewState* st = ST;
    if (!st) return 0;
    DWORD old = st->exStyle;
    st->exStyle = dwNewStyle;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    ListViewState* st = ST;
    return st ? st->exStyle : 0;
}

// A negative width is worked out from the heading: "Name" gives 4 * 6 + 12 = 36. A position past
// the end appends the column. The last argument is ignored.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int) {
    ListViewState* st = ST;
    if (!st || nCol < 0) return -1;
    afx::LColumn c;
    c.text = lpszColumnHeading ? lpszColumnHeading : "";
    c.fmt = nFormat;
    c.cx = nWidth < 0 ? static_cast<int>(c.text.size()) * 6 + 12 : nWidth;
    nCol = std::min(nCol, static_cast<int>(st->columns.size()));
    st->columns.insert(st->columns.begin() + nCol, c);
    // A row gets an empty entry at nCol, which pushes its later sub-items right, only when nCol >
    // 0 and the row already has texts past that point. Inserting at 0 leaves each label at
    // texts[0].
    for (auto& it : st->items)
        if (static_cast<int>(it.texts.size()) > nCol && nCol > 0) it.texts.insert(it.texts.begin() + nCol, std::string());
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return nCol;
}

// Fields not flagged in the mask take defaults: empty text, left alignment, and a width worked out
// from the text.
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* p) {
    if (!p) return -1;
    return InsertColumn(nCol, (p->mask & LVCF_TEXT) ? p->pszText : "", (p->mask & LVCF_FMT) ? p->fmt : LVCFMT_LEFT,
                        (p->mask & LVCF_WIDTH) ? p->cx : -1);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    ListViewState* st = ST;
    if (!st || nCol < 0 || nCol >= static_cast<int>(st->columns.size())) return FALSE;
    st->columns.erase(st->columns.begin() + nCol);
    // Removes entry nCol from each row long enough to have one. Shorter rows are left as they are.
    for (auto& it : st->items)
        if (nCol < static_cast<int>(it.texts.size())) it.texts.erase(it.texts.begin() + nCol);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
    ListViewState* st = ST;
    return st && nCol >= 0 && nCol < static_cast<int>(st->columns.size()) ? st->columns[static_cast<size_t>(nCol)].cx : 0;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    ListViewState* st = ST;
    if (!st || nCol < 0 || nCol >= static_cast<int>(st->columns.size())) return FALSE;
    st->columns[static_cast<size_t>(nCol)].cx = cx;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    ListViewState* st = ST;
    return st ? static_cast<int>(st->columns.size()) : 0;
}

CString CListCtrl::GetColumnText(int nCol) const {
    ListViewState* st = ST;
    return st && nCol >= 0 && nCol < static_cast<int>(st->columns.size()) ? CString(st->columns[static_cast<size_t>(nCol)].text) : CString();
}

int CListCtrl::InsertItem(const LVITEM* p) {
    ListViewState* st = ST;
    // Only whole items can be inserted; a nonzero iSubItem gives -1.
    if (!st || !p || p->iSubItem != 0) return -1;
    LItem it;
    it.texts.push_back((p->mask & LVIF_TEXT) && p->pszText ? p->pszText : "");
    if (p->mask & LVIF_IMAGE) it.image = p->iImage;
    if (p->mask & LVIF_PARAM) it.data = p->lParam;
    // Selection and focus bits are dropped, so those two states change only through SetState and
    // are always notified.
    if (p->mask & LVIF_STATE) it.state = p->state & p->stateMask & ~(LVIS_SELECTED | LVIS_FOCUSED);
    int n = static_cast<int>(st->items.size());
    // A negative position inserts at 0 and one past the end appends.
    int at = std::max(0, std::min(p->iItem, n));
    DWORD s = GetStyle();
    // Sorted styles ignore iItem. In ascending order the item goes before the first label that
    // compares greater, so equal labels stay in insertion order. Inserting "b" among a, b, b, c
    // lands at 3. Descending order stops at the first label that compares less.
    if (s & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        at = 0;
        bool desc = (s & LVS_SORTDESCENDING) != 0;
        while (at < n) {
            int c = afx::CompareItems(st->items[static_cast<size_t>(at)].texts[0], it.texts[0]);
            if (desc ? c < 0 : c > 0) break;
            ++at;
        }
    }
    st->items.insert(st->items.begin() + at, it);
    // A mark at or after the insertion point moves with its row.
    if (st->mark >= at) ++st->mark;
    // The scroll range is updated before LVN_INSERTITEM, so the parent sees the new count.
    UpdateScroll(m_hWnd, st);
    Notify(m_hWnd, LVN_INSERTITEM, at);
    return at;
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam) {
    LVITEM it{};
    it.mask = nMask;
    it.iItem = nItem;
    it.pszText = const_cast<LPSTR>(lpszItem);
    it.state = nState;
    it.stateMask = nStateMask;
    it.iImage = nImage;
    it.lParam = lParam;
    return InsertItem(&it);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

BOOL CListCtrl::DeleteItem(int nItem) {
    ListViewState* st = ST;
    if (!VALID(st, nItem)) return FALSE;
    // The notification is sent while the item still exists, so its data reaches the handler. The
    // handler may remove rows or destroy the list, so both are checked again.
    Notify(m_hWnd, LVN_DELETEITEM, nItem);
    st = ST;
    if (!VALID(st, nItem)) return FALSE;
    st->items.erase(st->items.begin() + nItem);
    // A mark on the deleted row is cleared, and a mark below it moves up one.
    if (st->mark == nItem) st->mark = -1;
    else if (st->mark > nItem) --st->mark;
    UpdateScroll(m_hWnd, st);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ListViewState* st = ST;
    if (!st) return FALSE;
    // When the parent returns 0 to LVN_DELETEALLITEMS, an LVN_DELETEITEM follows for each row in
    // order; a nonzero answer skips them.
    if (!Notify(m_hWnd, LVN_DELETEALLITEMS, -1))
        for (int i = 0; i < static_cast<int>(st->items.size()); ++i) Notify(m_hWnd, LVN_DELETEITEM, i);
    st = ST;
    if (!st) return FALSE;
    st->items.clear();
    // Nothing is left to mark or scroll, so the mark and top are reset.
    st->mark = -1;
    st->top = 0;
    UpdateScroll(m_hWnd, st);
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ListViewState* st = ST;
    return st ? static_cast<int>(st->items.size()) : 0;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    ListViewState* st = ST;
    if (!VALID(st, nItem) || nSubItem < 0) return CString();
    const auto& t = st->items[static_cast<size_t>(nItem)].texts;
    return nSubItem < static_cast<int>(t.size()) ? CString(t[static_cast<size_t>(nSubItem)]) : CString();
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    CString s = GetItemText(nItem, nSubItem);
    if (!lpszText || nLen <= 0) return 0;
    // At most nLen - 1 bytes are copied and the buffer is always terminated. "abcdef" with nLen 4
    // gives "abc" and returns 3.
    int n = std::min(s.GetLength(), nLen - 1);
    std::memcpy(lpszText, static_cast<LPCSTR>(s), static_cast<size_t>(n));
    lpszText[n] = 0;
    return n;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    ListViewState* st = ST;
    if (!VALID(st, nItem) || nSubItem < 0) return FALSE;
    auto& t = st->items[static_cast<size_t>(nItem)].texts;
    // texts grows with empty entries as needed: a row with only its label gets entries 1 and 2
    // empty when sub-item 3 is set. A null text is stored as empty.
    if (static_cast<int>(t.size()) <= nSubItem) t.resize(static_cast<size_t>(nSubItem) + 1);
    t[static_cast<size_t>(nSubItem)] = lpszText ? lpszText : "";
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    ListViewState* st = ST;
    return VALID(st, nItem) ? static_cast<DWORD_PTR>(st->items[static_cast<size_t>(nItem)].data) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    ListViewState* st = ST;
    if (!VALID(st, nItem)) return FALSE;
    st->items[static_cast<size_t>(nItem)].data = static_cast<LPARAM>(dwData);
    return TRUE;
}

int CListCtrl::GetItemImage(int nItem) const {
    ListViewState* st = ST;
    return VALID(st, nItem) ? st->items[static_cast<size_t>(nItem)].image : -1;
}

BOOL CListCtrl::GetItem(LVITEM* p) const {
    ListViewState* st = ST;
    if (!p || !VALID(st, p->iItem)) return FALSE;
    const LItem& it = st->items[static_cast<size_t>(p->iItem)];
    // Text comes from iSubItem, and state is masked by stateMask.
    if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0) GetItemText(p->iItem, p->iSubItem, p->pszText, p->cchTextMax);
    if (p->mask & LVIF_IMAGE) p->iImage = it.image;
    if (p->mask & LVIF_PARAM) p->lParam = it.data;
    if (p->mask & LVIF_STATE) p->state = it.state & p->stateMask;
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* p) {
    ListViewState* st = ST;
    if (!p || !VALID(st, p->iItem)) return FALSE;
    if (p->mask & LVIF_TEXT) SetItemText(p->iItem, p->iSubItem, p->pszText);
    if (p->mask & LVIF_IMAGE) st->items[static_cast<size_t>(p->iItem)].image = p->iImage;
    if (p->mask & LVIF_PARAM) st->items[static_cast<size_t>(p->iItem)].data = p->lParam;
    // With LVIF_STATE the result is SetItemState's, which can be FALSE on a veto even though text,
    // image and data were already stored.
    if (p->mask & LVIF_STATE) return SetItemState(p->iItem, p->state, p->stateMask);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask, LPARAM lParam) {
    LVITEM it{};
    it.mask = nMask;
    it.iItem = nItem;
    it.iSubItem = nSubItem;
    it.pszText = const_cast<LPSTR>(lpszItem);
    it.iImage = nImage;
    it.state = nState;
    it.stateMask = nStateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    ListViewState* st = ST;
    return VALID(st, nItem) ? st->items[static_cast<size_t>(nItem)].state & nMask : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    ListViewState* st = ST;
    if (!st) return FALSE;
    // Selecting a row moves the mark to it before any notification, so the mark moves even when
    // the change is then vetoed. With nItem -1, every row is changed by SetState.
    if (nItem >= 0 && (nMask & LVIS_SELECTED) && (nState & LVIS_SELECTED)) st->mark = nItem;
    return SetState(m_hWnd, st, nItem, nState, nMask) ? TRUE : FALSE;
}

BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem) { return pItem ? SetItemState(nItem, pItem->state, pItem->stateMask) : FALSE; }

UINT CListCtrl::GetSelectedCount() const {
    ListViewState* st = ST;
    UINT n = 0;
    if (st)
        for (auto& it : st->items) n += (it.state & LVIS_SELECTED) ? 1 : 0;
    return n;
}

// A POSITION holds index + 1, so row 0 is not null and null means the end.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(i + 1));
}

// Returns the row pos stands for and moves pos to the next selected row. With rows 2 and 5
// selected, pos starts at 3; the first call returns 2 and sets pos to 6, and the second returns 5
// and sets pos to null.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int i = static_cast<int>(reinterpret_cast<uintptr_t>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(next + 1));
    return i;
}

// Searches forward only, from nItem + 1, for a row that has every requested bit. With neither
// flag, want is 0 and the next row is returned if there is one. Other flags do not change the
// search.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    ListViewState* st = ST;
    if (!st) return -1;
    UINT want = (nFlags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (nFlags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    for (int i = nItem + 1; i < static_cast<int>(st->items.size()); ++i)
        if ((st->items[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
}

int CListCtrl::GetSelectionMark() const {
    ListViewState* st = ST;
    return st ? st->mark : -1;
}

// The index is stored without a range check; KeyRow ignores a mark out of range.
int CListCtrl::SetSelectionMark(int iIndex) {
    ListViewState* st = ST;
    if (!st) return -1;
    int old = st->mark;
    st->mark = iIndex;
    return old;
}

// The search begins after nStart, so -1 searches from row 0. LVFI_PARAM matches the item's data. A
// partial match cuts the label to the length of psz before comparing, so "Report1" against "rep"
// compares "Rep" with "rep".
int CListCtrl::FindItem(LVFINDINFO* p, int nStart) const {
    ListViewState* st = ST;
    if (!st || !p) return -1;
    for (int i = nStart + 1; i < static_cast<int>(st->items.size()); ++i) {
        const LItem& it = st->items[static_cast<size_t>(i)];
        if ((p->flags & LVFI_PARAM) && it.data == p->lParam) return i;
        if ((p->flags & (LVFI_STRING | LVFI_PARTIAL)) && p->psz) {
            std::string t = it.texts[0];
            if (p->flags & LVFI_PARTIAL) t = t.substr(0, std::strlen(p->psz));
            if (afx::CompareItems(t, p->psz) == 0) return i;
        }
    }
    return -1;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    ListViewState* st = ST;
    if (!st || !pfnCompare) return FALSE;
    // The sort is stable, so rows the callback calls equal keep their order. Rows carry their
    // state with them, but mark and top are left as indexes.
    std::stable_sort(st->items.begin(), st->items.end(), [&](const LItem& a, const LItem& b) {
        return pfnCompare(a.data, b.data, static_cast<LPARAM>(dwData)) < 0;
    });
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    ListViewState* st = ST;
    // The qualified name reaches the file's own HitTest rather than this member.
    return st ? ::HitTest(m_hWnd, st, pt, pFlags) : -1;
}

int CListCtrl::HitTest(LVHITTESTINFO* p) const {
    if (!p) return -1;
    // Only whole rows are hit, so iSubItem is always 0.
    p->iItem = HitTest(CPoint(p->pt), &p->flags);
    p->iSubItem = 0;
    return p->iItem;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    ListViewState* st = ST;
    if (!VALID(st, nItem) || !lpRect) return FALSE;
    RECT r = ItemRect(m_hWnd, st, nItem);
    // The 18-pixel icon strip counts whenever the small image list is set, whatever the view.
    int icon = st->images[LVSIL_SMALL] ? 18 : 0;
    if (nCode == LVIR_ICON) r.right = r.left + icon;
    else if (nCode == LVIR_LABEL) {
        r.left += icon;
        // In report view the label ends at the first column's right edge. With widths 120 and 80
        // and small icons set, the label spans x 18 to 120. Other codes give the whole row.
        if (Report(m_hWnd) && !st->columns.empty()) r.right = st->columns[0].cx;
    }
    *lpRect = r;
    return TRUE;
}

BOOL CListCtrl::GetItemPosition(int nItem, LPPOINT lpPoint) const {
    RECT r;
    if (!GetItemRect(nItem, &r, LVIR_BOUNDS) || !lpPoint) return FALSE;
    *lpPoint = POINT{r.left, r.top};
    return TRUE;
}

// Scrolls only in report view; other views return TRUE unchanged. The second argument is ignored.
BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    ListViewState* st = ST;
    if (!VALID(st, nItem)) return FALSE;
    if (Report(m_hWnd)) {
        int page = RowsPerColumn(m_hWnd);
        if (nItem < st->top) st->top = nItem;
        else if (nItem >= st->top + page) st->top = nItem - page + 1;
        UpdateScroll(m_hWnd, st);
    }
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    ListViewState* st = ST;
    return st ? st->top : 0;
}

int CListCtrl::GetCountPerPage() const { return RowsPerColumn(m_hWnd); }
BOOL CListCtrl::RedrawItems(int, int) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}
BOOL CListCtrl::Update(int) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    ListViewState* st = ST;
    if (!st || nImageListType < 0 || nImageListType > 2) return nullptr;
    HIMAGELIST old = st->images[nImageListType];
    // Only the image list's handle is kept.
    st->images[nImageListType] = pImageList ? pImageList->m_hImageList : nullptr;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return CImageList::FromHandle(old);
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
    ListViewState* st = ST;
    return st && nImageListType >= 0 && nImageListType <= 2 ? CImageList::FromHandle(st->images[nImageListType]) : nullptr;
}

CImageList* CListCtrl::CreateDragImage(int nItem, LPPOINT lpPoint) {
    RECT r;
    if (!GetItemRect(nItem, &r, LVIR_BOUNDS)) return nullptr;
    // The image is the size of the row's bounds and shows its small image and label; lpPoint
    // receives the row's top-left corner.
    if (lpPoint) *lpPoint = POINT{r.left, r.top};
    CImageList* icons = GetImageList(LVSIL_SMALL);
    return afx::NewDragImage(r.right - r.left, r.bottom - r.top, icons ? icons->m_hImageList : nullptr, GetItemImage(nItem),
                             GetItemText(nItem, 0).str());
}

// Writes one line per row: "*" when selected, "^" when drop-highlighted, then the texts joined by
// " | ", padded to the column count (at least 1), and finally the data and image. A selected row
// {"a", "b"} with 3 columns, data 7 and image 0 gives "*a | b |  | 7 | 0".
std::string CListCtrl::Dump() const {
    ListViewState* st = ST;
    std::string out;
    if (!st) return out;
    for (const LItem& it : st->items) {
        std::string line = (it.state & LVIS_SELECTED) ? "*" : "";
        if (it.state & LVIS_DROPHILITED) line += "^";
        size_t cols = std::max(st->columns.size(), static_cast<size_t>(1));
        for (size_t c = 0; c < std::max(cols, it.texts.size()); ++c) {
            if (c) line += " | ";
            line += c < it.texts.size() ? it.texts[c] : "";
        }
        line += " | " + std::to_string(static_cast<long long>(it.data)) + " | " + std::to_string(it.image);
        out += line + "\n";
    }
    return out;
}

// The tree control's procedure and wrapper.
#include "afx/TreeCtrl.h"
#include "afx/Cursor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "CtrlInternal.h"
#include "WndInternal.h"
#include "afx/GdiObject.h"

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace afx {
// One item of the tree. Its address, cast by H, is the item's handle. The order of kids is the
// order the rows are shown in. state holds TVIS_ bits, and its TVIS_SELECTED bit follows
// TreeState::selected through TreeSelect and Delete.
struct TNode {
    std::string text;
    int image = 0, selImage = 0;
    LPARAM data = 0;
    UINT state = 0;
    TNode* parent = nullptr;
    std::vector<TNode*> kids;
};

// The state of one tree window, kept in the window's extra data from WM_NCCREATE to WM_NCDESTROY.
// all holds every live item except the embedded root. It is both the set that N checks handles
// against and the set this destructor frees. selected, drop and editing are null or members of
// all. top is the index of the first row shown, and images is indexed by image list type 0 to 2.
struct TreeState {
    TNode root;
    std::set<TNode*> all;
    TNode* selected = nullptr;
    TNode* drop = nullptr;
    TNode* editing = nullptr;
    HWND edit = nullptr;
    WNDPROC editSuper = nullptr;
    bool ending = false;
    int top = 0;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    size_t siblingHint = 0;  // where the last sibling lookup found its item
    // Frees each item without sending TVN_DELETEITEM. The root is a member and is not in all, so
    // it is not deleted here.
    ~TreeState() {
        for (TNode* n : all) delete n;
    }
};

// Gives the state only while the window's class, lowercased, is systreeview32. Callers check again
// after each notification, because a handler may have destroyed the window, and then the handle no
// longer names this tree.
TreeState* TreeOf(HWND h) {
    char cls[32] = "";
    GetClassNameA(h, cls, sizeof cls);
    return win32LowerName(cls) == "systreeview32" ? static_cast<TreeState*>(GetWindowExtra(h)) : nullptr;
}
}  // namespace afx

using afx::TNode;
using afx::TreeState;

namespace {

HTREEITEM H(TNode* n) { return reinterpret_cast<HTREEITEM>(n); }

// Turns a handle back into an item only if all still holds it, so a deleted or foreign handle
// yields null rather than a freed pointer. TVI_ROOT maps to the embedded root, which most wrapper
// methods then refuse through their n->parent check.
TNode* N(TreeState* st, HTREEITEM h) {
    if (!st || !h) return nullptr;
    if (h == TVI_ROOT) return &st->root;
    TNode* n = reinterpret_cast<TNode*>(h);
    return st->all.count(n) ? n : nullptr;
}

// The position of n among its siblings. Walks over siblings go one step at a time, so the item is
// looked for at the last position found and beside it before the siblings are searched; a walk over
// k siblings then costs k steps, not k * k / 2.
size_t SiblingIndex(TreeState* st, TNode* n) {
    // Needs n to have a parent. With a hint of 0, hint - 1 wraps to the largest size_t and fails
    // the size check. A single hint is shared by every parent, so a stale one only costs the full
    // search below. For example, walking forward from index 2 finds index 3 at hint + 1 on the
    // first try.
    const std::vector<TNode*>& sib = n->parent->kids;
    for (size_t i : {st->siblingHint + 1, st->siblingHint, st->siblingHint - 1})
        if (i < sib.size() && sib[i] == n) return st->siblingHint = i;
    return st->siblingHint = static_cast<size_t>(std::find(sib.begin(), sib.end(), n) - sib.begin());
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)); }

// Lists the rows in display order: each child, then its own children only when it is expanded. The
// root's kids are always listed. For example, A expanded with a1 and a2, and B collapsed with b1,
// gives A, a1, a2, B. Geometry, hit testing, scrolling and the keys all index this list.
void Visible(const TNode* parent, std::vector<TNode*>& out) {
    for (TNode* k : parent->kids) {
        out.push_back(k);
        if (k->state & TVIS_EXPANDED) Visible(k, out);
    }
}

// Counts ancestors below the root, so top-level items have depth 0 and their children depth 1.
int Depth(const TNode* n) {
    int d = 0;
    for (const TNode* p = n->parent; p && p->parent; p = p->parent) ++d;
    return d;
}

// An estimate rather than a measurement: 6 pixels a character plus 4, so "abc" is 22 pixels wide.
int TextWidth(const std::string& s) { return static_cast<int>(s.size()) * 6 + 4; }

// With a null item only the mask and a null hItem are set, and the callers' zeroed structs supply
// the rest. pszText points into the item's own string and is valid only while that item and its
// text stay unchanged.
void FillItem(TVITEM& it, TNode* n) {
    it.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    it.hItem = H(n);
    if (!n) return;
    it.state = n->state;
    it.pszText = const_cast<LPSTR>(n->text.c_str());
    it.iImage = n->image;
    it.iSelectedImage = n->selImage;
    it.cChildren = n->kids.empty() ? 0 : 1;
    it.lParam = n->data;
}

// Gives back the parent's answer; for TVN_SELCHANGING a nonzero answer vetoes the change.
LRESULT Notify(HWND h, UINT code, TNode* oldItem, TNode* newItem, UINT action, POINT pt = POINT{0, 0}) {
    NMTREEVIEW nm{};
    nm.action = action;
    FillItem(nm.itemOld, oldItem);
    FillItem(nm.itemNew, newItem);
    nm.ptDrag = pt;
    return afx::NotifyParent(h, &nm.hdr, code);
}

// Inclusive: an item counts as under itself.
bool IsUnder(const TNode* n, const TNode* ancestor) {
    for (; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

// Expands every ancestor below the root so that n becomes a row of Visible. TVIS_EXPANDEDONCE is
// not set.
void ExpandParents(TNode* n) {
    for (TNode* p = n->parent; p && p->parent; p = p->parent) p->state |= TVIS_EXPANDED;
}

// Clamps top to the range 0 to rows - page. With 10 rows and a page of 4, top is at most 6; with
// fewer rows than a page, rows - page is negative and top becomes 0. The whole client area is then
// repainted, so every change to the rows or their order ends here.
void UpdateScroll(HWND h, TreeState* st) {
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    RECT rc;
    GetClientRect(h, &rc);
    int page = std::max(1, static_cast<int>(rc.bottom) / kTreeRowHeight);
    st->top = std::max(0, std::min(st->top, static_cast<int>(vis.size()) - page));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(vis.size()) - 1, static_cast<UINT>(page), st->top, 0};
    SetScrollInfo(h, SB_VERT, &si, FALSE);
    InvalidateRect(h, nullptr, TRUE);
}

}  // namespace

namespace afx {

// The rows and rectangles the geometry comment of TreeCtrl.h describes.
bool TreeItemRect(HWND h, TreeState* st, TNode* n, RECT* rc, bool textOnly) {
    // Gives false when n is not a row, because an ancestor is collapsed. A row scrolled off the
    // page still gives true, with a rectangle outside the client area.
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    auto it = std::find(vis.begin(), vis.end(), n);
    if (it == vis.end()) return false;
    int row = static_cast<int>(it - vis.begin()) - st->top;
    RECT client;
    GetClientRect(h, &client);
    if (!textOnly) {
        *rc = RECT{0, row * kTreeRowHeight, client.right, (row + 1) * kTreeRowHeight};
        return true;
    }
    // The label starts after the indent, which is one kTreeIndent per depth plus one more with
    // TVS_LINESATROOT, and after an 18-pixel icon cell when a normal image list is set. For
    // example, depth 1 with TVS_LINESATROOT and icons gives 2 * kTreeIndent + 18.
    int x = (Depth(n) + ((Style(h) & TVS_LINESATROOT) ? 1 : 0)) * kTreeIndent + (st->images[TVSIL_NORMAL] ? 18 : 0);
    *rc = RECT{x, row * kTreeRowHeight, x + TextWidth(n->text), (row + 1) * kTreeRowHeight};
    return true;
}

// Uses the same layout as TreeItemRect. Left of the indent is the indent area, whose last
// kTreeIndent pixels are the button cell for an item with children. Then comes the icon cell, then
// the label of width TextWidth, then the right area. Points above, below or past the last row give
// no item.
HTREEITEM TreeHitTest(HWND h, TreeState* st, POINT pt, UINT* flags) {
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    RECT client;
    GetClientRect(h, &client);
    UINT f = 0;
    TNode* hit = nullptr;
    if (pt.y < 0) f = TVHT_ABOVE;
    else if (pt.y >= client.bottom) f = TVHT_BELOW;
    else {
        // pt.y is known to be inside the client area here, so the row is its offset from top.
        int row = pt.y / kTreeRowHeight + st->top;
        if (row >= static_cast<int>(vis.size())) f = TVHT_NOWHERE;
        else {
            hit = vis[static_cast<size_t>(row)];
            int indent = (Depth(hit) + ((Style(h) & TVS_LINESATROOT) ? 1 : 0)) * kTreeIndent;
            int icon = st->images[TVSIL_NORMAL] ? 18 : 0;
            if (pt.x < indent) f = (pt.x >= indent - kTreeIndent && !hit->kids.empty()) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            else if (pt.x < indent + icon) f = TVHT_ONITEMICON;
            else if (pt.x < indent + icon + TextWidth(hit->text)) f = TVHT_ONITEMLABEL;
            else f = TVHT_ONITEMRIGHT;
        }
    }
    if (flags) *flags = f;
    // TVHT_ONITEM is the icon, label and state icon bits together. So an item is returned for
    // every part of a row, and null for above, below and nowhere.
    return (f & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)) ? H(hit) : nullptr;
}

// Selects n, or deselects with a null n, unless TVN_SELCHANGING is vetoed. The handler may delete
// items or destroy the window, so the window, the tree and n are all checked again before anything
// changes. It does not scroll; TreeKey scrolls after calling it.
BOOL TreeSelect(HWND h, TreeState* st, TNode* n, UINT action) {
    if (n == st->selected) return TRUE;
    TNode* old = st->selected;
    if (Notify(h, TVN_SELCHANGING, old, n, action)) return FALSE;
    if (!IsWindow(h) || afx::TreeOf(h) != st) return FALSE;
    if (n && !st->all.count(n)) return FALSE;  // deleted by the handler
    // The old item's bit is cleared only if the old item still exists; TVN_SELCHANGED then reports
    // it as null if a handler deleted it.
    if (old && st->all.count(old)) old->state &= ~TVIS_SELECTED;
    st->selected = n;
    if (n) {
        n->state |= TVIS_SELECTED;
        // Expands the ancestors so that the selection is always a row when it is set.
        ExpandParents(n);
    }
    UpdateScroll(h, st);
    Notify(h, TVN_SELCHANGED, old && st->all.count(old) ? old : nullptr, n, action);
    return TRUE;
}

}  // namespace afx

namespace {

// Works children first, over a copy of kids because each recursive call erases itself from its
// parent. So TVN_DELETEITEM arrives for each descendant before its ancestor, while the item is
// still linked and readable. Needs n->parent. It clears only drop; Delete deals with selected and
// editing beforehand.
void DeleteNode(HWND h, TreeState* st, TNode* n) {
    std::vector<TNode*> kids = n->kids;
    for (TNode* k : kids) DeleteNode(h, st, k);
    Notify(h, TVN_DELETEITEM, n, nullptr, 0);
    auto& sib = n->parent->kids;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    if (st->drop == n) st->drop = nullptr;
    st->all.erase(n);
    delete n;
}

BOOL Delete(HWND h, TreeState* st, TNode* n) {
    // TVI_ROOT deletes every top-level item. The selection is cleared before any TVN_DELETEITEM is
    // sent, and TVN_SELCHANGED, with both items null, is sent only if something had been selected.
    if (n == &st->root) {
        std::vector<TNode*> roots = st->root.kids;
        bool had = st->selected != nullptr;
        st->selected = nullptr;
        for (TNode* r : roots) DeleteNode(h, st, r);
        if (had) Notify(h, TVN_SELCHANGED, nullptr, nullptr, TVC_UNKNOWN);
        UpdateScroll(h, st);
        return TRUE;
    }
    // When the selection lies in the deleted branch, a successor is chosen from outside it. For
    // siblings A, B, C, deleting a selected B selects C, and deleting a selected C selects B. An
    // only child passes the selection to its parent, and an only top-level item leaves nothing
    // selected.
    bool moves = st->selected && IsUnder(st->selected, n);
    TNode* next = nullptr;
    if (moves) {
        // The next sibling, else the previous one, else the parent.
        auto& sib = n->parent->kids;
        auto it = std::find(sib.begin(), sib.end(), n);
        if (it + 1 != sib.end()) next = *(it + 1);
        else if (it != sib.begin()) next = *(it - 1);
        else if (n->parent != &st->root) next = n->parent;
        st->selected = nullptr;
    }
    // A label being edited inside the branch loses its editor before the items go, so the editor
    // never points to a freed item.
    if (st->editing && IsUnder(st->editing, n)) {
        DestroyWindow(st->edit);
        st->edit = nullptr;
        st->editing = nullptr;
    }
    DeleteNode(h, st, n);
    // The successor is selected directly, with TVN_SELCHANGED but no TVN_SELCHANGING, so this move
    // cannot be vetoed.
    if (moves) {
        if (next) {
            next->state |= TVIS_SELECTED;
            st->selected = next;
            Notify(h, TVN_SELCHANGED, nullptr, next, TVC_UNKNOWN);
        }
    }
    // The scroll update runs only while the window still exists after the deletion notifications.
    if (IsWindow(h)) UpdateScroll(h, st);
    return TRUE;
}

HTREEITEM Insert(HWND h, TreeState* st, const TVINSERTSTRUCT* is) {
    // A null parent means the root; an unknown parent handle gives null, and the unique_ptr frees
    // the new item.
    TNode* parent = N(st, is->hParent ? is->hParent : TVI_ROOT);
    if (!parent) return nullptr;
    auto n = std::make_unique<TNode>();
    const TVITEM& it = is->item;
    if (it.mask & TVIF_TEXT) n->text = it.pszText ? it.pszText : "";
    if (it.mask & TVIF_IMAGE) n->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
    if (it.mask & TVIF_PARAM) n->data = it.lParam;
    // TVIS_SELECTED is dropped, because only TreeSelect sets the selection.
    if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~TVIS_SELECTED;
    n->parent = parent;
    auto& sib = parent->kids;
    size_t pos;
    if (is->hInsertAfter == TVI_FIRST) pos = 0;
    else if (is->hInsertAfter == TVI_LAST || !is->hInsertAfter) pos = sib.size();
    else if (is->hInsertAfter == TVI_SORT) {
        // Moves past every sibling that CompareItems ranks at or before the new text, so a new
        // item goes after equal ones. For siblings "a" and "c", inserting "b" stops at "c" and
        // gives position 1.
        pos = 0;
        while (pos < sib.size() && afx::CompareItems(sib[pos]->text, n->text) <= 0) ++pos;
    } else {
        // A given hInsertAfter must be a child of this same parent; otherwise nothing is inserted
        // and null is returned.
        TNode* after = N(st, is->hInsertAfter);
        auto f = std::find(sib.begin(), sib.end(), after);
        if (!after || f == sib.end()) return nullptr;
        pos = static_cast<size_t>(f - sib.begin()) + 1;
    }
    // Released from the unique_ptr only once its position is known, so every early return above
    // frees it.
    TNode* raw = n.release();
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(pos), raw);
    st->all.insert(raw);
    UpdateScroll(h, st);
    return H(raw);
}

// ending stops the nested call: destroying a focused editor sends it WM_KILLFOCUS, and
// LabelEditProc would otherwise end the edit again. The text is read before TVN_ENDLABELEDIT.
// pszText is null when cancelled, and only a nonzero answer stores the text, and only if the item
// still exists.
void EndEdit(HWND h, TreeState* st, bool cancel) {
    if (!st->editing || st->ending) return;
    st->ending = true;
    TNode* n = st->editing;
    std::string text = GetWindowTextRaw(st->edit);
    NMTVDISPINFO nm{};
    FillItem(nm.item, n);
    nm.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    // For an empty string, &text[0] points at its terminating null.
    nm.item.pszText = cancel ? nullptr : &text[0];
    nm.item.cchTextMax = static_cast<int>(text.size());
    LRESULT accept = afx::NotifyParent(h, &nm.hdr, TVN_ENDLABELEDIT);
    // If a handler destroyed the window or replaced the tree, this returns before touching the
    // editor.
    if (!IsWindow(h) || afx::TreeOf(h) != st) return;
    HWND edit = st->edit;
    // edit and editing are cleared before DestroyWindow, so messages the editor gets while it is
    // destroyed no longer match st->edit in LabelEditProc.
    st->edit = nullptr;
    st->editing = nullptr;
    if (!cancel && accept && st->all.count(n)) {
        n->text = text;
        InvalidateRect(h, nullptr, TRUE);
    }
    bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    // Focus returns to the tree only if the editor had it, so an edit ended by a click elsewhere
    // does not take the focus back.
    if (hadFocus && IsWindow(h)) SetFocus(h);
    st->ending = false;
}

// The label editor: an edit whose Enter and Escape end the edit; it wants every key from the dialog.
LRESULT LabelEditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Finds the tree through the editor's parent. If that parent is no longer a tree, messages go
    // to DefWindowProcA.
    HWND tree = GetParent(e);
    TreeState* st = afx::TreeOf(tree);
    WNDPROC super = st ? st->editSuper : DefWindowProcA;
    // The special handling applies only while this editor is the tree's current one. Afterwards
    // every message goes straight to the saved procedure.
    if (st && st->edit == e) {
        // Asking for every key keeps a dialog from taking Enter or Escape as its default or cancel
        // button.
        if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProcA(super, e, msg, wParam, lParam);
        if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            EndEdit(tree, st, wParam == VK_ESCAPE);
            return 0;
        }
        // Swallows the characters that follow Enter and Escape, which the key-down branch above
        // has already acted on.
        if (msg == WM_CHAR && (wParam == '\r' || wParam == 0x1B)) return 0;
        if (msg == WM_KILLFOCUS) {
            // The base procedure handles the focus loss first. The edit is then committed, not
            // cancelled, if it is still the current one.
            LRESULT r = CallWindowProcA(super, e, msg, wParam, lParam);
            if (st->edit == e) EndEdit(tree, st, false);
            return r;
        }
    }
    return CallWindowProcA(super, e, msg, wParam, lParam);
}

HWND BeginEdit(HWND h, TreeState* st, TNode* n) {
    // Needs TVS_EDITLABELS and a real item; an edit already running is committed first.
    if (!n || n == &st->root || !(Style(h) & TVS_EDITLABELS)) return nullptr;
    if (st->editing) EndEdit(h, st, false);
    NMTVDISPINFO nm{};
    FillItem(nm.item, n);
    // A nonzero answer to TVN_BEGINLABELEDIT vetoes the edit. The handler may delete the item or
    // destroy the window, so both are checked again.
    if (afx::NotifyParent(h, &nm.hdr, TVN_BEGINLABELEDIT)) return nullptr;
    if (!IsWindow(h) || !st->all.count(n)) return nullptr;
    // The item must be a row for TreeItemRect to place the editor. It is not scrolled into view,
    // so the editor can lie outside the client area.
    ExpandParents(n);
    RECT rc{0, 0, 0, 0};
    afx::TreeItemRect(h, st, n, &rc, true);
    // The editor covers the label and is 20 pixels wider, but at least 60 pixels. "abc", at 22
    // pixels, gives 60; a 10-character label, at 64 pixels, gives 84.
    HWND e = CreateWindowExA(0, "Edit", n->text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rc.left, rc.top,
                             std::max(60, static_cast<int>(rc.right - rc.left) + 20), rc.bottom - rc.top, h, nullptr, nullptr, nullptr);
    if (!e) return nullptr;
    // Subclasses the editor, and keeps the previous procedure for LabelEditProc to pass messages
    // on to.
    st->editSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LabelEditProc)));
    st->edit = e;
    st->editing = n;
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 0, -1);
    return e;
}

// Scrolls the rows so that the visible item n shows.
void ScrollTo(HWND h, TreeState* st, TNode* n) {
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    const int row = static_cast<int>(std::find(vis.begin(), vis.end(), n) - vis.begin());
    // An item that is not a row, because an ancestor is collapsed, leaves the scroll as it is.
    if (row >= static_cast<int>(vis.size())) return;
    RECT rc;
    GetClientRect(h, &rc);
    const int page = std::max(1, static_cast<int>(rc.bottom) / kTreeRowHeight);
    // A row above the page becomes the top row, and one below becomes the last row of the page.
    // With a page of 5 and top 0, row 7 sets top to 3, showing rows 3 to 7.
    if (row < st->top) st->top = row;
    else if (row >= st->top + page) st->top = row - page + 1;
    UpdateScroll(h, st);
}

// Marks every branch in the subtree as expanded and leaves the leaves' state unchanged.
void ExpandAll(TNode* n) {
    if (!n->kids.empty()) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    for (TNode* k : n->kids) ExpandAll(k);
}

// The keys of a desktop's tree. Up, Down, PageUp, PageDown, Home and End move the selection among
// the items shown (with nothing selected yet, each but End selects the first one, as Right and Left do);
// Right expands a collapsed item, or goes to the first child of an expanded one; Left collapses an
// expanded item, or goes to the parent; numpad + and - expand and collapse, numpad * expands the
// whole branch; F2 edits the label; Shift+F10 and the menu key ask for the item's menu with
// WM_CONTEXTMENU at (-1, -1), the point that tells the window answering it to place the menu itself.
void TreeKey(HWND h, TreeState* st, UINT vk) {
    // GetKeyState is negative while Shift is held down.
    if ((vk == VK_F10 && GetKeyState(VK_SHIFT) < 0) || vk == VK_APPS) {
        SendMessageA(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(-1, -1));
        return;
    }
    if (vk == VK_F2) {
        if (st->selected) BeginEdit(h, st, st->selected);
        return;
    }
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    if (vis.empty()) return;
    TNode* sel = st->selected;
    // at is vis.size() when nothing is selected or the selection is hidden under a collapsed
    // ancestor; shown tells the two apart. Because vis holds no nulls, shown also means sel is not
    // null.
    const auto it = std::find(vis.begin(), vis.end(), sel);
    const bool shown = it != vis.end();
    const int at = static_cast<int>(it - vis.begin()), last = static_cast<int>(vis.size()) - 1;
    RECT rc;
    GetClientRect(h, &rc);
    const int page = std::max(1, static_cast<int>(rc.bottom) / kTreeRowHeight);
    const bool branch = sel && !sel->kids.empty(), open = branch && (sel->state & TVIS_EXPANDED);
    int to = -1;
    // The item whose expanded state the key turns, and to what.
    TNode* turn = nullptr;
    bool expand = false;
    switch (vk) {
        case VK_HOME: to = 0; break;
        case VK_END: to = last; break;
        case VK_DOWN: to = !shown ? 0 : std::min(last, at + 1); break;
        case VK_UP: to = !shown ? 0 : std::max(0, at - 1); break;
        // A page moves page - 1 rows, so one row stays in view. With at 2 and a page of 5, the
        // target is 6, clamped to the last row.
        case VK_NEXT: to = !shown ? 0 : std::min(last, at + page - 1); break;
        case VK_PRIOR: to = !shown ? 0 : std::max(0, at - page + 1); break;
        case VK_RIGHT:
            if (!shown) to = 0;
            else if (open) to = at + 1;  // the first child is the next row shown
            else if (branch) {
                turn = sel;
                expand = true;
            }
            break;
        case VK_LEFT:
            // Left on a collapsed top-level item does nothing, because the root is not a row.
            if (!shown) to = 0;
            else if (open) turn = sel;
            else if (sel->parent != &st->root) to = static_cast<int>(std::find(vis.begin(), vis.end(), sel->parent) - vis.begin());
            break;
        case VK_ADD:
            if (shown && branch && !open) {
                turn = sel;
                expand = true;
            }
            break;
        case VK_SUBTRACT:
            if (shown && open) turn = sel;
            break;
        case VK_MULTIPLY:
            if (shown && branch) ExpandAll(sel);
            break;
        default: break;
    }
    if (turn) {
        if (expand) turn->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        else turn->state &= ~TVIS_EXPANDED;
    }
    // Expanding or collapsing changes the rows, so the scroll range is recomputed before selecting
    // and scrolling.
    const bool reshaped = turn || (vk == VK_MULTIPLY && shown && branch);
    if (reshaped) UpdateScroll(h, st);
    // TreeSelect may be vetoed, or may destroy the window through its notifications.
    if (to >= 0 && to <= last && vis[static_cast<size_t>(to)] != sel) afx::TreeSelect(h, st, vis[static_cast<size_t>(to)], TVC_BYKEYBOARD);
    // After a move, even a vetoed one, the current selection is scrolled into view, once the
    // window is known to still be this tree.
    if (IsWindow(h) && afx::TreeOf(h) == st && st->selected && (to >= 0 || reshaped)) ScrollTo(h, st, st->selected);
}

// Mouse messages carry client points; the drag message carries the button in wParam.
#define AFXM_USER_BEGINDRAG 0x0FF8

LRESULT TreeProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The state is null until WM_NCCREATE. Messages before it reach only DefWindowProcA through
    // the default case.
    TreeState* st = static_cast<TreeState*>(GetWindowExtra(h));
    switch (msg) {
        case WM_NCCREATE:
            SetWindowExtra(h, new TreeState());
            return TRUE;
        case WM_NCDESTROY:
            // Freeing the state deletes the items without TVN_DELETEITEM.
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case WM_DESTROY:
            // The editor is destroyed with the tree. Setting ending and clearing the pointers
            // makes its WM_KILLFOCUS end nothing, since EndEdit returns early and LabelEditProc no
            // longer matches the editor.
            if (st->edit) {
                st->ending = true;
                st->edit = nullptr;
                st->editing = nullptr;
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Taking focus can end a label edit, whose notification may destroy the window, so the
            // window is checked before it is hit-tested.
            if (GetFocus() != h) SetFocus(h);
            if (!IsWindow(h)) return 0;
            UINT flags = 0;
            TNode* n = N(st, afx::TreeHitTest(h, st, pt, &flags));
            if (msg == WM_RBUTTONDOWN) {
                NMHDR nm{};
                // An unhandled NM_RCLICK (answer 0) becomes WM_CONTEXTMENU at the click's screen
                // point. A right click does not change the selection.
                if (!afx::NotifyParent(h, &nm, NM_RCLICK) && IsWindow(h)) {
                    POINT s = pt;
                    ClientToScreen(h, &s);
                    SendMessageA(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(s.x, s.y));
                }
                return 0;
            }
            if (msg == WM_LBUTTONDBLCLK) {
                NMHDR nm{};
                // An unhandled NM_DBLCLK toggles a branch open or shut. The selection was already
                // made by the first click of the pair.
                if (!afx::NotifyParent(h, &nm, NM_DBLCLK) && IsWindow(h) && n && !n->kids.empty()) {
                    n->state ^= TVIS_EXPANDED;
                    UpdateScroll(h, st);
                }
                return 0;
            }
            // A click on the button toggles the item, a click on its icon or label selects it, and
            // a click on the indent or right area does neither. NM_CLICK follows in every case
            // while the window exists.
            if (n && (flags & TVHT_ONITEMBUTTON)) {
                n->state ^= TVIS_EXPANDED;
                UpdateScroll(h, st);
            } else if (n && (flags & TVHT_ONITEM)) {
                afx::TreeSelect(h, st, n, TVC_BYMOUSE);
            }
            if (IsWindow(h)) {
                NMHDR nm{};
                afx::NotifyParent(h, &nm, NM_CLICK);
            }
            return 0;
        }
        case AFXM_USER_BEGINDRAG: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Returns FALSE when no item is under the point or TVS_DISABLEDRAGDROP is set.
            // MK_RBUTTON starts TVN_BEGINRDRAG; any other button starts TVN_BEGINDRAG with the
            // item and the point.
            TNode* n = N(st, afx::TreeHitTest(h, st, pt, nullptr));
            if (!n || (Style(h) & TVS_DISABLEDRAGDROP)) return FALSE;
            Notify(h, wParam == MK_RBUTTON ? TVN_BEGINRDRAG : TVN_BEGINDRAG, nullptr, n, 0, pt);
            return TRUE;
        }
        case WM_KEYDOWN: {
            NMTVKEYDOWN nm{};
            nm.wVKey = static_cast<WORD>(wParam);
            // The answer to TVN_KEYDOWN is ignored; the key is handled anyway, unless the handler
            // destroyed the window.
            afx::NotifyParent(h, &nm.hdr, TVN_KEYDOWN);
            if (IsWindow(h)) TreeKey(h, st, static_cast<UINT>(wParam));
            return 0;
        }
        case WM_VSCROLL: {
            std::vector<TNode*> vis;
            Visible(&st->root, vis);
            int code = LOWORD(wParam);
            // Each code moves top freely, and UpdateScroll then clamps it. With 20 rows and a page
            // of 8, SB_BOTTOM sets 20, which becomes 12. Page codes leave top unchanged.
            if (code == SB_LINEDOWN) ++st->top;
            else if (code == SB_LINEUP) --st->top;
            else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) st->top = HIWORD(wParam);
            else if (code == SB_TOP) st->top = 0;
            else if (code == SB_BOTTOM) st->top = static_cast<int>(vis.size());
            UpdateScroll(h, st);
            return 0;
        }
        case WM_SETFOCUS: {
            NMHDR nm{};
            afx::NotifyParent(h, &nm, NM_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS: {
            NMHDR nm{};
            afx::NotifyParent(h, &nm, NM_KILLFOCUS);
            return 0;
        }
        case WM_GETDLGCODE:
            // Arrows and characters stay with the tree, and other keys such as Tab go to the
            // dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

// A static object. Its constructor runs when the program starts, registering the window class with
// TreeProc and a factory that wraps SysTreeView32 windows in CTreeCtrl.
struct RegisterTree {
    RegisterTree() {
        WNDCLASS wc{};
        wc.lpfnWndProc = TreeProc;
        wc.lpszClassName = "SysTreeView32";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
        afx::RegisterWrapperFactory("SysTreeView32", [] { return static_cast<CWnd*>(new CTreeCtrl); });
    }
} g_registerTree;

}  // namespace

// ---- the wrapper -----------------------------------------------------------------------------------

#define ST afx::TreeOf(m_hWnd)

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SysTreeView32", "", dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* is) {
    TreeState* st = ST;
    // Gives null when the window is not a tree or no insert structure is given.
    return st && is ? Insert(m_hWnd, st, is) : nullptr;
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                                LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TVINSERTSTRUCT is{};
    is.hParent = hParent;
    is.hInsertAfter = hInsertAfter;
    is.item.mask = nMask;
    // The const cast is harmless because Insert only copies the text into the item.
    is.item.pszText = const_cast<LPSTR>(lpszItem);
    is.item.iImage = nImage;
    is.item.iSelectedImage = nSelectedImage;
    is.item.state = nState;
    is.item.stateMask = nStateMask;
    is.item.lParam = lParam;
    return InsertItem(&is);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

// TVI_ROOT maps to the root here, so it deletes every item.
BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    return n ? Delete(m_hWnd, st, n) : FALSE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    TNode* n = N(ST, hItem);
    // The root, which has no parent, gives an empty string.
    return n && n->parent ? CString(n->text) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    TNode* n = N(ST, hItem);
    if (!n || !n->parent) return FALSE;
    // A null text becomes an empty label. No notification is sent.
    n->text = lpszItem ? lpszItem : "";
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TNode* n = N(ST, hItem);
    return n ? static_cast<DWORD_PTR>(n->data) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    TNode* n = N(ST, hItem);
    // The root is refused, so its data stays 0.
    if (!n || !n->parent) return FALSE;
    n->data = static_cast<LPARAM>(dwData);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    TNode* n = N(ST, hItem);
    if (!n || !n->parent) return FALSE;
    nImage = n->image;
    nSelectedImage = n->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    TNode* n = N(ST, hItem);
    if (!n || !n->parent) return FALSE;
    n->image = nImage;
    n->selImage = nSelectedImage;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    TNode* n = N(ST, hItem);
    return n ? n->state & nStateMask : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    if (!n || !n->parent) return FALSE;
    // Selection goes through SelectItem; the drop highlight is kept unique as SelectDropTarget does.
    nStateMask &= ~TVIS_SELECTED;
    n->state = (n->state & ~nStateMask) | (nState & nStateMask);
    if (nStateMask & TVIS_DROPHILITED) {
        if (n->state & TVIS_DROPHILITED) {
            if (st->drop && st->drop != n) st->drop->state &= ~TVIS_DROPHILITED;
            st->drop = n;
        } else if (st->drop == n) {
            st->drop = nullptr;
        }
    }
    // The expanded bit may have changed, which changes the rows, so the scroll is recomputed.
    UpdateScroll(m_hWnd, st);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* pItem) const {
    TNode* n = pItem ? N(ST, pItem->hItem) : nullptr;
    if (!n || !n->parent) return FALSE;
    UINT mask = pItem->mask;
    if (mask & TVIF_TEXT) {
        if (pItem->pszText && pItem->cchTextMax > 0) {
            // Copies at most cchTextMax - 1 characters plus a terminator: "hello" with cchTextMax
            // 4 gives "hel".
            std::string t = n->text.substr(0, static_cast<size_t>(pItem->cchTextMax - 1));
            std::memcpy(pItem->pszText, t.c_str(), t.size() + 1);
        }
    }
    if (mask & TVIF_IMAGE) pItem->iImage = n->image;
    if (mask & TVIF_SELECTEDIMAGE) pItem->iSelectedImage = n->selImage;
    if (mask & TVIF_PARAM) pItem->lParam = n->data;
    // A stateMask of 0 reads every state bit.
    if (mask & TVIF_STATE) pItem->state = n->state & (pItem->stateMask ? pItem->stateMask : 0xFFFFFFFFu);
    if (mask & TVIF_CHILDREN) pItem->cChildren = n->kids.empty() ? 0 : 1;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* pItem) {
    TNode* n = pItem ? N(ST, pItem->hItem) : nullptr;
    if (!n || !n->parent) return FALSE;
    if (pItem->mask & TVIF_TEXT) n->text = pItem->pszText ? pItem->pszText : "";
    if (pItem->mask & TVIF_IMAGE) n->image = pItem->iImage;
    if (pItem->mask & TVIF_SELECTEDIMAGE) n->selImage = pItem->iSelectedImage;
    if (pItem->mask & TVIF_PARAM) n->data = pItem->lParam;
    // State goes through SetItemState, so the selected bit is ignored and the drop highlight stays
    // with one item.
    if (pItem->mask & TVIF_STATE) SetItemState(pItem->hItem, pItem->state, pItem->stateMask);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    TreeState* st = ST;
    // all leaves out the root, so this is the number of items.
    return st ? static_cast<UINT>(st->all.size()) : 0;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    TNode* n = N(ST, hItem);
    return n && !n->kids.empty();
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    TreeState* st = ST;
    return st && !st->root.kids.empty() ? H(st->root.kids.front()) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    TNode* n = N(ST, hItem);
    // Top-level items have the root as parent and give null.
    return n && n->parent && n->parent->parent ? H(n->parent) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    // A null handle means the root, so this gives the first top-level item.
    TNode* n = N(ST, hItem ? hItem : TVI_ROOT);
    return n && !n->kids.empty() ? H(n->kids.front()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    if (!n || !n->parent) return nullptr;
    // Repeated calls in a forward walk find the item at the hint + 1 candidate, at constant cost.
    const size_t i = SiblingIndex(st, n) + 1;
    return i < n->parent->kids.size() ? H(n->parent->kids[i]) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    if (!n || !n->parent) return nullptr;
    const size_t i = SiblingIndex(st, n);
    return i > 0 ? H(n->parent->kids[i - 1]) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    TreeState* st = ST;
    if (!st) return nullptr;
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    // Each call rebuilds the row list, so a walk over r rows costs r * r steps. Hidden, unknown or
    // null items give null.
    auto it = std::find(vis.begin(), vis.end(), N(st, hItem));
    return it == vis.end() || it + 1 == vis.end() ? nullptr : H(*(it + 1));
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    TreeState* st = ST;
    if (!st) return nullptr;
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    auto it = std::find(vis.begin(), vis.end(), N(st, hItem));
    return it == vis.end() || it == vis.begin() ? nullptr : H(*(it - 1));
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    TreeState* st = ST;
    if (!st) return nullptr;
    std::vector<TNode*> vis;
    Visible(&st->root, vis);
    // After UpdateScroll, top is below the row count unless there are no rows.
    return st->top < static_cast<int>(vis.size()) ? H(vis[static_cast<size_t>(st->top)]) : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    TreeState* st = ST;
    return st ? H(st->selected) : nullptr;
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    TreeState* st = ST;
    return st ? H(st->drop) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    // Unsupported codes give null.
    switch (nCode) {
        case TVGN_ROOT: return GetRootItem();
        case TVGN_NEXT: return GetNextSiblingItem(hItem);
        case TVGN_PREVIOUS: return GetPrevSiblingItem(hItem);
        case TVGN_PARENT: return GetParentItem(hItem);
        case TVGN_CHILD: return GetChildItem(hItem);
        case TVGN_FIRSTVISIBLE: return GetFirstVisibleItem();
        case TVGN_NEXTVISIBLE: return GetNextVisibleItem(hItem);
        case TVGN_PREVIOUSVISIBLE: return GetPrevVisibleItem(hItem);
        case TVGN_DROPHILITE: return GetDropHilightItem();
        case TVGN_CARET: return GetSelectedItem();
        default: return nullptr;
    }
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    TreeState* st = ST;
    if (!st) return FALSE;
    TNode* n = hItem ? N(st, hItem) : nullptr;
    // A null handle deselects; the root or an unknown handle is refused. Nothing is scrolled into
    // view.
    if (hItem && (!n || !n->parent)) return FALSE;
    return afx::TreeSelect(m_hWnd, st, n, TVC_UNKNOWN);
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) {
    TreeState* st = ST;
    if (!st) return FALSE;
    TNode* n = hItem ? N(st, hItem) : nullptr;
    if (hItem && (!n || !n->parent)) return FALSE;
    // Sends no notification; a null handle only clears the highlight.
    if (st->drop) st->drop->state &= ~TVIS_DROPHILITED;
    st->drop = n;
    if (n) n->state |= TVIS_DROPHILITED;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
    if (nCode == TVGN_CARET) return SelectItem(hItem);
    if (nCode == TVGN_DROPHILITE) return SelectDropTarget(hItem);
    // EnsureVisible only brings the item onto the page, not necessarily to the top.
    if (nCode == TVGN_FIRSTVISIBLE) return EnsureVisible(hItem);
    return FALSE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    if (!n || !n->parent) return FALSE;
    // Exact codes only: a combination such as TVE_COLLAPSE with another flag gives FALSE. No
    // TVN_ITEMEXPANDING is sent, and a toggle never sets TVIS_EXPANDEDONCE. A leaf can be marked
    // expanded without adding rows.
    if (nCode == TVE_EXPAND) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else if (nCode == TVE_COLLAPSE) n->state &= ~TVIS_EXPANDED;
    else if (nCode == TVE_TOGGLE) n->state ^= TVIS_EXPANDED;
    else return FALSE;
    UpdateScroll(m_hWnd, st);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    if (!n || !n->parent) return FALSE;
    ExpandParents(n);
    ScrollTo(m_hWnd, st, n);
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
    TreeState* st = ST;
    TNode* n = N(st, hItem ? hItem : TVI_ROOT);
    if (!n) return FALSE;
    // Sorts only the direct children, with null meaning the top-level items. The sort is stable,
    // so equal texts keep their order, and a stale siblingHint falls back to a full search.
    std::stable_sort(n->kids.begin(), n->kids.end(),
                     [](const TNode* a, const TNode* b) { return afx::CompareItems(a->text, b->text) < 0; });
    UpdateScroll(m_hWnd, st);
    return TRUE;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    // A null handle is wrapped when the edit is refused or vetoed.
    HWND e = n ? BeginEdit(m_hWnd, st, n) : nullptr;
    return static_cast<CEdit*>(CWnd::FromHandle(e));
}

CEdit* CTreeCtrl::GetEditControl() const {
    TreeState* st = ST;
    return st && st->edit ? static_cast<CEdit*>(CWnd::FromHandle(st->edit)) : nullptr;
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL fCancelWithoutSave) {
    TreeState* st = ST;
    // Gives FALSE when no edit is running.
    if (!st || !st->editing) return FALSE;
    EndEdit(m_hWnd, st, fCancelWithoutSave != FALSE);
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    TreeState* st = ST;
    return st ? afx::TreeHitTest(m_hWnd, st, pt, pFlags) : nullptr;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* p) const {
    if (!p) return nullptr;
    p->hItem = HitTest(CPoint(p->pt), &p->flags);
    return p->hItem;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    // Gives false for an item hidden under a collapsed ancestor; a scrolled-off row gives a
    // rectangle outside the client area.
    return n && n->parent && lpRect && afx::TreeItemRect(m_hWnd, st, n, lpRect, bTextOnly != FALSE);
}

UINT CTreeCtrl::GetVisibleCount() const {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    // Counts only whole rows that fit.
    return static_cast<UINT>(rc.bottom / kTreeRowHeight);
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    TreeState* st = ST;
    // Only types 0 to 2 index images, and only the normal list changes the layout, by its 18-pixel
    // icon cell. The handle is stored without taking ownership, and the previous list comes back.
    if (!st || nImageListType < 0 || nImageListType > 2) return nullptr;
    HIMAGELIST old = st->images[nImageListType];
    st->images[nImageListType] = pImageList ? pImageList->m_hImageList : nullptr;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return CImageList::FromHandle(old);
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    TreeState* st = ST;
    return st && nImageListType >= 0 && nImageListType <= 2 ? CImageList::FromHandle(st->images[nImageListType]) : nullptr;
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
    TreeState* st = ST;
    TNode* n = N(st, hItem);
    if (!n || !n->parent) return nullptr;
    HIMAGELIST icons = st->images[TVSIL_NORMAL];
    // Sized like the icon and label of a row, without the indent.
    return afx::NewDragImage((icons ? 18 : 0) + TextWidth(n->text), kTreeRowHeight, icons, n->image, n->text);
}

std::string CTreeCtrl::Dump() const {
    TreeState* st = ST;
    std::string out;
    if (!st) return out;
    std::function<void(const TNode*, int)> walk = [&](const TNode* p, int depth) {
        for (const TNode* k : p->kids) {
            // One line for each item, indented two spaces per level, with "*" before the selected
            // one, then "text | data | image,selImage", and " +" for an expanded branch. A
            // selected top-level "A" with data 7, images 0 and 1, expanded with a child, gives "*A
            // | 7 | 0,1 +".
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + (k == st->selected ? "*" : "") + k->text + " | " +
                   std::to_string(static_cast<long long>(k->data)) + " | " + std::to_string(k->image) + "," +
                   std::to_string(k->selImage) + ((k->state & TVIS_EXPANDED) && !k->kids.empty() ? " +" : "") + "\n";
            walk(k, depth + 1);
        }
    };
    walk(&st->root, 0);
    return out;
}

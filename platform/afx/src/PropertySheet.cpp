/*
 * Runs a modal property sheet: a popup with a row of tabs, a stack of page dialogs and OK, Cancel
 * and Apply buttons, plus the pages it hosts. Pages sit in m_pages with a created flag at the same
 * index in m_created. A page's window is made only when SetActivePage first shows it, and only
 * created pages take part in apply, cancel and the Apply button's state. DoModal sizes the sheet
 * from the largest page template, builds the buttons, shows the start page and runs a driver or
 * screen loop until EndDialog raises m_bEnded, then destroys the page windows and the sheet.
 * Button clicks reach PressOK, PressCancel and PressApply through OnCommand, and keys reach
 * TurnPage and the dialog key handler through PreTranslateMessage.
 */
#include "afx/PropertySheet.h"

#include <algorithm>

#include "DialogManager.h"
#include "afx/Screen.h"
#include "afx/WinApp.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {
// The sheet's layout in pixels: a margin, a row of tabs above the pages, and the buttons below them.
const int kMargin = 7, kTabHeight = 21, kButtonW = 75, kButtonH = 23, kButtonGap = 6, kSheetX = 100, kSheetY = 100;
}  // namespace

// A zero caption id leaves m_strCaption empty, so GetCaption falls back to the page header's title
// and then to the template caption.
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
    if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Leaving a page pulls control values into members with UpdateData(TRUE); a FALSE answer keeps
// SetActivePage and ApplyAll on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// Applying runs the page's OnOK and clears its modified flag, which lets RecalcApply disable Apply
// afterwards.
BOOL CPropertyPage::OnApply() {
    OnOK();
    m_bModified = FALSE;
    return TRUE;
}
// PressCancel calls this on every created page once none has refused OnQueryCancel.
void CPropertyPage::OnReset() { OnCancel(); }

// A page not yet added to a sheet has no m_pSheet and only records the flag.
void CPropertyPage::SetModified(BOOL bChanged) {
    m_bModified = bChanged;
    if (m_pSheet) m_pSheet->RecalcApply();
}

// The caption comes from the first source that has one: the string loaded in the constructor, then
// the header's pszTitle, then the caption of the page's dialog template, else an empty string.
CString CPropertyPage::GetCaption() const {
    if (!m_strCaption.IsEmpty()) return m_strCaption;
    if (m_psp.pszTitle) return CString(m_psp.pszTitle);
    const AfxDlgTemplate* t = AfxFindDialogTemplate(m_nIDTemplate);
    return t && t->caption ? CString(t->caption) : CString();
}

// iSelectPage is only stored here; DoModal falls back to page 0 when it is not below the page
// count.
CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_strCaption(pszCaption), m_nStartPage(iSelectPage) {}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage) {
    m_strCaption.LoadString(nIDCaption);
}

// The page learns its sheet so that SetModified can reach RecalcApply; AddPage and RemovePage keep
// m_pages and m_created the same length.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (!pPage) return;
    m_pages.push_back(pPage);
    m_created.push_back(false);
    pPage->m_pSheet = this;
}

// A page not in the sheet gives -1, which the index overload ignores.
void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

// The page's window is destroyed but the page object is not deleted; it stays with the caller,
// detached from the sheet.
void CPropertySheet::RemovePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return;
    CPropertyPage* p = m_pages[static_cast<size_t>(nPage)];
    if (p->m_hWnd) p->DestroyWindow();
    p->m_pSheet = nullptr;
    m_pages.erase(m_pages.begin() + nPage);
    m_created.erase(m_created.begin() + nPage);
    // The page that takes over the removed index becomes active, or the new last page: with pages
    // 0 to 3 and page 3 active, removing 3 activates 2. Before the sheet has a window only
    // m_nActive is reset.
    if (m_nActive == nPage) {
        m_nActive = -1;
        if (m_hWnd && !m_pages.empty()) SetActivePage(std::min(nPage, GetPageCount() - 1));
    } else if (m_nActive > nPage) {
        --m_nActive;
    }
}

// An out-of-range index, including the -1 of no active page, gives null.
CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_nActive); }

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// The second argument is accepted but not used.
void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT) {
    m_strCaption = lpszText;
    if (m_hWnd) SetWindowText(m_strCaption);
}

// A page window is made once and reused. Both the flag and a live window must hold, so a window
// destroyed since is made again. It is placed at the top-left of m_rcPage, which DoModal computes,
// and WM_INITDIALOG is sent by hand once it exists.
BOOL CPropertySheet::CreatePage(int nPage) {
    CPropertyPage* p = m_pages[static_cast<size_t>(nPage)];
    if (m_created[static_cast<size_t>(nPage)] && p->m_hWnd) return TRUE;
    if (!p->CreateFromTemplate(this, true, m_rcPage.left, m_rcPage.top)) return FALSE;
    m_created[static_cast<size_t>(nPage)] = true;
    p->SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

// Before the sheet has a window, the index only becomes the start page DoModal will show.
// Otherwise the old page must agree to leave before it is hidden, and a page that cannot be
// created returns FALSE with m_nActive unchanged.
BOOL CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
    // Choosing the page already active does nothing and still counts as success.
    if (nPage == m_nActive) return TRUE;
    if (!m_hWnd) {
        m_nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    if (CPropertyPage* old = GetActivePage()) {
        if (!old->OnKillActive()) return FALSE;
        old->ShowWindow(SW_HIDE);
    }
    if (!CreatePage(nPage)) return FALSE;
    m_nActive = nPage;
    CPropertyPage* p = GetActivePage();
    p->OnSetActive();
    p->ShowWindow(SW_SHOW);
    // The sheet is invalidated so it repaints for the new page before OnActivePageChanged runs.
    Invalidate();
    OnActivePageChanged();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

// Apply is enabled while any created page reports itself modified; pages never shown do not count.
// Without a window there is no button to set.
void CPropertySheet::RecalcApply() {
    if (!m_hWnd) return;
    bool any = false;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_created[i] && m_pages[i]->IsModified()) any = true;
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, any);
}

// Returns -1 when there are no pages or the window cannot be made; otherwise the value last given
// to EndDialog, IDCANCEL unless a button or page chose another.
INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty()) return -1;
    // The page area is as large as the largest page template.
    int w = 0, h = 0;
    // A page whose template is not found adds nothing to the size.
    for (CPropertyPage* p : m_pages)
        if (const AfxDlgTemplate* t = AfxFindDialogTemplate(p->GetTemplateID())) {
            w = std::max(w, win32::DluToPixelX(t->cx));
            h = std::max(h, win32::DluToPixelY(t->cy));
        }
    // For a largest template of 200 by 150 pixels, m_rcPage is (7, 28, 207, 178).
    m_rcPage = CRect(kMargin, kMargin + kTabHeight, kMargin + w, kMargin + kTabHeight + h);
    // Pages narrower than the row of buttons widen the sheet to it, so no button is cut off at the left.
    const int rowWidth = 3 * kButtonW + 2 * kButtonGap;
    // With those pages rowWidth is 237, so cx = 237 + 14 = 251 and cy = 178 + 7 + 23 + 7 = 215.
    int cx = std::max(w, rowWidth) + 2 * kMargin, cy = m_rcPage.bottom + kMargin + kButtonH + kMargin;
    // State from an earlier DoModal is cleared: every page counts as not created again, and the
    // result stays IDCANCEL until something ends the dialog.
    m_bEnded = FALSE;
    m_nResult = IDCANCEL;
    m_nActive = -1;
    std::fill(m_created.begin(), m_created.end(), false);
    // The focus and active window from before the sheet are put back when it closes.
    HWND prevFocus = ::GetFocus();
    // "#32770" is the system dialog class. With no parent the sheet is a top-level popup at a
    // fixed position.
    if (!CreateEx(0, "#32770", m_strCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME,
                  CRect(kSheetX, kSheetY, kSheetX + cx, kSheetY + cy), nullptr, 0))
        return -1;
    // The buttons are laid out left to right as OK, Cancel, Apply; Apply starts disabled until
    // RecalcApply finds a modified page.
    struct { int id; LPCSTR text; } buttons[] = {{IDOK, "确定"}, {IDCANCEL, "取消"}, {ID_APPLY_NOW, "应用(&A)"}};
    // The row is right-aligned: with cx 251 the first button starts at x = 251 - 7 - 237 = 7, and
    // y = 215 - 7 - 23 = 185.
    int x = cx - kMargin - rowWidth, y = cy - kMargin - kButtonH;
    for (auto& b : buttons) {
        CreateWindowExA(0, "Button", b.text,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                            (b.id == ID_APPLY_NOW ? WS_DISABLED : 0),
                        x, y, kButtonW, kButtonH, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(b.id)), nullptr, nullptr);
        x += kButtonW + kButtonGap;
    }
    // DM_SETDEFID makes OK the button that Enter presses.
    SendMessage(DM_SETDEFID, IDOK, 0);
    HWND prevActive = ::SetActiveWindow(m_hWnd);
    OnInitDialog();
    // OnInitDialog runs once the buttons exist and before any page is shown.
    UINT start = m_nStartPage < m_pages.size() ? m_nStartPage : 0;
    SetActivePage(static_cast<int>(start));
    // The keyboard starts on the first stop (the page tree or the page's first control), unless a page
    // placed the focus itself.
    HWND focus = ::GetFocus();
    // Focus a page placed itself is kept only when it is a visible window inside the sheet.
    if (!focus || !::IsChild(m_hWnd, focus) || !::IsWindowVisible(focus)) {
        std::vector<HWND> stops = TabStops();
        if (!stops.empty()) afx::GotoControl(stops.front());
    }
    afx::ShowDefaultButton(m_hWnd, ::GetFocus());

    // what names the sheet and its class in the log line written when it ends.
    CString what;
    what.Format("sheet \"%s\" %s", (LPCSTR)m_strCaption, GetRuntimeClass()->m_lpszClassName);
    // Messages already queued are pumped first; if one of them ends the sheet, no modal loop runs.
    win32::PumpMessages();
    BOOL handled = FALSE;
    if (!m_bEnded) {
        // An installed user driver runs the interaction, otherwise the screen's modal loop does;
        // handled records whether either one took it.
        CUserDriver* d = AfxGetUserDriver();
        if (d) handled = d->OnModal(*this);
        else if (CWndScreen* s = AfxGetScreen()) handled = s->RunModalLoop(*this);
        win32::PumpMessages();
    }
    bool forced = false;
    // A sheet still open after the loop is cancelled as if Cancel were pressed. A page that
    // refuses OnQueryCancel cannot keep it open, because EndDialog(IDCANCEL) follows.
    if (!m_bEnded) {
        forced = true;
        PressCancel();
        if (!m_bEnded) EndDialog(IDCANCEL);
    }
    win32::AppendUserLog(what.str() + " ended " + std::to_string(m_nResult) +
                         (forced ? (handled ? " (left open: cancel answer)" : " (no driver: cancel answer)") : ""));
    // Page windows go before the sheet. The page objects remain, and a later DoModal creates their
    // windows again.
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd) p->DestroyWindow();
    DestroyWindow();
    m_nActive = -1;
    // Windows that were destroyed meanwhile are not restored.
    if (prevActive && ::IsWindow(prevActive)) ::SetActiveWindow(prevActive);
    if (prevFocus && ::IsWindow(prevFocus)) ::SetFocus(prevFocus);
    return m_nResult;
}

// The active page is checked first. Then each created page applies in index order, and the first
// one that refuses becomes the active page while the rest are left unapplied. Pages never shown
// are not applied.
BOOL CPropertySheet::ApplyAll() {
    if (CPropertyPage* p = GetActivePage())
        if (!p->OnKillActive()) return FALSE;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_created[i]) continue;
        if (!m_pages[i]->OnApply()) {
            SetActivePage(static_cast<int>(i));
            return FALSE;
        }
    }
    // OnApply cleared the modified flags, so the recount normally disables Apply.
    RecalcApply();
    return TRUE;
}

// OK ends the sheet only when every created page has applied.
BOOL CPropertySheet::PressOK() {
    if (!ApplyAll()) return FALSE;
    EndDialog(IDOK);
    return TRUE;
}

BOOL CPropertySheet::PressApply() { return ApplyAll(); }

// One created page refusing OnQueryCancel keeps the sheet open with no page reset; otherwise every
// created page resets before the result becomes IDCANCEL.
void CPropertySheet::PressCancel() {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_created[i] && !m_pages[i]->OnQueryCancel()) return;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_created[i]) m_pages[i]->OnReset();
    EndDialog(IDCANCEL);
}

// Ending only records the result and raises m_bEnded; the loop in DoModal sees the flag, and
// DoModal tears the windows down.
void CPropertySheet::EndDialog(int nEndID) {
    m_bEnded = TRUE;
    m_nResult = nEndID;
}

// Commands the base class handles come first. Here only button clicks of the three sheet buttons
// are taken, and they report handled even when a page refused.
BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK: PressOK(); return TRUE;
        case IDCANCEL: PressCancel(); return TRUE;
        case ID_APPLY_NOW: PressApply(); return TRUE;
        default: return FALSE;
    }
}

// TabStops uses this to move the sheet's buttons to the end of the tab order.
bool CPropertySheet::IsSheetButton(int id) { return id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW; }

// The order is: the sheet's own tab-stop children, then the active page's stops, then the sheet
// buttons. Hidden, disabled and non-tab-stop children are left out, and page dialogs are skipped
// as whole windows.
std::vector<HWND> CPropertySheet::TabStops() const {
    std::vector<HWND> stops, buttons;
    for (HWND k : GetChildWindows(m_hWnd)) {
        if (afx::IsChildDialog(k)) continue;  // a page: the active one's controls come below
        if (!(GetWindowLongPtrA(k, GWL_STYLE) & WS_TABSTOP) || !::IsWindowVisible(k) || !::IsWindowEnabled(k)) continue;
        (IsSheetButton(::GetDlgCtrlID(k)) ? buttons : stops).push_back(k);
    }
    if (CPropertyPage* p = GetActivePage())
        if (p->m_hWnd && ::IsWindowVisible(p->m_hWnd)) {
            std::vector<HWND> page = afx::DialogTabStops(p->m_hWnd);
            stops.insert(stops.end(), page.begin(), page.end());
        }
    stops.insert(stops.end(), buttons.begin(), buttons.end());
    return stops;
}

// Pages wrap around: with 4 pages, forward from 3 gives (3 + 1) % 4 = 0 and back from 0 gives (0 +
// 3) % 4 = 3. With fewer than two pages or no active page nothing happens.
void CPropertySheet::TurnPage(bool back) {
    const int n = GetPageCount();
    if (n < 2 || m_nActive < 0) return;
    CPropertyPage* old = GetActivePage();
    HWND focus = ::GetFocus();
    // This is decided before the switch, because the old page is hidden by it.
    const bool inPage = old && old->m_hWnd && focus && ::IsChild(old->m_hWnd, focus);
    if (!SetActivePage((m_nActive + (back ? n - 1 : 1)) % n)) return;
    // The focus left on the page turned away goes to the new page's first stop; on the tree (or a
    // button) it stays.
    focus = ::GetFocus();
    if (!inPage && focus && ::IsWindowVisible(focus)) return;
    CPropertyPage* p = GetActivePage();
    std::vector<HWND> stops = p && p->m_hWnd ? afx::DialogTabStops(p->m_hWnd) : std::vector<HWND>();
    // A page with no stops of its own falls back to the sheet's whole order.
    if (stops.empty()) stops = TabStops();
    if (!stops.empty()) afx::GotoControl(stops.front());
}

// Only key-down messages are handled, and only while the focus is on the sheet or inside it.
BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    if (!pMsg || !m_hWnd || (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN)) return FALSE;
    HWND focus = ::GetFocus();
    if (focus && focus != m_hWnd && !::IsChild(m_hWnd, focus)) return FALSE;
    const UINT vk = static_cast<UINT>(pMsg->wParam);
    // Ctrl+Tab and Ctrl+PageDown turn forward; Ctrl+Shift+Tab and Ctrl+PageUp turn back.
    // GetKeyState is negative while the key is held down.
    if (pMsg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && (vk == VK_TAB || vk == VK_NEXT || vk == VK_PRIOR)) {
        TurnPage(vk == VK_PRIOR || (vk == VK_TAB && GetKeyState(VK_SHIFT) < 0));
        return TRUE;
    }
    // Other keys go to the dialog key handler with the sheet's current tab order.
    return afx::DialogKey(m_hWnd, *pMsg, TabStops()) ? TRUE : FALSE;
}

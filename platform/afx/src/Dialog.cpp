/*
 * Registers the "#32770" window class, whose procedure keeps each dialog window's default-button
 * id and turns WM_CLOSE into an IDCANCEL click. CDialog builds that window and its controls from a
 * dialog template, answers WM_INITDIALOG through OnInitDialog, and records its end through
 * EndDialog in m_bEnded and m_nModalResult. DoModal creates and activates the dialog and
 * initializes it. RunModal then lets a user driver or the screen's modal loop run it, and forces
 * the cancel answer if the dialog is still open. DoModal then destroys the window and restores the
 * previously active window and focus. Key handling is left to the dialog manager, and only for
 * top-level dialogs.
 */
#include "afx/Dialog.h"

#include <algorithm>
#include "afx/Cursor.h"

#include "CtrlInternal.h"
#include "DialogManager.h"
#include "afx/Screen.h"
#include "afx/WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// Top-level dialogs sit here on the virtual screen, so screen and client points map the same way
// every time.
const int kDialogX = 100, kDialogY = 100;

// Allocated at WM_NCCREATE and freed at WM_NCDESTROY; messages outside that span see a null state,
// hence the null checks below.
struct DlgState {
    UINT defId = 0;
};

LRESULT CALLBACK_DialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    DlgState* st = static_cast<DlgState*>(GetWindowExtra(h));
    switch (msg) {
        case WM_NCCREATE:
            SetWindowExtra(h, new DlgState());
            return TRUE;
        case WM_NCDESTROY:
            delete st;
            SetWindowExtra(h, nullptr);
            return 0;
        case DM_GETDEFID:
            // A defId of 0 means no default, so the result is 0; for example, defId 1 gives
            // MAKELONG(1, DC_HASDEFID), which readers recognise by its high word.
            return st && st->defId ? MAKELONG(st->defId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            if (st) st->defId = static_cast<UINT>(wParam);
            return TRUE;
        case WM_CLOSE:
            // Closing behaves exactly like pressing Cancel; the control handle passed is null when
            // the dialog has no IDCANCEL control.
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
            return 0;
        case WM_NEXTDLGCTL: {
            // lParam TRUE: wParam is the control to go to; else the next tab stop (the previous one for a
            // nonzero wParam), as Tab goes. The default button shows where the focus lands.
            HWND to = lParam ? reinterpret_cast<HWND>(wParam) : afx::NextTabStop(h, afx::TabStopsOf(h), GetFocus(), wParam != 0);
            if (to && IsWindow(to)) afx::GotoControl(to);
            afx::ShowDefaultButton(afx::TopDialogOf(h), GetFocus());
            return 0;
        }
        default:
            return DefWindowProcA(h, msg, wParam, lParam);
    }
}

struct RegisterDialogClass {
    RegisterDialogClass() {
        WNDCLASS wc{};
        wc.lpfnWndProc = CALLBACK_DialogProc;
        wc.lpszClassName = "#32770";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
    }
} g_registerDialogClass;

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    // Values below 0x10000 are integer ids carried in the pointer, "#123" yields 123, and any
    // other name leaves m_nIDTemplate at its default.
    if (lpszTemplateName && reinterpret_cast<uintptr_t>(lpszTemplateName) < 0x10000)
        m_nIDTemplate = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszTemplateName));
    else if (lpszTemplateName && lpszTemplateName[0] == '#')
        m_nIDTemplate = static_cast<UINT>(std::atoi(lpszTemplateName + 1));
}

// Fails when no template matches or a window already exists. A child loses its popup frame bits
// and gains WS_CHILD, while a top-level dialog is made visible; the size is converted from dialog
// units to pixels.
BOOL CDialog::CreateFromTemplate(CWnd* pParent, bool bChild, int x, int y) {
    const AfxDlgTemplate* t = AfxFindDialogTemplate(m_nIDTemplate);
    if (!t || m_hWnd) return FALSE;
    DWORD style = t->style;
    if (bChild) style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD;
    else style |= WS_VISIBLE;
    int cx = win32::DluToPixelX(t->cx), cy = win32::DluToPixelY(t->cy);
    if (!CreateEx(0, "#32770", t->caption, style, CRect(x, y, x + cx, y + cy), bChild ? pParent : nullptr,
                  0, nullptr))
        return FALSE;
    AfxCreateDialogControls(m_hWnd, *t);
    // Each matching item overwrites m_nDefID, so the last default push button in item order wins.
    for (const AfxDlgItem& it : t->items)
        if ((std::string(it.className) == "Button" || std::string(it.className) == "button") &&
            (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            m_nDefID = static_cast<UINT>(it.id);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    m_bEnded = FALSE;
    // A dialog is a child only when it has a parent and its template carries WS_CHILD; a child
    // sits at 0,0 in its parent, a top-level dialog at kDialogX, kDialogY.
    bool child = pParentWnd && (AfxFindDialogTemplate(nIDTemplate) ? (AfxFindDialogTemplate(nIDTemplate)->style & WS_CHILD) != 0 : false);
    if (!CreateFromTemplate(pParentWnd, child, child ? 0 : kDialogX, child ? 0 : kDialogY)) return FALSE;
    // A nonzero WM_INITDIALOG result asks for the first tab stop to take the focus.
    if (SendMessage(WM_INITDIALOG, 0, 0)) FocusFirstControl();
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    CString what;
    what.Format("dialog %u %s", m_nIDTemplate, GetRuntimeClass()->m_lpszClassName);
    m_bModal = TRUE;
    m_bEnded = FALSE;
    m_nModalResult = -1;
    // The focus is captured before the dialog exists, so it can be given back after DestroyWindow.
    HWND prevFocus = ::GetFocus();
    if (!CreateFromTemplate(m_pParentWnd, false, kDialogX, kDialogY)) {
        win32::AppendUserLog(what.str() + " has no template");
        m_bModal = FALSE;
        return -1;
    }
    HWND prevActive = ::SetActiveWindow(m_hWnd);
    // Focusing is skipped if OnInitDialog already ended the dialog or destroyed its window.
    if (SendMessage(WM_INITDIALOG, 0, 0) && !m_bEnded && m_hWnd) FocusFirstControl();
    INT_PTR r = RunModal(what);
    DestroyWindow();
    m_bModal = FALSE;
    if (prevActive && ::IsWindow(prevActive)) ::SetActiveWindow(prevActive);
    if (prevFocus && ::IsWindow(prevFocus)) ::SetFocus(prevFocus);
    return r;
}

INT_PTR CDialog::RunModal(const CString& what) {
    // Messages posted during initialization are handled first, so an end they cause is seen before
    // any driver runs.
    win32::PumpMessages();
    BOOL handled = FALSE;
    if (!m_bEnded && m_hWnd) {
        CUserDriver* d = AfxGetUserDriver();
        if (d) handled = d->OnModal(*this);
        else if (CWndScreen* s = AfxGetScreen()) handled = s->RunModalLoop(*this);
        win32::PumpMessages();
    }
    bool forced = false;
    if (!m_bEnded && m_hWnd) {
        // Nobody acts as the user (or the script left it open): the modal ends with its cancel answer.
        forced = true;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
        win32::PumpMessages();
        // If handling the IDCANCEL command did not end the dialog, the cancel answer is recorded
        // directly.
        if (!m_bEnded) EndDialog(IDCANCEL);
    }
    win32::AppendUserLog(what.str() + " ended " + std::to_string(m_nModalResult) +
                         (forced ? (handled ? " (left open: cancel answer)" : " (no driver: cancel answer)") : ""));
    return m_nModalResult;
}

// A modal dialog stays shown until DoModal destroys it; a modeless one is only hidden.
void CDialog::EndDialog(int nResult) {
    m_bEnded = TRUE;
    m_nModalResult = nResult;
    if (!m_bModal && m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When data validation fails, the dialog stays open and no result is set.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_INITDIALOG) {
        LRESULT r = 0;
        // A mapped WM_INITDIALOG handler's result takes precedence; OnInitDialog runs only when
        // none handled the message.
        if (!CWnd::OnWndMsg(message, wParam, lParam, &r)) r = OnInitDialog();
        *pResult = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Mapped command handlers come first; only BN_CLICKED from IDOK or IDCANCEL falls through to
    // OnOK or OnCancel.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code != BN_CLICKED) return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (!pWndCtrl || !pWndCtrl->m_hWnd) return;
    ::SetFocus(pWndCtrl->m_hWnd);
    // Controls reporting DLGC_HASSETSEL get their whole text selected, as they would when reached
    // by Tab.
    if (::SendMessageA(pWndCtrl->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessageA(pWndCtrl->m_hWnd, EM_SETSEL, 0, -1);
}

void CDialog::NextDlgCtrl() const { MoveFocus(false); }

void CDialog::PrevDlgCtrl() const { MoveFocus(true); }

void CDialog::MoveFocus(bool back) const {
    std::vector<HWND> stops = afx::DialogTabStops(m_hWnd);
    // With no tab stops, or none to move to, the focus stays where it is.
    if (HWND next = afx::NextTabStop(m_hWnd, stops, ::GetFocus(), back)) afx::GotoControl(next);
}

void CDialog::FocusFirstControl() {
    std::vector<HWND> stops = afx::DialogTabStops(m_hWnd);
    if (!stops.empty()) afx::GotoControl(stops.front());
    afx::ShowDefaultButton(afx::TopDialogOf(m_hWnd), ::GetFocus());
}

void CDialog::SetDefID(UINT nID) {
    m_nDefID = nID;
    SendMessage(DM_SETDEFID, nID, 0);
    // The new default button shows itself as one at once, unless a focused push button shows it.
    if (m_hWnd) afx::ShowDefaultButton(afx::TopDialogOf(m_hWnd), ::GetFocus());
}

// The result is the window's DM_GETDEFID answer (id in the low word, DC_HASDEFID in the high word,
// or 0), not m_nDefID.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }

BOOL CDialog::IsDialogMessage(LPMSG pMsg) {
    if (!pMsg || !m_hWnd) return FALSE;
    return afx::DialogKey(m_hWnd, *pMsg, afx::DialogTabStops(m_hWnd)) ? TRUE : FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // The dialog manager runs for top-level dialogs; a child dialog (a page) leaves keys to its sheet.
    if (GetStyle() & WS_CHILD) return FALSE;
    // Only key-downs go to the dialog manager; character and key-up messages pass through
    // untouched.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) return IsDialogMessage(pMsg);
    return FALSE;
}

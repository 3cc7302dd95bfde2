#include "DialogManager.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "WndInternal.h"
#include "afx/PropertySheet.h"

#ifndef SS_NOPREFIX
#define SS_NOPREFIX 0x0080u
#endif

namespace afx {
namespace {

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)); }

std::string ClassOf(HWND h) {
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    return win32LowerName(cls);
}

bool IsButton(HWND h) { return ClassOf(h) == "button"; }
DWORD ButtonType(HWND h) { return Style(h) & BS_TYPEMASK; }
bool IsPushButton(HWND h) {
    if (!IsButton(h)) return false;
    const DWORD t = ButtonType(h);
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON;
}
bool IsRadio(HWND h) {
    const DWORD t = ButtonType(h);
    return IsButton(h) && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}
bool IsGroupBox(HWND h) { return IsButton(h) && ButtonType(h) == BS_GROUPBOX; }
bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// Every control of the dialog, those of its visible child dialogs in their place.
void Controls(HWND hDlg, std::vector<HWND>& out) {
    for (HWND k : GetChildWindows(hDlg)) {
        if (IsChildDialog(k)) {
            if (IsWindowVisible(k)) Controls(k, out);
        } else {
            out.push_back(k);
        }
    }
}

// The run of buttons around h that the arrows move through: its WS_GROUP run among its siblings,
// keeping the buttons a person can reach.
std::vector<HWND> ButtonGroup(HWND h) {
    std::vector<HWND> kids = GetChildWindows(GetParent(h));
    size_t i = static_cast<size_t>(std::find(kids.begin(), kids.end(), h) - kids.begin());
    if (i == kids.size()) return {};
    size_t first = i;
    while (first > 0 && !(Style(kids[first]) & WS_GROUP)) --first;
    size_t last = i + 1;
    while (last < kids.size() && !(Style(kids[last]) & WS_GROUP)) ++last;
    std::vector<HWND> run;
    for (size_t k = first; k < last; ++k)
        if (kids[k] == h || (IsButton(kids[k]) && !IsGroupBox(kids[k]) && Usable(kids[k]))) run.push_back(kids[k]);
    return run;
}

// The letter after the text's '&' (upper case), 0 when it has none; "&&" is a literal '&'.
char Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81) {
            ++i;  // a double-byte character: its trail byte is no '&'
            continue;
        }
        if (c != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// The control a label names: the next one after it among its siblings that Tab would stop at (else
// that a person can reach at all).
HWND ControlAfter(HWND label) {
    std::vector<HWND> kids = GetChildWindows(GetParent(label));
    auto it = std::find(kids.begin(), kids.end(), label);
    HWND any = nullptr;
    for (++it; it < kids.end(); ++it) {
        HWND k = *it;
        const std::string cls = ClassOf(k);
        if (cls == "static" || IsGroupBox(k) || !Usable(k)) continue;
        if (Style(k) & WS_TABSTOP) return k;
        if (!any) any = k;
    }
    return any;
}

// Where Tab to a stop lands: an unchecked radio button gives way to the checked one of its group.
HWND CheckedRadioFor(HWND ctl) {
    if (IsRadio(ctl) && SendMessageA(ctl, BM_GETCHECK, 0, 0) != BST_CHECKED)
        for (HWND k : ButtonGroup(ctl))
            if (IsRadio(k) && SendMessageA(k, BM_GETCHECK, 0, 0) == BST_CHECKED) return k;
    return ctl;
}

bool IsMnemonicKey(UINT vk) { return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'); }

// Alt+letter: the button of that mnemonic pressed, or the control after the label of that mnemonic
// focused; the search starts after the focused control, so a letter used twice goes round them.
bool PressMnemonic(HWND hDlg, UINT vk, HWND focus) {
    std::vector<HWND> all;
    Controls(hDlg, all);
    if (all.empty()) return false;
    size_t start = static_cast<size_t>(std::find(all.begin(), all.end(), focus) - all.begin());
    start = start == all.size() ? 0 : start + 1;
    for (size_t n = 0; n < all.size(); ++n) {
        HWND h = all[(start + n) % all.size()];
        const std::string cls = ClassOf(h);
        const bool label = cls == "static" && (Style(h) & SS_TYPEMASK) <= SS_RIGHT && !(Style(h) & SS_NOPREFIX);
        if (!(label || IsButton(h)) || !IsWindowVisible(h)) continue;
        if (Mnemonic(GetWindowTextRaw(h)) != static_cast<char>(vk)) continue;
        if (label || IsGroupBox(h)) {
            HWND next = ControlAfter(h);
            if (!next) continue;
            GotoControl(next);
            return true;
        }
        if (!IsWindowEnabled(h)) continue;
        SendMessageA(h, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

}  // namespace

bool IsDialogWindow(HWND h) { return h && ClassOf(h) == "#32770"; }

bool IsChildDialog(HWND h) { return IsDialogWindow(h) && (Style(h) & WS_CHILD) && GetParent(h); }

std::vector<HWND> DialogTabStops(HWND hDlg) {
    std::vector<HWND> all, stops;
    Controls(hDlg, all);
    for (HWND k : all)
        if ((Style(k) & WS_TABSTOP) && Usable(k)) stops.push_back(k);
    return stops;
}

std::vector<HWND> TabStopsOf(HWND hDlg) {
    if (auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(hDlg))) return sheet->TabStops();
    return DialogTabStops(hDlg);
}

HWND TopDialogOf(HWND h) {
    HWND dlg = nullptr;
    for (HWND p = h; p; p = GetParent(p)) {
        if (IsDialogWindow(p)) dlg = p;
        if (!(Style(p) & WS_CHILD)) break;
        if (IsDialogWindow(p) && !IsChildDialog(p)) break;
    }
    return dlg;
}

void GotoControl(HWND ctl) {
    if (!ctl || !IsWindow(ctl)) return;
    ctl = CheckedRadioFor(ctl);
    SetFocus(ctl);
    if (IsWindow(ctl) && GetFocus() == ctl && (SendMessageA(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessageA(ctl, EM_SETSEL, 0, -1);
}

void ShowDefaultButton(HWND hTop, HWND focus) {
    if (!hTop || !IsWindow(hTop)) return;
    std::vector<HWND> all;
    Controls(hTop, all);
    HWND want = nullptr;
    if (focus && IsPushButton(focus) && std::find(all.begin(), all.end(), focus) != all.end()) {
        want = focus;
    } else {
        const DWORD def = static_cast<DWORD>(SendMessageA(hTop, DM_GETDEFID, 0, 0));
        if (HIWORD(def) == DC_HASDEFID) want = GetDlgItem(hTop, LOWORD(def));
    }
    for (HWND k : all) {
        if (!IsPushButton(k)) continue;
        const DWORD type = k == want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // The button's other style bits (alignment, BS_NOTIFY ...) stay as they are.
        if (ButtonType(k) != type) SendMessageA(k, BM_SETSTYLE, (Style(k) & 0xFFFFu & ~BS_TYPEMASK) | type, TRUE);
    }
}

HWND NextTabStop(HWND hDlg, const std::vector<HWND>& stops, HWND focus, bool back) {
    const size_t n = stops.size();
    if (n == 0) return nullptr;
    size_t i = static_cast<size_t>(std::find(stops.begin(), stops.end(), focus) - stops.begin());
    // A focus that is no stop (a radio button reached by the arrows, a window without the style) counts
    // from the stop before it: forward goes on after that stop, backward comes back to it.
    if (i == n && focus) {
        std::vector<HWND> all;
        Controls(hDlg, all);
        auto at = std::find(all.begin(), all.end(), focus);
        for (auto it = at; at != all.end() && it != all.begin();) {
            --it;
            auto s = std::find(stops.begin(), stops.end(), *it);
            if (s != stops.end()) {
                i = static_cast<size_t>(s - stops.begin());
                if (back) i = (i + 1) % n;
                break;
            }
        }
    }
    if (i == n) return back ? stops.back() : stops.front();
    // A stop that would land where the focus already is (the checked radio of the group the focus is
    // in) is passed over.
    for (size_t step = 0; step < n; ++step) {
        i = back ? (i + n - 1) % n : (i + 1) % n;
        if (CheckedRadioFor(stops[i]) != focus) return stops[i];
    }
    return stops[i];
}

bool DialogKey(HWND hDlg, const MSG& msg, const std::vector<HWND>& stops) {
    if (!hDlg || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
    HWND focus = GetFocus();
    if (focus && focus != hDlg && !IsChild(hDlg, focus)) return false;
    const UINT vk = static_cast<UINT>(msg.wParam);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (msg.message == WM_SYSKEYDOWN) return !ctrl && IsMnemonicKey(vk) && PressMnemonic(hDlg, vk, focus);
    MSG copy = msg;
    const UINT code = focus ? static_cast<UINT>(SendMessageA(focus, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&copy))) : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    switch (vk) {
        case VK_RETURN: {
            if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                SendMessageA(GetParent(focus), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
                return true;
            }
            const DWORD def = static_cast<DWORD>(SendMessageA(hDlg, DM_GETDEFID, 0, 0));
            const UINT id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            HWND btn = GetDlgItem(hDlg, static_cast<int>(id));
            // The default button answers Enter even when hidden; a disabled one does not.
            if (btn && !IsWindowEnabled(btn)) return true;
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
            return true;
        }
        case VK_ESCAPE: {
            HWND btn = GetDlgItem(hDlg, IDCANCEL);
            if (btn && !IsWindowEnabled(btn)) return true;
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
            return true;
        }
        case VK_TAB: {
            if (ctrl || (code & DLGC_WANTTAB) || stops.empty()) return false;
            if (HWND next = NextTabStop(hDlg, stops, focus, GetKeyState(VK_SHIFT) < 0)) GotoControl(next);
            return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (!focus || (code & DLGC_WANTARROWS) || !IsButton(focus) || IsGroupBox(focus)) return false;
            std::vector<HWND> run = ButtonGroup(focus);
            if (run.size() < 2) return true;
            const size_t i = static_cast<size_t>(std::find(run.begin(), run.end(), focus) - run.begin());
            const bool back = vk == VK_LEFT || vk == VK_UP;
            HWND next = run[back ? (i + run.size() - 1) % run.size() : (i + 1) % run.size()];
            if (ButtonType(next) == BS_AUTORADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
            else SetFocus(next);
            return true;
        }
        default:
            break;
    }
    // A letter while a button has the focus is its mnemonic, as with Alt: a button takes no typing.
    if (!ctrl && IsMnemonicKey(vk) && focus && IsButton(focus) && !(code & DLGC_WANTCHARS))
        return PressMnemonic(hDlg, vk, focus);
    return false;
}

}  // namespace afx

// The dialog manager's keyboard: what Tab, the arrows, Enter, Escape and the mnemonics do in a dialog
// or a property sheet, shared by CDialog and CPropertySheet. Private to afx.
#pragma once

#include <vector>

#include "win32/winuser.h"

namespace afx {

// A dialog placed inside another one (a sheet's page, a panel): its controls take part in the tab order
// and the mnemonics of the dialog that holds it.
bool IsChildDialog(HWND h);
bool IsDialogWindow(HWND h);

// The tab stops of a dialog in the order Tab visits them: its visible, enabled WS_TABSTOP children in
// creation order, the stops of a visible child dialog standing in that dialog's place.
std::vector<HWND> DialogTabStops(HWND hDlg);

// The tab stops of a dialog or a property sheet (the sheet's order: its own controls, the active page's
// stops, its buttons).
std::vector<HWND> TabStopsOf(HWND hDlg);

// The top-level dialog a window belongs to (itself when it is one); NULL outside dialogs.
HWND TopDialogOf(HWND h);

// The stop Tab (back: Shift+Tab) moves to from the focus, wrapping; NULL without stops.
HWND NextTabStop(HWND hDlg, const std::vector<HWND>& stops, HWND focus, bool back);

// Moves the focus to a control as Tab does: an unchecked radio button gives way to the checked one of its
// group, and an edit gets its whole text selected.
void GotoControl(HWND ctl);

// The push button the focus makes the default one shows the default look (BS_DEFPUSHBUTTON); with the
// focus elsewhere the dialog's default button (DM_GETDEFID) shows it again. hTop is the top-level dialog.
void ShowDefaultButton(HWND hTop, HWND focus);

// A key for the dialog hDlg (its focus inside it), with its tab stops in order: Tab and Shift+Tab (wrapping),
// the arrows in a group of buttons, Enter (the focused push button, else the default button), Escape
// (IDCANCEL), and mnemonics: Alt+letter anywhere, the letter alone while a button has the focus. TRUE
// when the key was taken. A control that asks for all keys (WM_GETDLGCODE) keeps them.
bool DialogKey(HWND hDlg, const MSG& msg, const std::vector<HWND>& stops);

}  // namespace afx

// The dialog manager and the controls worked with the keyboard alone, through the driver's key path (the
// one the screen uses): Tab, the arrows, Enter, Escape, mnemonics, and the keys of combos, list boxes,
// report lists and property sheets, each with the notifications a click sends.
#include <afx/afx.h>
#include <afx/ListCtrl.h>
#include <afx/StdCtrls.h>
#include <afx/afxtest.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

enum {
    IDD_KEYS = 9401, IDD_KPAGE1, IDD_KPAGE2, IDD_KPAGE3,
    IDC_NAME = 300, IDC_COUNT, IDC_RADIO1, IDC_RADIO2, IDC_RADIO3, IDC_CHECK, IDC_KIND, IDC_LIST, IDC_ROWS, IDC_LOCKED,
    IDC_NAME_LABEL, IDC_COUNT_LABEL, IDC_GROUP
};

const int kRegistered = [] {
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    AfxRegisterDialogTemplate(
        {IDD_KEYS, "键盘", 260, 200, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
         {
             {IDC_NAME_LABEL, "Static", "名称(&N):", SS_LEFT, 5, 5, 40, 8},
             {IDC_NAME, "Edit", "", edit, 50, 5, 80, 12},
             {IDC_COUNT_LABEL, "Static", "数量(&U):", SS_LEFT, 5, 20, 40, 8},
             {IDC_COUNT, "Edit", "", edit, 50, 20, 80, 12},
             {IDC_GROUP, "Button", "类型", BS_GROUPBOX, 5, 35, 125, 25},
             {IDC_RADIO1, "Button", "点(&P)", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 45, 30, 10},
             {IDC_RADIO2, "Button", "线", BS_AUTORADIOBUTTON, 45, 45, 30, 10},
             {IDC_RADIO3, "Button", "面", BS_AUTORADIOBUTTON, 80, 45, 30, 10},
             {IDC_CHECK, "Button", "可编辑(&E)", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 10, 65, 60, 10},
             {IDC_KIND, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 140, 5, 60, 80, 0, false,
              "Alpha\nBeta\nGamma\nBravo"},
             {IDC_LIST, "ListBox", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 140, 25, 60, 40, 0, false, "one\ntwo\nthree\nfour"},
             {IDC_ROWS, "SysListView32", "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 5, 80, 200, 70},
             {IDC_LOCKED, "Button", "锁定(&L)", BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP, 210, 80, 45, 14},
             {IDOK, "Button", "确定(&O)", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 175, 50, 14},
             {IDCANCEL, "Button", "取消(&C)", BS_PUSHBUTTON | WS_TABSTOP, 200, 175, 50, 14},
         }});
    for (UINT id : {IDD_KPAGE1, IDD_KPAGE2, IDD_KPAGE3})
        AfxRegisterDialogTemplate({id, id == IDD_KPAGE1 ? "常规" : id == IDD_KPAGE2 ? "风格" : "属性", 150, 60, WS_CHILD | WS_CAPTION,
                                   {{IDC_NAME, "Edit", "", edit, 5, 5, 60, 12},
                                    {IDC_COUNT, "Edit", "", edit, 5, 20, 60, 12}}});
    return 0;
}();

const int kRows = 20;

// Logs every notification of its controls as "id code" (a list's item changes as "rows item+" / "-").
class KeyDlg : public CDialog {
public:
    KeyDlg() : CDialog(IDD_KEYS) {}
    std::vector<std::string> log;
    CString m_name = "河流";
    int m_count = 12, m_radio = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDX_Radio(pDX, IDC_RADIO1, m_radio);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* rows = static_cast<CListCtrl*>(GetDlgItem(IDC_ROWS));
        rows->InsertColumn(0, "名称", LVCFMT_LEFT, 100);
        // "a0", "b1", ... "e4", "a5": a letter leads to every fifth row.
        for (int i = 0; i < kRows; ++i) rows->InsertItem(i, (std::string(1, static_cast<char>('a' + i % 5)) + std::to_string(i)).c_str());
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)
            log.push_back(std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        return CDialog::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (nm->hdr.code == LVN_ITEMCHANGED && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED))
            log.push_back("rows " + std::to_string(nm->iItem) + ((nm->uNewState & LVIS_SELECTED) ? "+" : "-"));
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
};

struct Scripted : afxtest::Session {
    Scripted() { SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; }); }
};

class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kRegistered;
        win32::ResetWindowManager();
    }
    void TearDown() override { win32::ResetWindowManager(); }

    // Runs the dialog with act and returns its result.
    INT_PTR Run(KeyDlg& dlg, const std::function<void(KeyDlg&)>& act) {
        Scripted s;
        s.ExpectDialog(IDD_KEYS, [&](CDialog& d) { act(static_cast<KeyDlg&>(d)); });
        INT_PTR r = dlg.DoModal();
        EXPECT_TRUE(s.Verify());
        return r;
    }
};

std::string Code(int id, UINT code) { return std::to_string(id) + " " + std::to_string(code); }
UINT ButtonType(CWnd& d, int id) { return d.GetDlgItem(id)->GetStyle() & BS_TYPEMASK; }

}  // namespace

TEST_F(DialogKeysTest, TabAndShiftTabGoRoundTheStopsSelectingEditsAndTheCheckedRadio) {
    KeyDlg dlg;
    Run(dlg, [](KeyDlg& d) {
        // At open: the first stop, its text selected as Tab would select it.
        EXPECT_EQ(afxtest::FocusId(), IDC_NAME);
        EXPECT_EQ(afxtest::Selection(d, IDC_NAME), std::make_pair(0, 4));
        // The radio group is one stop, taken by its checked button; disabled buttons are none.
        const std::vector<int> order = {IDC_COUNT, IDC_RADIO2, IDC_CHECK, IDC_KIND, IDC_LIST, IDC_ROWS, IDOK, IDCANCEL, IDC_NAME};
        for (int id : order) {
            afxtest::Tab();
            EXPECT_EQ(afxtest::FocusId(), id);
        }
        for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
            afxtest::Tab(true);
            EXPECT_EQ(afxtest::FocusId(), *it);
        }
        afxtest::Tab(true);
        EXPECT_EQ(afxtest::FocusId(), IDC_NAME);
        afxtest::Tab(true);  // wraps backward
        EXPECT_EQ(afxtest::FocusId(), IDCANCEL);
        // Shift+Tab selects an edit's text as Tab does.
        afxtest::SetFocus(d, IDC_RADIO2);
        d.GetDlgItem(IDC_COUNT)->SendMessage(EM_SETSEL, 1, 1);
        afxtest::Tab(true);
        EXPECT_EQ(afxtest::FocusId(), IDC_COUNT);
        EXPECT_EQ(afxtest::Selection(d, IDC_COUNT), std::make_pair(0, 2));
        // The arrows go through the radio group, clicking each button reached, and wrap.
        afxtest::SetFocus(d, IDC_RADIO2);
        d.log.clear();
        afxtest::Key(VK_DOWN);
        afxtest::Key(VK_RIGHT);
        EXPECT_EQ(afxtest::FocusId(), IDC_RADIO1);
        EXPECT_EQ(afxtest::CheckState(d, IDC_RADIO1), BST_CHECKED);
        EXPECT_EQ(afxtest::CheckState(d, IDC_RADIO2), BST_UNCHECKED);
        EXPECT_EQ(d.log, (std::vector<std::string>{Code(IDC_RADIO3, BN_CLICKED), Code(IDC_RADIO1, BN_CLICKED)}));
        // Tab from a radio reached by the arrows goes on after the group.
        afxtest::Tab();
        EXPECT_EQ(afxtest::FocusId(), IDC_CHECK);
        afxtest::Cancel(d);
    });
}

TEST_F(DialogKeysTest, EnterPressesTheButtonTheFocusShowsAsDefault) {
    for (bool onCancel : {true, false}) {
        SCOPED_TRACE(onCancel);
        KeyDlg dlg;
        const INT_PTR r = Run(dlg, [&](KeyDlg& d) {
            EXPECT_EQ(ButtonType(d, IDOK), BS_DEFPUSHBUTTON);
            afxtest::Tab(true);  // to 取消
            EXPECT_EQ(afxtest::FocusId(), IDCANCEL);
            EXPECT_EQ(ButtonType(d, IDCANCEL), BS_DEFPUSHBUTTON);
            EXPECT_EQ(ButtonType(d, IDOK), BS_PUSHBUTTON);
            if (!onCancel) {
                afxtest::Tab();  // off the buttons: the dialog's default button shows it again
                EXPECT_EQ(afxtest::FocusId(), IDC_NAME);
                EXPECT_EQ(ButtonType(d, IDOK), BS_DEFPUSHBUTTON);
                EXPECT_EQ(ButtonType(d, IDCANCEL), BS_PUSHBUTTON);
            }
            afxtest::Key(VK_RETURN);
        });
        EXPECT_EQ(r, onCancel ? IDCANCEL : IDOK);
    }
}

TEST_F(DialogKeysTest, EnterInAListPressesTheDefaultButton) {
    // A list box and a report list take the arrows and letters, not Enter: it goes to the dialog's
    // default button, the template's or one the dialog chose itself.
    struct Case {
        int list;
        UINT def;
    };
    for (const Case& c : {Case{IDC_LIST, IDOK}, Case{IDC_ROWS, IDOK}, Case{IDC_ROWS, IDCANCEL}}) {
        SCOPED_TRACE(testing::Message() << c.list << " " << c.def);
        KeyDlg dlg;
        const INT_PTR r = Run(dlg, [&](KeyDlg& d) {
            d.SetDefID(c.def);
            afxtest::SetFocus(d, c.list);
            afxtest::Key(VK_DOWN);
            ASSERT_EQ(afxtest::FocusId(), c.list);
            EXPECT_EQ(ButtonType(d, static_cast<int>(c.def)), BS_DEFPUSHBUTTON);
            afxtest::Key(VK_RETURN);
            EXPECT_TRUE(d.IsEnded());
        });
        EXPECT_EQ(r, static_cast<INT_PTR>(c.def));
    }
}

TEST_F(DialogKeysTest, MnemonicsPressButtonsAndFocusTheControlALabelNames) {
    KeyDlg dlg;
    const INT_PTR r = Run(dlg, [](KeyDlg& d) {
        afxtest::AltKey('u');  // 数量(&U): the edit after the label, its text selected, nothing typed
        EXPECT_EQ(afxtest::FocusId(), IDC_COUNT);
        EXPECT_EQ(afxtest::Selection(d, IDC_COUNT), std::make_pair(0, 2));
        EXPECT_EQ(afxtest::Text(d, IDC_NAME), "河流");
        EXPECT_EQ(afxtest::Text(d, IDC_COUNT), "12");
        afxtest::AltKey('E');  // 可编辑(&E): clicked
        EXPECT_EQ(afxtest::CheckState(d, IDC_CHECK), BST_CHECKED);
        EXPECT_EQ(afxtest::FocusId(), IDC_CHECK);
        afxtest::AltKey('L');  // a disabled button takes nothing
        EXPECT_EQ(afxtest::FocusId(), IDC_CHECK);
        afxtest::AltKey('Z');  // no such mnemonic
        EXPECT_EQ(afxtest::FocusId(), IDC_CHECK);
        // A letter alone while a button has the focus is its mnemonic too.
        afxtest::Key('P');
        EXPECT_EQ(afxtest::CheckState(d, IDC_RADIO1), BST_CHECKED);
        EXPECT_EQ(afxtest::CheckState(d, IDC_RADIO2), BST_UNCHECKED);
        afxtest::AltKey('n');
        EXPECT_EQ(afxtest::FocusId(), IDC_NAME);
        // In an edit a letter is typed, Alt+letter is not.
        afxtest::Key('X');
        EXPECT_EQ(afxtest::Text(d, IDC_NAME), "X");
        EXPECT_FALSE(d.IsEnded());
        afxtest::AltKey('c');  // 取消(&C)
    });
    EXPECT_EQ(r, IDCANCEL);
}

TEST_F(DialogKeysTest, ComboKeysChooseAsAClickAndAnOpenListKeepsEnterAndEscape) {
    KeyDlg dlg;
    Run(dlg, [](KeyDlg& d) {
        auto* kind = static_cast<CComboBox*>(d.GetDlgItem(IDC_KIND));
        afxtest::SetFocus(kind);
        d.log.clear();
        const std::string change = Code(IDC_KIND, CBN_SELCHANGE), ok = Code(IDC_KIND, CBN_SELENDOK);
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(kind->GetCurSel(), 0);
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(afxtest::Text(d, IDC_KIND), "Beta");
        afxtest::Key(VK_END);
        EXPECT_EQ(kind->GetCurSel(), 3);
        afxtest::Key(VK_DOWN);  // past the end: nothing
        afxtest::Key(VK_HOME);
        EXPECT_EQ(kind->GetCurSel(), 0);
        afxtest::Key('B');  // the next item starting with B, then the one after
        EXPECT_EQ(kind->GetCurSel(), 1);
        afxtest::Key('B');
        EXPECT_EQ(kind->GetCurSel(), 3);
        EXPECT_EQ(d.log, (std::vector<std::string>{change, ok, change, ok, change, ok, change, ok, change, ok, change, ok}));

        // F4 opens the list; the arrows move in it; Escape closes it going back, and the dialog stays.
        d.log.clear();
        afxtest::Key(VK_F4);
        EXPECT_TRUE(kind->GetDroppedState());
        afxtest::Key(VK_UP);
        EXPECT_EQ(afxtest::Text(d, IDC_KIND), "Gamma");
        afxtest::Key(VK_ESCAPE);
        EXPECT_FALSE(kind->GetDroppedState());
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(kind->GetCurSel(), 3);
        EXPECT_EQ(d.log, (std::vector<std::string>{Code(IDC_KIND, CBN_DROPDOWN), change, change, Code(IDC_KIND, CBN_SELENDCANCEL),
                                                   Code(IDC_KIND, CBN_CLOSEUP)}));
        // Alt+Down opens it; Enter takes the choice and closes it, and the dialog stays.
        d.log.clear();
        afxtest::Key(VK_DOWN, afxtest::kAlt);
        EXPECT_TRUE(kind->GetDroppedState());
        afxtest::Key(VK_UP);
        afxtest::Key(VK_RETURN);
        EXPECT_FALSE(kind->GetDroppedState());
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(kind->GetCurSel(), 2);
        EXPECT_EQ(d.log, (std::vector<std::string>{Code(IDC_KIND, CBN_DROPDOWN), change, ok, Code(IDC_KIND, CBN_CLOSEUP)}));
        // With the list closed Escape is the dialog's again.
        afxtest::Key(VK_ESCAPE);
        EXPECT_TRUE(d.IsEnded());
    });
}

TEST_F(DialogKeysTest, ListBoxAndReportListKeysSelectAsAClick) {
    KeyDlg dlg;
    Run(dlg, [](KeyDlg& d) {
        auto* list = static_cast<CListBox*>(d.GetDlgItem(IDC_LIST));
        afxtest::SetFocus(list);
        d.log.clear();
        for (UINT vk : {VK_DOWN, VK_DOWN, VK_END, VK_UP, VK_HOME}) afxtest::Key(vk);
        EXPECT_EQ(list->GetCurSel(), 0);
        afxtest::Key('T');
        EXPECT_EQ(list->GetCurSel(), 1);
        afxtest::Key('T');
        EXPECT_EQ(afxtest::Items(d, IDC_LIST)[static_cast<size_t>(list->GetCurSel())], "*three");
        EXPECT_EQ(d.log, std::vector<std::string>(7, Code(IDC_LIST, LBN_SELCHANGE)));

        auto* rows = static_cast<CListCtrl*>(d.GetDlgItem(IDC_ROWS));
        afxtest::SetFocus(rows);
        d.log.clear();
        afxtest::Key(VK_DOWN);  // nothing selected: the first row
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(d.log, (std::vector<std::string>{"rows 0+", "rows 0-", "rows 1+"}));
        afxtest::Key(VK_END);
        EXPECT_EQ(rows->GetNextItem(-1, LVNI_SELECTED), kRows - 1);
        const int page = rows->GetCountPerPage();
        EXPECT_EQ(rows->GetTopIndex(), kRows - page);  // scrolled to it
        afxtest::Key(VK_PRIOR);
        EXPECT_EQ(rows->GetNextItem(-1, LVNI_SELECTED), kRows - page);
        afxtest::Key(VK_HOME);
        EXPECT_EQ(rows->GetNextItem(-1, LVNI_SELECTED), 0);
        EXPECT_EQ(rows->GetTopIndex(), 0);
        afxtest::Key('C');
        EXPECT_EQ(rows->GetNextItem(-1, LVNI_SELECTED), 2);
        afxtest::Key('C');
        EXPECT_EQ(rows->GetNextItem(-1, LVNI_SELECTED), 7);
        EXPECT_EQ(rows->GetNextItem(-1, LVNI_FOCUSED), 7);
        afxtest::Cancel(d);
    });
}

TEST_F(DialogKeysTest, SheetTabsThroughPageAndButtonsAndCtrlTabTurnsPages) {
    CPropertyPage a(IDD_KPAGE1), b(IDD_KPAGE2), c(IDD_KPAGE3);
    CPropertySheet sheet("属性");
    for (CPropertyPage* p : {&a, &b, &c}) sheet.AddPage(p);
    Scripted s;
    s.ExpectSheet("属性", [&](CPropertySheet& sh) {
        EXPECT_EQ(afxtest::Focus(), a.GetDlgItem(IDC_NAME));
        afxtest::Type(a, IDC_COUNT, "17");
        afxtest::SetFocus(a, IDC_NAME);
        // The page's stops, then the sheet's buttons (应用 is disabled), wrapping.
        afxtest::Tab();
        EXPECT_EQ(afxtest::Focus(), a.GetDlgItem(IDC_COUNT));
        EXPECT_EQ(afxtest::Selection(a, IDC_COUNT), std::make_pair(0, 2));
        afxtest::Tab();
        EXPECT_EQ(afxtest::Focus(), sh.GetDlgItem(IDOK));
        afxtest::Tab();
        EXPECT_EQ(afxtest::Focus(), sh.GetDlgItem(IDCANCEL));
        afxtest::Tab();
        EXPECT_EQ(afxtest::Focus(), a.GetDlgItem(IDC_NAME));
        afxtest::Tab(true);
        EXPECT_EQ(afxtest::Focus(), sh.GetDlgItem(IDCANCEL));
        afxtest::Tab();
        // Ctrl+Tab and Ctrl+PageDown turn forward, the Shift and PageUp forms back, wrapping; the focus
        // goes with the page.
        const std::vector<std::pair<std::pair<UINT, unsigned>, int>> turns = {
            {{VK_TAB, afxtest::kCtrl}, 1}, {{VK_NEXT, afxtest::kCtrl}, 2}, {{VK_TAB, afxtest::kCtrl}, 0},
            {{VK_TAB, afxtest::kCtrl | afxtest::kShift}, 2}, {{VK_PRIOR, afxtest::kCtrl}, 1}};
        for (const auto& t : turns) {
            afxtest::Key(t.first.first, t.first.second);
            EXPECT_EQ(sh.GetActiveIndex(), t.second);
            EXPECT_EQ(afxtest::Focus(), sh.GetPage(t.second)->GetDlgItem(IDC_NAME));
        }
        // Focus on a button stays there when the page turns.
        afxtest::SetFocus(sh, IDCANCEL);
        afxtest::Key(VK_TAB, afxtest::kCtrl);
        EXPECT_EQ(sh.GetActiveIndex(), 2);
        EXPECT_EQ(afxtest::FocusId(), IDCANCEL);
        afxtest::Key(VK_RETURN);  // the focused 取消
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(s.Verify());
}

// The rest of a desktop's keys, through the driver's key path (the one the screen uses): a tree's
// arrows, numpad keys and menu keys, the caret of a multiple-selection list (told, and drawn as the
// focus rectangle), the focus leaving a button that disables itself, and the keys of message boxes.
#include <afx/afx.h>
#include <afx/StdCtrls.h>
#include <afx/TreeCtrl.h>
#include <afx/WindowPicture.h>
#include <afx/afxtest.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

enum { IDD_DESK = 9471, IDC_D_TREE = 400, IDC_D_LIST, IDC_D_APPLY, IDC_D_NAME };

const int kRegistered = [] {
    AfxRegisterDialogTemplate(
        {IDD_DESK, "桌面", 260, 160, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
         {
             {IDC_D_TREE, "SysTreeView32", "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP, 5, 5, 100, 120},
             {IDC_D_LIST, "ListBox", "", LBS_NOTIFY | LBS_MULTIPLESEL | WS_BORDER | WS_TABSTOP, 110, 5, 60, 60, 0, false, "a\nb\nc\nd\ne"},
             {IDC_D_NAME, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 110, 70, 60, 12},
             {IDC_D_APPLY, "Button", "应用(&A)", BS_PUSHBUTTON | WS_TABSTOP, 180, 140, 35, 14},
             {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 140, 35, 14},
             {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 140, 140, 35, 14},
         }});
    return 0;
}();

// A tree  A (A1 (A1x), A2), B (B1 (B1x)), C, all collapsed, nothing selected; 应用 disables itself when
// pressed; WM_CONTEXTMENU is logged with its point.
class DeskDlg : public CDialog {
public:
    DeskDlg() : CDialog(IDD_DESK) {}
    std::vector<CPoint> menus;
    CTreeCtrl& Tree() { return *static_cast<CTreeCtrl*>(GetDlgItem(IDC_D_TREE)); }
    CListBox& List() { return *static_cast<CListBox*>(GetDlgItem(IDC_D_LIST)); }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CTreeCtrl& t = Tree();
        HTREEITEM a = t.InsertItem("A"), a1 = t.InsertItem("A1", a);
        t.InsertItem("A1x", a1);
        t.InsertItem("A2", a);
        HTREEITEM b = t.InsertItem("B"), b1 = t.InsertItem("B1", b);
        t.InsertItem("B1x", b1);
        t.InsertItem("C");
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == IDC_D_APPLY) GetDlgItem(IDC_D_APPLY)->EnableWindow(FALSE);
        return CDialog::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CONTEXTMENU) menus.emplace_back(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class DesktopKeys : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kRegistered;
        win32::ResetWindowManager();
    }
    void TearDown() override { win32::ResetWindowManager(); }

    INT_PTR Run(const std::function<void(DeskDlg&)>& act) {
        afxtest::Session s;
        s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        DeskDlg dlg;
        s.ExpectDialog(IDD_DESK, [&](CDialog& d) { act(static_cast<DeskDlg&>(d)); });
        const INT_PTR r = dlg.DoModal();
        EXPECT_TRUE(s.Verify());
        return r;
    }
};

// The tree's items shown (those under collapsed items left out) by their texts, each followed by "/":
// "*" marks the selected one, "+" after the text an expanded one ("*A+/A1/A2/B/C/").
std::string Shape(CTreeCtrl& t) {
    const std::string dump = afxtest::DumpTree(&t);
    std::string out;
    size_t at = 0, hiddenBelow = std::string::npos;
    while (at < dump.size()) {
        size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        std::string line = dump.substr(at, end - at);
        at = end + 1;
        const size_t depth = line.find_first_not_of(' ') / 2;
        if (hiddenBelow != std::string::npos && depth > hiddenBelow) continue;
        line.erase(0, depth * 2);
        const bool expanded = line.size() >= 2 && line.compare(line.size() - 2, 2, " +") == 0;
        hiddenBelow = expanded ? std::string::npos : depth;
        out += line.substr(0, line.find(" | ")) + (expanded ? "+" : "") + "/";
    }
    return out;
}

TEST_F(DesktopKeys, TreeKeysExpandCollapseAndMoveAmongTheItemsShown) {
    struct Step {
        UINT vk;
        const char* shape;  // after the key
    };
    // Home with nothing selected takes the first item; Right expands, then goes to the first child (a
    // leaf ignores it); Left goes to the parent, then collapses; End is the last item shown; numpad *
    // expands a whole branch, - and + collapse and expand it.
    const Step steps[] = {
        {VK_HOME, "*A/B/C/"},
        {VK_RIGHT, "*A+/A1/A2/B/C/"},
        {VK_RIGHT, "A+/*A1/A2/B/C/"},
        {VK_RIGHT, "A+/*A1+/A1x/A2/B/C/"},
        {VK_RIGHT, "A+/A1+/*A1x/A2/B/C/"},
        {VK_RIGHT, "A+/A1+/*A1x/A2/B/C/"},
        {VK_LEFT, "A+/*A1+/A1x/A2/B/C/"},
        {VK_LEFT, "A+/*A1/A2/B/C/"},
        {VK_LEFT, "*A+/A1/A2/B/C/"},
        {VK_LEFT, "*A/B/C/"},
        {VK_LEFT, "*A/B/C/"},
        {VK_END, "A/B/*C/"},
        {VK_UP, "A/*B/C/"},
        {VK_MULTIPLY, "A/*B+/B1+/B1x/C/"},
        {VK_SUBTRACT, "A/*B/C/"},
        {VK_ADD, "A/*B+/B1+/B1x/C/"},
        {VK_END, "A/B+/B1+/B1x/*C/"},
        {VK_ADD, "A/B+/B1+/B1x/*C/"},
    };
    Run([&](DeskDlg& d) {
        ASSERT_EQ(afxtest::FocusId(), IDC_D_TREE);
        ASSERT_EQ(d.Tree().GetSelectedItem(), nullptr);
        for (const Step& s : steps) {
            afxtest::Key(s.vk);
            EXPECT_EQ(Shape(d.Tree()), s.shape) << "after key " << s.vk;
        }
        afxtest::Key(VK_ESCAPE);
    });
    // End with nothing selected takes the last item shown; so do the arrows start at the first.
    for (UINT vk : {VK_END, VK_DOWN, VK_RIGHT}) {
        Run([&](DeskDlg& d) {
            afxtest::Key(vk);
            EXPECT_EQ(Shape(d.Tree()), vk == VK_END ? "A/B/*C/" : "*A/B/C/") << vk;
            afxtest::Key(VK_ESCAPE);
        });
    }
}

TEST_F(DesktopKeys, ShiftF10AndTheMenuKeyAskForTheMenuWithTheKeyboardsPoint) {
    Run([&](DeskDlg& d) {
        afxtest::Key(VK_HOME);
        afxtest::Key(VK_F10);  // F10 alone is no menu key
        EXPECT_TRUE(d.menus.empty());
        afxtest::Key(VK_F10, afxtest::kShift);
        afxtest::Key(VK_APPS);
        EXPECT_EQ(d.menus, (std::vector<CPoint>{CPoint(-1, -1), CPoint(-1, -1)}));
        // A right click asks at the cursor's point.
        d.menus.clear();
        CTreeCtrl& t = d.Tree();
        afxtest::RightClick(&t, t.GetRootItem());
        ASSERT_EQ(d.menus.size(), 1u);
        EXPECT_NE(d.menus[0], CPoint(-1, -1));
        afxtest::Key(VK_ESCAPE);
    });
}

// The rows of a picture of the dialog that differ between two pictures: (first, last), (-1, -1) for none.
std::pair<int, int> DifferingRows(HWND h, const std::function<void()>& between) {
    HDC a = AfxDrawWindowPicture(h);
    between();
    HDC b = AfxDrawWindowPicture(h);
    RECT rc;
    GetWindowRect(h, &rc);
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < rc.bottom - rc.top + 30; ++y)
        for (int x = 0; x < rc.right - rc.left; ++x)
            if (GetPixel(a, x, y) != GetPixel(b, x, y)) {
                if (rows.first < 0) rows.first = y;
                rows.second = y;
                break;
            }
    DeleteDC(a);
    DeleteDC(b);
    return rows;
}

TEST_F(DesktopKeys, MultipleSelectionListKeepsTellsAndDrawsItsCaret) {
    Run([&](DeskDlg& d) {
        CListBox& list = d.List();
        afxtest::Tab();
        ASSERT_EQ(afxtest::FocusId(), IDC_D_LIST);
        // The caret starts on the first item; Down moves it without selecting, Space toggles under it.
        EXPECT_EQ(list.GetCaretIndex(), 0);
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(list.GetCaretIndex(), 1);
        EXPECT_EQ(list.GetSelCount(), 0);
        afxtest::Key(VK_SPACE);
        afxtest::Key(VK_END);
        afxtest::Key(VK_UP);
        afxtest::Key(VK_SPACE);
        EXPECT_EQ(list.GetCaretIndex(), 3);
        EXPECT_EQ(afxtest::Items(d, IDC_D_LIST), (std::vector<std::string>{"a", "*b", "c", "*d", "e"}));
        // A click puts the caret on its item; the caret stays on its place as items come and go.
        afxtest::Select(d, IDC_D_LIST, 2);
        EXPECT_EQ(list.GetCaretIndex(), 2);
        list.DeleteString(0);
        EXPECT_EQ(list.GetCaretIndex(), 1);  // still "c"
        list.DeleteString(1);
        EXPECT_EQ(list.GetCaretIndex(), 1);  // "d" took its place
        list.InsertString(0, "z");
        EXPECT_EQ(list.GetCaretIndex(), 2);
        EXPECT_EQ(list.SetCaretIndex(9), LB_ERR);

        // The picture: the focus rectangle is on the caret row of the focused list, and only there.
        RECT item;
        list.GetItemRect(0, &item);
        const int rowHeight = item.bottom - item.top;
        const auto leaving = DifferingRows(d.m_hWnd, [] { afxtest::Tab(); });
        ASSERT_GE(leaving.first, 0) << "no focus rectangle";
        EXPECT_LT(leaving.second - leaving.first, rowHeight);
        afxtest::Tab(true);
        const auto moving = DifferingRows(d.m_hWnd, [] { afxtest::Key(VK_DOWN); });
        EXPECT_EQ(moving.first, leaving.first);
        EXPECT_EQ(moving.second - moving.first, 2 * rowHeight - 1) << "the rectangle left one row for the next";
        afxtest::Key(VK_ESCAPE);
    });
}

TEST_F(DesktopKeys, AButtonThatDisablesItselfGivesTheFocusOnAndEnterIsTheDefaultButtonsAgain) {
    EXPECT_EQ(Run([&](DeskDlg& d) {
                  afxtest::AltKey('A');  // 应用 pressed by its letter: it takes the focus, then disables itself
                  EXPECT_FALSE(afxtest::IsEnabled(d, IDC_D_APPLY));
                  EXPECT_EQ(afxtest::FocusId(), IDOK);  // the next tab stop after 应用, going round
                  EXPECT_EQ(d.GetDlgItem(IDOK)->GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
                  EXPECT_EQ(d.GetDlgItem(IDC_D_APPLY)->GetStyle() & BS_TYPEMASK, BS_PUSHBUTTON);
                  afxtest::Key(VK_RETURN);
              }),
              IDOK);
    // Disabled by the program while an edit has the focus: the focus goes on, the default button shows.
    EXPECT_EQ(Run([&](DeskDlg& d) {
                  afxtest::SetFocus(d, IDC_D_NAME);
                  d.GetDlgItem(IDC_D_NAME)->EnableWindow(FALSE);
                  EXPECT_EQ(afxtest::FocusId(), IDC_D_APPLY);
                  EXPECT_EQ(d.GetDlgItem(IDC_D_APPLY)->GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
                  afxtest::Tab();
                  afxtest::Key(VK_RETURN);
              }),
              IDOK);
}

TEST_F(DesktopKeys, MessageBoxKeysAnswerOnlyWhatTheBoxCanAnswer) {
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int answer;  // 0: no key answers it
    };
    const Case cases[] = {
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_OK, {'Y', VK_RETURN}, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL, {VK_RETURN}, IDOK},
        {MB_YESNO, {VK_ESCAPE, 'N'}, IDNO},  // Escape does nothing: there is nothing to cancel
        {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {VK_ESCAPE, VK_RETURN}, IDNO},
        {MB_YESNO, {VK_ESCAPE}, 0},
        {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_YESNOCANCEL, {'Y'}, IDYES},
        {MB_RETRYCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_RETRYCANCEL, {'R'}, IDRETRY},
        {MB_ABORTRETRYIGNORE, {VK_ESCAPE, 'I'}, IDIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " answer " + std::to_string(c.answer));
        afxtest::Session s;
        std::vector<std::string> failures;
        s.SetFailureHandler([&](const std::string& m) { failures.push_back(m); });
        s.ExpectMessageBoxKeys("保存", c.keys);
        const int got = AfxMessageBox("保存修改吗？", c.type);
        if (c.answer) {
            EXPECT_EQ(got, c.answer);
            EXPECT_TRUE(failures.empty());
        } else {
            EXPECT_EQ(failures.size(), 1u);
            EXPECT_TRUE(MessageBoxCanAnswer(c.type, got));
        }
    }
}

TEST_F(DesktopKeys, TheDriverRefusesAnAnswerTheBoxHasNoButtonFor) {
    struct Case {
        UINT type;
        int scripted;
        int got;
        bool refused;
    };
    const Case cases[] = {
        {MB_YESNO, IDCANCEL, IDNO, true},  {MB_YESNO, IDOK, IDNO, true},       {MB_OK, IDYES, IDOK, true},
        {MB_OKCANCEL, IDNO, IDCANCEL, true}, {MB_YESNOCANCEL, IDCANCEL, IDCANCEL, false}, {MB_YESNO, IDNO, IDNO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " scripted " + std::to_string(c.scripted));
        afxtest::Session s;
        std::vector<std::string> failures;
        s.SetFailureHandler([&](const std::string& m) { failures.push_back(m); });
        s.ExpectMessageBox("", c.scripted);
        EXPECT_EQ(AfxMessageBox("删除吗？", c.type), c.got);
        EXPECT_EQ(failures.size(), c.refused ? 1u : 0u);
    }
}

}  // namespace

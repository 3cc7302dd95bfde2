// The library's dialogs worked with a desktop's keys alone, through the driver's key path (the one the
// screen uses): the scheme designer's tree opened, its menu asked for and a class added; the class
// selection list's caret; the style sheet's 应用 giving the keyboard on when it disables itself; the
// designer's Yes/No question that Escape cannot answer.
#include <afx/afx.h>
#include <afx/afxtest.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/quenby/SampleSymbolLib.h"
#include "support/UiFixtures.h"
#include "ui/GCInfoDlg.h"
#include "ui/SchemaDesignDlg.h"
#include "ui/SchemaDesignFixture.h"
#include "ui/SelectGCDlg.h"
#include "ui/StyleSheet.h"
#include "ui/resources/ClassDialogTemplates.h"
#include "ui/resources/SchemeDesignTemplates.h"

namespace {

class DesktopKeysDialogs : public ::testing::Test {
protected:
    void SetUp() override { win32::ResetWindowManager(); }
    void TearDown() override { win32::ResetWindowManager(); }
};

void Strict(afxtest::Session& s) {
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
}

std::string SelectedText(CTreeCtrl* tree) { return tree->GetItemText(tree->GetSelectedItem()).str(); }

TEST_F(DesktopKeysDialogs, SchemeDesignerOpensALayerAndAddsAClassByKeysAlone) {
    testsupport::TempDir dir;
    const std::string path = sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流"}, {6, "湖泊"}})});
    afxtest::Session s;
    Strict(s);
    CSchemaDesignDlg dlg;
    dlg.InitData(path.c_str());
    s.ExpectDialog(CSchemaDesignDlg::IDD, [&](CDialog& d) {
        auto* tree = static_cast<CTreeCtrl*>(d.GetDlgItem(IDC_SD_TREE));
        // Tab finds the tree with nothing selected: Home takes its first item, the collapsed root.
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_TREE);
        ASSERT_EQ(tree->GetSelectedItem(), nullptr);
        afxtest::Key(VK_HOME);
        EXPECT_EQ(SelectedText(tree), "方案集");
        // Right opens an item, Right again goes into it: root, scheme, layer.
        for (int i = 0; i < 4; ++i) afxtest::Key(VK_RIGHT);
        EXPECT_EQ(SelectedText(tree), "水系");
        afxtest::Key(VK_RIGHT);
        EXPECT_TRUE(tree->GetItemState(tree->GetSelectedItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
        EXPECT_EQ(afxtest::DumpTree(tree).find("河流") != std::string::npos, true);
        // Shift+F10: the layer's menu, at the layer; 新建地物类 asks the class's name and code.
        afxtest::Key(VK_F10, afxtest::kShift);
        EXPECT_EQ(SelectedText(tree).find("桥梁") != std::string::npos, true) << SelectedText(tree);
        // 保存结束 by its letter.
        afxtest::AltKey('O');
    });
    s.ExpectPopupText("新建地物类");
    s.ExpectDialog(IDD_GC_INFO, [](CDialog& d) {
        EXPECT_EQ(afxtest::FocusId(), IDC_GCINFO_NAME);
        afxtest::TypeChars(afxtest::Focus(), "桥梁");
        afxtest::Tab();
        EXPECT_EQ(afxtest::FocusId(), IDC_GCINFO_CODE);
        afxtest::TypeChars(afxtest::Focus(), "7");
        afxtest::Key(VK_RETURN);
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(s.Verify());
    EXPECT_NE(sdtest::DumpFile(path).find("7 桥梁"), std::string::npos) << sdtest::DumpFile(path);
}

TEST_F(DesktopKeysDialogs, TheKeyboardsMenuOpensAtTheSelectedItem) {
    testsupport::TempDir dir;
    const std::string path = sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流"}})});
    afxtest::Session s;
    Strict(s);
    CSchemaDesignDlg dlg;
    dlg.InitData(path.c_str());
    s.ExpectDialog(CSchemaDesignDlg::IDD, [&](CDialog& d) {
        auto* tree = static_cast<CTreeCtrl*>(d.GetDlgItem(IDC_SD_TREE));
        afxtest::Key(VK_HOME);
        afxtest::Key(VK_MULTIPLY);  // everything below the root opened
        afxtest::Key(VK_END);       // the last class shown
        EXPECT_EQ(SelectedText(tree).find("河流") != std::string::npos, true);
        // Where the menu opens: the driver's own hook keeps the session's answers, and notes the point.
        win32::UserHooks hooks = win32::GetUserHooks();
        auto answer = hooks.popupMenu;
        POINT at{0, 0};
        hooks.popupMenu = [&](HWND owner, const std::vector<MenuItemInfo>& items, POINT pt) {
            at = pt;
            return answer(owner, items, pt);
        };
        win32::SetUserHooks(hooks);
        afxtest::Key(VK_APPS);
        CRect item;
        ASSERT_TRUE(tree->GetItemRect(tree->GetSelectedItem(), &item, TRUE));
        tree->ClientToScreen(&item);
        EXPECT_EQ(at.x, item.left);
        EXPECT_EQ(at.y, item.bottom);
        afxtest::AltKey('C');
    });
    s.ExpectPopup([](const std::vector<MenuItemInfo>&) { return 0u; });  // dismissed
    s.ExpectMessageBox("真的要退出", IDYES);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(s.Verify());
}

TEST_F(DesktopKeysDialogs, MenuKeyWithoutASelectionOpensNoMenuAndEscapeCannotAnswerTheQuestion) {
    testsupport::TempDir dir;
    const std::string path = sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流"}})});
    afxtest::Session s;
    Strict(s);
    CSchemaDesignDlg dlg;
    dlg.InitData(path.c_str());
    s.ExpectDialog(CSchemaDesignDlg::IDD, [&](CDialog& d) {
        afxtest::Key(VK_APPS);  // nothing selected: no menu (the strict session would fail on one)
        // Escape asks "真的要退出." with Yes and No: Escape there does nothing, No keeps the dialog.
        afxtest::Key(VK_ESCAPE);
        EXPECT_FALSE(d.IsEnded());
        afxtest::Key(VK_ESCAPE);
        EXPECT_TRUE(d.IsEnded());
    });
    s.ExpectMessageBoxKeys("真的要退出", {VK_ESCAPE, 'N'});
    s.ExpectMessageBoxKeys("真的要退出", {VK_ESCAPE, 'Y'});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(s.Verify());
}

TEST_F(DesktopKeysDialogs, ClassSelectionListShowsItsCaretAndTheKeysChoose) {
    afxtest::Session s;
    Strict(s);
    CTypedPtrList<CObList, CGeoTheme*> themes;
    themes.AddTail(fixtures::MakeTheme("b", {{9, "z"}, {3, "y"}}));
    themes.AddTail(fixtures::MakeTheme("a", {{4, "x"}}));
    CSelectGCDlg dlg;
    dlg.SetSchemeList(&themes);
    s.ExpectDialog(IDD_SELECT_GC, [](CDialog& d) {
        auto* left = static_cast<CListBox*>(d.GetDlgItem(IDC_SELGC_AVAILABLE));
        ASSERT_EQ(afxtest::FocusId(), IDC_SELGC_AVAILABLE);
        EXPECT_EQ(afxtest::Items(d, IDC_SELGC_AVAILABLE), (std::vector<std::string>{"*a : x [4]", "b : y [3]", "b : z [9]"}));
        // Down moves the caret, which the list tells; Space toggles the item under it.
        EXPECT_EQ(left->GetCaretIndex(), 0);
        afxtest::Key(VK_DOWN);
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(left->GetCaretIndex(), 2);
        afxtest::Key(VK_SPACE);
        afxtest::Key(VK_HOME);
        afxtest::Key(VK_SPACE);  // "a : x" off again
        EXPECT_EQ(afxtest::Items(d, IDC_SELGC_AVAILABLE), (std::vector<std::string>{"a : x [4]", "b : y [3]", "*b : z [9]"}));
        // To ">" and press it: the chosen item moves; ">" has nothing left to move and gives the focus on.
        while (afxtest::FocusId() != IDC_SELGC_ADD) afxtest::Tab();
        afxtest::Key(VK_SPACE);
        EXPECT_EQ(afxtest::Items(d, IDC_SELGC_CHOSEN), (std::vector<std::string>{"*b : z [9]"}));
        EXPECT_TRUE(afxtest::IsEnabled(d, afxtest::FocusId()));
        while (afxtest::FocusId() != IDOK) afxtest::Tab();
        afxtest::Key(VK_RETURN);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    int chosen = 0;
    for (POSITION p = dlg.GetEntryList()->GetHeadPosition(); p;) {
        auto* e = static_cast<tagGCEntry*>(dlg.GetEntryList()->GetNext(p));
        if (e->bChosen) {
            ++chosen;
            EXPECT_EQ(std::string(e->strName), "z");
        }
    }
    EXPECT_EQ(chosen, 1);
    for (POSITION p = themes.GetHeadPosition(); p;) delete themes.GetNext(p);
    EXPECT_TRUE(s.Verify());
}

TEST_F(DesktopKeysDialogs, StyleSheetApplyByItsLetterLeavesTheKeyboardOnAndEnterIsOkAgain) {
    CSymbolLibIO lib;
    quenbytest::AddSampleSymbols(lib);
    CStyleSheet sheet("显示风格设置", nullptr, 1);
    GEOVIEW v;
    v.m_fLineWidth = 3.7f;
    sheet.SetData(v, &lib, 1, 30, 40);
    afxtest::Session s;
    Strict(s);
    s.ExpectSheet("显示风格设置", [](CPropertySheet& sh) {
        // A change on the page offers 应用: the arrows move the line ends to the next kind.
        auto atEnds = [] { return afxtest::FocusId() >= 1052 && afxtest::FocusId() <= 1054; };
        for (int i = 0; i < 40 && !atEnds(); ++i) afxtest::Tab();
        ASSERT_TRUE(atEnds());
        afxtest::Key(VK_RIGHT);
        ASSERT_TRUE(afxtest::IsEnabled(sh, ID_APPLY_NOW));
        // Alt+A presses 应用, which takes the focus and disables itself: the focus goes on to the next
        // stop, and 确定 is the default button again.
        afxtest::AltKey('A');
        EXPECT_FALSE(afxtest::IsEnabled(sh, ID_APPLY_NOW));
        ASSERT_NE(afxtest::Focus(), nullptr);
        EXPECT_NE(afxtest::FocusId(), ID_APPLY_NOW);
        EXPECT_TRUE(::IsWindowEnabled(afxtest::Focus()->m_hWnd));
        EXPECT_EQ(sh.GetDlgItem(IDOK)->GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        afxtest::Key(VK_RETURN);
        EXPECT_TRUE(sh.IsEnded());
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(s.Verify());
}

}  // namespace

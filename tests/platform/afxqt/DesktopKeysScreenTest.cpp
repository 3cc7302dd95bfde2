// A desktop's keys on the screen: F4 and Alt+Down show a combo's list as a click shows it, a focused
// multiple-selection list draws its caret, a Yes/No box ignores Escape, and the scheme designer is used
// with the keyboard alone.
#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <afx/afx.h>
#include <afx/StdCtrls.h>
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "support/TempDir.h"
#include "ui/SchemaDesignDlg.h"
#include "ui/SchemaDesignFixture.h"
#include "ui/resources/SchemeDesignTemplates.h"

namespace {

using screentest::Control;

enum { IDD_DKEYS = 9481, IDC_K_NAME = 100, IDC_K_KIND, IDC_K_LIST };

const int kRegistered = [] {
    AfxRegisterDialogTemplate({IDD_DKEYS, "按键", 200, 110, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               {
                                   {IDC_K_NAME, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 5, 80, 12},
                                   {IDC_K_KIND, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 5, 60, 60, 0, false,
                                    "点\n线\n面"},
                                   {IDC_K_LIST, "ListBox", "", LBS_NOTIFY | LBS_MULTIPLESEL | WS_BORDER | WS_TABSTOP, 5, 22, 80, 60, 0,
                                    false, "甲\n乙\n丙\n丁"},
                                   {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 90, 50, 14},
                                   {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 140, 90, 50, 14},
                               }});
    return 0;
}();

struct DesktopKeysScreen : screentest::Fixture {};

// Lets the screen catch up: the model's changes shown, posted calls run.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        AfxQtSync();
        QApplication::processEvents();
    }
}

void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    if (QWidget* popup = QApplication::activePopupWidget()) to = popup->focusWidget() ? popup->focusWidget() : popup;
    ASSERT_NE(to, nullptr) << "key " << key;
    QTest::keyClick(to, key, mods);
    Settle();
}

TEST_F(DesktopKeysScreen, F4AndAltDownShowTheComboListAsAClickDoes) {
    (void)kRegistered;
    CDialog dlg(IDD_DKEYS);
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* combo = qobject_cast<QComboBox*>(Control(dlg, IDC_K_KIND));
        ASSERT_NE(combo, nullptr);
        auto* model = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_K_KIND));
        Press(Qt::Key_Tab);
        ASSERT_EQ(afxtest::FocusId(), IDC_K_KIND);
        // F4: the list shows; Down and Enter in it choose, closing it in the model too.
        Press(Qt::Key_F4);
        EXPECT_TRUE(combo->view()->isVisible());
        EXPECT_TRUE(model->GetDroppedState());
        screentest::SaveShot(top, "combo_f4_open");
        Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_FALSE(model->GetDroppedState());
        const int chosen = model->GetCurSel();
        EXPECT_GE(chosen, 0);
        EXPECT_EQ(combo->currentIndex(), chosen);
        // Alt+Down opens it again; Escape closes it on the screen and in the model, the choice kept.
        Press(Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(combo->view()->isVisible());
        EXPECT_TRUE(model->GetDroppedState());
        Press(Qt::Key_Escape);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_FALSE(model->GetDroppedState());
        EXPECT_EQ(model->GetCurSel(), chosen);
        EXPECT_FALSE(dlg.IsEnded());  // the Escape closed the list, not the dialog
        Press(Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DesktopKeysScreen, AFocusedMultipleSelectionListDrawsItsCaretRow) {
    CDialog dlg(IDD_DKEYS);
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* list = qobject_cast<QListWidget*>(Control(dlg, IDC_K_LIST));
        ASSERT_NE(list, nullptr);
        auto* model = static_cast<CListBox*>(dlg.GetDlgItem(IDC_K_LIST));
        Press(Qt::Key_Tab);
        Press(Qt::Key_Tab);
        ASSERT_EQ(afxtest::FocusId(), IDC_K_LIST);
        Press(Qt::Key_Down);
        ASSERT_EQ(model->GetCaretIndex(), 1);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_TRUE(list->selectedItems().isEmpty());  // the caret selects nothing
        const QRect row = list->visualItemRect(list->item(1));
        const QImage withCaret = list->viewport()->grab(row).toImage();
        screentest::SaveShot(top, "list_caret");
        Press(Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 2);
        const QImage without = list->viewport()->grab(row).toImage();
        EXPECT_NE(withCaret, without) << "the caret row looks like any other";
        // Space toggles the row under the caret, on the screen as in the model.
        Press(Qt::Key_Space);
        EXPECT_TRUE(list->item(2)->isSelected());
        EXPECT_GT(model->GetSel(2), 0);
        Press(Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DesktopKeysScreen, EscapeAnswersOnlyABoxThatCanCancel) {
    struct Case {
        UINT type;
        std::vector<Qt::Key> keys;
        int answer;
    } cases[] = {
        {MB_YESNO, {Qt::Key_Escape, Qt::Key_N}, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, {Qt::Key_Escape, Qt::Key_Return}, IDNO},
        {MB_YESNOCANCEL, {Qt::Key_Escape}, IDCANCEL},
        {MB_OKCANCEL, {Qt::Key_Escape}, IDCANCEL},
        {MB_OK, {Qt::Key_Escape}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        screentest::When([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* w) {
            for (size_t i = 0; i < c.keys.size(); ++i) {
                QTest::keyClick(w, c.keys[i]);
                QApplication::processEvents();
                // Every key before the last leaves the box open.
                if (i + 1 < c.keys.size()) {
                    EXPECT_TRUE(w->isVisible()) << "key " << i;
                }
            }
        });
        EXPECT_EQ(AfxMessageBox("保存修改吗？", c.type), c.answer);
    }
}

TEST_F(DesktopKeysScreen, TheSchemeDesignerOpensALayerAndAddsAClassWithTheKeyboardAlone) {
    testsupport::TempDir dir;
    const std::string path = sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流"}})});
    CSchemaDesignDlg dlg;
    dlg.InitData(path.c_str());
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* tree = static_cast<CTreeCtrl*>(dlg.GetDlgItem(IDC_SD_TREE));
        // Home, then Right to open and go in: the root, the scheme, the layer, its classes shown.
        Settle();
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_TREE);
        Press(Qt::Key_Home);
        for (int i = 0; i < 5; ++i) Press(Qt::Key_Right);
        EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), CString("水系"));
        // The layer's menu: Down to 新建地物类, Enter; the class's name and code typed, Enter.
        screentest::When([](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; }, [&](QWidget* w) {
            auto* menu = static_cast<QMenu*>(w);
            for (int i = 0; i < 20 && !(menu->activeAction() && menu->activeAction()->text() == screentest::Q("新建地物类")); ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            screentest::SaveShot(menu, "scheme_designer_menu_by_keys");
            QTest::keyClick(menu, Qt::Key_Return);
        });
        screentest::When([](QWidget* w) { return w->windowTitle() == screentest::Q("地物信息"); }, [&](QWidget* info) {
            // Chinese comes through the input method, as it is typed on a desktop.
            QInputMethodEvent typed;
            typed.setCommitString(screentest::Q("桥梁"));
            QApplication::sendEvent(QApplication::focusWidget(), &typed);
            Press(Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
            screentest::SaveShot(info, "scheme_designer_class_info_by_keys");
            Press(Qt::Key_Return);
        });
        Press(Qt::Key_F10, Qt::ShiftModifier);
        Settle();
        EXPECT_NE(tree->GetItemText(tree->GetSelectedItem()).Find("桥梁"), -1);
        screentest::SaveShot(top, "scheme_designer_class_added_by_keys");
        // The offscreen platform has no window manager to give the designer the activation back when the
        // class's dialog closes; a desktop does.
        if (!QApplication::activeWindow()) top->activateWindow();
        Settle();
        Press(Qt::Key_O, Qt::AltModifier);  // 保存结束
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(sdtest::DumpFile(path).find("7 桥梁"), std::string::npos) << sdtest::DumpFile(path);
}

}  // namespace

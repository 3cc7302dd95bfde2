// What a person sees of the focus and of what the model draws: every focusable control shows a focus
// mark once the keyboard moved the focus to it (an empty list too), a view the focus comes back to marks
// its selection and nothing else, owner-drawn lists show their items, and message boxes speak the
// desktop's language.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTest>

#include <afx/afx.h>
#include <afx/StdCtrls.h>
#include <caddox/Pickers.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include <QListWidget>
#include <QMenu>

#include "ScreenTestSupport.h"
#include "support/TempDir.h"
#include "support/UiFixtures.h"
#include "terrain/GeoDEM.h"
#include "ui/DEMLevelDlg.h"
#include "ui/SchemaDesignDlg.h"
#include "ui/SchemaDesignFixture.h"
#include "ui/SelectGCDlg.h"
#include "ui/StyleSheet.h"
#include "ui/resources/ClassDialogTemplates.h"
#include "ui/resources/DemDialogTemplates.h"
#include "ui/resources/SchemeDesignTemplates.h"

namespace {

using screentest::Control;

enum { IDD_FOCUS = 9451, IDC_F_NAME = 100, IDC_F_CHECK, IDC_F_KIND, IDC_F_COLOUR, IDC_F_PUSH };

const int kRegistered = [] {
    AfxRegisterDialogTemplate({IDD_FOCUS, "焦点", 200, 80, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               {
                                   {IDC_F_NAME, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 5, 80, 12},
                                   {IDC_F_CHECK, "Button", "可编辑", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 22, 50, 10},
                                   {IDC_F_KIND, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 100, 5, 60, 60, 0, false, "否\n是"},
                                   {IDC_F_COLOUR, "Button", "", BS_PUSHBUTTON | WS_TABSTOP, 100, 22, 40, 14},
                                   {IDC_F_PUSH, "Button", "应用", BS_PUSHBUTTON | WS_TABSTOP, 5, 40, 50, 14},
                                   {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 60, 50, 14},
                                   {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 140, 60, 50, 14},
                               }});
    return 0;
}();

class FocusDlg : public CDialog {
public:
    FocusDlg() : CDialog(IDD_FOCUS) {}
    COLORREF m_colour = 0x00A000;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_ColourPicker(pDX, IDC_F_COLOUR, m_colour); }
};

struct FocusAndDrawing : screentest::Fixture {};

// The pixels of a widget as the screen shows it now.
QImage Shot(QWidget* w) {
    AfxQtSync();
    QApplication::processEvents();
    return w->grab().toImage();
}

TEST_F(FocusAndDrawing, EveryControlTheKeyboardReachesShowsAFocusMark) {
    FocusDlg dlg;
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        // Each control as it looks without the focus, the focus resting on the edit (clicked there).
        QWidget* name = Control(dlg, IDC_F_NAME);
        QTest::mouseClick(name, Qt::LeftButton, {}, screentest::Centre(name));
        ASSERT_EQ(afxtest::FocusId(), IDC_F_NAME);
        const int ids[] = {IDC_F_CHECK, IDC_F_KIND, IDC_F_COLOUR, IDC_F_PUSH, IDOK, IDCANCEL};
        std::map<int, QImage> plain;
        for (int id : ids) plain[id] = Shot(Control(dlg, id));
        // Tab through them: each shows something else while it has the focus, and Qt's focus is there.
        for (int id : ids) {
            SCOPED_TRACE(id);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(afxtest::FocusId(), id);
            QWidget* w = Control(dlg, id);
            EXPECT_TRUE(w->hasFocus());
            EXPECT_NE(Shot(w), plain[id]) << "no focus mark";
            screentest::SaveShot(top, "focus_mark_" + std::to_string(id));
        }
        // The mark leaves with the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Shot(Control(dlg, IDCANCEL)), plain[IDCANCEL]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Lets the screen catch up: the model's changes shown, posted calls run.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        AfxQtSync();
        QApplication::processEvents();
    }
}

void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "key " << key;
    QTest::keyClick(to, key, mods);
    Settle();
}

// After a box closes, the view the focus comes back to marks its caret and nothing else: the scheme
// designer's tree (the box from its menu) and its field list (the box of a double-clicked field).
TEST_F(FocusAndDrawing, AfterABoxTheSchemeDesignersViewsMarkOnlyTheirSelection) {
    testsupport::TempDir dir;
    const std::string path =
        sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流"}}, {"名称", "宽度", "深度"})});
    CSchemaDesignDlg dlg;
    dlg.InitData(path.c_str());
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* model = static_cast<CTreeCtrl*>(dlg.GetDlgItem(IDC_SD_TREE));
        auto* tree = qobject_cast<QTreeWidget*>(Control(dlg, IDC_SD_TREE));
        ASSERT_NE(tree, nullptr);
        Settle();
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_TREE);
        Press(Qt::Key_Home);
        for (int i = 0; i < 5; ++i) Press(Qt::Key_Right);
        ASSERT_EQ(model->GetItemText(model->GetSelectedItem()), CString("水系"));
        // The layer's menu, 新建地物类, and the box it opens cancelled.
        screentest::When([](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; }, [&](QWidget* w) {
            auto* menu = static_cast<QMenu*>(w);
            for (int i = 0; i < 20 && !(menu->activeAction() && menu->activeAction()->text() == screentest::Q("新建地物类")); ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        screentest::When([](QWidget* w) { return w->windowTitle() == screentest::Q("地物信息"); },
                         [&](QWidget*) { Press(Qt::Key_Escape); });
        Press(Qt::Key_F10, Qt::ShiftModifier);
        // The offscreen platform gives the activation back only when asked; a desktop does it itself.
        if (!QApplication::activeWindow()) top->activateWindow();
        Settle();
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_TREE);
        EXPECT_TRUE(tree->hasFocus());
        // The view's current item carries the focus mark: it is the model's selection, not the root.
        ASSERT_NE(tree->currentItem(), nullptr) << "no focus mark";
        EXPECT_EQ(tree->currentItem()->text(0), screentest::Q("水系"));
        screentest::SaveShot(top, "scheme_designer_after_box");

        // The layer's third field double-clicked, its box cancelled.
        auto* fields = qobject_cast<QTreeWidget*>(Control(dlg, IDC_SD_FIELDS));
        ASSERT_NE(fields, nullptr);
        ASSERT_EQ(fields->topLevelItemCount(), 3);
        const QPoint third = fields->visualItemRect(fields->topLevelItem(2)).center();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, third);
        Settle();
        screentest::When([](QWidget* w) { return w->windowTitle() == screentest::Q("字段属性"); },
                         [&](QWidget*) { Press(Qt::Key_Escape); });
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, third);
        Settle();
        if (!QApplication::activeWindow()) top->activateWindow();
        Settle();
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_FIELDS);
        ASSERT_NE(fields->currentItem(), nullptr) << "no focus mark";
        EXPECT_EQ(fields->currentItem()->text(0), screentest::Q("深度"));
        Press(Qt::Key_O, Qt::AltModifier);  // 保存结束
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(FocusAndDrawing, AnEmptyListTheFocusComesToShowsAFocusMark) {
    CTypedPtrList<CObList, CGeoTheme*> themes;
    themes.AddTail(fixtures::MakeTheme("b", {{9, "z"}, {3, "y"}}));
    CSelectGCDlg dlg;
    dlg.SetSchemeList(&themes);
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* chosen = qobject_cast<QListWidget*>(Control(dlg, IDC_SELGC_CHOSEN));
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(chosen->count(), 0);
        Settle();
        ASSERT_EQ(afxtest::FocusId(), IDC_SELGC_AVAILABLE);
        const QImage plain = Shot(chosen);
        Press(Qt::Key_Tab);
        ASSERT_EQ(afxtest::FocusId(), IDC_SELGC_CHOSEN);
        EXPECT_TRUE(chosen->hasFocus());
        EXPECT_NE(Shot(chosen), plain) << "no focus mark";
        screentest::SaveShot(top, "select_classes_empty_list_focused");
        // The mark leaves with the focus.
        Press(Qt::Key_Tab);
        EXPECT_EQ(Shot(chosen), plain);
        Press(Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    for (POSITION p = themes.GetHeadPosition(); p;) delete themes.GetNext(p);
}

TEST_F(FocusAndDrawing, TheFillPagesPatternListShowsEveryPatternItsListDraws) {
    CStyleSheet sheet("显示风格设置", nullptr, 2);
    GEOVIEW view;
    sheet.SetData(view, nullptr, 1, 30, 40);
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, sheet.m_hWnd); }, [&](QWidget* top) {
        CPropertyPage* page = sheet.GetActivePage();
        ASSERT_NE(page, nullptr);
        auto* list = qobject_cast<QComboBox*>(Control(*page, 1090));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 7);
        // Seven patterns (solid, six hatches), each drawn by the list itself: no two alike, and each with
        // ink inside its swatch's frame (a frame round nothing is a blank item).
        std::set<std::vector<QRgb>> seen;
        for (int i = 0; i < list->count(); ++i) {
            SCOPED_TRACE(i);
            const QImage img = list->itemIcon(i).pixmap(list->iconSize()).toImage();
            ASSERT_FALSE(img.isNull());
            const QRgb background = img.pixel(0, 0);
            std::vector<QRgb> pixels;
            int ink = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    pixels.push_back(img.pixel(x, y));
                    const bool inside = x >= 6 && x < img.width() - 6 && y >= 5 && y < img.height() - 5;
                    ink += inside && img.pixel(x, y) != background;
                }
            EXPECT_GT(ink, 0) << "a blank item";
            EXPECT_TRUE(seen.insert(pixels).second) << "the same picture as another item";
        }
        screentest::SaveShot(top, "fill_page_patterns");
        QTest::mouseClick(Control(sheet, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(FocusAndDrawing, ClassRangesWiderThanTheListScrollToTheirRightEdge) {
    // The level dialog's columns (60 + 150 pixels) are wider than its list: a horizontal bar reaches
    // the ends of the range texts, as on a desktop.
    CDEMLevelDlg dlg;
    CGeoClassificationParameter p;
    CArray<DWORD, DWORD> colors;
    CArray<double, double> thresholds;
    for (COLORREF c : {0x217500u, 0x07DFBCu, 0xFFFFFFu}) colors.Add(c);
    for (double t : {200.0, 400.0}) thresholds.Add(t);
    p.SetArrange(0.0, 1200.0);
    p.SetColorArray(colors);
    p.SetThresholdArray(thresholds);
    dlg.m_Parameter = p;
    dlg.m_strUnit = "米";
    dlg.m_dMaximum = 1200.0;
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* list = qobject_cast<QTreeWidget*>(Control(dlg, IDC_DEM_CLASS_LIST));
        ASSERT_NE(list, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
        EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
        const int right = list->horizontalScrollBar()->maximum();
        list->horizontalScrollBar()->setValue(right);
        // Picking a row there keeps the list where the person scrolled it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(2)).center());
        EXPECT_EQ(afxtest::Text(dlg, IDC_DEM_LOWER), "400.0");
        EXPECT_EQ(list->horizontalScrollBar()->value(), right);
        screentest::SaveShot(top, "dem_level_scrolled");
        QTest::mouseClick(Control(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(FocusAndDrawing, BoxesShowTheDesktopsButtonsWithTheirLettersAndTheCaption) {
    struct Case {
        UINT type;
        const char* caption;
        std::vector<const char*> texts;
        Qt::Key press;  // a letter alone presses its button
        int answer;
    } cases[] = {
        {MB_OK, nullptr, {"确定"}, Qt::Key_Return, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, "删除图层", {"确定", "取消"}, Qt::Key_Escape, IDCANCEL},
        {MB_YESNO, "保存", {"是(&Y)", "否(&N)"}, Qt::Key_N, IDNO},
        {MB_YESNOCANCEL, "保存", {"是(&Y)", "否(&N)", "取消"}, Qt::Key_Y, IDYES},
        {MB_RETRYCANCEL, nullptr, {"重试(&R)", "取消"}, Qt::Key_R, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        screentest::When([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), screentest::Q(c.caption ? c.caption : AfxGetAppName().str().c_str()));
            QStringList texts;
            for (const char* t : c.texts) texts << screentest::Q(t);
            QStringList shown;
            for (QAbstractButton* b : box->buttons()) shown << b->text();
            shown.sort();
            texts.sort();
            EXPECT_EQ(shown, texts);
            screentest::SaveShot(box, "message_box_" + std::to_string(c.type));
            QTest::keyClick(box, c.press);
        });
        const int answer = c.caption ? AfxMessageBoxCaption("保存修改吗？", c.caption, c.type) : AfxMessageBox("保存修改吗？", c.type);
        EXPECT_EQ(answer, c.answer);
    }
}

// A path's underscores show in a box's text (the scheme designer's 方案属性 box says the scheme's path):
// the dialog face draws '_' a pixel below its own descent, and a text only as tall as its line cut that
// row off, so "dialogs_on_screen.sch" read as "dialogs on screen.sch".
TEST_F(FocusAndDrawing, BoxesShowTheUnderscoresOfTheirText) {
    // The lowest row of the box's text that has ink.
    auto lowestInk = [](const char* text, const char* shot) {
        int lowest = -1;
        screentest::When([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* w) {
            auto* label = w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            EXPECT_NE(label, nullptr);
            if (label) {
                const QImage image = label->grab().toImage();
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (qGray(image.pixel(x, y)) < 128) lowest = std::max(lowest, y);
            }
            screentest::SaveShot(w, shot);
            QTest::keyClick(w, Qt::Key_Return);
        });
        EXPECT_EQ(AfxMessageBox(text, MB_OK), IDOK);
        return lowest;
    };
    const int blanks = lowestInk("dialogs on screen.sch", "message_box_blanks");
    const int underscores = lowestInk("dialogs_on_screen.sch", "message_box_underscores");
    ASSERT_GT(blanks, 0);
    EXPECT_GT(underscores, blanks) << "the underscores lie below every other mark of the text";
}

}  // namespace

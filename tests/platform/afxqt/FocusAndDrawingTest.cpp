// What a person sees of the focus and of what the model draws: every focusable control shows a focus
// mark once the keyboard moved the focus to it, owner-drawn lists show their items, and message boxes
// speak the desktop's language.
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTest>

#include <afx/afx.h>
#include <afx/StdCtrls.h>
#include <caddox/Pickers.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ScreenTestSupport.h"
#include "terrain/GeoDEM.h"
#include "ui/DEMLevelDlg.h"
#include "ui/StyleSheet.h"
#include "ui/resources/DemDialogTemplates.h"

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

}  // namespace

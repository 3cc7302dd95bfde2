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
#include <win32/module.h>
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
#include "ui/SymbolLibPickDlg.h"
#include "ui/SymbolPickDlg.h"
#include "ui/StyleSheet.h"
#include "ui/PropageStylePoint.h"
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
            // The buttons stand centred under the text, one or several.
            QRect row;
            for (QAbstractButton* b : box->buttons()) row |= QRect(b->mapTo(box, QPoint(0, 0)), b->size());
            EXPECT_NEAR(row.center().x(), box->rect().center().x(), 2) << "buttons from " << row.left() << " to "
                                                                       << row.right() << " in " << box->width();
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

// The pixels of the widget that differ from its colour at (x, y), within inset pixels of its edge left
// out (a frame).
int Ink(const QImage& img, int inset) {
    const QRgb background = img.pixel(inset, inset);
    int n = 0;
    for (int y = inset; y < img.height() - inset; ++y)
        for (int x = inset; x < img.width() - inset; ++x) n += img.pixel(x, y) != background;
    return n;
}

// The focus is seen where it stands when a dialog opens and where Tab takes it, also on a control that
// shows nothing else: an empty read-only edit (the symbol picker's 符号ID and 符号名称, the point style
// page's 符号名称) and an empty list view (the symbol library picker's list). Each control's
// picture with the focus differs from its picture without it.
TEST_F(FocusAndDrawing, EmptyReadOnlyEditsAndEmptyListViewsShowTheFocus) {
    // Press Tab until the focus is on id (at most 20 times); false when it never comes.
    auto tabTo = [](int id) {
        for (int i = 0; i < 20 && afxtest::FocusId() != id; ++i) Press(Qt::Key_Tab);
        return afxtest::FocusId() == id;
    };
    // The control as it looks with the focus, then without (the next Tab stop has it).
    auto withAndWithout = [&](CWnd& dlg, int id, const std::string& shot) {
        SCOPED_TRACE(shot);
        QWidget* w = Control(dlg, id);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(afxtest::FocusId(), id);
        EXPECT_TRUE(w->hasFocus());
        const QImage focused = Shot(w);
        screentest::SaveShot(w->window(), shot);
        Press(Qt::Key_Tab);
        ASSERT_NE(afxtest::FocusId(), id);
        EXPECT_NE(Shot(w), focused) << "no focus mark";
    };

    {
        CSymbolPickDlg dlg;  // no library: nothing chosen, both edits empty
        screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget*) {
            Settle();
            EXPECT_EQ(afxtest::Text(dlg, 1050), "");
            EXPECT_EQ(afxtest::Text(dlg, 1051), "");
            withAndWithout(dlg, 1050, "symbol_pick_id_focused");  // where the dialog opens
            ASSERT_TRUE(tabTo(1051));
            withAndWithout(dlg, 1051, "symbol_pick_name_focused");
            Press(Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        testsupport::TempDir dir;
        char before[4096] = "";
        ::GetWindowsDirectory(before, sizeof before);
        win32::SetWindowsDirectory(dir.Path());  // a library folder with no library in it
        CSymbolLibPickDlg dlg("", nullptr);
        screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget*) {
            Settle();
            ASSERT_EQ(static_cast<CListCtrl*>(dlg.GetDlgItem(1033))->GetItemCount(), 0);
            withAndWithout(dlg, 1033, "symbol_lib_pick_empty_list_focused");
            Press(Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        win32::SetWindowsDirectory(before);
    }
    {
        CStyleSheet sheet("显示风格设置", nullptr, 0);
        GEOVIEW view;
        sheet.SetData(view, nullptr, 1, 30, 40);
        screentest::When([&](QWidget* w) { return screentest::Mirrors(w, sheet.m_hWnd); }, [&](QWidget*) {
            Settle();
            CPropertyPage* page = sheet.GetActivePage();
            ASSERT_NE(dynamic_cast<CPropageStylePoint*>(page), nullptr);
            EXPECT_EQ(afxtest::Text(*page, 1051), "");  // no library: the symbol has no name
            ASSERT_TRUE(tabTo(1051));
            withAndWithout(*page, 1051, "point_page_symbol_name_focused");
            Press(Qt::Key_Escape);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

// The scheme designer's point preview shows the class's marker, as the point style page its ">>" opens
// does: the default disc, then the triangle chosen there. Its ">>" (a button a few pixels high) shows
// the focus without a dotted line through its caption.
TEST_F(FocusAndDrawing, TheSchemeDesignersPointPreviewAndItsSmallButton) {
    testsupport::TempDir dir;
    const std::string path = sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流"}})});
    CSchemaDesignDlg dlg;
    dlg.InitData(path.c_str());
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* top) {
        auto* model = static_cast<CTreeCtrl*>(dlg.GetDlgItem(IDC_SD_TREE));
        Settle();
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_TREE);
        // Home, then Right until the item is chosen.
        auto choose = [&](const char* text) {
            Press(Qt::Key_Home);
            for (int i = 0; i < 10 && model->GetItemText(model->GetSelectedItem()) != CString(text); ++i) Press(Qt::Key_Right);
            return model->GetItemText(model->GetSelectedItem()) == CString(text);
        };
        QWidget* preview = Control(dlg, IDC_SD_POINT_VIEW);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(choose("水系"));  // the layer: the default style, a disc
        const QImage disc = Shot(preview);
        EXPECT_GT(Ink(disc, 3), 9) << "the default disc is not drawn";
        // The root shows no style: nothing of the disc stays.
        Press(Qt::Key_Home);
        EXPECT_EQ(Ink(Shot(preview), 3), 0);
        ASSERT_TRUE(choose("河流-5"));  // the class
        const QImage own = Shot(preview);
        EXPECT_GT(Ink(own, 3), 9) << "the class's marker is not drawn";

        // The ">>" with the focus: a mark, and the caption's pixels as they were.
        QWidget* more = Control(dlg, IDC_SD_POINT_STYLE);
        ASSERT_NE(more, nullptr);
        const QImage plain = Shot(more);
        ASSERT_LE(plain.height(), 16) << "not a small button";
        Press(Qt::Key_Tab);
        ASSERT_EQ(afxtest::FocusId(), IDC_SD_POINT_STYLE);
        const QImage focused = Shot(more);
        screentest::SaveShot(top, "scheme_designer_small_button_focused");
        EXPECT_NE(focused, plain) << "no focus mark";
        // The caption's ink (inside the button's two-pixel edge), and a pixel round it, stay as they were:
        // the face may shade otherwise with the focus, the ink may not grow or shrink.
        auto inked = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 200; };
        QRect caption;
        for (int y = 2; y < plain.height() - 2; ++y)
            for (int x = 2; x < plain.width() - 2; ++x)
                if (inked(plain, x, y)) caption |= QRect(x, y, 1, 1);
        ASSERT_FALSE(caption.isEmpty());
        caption.adjust(-1, -1, 1, 1);
        int touched = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x) touched += inked(focused, x, y) != inked(plain, x, y);
        EXPECT_EQ(touched, 0) << "the focus mark runs through the caption";

        // Space on ">>": the point page, where the triangle is chosen and taken.
        screentest::When([&](QWidget* w) { return !screentest::Mirrors(w, dlg.m_hWnd); }, [&](QWidget* w) {
            auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(AfxQtWindowOf(w)));
            ASSERT_NE(sheet, nullptr);
            auto* page = dynamic_cast<CPropageStylePoint*>(sheet->GetActivePage());
            ASSERT_NE(page, nullptr);
            auto* marker = dynamic_cast<CNonSymbPntPicker*>(page->GetDlgItem(1121));
            ASSERT_NE(marker, nullptr);
            marker->PickMarker(6);
            Settle();
            screentest::SaveShot(w, "scheme_designer_point_page_triangle");
            Press(Qt::Key_Return);
        });
        Press(Qt::Key_Space);
        if (!QApplication::activeWindow()) top->activateWindow();
        Settle();
        const QImage triangle = Shot(preview);
        screentest::SaveShot(top, "scheme_designer_point_preview_triangle");
        EXPECT_GT(Ink(triangle, 3), 9) << "the triangle is not drawn";
        EXPECT_NE(triangle, own);
        Press(Qt::Key_O, Qt::AltModifier);  // 保存结束
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace

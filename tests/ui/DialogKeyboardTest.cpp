// The library's dialogs and tree property sheets finished with the keyboard alone, through the driver's
// key path (the one the screen uses): where the focus starts, Tab and Shift+Tab round every stop, the
// sheets' page keys, Enter on the button the focus shows as default, mnemonics, and choices in lists and
// combos made with keys.
#include <afx/afx.h>
#include <afx/ListCtrl.h>
#include <afx/afxtest.h>
#include <caddox/TPropertySheet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "annotation/GeoAnno.h"
#include "core/GeoFieldList.h"
#include "core/GeoVectorLayer.h"
#include "core/PropertyParam.h"
#include "platform/quenby/SampleSymbolLib.h"
#include "support/TempDir.h"
#include "support/UiFixtures.h"
#include "terrain/GeoClassificationParameter.h"
#include "ui/DEMLevelDlg.h"
#include "ui/FieldDefDlg.h"
#include "ui/GCPropSheet.h"
#include "ui/LevelCountDlg.h"
#include "ui/SchemaDesignDlg.h"
#include "ui/SchemaDesignFixture.h"
#include "ui/StyleSheet.h"
#include "ui/resources/DemDialogTemplates.h"
#include "ui/resources/FieldDialogTemplates.h"
#include "ui/resources/SchemeDesignTemplates.h"
#include "vector/GeoPoint.h"

namespace {

CSymbolLibIO& SampleLib() {
    static CSymbolLibIO* lib = [] {
        auto* l = new CSymbolLibIO();
        quenbytest::AddSampleSymbols(*l);
        return l;
    }();
    return *lib;
}

// Four classes of 100 over 0 .. 400.
CGeoClassificationParameter FourClasses() {
    CGeoClassificationParameter p;
    CArray<DWORD, DWORD> colors;
    CArray<double, double> thresholds;
    for (COLORREF c : {0x217500u, 0x07DFBCu, 0x185AADu, 0xFFFFFFu}) colors.Add(c);
    for (double t : {100.0, 200.0, 300.0}) thresholds.Add(t);
    p.SetArrange(0.0, 400.0);
    p.SetColorArray(colors);
    p.SetThresholdArray(thresholds);
    return p;
}

CDaoFieldInfo TextField(const char* name) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = dbText;
    f.m_lSize = 20;
    return f;
}

CGeoGClass NamedClass(UINT code, const char* name) {
    CGeoGClass gc;
    gc.SetGCID(code);
    gc.SetGCName(name);
    return gc;
}

// What a case opens; the holders keep the data a dialog or sheet edits.
struct Holder {
    virtual ~Holder() = default;
    // Opens the window modally: its result.
    virtual INT_PTR Open() = 0;
};

template <class D>
struct DialogHolder : Holder {
    std::unique_ptr<D> dlg;
    explicit DialogHolder(std::unique_ptr<D> d) : dlg(std::move(d)) {}
    INT_PTR Open() override { return dlg->DoModal(); }
};

struct StyleSheetHolder : Holder {
    CStyleSheet sheet{"显示风格设置", nullptr, 0};
    StyleSheetHolder() {
        GEOVIEW v;
        v.m_crLineColor = 0x00FF00;
        v.m_fLineWidth = 3.7f;
        sheet.SetData(v, &SampleLib(), 1, 30, 40);
    }
    INT_PTR Open() override { return sheet.DoModal(); }
};

struct ClassSheetHolder : Holder {
    CObList others;
    std::unique_ptr<CGCPropSheet> sheet;
    ClassSheetHolder() {
        auto* gc = new CGeoGClass(NamedClass(1, "道路"));
        others.AddTail(gc);
        sheet = std::make_unique<CGCPropSheet>("地物属性", &others, nullptr, nullptr, 0);
    }
    ~ClassSheetHolder() override {
        sheet.reset();
        for (POSITION p = others.GetHeadPosition(); p;) delete others.GetNext(p);
    }
    INT_PTR Open() override { return sheet->DoModal(); }
};

// A layer 水系 with a common field and two classes, one point of each, whose sheet the layer opens.
struct LayerHolder : Holder {
    CGeoVectorLayer layer;
    LayerHolder() {
        layer.SetObjectName("水系");
        layer.m_Theme.AddField(TextField("名称"), -2);
        for (auto [code, name] : {std::make_pair(5u, "河流"), std::make_pair(6u, "道路")}) {
            layer.m_Theme.AddGC(NamedClass(code, name), -2);
            auto* p = new CGeoPoint(code, 1);
            p->SetObjectClassID(code);
            layer.Add(p);
        }
    }
    INT_PTR Open() override { return layer.EditProperties(0, 0, nullptr); }
};

// A spot height of class 9 in a layer, whose sheet the object opens.
struct ObjectHolder : Holder {
    CGeoVectorLayer layer;
    CGeoPoint* spot = new CGeoPoint(1, 2);
    ObjectHolder() {
        layer.m_Theme.AddGC(fixtures::SpotHeightClass(), -2);
        spot->SetObjectClassID(9);
        spot->SetObjectName("测点");
        layer.Add(spot);
    }
    INT_PTR Open() override { return spot->EditProperties(0, 0, nullptr); }
};

struct AnnoHolder : Holder {
    CGeoAnno anno{CString("注记"), CPoint(0, 0), 6, 5, 0.0f, 0.0f, 0, 0, 1, 0, 0, 0, 0};
    tagPropertyParam param;
    INT_PTR Open() override { return anno.EditProperties(0, 0, &param); }
};

// The scheme designer over a scheme file of one layer 水系 (classes 河流 5, 湖泊 6).
struct SchemeHolder : Holder {
    testsupport::TempDir dir;
    CSchemaDesignDlg dlg;
    SchemeHolder() {
        dlg.InitData(sdtest::WriteScheme(dir("water.sch"), {sdtest::Theme("水系", {{5, "河流", {"宽度"}}, {6, "湖泊"}}, {"名称"})}).c_str());
    }
    INT_PTR Open() override { return dlg.DoModal(); }
};

struct Case {
    const char* name;
    std::function<std::unique_ptr<Holder>()> make;
    UINT dialog;          // the template of a dialog; 0 for a property sheet
    int first;            // the control that has the focus at open
    std::vector<int> tab;  // controls Tab reaches from there, in this order, with others between
    INT_PTR cancelled;    // what the open call gives after Cancel
    std::vector<std::pair<std::string, int>> boxes = {};  // the boxes Cancel asks, with their answers
};

template <class D, class... Args>
std::function<std::unique_ptr<Holder>()> Dialog(std::function<void(D&)> setup = {}) {
    return [setup] {
        auto d = std::make_unique<D>();
        if (setup) setup(*d);
        return std::unique_ptr<Holder>(std::make_unique<DialogHolder<D>>(std::move(d)));
    };
}
template <class H>
std::function<std::unique_ptr<Holder>()> Make() {
    return [] { return std::unique_ptr<Holder>(std::make_unique<H>()); };
}

const int kTree = CADDOX_IDC_PAGE_TREE;

std::vector<Case> Cases() {
    return {
        {"level_count", Dialog<CLevelCountDlg>([](CLevelCountDlg& d) { d.m_nCount = 4; }), IDD_LEVEL_COUNT, IDC_LEVEL_COUNT,
         {IDOK, IDCANCEL}, IDCANCEL},
        {"style_sheet", Make<StyleSheetHolder>(), 0, kTree, {IDOK, IDCANCEL}, IDCANCEL},
        {"class_sheet", Make<ClassSheetHolder>(), 0, kTree, {IDOK, IDCANCEL}, IDCANCEL},
        {"layer_sheet", Make<LayerHolder>(), 0, kTree, {IDOK, IDCANCEL}, 0},
        {"object_sheet", Make<ObjectHolder>(), 0, kTree, {IDOK, IDCANCEL}, 0},
        {"anno_sheet", Make<AnnoHolder>(), 0, kTree, {IDOK, IDCANCEL}, 0},
        {"dem_level", Dialog<CDEMLevelDlg>([](CDEMLevelDlg& d) {
             d.m_Parameter = FourClasses();
             d.m_strUnit = "米";
             d.m_dMaximum = 400.0;
         }),
         IDD_DEM_LEVEL, IDC_DEM_CLASS_LIST, {IDC_DEM_ADD, IDC_DEM_CONFIRM, IDCANCEL, IDC_DEM_COLOUR, IDC_DEM_UPPER}, IDCANCEL},
        {"field_def", Dialog<CFieldDefDlg>(), CFieldDefDlg::IDD, IDC_FIELDDEF_NAME,
         {IDC_FIELDDEF_TYPE, IDC_FIELDDEF_SIZE, IDC_FIELDDEF_DEFAULT, IDC_FIELDDEF_ZEROLENGTH, IDOK, IDCANCEL}, IDCANCEL},
        {"scheme_designer", Make<SchemeHolder>(), CSchemaDesignDlg::IDD, IDC_SD_TREE, {IDC_SD_MIN_SCALE, IDOK, IDCANCEL}, IDCANCEL,
         {{"退出", IDYES}}},
    };
}

Case Find(const std::string& name) {
    for (const Case& c : Cases())
        if (c.name == name) return c;
    ADD_FAILURE() << "no case " << name;
    return Cases().front();
}

// Runs the case with act on its window, under a strict session; the open call's result.
INT_PTR RunCase(const Case& c, const std::function<void(CWnd&)>& act) {
    afxtest::Session s;
    s.SetFailureHandler([&](const std::string& m) { ADD_FAILURE() << c.name << ": " << m; });
    if (c.dialog) s.ExpectDialog(c.dialog, [&](CDialog& d) { act(d); });
    else s.ExpectSheet("", [&](CPropertySheet& sh) { act(sh); });
    for (const auto& box : c.boxes) s.ExpectMessageBox(box.first, box.second);
    std::unique_ptr<Holder> h = c.make();
    const INT_PTR r = h->Open();
    EXPECT_TRUE(s.Verify()) << c.name;
    return r;
}

bool Ended(CWnd& w) {
    if (auto* sheet = dynamic_cast<CPropertySheet*>(&w)) return sheet->IsEnded() != FALSE;
    return static_cast<CDialog&>(w).IsEnded() != FALSE;
}

bool IsEdit(HWND h) {
    char cls[32] = "";
    GetClassNameA(h, cls, sizeof cls);
    return std::string(cls) == "Edit";
}

class DialogKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::ResetWindowManager();
        RegisterDemDialogTemplates();
        RegisterFieldDialogTemplates();
    }
    void TearDown() override { win32::ResetWindowManager(); }
};

}  // namespace

TEST_F(DialogKeyboardTest, FocusStartsOnTheFirstStopAndTabGoesRoundEveryStopBothWays) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const INT_PTR r = RunCase(c, [&](CWnd& w) {
            HWND start = GetFocus();
            ASSERT_TRUE(start && IsChild(w.m_hWnd, start));
            EXPECT_EQ(GetDlgCtrlID(start), c.first);
            // Round with Tab: every stop once, each edit reached with its whole text selected, back to the
            // start.
            std::vector<HWND> round{start};
            for (int i = 0; i < 100; ++i) {
                afxtest::Tab();
                HWND f = GetFocus();
                if (f == start) break;
                round.push_back(f);
                if (IsEdit(f)) {
                    CWnd* e = CWnd::FromHandle(f);
                    EXPECT_EQ(afxtest::Selection(*e->GetParent(), e->GetDlgCtrlID()),
                              std::make_pair(0, static_cast<int>(afxtest::Text(e).size())))
                        << GetDlgCtrlID(f);
                }
            }
            EXPECT_EQ(GetFocus(), start);
            EXPECT_EQ(std::set<HWND>(round.begin(), round.end()).size(), round.size());
            std::vector<int> ids;
            for (HWND h : round) ids.push_back(GetDlgCtrlID(h));
            auto at = ids.begin();
            for (int want : c.tab) {
                at = std::find(at, ids.end(), want);
                EXPECT_NE(at, ids.end()) << "Tab does not reach " << want << " in order";
            }
            // Shift+Tab goes the same round backwards.
            for (size_t k = round.size(); k-- > 0;) {
                afxtest::Tab(true);
                EXPECT_EQ(GetFocus(), round[k]) << k;
            }
            EXPECT_FALSE(Ended(w));
            afxtest::Key(VK_ESCAPE);
            EXPECT_TRUE(Ended(w));
        });
        EXPECT_EQ(r, c.cancelled);
    }
}

TEST_F(DialogKeyboardTest, EnterPressesTheCancelButtonTheFocusShowsAsDefault) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const INT_PTR r = RunCase(c, [&](CWnd& w) {
            for (int i = 0; i < 100 && afxtest::FocusId() != IDCANCEL; ++i) afxtest::Tab(true);
            ASSERT_EQ(afxtest::FocusId(), IDCANCEL);
            EXPECT_EQ(w.GetDlgItem(IDCANCEL)->GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
            if (CWnd* ok = w.GetDlgItem(IDOK)) {
                EXPECT_EQ(ok->GetStyle() & BS_TYPEMASK, BS_PUSHBUTTON);
            }
            afxtest::Key(VK_RETURN);
            EXPECT_TRUE(Ended(w));
        });
        EXPECT_EQ(r, c.cancelled);
    }
}

TEST_F(DialogKeyboardTest, SheetPageKeysTurnPagesAndTheTreeFollows) {
    for (const Case& c : Cases()) {
        if (c.dialog) continue;
        SCOPED_TRACE(c.name);
        RunCase(c, [&](CWnd& w) {
            auto& sheet = static_cast<CTPropertySheet&>(w);
            CTreeCtrl& tree = sheet.GetPageTree();
            const int n = sheet.GetPageCount(), start = sheet.GetActiveIndex();
            ASSERT_GE(n, 2);
            for (int i = 1; i <= n; ++i) {
                afxtest::Key(VK_TAB, afxtest::kCtrl);
                EXPECT_EQ(sheet.GetActiveIndex(), (start + i) % n);
                EXPECT_EQ(static_cast<int>(tree.GetItemData(tree.GetSelectedItem())), sheet.GetActiveIndex());
                EXPECT_EQ(afxtest::FocusId(), kTree);  // the focus stays on the tree
            }
            afxtest::Key(VK_PRIOR, afxtest::kCtrl);
            EXPECT_EQ(sheet.GetActiveIndex(), (start + n - 1) % n);
            // The tree's own keys choose a page too.
            const int before = sheet.GetActiveIndex();
            afxtest::Key(VK_UP);
            EXPECT_NE(sheet.GetActiveIndex(), before);
            EXPECT_EQ(static_cast<int>(tree.GetItemData(tree.GetSelectedItem())), sheet.GetActiveIndex());
            // From the page a page key takes the focus along to the new page.
            afxtest::Tab();
            HWND onPage = GetFocus();
            ASSERT_TRUE(IsChild(sheet.GetActivePage()->m_hWnd, onPage));
            afxtest::Key(VK_NEXT, afxtest::kCtrl);
            EXPECT_TRUE(IsChild(sheet.GetActivePage()->m_hWnd, GetFocus()));
            afxtest::Key(VK_ESCAPE);
        });
    }
}

TEST_F(DialogKeyboardTest, MnemonicsPressTheButtonsTheyName) {
    // 取消(&C) on the field dialog, 不保存结束(&C) on the scheme designer: the dialog ends as by a click.
    for (const char* name : {"field_def", "scheme_designer"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunCase(Find(name), [](CWnd&) { afxtest::AltKey('c'); }), IDCANCEL);
    }
    // A letter alone goes into the edit that has the focus; Alt+O is 确定(&O).
    EXPECT_EQ(RunCase(Find("field_def"), [](CWnd& w) {
                  afxtest::Key('A');
                  EXPECT_EQ(afxtest::Text(w, IDC_FIELDDEF_NAME), "A");
                  afxtest::AltKey('O');
              }),
              IDOK);
}

TEST_F(DialogKeyboardTest, FieldTypeIsChosenWithTheKeysAndTheDialogFollows) {
    short chosen = 0;
    afxtest::Session s;
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    CFieldDefDlg dlg;
    s.ExpectDialog(CFieldDefDlg::IDD, [&](CDialog& d) {
        afxtest::TypeChars(d.GetDlgItem(IDC_FIELDDEF_NAME), "面积");
        afxtest::Tab();
        ASSERT_EQ(afxtest::FocusId(), IDC_FIELDDEF_TYPE);
        auto* type = static_cast<CComboBox*>(d.GetDlgItem(IDC_FIELDDEF_TYPE));
        afxtest::Key(VK_HOME);
        EXPECT_EQ(type->GetCurSel(), 0);
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(type->GetCurSel(), 1);
        // The dialog took the change as it takes a click: the size follows the type.
        chosen = static_cast<short>(GetFieldTypeCode(1));
        EXPECT_EQ(afxtest::IsEnabled(d, IDC_FIELDDEF_FIXED), chosen == dbText);
        // F4 opens the list: Enter closes it and stays in the dialog; then Enter is the dialog's OK.
        afxtest::Key(VK_F4);
        afxtest::Key(VK_RETURN);
        EXPECT_FALSE(d.IsEnded());
        afxtest::Key(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFieldInfo().m_nType, chosen);
    EXPECT_EQ(dlg.GetFieldInfo().m_strName, CString("面积"));
    EXPECT_TRUE(s.Verify());
}

TEST_F(DialogKeyboardTest, DemLevelDialogShowsTheClassTheKeysSelect) {
    afxtest::Session s;
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    CDEMLevelDlg dlg;
    dlg.m_Parameter = FourClasses();
    dlg.m_strUnit = "米";
    dlg.m_dMaximum = 400.0;
    s.ExpectDialog(IDD_DEM_LEVEL, [&](CDialog& d) {
        auto& level = static_cast<CDEMLevelDlg&>(d);
        auto* list = static_cast<CListCtrl*>(d.GetDlgItem(IDC_DEM_CLASS_LIST));
        // At open the row of the class shown is selected.
        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0);
        EXPECT_EQ(afxtest::FocusId(), IDC_DEM_CLASS_LIST);
        struct Step {
            UINT vk;
            int cls;
            const char* lower;
            const char* upper;
        };
        for (const Step& st : {Step{VK_DOWN, 1, "100.0", "200.0"}, Step{VK_END, 3, "300.0", "400.0"}, Step{VK_UP, 2, "200.0", "300.0"},
                               Step{VK_HOME, 0, "0.0", "100.0"}}) {
            afxtest::Key(st.vk);
            EXPECT_EQ(level.GetSelectedClass(), st.cls);
            EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), st.cls);
            EXPECT_EQ(afxtest::Text(d, IDC_DEM_LOWER), st.lower);
            EXPECT_EQ(afxtest::Text(d, IDC_DEM_UPPER), st.upper);
            EXPECT_EQ(afxtest::IsEnabled(d, IDC_DEM_LOWER), st.cls > 0);
            EXPECT_EQ(afxtest::IsEnabled(d, IDC_DEM_UPPER), st.cls < 3);
            // The colour bar shows the class's own colour in its part.
            EXPECT_EQ(level.GetBarColorAt(level.GetBarRect().left + 1), st.cls == 0 ? 0x217500u : level.GetColors()[st.cls - 1]);
        }
        // A split moves the selection with the class the dialog shows.
        afxtest::Key(VK_DOWN);
        afxtest::Click(d, IDC_DEM_ADD);
        EXPECT_EQ(level.GetClassCount(), 5);
        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), level.GetSelectedClass());
        afxtest::Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(s.Verify());
}

TEST_F(DialogKeyboardTest, FieldPageRowChosenWithTheKeysCanBeEdited) {
    CGeoGClass bridge = NamedClass(8, "桥梁");
    for (const char* n : {"长度", "宽度"}) bridge.AddField(TextField(n), -2);
    CGCPropSheet sheet("地物属性", nullptr, &bridge, nullptr, 0);
    afxtest::Session s;
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    s.ExpectSheet("", [&](CPropertySheet& sh) {
        // Page by page to the field list, then into it and down to its first row.
        for (int i = 0; i < sh.GetPageCount() && !sh.GetActivePage()->GetDlgItem(IDC_FIELDPAGE_LIST); ++i)
            afxtest::Key(VK_TAB, afxtest::kCtrl);
        CPropertyPage* page = sh.GetActivePage();
        ASSERT_TRUE(page->GetDlgItem(IDC_FIELDPAGE_LIST));
        afxtest::Tab();
        ASSERT_EQ(afxtest::FocusId(), IDC_FIELDPAGE_LIST);
        EXPECT_FALSE(afxtest::IsEnabled(*page, IDC_FIELDPAGE_EDIT));
        afxtest::Key(VK_DOWN);
        EXPECT_EQ(static_cast<CListCtrl*>(page->GetDlgItem(IDC_FIELDPAGE_LIST))->GetNextItem(-1, LVNI_SELECTED), 0);
        EXPECT_TRUE(afxtest::IsEnabled(*page, IDC_FIELDPAGE_EDIT));
        afxtest::Key(VK_ESCAPE);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(s.Verify());
}

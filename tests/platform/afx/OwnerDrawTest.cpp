// Owner-drawn combos: the WM_DRAWITEM and WM_MEASUREITEM their parent receives reach the combo's own
// object (DrawItem / MeasureItem) when no message map takes them first.
#include <afx/afx.h>
#include <afx/StdCtrls.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_heard;

// A combo that draws its items itself, as the style pages' pattern and line-type lists do.
class DrawingCombo : public CComboBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override { g_heard.push_back("DrawItem " + std::to_string(dis->itemID)); }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        mis->itemHeight = 16;
        g_heard.push_back("MeasureItem");
    }
};

// The same with a reflect entry of its own, which comes first.
class ReflectingCombo : public DrawingCombo {
public:
    void OnReflected() { g_heard.push_back("reflect entry"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReflectingCombo, DrawingCombo)
    AFX_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, AFX_THIS(_p)->OnReflected(); *pResult = TRUE)
END_MESSAGE_MAP()

class PlainParent : public CWnd {};

// A parent that draws its owner-drawn children itself.
class DrawingParent : public CWnd {
public:
    void OnDrawItem(int id, LPDRAWITEMSTRUCT) { g_heard.push_back("parent draws " + std::to_string(id)); }
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT) { g_heard.push_back("parent measures " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DrawingParent, CWnd)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

struct OwnerDraw : ::testing::Test {
    void SetUp() override {
        win32::ResetWindowManager();
        g_heard.clear();
    }
    void TearDown() override { win32::ResetWindowManager(); }
};

const DWORD kOwnerCombo = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;

// What the parent's WM_DRAWITEM (item 2) and WM_MEASUREITEM answered, after the combo (id 7) was made.
std::pair<LRESULT, LRESULT> DrawAndMeasure(CWnd& parent, CComboBox& combo, bool subclass) {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    HWND h = CreateWindowExA(0, "ComboBox", "", kOwnerCombo, 0, 0, 100, 100, parent.m_hWnd,
                             reinterpret_cast<HMENU>(7), nullptr, nullptr);
    if (subclass) {
        EXPECT_TRUE(combo.SubclassWindow(h));
    }
    g_heard.clear();
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = 7;
    dis.itemID = 2;
    dis.hwndItem = h;
    const LRESULT drawn = parent.SendMessage(WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&dis));
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = 7;
    const LRESULT measured = parent.SendMessage(WM_MEASUREITEM, 7, reinterpret_cast<LPARAM>(&mis));
    return {drawn, measured};
}

TEST_F(OwnerDraw, TheParentsDrawItemReachesTheCombosOwnDrawingUnlessAMapTakesItFirst) {
    struct Case {
        const char* name;
        bool drawingParent, reflecting, subclass;
        std::vector<std::string> heard;
        LRESULT answer;
    } cases[] = {
        {"a subclassed combo draws and measures its items", false, false, true, {"DrawItem 2", "MeasureItem"}, TRUE},
        {"its own reflect entry comes first", false, true, true, {"reflect entry", "MeasureItem"}, TRUE},
        {"a parent that draws keeps the message", true, false, true, {"parent draws 7", "parent measures 7"}, TRUE},
        {"a combo no object subclassed draws nothing", false, false, false, {}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win32::ResetWindowManager();
        PlainParent plain;
        DrawingParent drawing;
        DrawingCombo combo;
        ReflectingCombo reflecting;
        CWnd& parent = c.drawingParent ? static_cast<CWnd&>(drawing) : plain;
        CComboBox& box = c.reflecting ? static_cast<CComboBox&>(reflecting) : combo;
        const auto answers = DrawAndMeasure(parent, box, c.subclass);
        EXPECT_EQ(g_heard, c.heard);
        EXPECT_EQ(answers.first, c.answer);
        EXPECT_EQ(answers.second, c.answer);
    }
}

}  // namespace

// The feature-class info and selection dialogs driven as a person would.
#include "support/UiFixtures.h"
#include "ui/GCInfoDlg.h"
#include "ui/SelectGCDlg.h"

#include <afx/WindowPicture.h>
#include <afx/afxtest.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Routes every message the session passes to its failure handler into a non-fatal gtest failure,
// so a script that goes astray is reported instead of ending quietly; the callers here ignore the
// returned pointer.
afxtest::Session* Strict(afxtest::Session& s) {
    s.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    return &s;
}

// Reads the dialog's entry list in its own order and keeps "scheme/name" only for entries whose
// bChosen is set, so the result shows both which entries were chosen and the order the dialog
// holds them in.
std::vector<std::string> Chosen(CSelectGCDlg& dlg) {
    std::vector<std::string> out;
    for (POSITION p = dlg.GetEntryList()->GetHeadPosition(); p;) {
        auto* e = static_cast<tagGCEntry*>(dlg.GetEntryList()->GetNext(p));
        if (e->bChosen) out.push_back(std::string(e->strScheme) + "/" + std::string(e->strName));
    }
    return out;
}

// The pixels of a picture of the window as it stands.
std::vector<COLORREF> Picture(HWND h) {
    // The whole window rectangle, frame included, sets the size, and the picture's DC is deleted
    // here, so each call makes and frees its own DC.
    RECT rc;
    GetWindowRect(h, &rc);
    HDC dc = AfxDrawWindowPicture(h);
    std::vector<COLORREF> pixels;
    // Pixels go in row by row, so two pictures compare equal only when every pixel at every
    // position matches.
    for (int y = 0; y < rc.bottom - rc.top; ++y)
        for (int x = 0; x < rc.right - rc.left; ++x) pixels.push_back(GetPixel(dc, x, y));
    DeleteDC(dc);
    return pixels;
}

}  // namespace

// Each case types a bad name or code and presses OK, then checks the dialog is still open with the
// focus where the case asks; the same script then types a valid pair, so DoModal ends with IDOK in
// every case.
TEST(GCInfoDlg, RefusesCodeZeroAndEmptyNameAndFocusesAsAsked) {
    const struct {
        const char* name;
        const char* code;
        const char* box;  // "" for data exchange's own message
        int focus;
    } cases[] = {
        {"河流", "0", "", 1112},
        {"河流", "-1", "", 1112},
        {"河流", "4294967296", "", 1112},
        {"", "5", "地物名称不能为空!", 1099},
    };
    for (const auto& c : cases) {
        afxtest::Session s;
        Strict(s);
        CGCInfoDlg dlg;
        // Code 3 and an empty layer text: SetFocusField(2) puts the focus on the edit that later
        // takes the code, and its selection (0, 1) covers the one character of "3".
        dlg.SetData("a", 3, "");
        dlg.SetFocusField(2);
        s.ExpectDialog(2032, [&](CDialog& d) {
            EXPECT_EQ(afxtest::FocusId(), 1112);
            EXPECT_EQ(afxtest::Selection(d, 1112), std::make_pair(0, 1));
            // With an empty layer text both of these controls stay hidden; the next test gives
            // "水系" and sees them shown.
            EXPECT_FALSE(afxtest::IsVisible(d, 1151));
            EXPECT_FALSE(afxtest::IsVisible(d, 1098));
            afxtest::Type(d, 1099, c.name);
            afxtest::Type(d, 1112, c.code);
            afxtest::Ok(d);
            EXPECT_FALSE(d.IsEnded()) << c.code;
            EXPECT_EQ(afxtest::FocusId(), c.focus) << c.code;
            afxtest::Type(d, 1099, "湖泊");
            // The largest 32-bit unsigned value is accepted, as the m_nCode check after DoModal
            // confirms.
            afxtest::Type(d, 1112, "4294967295");
            afxtest::Ok(d);
        });
        // One message box is expected per case; the refusal from the first OK must produce exactly
        // this box.
        s.ExpectMessageBox(c.box, IDOK);
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(std::string(dlg.m_strName), "湖泊");
        EXPECT_EQ(dlg.m_nCode, 4294967295u);
        EXPECT_TRUE(s.Verify()) << c.code;
    }
}

TEST(GCInfoDlg, ShowsTheLayerAndFocusesTheName) {
    afxtest::Session s;
    Strict(s);
    CGCInfoDlg dlg;
    dlg.SetData("河流", 5, "水系");
    dlg.SetFocusField(1);
    s.ExpectDialog(2032, [](CDialog& d) {
        EXPECT_TRUE(afxtest::IsVisible(d, 1151));
        EXPECT_EQ(afxtest::Text(d, 1098), "水系");
        // The layer is shown but cannot be edited.
        EXPECT_FALSE(afxtest::IsEnabled(d, 1098));
        EXPECT_EQ(afxtest::FocusId(), 1099);
        EXPECT_EQ(afxtest::Selection(d, 1099), std::make_pair(0, 4));
        afxtest::Cancel(d);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(s.Verify());
}

// The lists show entries sorted by text ("a : x" before "b : y" before "b : z"), while OK reports
// them in schema order: theme "b" with z then y, then theme "a".
TEST(SelectGCDlg, MovesKeepTextOrderAndOkReportsSchemaOrder) {
    afxtest::Session s;
    Strict(s);
    CTypedPtrList<CObList, CGeoTheme*> themes;
    themes.AddTail(fixtures::MakeTheme("b", {{9, "z"}, {3, "y"}}));
    themes.AddTail(fixtures::MakeTheme("a", {{4000000000u, "x"}}));
    CSelectGCDlg dlg;
    dlg.SetSchemeList(&themes);
    s.ExpectDialog(2024, [](CDialog& d) {
        EXPECT_EQ(afxtest::Items(d, 1148), (std::vector<std::string>{"*a : x [4000000000]", "b : y [3]", "b : z [9]"}));
        EXPECT_FALSE(afxtest::IsEnabled(d, 1153));
        afxtest::Select(d, 1148, 2);  // a second item selected too
        afxtest::Click(d, 1150);
        // Both selected items move at once, so only "b : y" stays on the left, and the right-hand
        // list is again in text order.
        EXPECT_EQ(afxtest::Items(d, 1148), (std::vector<std::string>{"*b : y [3]"}));
        EXPECT_EQ(afxtest::Items(d, 1149), (std::vector<std::string>{"*a : x [4000000000]", "b : z [9]"}));
        EXPECT_TRUE(afxtest::IsEnabled(d, 1153));
        afxtest::Click(d, 1153);  // "a : x" and the selection go back
        EXPECT_EQ(afxtest::Items(d, 1148), (std::vector<std::string>{"*a : x [4000000000]", "b : y [3]"}));
        afxtest::Click(d, 1151);  // ">>"
        // After ">>" the left list is empty, so both right-moving buttons are disabled.
        EXPECT_EQ(afxtest::Items(d, 1148), (std::vector<std::string>{}));
        EXPECT_FALSE(afxtest::IsEnabled(d, 1150));
        EXPECT_FALSE(afxtest::IsEnabled(d, 1151));
        EXPECT_EQ(afxtest::Items(d, 1149).front(), "*a : x [4000000000]");
        afxtest::Select(d, 1149, 0);  // deselect: "<" has nothing to move
        EXPECT_FALSE(afxtest::IsEnabled(d, 1153));
        // Item 1 of the chosen list is "b : y" here; moving it back leaves a/x and b/z chosen,
        // which OK reports as b/z then a/x.
        afxtest::Select(d, 1149, 1);
        afxtest::Click(d, 1153);  // "b : y" back
        afxtest::Ok(d);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Chosen(dlg), (std::vector<std::string>{"b/z", "a/x"}));
    // The test frees the themes only after the dialog's result has been read.
    for (POSITION p = themes.GetHeadPosition(); p;) delete themes.GetNext(p);
    EXPECT_TRUE(s.Verify());
}

// A picture of the empty chosen list is taken before and after tabbing onto it. A difference shows
// that something was drawn for the focus, and the second Tab must bring back exactly the first
// picture.
TEST(SelectGCDlg, TheFocusShowsOnTheEmptyChosenListTheFirstTabTakesItTo) {
    afxtest::Session s;
    Strict(s);
    CTypedPtrList<CObList, CGeoTheme*> themes;
    themes.AddTail(fixtures::MakeTheme("b", {{9, "z"}, {3, "y"}}));
    CSelectGCDlg dlg;
    dlg.SetSchemeList(&themes);
    s.ExpectDialog(2024, [](CDialog& d) {
        HWND chosen = d.GetDlgItem(1149)->m_hWnd;
        ASSERT_EQ(afxtest::FocusId(), 1148);
        const std::vector<COLORREF> plain = Picture(chosen);
        afxtest::Tab();
        ASSERT_EQ(afxtest::FocusId(), 1149);
        EXPECT_TRUE(afxtest::Items(d, 1149).empty());
        EXPECT_NE(Picture(chosen), plain) << "no focus rectangle";
        afxtest::Tab();
        EXPECT_EQ(Picture(chosen), plain) << "the rectangle stayed behind";
        afxtest::Cancel(d);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    for (POSITION p = themes.GetHeadPosition(); p;) delete themes.GetNext(p);
    EXPECT_TRUE(s.Verify());
}

TEST(SelectGCDlg, EmptySchemaListOffersNothing) {
    afxtest::Session s;
    Strict(s);
    CTypedPtrList<CObList, CGeoTheme*> none;
    CSelectGCDlg dlg;
    dlg.SetSchemeList(&none);
    s.ExpectDialog(2024, [](CDialog& d) {
        // With no schemes, all four move buttons stay disabled, and OK leaves an empty entry list.
        for (int id : {1150, 1151, 1152, 1153}) EXPECT_FALSE(afxtest::IsEnabled(d, id)) << id;
        afxtest::Ok(d);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.GetEntryList()->IsEmpty());
    EXPECT_TRUE(s.Verify());
}

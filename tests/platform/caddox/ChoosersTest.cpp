// The choosers a click on a picker opens: what a person picks there reaches the picker and its parent
// with the picker's notification, Cancel and refused fields change nothing, the keyboard works the grid,
// and a picker a person cannot reach opens nothing.
#include <caddox/ChooserActions.h>
#include <caddox/Choosers.h>
#include <caddox/DrawPoint.h>
#include <caddox/Pickers.h>

#include <afx/WindowPicture.h>
#include "win32/gdirecord.h"
#include <afx/afxtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const UINT kTemplate = 9302;

// Registers the dialog that CPickerDlg runs. It has three plain push buttons, 1063, 1043 and 1121,
// which DoDataExchange binds to the colour, width and marker values, plus a default OK button.
// PickerRun calls this before each run, so every test finds the template under kTemplate.
void RegisterTemplate() {
    AfxDlgTemplate t;
    t.id = kTemplate;
    t.caption = "pickers";
    t.cx = 200;
    t.cy = 100;
    t.items = {
        {1063, "Button", "", BS_PUSHBUTTON | WS_TABSTOP, 7, 7, 40, 14},
        {1043, "Button", "", BS_PUSHBUTTON | WS_TABSTOP, 7, 27, 40, 14},
        {1121, "Button", "", BS_PUSHBUTTON | WS_TABSTOP, 7, 47, 40, 14},
        {IDOK, "Button", "OK", BS_DEFPUSHBUTTON, 140, 80, 50, 14},
    };
    AfxRegisterDialogTemplate(t);
}

// One picker notification as WindowProc saw it. operator== lets EXPECT_EQ compare whole vectors of
// them, so a test checks both the order and the exact wParam and lParam.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Heard& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

// The starting values 0x123456, 0.5f and 3 are the baseline that every test compares against after
// OK. A chooser that was cancelled or refused must leave these three values exactly as they are.
class CPickerDlg : public CDialog {
public:
    CPickerDlg() : CDialog(kTemplate) {}
    COLORREF m_crColour = 0x123456;
    float m_fWidth = 0.5f;
    int m_nMarker = 3;
    std::vector<Heard> heard;
    std::vector<UINT> clicked;  // BN_CLICKED reaching the map (none: the picker takes its own click)

protected:
    // Ties each button ID to its member. The values the tests read after OK are therefore whatever
    // the pickers held when the dialog closed.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_ColourPicker(pDX, 1063, m_crColour);
        DDX_LineWidthPicker(pDX, 1043, m_fWidth);
        DDX_NonSymbPntPicker(pDX, 1121, m_nMarker);
    }
    // Records the three picker notifications before normal dispatch. Going by the expected cases,
    // lParam carries the picker's ID. wParam carries the new colour for a colour and the marker
    // index for a marker, and it is 0 for a width.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CPN_COLOURCHANGED || message == CPN_WIDTHCHANGED || message == CPN_MARKERCHANGED)
            heard.push_back({message, wParam, lParam});
        return CDialog::WindowProc(message, wParam, lParam);
    }
    // The range 1043 to 1121 also covers 1063, so a BN_CLICKED from any of the three buttons would
    // land here. The tests expect this list to stay empty.
    void OnPickerClicked(UINT id) { clicked.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPickerDlg, CDialog)
    ON_CONTROL_RANGE(BN_CLICKED, 1043, 1121, OnPickerClicked)
END_MESSAGE_MAP()

// Runs the dialog with act inside it, then OK; the dialog afterwards.
struct PickerRun {
    CPickerDlg dlg;
    std::vector<std::string> failures;
    // The afxtest session lives only for this constructor. Failures are always collected in
    // failures, and they fail the test only when expectFailures is false. act runs inside the
    // dialog and OK follows it. DoModal must then return IDOK, and Verify checks that every
    // expectation was met.
    explicit PickerRun(const std::function<void(CDialog&)>& act, bool expectFailures = false) {
        RegisterTemplate();
        afxtest::Session s;
        s.SetFailureHandler([&](const std::string& m) {
            failures.push_back(m);
            if (!expectFailures) ADD_FAILURE() << m;
        });
        s.ExpectDialog(kTemplate, [&](CDialog& d) {
            act(d);
            afxtest::Ok(d);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        s.Verify();
    }
};

}  // namespace

TEST(CaddoxChoosers, APickTakesTheValueAndTellsTheParent) {
    struct Case {
        const char* what;
        std::function<bool(CDialog&)> pick;
        COLORREF colour;
        float width;
        int marker;
        std::vector<Heard> heard;
    };
    // Each case runs a fresh dialog. A colour that is taken notifies even when it is unchanged,
    // but an unchanged width or marker sends nothing. In the cancel case the && chain reaches the
    // later choosers only if the earlier cancels returned true.
    const std::vector<Case> cases = {
        {"palette colour", [](CDialog& d) { return afxtest::ChooseColour(d, 1063, 0x0000FF); }, 0x0000FF, 0.5f, 3,
         {{CPN_COLOURCHANGED, 0x0000FF, 1063}}},
        {"custom colour", [](CDialog& d) { return afxtest::ChooseColour(d, 1063, 0x123457); }, 0x123457, 0.5f, 3,
         {{CPN_COLOURCHANGED, 0x123457, 1063}}},
        // A colour taken tells the parent even when it is the one held.
        {"same colour", [](CDialog& d) { return afxtest::ChooseColour(d, 1063, 0x123456); }, 0x123456, 0.5f, 3,
         {{CPN_COLOURCHANGED, 0x123456, 1063}}},
        {"width of a row", [](CDialog& d) { return afxtest::ChooseWidth(d, 1043, 1.5f); }, 0x123456, 1.5f, 3,
         {{CPN_WIDTHCHANGED, 0, 1043}}},
        {"width typed", [](CDialog& d) { return afxtest::ChooseWidth(d, 1043, 0.35f); }, 0x123456, 0.35f, 3,
         {{CPN_WIDTHCHANGED, 0, 1043}}},
        {"same width", [](CDialog& d) { return afxtest::ChooseWidth(d, 1043, 0.5f); }, 0x123456, 0.5f, 3, {}},
        {"marker", [](CDialog& d) { return afxtest::ChooseMarker(d, 1121, 6); }, 0x123456, 0.5f, 6,
         {{CPN_MARKERCHANGED, 6, 1121}}},
        {"same marker", [](CDialog& d) { return afxtest::ChooseMarker(d, 1121, 3); }, 0x123456, 0.5f, 3, {}},
        {"cancelled", [](CDialog& d) { return afxtest::CancelChooser(d, 1063) && afxtest::CancelChooser(d, 1043) &&
                                              afxtest::CancelChooser(d, 1121); }, 0x123456, 0.5f, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickerRun r([&](CDialog& d) { EXPECT_TRUE(c.pick(d)); });
        EXPECT_EQ(r.dlg.m_crColour, c.colour);
        EXPECT_FLOAT_EQ(r.dlg.m_fWidth, c.width);
        EXPECT_EQ(r.dlg.m_nMarker, c.marker);
        EXPECT_EQ(r.dlg.heard, c.heard);
        // The picker handles its own click, so no BN_CLICKED reaches the dialog's message map.
        EXPECT_TRUE(r.dlg.clicked.empty());
    }
}

TEST(CaddoxChoosers, TheChooserStartsAtTheValueHeld) {
    PickerRun r([](CDialog& d) {
        afxtest::Session* s = afxtest::Current();
        // The last argument is what opens the chooser; the lambda before it acts inside the
        // chooser once it is open.
        s->OpenDialog(CADDOX_IDD_COLOUR_CHOOSER, [](CDialog& c) {
            auto* grid = static_cast<CChooserGrid*>(CWnd::FromHandlePermanent(c.GetDlgItem(CADDOX_IDC_CHOOSER_GRID)->m_hWnd));
            EXPECT_EQ(grid->GetCurSel(), -1);  // 0x123456 is not in the palette
            // As a COLORREF, 0x123456 has red 0x56 (86), green 0x34 (52) and blue 0x12 (18). The
            // fields show exactly these channel values.
            EXPECT_EQ(afxtest::Text(c, CADDOX_IDC_CHOOSER_RED), "86");
            EXPECT_EQ(afxtest::Text(c, CADDOX_IDC_CHOOSER_GREEN), "52");
            EXPECT_EQ(afxtest::Text(c, CADDOX_IDC_CHOOSER_BLUE), "18");
            // Typing a palette colour selects its cell.
            afxtest::Type(c, CADDOX_IDC_CHOOSER_RED, "0");
            afxtest::Type(c, CADDOX_IDC_CHOOSER_GREEN, "0");
            afxtest::Type(c, CADDOX_IDC_CHOOSER_BLUE, "0");
            EXPECT_EQ(grid->GetCurSel(), CColourChooser::PaletteIndex(0x000000));
            afxtest::Cancel(c);
        }, [&] { return afxtest::Click(d, 1063); });
        s->OpenDialog(CADDOX_IDD_WIDTH_CHOOSER, [](CDialog& c) {
            auto* grid = static_cast<CChooserGrid*>(CWnd::FromHandlePermanent(c.GetDlgItem(CADDOX_IDC_CHOOSER_GRID)->m_hWnd));
            EXPECT_EQ(grid->GetCurSel(), CLineWidthChooser::WidthIndex(0.5f));
            EXPECT_EQ(afxtest::Text(c, CADDOX_IDC_CHOOSER_WIDTH), "0.5");
            afxtest::Cancel(c);
        }, [&] { return afxtest::Click(d, 1043); });
    });
    // Both choosers were cancelled, so no notification reached the parent.
    EXPECT_TRUE(r.dlg.heard.empty());
}

TEST(CaddoxChoosers, FieldsThatHoldNoValueKeepTheChooserOpen) {
    struct Case {
        UINT idd;
        int picker;
        int field;
        const char* typed;
    };
    // Green 256 is above 255, blue is empty, and red is -1. The width cases are negative, carry a
    // unit suffix, or are not a number.
    for (const Case& c : {Case{CADDOX_IDD_COLOUR_CHOOSER, 1063, CADDOX_IDC_CHOOSER_GREEN, "256"},
                          Case{CADDOX_IDD_COLOUR_CHOOSER, 1063, CADDOX_IDC_CHOOSER_BLUE, ""},
                          Case{CADDOX_IDD_COLOUR_CHOOSER, 1063, CADDOX_IDC_CHOOSER_RED, "-1"},
                          Case{CADDOX_IDD_WIDTH_CHOOSER, 1043, CADDOX_IDC_CHOOSER_WIDTH, "-0.5"},
                          Case{CADDOX_IDD_WIDTH_CHOOSER, 1043, CADDOX_IDC_CHOOSER_WIDTH, "1mm"},
                          Case{CADDOX_IDD_WIDTH_CHOOSER, 1043, CADDOX_IDC_CHOOSER_WIDTH, "nan"}}) {
        SCOPED_TRACE(c.typed);
        PickerRun r([&](CDialog& d) {
            afxtest::Session* s = afxtest::Current();
            // Exactly one message box is expected from the refused OK, and it is answered with
            // IDOK.
            s->ExpectMessageBox("", IDOK);
            s->OpenDialog(c.idd, [&](CDialog& chooser) {
                afxtest::Type(chooser, c.field, c.typed);
                afxtest::Ok(chooser);
                EXPECT_FALSE(chooser.IsEnded());
                // The refused field has the focus again with all its text selected: typing replaces it.
                EXPECT_EQ(afxtest::FocusId(), c.field);
                // The starting values 1 and 0 are ones EM_GETSEL must overwrite to pass. If the
                // message wrote nothing, from would stay 1 and the check would fail.
                DWORD from = 1, to = 0;
                chooser.SendDlgItemMessage(c.field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
                EXPECT_EQ(from, 0u);
                // For the empty blue field both ends are 0.
                EXPECT_EQ(to, std::string(c.typed).size());
                afxtest::Cancel(chooser);
            }, [&] { return afxtest::Click(d, c.picker); });
        });
        // Nothing was taken, so no notification arrived and both values kept their starting
        // values.
        EXPECT_TRUE(r.dlg.heard.empty());
        EXPECT_EQ(r.dlg.m_crColour, 0x123456u);
        EXPECT_FLOAT_EQ(r.dlg.m_fWidth, 0.5f);
    }
}

TEST(CaddoxChoosers, TheKeyboardMovesInTheGridAndEnterTakes) {
    PickerRun r([](CDialog& d) {
        // Gives the marker picker the focus, so the Space key sent below clicks it.
        afxtest::SetFocus(d, 1121);
        afxtest::Current()->OpenDialog(CADDOX_IDD_MARKER_CHOOSER, [](CDialog& c) {
            EXPECT_EQ(afxtest::FocusId(), CADDOX_IDC_CHOOSER_GRID);
            afxtest::Key(VK_RIGHT);  // 3 -> 4
            afxtest::Key(VK_DOWN);   // past the last row: stays
            afxtest::Key(VK_UP);     // 4 -> 0
            afxtest::Key(VK_RIGHT);  // 0 -> 1
            afxtest::Key(VK_RETURN);
            EXPECT_TRUE(c.IsEnded());
        }, [] { return afxtest::Key(VK_SPACE); });  // Space on the focused picker clicks it
    });
    // Enter took marker 1, and the parent heard exactly one notification carrying that index.
    EXPECT_EQ(r.dlg.m_nMarker, 1);
    EXPECT_EQ(r.dlg.heard, (std::vector<Heard>{{CPN_MARKERCHANGED, 1, 1121}}));
}

TEST(CaddoxChoosers, ADoubleClickOnACellTakesIt) {
    PickerRun r([](CDialog& d) {
        afxtest::Current()->OpenDialog(CADDOX_IDD_WIDTH_CHOOSER, [](CDialog& c) {
            CWnd* grid = c.GetDlgItem(CADDOX_IDC_CHOOSER_GRID);
            // The double click lands on the centre of cell 7, which takes that cell's width.
            const CRect cell = static_cast<CChooserGrid*>(CWnd::FromHandlePermanent(grid->m_hWnd))->GetCellRect(7);
            afxtest::Mouse(grid, WM_LBUTTONDOWN, cell.CenterPoint(), MK_LBUTTON);
            afxtest::Mouse(grid, WM_LBUTTONUP, cell.CenterPoint(), 0);
            afxtest::Mouse(grid, WM_LBUTTONDBLCLK, cell.CenterPoint(), MK_LBUTTON);
            EXPECT_TRUE(c.IsEnded());
        }, [&] { return afxtest::Click(d, 1043); });
    });
    EXPECT_FLOAT_EQ(r.dlg.m_fWidth, CLineWidthChooser::Widths()[7]);
    // The down and up before the double click do not add a second notification.
    EXPECT_EQ(r.dlg.heard.size(), 1u);
}

TEST(CaddoxChoosers, APickerAPersonCannotReachOpensNothing) {
    PickerRun r([](CDialog& d) {
        // The colour picker is disabled and the width picker is hidden. The marker picker is
        // neither; its call asks for marker CADDOX_MARKER_COUNT.
        d.GetDlgItem(1063)->EnableWindow(FALSE);
        d.GetDlgItem(1043)->ShowWindow(SW_HIDE);
        EXPECT_FALSE(afxtest::ChooseColour(d, 1063, 0x0000FF));
        EXPECT_FALSE(afxtest::ChooseWidth(d, 1043, 2.0f));
        EXPECT_FALSE(afxtest::ChooseMarker(d, 1121, CADDOX_MARKER_COUNT));
        // No chooser expectation is left waiting, because nothing opened.
        EXPECT_EQ(afxtest::Current()->PendingExpectations(), 0u);
    }, true);
    // expectFailures is true, so the three reported failures are collected here instead of failing
    // the test.
    EXPECT_EQ(r.failures.size(), 3u);
    EXPECT_TRUE(r.dlg.heard.empty());
    EXPECT_EQ(r.dlg.m_crColour, 0x123456u);
}

TEST(CaddoxChoosers, APictureOfTheWindowShowsThePickersFaces) {
    // The picture runs the pickers' own painting: the colour picker's face is filled with its colour
    // (nothing else on the dialog has it), where a plain button would show an empty face.
    PickerRun r([](CDialog& d) {
        HDC dc = AfxDrawWindowPicture(d.m_hWnd);
        ASSERT_NE(dc, nullptr);
        CRect rc;
        d.GetWindowRect(&rc);
        int found = 0;
        // The scan covers the window's width and its height plus 40 rows. It counts every pixel of
        // exactly 0x123456.
        for (int y = 0; y < rc.Height() + 40; ++y)
            for (int x = 0; x < rc.Width(); ++x) found += GetPixel(dc, x, y) == 0x123456u;
        CRect face;
        d.GetDlgItem(1063)->GetClientRect(&face);
        // More than a third of the colour picker's client area must carry its colour.
        EXPECT_GT(found, face.Width() * face.Height() / 3);
        DeleteDC(dc);
    });
}

TEST(CaddoxChoosers, EveryWidthOfferedDrawsALineOfItsOwnWithMoreInkForWiderOnes) {
    // One column of each width's line, drawn as a chooser row draws it (black on white, ten pixels at
    // most): no two alike, and the ink grows with the width, down to the thinnest.
    std::vector<std::vector<COLORREF>> columns;
    // Ink must rise strictly from one width to the next, starting from 0 for the thinnest.
    double lastInk = 0.0;
    for (int i = 0; i < CLineWidthChooser::kWidthCount; ++i) {
        HDC dc = win32::CreateImageDC(20, 20);
        ASSERT_NE(dc, nullptr);
        CDC* pDC = CDC::FromHandle(dc);
        pDC->FillSolidRect(0, 0, 20, 20, 0xFFFFFF);
        CaddoxDrawWidth(pDC, 2, 18, 10, CLineWidthChooser::Widths()[i], 10, 0x000000, 0xFFFFFF);
        std::vector<COLORREF> column;
        double ink = 0.0;
        for (int y = 0; y < 20; ++y) {
            column.push_back(GetPixel(dc, 10, y));
            // Black counts as a full pixel of ink and white as none, so ink is the column's total
            // darkness in pixels.
            ink += (255 - GetRValue(column.back())) / 255.0;
        }
        DeleteDC(dc);
        SCOPED_TRACE(CLineWidthChooser::Widths()[i]);
        EXPECT_GT(ink, lastInk);
        // The expected ink is twice the width, capped at ten pixels. For example, a width of 1.5
        // gives 3.0, and any width of 5 or more gives 10.
        EXPECT_NEAR(ink, std::min(10.0, CLineWidthChooser::Widths()[i] * 2.0), 0.01);
        for (const auto& other : columns) EXPECT_NE(column, other);
        columns.push_back(column);
        lastInk = ink;
    }
}

TEST(CaddoxChoosers, APickerWithTheFocusShowsAFocusMarkThatGoesWithTheFocus) {
    // A picture of the picker: unfocused, focused, and after the focus moved on.
    PickerRun r([](CDialog& d) {
        // Takes a picture of one picker's client area, pixel by pixel, from a window picture.
        auto face = [&d](int id) {
            HDC dc = AfxDrawWindowPicture(d.GetDlgItem(id)->m_hWnd);
            CRect rc;
            d.GetDlgItem(id)->GetClientRect(&rc);
            std::vector<COLORREF> pixels;
            for (int y = rc.top; y < rc.bottom; ++y)
                for (int x = rc.left; x < rc.right; ++x) pixels.push_back(GetPixel(dc, x, y));
            DeleteDC(dc);
            return pixels;
        };
        for (int id : {1063, 1043, 1121}) {
            SCOPED_TRACE(id);
            // Putting the focus on OK first gives an unfocused baseline for the picker's face.
            // Returning the focus to OK must restore that face exactly.
            afxtest::SetFocus(d, IDOK);
            const std::vector<COLORREF> plain = face(id);
            afxtest::SetFocus(d, id);
            EXPECT_NE(face(id), plain);
            afxtest::SetFocus(d, IDOK);
            EXPECT_EQ(face(id), plain);
        }
    });
}

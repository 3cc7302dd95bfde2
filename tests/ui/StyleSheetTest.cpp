// The style editors as a whole: EditGEOVIEW, the display-style sheet, the display-style page with its
// seven previews and ">>" buttons, the previews' drawing on the recording DC, and CopyGeoViewPart.
#include "core/GeoView.h"
#include "ui/EditGeoView.h"
#include "ui/GeoViewPreview.h"
#include "ui/SDStylePage.h"
#include "ui/StylePageMessages.h"
#include "ui/StyleSheet.h"

#include "platform/quenby/SampleSymbolLib.h"

#include <afx/afxtest.h>
#include <quenby/SymbolLibIO.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Prints every compared field of a GEOVIEW into one string, so that EXPECT_EQ on two dumps names
// the differing fields on failure; fields not printed here are never compared by the tests below.
std::string Dump(const GEOVIEW& v) {
    CString s;
    s.Format("pt %d/%06x/%d/%d line %d/%06x/%g/%d fill %d/%06x/%d/%d anno %s/%06x/%x/%d", v.m_nPointShape,
             v.m_crPointColor, v.m_nPointSize, v.GetSymbol(SYMBOL_POINT), v.m_nLineShape, v.m_crLineColor,
             v.m_fLineWidth, v.GetSymbol(SYMBOL_LINE), v.m_nFillShape, v.m_crFillColor, v.m_bTransparent,
             v.GetSymbol(SYMBOL_FILL), v.m_szFaceName, v.m_crAnnoColor, v.m_dwTextFlags, v.m_nBufferWidth);
    return s.str();
}

// A style with every dumped field set; later checks lean on its numbers: point size 20 gives a
// marker from w/2-10 to w/2+11, line width 3.7 gives a pen 3 wide, and the fill and annotation
// colours reappear in the recorded brushes and text.
GEOVIEW Sample() {
    GEOVIEW v;
    v.m_nPointShape = 'A';
    v.m_crPointColor = 0x0000FF;
    v.m_nPointSize = 20;
    v.SetSymbol(SYMBOL_POINT, 2);
    // Clicking control 1054 on the line page turns this into 0x100 | 0x2000: the 0x200 bit is
    // replaced while 0x2000 stays.
    v.m_nLineShape = 0x200 | 0x2000;
    v.m_crLineColor = 0x00FF00;
    v.m_fLineWidth = 3.7f;
    v.SetSymbol(SYMBOL_LINE, 12);
    v.m_nFillShape = 0;
    v.m_crFillColor = 0xFF0000;
    v.m_bTransparent = 0;
    v.SetSymbol(SYMBOL_FILL, 21);
    v.SetFaceName("黑体");
    v.m_crAnnoColor = 0x112233;
    v.m_dwTextFlags = 0x02 | 0x04;  // left slanted, bold
    v.m_nBufferWidth = 7;
    return v;
}

// Each test queues the sheets and dialogs it expects on m_session before opening them, and ends
// with Verify; m_lib is filled with the sample symbols before every test.
class StyleEditors : public ::testing::Test {
protected:
    void SetUp() override {
        // The session's complaints become non-fatal gtest failures, so a test runs on and reports
        // every mismatch.
        m_session.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        quenbytest::AddSampleSymbols(m_lib);
    }
    afxtest::Session m_session;
    CSymbolLibIO m_lib;
};

// The calls of a preview's last paint after its erase, without the ones that only set state. The paint
// begins with the erase: the whole client rectangle in the window colour, so that an earlier style's
// picture never stays under the next one.
std::vector<win32::GdiRecord> Painted(CWnd& wnd) {
    // Invalidating and then updating forces a paint at once, so the recording holds a paint of the
    // data just set, not of an earlier style.
    wnd.Invalidate();
    wnd.UpdateWindow();
    std::vector<win32::GdiRecord> calls = win32::GetPaintRecording(wnd.m_hWnd);
    CRect rc;
    wnd.GetClientRect(&rc);
    // The erase is an opaque ExtTextOut in the window colour whose second and third points span
    // (0,0) to the client's right and bottom.
    const bool erased = !calls.empty() && calls[0].call == "ExtTextOut" && (calls[0].flags & ETO_OPAQUE) &&
                        calls[0].bkColor == ::GetSysColor(COLOR_WINDOW) && calls[0].points.size() == 3 &&
                        calls[0].points[1].x == 0 && calls[0].points[1].y == 0 &&
                        calls[0].points[2].x == rc.right && calls[0].points[2].y == rc.bottom;
    EXPECT_TRUE(erased) << (calls.empty() ? std::string("nothing painted") : calls[0].ToString());
    // Only a matched erase is dropped, so on a mismatch the caller still sees the first call.
    if (erased) calls.erase(calls.begin());
    return calls;
}

// Keeps the records of one GDI function, in the order they were made.
std::vector<win32::GdiRecord> Calls(const std::vector<win32::GdiRecord>& all, const std::string& name) {
    std::vector<win32::GdiRecord> out;
    for (const auto& r : all)
        if (r.call == name) out.push_back(r);
    return out;
}

std::vector<POINT> Pts(std::initializer_list<std::pair<int, int>> xy) {
    std::vector<POINT> out;
    for (const auto& p : xy) out.push_back(POINT{p.first, p.second});
    return out;
}

// Compares coordinates one by one, since POINT has no equality operator.
bool Same(const std::vector<POINT>& a, const std::vector<POINT>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

}  // namespace

TEST_F(StyleEditors, EditGeoViewOpensOnePageOfItsKindAndAnswersOkOrCancel) {
    GEOVIEW gv = Sample();
    const GEOVIEW before = gv;
    // Kinds outside 0..3 return 0 without a sheet; no sheet is queued here, so an opened one would
    // be reported by the session.
    EXPECT_EQ(EditGEOVIEW(gv, 4, &m_lib, 0), 0);  // nothing shown: the strict session would say so
    EXPECT_EQ(EditGEOVIEW(gv, -1, &m_lib, 0), 0);

    // Page captions for point, line, fill and text styles, indexed by kind.
    const char* captions[4] = {"点风格", "线风格", "面风格", "文字风格"};
    for (int kind = 0; kind < 4; ++kind) {
        m_session.ExpectSheet("显示风格设置", [&](CPropertySheet& s) {
            EXPECT_EQ(s.GetPageCount(), 1);
            EXPECT_EQ(s.GetActivePage()->GetCaption(), captions[kind]);
            afxtest::Cancel(s);
        });
        EXPECT_EQ(EditGEOVIEW(gv, kind, &m_lib, 0), 0) << kind;
    }
    m_session.ExpectSheet("显示风格设置", [&](CPropertySheet& s) {
        afxtest::Click(*s.GetActivePage(), 1054);  // square ends
        afxtest::Ok(s);
    });
    // OK gives 1, and the only field changed is the line shape.
    EXPECT_EQ(EditGEOVIEW(gv, 1, &m_lib, 0), 1);
    GEOVIEW expected = before;
    expected.m_nLineShape = 0x100 | 0x2000;
    EXPECT_EQ(Dump(gv), Dump(expected));
    EXPECT_TRUE(m_session.Verify());
}

TEST_F(StyleEditors, StyleSheetOpensAtTheKindAndReturnsTheAppliedStyleAndSize) {
    const GEOVIEW given = Sample();
    {
        // The last argument picks the page the sheet opens on: 3 is the annotation page.
        CStyleSheet sheet("显示风格设置", nullptr, 3);
        sheet.SetData(given, &m_lib, 1, 30, 40);
        m_session.ExpectSheet("显示风格设置", [&](CPropertySheet& s) {
            EXPECT_EQ(s.GetActivePage(), &sheet.m_pageAnno);
            EXPECT_EQ(s.GetPageCount(), 4);
            // Control 1047 holds the height: the 40 given becomes 45, while the width stays 30.
            afxtest::Type(sheet.m_pageAnno, 1047, "45");
            afxtest::ActivatePage(s, 2);
            // Choosing item 5 in list 1090 of the fill page sets the fill shape to 5; the fill
            // symbol stays 21.
            afxtest::Select(sheet.m_pagePolygon, 1090, 5);
            afxtest::Ok(s);
        });
        EXPECT_EQ(sheet.DoModal(), 1);
        GEOVIEW expected = given;
        expected.m_nFillShape = 5;
        expected.SetSymbol(SYMBOL_FILL, 21);
        // Copying the stored flags makes the dump compare everything else; the slant is checked
        // through GetFontType.
        expected.m_dwTextFlags = sheet.GetGeoView().m_dwTextFlags;  // the stored flags: their own test
        EXPECT_EQ(Dump(sheet.GetGeoView()), Dump(expected));
        EXPECT_EQ(sheet.GetGeoView().GetFontType(), FONT_SLANT);
        UINT w = 0, h = 0;
        sheet.GetAnnoSize(w, h);
        EXPECT_EQ(w, 30u);
        EXPECT_EQ(h, 45u);
    }
    {
        // Cancel: the style given, even after edits on several pages.
        CStyleSheet sheet("显示风格设置", nullptr, 0);
        sheet.SetData(given, nullptr, 0, 50, 50);
        m_session.ExpectSheet("", [&](CPropertySheet& s) {
            afxtest::Type(sheet.m_pagePoint, 1068, "99");
            afxtest::ActivatePage(s, 1);
            afxtest::Click(sheet.m_pageLine, 1053);
            afxtest::Cancel(s);
        });
        // Cancel gives 2, and the style matches the one given although the point size and line
        // shape were edited.
        EXPECT_EQ(sheet.DoModal(), 2);
        EXPECT_EQ(Dump(sheet.GetGeoView()), Dump(given));
    }
    EXPECT_TRUE(m_session.Verify());
}

// SetShowSize on a page already built takes effect only when the page is activated again, so the
// test leaves the page, sets the width and comes back.
TEST_F(StyleEditors, AnnotationSizeSetOnAnOpenPageShowsAtItsNextActivation) {
    CStyleSheet sheet("显示风格设置", nullptr, 3);
    sheet.SetData(Sample(), nullptr, 0, 50, 50);
    m_session.ExpectSheet("", [&](CPropertySheet& s) {
        CPropageStyleAnno& anno = sheet.m_pageAnno;
        // Width control 1045 stays hidden until a size is shown.
        EXPECT_FALSE(afxtest::IsVisible(anno, 1045));
        afxtest::ActivatePage(s, 0);
        UINT width = 80;
        anno.SetShowSize(1, &width, nullptr);
        afxtest::ActivatePage(s, 3);
        EXPECT_TRUE(afxtest::IsVisible(anno, 1045));
        EXPECT_EQ(afxtest::Text(anno, 1045), "80");
        // The height shown is still the 50 given to SetData, since only a width was passed.
        EXPECT_EQ(afxtest::Text(anno, 1047), "50");
        afxtest::Ok(s);
    });
    EXPECT_EQ(sheet.DoModal(), 1);
    UINT w = 0, h = 0;
    sheet.GetAnnoSize(w, h);
    EXPECT_EQ(w, 80u);
    EXPECT_EQ(h, 50u);
    EXPECT_TRUE(m_session.Verify());
}

TEST_F(StyleEditors, StylePageOpensTheSheetAtEachButtonsKindAndKeepsWhatOkReturns) {
    const GEOVIEW given = Sample();
    CSDStylePage page;
    page.SetData(given, &m_lib, 0);
    CPropertySheet host("图层属性");
    host.AddPage(&page);
    afxtest::MessageSpy spy;
    HWND hostWnd = nullptr;
    m_session.ExpectSheet("图层属性", [&](CPropertySheet& s) {
        hostWnd = s.m_hWnd;
        // With 0 as the third SetData argument, all four buttons are enabled.
        for (int id : {1038, 1039, 1040, 1041}) EXPECT_TRUE(afxtest::IsEnabled(page, id)) << id;
        // The style previews use kinds 1 to 4, the symbol previews 0 to 2.
        EXPECT_EQ(page.m_stcPoint.m_nKind, 1);
        EXPECT_EQ(page.m_stcPointSymbol.m_nKind, 0);
        EXPECT_EQ(page.m_stcLine.m_nKind, 2);
        EXPECT_EQ(page.m_stcLineSymbol.m_nKind, 1);
        EXPECT_EQ(page.m_stcFill.m_nKind, 3);
        EXPECT_EQ(page.m_stcFillSymbol.m_nKind, 2);
        EXPECT_EQ(page.m_stcAnno.m_nKind, 4);
        EXPECT_EQ(page.m_stcLineSymbol.m_pSymbolLib, &m_lib);

        const int buttons[4] = {1038, 1039, 1040, 1041};
        for (int kind = 0; kind < 4; ++kind) {
            m_session.ExpectSheet("显示风格设置", [&](CPropertySheet& style) {
                // Each button opens the style sheet on the page of its own kind.
                EXPECT_EQ(style.GetActiveIndex(), kind);
                afxtest::Cancel(style);
            });
            afxtest::Click(page, buttons[kind]);
        }
        // Cancelling every sheet leaves the page unmodified and its style as given.
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(Dump(page.GetGeoView()), Dump(given));

        m_session.ExpectSheet("显示风格设置", [&](CPropertySheet& style) {
            // Control 1068 on the point page is the point size.
            afxtest::Type(*style.GetActivePage(), 1068, "33");
            afxtest::Ok(style);
        });
        afxtest::Click(page, 1038);
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(page.GetGeoView().m_nPointSize, 33);
        EXPECT_EQ(page.m_stcPoint.m_GeoView.m_nPointSize, 33);  // the previews show it

        // A style page of the host's sheet tells its edits through UpdatePart.
        GEOVIEW part;
        part.m_crFillColor = 0x00FFFF;
        part.m_nFillShape = 2;
        // Only the fill part of the passed style is taken in; the point size of 33 set before
        // stays.
        page.UpdatePart(part, STYLEPAGE_FILL);
        EXPECT_EQ(page.m_stcFill.m_GeoView.m_crFillColor, 0x00FFFFu);
        EXPECT_EQ(page.GetGeoView().m_nPointSize, 33);
        afxtest::Ok(s);
    });
    host.DoModal();
    // OK leaves the page (0x484) and applies it (0x483), both with wParam 7, to the page's parent.
    const auto left = spy.Of(WM_SDSTYLE_KILLACTIVE), applied = spy.Of(WM_SDSTYLE_APPLY);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].wParam, 7u);
    EXPECT_EQ(applied[0].lParam, 0);
    EXPECT_EQ(left[0].wParam, 7u);
    // The apply message goes to the host sheet's window.
    EXPECT_EQ(applied[0].to, hostWnd);
    EXPECT_TRUE(m_session.Verify());
}

TEST_F(StyleEditors, StylePageWithoutButtonsOnlyShows) {
    CSDStylePage page;
    // A third argument of 1 disables all four buttons.
    page.SetData(Sample(), nullptr, 1);
    CPropertySheet host("地物类属性");
    host.AddPage(&page);
    m_session.ExpectSheet("", [&](CPropertySheet& s) {
        for (int id : {1038, 1039, 1040, 1041}) EXPECT_FALSE(afxtest::IsEnabled(page, id)) << id;
        // Without a library the symbol previews stay empty.
        EXPECT_TRUE(Painted(page.m_stcPointSymbol).empty());
        afxtest::Cancel(s);
    });
    host.DoModal();
    EXPECT_TRUE(m_session.Verify());
}

// Checks the GDI calls each preview kind records, in client coordinates of the line preview.
TEST_F(StyleEditors, PreviewsDrawTheirPartOnTheControl) {
    CSDStylePage page;
    page.SetData(Sample(), &m_lib, 0);
    CPropertySheet host("图层属性");
    host.AddPage(&page);
    m_session.ExpectSheet("", [&](CPropertySheet& s) {
        CGeoViewPreview& pv = page.m_stcLine;
        CRect rc;
        pv.GetClientRect(&rc);
        const int w = rc.Width(), h = rc.Height();
        ASSERT_GT(w, 20);

        // Line: the zigzag with the style's pen (width cut to 3).
        GEOVIEW gv = Sample();
        // Kind 2 draws the line part.
        pv.SetData(gv, 2);
        auto lines = Calls(Painted(pv), "Polyline");
        ASSERT_EQ(lines.size(), 1u);
        // Points fall on sevenths, divided before multiplying: for w = h = 70 they are (10,60),
        // (30,20), (50,50) and (60,10).
        EXPECT_TRUE(Same(lines[0].points, Pts({{w / 7, h / 7 * 6}, {w / 7 * 3, h / 7 * 2}, {w / 7 * 5, h / 7 * 5},
                                               {w / 7 * 6, h / 7}})));
        // The 3.7 line width becomes a pen 3 wide.
        EXPECT_EQ(lines[0].pen.lopnWidth.x, 3);
        EXPECT_EQ(lines[0].pen.lopnColor, 0x00FF00u);

        // Fill: solid and opaque, hatched, and transparent.
        const int d = w / 10, c = h / 10;
        // The outline lies on tenths: for w = 100 and h = 50, d = 10 and c = 5, giving (10,45),
        // (10,30), (30,15), (50,20), (70,10), (90,30), (90,45).
        const auto outline = Pts({{d, 9 * c}, {d, 6 * c}, {3 * d, 3 * c}, {5 * d, 4 * c}, {7 * d, 2 * c}, {9 * d, 6 * c},
                                  {9 * d, 9 * c}});
        const struct {
            int shape, transparent;
            UINT brushStyle;
            int rop2;
        } fills[] = {{0, 0, BS_SOLID, R2_COPYPEN}, {5, 0, BS_HATCHED, R2_COPYPEN}, {0, 1, BS_SOLID, R2_MASKPEN}};
        for (const auto& f : fills) {
            gv.m_nFillShape = f.shape;
            gv.m_bTransparent = f.transparent;
            // Kind 3 draws the fill part.
            pv.SetData(gv, 3);
            auto polys = Calls(Painted(pv), "Polygon");
            ASSERT_EQ(polys.size(), 1u) << f.shape;
            EXPECT_TRUE(Same(polys[0].points, outline)) << f.shape;
            EXPECT_EQ(polys[0].brush.lbStyle, f.brushStyle) << f.shape;
            EXPECT_EQ(polys[0].brush.lbColor, 0xFF0000u) << f.shape;
            EXPECT_EQ(polys[0].rop2, f.rop2) << f.shape;
        }

        // Point: the shape's marker ('A' is marker 65 % 8 = 1, a hollow circle) as the map draws a point
        // without a symbol: the point size across, in the point colour, at the centre.
        pv.SetData(gv, 1);
        auto marks = Calls(Painted(pv), "Ellipse");
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].pen.lopnColor, 0x0000FFu);
        EXPECT_EQ(marks[0].brush.lbStyle, static_cast<UINT>(BS_NULL));
        // The 20-pixel point size yields a box from centre - 10 to centre + 11: for w = 100, x
        // runs from 40 to 61.
        EXPECT_TRUE(Same(marks[0].points, Pts({{w / 2 - 10, h / 2 - 10}, {w / 2 + 11, h / 2 + 11}})));
        // The default disc, filled.
        gv.m_nPointShape = 0;
        pv.SetData(gv, 1);
        marks = Calls(Painted(pv), "Ellipse");
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].brush.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(marks[0].brush.lbColor, 0x0000FFu);

        // Annotation: the sample text, inside the rectangle shrunk by 8.
        pv.SetData(gv, 4);
        // Any text call counts, whichever of the two functions draws it; each must use the
        // annotation colour 0x112233.
        bool drewText = false;
        for (const auto& r : Painted(pv))
            if (r.call == "TextOut" || r.call == "ExtTextOut") {
                drewText = true;
                EXPECT_EQ(r.textColor, 0x112233u);
            }
        EXPECT_TRUE(drewText);

        // Any other kind: nothing.
        pv.SetData(gv, 5);
        // Kind 5 records nothing after the erase; each record left becomes a failure.
        for (const auto& r : Painted(pv)) ADD_FAILURE() << "drew " << r.ToString();

        // The symbol previews draw the legend of a symbol of their kind, and nothing for another kind.
        CGeoViewSymbolPreview& sp = page.m_stcPointSymbol;
        gv.SetSymbol(SYMBOL_POINT, 2);
        // Kind 0 is the point-symbol kind; the library supplies the legend.
        sp.SetData(gv, 0, &m_lib);
        EXPECT_FALSE(Painted(sp).empty());
        gv.SetSymbol(SYMBOL_POINT, 12);  // a line symbol
        sp.SetData(gv, 0, &m_lib);
        EXPECT_TRUE(Painted(sp).empty());
        afxtest::Cancel(s);
    });
    host.DoModal();
    EXPECT_TRUE(m_session.Verify());
}

// For each kind, the target must equal a default style with only that kind's fields taken from the
// source.
TEST(CopyGeoViewPart, CopiesOnePartAndNothingElse) {
    const GEOVIEW src = Sample();
    // Both the target and the expected value start as default-constructed styles, so any field
    // copied by mistake shows in the dump.
    const GEOVIEW dflt;
    struct Case {
        UINT kind;
        void (*expect)(GEOVIEW&, const GEOVIEW&);
    };
    const Case cases[] = {
        {0, [](GEOVIEW& e, const GEOVIEW& s) {
             e.m_nPointShape = s.m_nPointShape;
             e.m_crPointColor = s.m_crPointColor;
             e.m_nPointSize = s.m_nPointSize;
             e.SetSymbol(SYMBOL_POINT, s.GetSymbol(SYMBOL_POINT));
         }},
        {1, [](GEOVIEW& e, const GEOVIEW& s) {
             e.m_nLineShape = s.m_nLineShape;
             e.m_crLineColor = s.m_crLineColor;
             e.m_fLineWidth = s.m_fLineWidth;
             e.SetSymbol(SYMBOL_LINE, s.GetSymbol(SYMBOL_LINE));
         }},
        {2, [](GEOVIEW& e, const GEOVIEW& s) {
             e.m_nFillShape = s.m_nFillShape;
             e.m_crFillColor = s.m_crFillColor;
             e.m_bTransparent = s.m_bTransparent;
             e.SetSymbol(SYMBOL_FILL, s.GetSymbol(SYMBOL_FILL));
         }},
        {3, [](GEOVIEW& e, const GEOVIEW& s) {
             // The face name is set through SetFaceName rather than by assigning the buffer.
             e.SetFaceName(s.m_szFaceName);
             e.m_crAnnoColor = s.m_crAnnoColor;
             e.m_nBufferWidth = s.m_nBufferWidth;
             e.m_dwTextFlags = 0x02 | 0x04 | 0x100;  // left slanted and bold; no background
         }},
        {4, [](GEOVIEW&, const GEOVIEW&) {}},
    };
    for (const auto& c : cases) {
        GEOVIEW target;
        // Kind 4 lies outside the four parts and must leave the target unchanged.
        CopyGeoViewPart(&target, &src, c.kind);
        GEOVIEW expected = dflt;
        c.expect(expected, src);
        EXPECT_EQ(Dump(target), Dump(expected)) << c.kind;
    }
    GEOVIEW left;
    CopyGeoViewPart(&left, &src, 3);
    // After an annotation copy, the copied flags read back as a slanted font.
    EXPECT_EQ(left.GetFontType(), FONT_SLANT);
}

/*
 * Paints two kinds of style preview in static controls. CGeoViewPreview draws a point marker, a
 * line, a fill polygon or an annotation sample from its own copy of a GEOVIEW.
 * CGeoViewSymbolPreview draws the legend of one library symbol. In both, SetData only stores the
 * style and kind and invalidates the control, and OnPaint reads nothing but those stored members,
 * so a new style appears with the next WM_PAINT.
 */
#include "ui/GeoViewPreview.h"

#include "annotation/AnnoStyleSample.h"
#include "annotation/GeoAnnoRecord.h"

#include <afx/Dc.h>
#include <afx/GdiObject.h>
#include <caddox/FillShape.h>
#include <caddox/DrawPoint.h>
#include <caddox/LineShape.h>
#include <quenby/SymbolLibIO.h>

IMPLEMENT_DYNAMIC(CGeoViewPreview, CStatic)
IMPLEMENT_DYNAMIC(CGeoViewSymbolPreview, CStatic)

BEGIN_MESSAGE_MAP(CGeoViewPreview, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CGeoViewSymbolPreview, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CGeoViewPreview::SetData(GEOVIEW gv, int nKind) {
    m_GeoView = gv;
    m_nKind = nKind;
    // Before the control has a window, SetData only stores the data, and the first paint after
    // creation shows it.
    if (m_hWnd) Invalidate(TRUE);
}

void CGeoViewPreview::OnPaint() {
    CPaintDC dc(this);
    SetWindowText("");
    CRect rc;
    GetClientRect(&rc);
    // The control's window class erases nothing: what the last style drew would stay under this one.
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_WINDOW));
    const int w = rc.Width(), h = rc.Height();
    const GEOVIEW& gv = m_GeoView;
    // The pen is built before the switch for kinds 2 and 3; the cast cuts the width, so 2.7
    // becomes 2 pixels.
    CPen pen(GetLineShape(gv.m_nLineShape), static_cast<int>(gv.m_fLineWidth), gv.m_crLineColor);

    switch (m_nKind) {
    case 1: {
        // The point's marker as the map draws it where the point has no symbol, and as the point style
        // page shows it: one style, one picture.
        const int saved = dc.SaveDC();
        // The clip is pushed with SaveDC and dropped by RestoreDC, so a marker larger than the
        // control is cut at its edge without the DC staying clipped.
        dc.IntersectClipRect(&rc);
        DrawPoint(&dc, rc.CenterPoint(), 0.0, gv.m_nPointShape, gv.m_crPointColor, gv.m_nPointSize, 0, nullptr, 0);
        dc.RestoreDC(saved);
        break;
    }
    case 2: {
        CPen* pOldPen = dc.SelectObject(&pen);
        // Each coordinate is divided before it is multiplied: with w = 140 and h = 70 the points
        // are (20,60), (60,20), (100,50), (120,10); with w = 100, 100/7*6 gives 84, not 85.
        const POINT pts[4] = {{w / 7, h / 7 * 6}, {w / 7 * 3, h / 7 * 2}, {w / 7 * 5, h / 7 * 5}, {w / 7 * 6, h / 7}};
        dc.Polyline(pts, 4);
        dc.SelectObject(pOldPen);
        break;
    }
    case 3: {
        // With w = 100 and h = 60, d = 10 and c = 6, and the polygon runs (10,54) (10,36) (30,18)
        // (50,24) (70,12) (90,36) (90,54).
        const int d = w / 10, c = h / 10;
        const POINT pts[7] = {{d, 9 * c}, {d, 6 * c}, {3 * d, 3 * c}, {5 * d, 4 * c},
                              {7 * d, 2 * c}, {9 * d, 6 * c}, {9 * d, 9 * c}};
        const int hatch = GetFillShape(gv.m_nFillShape);
        CBrush brush;
        // GetFillShape gives -1 for a fill without hatching; any other value is passed as the
        // hatch style.
        if (hatch == -1) brush.CreateSolidBrush(gv.m_crFillColor);
        else brush.CreateHatchBrush(hatch, gv.m_crFillColor);
        CPen* pOldPen = dc.SelectObject(&pen);
        CBrush* pOldBrush = dc.SelectObject(&brush);
        if (gv.m_bTransparent) {
            // R2_MASKPEN ANDs the pen and brush colour into what is already there, and the
            // transparent background leaves the gaps of a hatch untouched.
            dc.SetROP2(R2_MASKPEN);
            dc.SetBkMode(TRANSPARENT);
        }
        dc.Polygon(pts, 7);
        dc.SelectObject(pOldBrush);
        dc.SelectObject(pOldPen);
        break;
    }
    case 4: {
        GEOANNO anno;
        anno.m_strText = "中文字样";
        anno.m_nCharWidth = 100;
        anno.m_nCharHeight = 100;
        anno.m_nAlignType = 4;
        anno.m_nPositionType = 0;
        anno.m_fItalicAngle = 150.0f;
        anno.SetShowFrame(0);
        anno.SetFillFrame(0);
        // The sample is laid out in the client rectangle shrunk by 8 and centred there, and the
        // clip cuts whatever extends past that rectangle.
        CRect rcBounds = rc;
        rcBounds.DeflateRect(8, 8);
        anno.m_rcBounds = rcBounds;
        anno.m_ptPosition = rcBounds.CenterPoint();
        GEOVIEW view = gv;
        tagGEORECT margins;
        tagGEOFORMAT format;
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(&rcBounds);
        DrawTips(&dc, rcBounds, anno, view, margins, format, 1, 1);
        dc.RestoreDC(saved);
        break;
    }
    default:
        SetWindowText("");
        break;
    }
}

void CGeoViewSymbolPreview::SetData(GEOVIEW gv, int nKind, CSymbolLibIO* pLib) {
    m_GeoView = gv;
    m_nKind = nKind;
    m_pSymbolLib = pLib;
    if (m_hWnd) Invalidate(TRUE);
}

void CGeoViewSymbolPreview::OnPaint() {
    CPaintDC dc(this);
    SetWindowText("");
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
    // The range check comes before the cast to SYMBOLTYPE; without a library or for any other
    // kind, only the cleared background remains.
    if (!m_pSymbolLib || m_nKind < SYMBOL_POINT || m_nKind > SYMBOL_FILL) return;
    const LONG symbol = m_GeoView.GetSymbol(static_cast<SYMBOLTYPE>(m_nKind));
    // A symbol number that the library does not hold as the given kind draws nothing.
    const BOOL ofKind = m_nKind == SYMBOL_POINT  ? m_pSymbolLib->IsKindOfPointSymbol(symbol)
                        : m_nKind == SYMBOL_LINE ? m_pSymbolLib->IsKindOfLineSymbol(symbol)
                                                 : m_pSymbolLib->IsKindOfFillSymbol(symbol);
    if (!ofKind) return;
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(5, 5);
    m_pSymbolLib->DrawSymbolLegend(dc.m_hDC, symbol, &rc, nullptr, 1, nullptr, 13, nullptr, 0);
}

/*
 * Draws, outputs, edits and hit-tests a topological polygon whose rings are read through a Rings
 * view: a ring count, a total point count, per-ring sizes and one flat point array. Style lookups
 * and every symbol-attribute accessor go to the label point when GetLabelPoint finds one, and to
 * the base vector object otherwise. Symbolized drawing and output prepare the label point's
 * attributes, hand a copy to the symbol library, and then put the prepared mask back. When no fill
 * symbol is chosen or the library call fails, drawing falls back to a plain GDI fill. Moving a
 * handle moves the shared vertex in the neighbouring polygon caches or in every arc of the layer
 * that touches it, then recomputes the affected bounds.
 */
#include "vector/GeoPolygon.h"

#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/ShapePainter.h"
#include "vector/SaturatingMath.h"

#include <caddox/FillShape.h>
#include <ostrel/Contact.h>
#include <ostrel/Measure.h>
#include <ostrel/Units.h>
#include <pellion/GeoCoordinateTransformer.h>
#include <quenby/SymbolLibIO.h>

#include <climits>
#include <cmath>
#include <vector>

using geomath::TruncLong;

namespace {

// Copies the int ring sizes into the LONG counts that DrawSymbol and OutputSymbol take; a count of
// 0 gives an empty vector.
std::vector<LONG> PartCounts(const int* sizes, int count) { return std::vector<LONG>(sizes, sizes + count); }

// Room for the device ring sizes of one plain painting, kept from one polygon to the next: a layer fills
// its polygons by the million, and the library draws from one thread at a time.
int* DeviceRingSizes(int count) {
    static std::vector<int> sizes;
    // The buffer only grows: a 3-ring polygon drawn after a 10-ring one reuses the first 3 of 10
    // slots. A resize may move the data, so a pointer from an earlier call must not be kept past
    // the next call.
    if (sizes.size() < static_cast<size_t>(count)) sizes.resize(static_cast<size_t>(count));
    return sizes.data();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Style

int CGeoPolygon::OnGetGeoViewBegin(GEOVIEW& view, tagDisplayState ds) {
    // With no label point ID, every display attribute gets the default polygon style from the
    // settings.
    if (m_dwLabelPointID == 0) {
        view.m_nFillShape = GetDefaultPolygonFillShape();
        view.m_crFillColor = GetDefaultPolygonFillColor();
        view.m_nLineShape = GetDefaultPolygonBorderLineShape();
        view.m_crLineColor = GetDefaultPolygonBorderLineColor();
        view.m_bTransparent = IsDefaultPolygonTransparent();
        return 0;
    }
    CGeoLabelPoint* pLabel = GetLabelPoint();
    // An ID whose label point cannot be found gives -1, leaving the view as the caller passed it.
    if (!pLabel) return -1;
    CGeoVectorLayer* pLayer = GetVectorLayer();
    // 0 takes the layer's view, 1 the label point's class view, 2 its own view, and 3 the cached
    // rule-based view. 4 refuses with -1, and any other value returns 0 with the view untouched.
    switch (ds.m_nDisplayAttr) {
        case 0:
            if (!pLayer) return -1;
            view = pLayer->GetGeoView();
            return 0;
        case 1:
            view = pLabel->GetGClassGeoView();
            return 0;
        case 2:
            pLabel->GetGeoView(view, DISPLAYATTR_SELF);  // GetSelfGeoView's style, without its copy
            return 0;
        case 3:
            // The rule-based view is computed again only when this polygon's cache is
            // uninitialized or due for refresh, or when the label point's cache is uninitialized.
            // InitilizeAD(1) then lets later calls reuse ADGeoView() as it stands.
            if (!IsADInitilized() || IsADRefresh() || !pLabel->IsADInitilized()) {
                // Where no rule applies the label point's own style stands, as for any object.
                if (!pLayer || !pLayer->GetGeoViewAD(pLabel, ADGeoView())) ADGeoView() = pLabel->GetSelfGeoView();
                InitilizeAD(1);
            }
            view = ADGeoView();
            return 0;
        case 4:
            return -1;
        default:
            return 0;
    }
}

void CGeoPolygon::OnPrepareGeoView(GEOVIEW& view, SHOWSTATE state) { ApplyAreaShowState(view, state, 0.0f, 5.0f); }

int CGeoPolygon::GetObjectSymbolID(GEOVIEW view) const { return view.GetSymbol(SYMBOL_FILL); }

// Like the symbol-attribute accessors below, this answers for the label point when one exists, so
// a polygon and its label point read and write one set of attributes.
UINT CGeoPolygon::GetObjectClassID() const {
    if (CGeoLabelPoint* pLabel = GetLabelPoint()) return pLabel->GetObjectClassID();
    return CGeoVectorObject::GetObjectClassID();
}

WORD CGeoPolygon::PrepareSymbolAttribute(CSymbolLibIO* pLib, int nSymbol, int keepColours, DWORD crColour) {
    if (CGeoLabelPoint* pLabel = GetLabelPoint()) return pLabel->PrepareSymbolAttribute(pLib, nSymbol, keepColours, crColour);
    return CGeoVectorObject::PrepareSymbolAttribute(pLib, nSymbol, keepColours, crColour);
}

CSymbolAttrib CGeoPolygon::GetSymbolAttribute(CSymbolLibIO* pLib, int nSymbol) const {
    if (CGeoLabelPoint* pLabel = GetLabelPoint()) return pLabel->GetSymbolAttribute(pLib, nSymbol);
    return CGeoVectorObject::GetSymbolAttribute(pLib, nSymbol);
}

CSymbolAttrib CGeoPolygon::GetSymbolAttribute(CSymbolLibIO* pLib) const {
    if (CGeoLabelPoint* pLabel = GetLabelPoint()) return pLabel->GetSymbolAttribute(pLib);
    return CGeoVectorObject::GetSymbolAttribute(pLib);
}

void CGeoPolygon::SetSymbolAttribute(DWORD dwItemID, CString strName, tagVM_SYM_VARIANT value) {
    if (CGeoLabelPoint* pLabel = GetLabelPoint())
        pLabel->SetSymbolAttribute(dwItemID, strName, value);
    else
        CGeoVectorObject::SetSymbolAttribute(dwItemID, strName, value);
}

void CGeoPolygon::SetSymbolAttribute(int nItem, tagVM_SYM_VARIANT value) {
    if (CGeoLabelPoint* pLabel = GetLabelPoint())
        pLabel->SetSymbolAttribute(nItem, value);
    else
        CGeoVectorObject::SetSymbolAttribute(nItem, value);
}

void CGeoPolygon::SetSymbolAttribute(CSymbolAttrib attrib) {
    if (CGeoLabelPoint* pLabel = GetLabelPoint())
        pLabel->SetSymbolAttribute(attrib);
    else
        CGeoVectorObject::SetSymbolAttribute(attrib);
}

void CGeoPolygon::SetSymbolAttributeMark(int nKind, int bOn) {
    if (CGeoLabelPoint* pLabel = GetLabelPoint())
        pLabel->SetSymbolAttributeMark(nKind, bOn);
    else
        CGeoVectorObject::SetSymbolAttributeMark(nKind, bOn);
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void CGeoPolygon::OnDrawWithSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                          const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8, void* pSymbolLib,
                                          int keepColours) {
    // Symbol 0, or no DC, goes to the plain painter, which itself returns at once on a null DC.
    const int symbol = ChooseSymbol(pSymbolLib, view, SYMBOL_FILL);
    if (symbol == 0 || !pDC) {
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
        return;
    }
    CSymbolLibIO* pLib = static_cast<CSymbolLibIO*>(pSymbolLib);
    LONG result = -1;
    {
        // The braces end the ring view and the scratch points before any fallback call builds its
        // own.
        Rings rings(*this);
        // An empty polygon draws nothing, and no plain fallback is tried.
        if (rings.count == 0) return;
        CScratchPoints device(rings.total);
        if (!device.Get()) return;
        // All rings are converted in one call; they stay contiguous, so the counts address them in
        // the device array.
        RPtoLP(scale, origin, offset, rings.points, device.Get(), rings.total);
        CCoordsConverter converter(static_cast<int>(scale), static_cast<int>(scale2), 1);
        // The attributes are the label point's: prepared there, drawn from a copy, and its mask put back.
        const WORD mask = PrepareSymbolAttribute(pLib, symbol, keepColours, view.m_crFillColor);
        // The null library pointer is cast to pick the one-argument overload, which reads back the
        // attributes just prepared.
        CSymbolAttrib attrib = GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr));
        const std::vector<LONG> counts = PartCounts(rings.sizes, rings.count);
        result = pLib->DrawSymbol(pDC->m_hDC, symbol, device.Get(), counts.data(), rings.count, pClip, 0, 0, &converter,
                                  GetSymbolDrawMode(xorMode), nullptr, &attrib);
        // The attributes are read back after drawing and given the mask returned before drawing,
        // so the preparation is undone.
        CSymbolAttrib own = GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr));
        own.SetAttribMask(mask);
        SetSymbolAttribute(own);
    }
    // Any library result other than QUENBY_OK, the initial -1 included, redraws the polygon
    // plainly.
    if (result != QUENBY_OK)
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
}

void CGeoPolygon::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                             const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8,
                                             int scaleWidths) {
    (void)scale2;
    (void)pClip;
    (void)nWord8;
    (void)scaleWidths;
    if (!pDC) return;
    // A polygon without its cache (a layer just built) draws from its arcs without making one.
    Rings rings(*this, true);
    if (rings.count == 0) return;
    CScratchPoints device(rings.total);
    if (!device.Get()) return;
    // Ring by ring, a run of points inside one device pixel gives one device point.
    int* sizes = DeviceRingSizes(rings.count);
    const POINT* src = rings.points;
    int total = 0;
    for (int i = 0; i < rings.count; ++i) {
        // Each ring is written right after the previous ring's distinct points. For example, rings
        // of 5 and 4 points where the first collapses to 3 device points give sizes {3,4}, and the
        // second ring starts at device offset 3.
        sizes[i] = RPtoLPDistinct(scale, origin, offset, src, device.Get() + total, rings.sizes[i]);
        src += rings.sizes[i];
        total += sizes[i];
    }
    CShapePainter painter(pDC);
    // The null pen leaves the fill without any border; borders belong to the arcs.
    painter.SelectStockObject(NULL_PEN);
    painter.SelectFillBrush(GetFillShape(view.m_nFillShape), view.m_crFillColor);
    // In XOR mode NOTXORPEN is used, and a second XOR drawing restores the pixels. A transparent
    // fill outside XOR mode uses MASKPEN so that existing pixels show through, and TRANSPARENT
    // leaves hatch gaps unpainted.
    painter.SetROP2(xorMode ? R2_NOTXORPEN : R2_COPYPEN);
    if (view.m_bTransparent) {
        if (!xorMode) painter.SetROP2(R2_MASKPEN);
        painter.SetBkMode(TRANSPARENT);
    } else {
        painter.SetBkMode(OPAQUE);
    }
    // One ring is a plain Polygon. Several rings go to PolyPolygon so that inner rings are filled
    // according to the DC's fill mode.
    if (rings.count == 1)
        pDC->Polygon(device.Get(), sizes[0]);
    else
        pDC->PolyPolygon(device.Get(), sizes, rings.count);
    // Restores the pen, brush and modes selected above.
    painter.Restore();
}

int CGeoPolygon::OnSymbolizeOutput(CSymbolLibIO* pLib, CSymbolOutputer* pOutputer, CCoordsConverter* pConverter,
                                   GEOVIEW* pView) {
    // Gives 0 on any null argument, on a missing fill symbol, on an empty polygon or on a failed
    // allocation; 1 only on QUENBY_OK.
    if (!pLib || !pOutputer || !pConverter || !pView) return 0;
    const int symbol = pView->GetSymbol(SYMBOL_FILL);
    if (symbol == 0) return 0;
    Rings rings(*this);
    if (rings.count == 0) return 0;
    CScratchPoints mm(rings.total);
    if (!mm.Get()) return 0;
    ::ChangeUnit(GetUnit(), 3, rings.points, mm.Get(), rings.total, 1.0);
    // Output always keeps the symbol's colours (1) and passes colour 0. The mask is restored
    // afterwards, as in drawing.
    const WORD mask = PrepareSymbolAttribute(pLib, symbol, 1, 0);
    CSymbolAttrib attrib = GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr));
    const std::vector<LONG> counts = PartCounts(rings.sizes, rings.count);
    const LONG result =
        pLib->OutputSymbol(pOutputer, symbol, mm.Get(), counts.data(), rings.count, 0, nullptr, pConverter, &attrib);
    CSymbolAttrib own = GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr));
    own.SetAttribMask(mask);
    SetSymbolAttribute(own);
    return result == QUENBY_OK ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------
// Handles and editing

int CGeoPolygon::GetHandleCount() const {
    // Handles are all ring points in ring order, counted across rings.
    Rings rings(*this);
    return rings.total;
}

CPoint CGeoPolygon::GetHandle(int nHandle) const {
    Rings rings(*this);
    // Handles are numbered from 1; a number out of range gives (0,0).
    if (nHandle < 1 || nHandle > rings.total) return CPoint(0, 0);
    return rings.points[nHandle - 1];
}

int CGeoPolygon::CanMoveHandle(int nHandle) const {
    (void)nHandle;
    return CanBeEdited();
}

// Vertices can be moved but never deleted or added; the two functions below do nothing.
int CGeoPolygon::CanDeleteHandle(int nHandle) const {
    (void)nHandle;
    return 0;
}

int CGeoPolygon::CanAddHandle(int nHandle) const {
    (void)nHandle;
    return 0;
}

void CGeoPolygon::DeleteHandle(int nHandle) { (void)nHandle; }

void CGeoPolygon::AddHandle(int nHandle) { (void)nHandle; }

void CGeoPolygon::MoveHandleTo(int nHandle, CPoint point) {
    if (!CanBeEdited()) return;
    CGeoVectorLayer* pLayer = GetVectorLayer();
    // The range check reads the rings, building the cache if needed.
    if (!pLayer || nHandle < 1 || nHandle > GetHandleCount()) return;
    const CPoint h = GetHandle(nHandle);
    CGeoPolygonList polygons;
    // With cached points, every neighbouring polygon that has h as a handle gets each of its
    // matching 1-based positions set to the new point. The arc loop below still runs.
    if (GetUseData()) {
        pLayer->GetNeighbourPolygonList(h, polygons);
        for (POSITION p = polygons.GetHeadPosition(); p;) {
            CGeoPolygon* pPolygon = polygons.GetNext(p);
            CGeoKeyString at;
            if (!pPolygon->IsHandle(h, at)) continue;
            for (int i = 0; i < at.GetSize(); ++i) pPolygon->CachedPoints()[at[i] - 1] = point;
        }
    } else {
        int i = 0;
        int pos = 0;
        for (; i < m_nBorder; ++i)
            if (m_pEntries[i].arc && (pos = GetHandlePosOnLine(m_pEntries[i].arc, h)) != 0) break;
        // A handle on none of the border arcs moves nothing.
        if (i == m_nBorder) return;
        CGeoPLine* pArc = m_pEntries[i].arc;
        if (pos >= 1) {
            // An inner vertex belongs to this arc alone: the arc and the two polygons beside it.
            CGeoPolygon* pNeighbour = GetNeighbourPolygon(pArc);
            pArc->MovePointTo(pos, point);
            if (pNeighbour) pNeighbour->RecalcBounds();
            RecalcBounds();
            return;
        }
        // An arc end is shared by all arcs meeting there; those polygons are collected so their
        // bounds can be recomputed.
        pLayer->GetPolygonListShareSamePoint(h, polygons);
    }
    for (POSITION p = pLayer->m_ObjList.GetHeadPosition(); p;) {
        CObject* pObject = pLayer->m_ObjList.GetNext(p);
        if (!pObject->IsKindOf(RUNTIME_CLASS(CGeoPLine))) continue;
        CGeoPLine* pLine = static_cast<CGeoPLine*>(pObject);
        const int pos = GetHandlePosOnLine(pLine, h);
        // A position of -1 moves both ends of an arc that starts and ends at h, -2 moves its first
        // point only, and -3 its last.
        const int last = pLine->GetPoints() - 1;
        if (pos >= 1) {
            pLine->MovePointTo(pos, point);
        } else if (pos == -1) {
            pLine->MovePointTo(0, point);
            pLine->MovePointTo(last, point);
        } else if (pos == -2) {
            pLine->MovePointTo(0, point);
        } else if (pos == -3) {
            pLine->MovePointTo(last, point);
        }
    }
    // Only the collected polygons get new bounds; this polygon is among them only if the layer's
    // query returned it.
    for (POSITION p = polygons.GetHeadPosition(); p;) polygons.GetNext(p)->RecalcBounds();
}

void CGeoPolygon::Move(CSize d) {
    // Only a polygon with cached points moves here; an arc-based one and a zero offset are left
    // alone.
    if (!CanMove() || (d.cx == 0 && d.cy == 0) || !GetUseData()) return;
    Rings rings(*this);  // the cache, computed first when missing
    for (int i = 0; i < rings.total; ++i) {
        rings.points[i].x += d.cx;
        rings.points[i].y += d.cy;
    }
    // The bounds shift by the same offset and need no recomputing.
    m_rcBounds.OffsetRect(d);
}

void CGeoPolygon::Transform(CGeoCoordinateTransformer& transformer, double x0, double y0) {
    if (!GetUseData()) return;
    Rings rings(*this);  // the cache, computed first when missing
    if (rings.total == 0) return;
    const int unit = GetUnit();
    const CBaseCoordinateTransformer* pBase = transformer.IsKindOf(RUNTIME_CLASS(CBaseCoordinateTransformer))
                                                  ? static_cast<const CBaseCoordinateTransformer*>(&transformer)
                                                  : nullptr;
    for (int i = 0; i < rings.total; ++i) {
        POINT& p = rings.points[i];
        // Each cached point goes from the object's unit to unit code 6, plus (x0,y0), through the
        // transformer. A base transformer's second offset is then subtracted, and the result is
        // converted back and truncated by TruncLong.
        const double xm = ::ChangeUnit(unit, 6, static_cast<double>(p.x), 1.0) + x0;
        const double ym = ::ChangeUnit(unit, 6, static_cast<double>(p.y), 1.0) + y0;
        double xo = xm, yo = ym;
        transformer.Transform(xm, ym, xo, yo);
        if (pBase) {
            xo -= pBase->GetSecondOffsetX();
            yo -= pBase->GetSecondOffsetY();
        }
        p.x = TruncLong(::ChangeUnit(6, unit, xo, 1.0));
        p.y = TruncLong(::ChangeUnit(6, unit, yo, 1.0));
    }
    // Bounds are rebuilt from the moved points, since a transform need not keep them a rectangle
    // apart.
    m_rcBounds = ::RecalcBounds(rings.points, rings.total);
}

namespace {

// Whether the rectangle lies wholly inside the ring of n points: no edge of the ring meets it (touching
// counts as meeting) and a corner of it lies inside the ring.
bool RectInsideRing(const POINT* pts, int n, const RECT& r) {
    // Fewer than 3 points enclose nothing.
    if (n < 3) return false;
    for (int i = 0; i < n; ++i)
        if (LineXRect(pts[i], pts[(i + 1) % n], r)) return false;
    // With no edge meeting it, the rectangle lies wholly inside or wholly outside, so one corner
    // decides.
    return PtInPolygon(POINT{r.left, r.top}, pts, n) != 0;
}

}  // namespace

int CGeoPolygon::Intersects(const CRect& rect, SELOBJMODE mode) const {
    // Inside-selection is the base class's rule; the cases below only decide whether the rectangle
    // meets the polygon.
    if (mode == SELOBJ_INSIDE) return CGeoObject::Intersects(rect, mode);
    if (!EnvelopmentIntersects(rect)) return 0;
    CRect r = rect;
    r.NormalizeRect();
    const CRect b = GetBounds();
    // Point-sized bounds are hit only when the rectangle contains that point; bounds flat on one
    // axis are tested as their diagonal segment.
    if (b.left == b.right && b.top == b.bottom) return r.PtInRect(b.TopLeft());
    if (b.IsRectEmpty()) return LineXRect(b.TopLeft(), b.BottomRight(), r);
    // Bounds lying within the rectangle's span on either axis are counted as a hit without reading
    // the rings.
    if ((b.top >= r.top && b.bottom <= r.bottom) || (b.left >= r.left && b.right <= r.right)) return 1;
    CRect c;
    // Ring tests use only the part of the rectangle inside the bounds.
    c.IntersectRect(&r, &b);
    Rings rings(*this);
    if (rings.count == 0) return 0;
    const POINT* p = rings.points;
    // The first ring is treated as the outer ring: missing it means missing the polygon.
    if (!PolygonXRect(p, rings.sizes[0], c)) return 0;
    p += rings.sizes[0];
    // A hole the rectangle merely meets still leaves filled area under the rectangle; only a rectangle
    // lying wholly in one hole covers none.
    for (int i = 1; i < rings.count; ++i) {
        if (RectInsideRing(p, rings.sizes[i], c)) return 0;
        p += rings.sizes[i];
    }
    return 1;
}

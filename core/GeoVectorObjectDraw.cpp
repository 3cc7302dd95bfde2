// Style resolution and drawing of vector objects: which style an object is drawn with, and the entry
// points that hand that style to the shape's painting hooks.
#include "core/GeoVectorObject.h"

#include "core/DisplayState.h"
#include "core/GeoGClass.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"

#include <afx/afx.h>

#include <climits>

namespace {

// While it is non-zero every request for the attribute-display style recomputes the cached one.
int g_nADRefresh = 0;

// Yields the object's layer only when it is a vector layer, and null when the object has no layer
// or sits on a layer of another kind, so every caller tests the result before use.
CGeoVectorLayer* VectorLayerOf(const CGeoVectorObject* pObject)
{
    CGeoLayer* pLayer = pObject->GetLayer();
    return pLayer && pLayer->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer)) ? static_cast<CGeoVectorLayer*>(pLayer)
                                                                       : nullptr;
}

// The point shapes are built on this library, so their class is found by name.
bool IsKindOfClassNamed(const CObject* pObject, LPCSTR lpszClassName)
{
    // FromName gives null when no class of that name is registered, and the test then answers
    // false.
    const CRuntimeClass* pClass = CRuntimeClass::FromName(lpszClassName);
    return pClass != nullptr && pObject->IsKindOf(pClass);
}

// The hollow square of a dangle or false-node mark.
void DrawMarkSquare(CDC* pDC, POINT p, int r, COLORREF colour)
{
    if (pDC == nullptr) return;
    CPen pen(PS_SOLID, 1, colour);
    CPen* pOldPen = pDC->SelectObject(&pen);
    // The null stock brush leaves the square's inside unfilled. The old pen and brush are put back
    // so the caller's DC keeps its state.
    CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(p.x - r, p.y - r, p.x + r, p.y + r);
    if (pOldBrush) pDC->SelectObject(pOldBrush);
    if (pOldPen) pDC->SelectObject(pOldPen);
}

}  // namespace

// One flag is shared by every vector object, not kept per object.
int CGeoVectorObject::IsADRefresh() { return g_nADRefresh; }
void CGeoVectorObject::SetADRefresh(int bRefresh) { g_nADRefresh = bRefresh; }

GEOVIEW CGeoVectorObject::GetSelfGeoView() const
{
    return GetDisplayAttribute() == DISPLAYATTR_GCLASS ? GetGClassGeoView() : m_GeoView;
}

void CGeoVectorObject::GetGeoView(GEOVIEW& view, DISPLAYATTR attr)
{
    switch (attr) {
    case DISPLAYATTR_LAYER:
        if (CGeoVectorLayer* pLayer = VectorLayerOf(this)) view = pLayer->GetGeoView();
        break;
    case DISPLAYATTR_GCLASS: view = GetGClassGeoView(); break;
    case DISPLAYATTR_SELF:
        // The own view is taken without the copy GetSelfGeoView returns: this runs for every shape drawn.
        if (GetDisplayAttribute() == DISPLAYATTR_GCLASS)
            view = GetGClassGeoView();
        else
            view = m_GeoView.Get();
        break;
    case DISPLAYATTR_ATTRIBUTE:
        // The attribute-display style is cached per object. It is worked out on first use or while
        // the refresh flag is set, and falls back to the object's own effective style when the
        // layer finds none for it.
        if (!IsADInitilized() || g_nADRefresh) {
            GEOVIEW found;
            CGeoVectorLayer* pLayer = VectorLayerOf(this);
            if (pLayer && pLayer->GetGeoViewAD(this, found))
                ADGeoView() = found;
            else
                ADGeoView() = GetSelfGeoView();
            // Marks the cache as filled, so later calls read ADGeoView() without asking the layer
            // again.
            InitilizeAD(1);
        }
        view = ADGeoView();
        break;
    default: break;
    }
}

int CGeoVectorObject::GetGeoView(GEOVIEW& view, tagDisplayState ds)
{
    // The cases are tried in a fixed order: mark first, then elevation chart, then the subclass
    // hook, and last the plain lookup.
    const DISPLAYATTR attr = static_cast<DISPLAYATTR>(ds.m_nDisplayAttr);

    // A marked object takes the colours of its mark style over its own.
    if (ds.m_bShowMark && GetMark() != 0) {
        GetGeoView(view, attr);
        // Only the three colours and the transparency come from the mark. Widths and symbols stay
        // those of the resolved view.
        const GEOVIEW mark = GetMarkGeoView(GetMark());
        view.m_crPointColor = mark.m_crPointColor;
        view.m_crLineColor = mark.m_crLineColor;
        view.m_crFillColor = mark.m_crFillColor;
        view.m_bTransparent = mark.m_bTransparent;
        if (ds.m_bSymbolized) OnPrepareSymbol(view, ds);
        return 1;
    }

    // An elevation point is a point shape whose class has a valid elevation. When only contours
    // are charted, a non-contour object that is not an elevation point skips this branch and falls
    // through to the normal path.
    if (ds.m_bElevationChart) {
        GetGeoView(view, attr);
        bool elevationPoint = false;
        if (IsElevPointShowElevChart() && IsKindOfClassNamed(this, "CGeoPoint")) {
            CGeoGClass gc;
            elevationPoint = GetGClass(gc) && gc.IsElevationValid();
        }
        if (!IsOnlyContourShowElevChart() || IsContourCode(GetObjectClassID())) {
            SetGeoViewByElevation(this, &view, elevationPoint ? 0 : 3);
            if (ds.m_bSymbolized) OnPrepareSymbol(view, ds);
            return 1;
        }
        if (elevationPoint) {
            SetGeoViewByElevation(this, &view, 0);
            if (ds.m_bSymbolized) OnPrepareSymbol(view, ds);
            return 1;
        }
    }

    // The base hook returns -1, so the plain lookup runs. A subclass that returns 0 has filled the
    // view itself.
    if (OnGetGeoViewBegin(view, ds) == 0) return 1;
    GetGeoView(view, attr);
    return 1;
}

int CGeoVectorObject::OnGetGeoViewBegin(GEOVIEW& /*view*/, tagDisplayState /*ds*/) { return -1; }

void CGeoVectorObject::OnPrepareSymbol(GEOVIEW& view, tagDisplayState ds)
{
    // Seeded with the object's own style, so a display mode that leaves the view unchanged (a
    // layer lookup with no vector layer) still yields the own symbols.
    GEOVIEW resolved = m_GeoView;
    GetGeoView(resolved, static_cast<DISPLAYATTR>(ds.m_nDisplayAttr));
    // Only the point, line and fill symbols are copied into view, so the colours set for a mark or
    // an elevation chart survive.
    for (SYMBOLTYPE kind : {SYMBOL_POINT, SYMBOL_LINE, SYMBOL_FILL}) view.SetSymbol(kind, resolved.GetSymbol(kind));
}

void CGeoVectorObject::Draw(CDC* pDC, RECT* pClip, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                            tagDisplayState ds, int xorMode)
{
    if (pDC == nullptr) return;
    if (ds.m_nShowMode == VISIBLE_NONE) return;
    if (ds.m_nShowMode == VISIBLE_BYSCALE) {
        // Printers work at ten times the screen's resolution, so a class's scale range is taken there
        // at ten times the scale.
        UINT effective = scale;
        // With scale 5000 a printer tests visibility at 50000. Any scale above UINT_MAX / 10
        // saturates to UINT_MAX instead of wrapping.
        if (pDC->IsPrinting()) effective = scale > UINT_MAX / 10 ? UINT_MAX : scale * 10;
        // Objects with class ID 0 are drawn at every scale.
        if (GetObjectClassID() != 0 && !IsVisible(effective)) return;
    }

    // Starting from the own style means a display mode that writes nothing leaves the own style to
    // draw with.
    GEOVIEW view = m_GeoView;
    GetGeoView(view, ds);
    // A mark's colours must win over the symbol's own.
    const int keepColours = (ds.m_bShowMark && GetMark() != 0) ? 0 : ds.m_bKeepSymbolColor;
    if (ds.m_bSymbolized)
        OnDrawWithSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, ds.m_nWord8,
                                ds.m_pSymbolLibIO, keepColours);
    else
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, ds.m_nWord8,
                                   ds.m_bScaleWidth);
}

void CGeoVectorObject::Hide(CDC* pDC, RECT* pClip, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                            tagDisplayState ds)
{
    if (pDC == nullptr) return;
    GEOVIEW view;
    GetGeoView(view, ds);
    // Unlike the first Draw, Hide and Blink also skip objects whose drawn extent misses the clip
    // area. The resolved view is passed so that extent can depend on the style.
    if (!NeedDraw(pClip, scale, origin, offset, static_cast<VISIBLESTATE>(ds.m_nShowMode), &view)) return;
    if (ds.m_bSymbolized)
        OnHideWithSymbolization(pDC, scale, scale2, origin, view, pClip);
    else
        OnHideWithoutSymbolization(pDC, scale, scale2, origin, view, pClip);
}

void CGeoVectorObject::Blink(CDC* pDC, RECT* pClip, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                             tagDisplayState ds)
{
    if (pDC == nullptr) return;
    GEOVIEW view;
    GetGeoView(view, ds);
    if (!NeedDraw(pClip, scale, origin, offset, static_cast<VISIBLESTATE>(ds.m_nShowMode), &view)) return;
    if (ds.m_bSymbolized)
        OnBlinkWithSymbolization(pDC, scale, scale2, origin, view, pClip);
    else
        OnBlinkWithoutSymbolization(pDC, scale, scale2, origin, view, pClip);
}

void CGeoVectorObject::Draw(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW* pView,
                            int bSymbolized, int xorMode, int nWord8, int scaleWidths, void* pSymbolLib,
                            int keepColours)
{
    if (pDC == nullptr) return;
    // This overload draws with the given view, or with the own style when pView is null. It passes
    // no clip rectangle and makes no visibility check.
    const GEOVIEW view = pView ? *pView : m_GeoView;
    if (bSymbolized)
        OnDrawWithSymbolization(pDC, scale, scale2, origin, offset, view, nullptr, xorMode, nWord8, pSymbolLib,
                                keepColours);
    else
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, nullptr, xorMode, nWord8,
                                   scaleWidths);
}

int CGeoVectorObject::NeedDraw(RECT* pClip, UINT scale, CPoint origin, CPoint offset, VISIBLESTATE state,
                               const GEOVIEW* pView) const
{
    if (state == VISIBLE_NONE) return 0;
    // Class-less objects pass the scale test, as in Draw. The extent test is then made with a
    // margin of 0.
    if (state == VISIBLE_BYSCALE && GetObjectClassID() != 0 && !IsVisible(scale)) return 0;
    return IntersectsDrawField(pClip, scale, origin, offset, 0, pView);
}

// Radius and colour are read from the settings on each call.
void DrawDangle(CDC* pDC, POINT p) { DrawMarkSquare(pDC, p, GetDangleRadius(), GetDangleColor()); }
void DrawFalseNode(CDC* pDC, POINT p) { DrawMarkSquare(pDC, p, GetFalseNodeRadius(), GetFalseNodeColor()); }

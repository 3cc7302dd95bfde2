/*
 * Helpers for painting vector shapes: a device pen width, the symbol to draw with, the library's
 * draw mode and the marks at a line's ends. CShapePainter selects pens, brushes and drawing modes
 * into a DC and records what each change replaced. Its Restore, which the destructor also runs,
 * first puts the modes back, then the first pen and brush replaced and the DC's own pen and brush
 * colours, and only then deletes the objects it made. CSymbolPainting prepares an object's symbol
 * attribute when it is built, draws or outputs through the symbol library with that attribute, and
 * puts the old mask back once.
 */
#include "vector/ShapePainter.h"

#include "core/GeoVectorObject.h"

#include <ostrel/PointBuffer.h>
#include <quenby/SymbolLibIO.h>

#include <climits>
#include <cmath>

// The view's width is scaled by scale2 / scale, with a zero scale taken as 1, and then truncated.
// For example, a width of 2.5 with scale2 100 and scale 50 gives 5.0, so 5. A result of INT_MAX or
// more is saturated to INT_MAX before the cast.
int GetDevicePenWidth(const GEOVIEW& view, UINT scale, UINT scale2, int scaleWidths) {
    if (!scaleWidths) return 0;
    const double w = static_cast<double>(view.m_fLineWidth) * scale2 / (scale ? scale : 1u);
    if (!(w > 0.0)) return 0;  // negative, zero or NaN
    if (w >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(w);
}

int ChooseSymbol(const void* pLib, const GEOVIEW& view, SYMBOLTYPE kind) {
    return pLib ? view.GetSymbol(kind) : 0;
}

int GetSymbolDrawMode(int xorMode) { return xorMode ? QUENBY_MODE_XOR : QUENBY_MODE_NORMAL; }

void DrawLineEndMarks(CDC* pDC, const POINT* pts, int n, int nDangleBits) {
    if (!pDC || !pts || n < 1) return;
    if (nDangleBits & DANGLE_FIRST) DrawDangle(pDC, pts[0]);
    // The last point is marked only when n > 1, so a single point does not get the same mark
    // twice.
    if ((nDangleBits & DANGLE_LAST) && n > 1) DrawDangle(pDC, pts[n - 1]);
    if (nDangleBits & FALSENODE_FIRST) DrawFalseNode(pDC, pts[0]);
    if ((nDangleBits & FALSENODE_LAST) && n > 1) DrawFalseNode(pDC, pts[n - 1]);
}

// ---- scratch points ----

CScratchPoints::CScratchPoints(int n) : m_pPoints(GetFXPointBuffer(n)) {}

// Release frees the buffer only when one was obtained and then clears the pointer, so a Release
// before destruction leaves nothing for the destructor to do.
CScratchPoints::~CScratchPoints() { Release(); }

void CScratchPoints::Release() {
    if (m_pPoints) FreeFXPointBuffer();
    m_pPoints = nullptr;
}

// ---- plain painting ----

CShapePainter::CShapePainter(CDC* pDC) : m_pDC(pDC && pDC->m_hDC ? pDC : nullptr) {}

CShapePainter::~CShapePainter() { Restore(); }

// Ownership rule: with bOwned the object is deleted on every failure, so the caller never deletes
// it. On success it is kept in m_created and deleted only in Restore.
BOOL CShapePainter::Select(HGDIOBJ hObject, BOOL bOwned) {
    if (!hObject) return FALSE;
    if (!m_pDC) {
        if (bOwned) ::DeleteObject(hObject);
        return FALSE;
    }
    const DWORD type = ::GetObjectType(hObject);
    // An extended pen counts as a pen, so it shares m_hOldPen with plain pens.
    if (type != OBJ_PEN && type != OBJ_EXTPEN && type != OBJ_BRUSH) {
        if (bOwned) ::DeleteObject(hObject);
        return FALSE;
    }
    HGDIOBJ hOld = ::SelectObject(m_pDC->m_hDC, hObject);
    if (!hOld) {
        if (bOwned) ::DeleteObject(hObject);
        return FALSE;
    }
    // Only the first selection of each kind remembers what to put back.
    HGDIOBJ& hKeep = type == OBJ_BRUSH ? m_hOldBrush : m_hOldPen;
    // A later selection returns the earlier selection's object, which may be one of m_created and
    // is deleted in Restore. Putting that object back would leave the DC holding a deleted object.
    if (!hKeep) hKeep = hOld;
    if (bOwned) m_created.push_back(hObject);
    return TRUE;
}

BOOL CShapePainter::SelectLinePen(const GEOVIEW& view, int w, BOOL bGeometric) {
    // A geometric pen in the view's line shape is made only for widths above 1. If ExtCreatePen
    // fails, control falls through to the cosmetic paths below.
    if (bGeometric && w > 1) {
        LOGBRUSH lb{BS_SOLID, view.m_crLineColor, 0};
        HPEN hPen = ::ExtCreatePen(static_cast<DWORD>(view.m_nLineShape) | PS_GEOMETRIC, static_cast<DWORD>(w), &lb,
                                   0, nullptr);
        if (hPen) return Select(hPen, TRUE);
    }
    if (w <= 0 && m_pDC) {
        // The thinnest solid pen is the DC's own pen in the colour, as a solid fill is the DC's brush:
        // a layer's lines would otherwise each make, select and delete a pen of their own.
        const COLORREF crOld = ::SetDCPenColor(m_pDC->m_hDC, view.m_crLineColor);
        if (crOld != CLR_INVALID) {
            // Only the first colour change keeps the DC's original pen colour, so repeated calls
            // still restore that original colour.
            if (!m_bDCPenColor) {
                m_crOldDCPen = crOld;
                m_bDCPenColor = true;
            }
            if (Select(::GetStockObject(DC_PEN), FALSE)) return TRUE;
        }
    }
    // This fallback is a solid pen, with zero or negative widths passed as 0. It is also reached
    // when the DC pen could not be coloured or selected.
    return SelectPen(PS_SOLID, w > 0 ? w : 0, view.m_crLineColor);
}

BOOL CShapePainter::SelectPen(int nStyle, int nWidth, COLORREF crColor) {
    return Select(::CreatePen(nStyle, nWidth, crColor), TRUE);
}

BOOL CShapePainter::SelectFillBrush(int nHatch, COLORREF crColor) {
    if (nHatch < 0 && m_pDC) {
        // A solid fill is the DC's own brush in the colour: a layer's polygons would otherwise each make,
        // select and delete a brush of their own.
        const COLORREF crOld = ::SetDCBrushColor(m_pDC->m_hDC, crColor);
        if (crOld != CLR_INVALID) {
            if (!m_bDCBrushColor) {
                m_crOldDCBrush = crOld;
                m_bDCBrushColor = true;
            }
            if (Select(::GetStockObject(DC_BRUSH), FALSE)) return TRUE;
        }
    }
    // A non-negative nHatch is passed on as the hatch style.
    HBRUSH hBrush = nHatch < 0 ? ::CreateSolidBrush(crColor) : ::CreateHatchBrush(nHatch, crColor);
    return Select(hBrush, TRUE);
}

BOOL CShapePainter::SelectStockObject(int nIndex) { return Select(::GetStockObject(nIndex), FALSE); }

void CShapePainter::SetROP2(int nRop) {
    if (!m_pDC) return;
    const int nOld = ::SetROP2(m_pDC->m_hDC, nRop);
    // A mode set to the value it has needs no undoing: the value to put back is the one the earliest
    // real change of its kind replaced, and changes that changed nothing left that value in place.
    if (nOld && nOld != nRop) m_modes.push_back({0, nOld});
}

void CShapePainter::SetXorMode(int xorMode) {
    if (xorMode) SetROP2(R2_NOTXORPEN);
}

void CShapePainter::SetBkMode(int nMode) {
    if (!m_pDC) return;
    const int nOld = ::SetBkMode(m_pDC->m_hDC, nMode);
    if (nOld && nOld != nMode) m_modes.push_back({1, nOld});
}

void CShapePainter::Restore() {
    if (m_pDC) {
        const HDC hdc = m_pDC->m_hDC;
        // The changes are undone newest first, so the value left in place is the one the earliest
        // change replaced.
        for (size_t i = m_modes.size(); i-- > 0;) {
            if (m_modes[i].nKind == 0)
                ::SetROP2(hdc, m_modes[i].nOld);
            else
                ::SetBkMode(hdc, m_modes[i].nOld);
        }
        // The original pen and brush are selected back before the created objects are deleted
        // below, because a GDI object still selected into a DC cannot be deleted.
        if (m_hOldPen) ::SelectObject(hdc, m_hOldPen);
        if (m_hOldBrush) ::SelectObject(hdc, m_hOldBrush);
        if (m_bDCBrushColor) ::SetDCBrushColor(hdc, m_crOldDCBrush);
        if (m_bDCPenColor) ::SetDCPenColor(hdc, m_crOldDCPen);
    }
    // These flags and lists are cleared even without a DC, so a second Restore, including the
    // destructor's, does nothing twice.
    m_bDCBrushColor = false;
    m_bDCPenColor = false;
    m_modes.clear();
    m_hOldPen = m_hOldBrush = nullptr;
    for (size_t i = 0; i < m_created.size(); ++i) ::DeleteObject(m_created[i]);
    m_created.clear();
}

// ---- symbols ----

CSymbolPainting::CSymbolPainting(CGeoVectorObject& obj, CSymbolLibIO* pLib, int nSymbol, UINT scale, UINT scale2,
                                 int keepColours, COLORREF crColor)
    : m_obj(obj),
      m_pLib(pLib),
      m_nSymbol(nSymbol),
      m_converter(static_cast<int>(scale), static_cast<int>(scale2), 1),
      m_pContext(&m_converter),
      m_wOldMask(obj.PrepareSymbolAttribute(pLib, nSymbol, keepColours, crColor)) {
    // m_pAttrib ends up pointing either into the object's own extras or at this painting's
    // m_cleared record.
    FindAttrib();
}

CSymbolPainting::CSymbolPainting(CGeoVectorObject& obj, CSymbolLibIO* pLib, int nSymbol, void* pConverter)
    : m_obj(obj),
      m_pLib(pLib),
      m_nSymbol(nSymbol),
      m_pContext(pConverter),
      m_wOldMask(obj.PrepareSymbolAttribute(pLib, nSymbol, 1, 0)) {
    FindAttrib();
}

CSymbolPainting::~CSymbolPainting() { RestoreMask(); }

void CSymbolPainting::FindAttrib() {
    // Taken after the preparation, which may have given the object a record of its own.
    CGeoVectorObject::VectorExtras* extras = m_obj.GetVectorExtras();
    m_pAttrib = extras ? &extras->symbolAttrib : &m_cleared;
}

void CSymbolPainting::RestoreMask() {
    // m_bRestored makes RestoreMask run once, whether it is called directly or from the
    // destructor.
    if (m_bRestored) return;
    // A cleared record whose mask is already the old one stays as it is, without a record of its own.
    if (m_obj.GetVectorExtras() || m_wOldMask != 0) m_obj.SymbolAttribToChange().SetAttribMask(m_wOldMask);
    m_bRestored = true;
}

LONG CSymbolPainting::DrawPoly(CDC* pDC, const POINT* pPoints, const LONG* pCounts, LONG nParts, const RECT* pClip,
                               int xorMode) {
    // Without a library or a DC nothing is drawn, and the argument error is returned.
    if (!m_pLib || !pDC) return QUENBY_ERR_ARGUMENT;
    return m_pLib->DrawSymbol(pDC->m_hDC, m_nSymbol, pPoints, pCounts, nParts, pClip, 0, 0, m_pContext,
                              GetSymbolDrawMode(xorMode), nullptr, m_pAttrib);
}

LONG CSymbolPainting::DrawPoly(CDC* pDC, const POINT* pPoints, LONG nCount, const RECT* pClip, int xorMode) {
    // A single part is drawn by passing the count's own address as a one-element count array.
    return DrawPoly(pDC, pPoints, &nCount, 1, pClip, xorMode);
}

LONG CSymbolPainting::DrawRect(CDC* pDC, const RECT* pRect, const RECT* pClip, int xorMode) {
    if (!m_pLib || !pDC) return QUENBY_ERR_ARGUMENT;
    return m_pLib->DrawSymbol(pDC->m_hDC, m_nSymbol, pRect, pClip, 0, 0, m_pContext, GetSymbolDrawMode(xorMode),
                              nullptr, m_pAttrib);
}

LONG CSymbolPainting::DrawPoint(CDC* pDC, const POINT& pt, double dAngle, const RECT* pClip, int xorMode) {
    if (!m_pLib || !pDC) return QUENBY_ERR_ARGUMENT;
    return m_pLib->DrawSymbol(pDC->m_hDC, m_nSymbol, pt, dAngle, pClip, 0, m_pContext, GetSymbolDrawMode(xorMode),
                              nullptr, m_pAttrib);
}

LONG CSymbolPainting::OutputPoly(CSymbolOutputer* pOutputer, const POINT* pPoints, const LONG* pCounts, LONG nParts) {
    if (!m_pLib || !pOutputer) return QUENBY_ERR_ARGUMENT;
    return m_pLib->OutputSymbol(pOutputer, m_nSymbol, pPoints, pCounts, nParts, 0, nullptr, m_pContext, m_pAttrib);
}

LONG CSymbolPainting::OutputPoly(CSymbolOutputer* pOutputer, const POINT* pPoints, LONG nCount) {
    return OutputPoly(pOutputer, pPoints, &nCount, 1);
}

// States 0 and 1 turn off the fill and set the outline: colour 0 with width w0, or colour 0x0000FF
// with width w1. States 2 and 3 set fill shape 4 with fill colour 0 or 0x00FF00. Any other state
// leaves the view as it is.
void ApplyAreaShowState(GEOVIEW& view, int state, float w0, float w1) {
    switch (state) {
        case 0:
        case 1:
            view.m_nFillShape = 0;
            view.m_crLineColor = state == 0 ? 0 : 0x0000FF;
            view.m_fLineWidth = state == 0 ? w0 : w1;
            break;
        case 2:
        case 3:
            view.m_nFillShape = 4;
            view.m_crFillColor = state == 2 ? 0 : 0x00FF00;
            break;
        default:
            break;
    }
}

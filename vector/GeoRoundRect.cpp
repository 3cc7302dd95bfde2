/*
 * Models a rectangle with rounded corners on top of the plain rectangle base by adding one stored
 * corner size, whose x and y are the full width and height of the corner ellipse handed to GDI
 * RoundRect. The stored size is kept raw. GetRoundRect clamps it to the bounds, and the measures,
 * the tolerance hit test, drawing, output and conversions read it through that call, while Through
 * and the corner handle use the stored value directly. Outlines for hit testing, symbol drawing
 * and polyline conversion all come from RoundRing. Handle 9 is the extra corner-size handle, and
 * every other handle goes to the base rectangle.
 */
#include "vector/GeoRoundRect.h"

#include "core/GeoHelpers.h"
#include "vector/GeoEllipse.h"
#include "vector/GeoLineType.h"
#include "vector/GeoPolygonLine.h"
#include "vector/ShapePainter.h"
#include "vector/SaturatingMath.h"

#include <afx/Cursor.h>
#include <ostrel/Contact.h>
#include <ostrel/Measure.h>
#include <ostrel/Units.h>
#include <quenby/SymbolLibIO.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using geomath::ClampLong;

// Registers the class for MFC dynamic creation and serialisation under CGeoRect with schema 0, so
// an archive can recreate it by class.
IMPLEMENT_SERIAL(CGeoRoundRect, CGeoRect, 0)

namespace {

const double kPi = 3.14159265358979323846;

// Sets the unit and then the face on a freshly made shape and returns the same pointer, so a
// conversion can build, configure and return it in one expression.
template <class T>
T* WithUnitAndFace(T* target, int unit, int face) {
    target->SetUnit(unit);
    target->SetFace(face);
    return target;
}

// The rounded ring of the normalised bounds with the effective corner size, for the caller to free.
std::unique_ptr<POINT[]> RoundRing(const CRect& b, CPoint size, int& count) {
    // Both outputs start empty, so if the converter fills nothing in, the returned owner holds
    // null and count stays zero.
    POINT* points = nullptr;
    count = 0;
    ConvertRoundRectToPLine(b, size, points, count);
    // The unique_ptr<POINT[]> takes the ring over and frees it with delete[] when the caller's
    // owner goes out of scope.
    return std::unique_ptr<POINT[]>(points);
}

}  // namespace

// ---- construction ----

CGeoRoundRect::CGeoRoundRect() = default;

// The corner size is stored exactly as given. Out-of-range values are clamped only when they are
// read through GetRoundRect.
CGeoRoundRect::CGeoRoundRect(CPoint size) { SetRoundRect(size); }

CGeoRoundRect::CGeoRoundRect(CPoint p, CPoint size) : CGeoRect(p) { SetRoundRect(size); }

CGeoRoundRect::CGeoRoundRect(const CRect& r, CPoint size) : CGeoRect(r) { SetRoundRect(size); }

// The copy runs in the body, on a fully built round rect, so this class's CopyData takes part.
CGeoRoundRect::CGeoRoundRect(const CGeoRoundRect& src, int withAttribute, int withRecord) : CGeoRect() {
    Copy(src, withAttribute, withRecord);
}

CGeoRoundRect::~CGeoRoundRect() = default;

// Base fields come first, then the corner size as two LONGs. Loading reads them back in the same
// order, so any new field must be added after these on both sides.
void CGeoRoundRect::Serialize(CArchive& ar) {
    CGeoRect::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_ptRound.x) << static_cast<LONG>(m_ptRound.y);
    } else {
        LONG cx = 0, cy = 0;
        ar >> cx >> cy;
        m_ptRound = CPoint(cx, cy);
    }
}

// Returns the previous stored size. No check is made here, so negative or oversized values are
// kept until GetRoundRect clamps them.
CPoint CGeoRoundRect::SetRoundRect(CPoint size) {
    const CPoint old = m_ptRound;
    m_ptRound = size;
    return old;
}

// Each component is clamped in 64-bit arithmetic into 0..width or 0..height of the bounds before
// narrowing. For bounds 0,0,100,50, a stored size of (150,-4) reads as (100,0).
CPoint CGeoRoundRect::GetRoundRect() const {
    const CRect b = GetBounds();
    const LONGLONG w = static_cast<LONGLONG>(b.right) - b.left, h = static_cast<LONGLONG>(b.bottom) - b.top;
    // A negative size (set by a caller or read from a file) would turn the corners inside out.
    return CPoint(ClampLong(std::clamp<LONGLONG>(m_ptRound.x, 0, w)), ClampLong(std::clamp<LONGLONG>(m_ptRound.y, 0, h)));
}

// A copy that fails is disposed of through Remove, and the caller gets nullptr instead of a
// half-filled object.
CGeoObject* CGeoRoundRect::Duplicate(int withAttribute, int withRecord) {
    CGeoRoundRect* copy = new CGeoRoundRect;
    if (!copy->Copy(*this, withAttribute, withRecord)) {
        copy->Remove();
        return nullptr;
    }
    return copy;
}

// The base data must copy successfully first. The corner size is taken only from another round
// rect, so a plain rectangle source leaves this object's current corner size in place.
int CGeoRoundRect::CopyData(const CGeoVectorObject& src) {
    if (!CGeoRect::CopyData(src)) return 0;
    if (src.IsKindOf(RUNTIME_CLASS(CGeoRoundRect))) m_ptRound = static_cast<const CGeoRoundRect&>(src).m_ptRound;
    return 1;
}

// ---- measures and hit tests ----

double CGeoRoundRect::Area() const {
    // Adds two horizontal bands, two vertical bands, the inner rectangle and the four quarter
    // ellipses, which together make one ellipse of radii rx and ry. For a 100 by 50 box with
    // corner (20,10): A=80, B=40, rx=10 and ry=5, giving 800 + 800 + 3200 + about 157.08, about
    // 4957.08. fabs makes unnormalised bounds give the same result.
    const CPoint c = GetRoundRect();
    const double W = std::fabs(static_cast<double>(m_rcBounds.right) - m_rcBounds.left);
    const double H = std::fabs(static_cast<double>(m_rcBounds.bottom) - m_rcBounds.top);
    const double A = W - c.x, B = H - c.y, rx = c.x / 2.0, ry = c.y / 2.0;
    return 2.0 * A * ry + 2.0 * B * rx + A * B + kPi * rx * ry;
}

double CGeoRoundRect::Length() const {
    // The box's perimeter less a fixed multiple of corner width plus height. A 100 by 50 box with
    // corner (20,10) gives 300 - 30 × 0.4292037, about 287.12.
    const CPoint c = GetRoundRect();
    const double W = std::fabs(static_cast<double>(m_rcBounds.right) - m_rcBounds.left);
    const double H = std::fabs(static_cast<double>(m_rcBounds.bottom) - m_rcBounds.top);
    return 2.0 * (W + H) - (static_cast<double>(c.x) + c.y) * 0.4292037;
}

int CGeoRoundRect::PointOnLine(POINT point) const {
    // The box reaches 2 units to each side of the point, with each edge saturated at the LONG
    // range so points near the limits do not wrap. A hit returns 0 and a miss returns -1.
    const CRect box(ClampLong(static_cast<LONGLONG>(point.x) - 2), ClampLong(static_cast<LONGLONG>(point.y) - 2),
                    ClampLong(static_cast<LONGLONG>(point.x) + 2), ClampLong(static_cast<LONGLONG>(point.y) + 2));
    return Intersects(box, SELOBJ_MEET) ? 0 : -1;
}

int CGeoRoundRect::PointOnLine(POINT point, int tolerance) const {
    // Cheaply rejects points outside the bounds widened by the tolerance before building the ring.
    // The widening is done in 64 bits so it cannot wrap.
    const CRect b = GetBounds();
    const LONGLONG t = tolerance;
    if (point.x < b.left - t || point.y < b.top - t || point.x > b.right + t || point.y > b.bottom + t) return -1;
    int count = 0;
    const std::unique_ptr<POINT[]> ring = RoundRing(b, GetRoundRect(), count);
    // Each consecutive pair of ring points is one segment. A point strictly closer than the
    // tolerance to any segment hits, so a tolerance of 0 never hits.
    for (int i = 0; i + 1 < count; ++i)
        if (PointToLine(point, ring[i], ring[i + 1]) < tolerance) return 0;
    return -1;
}

// Returns 0 for every line.
int CGeoRoundRect::LineXLine(const CGeoLine&) const { return 0; }

int CGeoRoundRect::Through(const CRect& rect) const {
    // The radii are half of the stored corner width and height, and RoundRectXRect tests them
    // against the bounds.
    const POINT radii{m_ptRound.x / 2, m_ptRound.y / 2};
    return RoundRectXRect(GetBounds(), radii, rect);
}

// ---- handles ----

int CGeoRoundRect::GetHandleCount() const { return 9; }

// Handle 9 sits one corner radius in from the top-right corner and is held no further than the box
// centre on either axis. For bounds 0,0,100,50 and corner (20,10), it lies at (90,5).
CPoint CGeoRoundRect::GetHandle(int nHandle) const {
    if (nHandle != 9) return CGeoRect::GetHandle(nHandle);
    const CRect b = GetBounds();
    LONGLONG x = static_cast<LONGLONG>(b.right) - m_ptRound.x / 2;
    LONGLONG y = static_cast<LONGLONG>(b.top) + m_ptRound.y / 2;
    const LONGLONG midX = (static_cast<LONGLONG>(b.left) + b.right) / 2;
    const LONGLONG midY = (static_cast<LONGLONG>(b.top) + b.bottom) / 2;
    if (x < midX) x = midX;
    if (y > midY) y = midY;
    return CPoint(ClampLong(x), ClampLong(y));
}

void CGeoRoundRect::MoveHandleTo(int nHandle, CPoint point) {
    if (nHandle != 9) {
        CGeoRect::MoveHandleTo(nHandle, point);
        return;
    }
    // The corner handle honours the base class's move check before anything changes.
    if (!CanMoveHandle(nHandle)) return;
    const CRect b = GetBounds();
    const LONGLONG w = static_cast<LONGLONG>(b.right) - b.left, h = static_cast<LONGLONG>(b.bottom) - b.top;
    // The point is kept between the right edge minus 1 and the horizontal middle, and between the
    // top plus 1 and the vertical middle. This keeps the corner size at least 2 and at most about
    // the box width and height.
    LONGLONG x = point.x, y = point.y;
    if (x > static_cast<LONGLONG>(b.right) - 1)
        x = static_cast<LONGLONG>(b.right) - 1;
    else if (x < b.left + w / 2)
        x = b.left + w / 2;
    if (y < static_cast<LONGLONG>(b.top) + 1)
        y = static_cast<LONGLONG>(b.top) + 1;
    else if (y > b.top + h / 2)
        y = b.top + h / 2;
    // Doubles the distances from the right and top edges back into a full corner size, the inverse
    // of GetHandle. Dragging to (90,5) in bounds 0,0,100,50 gives (20,10).
    m_ptRound = CPoint(ClampLong((b.right - x) * 2), ClampLong((y - b.top) * 2));
}

HCURSOR CGeoRoundRect::GetHandleCursor(int nHandle) const {
    // Handle 9 gets the four-way move cursor, and the other handles keep the base cursors.
    if (nHandle == 9) return LoadCursor(nullptr, IDC_SIZEALL);
    return CGeoRect::GetHandleCursor(nHandle);
}

// The corner size is a length in object units, so it is converted with the same old and new unit
// as the base geometry.
void CGeoRoundRect::OnUnitChanged(int nOldUnit) {
    CGeoRect::OnUnitChanged(nOldUnit);
    ::ChangeUnit(nOldUnit, GetUnit(), static_cast<POINT&>(m_ptRound), 1.0);
}

CString CGeoRoundRect::GetObjectTypeName() const {
    // The face suffix is appended only when the shape is a filled area.
    CString name("圆角矩形");
    if (m_bFace) name += CString("面");
    return name;
}

// Offers no snap points. It returns 0 without touching the outputs.
int CGeoRoundRect::GetSnapPointA(CPoint&, CRect, int&, SNAPTYPE, LONG) { return 0; }

// ---- painters ----

void CGeoRoundRect::OnDrawWithSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                            const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8,
                                            void* pSymbolLib, int keepColours) {
    // result starts as an error, so a missing symbol or any DrawPoly result other than QUENBY_OK
    // falls back to the plain painter, with widths scaled.
    const int symbol = ChooseShapeSymbol(pSymbolLib, view);
    LONG result = QUENBY_ERR_ARGUMENT;
    if (symbol != 0) {
        int count = 0;
        const std::unique_ptr<POINT[]> ring = RoundRing(GetBounds(), GetRoundRect(), count);
        // The ring is mapped to device coordinates in place before the symbol painter sees it.
        RPtoLP(scale, origin, offset, ring.get(), ring.get(), count);
        CSymbolPainting painting(*this, static_cast<CSymbolLibIO*>(pSymbolLib), symbol, scale,
                                 scale2, keepColours, ShapeColour(view));
        result = painting.DrawPoly(pDC, ring.get(), count, pClip, xorMode);
    }
    if (result != QUENBY_OK)
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
}

void CGeoRoundRect::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                               const GEOVIEW& view, RECT*, int xorMode, int, int scaleWidths) {
    // Nothing is drawn without a live device context.
    if (!pDC || !pDC->m_hDC) return;
    CShapePainter painter(pDC);
    PreparePlainPainter(painter, view, scale, scale2, scaleWidths, xorMode, FALSE);
    CRect d = RPtoLP(scale, origin, offset, GetBounds());
    // Normalising gives RoundRect left not past right and top not past bottom, whatever the
    // mapping did to the axes.
    d.NormalizeRect();
    // The clamped corner size is scaled to device units separately, through the unit-aware RPtoLP,
    // before GDI draws the rounded rectangle.
    POINT size = GetRoundRect();
    ::RPtoLP(scale, GetUnit(), size, 1.0);
    ::RoundRect(pDC->m_hDC, d.left, d.top, d.right, d.bottom, size.x, size.y);
    painter.Restore();
}

int CGeoRoundRect::OnSymbolizeOutput(CSymbolLibIO* pLib, CSymbolOutputer* pOutputer, CCoordsConverter* pConverter,
                                     GEOVIEW* pView) {
    // A missing collaborator or a zero symbol returns 0, meaning nothing was output. Faces use the
    // fill symbol and outlines the line symbol.
    if (!pLib || !pOutputer || !pConverter || !pView) return 0;
    const int symbol = pView->GetSymbol(m_bFace ? SYMBOL_FILL : SYMBOL_LINE);
    if (symbol == 0) return 0;
    const RECT mm = GetBoundsInMillimeter();
    // The corner size is converted from the object's unit to unit 3 before it goes with the bounds
    // to OutputSymbol. QUENBY_OK maps to 1.
    POINT size = GetRoundRect();
    ::ChangeUnit(GetUnit(), 3, size, 1.0);
    CSymbolPainting output(*this, pLib, symbol, pConverter);
    return pLib->OutputSymbol(pOutputer, symbol, &mm, size, nullptr, pConverter, output.Attrib()) == QUENBY_OK ? 1
                                                                                                              : 0;
}

// ---- conversions ----

CGeoLine* CGeoRoundRect::ConvertMeTo(WORD code, DWORD flags) const {
    // Polyline, polygon line, ellipse and rectangle targets are built, and any other type returns
    // nullptr.
    if (!CanConvertTo(code, flags)) return nullptr;
    const CRect b = GetBounds();
    switch (GetGLTType(code)) {
        case GLT_PLINE: {
            int count = 0;
            const std::unique_ptr<POINT[]> ring = RoundRing(b, GetRoundRect(), count);
            // The polyline takes the whole ring and is marked complete. It gets the unit but not
            // the face flag.
            CGeoPLine* line = new CGeoPLine(count, ring.get(), 1);
            line->Complete(1);
            line->SetUnit(GetUnit());
            return line;
        }
        case GLT_POLYGONLINE: {
            int count = 0;
            const std::unique_ptr<POINT[]> ring = RoundRing(b, GetRoundRect(), count);
            // The polygon line is given one point fewer than the ring, dropping its last point,
            // and it inherits both unit and face.
            CGeoPolygonLine* polygon = new CGeoPolygonLine(count - 1, ring.get(), 1);
            polygon->Complete(1);
            return WithUnitAndFace(polygon, GetUnit(), m_bFace);
        }
        // The ellipse and rectangle are built from the bounds alone, so the corner size is lost.
        case GLT_ELLIPSE: return WithUnitAndFace(new CGeoEllipse(b), GetUnit(), m_bFace);
        case GLT_RECT: return WithUnitAndFace(new CGeoRect(b), GetUnit(), m_bFace);
        default: return nullptr;
    }
}

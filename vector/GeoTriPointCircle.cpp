/*
 * Models a full circle through three points. It reuses the arc's point storage, slot count and
 * ExistACircle test, and adds a face flag that makes it a filled area. RecalcBounds stores the
 * whole circle's box, and the tolerance hit test, Through and both painters work from m_rcBounds
 * as that box. Area, length and snapping use the computed centre and radius instead. Without three
 * non-collinear points it falls back to the broken line through the defined points, and no
 * conversion is made.
 */
#include "vector/GeoTriPointCircle.h"

#include "vector/GeoCircle.h"
#include "vector/GeoEllipse.h"
#include "vector/GeoLineType.h"
#include "vector/ShapePainter.h"
#include "vector/SaturatingMath.h"

#include <caddox/FillShape.h>
#include <ostrel/Contact.h>
#include <ostrel/Measure.h>
#include <ostrel/Snap.h>
#include <quenby/SymbolLibIO.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using geomath::ClampLong;
using geomath::TruncLong;

// Registers the class for MFC serialisation beneath CGeoTriPointArc with schema 0.
IMPLEMENT_SERIAL(CGeoTriPointCircle, CGeoTriPointArc, 0)

namespace {

const double kPi = 3.14159265358979323846;

// Sets the unit and then the face, and returns the same pointer for use in a return expression.
template <class T>
T* WithUnitAndFace(T* target, int unit, int face) {
    target->SetUnit(unit);
    target->SetFace(face);
    return target;
}

}  // namespace

// ---- construction ----

CGeoTriPointCircle::CGeoTriPointCircle() = default;

CGeoTriPointCircle::CGeoTriPointCircle(CPoint p1, CPoint p2, CPoint p3) : CGeoTriPointArc(p1, p2, p3) {
    // While the base constructor runs, the arc's RecalcBounds fills in the bounds, so this call
    // replaces them with the full circle's box.
    RecalcBounds();
}

CGeoTriPointCircle::CGeoTriPointCircle(const CGeoTriPointCircle& src, int withAttribute, int withRecord)
    : CGeoTriPointArc() {
    // The copy runs in the body so this class's CopyData takes part.
    Copy(src, withAttribute, withRecord);
}

CGeoTriPointCircle::~CGeoTriPointCircle() = default;

void CGeoTriPointCircle::Serialize(CArchive& ar) {
    // The face flag follows the arc data as one LONG, and loading reads it back in the same order.
    CGeoTriPointArc::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_bFace);
    } else {
        LONG face = 0;
        ar >> face;
        m_bFace = face;
    }
}

// Returns the previous flag, and the new one is stored as given.
int CGeoTriPointCircle::SetFace(int bFace) {
    const int old = m_bFace;
    m_bFace = bFace;
    return old;
}

CGeoObject* CGeoTriPointCircle::Duplicate(int withAttribute, int withRecord) {
    CGeoTriPointCircle* copy = new CGeoTriPointCircle;
    if (!copy->Copy(*this, withAttribute, withRecord)) {
        copy->Remove();
        return nullptr;
    }
    return copy;
}

int CGeoTriPointCircle::CopyData(const CGeoVectorObject& src) {
    if (!CGeoTriPointArc::CopyData(src)) return 0;
    // The face flag is taken only from another three-point circle, so an arc source leaves it as
    // it was.
    if (src.IsKindOf(RUNTIME_CLASS(CGeoTriPointCircle))) m_bFace = static_cast<const CGeoTriPointCircle&>(src).m_bFace;
    return 1;
}

void CGeoTriPointCircle::RecalcBounds() {
    // Stores the whole circle's box instead of the arc's.
    if (ExistACircle())
        m_rcBounds = GetCircleRect(m_pt1, m_pt2, m_pt3);
    else
        RecalcPointBounds();
}

// ---- measures and hit tests ----

double CGeoTriPointCircle::Area() const {
    // Zero without a circle. A radius of 10 gives about 314.16.
    if (!ExistACircle()) return 0.0;
    const double r = GetRadius();
    return kPi * r * r;
}

// The circumference, or 0 without a circle.
double CGeoTriPointCircle::Length() const { return ExistACircle() ? 2.0 * kPi * GetRadius() : 0.0; }

int CGeoTriPointCircle::PointOnLine(POINT point) const {
    // The box reaches 2 units to each side of the point, saturated at the LONG range. A hit
    // returns 0 and a miss returns -1.
    const CRect box(ClampLong(static_cast<LONGLONG>(point.x) - 2), ClampLong(static_cast<LONGLONG>(point.y) - 2),
                    ClampLong(static_cast<LONGLONG>(point.x) + 2), ClampLong(static_cast<LONGLONG>(point.y) + 2));
    return Intersects(box, SELOBJ_MEET) ? 0 : -1;
}

int CGeoTriPointCircle::PointOnLine(POINT point, int tolerance) const {
    // Cheaply rejects points outside the bounds widened by the tolerance, done in 64 bits.
    const CRect b = m_rcBounds;
    const LONGLONG t = tolerance;
    if (point.x < b.left - t || point.y < b.top - t || point.x > b.right + t || point.y > b.bottom + t) return -1;
    // The centre is the box midpoint truncated to an integer, and the radius is half the box
    // width. With bounds 0,0,20,20 and tolerance 2, the ring runs from 8 to 12, so (20,10), at
    // squared distance 100, lies between 64 and 144 and hits.
    const double cx = TruncLong((static_cast<double>(b.left) + b.right) / 2.0);
    const double cy = TruncLong((static_cast<double>(b.top) + b.bottom) / 2.0);
    const double r = (static_cast<double>(b.right) - b.left) / 2.0;
    const double dx = point.x - cx, dy = point.y - cy;
    const double d = dx * dx + dy * dy;
    const double inner = r - tolerance, outer = r + tolerance;
    // Squared distances avoid a square root, and both bounds of the ring are strict.
    return (inner * inner < d && d < outer * outer) ? 0 : -1;
}

// Returns 0 for every line.
int CGeoTriPointCircle::LineXLine(const CGeoLine&) const { return 0; }

// Tests the stored circle box against the rectangle.
int CGeoTriPointCircle::Through(const CRect& rect) const { return CircleXRect(m_rcBounds, rect); }

CString CGeoTriPointCircle::GetObjectTypeName() const {
    CString name("三点圆");
    if (m_bFace) name += CString("面");
    return name;
}

int CGeoTriPointCircle::GetObjectSymbolID(GEOVIEW view) const {
    // Faces use the fill symbol and outlines the line symbol.
    return view.GetSymbol(m_bFace ? SYMBOL_FILL : SYMBOL_LINE);
}

int CGeoTriPointCircle::GetSnapPointA(CPoint& point, CRect rect, int& nIndex, SNAPTYPE type, LONG lParam) {
    // The centre and radius are fetched up front for every snap type.
    const CPoint c = GetCenter();
    const double r = GetRadius();
    switch (type) {
        case SNAP_CENTER: return SnapToCenterPoint(c, r, r, point, rect, lParam) ? 1 : 0;
        case SNAP_NEAREST: return SnapToCircleNearestPoint(c, r, r, point, rect, lParam) ? 1 : 0;
        case SNAP_QUADRANT: {
            std::unique_ptr<POINT[]> quad(new POINT[4]);
            // The four quadrant points lie at +x, +y, -x and -y from the centre, and adding 0.5
            // before TruncLong rounds the offsets. Centre (10,10) with radius 5 gives (15,10),
            // (10,15), (5,10) and (10,5).
            quad[0] = POINT{TruncLong(c.x + r + 0.5), c.y};
            quad[1] = POINT{c.x, TruncLong(c.y + r + 0.5)};
            quad[2] = POINT{TruncLong(c.x - r + 0.5), c.y};
            quad[3] = POINT{c.x, TruncLong(c.y - r + 0.5)};
            return SnapToVertex(quad.get(), 4, point, rect, nIndex, lParam) ? 1 : 0;
        }
        case SNAP_TANGENT: return SnapToCircleTangentPoint(c, r, r, point, rect, lParam) ? 1 : 0;
        default: return 0;
    }
}

// ---- painters ----

void CGeoTriPointCircle::OnDrawWithSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                                 const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8,
                                                 void* pSymbolLib, int keepColours) {
    // Only a real circle marked as a face uses the fill symbol and fill colour. Collinear points
    // are drawn with the line symbol.
    const bool circle = ExistACircle() != 0;
    const bool area = circle && m_bFace;
    const int symbol = ChooseSymbol(pSymbolLib, view, area ? SYMBOL_FILL : SYMBOL_LINE);
    LONG result = QUENBY_ERR_ARGUMENT;
    if (symbol != 0) {
        CSymbolPainting painting(*this, static_cast<CSymbolLibIO*>(pSymbolLib), symbol, scale,
                                 scale2, keepColours, area ? view.m_crFillColor : view.m_crLineColor);
        if (circle) {
            // The circle is handed to DrawRect as its device bounding box.
            const CRect device = RPtoLP(scale, origin, offset, m_rcBounds);
            result = painting.DrawRect(pDC, &device, pClip, xorMode);
        } else {
            POINT pts[3];
            const int n = DefinedPoints(pts);
            RPtoLP(scale, origin, offset, pts, pts, n);
            result = painting.DrawPoly(pDC, pts, n, pClip, xorMode);
        }
    }
    // result starts as an error, so a missing symbol or a failed draw falls back to plain GDI.
    if (result != QUENBY_OK)
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
}

void CGeoTriPointCircle::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                                    const GEOVIEW& view, RECT*, int xorMode, int, int scaleWidths) {
    if (!pDC || !pDC->m_hDC) return;
    CShapePainter painter(pDC);
    painter.SelectPen(PS_SOLID, GetDevicePenWidth(view, scale, scale2, scaleWidths), view.m_crLineColor);
    // Faces get the fill pattern and colour, and outlines get no brush.
    if (m_bFace)
        painter.SelectFillBrush(GetFillShape(view.m_nFillShape), view.m_crFillColor);
    else
        painter.SelectStockObject(NULL_BRUSH);
    painter.SetXorMode(xorMode);
    if (ExistACircle()) {
        // A transparent face masks with the pen unless XOR mode is on, which keeps its own raster
        // operation. The background is transparent for such faces and opaque otherwise.
        if (view.m_bTransparent && m_bFace) {
            if (!xorMode) painter.SetROP2(R2_MASKPEN);
            painter.SetBkMode(TRANSPARENT);
        } else {
            painter.SetBkMode(OPAQUE);
        }
        // Ellipse on the device bounding box draws the circle.
        const CRect device = RPtoLP(scale, origin, offset, m_rcBounds);
        ::Ellipse(pDC->m_hDC, device.left, device.top, device.right, device.bottom);
    } else {
        // Without a circle, the broken line through the defined points is drawn.
        POINT pts[3];
        const int n = DefinedPoints(pts);
        RPtoLP(scale, origin, offset, pts, pts, n);
        if (n > 0) {
            ::MoveToEx(pDC->m_hDC, pts[0].x, pts[0].y, nullptr);
            for (int i = 1; i < n; ++i) ::LineTo(pDC->m_hDC, pts[i].x, pts[i].y);
        }
    }
    painter.Restore();
}

int CGeoTriPointCircle::OnSymbolizeOutput(CSymbolLibIO* pLib, CSymbolOutputer* pOutputer,
                                          CCoordsConverter* pConverter, GEOVIEW* pView) {
    if (!pLib || !pOutputer || !pConverter || !pView) return 0;
    // A missing collaborator or a zero symbol returns 0. The face flag chooses a fill or line
    // symbol.
    const int symbol = pView->GetSymbol(m_bFace ? SYMBOL_FILL : SYMBOL_LINE);
    if (symbol == 0) return 0;
    // The bounds in millimetres are the only geometry handed to OutputSymbol.
    const CRect mm = GetBoundsInMillimeter();
    CSymbolPainting output(*this, pLib, symbol, pConverter);
    return pLib->OutputSymbol(pOutputer, symbol, &static_cast<const RECT&>(mm), nullptr, pConverter,
                              output.Attrib()) == QUENBY_OK
               ? 1
               : 0;
}

// ---- conversions ----

CGeoLine* CGeoTriPointCircle::ConvertMeTo(WORD code, DWORD flags) const {
    // Every conversion needs the base class's consent and a real circle.
    if (!CanConvertTo(code, flags) || !ExistACircle()) return nullptr;
    switch (GetGLTType(code)) {
        case GLT_CIRCLE:
            // A radius circle from the centre and the middle point, carrying unit and face.
            return WithUnitAndFace(new CGeoCircle(GetCenterOfCircle(m_pt1, m_pt2, m_pt3), m_pt2), GetUnit(), m_bFace);
        case GLT_PLINE:
        case GLT_POLYGONLINE: {
            // Through a temporary radius circle, which carries the face flag to the polygon line.
            std::unique_ptr<CGeoLine> circle(ConvertTo(GLT_TYPE(GLT_CIRCLE, 0), 0));
            // A null temporary circle gives nullptr. The unique_ptr deletes the temporary after
            // the second conversion.
            if (!circle) return nullptr;
            CGeoLine* line = circle->ConvertTo(GLT_TYPE(GetGLTType(code), 0), 0);
            // The converted line takes this object's unit.
            if (line) line->SetUnit(GetUnit());
            return line;
        }
        case GLT_TRIPOINTARC: {
            // Back to an arc on the same three points, carrying the unit only.
            CGeoTriPointArc* arc = new CGeoTriPointArc(m_pt1, m_pt2, m_pt3);
            arc->SetUnit(GetUnit());
            return arc;
        }
        // The ellipse and the rect circle are built from the circle's box, with unit and face.
        case GLT_ELLIPSE: return WithUnitAndFace(new CGeoEllipse(GetBounds()), GetUnit(), m_bFace);
        case GLT_RECTCIRCLE: return WithUnitAndFace(new CGeoRectCircle(GetBounds()), GetUnit(), m_bFace);
        default: return nullptr;
    }
}

/*
 * Models a circular arc through three points, m_pt1 to m_pt3, with the first and third as its
 * ends, and m_nSlotCount telling how many are defined, from 0 to 3. ExistACircle is the switch for
 * most behaviour. With three non-collinear points, the arc's circle drives bounds, length, hit
 * tests, drawing and output, and otherwise the code falls back to the broken line through the
 * defined points. Points are built up through AddPoint. Every point edit, rotation, transform or
 * unit change ends in RecalcBounds, while Move shifts the stored bounds directly. Drawing tries
 * the symbol painter first and falls back to plain GDI.
 */
#include "vector/GeoTriPointArc.h"

#include "core/GeoHelpers.h"
#include "vector/GeoCircle.h"
#include "vector/GeoLineType.h"
#include "vector/GeoPLine.h"
#include "vector/GeoTriPointCircle.h"
#include "vector/ShapePainter.h"
#include "vector/SaturatingMath.h"

#include <ostrel/Contact.h>
#include <ostrel/Measure.h>
#include <ostrel/Snap.h>
#include <ostrel/Units.h>
#include <pellion/GeoCoordinateTransformer.h>
#include <quenby/SymbolLibIO.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using geomath::ClampLong;
using geomath::Offset;
using geomath::ReadPoint;
using geomath::TruncLong;
using geomath::WritePoint;

// Registers the class for MFC serialisation beneath CGeoOpenLine with schema 0.
IMPLEMENT_SERIAL(CGeoTriPointArc, CGeoOpenLine, 0)

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

// ---- construction ----

CGeoTriPointArc::CGeoTriPointArc() = default;

CGeoTriPointArc::CGeoTriPointArc(CPoint p1, CPoint p2, CPoint p3) : m_pt1(p1), m_pt2(p2), m_pt3(p3) {
    // The count is set before Complete and RecalcBounds so that ExistACircle sees all three points
    // and the bounds cover the arc rather than just its points.
    m_nSlotCount = 3;
    Complete(1);
    RecalcBounds();
}

// The copy runs here, not in a base constructor, so that this class's CopyData takes part.
CGeoTriPointArc::CGeoTriPointArc(const CGeoTriPointArc& src, int withAttribute, int withRecord) : CGeoOpenLine() {
    Copy(src, withAttribute, withRecord);
}

CGeoTriPointArc::~CGeoTriPointArc() = default;

void CGeoTriPointArc::Serialize(CArchive& ar) {
    // The base record comes first. All three points are written whatever the slot count, and
    // loading reads three back after the count check.
    CGeoOpenLine::Serialize(ar);
    if (ar.IsStoring()) {
        WritePoint(ar, m_pt1);
        WritePoint(ar, m_pt2);
        WritePoint(ar, m_pt3);
    } else {
        // An arc never holds more than three points; any other count is a damaged record, and the
        // painters and handle loops must not be driven by it.
        if (m_nSlotCount < 0 || m_nSlotCount > 3) AfxThrowArchiveException(CArchiveException::badIndex);
        ReadPoint(ar, m_pt1);
        ReadPoint(ar, m_pt2);
        ReadPoint(ar, m_pt3);
    }
}

CGeoObject* CGeoTriPointArc::Duplicate(int withAttribute, int withRecord) {
    // A copy that fails is disposed of through Remove, and nullptr is returned.
    CGeoTriPointArc* copy = new CGeoTriPointArc;
    if (!copy->Copy(*this, withAttribute, withRecord)) {
        copy->Remove();
        return nullptr;
    }
    return copy;
}

int CGeoTriPointArc::CopyData(const CGeoVectorObject& src) {
    // Points are copied only from a source of this class or a class derived from it. Any other
    // open line leaves these points as they were.
    if (!CGeoOpenLine::CopyData(src)) return 0;
    if (src.IsKindOf(RUNTIME_CLASS(CGeoTriPointArc))) {
        const CGeoTriPointArc& arc = static_cast<const CGeoTriPointArc&>(src);
        m_pt1 = arc.m_pt1;
        m_pt2 = arc.m_pt2;
        m_pt3 = arc.m_pt3;
    }
    return 1;
}

// ---- the circle ----

int CGeoTriPointArc::ExistACircle() const {
    // Fewer than three defined points never make a circle.
    if (m_nSlotCount < 3) return 0;
    // Differences of 32-bit coordinates take 33 bits, so their products need more than 64.
    typedef __int128 Wide;
    const Wide a = static_cast<Wide>(static_cast<LONGLONG>(m_pt2.x) - m_pt1.x) *
                   (static_cast<LONGLONG>(m_pt3.y) - m_pt2.y);
    const Wide b = static_cast<Wide>(static_cast<LONGLONG>(m_pt2.y) - m_pt1.y) *
                   (static_cast<LONGLONG>(m_pt3.x) - m_pt2.x);
    // Compares the cross products of the two edge vectors, and equal products mean collinear
    // points, repeated points included. (0,0),(1,1),(2,2) gives a = b = 1, so no circle.
    // (0,0),(1,1),(2,0) gives a = -1 and b = 1, so a circle.
    return a != b ? 1 : 0;
}

// Passes the three points straight to GetCenterOfCircle. The overload below reports failure
// instead.
CPoint CGeoTriPointArc::GetCenter() const { return GetCenterOfCircle(m_pt1, m_pt2, m_pt3); }

int CGeoTriPointArc::GetCenter(double& x, double& y) const {
    double cx = 0.0, cy = 0.0;
    // x and y are written only on success, so on failure the caller's values stay as they were.
    if (!GetCenterOfCircle(m_pt1, m_pt2, m_pt3, cx, cy)) return 0;
    x = cx;
    y = cy;
    return 1;
}

// The scope operator reaches the global three-point function, which this member's own name would
// otherwise hide.
double CGeoTriPointArc::GetRadius() const { return ::GetRadius(m_pt1, m_pt2, m_pt3); }

// ---- points and bounds ----

int CGeoTriPointArc::DefinedPoints(POINT pts[3]) const {
    // The caller must supply room for three points. The count is clamped so a bad slot count
    // cannot overrun the array, and the return says how many points were filled.
    const int n = std::clamp(m_nSlotCount, 0, 3);
    const POINT all[3] = {m_pt1, m_pt2, m_pt3};
    for (int i = 0; i < n; ++i) pts[i] = all[i];
    return n;
}

void CGeoTriPointArc::RecalcPointBounds() {
    // With no points defined, the previous bounds are left unchanged.
    if (m_nSlotCount <= 0) return;
    // Starts from a zero-size box at the first point and grows it by each further defined point.
    RECT r{m_pt1.x, m_pt1.y, m_pt1.x, m_pt1.y};
    if (m_nSlotCount >= 2) ::RecalcBounds(r, m_pt2);
    if (m_nSlotCount >= 3) ::RecalcBounds(r, m_pt3);
    m_rcBounds = r;
}

void CGeoTriPointArc::RecalcBounds() {
    // Uses the arc's own box when a circle exists and the box of the defined points otherwise.
    if (ExistACircle())
        m_rcBounds = GetArcRect(m_pt1, m_pt2, m_pt3, 0);
    else
        RecalcPointBounds();
}

int CGeoTriPointArc::AddPoint(POINT point) {
    // Accepts points only while fewer than three are defined. A full or negative count returns 0
    // and changes nothing.
    if (m_nSlotCount > 2 || m_nSlotCount < 0) return 0;
    ++m_nSlotCount;
    if (m_nSlotCount == 1) {
        m_pt1 = point;
        // The first point gives a zero-size box and the second only grows it. The third triggers a
        // full recalculation, which may switch to the arc's box.
        m_rcBounds.SetRect(point.x, point.y, point.x, point.y);
    } else if (m_nSlotCount == 2) {
        m_pt2 = point;
        RECT r = m_rcBounds;
        ::RecalcBounds(r, point);
        m_rcBounds = r;
    } else {
        m_pt3 = point;
        RecalcBounds();
    }
    return 1;
}

CPoint CGeoTriPointArc::GetPoint(int index) const {
    // Any index other than 0 or 1, negative ones included, yields the third point.
    if (index == 0) return m_pt1;
    if (index == 1) return m_pt2;
    return m_pt3;
}

// The middle point is the one reported as visible.
CPoint CGeoTriPointArc::GetVisiblePoint() const { return m_pt2; }

void CGeoTriPointArc::Invert() {
    // Only a real arc is reversed, so collinear or incomplete points keep their order. Swapping
    // the ends reverses the direction while the middle point keeps the same circle.
    if (!ExistACircle()) return;
    std::swap(m_pt1, m_pt3);
    RecalcBounds();
}

// ---- measures and hit tests ----

double CGeoTriPointArc::Length() const {
    // Without a circle the length is 0, even for three collinear points.
    if (!ExistACircle()) return 0.0;
    // Radius times sweep in doubles: the integer circle rectangle saturates once the radius leaves the
    // coordinate range, which an ordinary, nearly straight bend already does.
    return TriPointArcLength(m_pt1, m_pt2, m_pt3);
}

int CGeoTriPointArc::PointOnLine(POINT point) const {
    // The box reaches 2 units to each side of the point, with each edge saturated at the LONG
    // range. A hit returns 0 and a miss returns -1.
    const CRect box(ClampLong(static_cast<LONGLONG>(point.x) - 2), ClampLong(static_cast<LONGLONG>(point.y) - 2),
                    ClampLong(static_cast<LONGLONG>(point.x) + 2), ClampLong(static_cast<LONGLONG>(point.y) + 2));
    return Intersects(box, SELOBJ_MEET) ? 0 : -1;
}

int CGeoTriPointArc::PointOnLine(POINT point, int tolerance) const {
    // A negative tolerance never hits. Every comparison below is strict, so a tolerance of 0 never
    // hits either.
    if (tolerance < 0) return -1;
    if (!ExistACircle()) {
        POINT pts[3];
        const int n = DefinedPoints(pts);
        // A lone point hits by distance, and two or three points are tested segment by segment.
        if (n == 1) return Distance(point, pts[0]) < tolerance ? 0 : -1;
        for (int i = 0; i + 1 < n; ++i)
            if (PointToLine(point, pts[i], pts[i + 1]) < tolerance) return 0;
        return -1;
    }
    double cx = 0.0, cy = 0.0;
    // A failed centre computation counts as a miss.
    if (!GetCenter(cx, cy)) return -1;
    const double r = GetRadius();
    const double d = std::hypot(static_cast<double>(point.x) - cx, static_cast<double>(point.y) - cy);
    // The point's distance from the centre must lie within the tolerance of the radius. The
    // negated comparison also rejects a NaN distance.
    if (!(std::fabs(d - r) < tolerance)) return -1;
    // Inside the sweep: the angle from the arc's counter-clockwise start to the point does not pass its
    // end.
    RECT circle{};
    POINT start{}, end{};
    // GetArcPara returns the circle's box and the arc's counter-clockwise start and end, and the
    // angles are measured about the centre of that box.
    GetArcPara(m_pt1, m_pt2, m_pt3, circle, start, end, 0);
    const POINT c = RectCenter(circle);
    // A point hits when its angle from the start is no greater than the end's angle from the
    // start.
    return CalcAngle(c, start, point, 0) <= CalcAngle(c, start, end, 0) ? 0 : -1;
}

// Returns 0 for every line.
int CGeoTriPointArc::LineXLine(const CGeoLine&) const { return 0; }

// Delegates to ArcXRect, so the box must meet the arc itself, not just its circle.
int CGeoTriPointArc::Through(const CRect& rect) const { return ArcXRect(m_pt1, m_pt2, m_pt3, rect, 0); }

// ---- editing ----

void CGeoTriPointArc::MovePoint(int index, POINT offset) {
    // Editing is refused when the base class disallows it. As in GetPoint, any index past 1
    // selects the third point.
    if (!CanBeEdited()) return;
    CPoint& p = index == 0 ? m_pt1 : index == 1 ? m_pt2 : m_pt3;
    p = Offset(p, offset.x, offset.y);
    RecalcBounds();
}

void CGeoTriPointArc::MovePointTo(int index, POINT position) {
    if (!CanBeEdited()) return;
    (index == 0 ? m_pt1 : index == 1 ? m_pt2 : m_pt3) = position;
    RecalcBounds();
}

void CGeoTriPointArc::Move(CSize offset) {
    // The movement check comes first.
    if (!CanMove()) return;
    m_pt1 = Offset(m_pt1, offset.cx, offset.cy);
    m_pt2 = Offset(m_pt2, offset.cx, offset.cy);
    m_pt3 = Offset(m_pt3, offset.cx, offset.cy);
    // The bounds are shifted by the same offset rather than recomputed. Each edge is added in 64
    // bits and saturated at the LONG range.
    m_rcBounds.SetRect(ClampLong(static_cast<LONGLONG>(m_rcBounds.left) + offset.cx),
                       ClampLong(static_cast<LONGLONG>(m_rcBounds.top) + offset.cy),
                       ClampLong(static_cast<LONGLONG>(m_rcBounds.right) + offset.cx),
                       ClampLong(static_cast<LONGLONG>(m_rcBounds.bottom) + offset.cy));
}

// A handle can be deleted only while the arc is still being built and all three points exist. The
// handle number is ignored.
int CGeoTriPointArc::CanDeleteHandle(int) const { return !IsCompleted() && m_nSlotCount == 3 ? 1 : 0; }

void CGeoTriPointArc::DeleteHandle(int nHandle) {
    if (!CanDeleteHandle(nHandle)) return;
    // Drops the middle point by moving the third into its place, leaving the first and last points
    // placed.
    m_nSlotCount = 2;
    m_pt2 = m_pt3;
    RecalcBounds();
}

void CGeoTriPointArc::OnUnitChanged(int nOldUnit) {
    // The base conversion runs first, then the three points are converted, and the bounds are
    // recomputed last in the new unit.
    CGeoOpenLine::OnUnitChanged(nOldUnit);
    ::ChangeUnit(nOldUnit, GetUnit(), static_cast<POINT&>(m_pt1), 1.0);
    ::ChangeUnit(nOldUnit, GetUnit(), static_cast<POINT&>(m_pt2), 1.0);
    ::ChangeUnit(nOldUnit, GetUnit(), static_cast<POINT&>(m_pt3), 1.0);
    RecalcBounds();
}

CString CGeoTriPointArc::GetObjectTypeName() const { return CString("三点圆弧"); }

void CGeoTriPointArc::DoRotateCCW(double degrees, CPoint centre) {
    // Converts degrees to radians and rotates each point about centre. The recomputed bounds then
    // follow the rotated arc.
    const double radians = degrees * kPi / 180.0;
    m_pt1 = RotatePoint(m_pt1, centre, radians);
    m_pt2 = RotatePoint(m_pt2, centre, radians);
    m_pt3 = RotatePoint(m_pt3, centre, radians);
    RecalcBounds();
}

POINT CGeoTriPointArc::TransformPoint(CGeoCoordinateTransformer& transformer, double x0, double y0, POINT p) const {
    // Each coordinate is converted into unit 6, offset by x0 or y0, and passed through the
    // transformer. A CBaseCoordinateTransformer's second offset is then subtracted, and the result
    // goes back to the object's unit through TruncLong.
    const int unit = GetUnit();
    const double xm = ::ChangeUnit(unit, 6, static_cast<double>(p.x), 1.0) + x0;
    const double ym = ::ChangeUnit(unit, 6, static_cast<double>(p.y), 1.0) + y0;
    // The outputs start as the inputs, so they hold defined values before Transform writes them.
    double xo = xm, yo = ym;
    transformer.Transform(xm, ym, xo, yo);
    if (transformer.IsKindOf(RUNTIME_CLASS(CBaseCoordinateTransformer))) {
        const CBaseCoordinateTransformer& base = static_cast<const CBaseCoordinateTransformer&>(transformer);
        xo -= base.GetSecondOffsetX();
        yo -= base.GetSecondOffsetY();
    }
    return POINT{TruncLong(::ChangeUnit(6, unit, xo, 1.0)), TruncLong(::ChangeUnit(6, unit, yo, 1.0))};
}

void CGeoTriPointArc::Transform(CGeoCoordinateTransformer& transformer, double x0, double y0) {
    // The three points are transformed independently, and the arc is refitted through them by
    // RecalcBounds.
    m_pt1 = TransformPoint(transformer, x0, y0, m_pt1);
    m_pt2 = TransformPoint(transformer, x0, y0, m_pt2);
    m_pt3 = TransformPoint(transformer, x0, y0, m_pt3);
    RecalcBounds();
}

int CGeoTriPointArc::GetSnapPointA(CPoint& point, CRect rect, int& nIndex, SNAPTYPE type, LONG lParam) {
    // The centre and radius are fetched up front for every snap type.
    const CPoint c = GetCenter();
    const double r = GetRadius();
    switch (type) {
        case SNAP_CENTER: return SnapToCenterPoint(c, r, r, point, rect, lParam) ? 1 : 0;
        case SNAP_VERTEX: {
            // Vertex snapping offers all three stored points, in order.
            std::unique_ptr<POINT[]> pts(new POINT[3]{m_pt1, m_pt2, m_pt3});
            return SnapToVertex(pts.get(), 3, point, rect, nIndex, lParam) ? 1 : 0;
        }
        case SNAP_NEAREST:
        case SNAP_TANGENT: {
            // The snap is found on the full circle and taken only when the arc itself passes through the
            // box. The tangent is drawn from the caller's point.
            POINT q = point;
            const int snapped = type == SNAP_NEAREST ? SnapToCircleNearestPoint(c, r, r, q, rect, lParam)
                                                     : SnapToCircleTangentPoint(c, r, r, q, rect, lParam);
            if (snapped && ArcXRect(m_pt1, m_pt2, m_pt3, rect, 0)) {
                point = q;
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

// ---- painters ----

void CGeoTriPointArc::OnDrawWithSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                              const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8,
                                              void* pSymbolLib, int keepColours) {
    // result starts as an error, so a missing symbol or any failed DrawPoly falls back to the
    // plain painter.
    const int symbol = ChooseSymbol(pSymbolLib, view, SYMBOL_LINE);
    LONG result = QUENBY_ERR_ARGUMENT;
    if (symbol != 0) {
        POINT* points = nullptr;
        int count = 0;
        if (ExistACircle()) {
            // A real arc is flattened by ConvertTriPntArcToPLine with the fixed arguments 50 and
            // 360. Otherwise the defined points are copied into a new three-slot buffer, so both
            // branches hand a buffer to owned.
            ConvertTriPntArcToPLine(m_pt1, m_pt2, m_pt3, points, count, 50, 360);
        } else {
            POINT given[3];
            count = DefinedPoints(given);
            points = new POINT[3];
            std::copy(given, given + count, points);
        }
        std::unique_ptr<POINT[]> owned(points);
        // The points are mapped to device coordinates in place.
        RPtoLP(scale, origin, offset, points, points, count);
        CSymbolPainting painting(*this, static_cast<CSymbolLibIO*>(pSymbolLib), symbol, scale,
                                 scale2, keepColours, view.m_crLineColor);
        result = painting.DrawPoly(pDC, points, count, pClip, xorMode);
    }
    if (result != QUENBY_OK)
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
}

void CGeoTriPointArc::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                                 const GEOVIEW& view, RECT*, int xorMode, int, int scaleWidths) {
    if (!pDC || !pDC->m_hDC) return;
    // The defined points are mapped first because the end marks use them in both branches.
    POINT device[3];
    const int n = DefinedPoints(device);
    RPtoLP(scale, origin, offset, device, device, n);
    CShapePainter painter(pDC);
    // Draws with the line colour and no brush, so nothing is filled.
    painter.SelectPen(PS_SOLID, GetDevicePenWidth(view, scale, scale2, scaleWidths), view.m_crLineColor);
    painter.SelectStockObject(NULL_BRUSH);
    painter.SetXorMode(xorMode);
    if (ExistACircle()) {
        RECT circle{};
        POINT start{}, end{};
        // The arc's box and end points are each mapped to device coordinates.
        GetArcPara(m_pt1, m_pt2, m_pt3, circle, start, end, 0);
        const CRect box = RPtoLP(scale, origin, offset, circle);
        const CPoint s = RPtoLP(scale, origin, offset, start);
        const CPoint e = RPtoLP(scale, origin, offset, end);
        // Equal device end points would make GDI draw the full circle.
        if (s != e) ::Arc(pDC->m_hDC, box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y);
    } else if (n > 0) {
        ::MoveToEx(pDC->m_hDC, device[0].x, device[0].y, nullptr);
        for (int i = 1; i < n; ++i) ::LineTo(pDC->m_hDC, device[i].x, device[i].y);
    }
    // The end marks are drawn at the defined points, not along the flattened arc.
    DrawLineEndMarks(pDC, device, n, GetDangleType());
    painter.Restore();
}

int CGeoTriPointArc::OnSymbolizeOutput(CSymbolLibIO* pLib, CSymbolOutputer* pOutputer, CCoordsConverter* pConverter,
                                       GEOVIEW* pView) {
    // A missing collaborator or a zero line symbol returns 0, meaning nothing was output.
    if (!pLib || !pOutputer || !pConverter || !pView) return 0;
    const int symbol = pView->GetSymbol(SYMBOL_LINE);
    if (symbol == 0) return 0;
    const int unit = GetUnit();
    CSymbolPainting output(*this, pLib, symbol, pConverter);
    if (ExistACircle()) {
        // For a real arc, copies of the three points are converted to unit 3 and given to the
        // three-point OutputSymbol.
        POINT p1 = m_pt1, p2 = m_pt2, p3 = m_pt3;
        ::ChangeUnit(unit, 3, p1, 1.0);
        ::ChangeUnit(unit, 3, p2, 1.0);
        ::ChangeUnit(unit, 3, p3, 1.0);
        return pLib->OutputSymbol(pOutputer, symbol, p1, p2, p3, nullptr, pConverter, output.Attrib()) == QUENBY_OK
                   ? 1
                   : 0;
    }
    // Otherwise the defined points are converted to unit 3 and output as a polyline.
    POINT pts[3];
    const int n = DefinedPoints(pts);
    for (int i = 0; i < n; ++i) ::ChangeUnit(unit, 3, pts[i], 1.0);
    return output.OutputPoly(pOutputer, pts, n) == QUENBY_OK ? 1 : 0;
}

// ---- conversions ----

CGeoLine* CGeoTriPointArc::ConvertMeTo(WORD code, DWORD flags) const {
    // Conversion stops at nullptr when the base class disallows it.
    if (!CanConvertTo(code, flags)) return nullptr;
    switch (GetGLTType(code)) {
        case GLT_PLINE: {
            CGeoPLine* line;
            // The collinear three-point case is handled first. With fewer than three points there
            // is no circle, so the else branch returns nullptr.
            if (m_nSlotCount >= 3 && !ExistACircle()) {
                // Collinear: the broken line through the three points.
                const POINT pts[3] = {GetFirstPoint(), GetPoint(1), GetLastPoint()};
                line = new CGeoPLine(3, pts, 1);
            } else {
                if (!ExistACircle()) return nullptr;
                POINT* points = nullptr;
                int count = 0;
                ConvertTriPntArcToPLine(GetFirstPoint(), GetPoint(1), GetLastPoint(), points, count, 50, 360);
                // owned frees the flattened buffer when the branch ends.
                std::unique_ptr<POINT[]> owned(points);
                line = new CGeoPLine(count, points, 1);
            }
            // The polyline gets the arc's unit.
            line->SetUnit(GetUnit());
            return line;
        }
        case GLT_CIRCLE: {
            if (!ExistACircle()) return nullptr;
            // A radius circle built from the centre and the middle point, which lies on the
            // circle.
            CGeoCircle* circle = new CGeoCircle(GetCenterOfCircle(m_pt1, m_pt2, m_pt3), m_pt2);
            circle->SetUnit(GetUnit());
            return circle;
        }
        case GLT_TRIPOINTCIRCLE: {
            if (!ExistACircle()) return nullptr;
            // The same three points become a full circle, carrying the unit only.
            CGeoTriPointCircle* circle = new CGeoTriPointCircle(m_pt1, m_pt2, m_pt3);
            circle->SetUnit(GetUnit());
            return circle;
        }
        default: return nullptr;
    }
}

// CPolygonXPolygon: the common part of two closed polygon lines.
//
// Outside the box the two inputs' boxes share (with a unit to spare) only how often each ring winds
// round matters, so each ring is first reduced there to a path along that box's border. A segment that
// its ring also runs the other way (a bridge out to a hole or to another part and back) bounds nothing
// with its reverse, and both are left out: whether or not a vertex that a bridge passes within a unit
// of is written into it, the same rings give the same answer. The rest of the rings is then cut into
// segments and snap rounded in one pass: every vertex, and every crossing of two segments rounded to
// the nearest whole unit (floor of x + 0.5, computed exactly), is a hot pixel, the unit square round it
// closed at the left and bottom; each segment is replaced by the path through the centres of all hot
// pixels it passes through. No two of the resulting pieces cross or end inside one another (they meet
// at ends or lie on top of each other), so nothing is cut again and there is no limit on passes to
// reach; each piece lies within a unit of the segment it came from. A ring running out along a piece
// and straight back loses that spike. The pieces form a planar network whose faces are classified
// exactly by their winding numbers about each input (nonzero = inside), and the boundary of the faces
// inside both is traced as rings.
// Segments that come within a unit of each other are found through a packed tree of their boxes, so the
// work grows as n log n plus the pairs whose boxes overlap and the crossings; long spikes side by side
// (whose boxes all overlap) still cost a test per such pair.
//
// Coordinates are those of the inputs (32-bit, the whole range), with no unit conversion; a point of
// the answer lies within a unit of the exact boundary. An input may run either way round, touch or
// cross itself, or reach holes along a bridge traversed both ways (the two traversals cancel).
//
// The answer, when the common region has several separate parts, is the part of largest area: its
// outline counterclockwise (y axis up) from its lowest leftmost vertex, without repeated or straight-
// through vertices, and a hole of that part joined to the outline where it touches it, or else by a
// bridge run out and back along the horizontal line from the hole's lowest leftmost vertex to the
// nearest point of the outline on its left. Parts that touch only at points are not separate: they
// are one part, whose outline passes such a point once for each part that meets there (without
// crossing itself), as it does where a hole touches the outline. Rounding may pinch a neck narrower
// than a unit to such a point; the part stays whole.
//
// What rounding does in places thinner than a unit, which the answer does not show:
//   - Rounding may also part a neck narrower than a unit by a unit instead of pinching it, typically
//     where a vertex of one input lies within a unit inside an edge of the other: the edge and the edges
//     beside the vertex can be bent through pixels a unit apart, so that the two sides of the neck keep
//     an edge between them rather than a point. They are then separate parts, and only the larger side
//     is answered; the other (a sliver of a few square units, or all of a lobe beyond the neck) is left
//     out with no sign of it.
//   - Every point of the answer lies within a unit of the exact boundary, so its area may differ from
//     the exact common area by up to about its perimeter times a unit.
//
// When the outlines never meet and the answer is the whole of one input (it lies inside the other and
// around none of its holes), that input's own points are the answer, in its own order (a repeated
// closing point, and repeated consecutive points, left out), even where rounding pinched it. That input
// lies wholly inside the other, its bridges and spikes included: one that runs out of the other only
// along a bridge (to a part outside it, or out across it and back) is traced like any other, and the
// answer is the largest part inside both, without that bridge.
#pragma once

#include <afx/afx.h>
#include <win32/wintypes.h>

#include <vector>

class CGeoPolygonLine;

class CPolygonXPolygon : public CObject {
    DECLARE_DYNCREATE(CPolygonXPolygon)

public:
    CPolygonXPolygon();
    ~CPolygonXPolygon() override;

    CPolygonXPolygon(const CPolygonXPolygon&) = delete;
    CPolygonXPolygon& operator=(const CPolygonXPolygon&) = delete;

    // The common region of a and b as a new polygon line that the caller owns (no layer; its points in
    // ring order without a repeated closing point; see above for which part and in what order), or
    // NULL when the inputs share no area (disjoint, or meeting only along edges or at points), or when
    // either input is NULL or has fewer than three distinct points (or, leaving out what it runs both
    // ways, bounds nothing). The inputs are never modified. Only one part comes back: where a vertex
    // of one input lies within a unit of the other's edge, the common region beyond it may be a part
    // of its own and be left out (see above).
    CGeoPolygonLine* PolygonLineXPolygonLine(CGeoPolygonLine* a, CGeoPolygonLine* b);

private:
    friend class PolygonXPolygonProbe;  // the tests reach the planar helpers

    // Planar helpers on integer points, computed in double precision; every rounded coordinate is the
    // nearest whole unit (floor of x + 0.5), saturated to 32 bits.
    // Euclidean distance, 0 for equal points.
    static double iDist(POINT p, POINT q);
    // Distance from p to the infinite line through a and b; iDist(a, p) when a equals b.
    static double PointToLine(POINT a, POINT b, POINT p);
    // Intersection of the lines A x + B y + C = 0 given as {A, B, C}; 0 when parallel.
    static int CrossPoint1(const double line1[3], const double line2[3], double& x, double& y);
    // Intersection of the lines p1p2 and p3p4, rounded; 0 when parallel.
    static int CrossPoint2(POINT p1, POINT p2, POINT p3, POINT p4, POINT& out);
    // Crossing of the segments p1p2 and p3p4, rounded; 1 only when it lies in both segments' boxes
    // (borders included); 0 for a degenerate segment, boxes apart, or parallel lines.
    static int IfLineXLine(POINT p1, POINT p2, POINT p3, POINT p4, POINT& out);
    // Foot of the perpendicular from p onto the line ab, rounded; 1 only when the exact foot lies in
    // the segment's box (borders included).
    static int LineForm(POINT a, POINT b, POINT p, POINT& out);
    // Angle counterclockwise (y axis up) from the direction p->a to p->b, in [0, 2 pi); 0 when a or b
    // equals p.
    static double InsectionAngle(POINT p, POINT a, POINT b);
    // The two closed rings (points in order, no repeated closing point) cut by the snap rounding the
    // intersection uses, as pieces: two points a piece, a's first. A ring that runs no segment both ways
    // keeps its pieces in its own order; otherwise those segments are left out and the rest comes in
    // closed chains. Empty when a ring has nothing left.
    static std::vector<POINT> SnapRoundedPieces(const std::vector<POINT>& a, const std::vector<POINT>& b);
};

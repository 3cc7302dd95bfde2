/*
 * Triangles of a TIN that hold three vertex pointers, three neighbour links, bounds and the plane
 * z = a·x + b·y + c. Edge i runs from vertex i to vertex Next(i), and a link names the triangle
 * across that edge and the index of the same edge inside it. reconstruct flips the diagonal two
 * triangles share and relinks the four outer edges, and it returns a pointer to the new diagonal's
 * link. CrossCheck and the TerrainCheck family choose which edges to flip from each vertex's main
 * body and point number, and they add every flip to a caller's counter so that passes can repeat
 * until none occur. GetElevation reads only the stored coefficients, so CreatePlaneForm must run
 * after the vertices are final.
 */
#include "terrain/GeoTinTriangle.h"

#include "core/GeoHelpers.h"
#include "terrain/GeoDrawingParameter.h"
#include "vector/GeoTinPoint.h"
#include "vector/GeoPolygonLine.h"
#include "vector/SaturatingMath.h"

#include <afx/Dc.h>
#include <caddox/LineShape.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

IMPLEMENT_SERIAL(CGeoTinTriangle, CGeoVectorObject, 0)

namespace {

// Indices wrap around the triangle, so Next(2) is 0 and Prev(0) is 2; the vertex opposite edge i
// is Prev(i).
inline int Next(int i) { return (i + 1) % 3; }
inline int Prev(int i) { return (i + 2) % 3; }

// A body's y seen in the same frame as the vertices' GetY.
inline double BodyY(const CGeoVectorObject* body, int n) {
    const double y = body->GetY(n);
    // CrossCheck tests body segments against edges built from the vertices' GetX/GetY, so both
    // must be in one frame.
    return CGeoTinPoint::GetMinusY() ? -y : y;
}

}  // namespace

// Strictly anticlockwise p, q, r through GetX / GetY, exactly: 64-bit differences, 128-bit products. A
// determinant in doubles can lose its sign for nearly collinear vertices at large coordinates, and the
// flips must never turn a triangle over.
BOOL TinTurnsAnticlockwise(const CGeoTinPoint* p, const CGeoTinPoint* q, const CGeoTinPoint* r) {
    return TinCcw(p->GetX(), p->GetY(), q->GetX(), q->GetY(), r->GetX(), r->GetY()) ? TRUE : FALSE;
}

namespace {

// Adjacent positions on a closed ring of count points; with count 5, (4, 0) and (0, 4) are both
// consecutive. The long long keeps a + 1 from overflowing, and a count of 0 or less is rejected
// before the modulo.
inline bool Consecutive(int a, int b, int count) {
    if (count <= 0) return false;
    const long long ca = a, cb = b, c = count;
    return (ca + 1) % c == cb || (cb + 1) % c == ca;
}

}  // namespace

// ---- links -------------------------------------------------------------------------------------------

CGeoTinPoint* StGeoPointTriangleIndex::GetLowVertex() const {
    // The two ends are ordered by address, not by coordinates, so an edge gets the same low/high
    // pair whichever triangle and direction it is read from.
    CGeoTinPoint* a = triangle->GetVertex(edge);
    CGeoTinPoint* b = triangle->GetVertex(Next(edge));
    return a < b ? a : b;
}

CGeoTinPoint* StGeoPointTriangleIndex::GetHighVertex() const {
    CGeoTinPoint* a = triangle->GetVertex(edge);
    CGeoTinPoint* b = triangle->GetVertex(Next(edge));
    return a < b ? b : a;
}

CGeoTinPoint* StGeoPointTriangleIndex::GetOppositeVertex() const { return triangle->GetVertex(Prev(edge)); }

void StGeoPointTriangleIndex::Link(const StGeoPointTriangleIndex* other) const {
    // Copies first: other may point into a slot that the first assignment overwrites.
    const StGeoPointTriangleIndex self = *this;
    if (other) {
        const StGeoPointTriangleIndex far = *other;
        // Both sides are written, so each triangle sees the other; with no other link only this
        // side is cleared, and whatever pointed here is left unchanged.
        self.triangle->SetNeighbor(self.edge, &far);
        far.triangle->SetNeighbor(far.edge, &self);
    } else {
        self.triangle->SetNeighbor(self.edge, nullptr);
    }
}

// A result of 0 means both links span the same two vertices, that is, the two sides of one edge;
// ReconstructNeighborhood pairs links by this.
int CompareTriangleEdges(const StGeoPointTriangleIndex* a, const StGeoPointTriangleIndex* b) {
    const CGeoTinPoint* la = a->GetLowVertex();
    const CGeoTinPoint* lb = b->GetLowVertex();
    if (la != lb) return la < lb ? -1 : 1;
    const CGeoTinPoint* ha = a->GetHighVertex();
    const CGeoTinPoint* hb = b->GetHighVertex();
    if (ha != hb) return ha < hb ? -1 : 1;
    return 0;
}

// ---- free helpers -------------------------------------------------------------------------------------

double MinAngleOfPoints(const CGeoTinPoint* p1, const CGeoTinPoint* p2, const CGeoTinPoint* p3) {
    return TinCosMinAngle(p1->GetX(), p1->GetY(), p2->GetX(), p2->GetY(), p3->GetX(), p3->GetY());
}

namespace {

// The elimination for any n, or for an n known when compiling (std::integral_constant), which lets the
// plane forms of every triangle run unrolled through the very same operations.
template <typename Size>
int Solve(double* rows, double* rhs, double bound, Size n) {
    // The result is left in rhs. Each pivot row is scaled to make its pivot 1, so back
    // substitution needs only the last division. The test !(… >= bound) also fails on NaN. Example
    // from CreatePlaneForm: rows (0,0,1), (1,0,1), (0,1,1) with rhs 10, 12, 13 swap into order and
    // give a = 2, b = 3, c = 10.
    auto at = [&](int r, int c) -> double& { return rows[r * n + c]; };
    for (int i = 0; i < n - 1; ++i) {
        int pivot = i;
        for (int r = i + 1; r < n; ++r)
            if (std::fabs(at(r, i)) > std::fabs(at(pivot, i))) pivot = r;
        if (!(std::fabs(at(pivot, i)) >= bound)) return 0;
        if (pivot != i) {
            for (int c = 0; c < n; ++c) std::swap(at(pivot, c), at(i, c));
            std::swap(rhs[pivot], rhs[i]);
        }
        const double p = at(i, i);
        for (int c = i; c < n; ++c) at(i, c) /= p;
        rhs[i] /= p;
        for (int r = i + 1; r < n; ++r) {
            const double f = at(r, i);
            for (int c = i; c < n; ++c) at(r, c) -= f * at(i, c);
            rhs[r] -= f * rhs[i];
        }
    }
    rhs[n - 1] /= at(n - 1, n - 1);
    for (int r = n - 2; r >= 0; --r)
        for (int c = r + 1; c < n; ++c) rhs[r] -= at(r, c) * rhs[c];
    return 1;
}

}  // namespace

int SolvePlaneForm(double* rows, double* rhs, double bound, int n) { return Solve(rows, rhs, bound, n); }

// ---- the triangle --------------------------------------------------------------------------------------

CGeoTinTriangle::CGeoTinTriangle() = default;

CGeoTinTriangle::CGeoTinTriangle(CGeoTinPoint* p1, CGeoTinPoint* p2, CGeoTinPoint* p3) { initialize(p1, p2, p3); }

CGeoTinTriangle::~CGeoTinTriangle() = default;

void CGeoTinTriangle::Serialize(CArchive& ar) {
    // Beyond what the base class stores, only the three plane coefficients go through the archive.
    CGeoVectorObject::Serialize(ar);
    if (ar.IsStoring())
        ar << m_a << m_b << m_c;
    else
        ar >> m_a >> m_b >> m_c;
}

void CGeoTinTriangle::initialize(CGeoTinPoint* p1, CGeoTinPoint* p2, CGeoTinPoint* p3) {
    m_pVertex[0] = p1;
    m_pVertex[1] = p2;
    m_pVertex[2] = p3;
}

void CGeoTinTriangle::initialize(const CGeoTinTriangle& t) { initialize(t.m_pVertex[0], t.m_pVertex[1], t.m_pVertex[2]); }

void CGeoTinTriangle::SetPosition() {
    if (!HasVertices()) return;
    SetPosition(m_pVertex[0]->GetPoint(), m_pVertex[1]->GetPoint(), m_pVertex[2]->GetPoint());
}

// Top takes the largest y and bottom the smallest, so for these bounds top ≥ bottom.
void CGeoTinTriangle::SetPosition(const CPoint& a, const CPoint& b, const CPoint& c) {
    m_rcBounds.left = std::min({a.x, b.x, c.x});
    m_rcBounds.right = std::max({a.x, b.x, c.x});
    m_rcBounds.top = std::max({a.y, b.y, c.y});
    m_rcBounds.bottom = std::min({a.y, b.y, c.y});
    BoundsChanged();
}

CRect CGeoTinTriangle::GetBounds() const { return m_rcBounds; }

void CGeoTinTriangle::MakeAnticlockwise() {
    // The test is strict, so a collinear triple is also swapped. m_Neighbor is not touched, so
    // after a swap the edge indices no longer match their links.
    if (!TinTurnsAnticlockwise(m_pVertex[0], m_pVertex[1], m_pVertex[2])) std::swap(m_pVertex[1], m_pVertex[2]);
}

double CGeoTinTriangle::GetCosMinAngle() const { return MinAngleOfPoints(m_pVertex[0], m_pVertex[1], m_pVertex[2]); }

double CGeoTinTriangle::GetMinAngle() const {
    double c = GetCosMinAngle();
    // Rounding can push the cosine a little above 1, where acos would give NaN.
    if (c > 1.0) c = 1.0;
    return std::acos(c);
}

double CGeoTinTriangle::GetAngle(int i) const {
    auto sq = [](const CGeoTinPoint* p, const CGeoTinPoint* q) {
        const double dx = static_cast<double>(p->GetX()) - q->GetX();
        const double dy = static_cast<double>(p->GetY()) - q->GetY();
        return dx * dx + dy * dy;
    };
    const CGeoTinPoint* v = m_pVertex[i];
    const double s1 = sq(v, m_pVertex[Prev(i)]);
    const double s2 = sq(v, m_pVertex[Next(i)]);
    const double s3 = sq(m_pVertex[Next(i)], m_pVertex[Prev(i)]);
    // Law of cosines: sides 3 and 4 at v with 5 opposite give s1 = 9, s2 = 16, s3 = 25 and c = 0,
    // which is a right angle.
    double c = (s1 + s2 - s3) / 2.0 / std::sqrt(s1 * s2);
    // 0/0 for a vertex on top of a neighbour: take the angle as 0 rather than NaN.
    if (std::isnan(c)) c = 1.0;
    c = std::max(-1.0, std::min(1.0, c));
    return std::acos(c);
}

BOOL CGeoTinTriangle::IsContinuePoints(int i) const { return m_pVertex[i]->IsNeighborPoint(m_pVertex[Next(i)]); }

// The three steps must return to the start, so count must divide 3. This holds for numbers 0, 1, 2
// on a three-point body, but numbers 3, 4, 0 on a five-point body fail because (0 + 1) % 5 is not
// 3.
BOOL CGeoTinTriangle::IsTypeB() const {
    CGeoVectorObject* body = m_pVertex[0]->GetMainBody();
    if (!body || m_pVertex[1]->GetMainBody() != body || m_pVertex[2]->GetMainBody() != body) return FALSE;
    const long long count = body->GetPoints();
    if (count <= 0) return FALSE;
    for (int i = 0; i < 3; ++i)
        if ((static_cast<long long>(m_pVertex[i]->GetNumber()) + 1) % count != m_pVertex[Next(i)]->GetNumber())
            return FALSE;
    return TRUE;
}

// A null body shared by all three also passes the first test, and IsTypeB then returns FALSE for
// it.
BOOL CGeoTinTriangle::IsTypeA() const {
    CGeoVectorObject* body = m_pVertex[0]->GetMainBody();
    if (m_pVertex[1]->GetMainBody() != body || m_pVertex[2]->GetMainBody() != body) return FALSE;
    return IsTypeB() ? FALSE : TRUE;
}

// ---- flips ---------------------------------------------------------------------------------------------

void CGeoTinTriangle::reconstruct(int a, StGeoPointTriangleIndex* link) {
    CGeoTinTriangle* U = link->triangle;
    const int d = link->edge;
    const int f = Next(a), g = Prev(a), e = Next(d);
    // The outer links, read before anything changes.
    const StGeoPointTriangleIndex nU = U->m_Neighbor[e];
    const StGeoPointTriangleIndex nT = m_Neighbor[f];

    // The shared edge runs from vertex a to vertex f here and from d to e in U, with w = U's
    // vertex Prev(d) opposite. Vertex f becomes w and U's vertex e becomes g, giving (a, w, g) and
    // (U[d], g, w). This triangle's edge a is then U's old edge e, and U's edge d is this
    // triangle's old edge f, which is why nU and nT move. Edges f and e form the new diagonal.
    m_pVertex[f] = U->m_pVertex[Prev(d)];
    U->m_pVertex[e] = m_pVertex[g];

    StGeoPointTriangleIndex ta{this, static_cast<unsigned char>(a)};
    StGeoPointTriangleIndex ud{U, static_cast<unsigned char>(d)};
    StGeoPointTriangleIndex tf{this, static_cast<unsigned char>(f)};
    StGeoPointTriangleIndex ue{U, static_cast<unsigned char>(e)};
    ta.Link(nU.triangle ? &nU : nullptr);
    ud.Link(nT.triangle ? &nT : nullptr);
    tf.Link(&ue);
}

// It checks exactly the two triangles the flip would make, (v_i, w, g) and (v_next, g, w), so a
// flip never leaves one of them flat or turned over.
BOOL CGeoTinTriangle::CanFlip(int i, const CGeoTinPoint* w) const {
    const CGeoTinPoint* g = m_pVertex[Prev(i)];
    return TinTurnsAnticlockwise(m_pVertex[i], w, g) && TinTurnsAnticlockwise(m_pVertex[Next(i)], g, w);
}

int CGeoTinTriangle::reconstruct(int i, StGeoPointTriangleIndex** out) {
    *out = GetNeighbor(i);
    if (!*out || IsContinuePoints(i)) return 0;
    if (!CanFlip(i, (*out)->GetOppositeVertex())) return 0;
    reconstruct(i, *out);
    *out = &m_Neighbor[Next(i)];
    return 1;
}

int CGeoTinTriangle::reconstruct(int a, int b, StGeoPointTriangleIndex** out) {
    // Vertices 0 and 1 give edge 0, and vertices 0 and 2 give edge 2, which runs from 2 to 0.
    return reconstruct(b == Next(a) ? a : b, out);
}

int CGeoTinTriangle::ReconstructNeighborhood(CGeoTinTriangle* other) {
    // Up to 3 + 6 + 3 entries: the outer links of both triangles and their six own edges. Sorting
    // brings the two sides of each edge together, and each equal adjacent pair is then linked.
    StGeoPointTriangleIndex entries[12];
    int n = 0;
    for (int i = 0; i < 3; ++i)
        if (m_Neighbor[i].triangle && m_Neighbor[i].triangle != other) entries[n++] = m_Neighbor[i];
    for (int i = 0; i < 3; ++i) {
        entries[n++] = StGeoPointTriangleIndex{this, static_cast<unsigned char>(i)};
        entries[n++] = StGeoPointTriangleIndex{other, static_cast<unsigned char>(i)};
    }
    for (int i = 0; i < 3; ++i)
        if (other->m_Neighbor[i].triangle && other->m_Neighbor[i].triangle != this)
            entries[n++] = other->m_Neighbor[i];
    // With fewer than ten entries the own links of both are cleared first, so an edge that finds
    // no partner below ends with no neighbour.
    if (n < 10)
        for (int i = 0; i < 3; ++i) {
            m_Neighbor[i] = StGeoPointTriangleIndex();
            other->m_Neighbor[i] = StGeoPointTriangleIndex();
        }
    // Insertion sort: at most twelve entries, and equal edges keep their order (which std::sort of so
    // few elements also does, being an insertion sort below sixteen).
    for (int k = 1; k < n; ++k) {
        const StGeoPointTriangleIndex e = entries[k];
        int j = k;
        for (; j > 0 && CompareTriangleEdges(&e, &entries[j - 1]) < 0; --j) entries[j] = entries[j - 1];
        entries[j] = e;
    }
    // A matched pair is consumed whole, so if three entries were equal, the third would stay
    // unlinked.
    for (int k = 0; k + 1 < n;) {
        if (CompareTriangleEdges(&entries[k], &entries[k + 1]) == 0) {
            entries[k].Link(&entries[k + 1]);
            k += 2;
        } else {
            ++k;
        }
    }
    return 1;
}

// ---- plane form and elevation --------------------------------------------------------------------------

void CGeoTinTriangle::CreatePlaneForm() {
    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = m_pVertex[i]->GetX();
        y[i] = m_pVertex[i]->GetY();
        z[i] = m_pVertex[i]->GetZ();
    }
    CreatePlaneForm(x, y, z);
}

void CGeoTinTriangle::CreatePlaneForm(const double x[3], const double y[3], const double z[3]) {
    double rows[9], rhs[3];
    for (int i = 0; i < 3; ++i) {
        rows[i * 3 + 0] = x[i];
        rows[i * 3 + 1] = y[i];
        rows[i * 3 + 2] = 1.0;
        rhs[i] = z[i];
    }
    // Collinear or coincident vertices make a pivot fall below 1e-8. The fallback is then a flat
    // plane at the first vertex's height, with a message for each such triangle.
    if (Solve(rows, rhs, 1e-8, std::integral_constant<int, 3>())) {
        m_a = rhs[0];
        m_b = rhs[1];
        m_c = rhs[2];
    } else {
        AfxMessageBox("Error: Plane form");
        m_a = 0.0;
        m_b = 0.0;
        m_c = z[0];
    }
}

LONG CGeoTinTriangle::GetElevation(int x, int y, double k) const {
    // The result is the plane's height divided by k, with 0.5 added before truncation. With a = 2,
    // b = 3, c = 10 at (1, 1): k = 1 gives 15, and k = 2 gives trunc(7.5 + 0.5) = 8. A negative
    // −2.7 gives −2.
    const double v = std::trunc((m_a * x + m_b * y + m_c) / k + 0.5);
    // Saturated: a plane far outside its triangle, or k near 0, must not overflow the conversion.
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return static_cast<LONG>(v);
}

// ---- segment forcing -----------------------------------------------------------------------------------

int CGeoTinTriangle::CrossCheck(LONG& count) {
    // For each vertex, the body segments from its point s to neighbouring points are tested
    // against the opposite edge j–k. These are s − 1 and s + 1 (unless that is vertex j's number),
    // plus the last point when s is 0 on a CGeoPolygonLine. A crossing tries to flip edge j.
    for (int i = 0; i < 3; ++i) {
        const int j = Next(i), k = Prev(i);
        CGeoVectorObject* B = m_pVertex[i]->GetMainBody();
        if (!B) continue;
        const int n = B->GetPoints();
        if (n < 2) continue;
        if (m_pVertex[j]->IsNeighborPoint(m_pVertex[k])) continue;
        const int s = m_pVertex[i]->GetNumber();
        const bool jOnB = m_pVertex[j]->GetMainBody() == B;
        const int nj = m_pVertex[j]->GetNumber();

        int others[3];
        int m = 0;
        if (s == 0 && B->IsKindOf(RUNTIME_CLASS(CGeoPolygonLine))) others[m++] = n - 1;
        if (s > 0 && !(jOnB && nj == s - 1)) others[m++] = s - 1;
        if (s < n - 1 && !(jOnB && nj == s + 1)) others[m++] = s + 1;

        const double ex1 = m_pVertex[j]->GetX(), ey1 = m_pVertex[j]->GetY();
        const double ex2 = m_pVertex[k]->GetX(), ey2 = m_pVertex[k]->GetY();
        const double x1 = m ? B->GetX(s) : 0.0, y1 = m ? BodyY(B, s) : 0.0;
        for (int q = 0; q < m; ++q) {
            const double x2 = B->GetX(others[q]), y2 = BodyY(B, others[q]);
            if (!::CrossPoint(x1, y1, x2, y2, ex1, ey1, ex2, ey2, nullptr, nullptr)) continue;
            StGeoPointTriangleIndex* link = nullptr;
            // After a flip the vertices have changed, so the call returns at once. Otherwise the
            // neighbour across edge j is asked to flip the edge through which the segment leaves
            // it.
            if (reconstruct(j, &link)) {
                ++count;
                return 1;
            }
            if (link) {
                CGeoTinTriangle* U = link->triangle;
                U->CrossCheck2(x1, y1, x2, y2, link->edge, count);
            }
        }
    }
    return 0;
}

int CGeoTinTriangle::CrossCheck2(double x1, double y1, double x2, double y2, int edge, LONG& count) {
    const int e1 = Next(edge);
    const double ax = m_pVertex[e1]->GetX(), ay = m_pVertex[e1]->GetY();
    const double bx = m_pVertex[Next(e1)]->GetX(), by = m_pVertex[Next(e1)]->GetY();
    // The segment enters U through edge and leaves through Next(edge) if it crosses that edge, and
    // through Prev(edge) otherwise. Only this one step is taken.
    const int exit = ::CrossPoint(x1, y1, x2, y2, ax, ay, bx, by, nullptr, nullptr) ? e1 : Prev(edge);
    StGeoPointTriangleIndex* link = nullptr;
    if (reconstruct(exit, &link)) {
        ++count;
        return 1;
    }
    return 0;
}

// ---- terrain checks ------------------------------------------------------------------------------------

namespace {

// Vertex indices of the lowest and highest number: both start at 0; vertex 1, then 2, replaces the lowest
// when strictly smaller, otherwise the highest when strictly larger.
void LowHigh(CGeoTinTriangle* t, int& lo, int& hi) {
    lo = hi = 0;
    for (int v = 1; v < 3; ++v) {
        if (t->GetVertex(v)->GetNumber() < t->GetVertex(lo)->GetNumber())
            lo = v;
        else if (t->GetVertex(v)->GetNumber() > t->GetVertex(hi)->GetNumber())
            hi = v;
    }
}

// A null body never counts as one body.
bool OneBody(CGeoTinTriangle* t) {
    CGeoVectorObject* b = t->GetVertex(0)->GetMainBody();
    return b && t->GetVertex(1)->GetMainBody() == b && t->GetVertex(2)->GetMainBody() == b;
}

}  // namespace

// The chord skipping one point is flipped: numbers 4, 5, 6 flip the 4–6 edge. Across the wrap on a
// ten-point body, 0, 1, 9 flip 1–9, and 0, 8, 9 flip 8–0. It returns 1 whether or not the flip
// succeeds, which makes TerrainCheck skip the later checks for this triangle; other shapes return
// 0.
int CGeoTinTriangle::TerrainCheckTypeB(LONG& count) {
    if (!OneBody(this)) return 0;
    int lo, hi;
    LowHigh(this, lo, hi);
    const int nlo = m_pVertex[lo]->GetNumber(), nhi = m_pVertex[hi]->GetNumber();
    const int points = m_pVertex[0]->GetMainBody()->GetPoints();
    StGeoPointTriangleIndex* out = nullptr;
    int flipped;
    if (static_cast<long long>(nhi) - nlo == 2) {
        flipped = reconstruct(lo, hi, &out);
    } else if (nlo == 0 && nhi == points - 1) {
        const int mid = 3 - lo - hi;
        const int m = m_pVertex[mid]->GetNumber();
        if (m == 1)
            flipped = reconstruct(mid, hi, &out);
        else if (m == points - 2)
            flipped = reconstruct(mid, lo, &out);
        else
            return 0;
    } else {
        return 0;
    }
    if (flipped) ++count;
    return 1;
}

// Equal lowest and highest numbers leave no edge to flip. After a flip, both triangles it leaves
// get the type B check. Any one-body triangle returns 1.
int CGeoTinTriangle::TerrainCheckTypeA(LONG& count) {
    if (!OneBody(this)) return 0;
    int lo, hi;
    LowHigh(this, lo, hi);
    StGeoPointTriangleIndex* out = nullptr;
    if (lo != hi && reconstruct(lo, hi, &out)) {
        ++count;
        CGeoTinTriangle* other = out->triangle;
        TerrainCheckTypeB(count);
        other->TerrainCheckTypeB(count);
    }
    return 1;
}

// The first edge that joins two non-consecutive points of one body, with the third vertex on
// another body, ends the search. It is flipped only when the triangle across is type A.
int CGeoTinTriangle::TerrainCheckTypeH(LONG& count) {
    for (int i = 0; i < 3; ++i) {
        CGeoTinPoint* a = m_pVertex[i];
        CGeoTinPoint* b = m_pVertex[Next(i)];
        CGeoVectorObject* body = a->GetMainBody();
        if (!body || b->GetMainBody() != body || m_pVertex[Prev(i)]->GetMainBody() == body) continue;
        if (Consecutive(a->GetNumber(), b->GetNumber(), body->GetPoints())) continue;
        StGeoPointTriangleIndex* link = GetNeighbor(i);
        if (link && link->triangle->IsTypeA()) {
            StGeoPointTriangleIndex* out = nullptr;
            if (reconstruct(i, &out)) ++count;
        }
        return 1;
    }
    return 0;
}

// The first edge whose ends share a body decides the result. Consecutive ends, including 0 with
// the last point, return 0. Otherwise the edge after it (or, when that has no neighbour, the edge
// before it) is flipped, but only if the vertex across lies on the same body with a number
// strictly between the chord's ends.
int CGeoTinTriangle::TerrainCheckTypeD(LONG& count) {
    for (int i = 0; i < 3; ++i) {
        CGeoTinPoint* a = m_pVertex[i];
        CGeoTinPoint* b = m_pVertex[Next(i)];
        CGeoVectorObject* body = a->GetMainBody();
        if (!body || b->GetMainBody() != body) continue;
        const int lo = std::min(a->GetNumber(), b->GetNumber());
        const int hi = std::max(a->GetNumber(), b->GetNumber());
        if (static_cast<long long>(hi) - lo == 1) return 0;
        if (lo == 0 && hi == body->GetPoints() - 1) return 0;
        int cand = Next(i);
        if (!GetNeighbor(cand)) {
            cand = Prev(i);
            if (!GetNeighbor(cand)) return 1;
        }
        CGeoTinPoint* w = GetNeighbor(cand)->GetOppositeVertex();
        if (!(w->GetMainBody() == body && w->GetNumber() > lo && w->GetNumber() < hi)) return 1;
        StGeoPointTriangleIndex* out = nullptr;
        if (reconstruct(cand, &out)) {
            ++count;
            CGeoTinTriangle* other = out->triangle;
            TerrainCheckTypeB(count);
            other->TerrainCheckTypeB(count);
        }
        return 1;
    }
    return 0;
}

// ---- drawing -------------------------------------------------------------------------------------------

void CGeoTinTriangle::Draw(CDC* pDC, StGeoDrawingParameter& parameter) {
    if (!pDC || !HasVertices()) return;
    POINT pts[4];
    for (int i = 0; i < 3; ++i) pts[i] = parameter.RPToLP(m_pVertex[i]->GetPoint());
    pts[3] = pts[0];
    // When rasterizing, the serial number stands in place of a colour for both fill and outline.
    // Polygon takes the three corners, while the outline below repeats the first corner to close
    // it.
    if (parameter.IsRasterizing()) {
        const COLORREF colour = static_cast<COLORREF>(m_lSerialNumber);
        CPen pen(PS_SOLID, 1, colour);
        CBrush brush(colour);
        CPen* oldPen = pDC->SelectObject(&pen);
        CBrush* oldBrush = pDC->SelectObject(&brush);
        pDC->Polygon(pts, 3);
        pDC->SelectObject(oldPen);
        pDC->SelectObject(oldBrush);
    } else {
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        CPen* oldPen = pDC->SelectObject(&pen);
        pDC->Polyline(pts, 4);
        pDC->SelectObject(oldPen);
    }
}

// Symbolized drawing draws nothing for a triangle.
void CGeoTinTriangle::OnDrawWithSymbolization(CDC*, UINT, UINT, CPoint, CPoint, const GEOVIEW&, RECT*, int, int, void*,
                                              int) {}

// Outline only, drawn with the view's line shape, width and colour and closed by repeating the
// first corner.
void CGeoTinTriangle::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT, CPoint origin, CPoint offset,
                                                 const GEOVIEW& view, RECT*, int, int, int) {
    if (!pDC || !HasVertices()) return;
    POINT pts[4];
    for (int i = 0; i < 3; ++i) pts[i] = RPtoLP(scale, origin, offset, m_pVertex[i]->GetPoint());
    pts[3] = pts[0];
    CPen pen(GetLineShape(view.m_nLineShape), geomath::TruncLong(view.m_fLineWidth), view.m_crLineColor);
    CPen* oldPen = pDC->SelectObject(&pen);
    pDC->Polyline(pts, 4);
    pDC->SelectObject(oldPen);
}

// Polygon intersection: the planar helpers, and the common region of two outlines traced through the
// scratch topology.
#include "vector/PolygonXPolygon.h"

#include "support/OverlayCases.h"
#include "vector/GeoPolygonLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class PolygonXPolygonProbe {
public:
    static double Angle(POINT p, POINT a, POINT b) { return CPolygonXPolygon::InsectionAngle(p, a, b); }
    static int Cross(POINT p1, POINT p2, POINT p3, POINT p4, POINT& out) {
        return CPolygonXPolygon::IfLineXLine(p1, p2, p3, p4, out);
    }
    static int Foot(POINT a, POINT b, POINT p, POINT& out) { return CPolygonXPolygon::LineForm(a, b, p, out); }
    static double ToLine(POINT a, POINT b, POINT p) { return CPolygonXPolygon::PointToLine(a, b, p); }
    static std::vector<POINT> Pieces(const std::vector<POINT>& a, const std::vector<POINT>& b) {
        return CPolygonXPolygon::SnapRoundedPieces(a, b);
    }
};

namespace {

using Pts = std::vector<POINT>;

std::unique_ptr<CGeoPolygonLine> Outline(const Pts& pts) {
    std::unique_ptr<CGeoPolygonLine> line(new CGeoPolygonLine);
    for (const POINT& p : pts) line->AddPoint(p);
    return line;
}

Pts Rect(int l, int b, int r, int t) { return {{l, b}, {r, b}, {r, t}, {l, t}}; }

// Measured from the first point, so coordinates near the 32-bit limits keep their precision.
double Area(const CGeoPolygonLine& line) {
    double s = 0;
    const int n = line.GetPoints();
    const POINT o = line.GetPoint(0);
    for (int i = 0; i < n; ++i) {
        POINT a = line.GetPoint(i), b = line.GetPoint((i + 1) % n);
        s += (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
             (static_cast<double>(b.x) - o.x) * (static_cast<double>(a.y) - o.y);
    }
    return s / 2;
}

std::unique_ptr<CGeoPolygonLine> Intersect(CPolygonXPolygon& x, const Pts& a, const Pts& b) {
    auto pa = Outline(a), pb = Outline(b);
    return std::unique_ptr<CGeoPolygonLine>(x.PolygonLineXPolygonLine(pa.get(), pb.get()));
}

}  // namespace

TEST(PolygonXPolygon, PlanarHelpers) {
    const double pi = 3.1415926;
    EXPECT_NEAR(PolygonXPolygonProbe::Angle({0, 0}, {10, 0}, {0, 10}), pi / 2, 1e-6);
    EXPECT_NEAR(PolygonXPolygonProbe::Angle({0, 0}, {0, 10}, {10, 0}), 3 * pi / 2, 1e-6);
    EXPECT_EQ(PolygonXPolygonProbe::Angle({0, 0}, {0, 0}, {10, 0}), 0);

    struct Case {
        POINT p1, p2, p3, p4;
        int want;
        POINT x;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}},    // crossing
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0, {}},          // parallel
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, 1, {10, 0}},   // touching end to end
        {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 0, {}},        // boxes apart
        {{0, 0}, {0, 0}, {0, -5}, {0, 5}, 0, {}},           // a degenerate segment
        {{0, 0}, {10, 0}, {5, 1}, {6, 10}, 0, {}},          // lines cross outside the segments
        // Crossings round to the nearest unit on either side of zero (halves upwards), so one near an
        // axis-parallel edge stays within it: x = -2.3 is -2, inside the edge from x = -3 to -2.
        {{-10, -3}, {0, -3}, {-3, -10}, {-2, 0}, 1, {-2, -3}},
        {{-5, -10}, {0, -5}, {-5, -5}, {0, -10}, 1, {-2, -7}},  // (-2.5, -7.5)
    };
    for (const Case& c : cases) {
        POINT x{-1, -1};
        EXPECT_EQ(PolygonXPolygonProbe::Cross(c.p1, c.p2, c.p3, c.p4, x), c.want);
        if (c.want) {
            EXPECT_TRUE(x.x == c.x.x && x.y == c.x.y) << x.x << "," << x.y;
        }
    }

    POINT f{};
    EXPECT_EQ(PolygonXPolygonProbe::Foot({0, 0}, {100, 0}, {30, 40}, f), 1);
    EXPECT_TRUE(f.x == 30 && f.y == 0);
    EXPECT_EQ(PolygonXPolygonProbe::Foot({0, 0}, {100, 0}, {130, 40}, f), 0);
    EXPECT_DOUBLE_EQ(PolygonXPolygonProbe::ToLine({0, 0}, {100, 0}, {130, 40}), 40);  // the infinite line
    EXPECT_DOUBLE_EQ(PolygonXPolygonProbe::ToLine({0, 0}, {0, 0}, {3, 4}), 5);
}

TEST(PolygonXPolygon, OverlappingSquaresGiveTheOverlap) {
    CPolygonXPolygon x;
    auto r = Intersect(x, Rect(0, 0, 10000, 10000), Rect(5000, 5000, 15000, 15000));
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(std::fabs(Area(*r)), 25e6);
    for (int i = 0; i < r->GetPoints(); ++i) {
        POINT p = r->GetPoint(i);
        EXPECT_TRUE(p.x >= 5000 && p.x <= 10000 && p.y >= 5000 && p.y <= 10000) << p.x << "," << p.y;
    }
    EXPECT_GT(Area(*r), 0);  // traced counterclockwise
    // One object serves any number of intersections.
    auto again = Intersect(x, Rect(0, 0, 10000, 10000), Rect(5000, 5000, 15000, 15000));
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(std::fabs(Area(*again)), 25e6);
}

TEST(PolygonXPolygon, DisjointPolygonsGiveNull) {
    CPolygonXPolygon x;
    EXPECT_FALSE(Intersect(x, Rect(0, 0, 10000, 10000), Rect(20000, 0, 30000, 10000)));
    EXPECT_EQ(x.PolygonLineXPolygonLine(nullptr, nullptr), nullptr);
}

TEST(PolygonXPolygon, InnerPolygonIsTheAnswer) {
    CPolygonXPolygon x;
    Pts inner = {{3000, 3000}, {7000, 3000}, {7000, 7000}, {3000, 7000}};
    for (bool closed : {false, true}) {
        Pts in = inner;
        if (closed) in.push_back(in.front());  // the doubled closing point is thinned away
        auto r = Intersect(x, Rect(0, 0, 10000, 10000), in);
        ASSERT_TRUE(r) << closed;
        EXPECT_EQ(r->GetPoints(), 4) << closed;
        // a ring made of one closed line keeps the line's own vertex order
        for (int i = 0; i < 4 && r->GetPoints() == 4; ++i)
            EXPECT_TRUE(r->GetPoint(i).x == inner[i].x && r->GetPoint(i).y == inner[i].y) << i;
    }
}

TEST(PolygonXPolygon, VertexNearAnEdgeIsSnappedOntoIt) {
    CPolygonXPolygon x;
    // B's left side runs 400 units right of A's right side: it is snapped onto that side, and the
    // two squares then share an edge and nothing else.
    auto r = Intersect(x, Rect(0, 0, 10000, 10000), Rect(10400, 0, 20000, 10000));
    EXPECT_FALSE(r && std::fabs(Area(*r)) > 1e6);
    // A triangle poking into the square: the common part is the triangle's tip.
    auto tip = Intersect(x, Rect(0, 0, 10000, 10000), Pts{{5000, 5000}, {15000, 0}, {15000, 10000}});
    ASSERT_TRUE(tip);
    EXPECT_NEAR(std::fabs(Area(*tip)), 0.5 * 5000 * 5000, 2e3);
}

// Two overlapping regular polygons of 1 km radius: splitting at their crossings ends (rounded crossings
// once made the pieces cross again a unit away, without end), and the overlap is the lens inside both.
TEST(PolygonXPolygon, OverlappingCirclesGiveTheLens) {
    for (int n : {8, 16, 64}) {
        auto circle = [n](double cx, double cy) {
            Pts pts;
            for (int k = 0; k < n; ++k) {
                const double t = 2 * 3.14159265358979 * k / n;
                pts.push_back({static_cast<LONG>(std::lround(cx + 1e6 * std::cos(t))),
                               static_cast<LONG>(std::lround(cy + 1e6 * std::sin(t)))});
            }
            return pts;
        };
        CPolygonXPolygon x;
        auto r = Intersect(x, circle(0, 0), circle(800000, 300000));
        ASSERT_TRUE(r) << n;
        EXPECT_GT(std::fabs(Area(*r)), 1e11) << n;
        for (int i = 0; i < r->GetPoints(); ++i) {
            POINT p = r->GetPoint(i);
            EXPECT_LE(std::hypot(p.x, p.y), 1e6 + 2) << n;
            EXPECT_LE(std::hypot(p.x - 800000.0, p.y - 300000.0), 1e6 + 2) << n;
        }
    }
}

// Squares overlapping anywhere in the coordinate range give their overlap, below zero as above it.
TEST(PolygonXPolygon, OverlapAnywhereInTheRange) {
    const LONG big = 2147480000;
    const LONG origins[][2] = {{0, 0}, {-20000, -20000}, {-15000, 3000}, {3000, -15000}, {-big, -big}, {big - 20000, big - 20000}};
    for (const auto& o : origins) {
        CPolygonXPolygon x;
        const LONG l = o[0], b = o[1];
        auto r = Intersect(x, Rect(l, b, l + 10000, b + 10000), Rect(l + 5000, b + 5000, l + 15000, b + 15000));
        ASSERT_TRUE(r) << l << "," << b;
        EXPECT_DOUBLE_EQ(Area(*r), 25e6) << l << "," << b;
        ASSERT_EQ(r->GetPoints(), 4);
        // counterclockwise from the lowest leftmost corner
        EXPECT_TRUE(r->GetPoint(0).x == l + 5000 && r->GetPoint(0).y == b + 5000);
        EXPECT_TRUE(r->GetPoint(1).x == l + 10000 && r->GetPoint(1).y == b + 5000);
    }
}

// A U and a rectangle over its notch: the rectangle's corners all lie on or inside the U's outline,
// yet the notch between them is outside the U; only the two parts in the arms are common, and the
// larger is the answer.
TEST(PolygonXPolygon, NotchOutsideOneInputIsNotAnAnswer) {
    CPolygonXPolygon x;
    const Pts u = {{0, 0}, {9000, 0}, {9000, 9000}, {6000, 9000}, {6000, 3000}, {3000, 3000}, {3000, 9000}, {0, 9000}};
    auto notch = Intersect(x, u, Rect(3000, 3000, 6000, 9000));
    EXPECT_FALSE(notch);
    auto arms = Intersect(x, u, Rect(1000, 5000, 6500, 7000));
    ASSERT_TRUE(arms);
    EXPECT_DOUBLE_EQ(Area(*arms), 2000.0 * 2000);  // the left arm's part; the right one is 500 x 2000
    for (int i = 0; i < arms->GetPoints(); ++i) EXPECT_LE(arms->GetPoint(i).x, 3000);
}

// A polygon with a hole (a ring that runs out to the hole along a bridge and back) against a square
// that covers it: the answer keeps the hole, joined to the outline by a bridge.
TEST(PolygonXPolygon, HoleIsKept) {
    CPolygonXPolygon x;
    const Pts framed = {{0, 0}, {3000, 7000}, {7000, 7000}, {7000, 3000}, {3000, 3000}, {3000, 7000}, {0, 0},
                        {10000, 0}, {10000, 10000}, {0, 10000}};
    auto r = Intersect(x, framed, Rect(-1000, -1000, 11000, 11000));
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(Area(*r), 1e8 - 16e6);
}

// Only what lies near the other outline's box takes part; what lies beyond it must still bound
// exactly what it bounded there. (1) A bridge to a hole leaves the outline at a corner far outside the
// square, with a stretch beyond the square before it and an edge back into the square after it (its
// two sides must stay on top of each other). (2) Spikes poking
// out across the square's edges at a slant, side by side. (3) An outline round the square on three
// sides, never reaching it, bounds nothing there. (4) An outline going twice round the square.
TEST(PolygonXPolygon, StretchesBeyondTheOtherBoxKeepWhatTheyBound) {
    CPolygonXPolygon x;
    const Pts square = Rect(2000, 2000, 6000, 6000);
    // (1) A notch from (10000,9000) down to (4000,5500) cuts the triangle (3555.6,6000) (4000,5500)
    // (4857.1,6000) off the square; the hole takes 2000 x 2000 more. The bridge crosses the square's
    // surroundings off the whole units.
    const Pts bridged = {{10000, 9000}, {5000, 5000}, {5000, 3000}, {3000, 3000}, {3000, 5000}, {5000, 5000},
                         {10000, 9000}, {4000, 5500}, {0, 10000}, {0, 0}, {10000, 0}};
    auto r = Intersect(x, bridged, square);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(Area(*r), 16e6 - 4e6 - 0.5 * (4857 - 3556) * 500);  // its corners on y = 6000 rounded

    // (2) Teeth of a comb, each 20 units wide at the square's top edge, slanting out far beyond it.
    Pts comb = {{1000, 1000}, {7000, 1000}};
    for (int k = 14; k >= 1; --k) {
        const int at = 2000 + 400 * k;  // a tooth's foot, on the line y = 4000
        comb.push_back({at + 20, 4000});
        comb.push_back({at + 20 + 300000, 4000 + 600000});
        comb.push_back({at + 300000, 4000 + 600000});
        comb.push_back({at, 4000});
    }
    comb.push_back({1000, 4000});
    r = Intersect(x, comb, square);
    ASSERT_TRUE(r);
    // Below the square's top each tooth is 20 units across, cut off by its right edge (rows of one
    // unit: the widths change slope only on whole rows).
    double teeth = 0;
    for (int k = 1; k <= 14; ++k)
        for (int y = 4000; y < 6000; ++y) {
            const double left = 2000 + 400 * k + (y + 0.5 - 4000) / 2;
            teeth += std::max(0.0, std::min(20.0, 6000 - left));
        }
    EXPECT_NEAR(Area(*r), 4000.0 * 2000 + teeth, 14 * 50);  // crossings rounded to whole units

    // (3) A U round the square, clear of it on every side.
    const Pts u = {{0, 0}, {8000, 0}, {8000, 8000}, {7000, 8000}, {7000, 1000}, {1000, 1000}, {1000, 8000}, {0, 8000}};
    EXPECT_FALSE(Intersect(x, u, square));
    // (4) Twice round: the square is covered.
    const Pts twice = {{0, 0}, {8000, 0}, {8000, 8000}, {0, 8000}, {0, 0}, {8000, 0}, {8000, 8000}, {0, 8000}};
    r = Intersect(x, twice, square);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(std::fabs(Area(*r)), 16e6);
}

// A crossing off the whole units left of zero goes to the nearest one: the slanted edge meets y = -3
// at x = -2.3, so the corner is (-2, -3).
TEST(PolygonXPolygon, CrossingRoundsToTheNearestUnitBelowZero) {
    CPolygonXPolygon x;
    auto r = Intersect(x, Rect(-10, -10, 10, -3), Pts{{-20, -10}, {-3, -10}, {-2, 0}, {-20, 0}});
    ASSERT_TRUE(r);
    const Pts want = {{-10, -10}, {-3, -10}, {-2, -3}, {-10, -3}};
    ASSERT_EQ(r->GetPoints(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(r->GetPoint(i).x == want[i].x && r->GetPoint(i).y == want[i].y) << i;
}

namespace {

// The common part of two convex counterclockwise polygons, clipped exactly in doubles (the reference
// for the cases below), as its area.
double ConvexCommonArea(const Pts& subject, const Pts& clip) {
    std::vector<std::pair<double, double>> poly;
    for (const POINT& p : subject) poly.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    const POINT o = subject[0];  // measured from here, so far coordinates keep their precision
    for (auto& q : poly) q = {q.first - o.x, q.second - o.y};
    for (size_t i = 0; i < clip.size() && !poly.empty(); ++i) {
        const double ax = static_cast<double>(clip[i].x) - o.x, ay = static_cast<double>(clip[i].y) - o.y;
        const double bx = static_cast<double>(clip[(i + 1) % clip.size()].x) - o.x, by = static_cast<double>(clip[(i + 1) % clip.size()].y) - o.y;
        auto side = [&](const std::pair<double, double>& q) { return (bx - ax) * (q.second - ay) - (by - ay) * (q.first - ax); };
        std::vector<std::pair<double, double>> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const auto& p = poly[k];
            const auto& q = poly[(k + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                out.push_back({p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)});
            }
        }
        poly.swap(out);
    }
    double s = 0;
    for (size_t k = 0; k < poly.size(); ++k) {
        const auto& p = poly[k];
        const auto& q = poly[(k + 1) % poly.size()];
        s += p.first * q.second - q.first * p.second;
    }
    return s / 2;
}

double Perimeter(const Pts& pts) {
    double s = 0;
    for (size_t i = 0; i < pts.size(); ++i)
        s += std::hypot(static_cast<double>(pts[(i + 1) % pts.size()].x) - pts[i].x, static_cast<double>(pts[(i + 1) % pts.size()].y) - pts[i].y);
    return s;
}

// A convex ring: the hull of n points at random angles on a circle, counterclockwise.
Pts RandomConvex(std::mt19937& rng, int n, double cx, double cy, double r) {
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    Pts pts;
    for (int i = 0; i < n; ++i) {
        const double t = angle(rng);
        pts.push_back({static_cast<LONG>(std::lround(cx + r * std::cos(t))), static_cast<LONG>(std::lround(cy + r * std::sin(t)))});
    }
    std::sort(pts.begin(), pts.end(), [](POINT a, POINT b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](POINT o, POINT a, POINT b) {
        return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) - (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
    };
    Pts hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (const POINT& p : pts) {
            while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();
        std::reverse(pts.begin(), pts.end());
    }
    return hull;
}

Pts Moved(Pts pts, LONG dx, LONG dy) {
    for (POINT& p : pts) p = {p.x + dx, p.y + dy};
    return pts;
}

Pts Turned(const Pts& pts, double cx, double cy, double angle) {
    Pts out;
    for (const POINT& p : pts) {
        const double x = p.x - cx, y = p.y - cy;
        out.push_back({static_cast<LONG>(std::lround(cx + x * std::cos(angle) - y * std::sin(angle))),
                       static_cast<LONG>(std::lround(cy + x * std::sin(angle) + y * std::cos(angle)))});
    }
    return out;
}

}  // namespace

// A ring against its own copy moved by a unit or two: rounding each crossing to the nearest unit once
// made crossings a unit further on, cut after cut, and the answer came back empty or far too small.
// The common part must come back whole, wherever the pair lies.
TEST(PolygonXPolygon, NearCoincidentCopiesKeepTheirCommonArea) {
    CPolygonXPolygon x;
    // The smallest such pair: two triangles one unit apart in y, sharing 115,344 square units.
    const Pts t1 = {{36, 942}, {423, 159}, {204, 4}}, t2 = {{36, 943}, {423, 160}, {204, 5}};
    auto r = Intersect(x, t1, t2);
    ASSERT_TRUE(r);
    EXPECT_NEAR(std::fabs(Area(*r)), ConvexCommonArea(Pts(t1.rbegin(), t1.rend()), Pts(t2.rbegin(), t2.rend())), Perimeter(t1));
    EXPECT_NEAR(std::fabs(Area(*r)), 115344, Perimeter(t1));

    std::mt19937 rng(48);
    const LONG far = 2100000000;
    const LONG origins[][2] = {{0, 0}, {far, -far}, {-far, far}};
    const LONG moves[][2] = {{1, 0}, {0, 1}, {1, 1}, {2, -1}, {-1, 2}, {-2, -2}};
    int checked = 0;
    for (int k = 0; k < 60; ++k) {
        const auto& o = origins[k % 3];
        const double radius = k % 2 ? 500 + k * 37 : 1e6;
        const Pts a = RandomConvex(rng, 5 + k % 40, o[0], o[1], radius);
        if (a.size() < 3) continue;
        const auto& m = moves[k % 6];
        const Pts b = k % 5 == 4 ? Turned(a, o[0], o[1], 1e-5) : Moved(a, m[0], m[1]);
        auto got = Intersect(x, a, b);
        const double want = ConvexCommonArea(a, b);
        ASSERT_TRUE(got) << k << ": no answer where the common area is " << want;
        EXPECT_NEAR(Area(*got), want, Perimeter(a)) << k;
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// The pieces snap rounding leaves meet only at their ends or lie on top of each other: never crossing,
// never a piece's end inside another piece. Checked piece against piece on rings and their near copies.
TEST(PolygonXPolygon, SnapRoundedPiecesNeverCross) {
    typedef __int128 Wide;
    auto cross = [](POINT o, POINT a, POINT b) {
        const Wide c = static_cast<Wide>(static_cast<std::int64_t>(a.x) - o.x) * (static_cast<std::int64_t>(b.y) - o.y) -
                       static_cast<Wide>(static_cast<std::int64_t>(a.y) - o.y) * (static_cast<std::int64_t>(b.x) - o.x);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    };
    auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    // p strictly inside the segment ab (on its line, between its ends)
    auto inside = [&](POINT a, POINT b, POINT p) {
        if (cross(a, b, p) != 0 || same(p, a) || same(p, b)) return false;
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    };
    int pairs = 0;
    auto check = [&](const Pts& a, const Pts& b, int k) {
        const Pts pieces = PolygonXPolygonProbe::Pieces(a, b);
        ASSERT_GE(pieces.size(), 2 * (a.size() + b.size()) - 4);
        for (size_t i = 0; i < pieces.size(); i += 2) {
            const POINT p1 = pieces[i], p2 = pieces[i + 1];
            ASSERT_FALSE(same(p1, p2)) << k;
            for (size_t j = i + 2; j < pieces.size(); j += 2) {
                const POINT q1 = pieces[j], q2 = pieces[j + 1];
                if ((same(p1, q1) && same(p2, q2)) || (same(p1, q2) && same(p2, q1))) continue;  // on top
                const int d1 = cross(q1, q2, p1), d2 = cross(q1, q2, p2), d3 = cross(p1, p2, q1), d4 = cross(p1, p2, q2);
                EXPECT_FALSE(d1 * d2 < 0 && d3 * d4 < 0) << k << ": pieces cross";
                EXPECT_FALSE(inside(q1, q2, p1) || inside(q1, q2, p2) || inside(p1, p2, q1) || inside(p1, p2, q2))
                    << k << ": a piece ends inside another (" << p1.x << "," << p1.y << ")-(" << p2.x << "," << p2.y << ") ("
                    << q1.x << "," << q1.y << ")-(" << q2.x << "," << q2.y << ")";
                ++pairs;
            }
        }
    };
    std::mt19937 rng(4848);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 120; ++k) {
        const double r = k % 3 == 0 ? 50 + 200 * unit(rng) : 1e5 + 1e6 * unit(rng);
        const LONG cx = k % 4 == 0 ? 2147000000 - 3000000 : 0;
        Pts a;
        std::vector<double> angles(static_cast<size_t>(6 + k % 30));
        for (double& t : angles) t = 2 * M_PI * unit(rng);
        std::sort(angles.begin(), angles.end());
        for (double t : angles) {
            const double d = r * (0.2 + 0.8 * unit(rng));
            a.push_back({static_cast<LONG>(std::lround(cx + d * std::cos(t))), static_cast<LONG>(std::lround(d * std::sin(t)))});
        }
        check(a, k % 2 ? Moved(a, 1 + k % 2, (k / 2) % 3 - 1) : Turned(a, static_cast<double>(cx), 0, 1e-5 * (1 + k % 7)), k);
    }
    // Spiky rings of some hundreds of vertices: long spikes side by side at every slant, close enough
    // near the centre to pass within a unit of each other, against a copy a unit or so off and against
    // a circle through them; the search for near segments prunes runs of spikes by their turned
    // outlines there.
    for (int k = 0; k < 6; ++k) {
        const double r = 2e5 * (1 + k);
        const LONG cx = k % 2 ? -2147000000 + 3000000 : 0;
        Pts spiky, circle;
        for (int i = 0; i < 400; ++i) {
            const double t = 2 * M_PI * i / 400, d = r * (0.002 + unit(rng));
            spiky.push_back({static_cast<LONG>(std::lround(cx + d * std::cos(t))), static_cast<LONG>(std::lround(d * std::sin(t)))});
            circle.push_back({static_cast<LONG>(std::lround(cx + 0.1 * r + 0.5 * r * std::cos(t))), static_cast<LONG>(std::lround(0.5 * r * std::sin(t)))});
        }
        check(spiky, k / 2 == 0 ? Moved(spiky, 1, -1) : k / 2 == 1 ? Turned(spiky, static_cast<double>(cx), 0, 2e-5) : circle, 1000 + k);
    }
    // Long needles of many vertices crossing at shallow angles, at any slant: the runs of segments
    // meeting there meet near their ends, where only the exact shape of their turned outlines tells.
    for (int k = 0; k < 12; ++k) {
        auto needle = [&](double angle, double along) {
            Pts n;
            const double ux = std::cos(angle), uy = std::sin(angle), len = 4e6, width = 50 + 500 * unit(rng);
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i <= 150; ++i) {
                    const double t = (side ? 150 - i : i) * len / 150 - along, w = side ? width : -width;
                    n.push_back({static_cast<LONG>(std::lround(t * ux - w * uy)), static_cast<LONG>(std::lround(t * uy + w * ux))});
                }
            return n;
        };
        const double slant = 2 * M_PI * unit(rng);
        check(needle(slant, 4e6 * unit(rng)), needle(slant + 0.02 + 0.3 * unit(rng), 4e6 * unit(rng)), 2000 + k);
    }
    EXPECT_GT(pairs, 10000);
}

// A ring that turns back sharply: the far end of a segment's neighbour in the ring lies in a pixel the
// segment passes (here (40, 0), four tenths of a unit below the segment between (0, 0) and (100, 1)),
// so the segment must be cut there. In a triangle no other segment ends there. Each case puts the
// turn at another place in the ring, the seam where the ring closes included. Checked on the pieces:
// none may pass through the pixel of a piece end that is not its own end (the square shrunk a little,
// so that which of two touching pixels a border point belongs to does not matter).
TEST(PolygonXPolygon, SharpTurnsAreCutWhereTheNeighbourEnds) {
    // Whether the segment pq meets the square of half side h about c (doubles: the cases are small).
    auto meets = [](POINT p, POINT q, POINT c, double h) {
        double lo = 0, hi = 1;
        const double d[2] = {static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y};
        const double from[2] = {static_cast<double>(c.x) - h - p.x, static_cast<double>(c.y) - h - p.y};
        for (int k = 0; k < 2; ++k) {
            if (d[k] == 0) {
                if (from[k] > 0 || from[k] + 2 * h < 0) return false;
                continue;
            }
            double t0 = from[k] / d[k], t1 = (from[k] + 2 * h) / d[k];
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        }
        return lo <= hi;
    };
    const Pts far = Rect(1000, 1000, 1100, 1100);  // the other ring, out of the way
    const struct {
        const char* where;
        Pts ring;
    } cases[] = {
        {"a triangle, the turn first", {{0, 0}, {100, 1}, {40, 0}}},
        {"a triangle, the turn second", {{40, 0}, {0, 0}, {100, 1}}},
        {"a triangle, the turn last", {{100, 1}, {40, 0}, {0, 0}}},
        {"after, inside the ring", {{0, 0}, {100, 1}, {40, 0}, {0, 60}}},
        {"after, across the seam", {{100, 1}, {40, 0}, {0, 60}, {0, 0}}},
        {"before, inside the ring", {{40, 0}, {100, 1}, {0, 0}, {0, 60}}},
        {"before, across the seam", {{100, 1}, {0, 0}, {0, 60}, {40, 0}}},
        {"both ways, a zigzag", {{0, 0}, {100, 1}, {40, 0}, {90, 1}, {70, 0}, {0, 60}}},
    };
    for (const auto& c : cases) {
        for (int order = 0; order < 2; ++order) {
            const Pts pieces = order == 0 ? PolygonXPolygonProbe::Pieces(c.ring, far) : PolygonXPolygonProbe::Pieces(far, c.ring);
            bool cut = false;
            for (size_t i = 0; i < pieces.size(); i += 2) {
                const POINT p = pieces[i], q = pieces[i + 1];
                cut = cut || (p.x == 40 && p.y == 0) || (q.x == 40 && q.y == 0);
                for (const POINT& e : pieces) {
                    if ((e.x == p.x && e.y == p.y) || (e.x == q.x && e.y == q.y)) continue;
                    EXPECT_FALSE(meets(p, q, e, 0.49)) << c.where << ": (" << p.x << "," << p.y << ")-(" << q.x << "," << q.y
                                                       << ") passes the pixel of (" << e.x << "," << e.y << ")";
                }
            }
            EXPECT_TRUE(cut) << c.where;
        }
    }
}

namespace {

Pts PointsOf(const CGeoPolygonLine& line) {
    Pts out;
    for (int i = 0; i < line.GetPoints(); ++i) out.push_back(line.GetPoint(i));
    return out;
}

// Whether two edges of the ring cross properly (a ring may pass a point twice, never cross itself).
bool CrossesItself(const Pts& r) {
    auto side = [](POINT o, POINT a, POINT b) {
        const double c = (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
                         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    };
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const POINT a = r[i], b = r[(i + 1) % n], c = r[j], d = r[(j + 1) % n];
            if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return true;
        }
    return false;
}

size_t Count(const Pts& r, POINT p) {
    return static_cast<size_t>(std::count_if(r.begin(), r.end(), [&](POINT q) { return q.x == p.x && q.y == p.y; }));
}

}  // namespace

// Parts of the common region that touch only at a point are one answer, as a hole touching the
// outline is: the outline passes the point once for each. The neck: A's vertex (1788, 714) lies 0.68
// units from A's edge (2403,1369)-(1593,505); rounding pulls the edge onto the vertex, and A becomes
// two lobes (577,555 and 64,999) touching there.
TEST(PolygonXPolygon, PartsTouchingAtAPointStayOneAnswer) {
    const Pts a = {{2403, 1369}, {1593, 505}, {1166, 714}, {1788, 714}, {985, 1737}};  // 642,959, clockwise
    const Pts b = {{690, 495}, {5781, 495}, {690, 5304}};                              // all round A
    const LONG places[][2] = {{0, 0}, {1000000000, -1000000000}};
    for (const auto& at : places) {
        const LONG dx = at[0], dy = at[1];
        const Pts movedA = Moved(a, dx, dy);
        CPolygonXPolygon x;
        // B all round A: A itself, as it was given.
        for (bool swap : {false, true}) {
            auto r = swap ? Intersect(x, Moved(b, dx, dy), movedA) : Intersect(x, movedA, Moved(b, dx, dy));
            ASSERT_TRUE(r) << dx;
            const Pts got = PointsOf(*r);
            EXPECT_TRUE(got.size() == movedA.size() && std::equal(got.begin(), got.end(), movedA.begin(), [](POINT p, POINT q) {
                            return p.x == q.x && p.y == q.y;
                        })) << dx << " " << swap;
        }
        // A against itself: both lobes, pinched, the pinch passed twice.
        auto self = Intersect(x, movedA, movedA);
        ASSERT_TRUE(self) << dx;
        EXPECT_DOUBLE_EQ(Area(*self), 642959 - 405) << dx;  // the edge moved onto the vertex
        EXPECT_EQ(Count(PointsOf(*self), {1788 + dx, 714 + dy}), 2u) << dx;
        EXPECT_FALSE(CrossesItself(PointsOf(*self))) << dx;
    }

    struct Case {
        const char* name;
        Pts a, b;
        double area;
        POINT twice;  // the point the answer passes twice
    } cases[] = {
        // two squares touching at a corner, as one ring, and a square over both
        {"two squares at a corner", {{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}, {0, 1000}},
         Rect(-500, -500, 2500, 2500), 2e6, {1000, 1000}},
        // a square notched from below and one notched from above: two triangles meeting at the notches' tips
        {"two notches tip to tip", {{0, 0}, {1000, 1000}, {2000, 0}, {2000, 2000}, {0, 2000}},
         {{0, 0}, {2000, 0}, {2000, 2000}, {1000, 1000}, {0, 2000}}, 2e6, {1000, 1000}},
        // an island inside a frame's hole, touching its shore at (2000, 5000), half covered
        {"an island touching the shore of its lake",
         {{0, 5000}, {2000, 5000}, {2000, 8000}, {8000, 8000}, {8000, 2000}, {2000, 2000}, {2000, 5000}, {4000, 4000}, {4000, 6000},
          {2000, 5000}, {0, 5000}, {0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}},
         Rect(-1000, -1000, 5000, 11000), 5e7 - 1.8e7 + 2e6, {2000, 5000}},
    };
    for (const Case& c : cases) {
        CPolygonXPolygon x;
        auto r = Intersect(x, c.a, c.b);
        ASSERT_TRUE(r) << c.name;
        const Pts got = PointsOf(*r);
        EXPECT_DOUBLE_EQ(Area(*r), c.area) << c.name;
        EXPECT_EQ(Count(got, c.twice), 2u) << c.name;
        EXPECT_FALSE(CrossesItself(got)) << c.name;
    }
}

// A bridge that a ring runs out and back bounds nothing and is not noded. The rings (GEOS's overlay
// case geos-615 scaled to fill the range) meet in parts that touch at a vertex P; A's bridge passes
// 0.084 units beside P, so it crosses the edges leaving P 0.68 units off, and had that crossing been
// rounded (to the pixel above P's) it would have pulled both edges of a triangle at P through that
// pixel: the triangle's tip a unit off P, the triangle and the part behind it left out (1.40893e17 of
// 1.98232e17). The four lines are the same rings with P written into either bridge, both or neither:
// each answers the whole group, and all alike, either input first.
TEST(PolygonXPolygon, BridgePassingBesideATouchingVertexKeepsTheGroup) {
    const auto cases = overlaycases::Read(overlaycases::Fixture("overlay/bridge-beside-a-shared-vertex.cases"));
    ASSERT_EQ(cases.size(), 4u);
    Pts first;
    for (const auto& c : cases) {
        for (bool swap : {false, true}) {
            CPolygonXPolygon x;
            auto r = swap ? Intersect(x, c.b, c.a) : Intersect(x, c.a, c.b);
            ASSERT_TRUE(r) << c.id << " " << swap;
            EXPECT_NEAR(Area(*r), 1.98232e17, 1e12) << c.id << " " << swap;
            const Pts got = PointsOf(*r);
            EXPECT_FALSE(CrossesItself(got)) << c.id << " " << swap;
            if (first.empty()) first = got;
            EXPECT_TRUE(got.size() == first.size() && std::equal(got.begin(), got.end(), first.begin(), [](POINT p, POINT q) {
                            return p.x == q.x && p.y == q.y;
                        })) << c.id << " " << swap << " answers otherwise than " << cases[0].id;
        }
    }
}

// An input whose outline meets the other's only along a bridge it runs out and back is whole only when
// all of it lies inside the other. The bridge is left out before noding, so the outlines never meet;
// a bridge out to a part beyond the other (clipped away with what lies outside the common box), or a
// spike out across a slot in the other and back, must not bring the input back whole: the answer is
// the square, its corners in order. A ring with a spike lying wholly inside the other is still the
// answer as it was given.
TEST(PolygonXPolygon, BridgeOutOfTheOtherIsNoPartOfTheAnswer) {
    const Pts square = Rect(0, 0, 20, 20);
    const Pts box = Rect(-2, -2, 22, 22);
    // A box with a slot from its top down to y = -1, between x = 22 and 24 (two units clear of the square).
    const Pts slotted = {{-2, -2}, {40, -2}, {40, 22}, {24, 22}, {24, -1}, {22, -1}, {22, 22}, {-2, 22}};
    struct Case {
        const char* name;
        Pts a, b;
    } cases[] = {
        {"a triangle beyond the box", {{0, 0}, {20, 0}, {24, 8}, {28, 10}, {24, 12}, {24, 8}, {20, 0}, {20, 20}, {0, 20}}, box},
        {"a spike beyond the box", {{0, 0}, {20, 0}, {20, 10}, {30, 10}, {20, 10}, {20, 20}, {0, 20}}, box},
        {"a triangle beyond the box, the bridge with a bend",
         {{0, 0}, {20, 0}, {21, 5}, {26, 6}, {30, 2}, {30, 9}, {26, 6}, {21, 5}, {20, 0}, {20, 20}, {0, 20}}, box},
        {"a spike across the slot", {{0, 0}, {20, 0}, {20, 10}, {30, 10}, {20, 10}, {20, 20}, {0, 20}}, slotted},
        {"a triangle across the slot", {{0, 0}, {20, 0}, {20, 10}, {30, 10}, {36, 6}, {36, 14}, {30, 10}, {20, 10}, {20, 20}, {0, 20}}, slotted},
    };
    for (const Case& c : cases)
        for (bool swap : {false, true}) {
            CPolygonXPolygon x;
            auto r = swap ? Intersect(x, c.b, c.a) : Intersect(x, c.a, c.b);
            ASSERT_TRUE(r) << c.name << " " << swap;
            const Pts got = PointsOf(*r);
            EXPECT_TRUE(got.size() == 4 && std::equal(got.begin(), got.end(), square.begin(), [](POINT p, POINT q) {
                            return p.x == q.x && p.y == q.y;
                        })) << c.name << " " << swap << ": " << got.size() << " points, area " << Area(*r);
        }

    // All of it inside the other, a spike included: the input as it was given.
    const Pts inside = {{0, 0}, {20, 0}, {20, 10}, {26, 10}, {20, 10}, {20, 20}, {0, 20}};
    for (bool swap : {false, true}) {
        CPolygonXPolygon x;
        auto r = swap ? Intersect(x, Rect(-2, -2, 32, 22), inside) : Intersect(x, inside, Rect(-2, -2, 32, 22));
        ASSERT_TRUE(r) << swap;
        const Pts got = PointsOf(*r);
        EXPECT_TRUE(got.size() == inside.size() && std::equal(got.begin(), got.end(), inside.begin(), [](POINT p, POINT q) {
                        return p.x == q.x && p.y == q.y;
                    })) << swap;
        EXPECT_DOUBLE_EQ(Area(*r), 400) << swap;
    }
}

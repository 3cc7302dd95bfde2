// Polygon intersection against GEOS: the library's answer is the largest part of the common region,
// so it must cover the largest part of GEOS's intersection up to the rounding of crossings.
#include "GeosPeer.h"
#include "support/OverlayCases.h"

#include <climits>
#include <memory>

using namespace geospeer;

namespace {

struct Pair {
    std::string name;
    Shape a, b;
};

double Check(const Geos& g, const Pair& c) { return CheckIntersection(g, c.name, c.a, c.b); }

}  // namespace

Shape S(Ring outer, std::vector<Ring> holes = {}) { return Shape{std::move(outer), std::move(holes)}; }

TEST(IntersectionAgainstGeos, AwkwardPairs) {
    const LONG big = 2147483000;
    const Ring square = Rect(0, 0, 10000, 10000);
    const Ring u = {{0, 0}, {9000, 0}, {9000, 9000}, {6000, 9000}, {6000, 3000}, {3000, 3000}, {3000, 9000}, {0, 9000}};
    const Shape framed = S(Rect(0, 0, 10000, 10000), {Rect(3000, 3000, 6000, 7000)});
    const Shape twoHoles = S(Rect(0, 0, 20000, 10000), {Rect(2000, 5000, 6000, 8000), Rect(12000, 1000, 16000, 4000)});
    Shape nineHoles = S(Rect(0, 0, 10000, 10000));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) nineHoles.holes.push_back(Rect(1000 + 3000 * i, 1000 + 3000 * j, 2000 + 3000 * i, 2000 + 3000 * j));
    const Pair cases[] = {
        {"overlapping squares", S(square), S(Rect(5000, 5000, 15000, 15000))},
        {"overlapping squares left of and below the origin", S(Rect(-15000, -15000, -5000, -5000)), S(Rect(-10000, -10000, 0, 0))},
        {"squares across the origin", S(Rect(-7000, -3000, 3000, 7000)), S(Rect(-2000, -8000, 8000, 2000))},
        {"squares near the lowest coordinates", S(Rect(-big, -big, -big + 10000, -big + 10000)),
         S(Rect(-big + 5000, -big + 5000, -big + 15000, -big + 15000))},
        {"squares near the highest coordinates", S(Rect(big - 15000, big - 15000, big - 5000, big - 5000)),
         S(Rect(big - 10000, big - 10000, big, big))},
        {"triangles spanning the whole range", S({{-big, -big}, {big, -big}, {0, big}}), S({{-big, big}, {0, -big}, {big, big}})},
        {"a slanted square across the whole range", S(Rect(-big, -big, big, big)), S({{0, -big}, {big, 0}, {0, big}, {-big, 0}})},
        {"a U and a bar across its notch", S(u), S(Rect(1000, 5000, 8500, 7000))},
        {"a U and a rectangle over its notch only", S(u), S(Rect(3500, 4000, 5500, 8000))},
        {"the same square twice", S(square), S(square)},
        {"the same square, the other way round", S(square), S(Reversed(square))},
        {"sharing the whole bottom edge", S(square), S(Rect(0, 0, 10000, 5000))},
        {"sharing part of an edge from outside", S(square), S(Rect(10000, 2000, 20000, 8000))},
        {"inside, touching the outline at one edge", S(square), S(Rect(0, 2000, 4000, 8000))},
        {"a diamond touching a corner from outside", S(square), S({{10000, 10000}, {15000, 12000}, {12000, 15000}})},
        {"a triangle whose tip touches an edge from inside", S(square), S({{5000, 0}, {8000, 6000}, {2000, 6000}})},
        {"a vertex of each on the other's edge", S(Rect(0, 0, 10000, 10000)), S({{5000, 10000}, {10000, 5000}, {15000, 15000}})},
        {"crossing at a shared vertex", S({{0, 0}, {10000, 10000}, {0, 10000}}), S({{0, 0}, {10000, 0}, {0, 10000}})},
        {"a sliver one unit wide", S(square), S(Moved(square, 9999, 0))},
        {"shifted by one unit both ways", S(square), S(Moved(square, 1, 1))},
        {"a thin triangle across", S(square), S({{-5000, 4999}, {15000, 5000}, {-5000, 5001}})},
        {"a needle crossing at a shallow angle", S({{0, 0}, {1000000, 1}, {1000000, 3}, {0, 2}}), S({{0, 3}, {1000000, 0}, {1000000, 2}, {0, 5}})},
        {"a frame and a bar through its hole", framed, S(Rect(-1000, 4000, 11000, 6000))},
        {"a frame inside a larger square", framed, S(Rect(-1000, -1000, 11000, 11000))},
        {"a frame and a square inside its hole", framed, S(Rect(4000, 4000, 5500, 5500))},
        {"a frame and a square over its hole's corner", framed, S(Rect(5000, 5000, 12000, 12000))},
        {"two holes and a bar through both", twoHoles, S(Rect(-1000, 3000, 21000, 6000))},
        {"two holes, all covered", twoHoles, S(Rect(-1000, -1000, 21000, 11000))},
        {"two frames", framed, S(Moved(framed.outer, 2000, 2000), {Moved(framed.holes[0], 2000, 2000)})},
        {"nine holes, all covered", nineHoles, S(Rect(-1000, -1000, 11000, 11000))},
        {"nine holes and a bar through a row of them", nineHoles, S(Rect(-1000, 1500, 11000, 5500))},
        {"nine holes and a square inside", nineHoles, S(Rect(500, 500, 9500, 9500))},
        {"a square around the hole", framed, S(Rect(2500, 2500, 6500, 7500))},
        // A crossing rounded onto the common box's border leaves the first ring running out and back
        // along one segment.
        {"a rounded crossing that leaves a spike",
         S({{49, 62}, {41, 66}, {41, 74}, {30, 77}, {28, 73}, {27, 70}, {13, 66}, {14, 62}, {17, 59}, {18, 55},
            {15, 50}, {16, 50}, {15, 48}, {20, 49}, {22, 46}, {18, 39}, {27, 40}, {30, 45}, {30, 44}, {31, 35},
            {35, 39}, {35, 42}, {35, 47}, {37, 47}, {39, 48}, {45, 44}, {41, 53}, {40, 56}}),
         S({{35, 64}, {30, 61}, {14, 45}, {31, 51}})},
        {"a hole touching the outline, all covered", S(square, {{{0, 0}, {2000, 5000}, {5000, 2000}}}), S(Rect(-1000, -1000, 11000, 11000))},
        {"a hole touching the outline, half covered", S(square, {{{0, 0}, {2000, 5000}, {5000, 2000}}}), S(Rect(-1000, -1000, 3000, 11000))},
        {"a hole touching the outline, kept whole", S(square, {{{0, 0}, {2000, 5000}, {5000, 2000}}}), S(Rect(-1000, -1000, 8000, 11000))},
        {"a hole touching the outline away from its lowest corner", S(square, {{{0, 5000}, {3000, 6000}, {3000, 4000}}}), S(Rect(-1000, -1000, 8000, 11000))},
        {"disjoint", S(square), S(Rect(20000, 0, 30000, 10000))},
        {"one inside the other", S(square), S(Rect(3000, 3000, 7000, 7000))},
        {"the first inside the second", S(Rect(3000, 3000, 7000, 7000)), S(square)},
    };
    Geos g;
    for (const Pair& c : cases) Check(g, c);
}

// Random star-shaped rings, some spiky, at shifts that put them anywhere in the coordinate range.
TEST(IntersectionAgainstGeos, RandomStars) {
    Geos g;
    std::mt19937 rng(38);
    std::uniform_int_distribution<int> count(3, 60);
    std::uniform_real_distribution<double> unit(0, 1);
    const double shifts[] = {0, -1e6, 2.1e9, -2.1e9};
    int compared = 0;
    for (int k = 0; k < 400; ++k) {
        const double sx = shifts[k % 4], sy = shifts[(k / 4) % 4];
        const double r = 1000 + 1e6 * unit(rng);
        const double inner = unit(rng) * r;
        Ring a = RandomStar(rng, count(rng), sx, sy, inner, r);
        Ring b = RandomStar(rng, count(rng), sx + r * (unit(rng) - 0.5) * 2, sy + r * (unit(rng) - 0.5) * 2, unit(rng) * r, r);
        if (a.size() < 3 || b.size() < 3) continue;
        if (k % 3 == 0) b = Reversed(b);
        if (Check(g, {"random stars " + std::to_string(k), S(a), S(b)}) >= 0) ++compared;
    }
    EXPECT_GT(compared, 300);
}

// Large rings: two stars of 2,000 vertices overlapping by about a third, and circles of 10,000.
TEST(IntersectionAgainstGeos, LargeRings) {
    Geos g;
    std::mt19937 rng(2000);
    const double r = 5e6;
    Check(g, {"stars of 2,000 vertices", S(RandomStar(rng, 2000, 0, 0, 0.7 * r, r)), S(RandomStar(rng, 2000, 1.3 * r, 0, 0.7 * r, r))});
    Check(g, {"arm stars of 5,000 vertices", S(ArmStar(5000, 9, 0, 0, r, 0.3)), S(ArmStar(5000, 7, 0.8 * r, 0.2 * r, r, 0.3, 0.1))});
    Check(g, {"circles of 10,000 vertices", S(Circle(10000, 0, 0, r)), S(Circle(10000, r, 0, r))});
}

// Random star-shaped rings with a random star-shaped hole, against random stars and against each other.
TEST(IntersectionAgainstGeos, RandomHoles) {
    Geos g;
    std::mt19937 rng(3838);
    std::uniform_int_distribution<int> count(3, 40);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> many(12, 40);  // enough to go round the centre
    auto framed = [&](double cx, double cy, double r) {
        return S(RandomStar(rng, many(rng), cx, cy, 0.6 * r, r), {RandomStar(rng, many(rng), cx, cy, 0.1 * r, 0.5 * r)});
    };
    int compared = 0;
    for (int k = 0; k < 150; ++k) {
        const double r = 1e5 + 1e6 * unit(rng);
        const double cx = -1.5e9 * unit(rng), cy = 1.5e9 * unit(rng);
        const Shape a = framed(cx, cy, r);
        const double bx = cx + r * (unit(rng) - 0.5) * 2, by = cy + r * (unit(rng) - 0.5) * 2;
        const Shape b = k % 2 ? framed(bx, by, r * (0.5 + unit(rng))) : S(RandomStar(rng, count(rng), bx, by, 0.3 * r, r));
        if (Check(g, {"random holes " + std::to_string(k), a, b}) >= 0) ++compared;
    }
    EXPECT_GT(compared, 100);
}

// Random rings on a coarse grid, so that edges run along each other, vertices land on the other's
// edges and vertices meet: many of the pairs share edges and touch.
TEST(IntersectionAgainstGeos, RandomGridRings) {
    Geos g;
    std::mt19937 rng(1000);
    std::uniform_int_distribution<int> count(3, 16), cell(-4, 4);
    int compared = 0;
    for (int k = 0; k < 400; ++k) {
        auto grid = [&](double cx, double cy) {
            Ring r = RandomStar(rng, count(rng), cx, cy, 1, 6);
            for (POINT& p : r) p = {p.x * 1000 - 7000, p.y * 1000 + 3000};
            return r;
        };
        Ring a = grid(0, 0), b = grid(cell(rng), cell(rng));
        if (a.size() < 3 || b.size() < 3) continue;
        if (k % 2) b = Reversed(b);
        if (Check(g, {"grid rings " + std::to_string(k), S(a), S(b)}) >= 0) ++compared;
    }
    EXPECT_GT(compared, 200);
}

namespace {

// The ring turned by `angle` radians about (cx, cy), rounded to whole units.
Ring Turned(const Ring& r, double cx, double cy, double angle) {
    Ring out;
    for (const POINT& p : r) {
        const double x = p.x - cx, y = p.y - cy;
        out.push_back({static_cast<LONG>(std::lround(cx + x * std::cos(angle) - y * std::sin(angle))),
                       static_cast<LONG>(std::lround(cy + x * std::sin(angle) + y * std::cos(angle)))});
    }
    return out;
}

}  // namespace

// A ring against its own copy moved by a unit or two, slivers (a copy moved by up to seven units or
// turned by 1e-5 rad), and spiky stars against circles and against each other, anywhere in the range.
// Rounded crossings once crept along near-coincident edges until the answer was lost.
TEST(IntersectionAgainstGeos, NearCopiesSliversAndSpikes) {
    Geos g;
    std::mt19937 rng(4848);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> count(3, 60), step(-2, 2), wide(-7, 7);
    const double places[] = {0, -3e5, 2.1e9, -2.1e9};
    int compared = 0;
    for (int k = 0; k < 240; ++k) {
        const double cx = places[k % 4], cy = places[(k / 4) % 4];
        const double r = k % 3 == 0 ? 300 + 3000 * unit(rng) : 1e4 + 1e6 * unit(rng);
        const Ring a = RandomStar(rng, count(rng), cx, cy, (0.2 + 0.7 * unit(rng)) * r, r);
        if (a.size() < 3) continue;
        Ring b;
        std::string what;
        switch (k % 3) {
            case 0: {
                LONG dx = step(rng), dy = step(rng);
                if (dx == 0 && dy == 0) dx = 1;
                b = Moved(a, dx, dy);
                what = "a copy moved by " + std::to_string(dx) + "," + std::to_string(dy);
                break;
            }
            case 1: {
                const LONG dx = wide(rng), dy = wide(rng);
                b = Moved(a, dx, dy);
                what = "a sliver: a copy moved by " + std::to_string(dx) + "," + std::to_string(dy);
                break;
            }
            default:
                b = Turned(a, cx, cy, (k % 2 ? 1e-5 : -1e-5));
                what = "a sliver: a copy turned by 1e-5 rad";
        }
        if (k % 5 == 0) b = Reversed(b);
        if (Check(g, {what + " " + std::to_string(k), S(a), S(b)}) >= 0) ++compared;
    }
    EXPECT_GT(compared, 180);
    // Spiky stars: long spikes side by side, reaching nearly to the centre (two such stars cross each
    // other's spikes everywhere, so they stay small here).
    for (int k = 0; k < 12; ++k) {
        const double cx = places[k % 4], cy = places[(k + 1) % 4], r = 1e6 + 1e7 * unit(rng);
        const int n = k < 8 ? 300 : (k % 2 ? 5000 : 600);
        const Ring star = RandomStar(rng, n, cx, cy, 0.01 * r, r);
        const Ring other = k % 2 ? Circle(n, cx + 0.1 * r, cy, 0.6 * r) : RandomStar(rng, n, cx + 0.2 * r, cy - 0.1 * r, 0.02 * r, r);
        Check(g, {"a spiky star of " + std::to_string(n) + " vertices " + std::to_string(k), S(star), S(other)});
    }
}

namespace {

// A ring with a neck under a unit wide: the edge P -> Q and, between its ends, a vertex V of the ring
// less than a unit from it on the inside, so that rounding pulls the edge onto V and the ring becomes
// two lobes touching at V (P Q R1 V R2, both lobes on V's side of the edge), turned by any angle.
// Empty when no whole point lies close enough on the inside.
Ring Necked(std::mt19937& rng, double cx, double cy, double size) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double angle = 2 * M_PI * unit(rng), ux = std::cos(angle), uy = std::sin(angle);
    auto place = [&](double u, double v) {
        return POINT{static_cast<LONG>(std::lround(cx + u * ux - v * uy)), static_cast<LONG>(std::lround(cy + u * uy + v * ux))};
    };
    const double x0 = size * (unit(rng) - 0.5);
    const POINT p = place(-size, 0), q = place(size, 0);
    const POINT r1 = place(x0 + (size - x0) * (0.2 + 0.8 * unit(rng)), size * (0.1 + unit(rng)));
    const POINT r2 = place(-size + (x0 + size) * 0.8 * unit(rng), size * (0.1 + unit(rng)));
    // The whole point nearest the foot x0 that lies left of P -> Q, less than a unit from it.
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y, len = std::hypot(dx, dy);
    const double fx = p.x + (x0 + size) / (2 * size) * dx, fy = p.y + (x0 + size) / (2 * size) * dy;
    POINT v = {0, 0};
    double best = 2;
    for (LONG i = -2; i <= 2; ++i)
        for (LONG j = -2; j <= 2; ++j) {
            const POINT c = {static_cast<LONG>(std::lround(fx)) + i, static_cast<LONG>(std::lround(fy)) + j};
            const double d = (dx * (static_cast<double>(c.y) - p.y) - dy * (static_cast<double>(c.x) - p.x)) / len;
            const double along = std::hypot(c.x - fx, c.y - fy);
            if (d > 0.05 && d < 0.95 && along < best) {
                best = along;
                v = c;
            }
        }
    if (best > 1.5) return {};
    return {p, q, r1, v, r2};
}

}  // namespace

// Rings with a neck under a unit wide (a vertex within a unit of an edge on the inside, which rounding
// pinches to a point) against rings all round them, against themselves either way round, and against
// rings cutting one lobe or across the neck, anywhere in the range. GEOS keeps both lobes as one
// polygon; so must the library.
TEST(IntersectionAgainstGeos, NecksUnderAUnit) {
    Geos g;
    // The ring of the report: its vertex (1788,714) lies 0.68 units from its edge (2403,1369)-(1593,505).
    const Ring reported = {{2403, 1369}, {1593, 505}, {1166, 714}, {1788, 714}, {985, 1737}};
    const Ring around = {{690, 495}, {5781, 495}, {690, 5304}};
    for (const LONG at : {0, 1000000000}) {
        const Ring a = Moved(reported, at, -at);
        const std::string where = at ? " at (1e9, -1e9)" : "";
        Check(g, {"the reported neck and a triangle round it" + where, S(a), S(Moved(around, at, -at))});
        Check(g, {"the reported neck and itself" + where, S(a), S(a)});
        Check(g, {"the reported neck, the other way round, and itself" + where, S(Reversed(a)), S(a)});
    }
    std::mt19937 rng(5757);
    std::uniform_real_distribution<double> unit(0, 1);
    const double places[] = {0, -3e5, 2.1e9, -2.1e9};
    int compared = 0, made = 0;
    for (int k = 0; k < 160; ++k) {
        const double cx = places[k % 4], cy = places[(k / 4) % 4], size = 300 + 1e6 * unit(rng) * unit(rng);
        const Ring a = Necked(rng, cx, cy, size);
        if (a.empty()) continue;
        ++made;
        Ring b;
        std::string what;
        switch (k % 5) {
            case 0:
                b = Circle(40, cx, cy, 3 * size);
                what = "a circle round it";
                break;
            case 1:
                b = a;
                what = "itself";
                break;
            case 2:
                b = Reversed(a);
                what = "itself the other way round";
                break;
            case 3:
                b = Circle(30, cx + size * (unit(rng) - 0.5), cy + size * (unit(rng) - 0.5), size * (0.3 + unit(rng)));
                what = "a circle across it";
                break;
            default:
                b = Necked(rng, cx + size * (unit(rng) - 0.5) * 0.2, cy + size * (unit(rng) - 0.5) * 0.2, size);
                what = "another necked ring";
        }
        if (b.size() < 3) continue;
        if (k % 3 == 0 && k % 5 != 2) b = Reversed(b);
        if (Check(g, {"a neck " + std::to_string(k) + " and " + what + ": " + Describe(a), S(a), S(b)}) >= 0) ++compared;
    }
    EXPECT_GT(made, 140);
    EXPECT_GT(compared, 120);
}

// Rings of several parts joined by bridges, read from a cases file, against GEOS's intersection of the
// same rings made valid: the library's answer is the largest group of GEOS's parts that touch one
// another, here three parts meeting at a vertex that a bridge passes a fraction of a unit away from.
TEST(IntersectionAgainstGeos, BridgedRingsBesideATouchingVertex) {
    Geos g;
    for (const auto& c : overlaycases::Read(overlaycases::Fixture("overlay/bridge-beside-a-shared-vertex.cases"))) {
        SCOPED_TRACE(c.id);
        CGeoPolygonLine la(static_cast<int>(c.a.size()), c.a.data(), FALSE), lb(static_cast<int>(c.b.size()), c.b.data(), FALSE);
        CPolygonXPolygon x;
        std::unique_ptr<CGeoPolygonLine> ours(x.PolygonLineXPolygonLine(&la, &lb));
        ASSERT_TRUE(ours);
        Ring got;
        for (int i = 0; i < ours->GetPoints(); ++i) got.push_back(ours->GetPoint(i));

        GEOSGeometry* ga = g.ValidPolygon(c.a);
        GEOSGeometry* gb = g.ValidPolygon(c.b);
        GEOSGeometry* gx = ga && gb ? GEOSIntersection_r(g.h(), ga, gb) : nullptr;
        ASSERT_TRUE(gx) << "GEOS failed";
        // GEOS's parts with area, and the group that touches its largest, part after part.
        std::vector<const GEOSGeometry*> parts;
        for (int i = 0; i < GEOSGetNumGeometries_r(g.h(), gx); ++i)
            if (g.Area(GEOSGetGeometryN_r(g.h(), gx, i)) > 0) parts.push_back(GEOSGetGeometryN_r(g.h(), gx, i));
        ASSERT_FALSE(parts.empty());
        std::sort(parts.begin(), parts.end(), [&](const GEOSGeometry* p, const GEOSGeometry* q) { return g.Area(p) > g.Area(q); });
        std::vector<char> reached(parts.size(), 0);
        std::vector<size_t> group = {0};
        reached[0] = 1;
        for (size_t k = 0; k < group.size(); ++k)
            for (size_t j = 0; j < parts.size(); ++j) {
                double d = 1;
                if (!reached[j] && GEOSDistance_r(g.h(), parts[group[k]], parts[j], &d) && d == 0) {
                    reached[j] = 1;
                    group.push_back(j);
                }
            }
        EXPECT_GE(group.size(), 3u) << "the parts meeting at the vertex";
        std::vector<GEOSGeometry*> copies;
        for (size_t k : group) copies.push_back(GEOSGeom_clone_r(g.h(), parts[k]));
        GEOSGeometry* target = g.UnionOf(copies);
        ASSERT_TRUE(target);
        GEOSGeometry* mine = g.ValidPolygon(got);
        EXPECT_LE(g.DifferenceArea(mine, target), Allowance(Perimeter(got) + g.Length(target)))
            << "area " << SignedArea(got) << " against GEOS's group " << g.Area(target);
        g.Destroy(mine);
        g.Destroy(target);
        g.Destroy(gx);
        g.Destroy(ga);
        g.Destroy(gb);
    }
}

namespace {

// A ring whose parts are joined by a bridge walked out and back: a square of side s at (x, y), and from
// its corner (x + s, y) a bridge out to a triangle beyond the other polygon, each laid out at random
// in proportion to s. `across` puts the triangle inside the other instead, with the bridge crossing a
// slot cut into it from the top; `spike` leaves the triangle out (the bridge runs out to its far end
// and straight back). Turned by a quarter turn `turn` times about the square's centre.
struct BridgedPair {
    Ring a, b;
};

BridgedPair Bridged(std::mt19937& rng, double s, double x, double y, bool across, bool spike, int turn) {
    std::uniform_real_distribution<double> unit(0, 1);
    auto len = [&](double lo, double hi) { return std::max(2.0, std::round(s * (lo + (hi - lo) * unit(rng)))); };
    const double mL = len(0.02, 0.3), mB = len(0.04, 0.3), mR = len(0.02, 0.3), mT = len(0.02, 0.3);
    // The bridge's far end, beyond the box's right side (or beyond the slot), and the triangle there.
    const double px = x + s + mR + len(0.1, 0.5), py = across ? y + s * (0.2 + 0.6 * unit(rng)) : y + s * (1.6 * unit(rng) - 0.3);
    const double w = len(0.1, 0.5), h = len(0.1, 0.5) * (unit(rng) < 0.5 ? -1 : 1), u = std::round(s * (unit(rng) - 0.5));
    auto pt = [](double px0, double py0) { return POINT{static_cast<LONG>(px0), static_cast<LONG>(py0)}; };
    BridgedPair c;
    if (spike)
        c.a = {pt(x, y), pt(x + s, y), pt(px, py), pt(x + s, y), pt(x + s, y + s), pt(x, y + s)};
    else
        c.a = {pt(x, y), pt(x + s, y), pt(px, py), pt(px + w, py + u), pt(px, py + h), pt(px, py), pt(x + s, y), pt(x + s, y + s), pt(x, y + s)};
    const double l = x - mL, b = y - mB, t = y + s + mT;
    if (!across) {
        c.b = Rect(static_cast<LONG>(l), static_cast<LONG>(b), static_cast<LONG>(x + s + mR), static_cast<LONG>(t));
    } else {
        // Wide enough for the triangle, with the slot between the square and the bridge's end: from
        // the top down to below the bridge, which leaves the square's corner at y.
        const double r = px + w + mR, top = std::max(t, std::max(py + std::abs(u), py + h) + mT);
        const double bottom = std::min(b, std::min(py - std::abs(u), py + h) - mB);
        const double slotL = x + s + std::floor(mR / 2), slotR = std::max(slotL + 1, std::floor((x + s + mR + px) / 2));
        const double slotB = std::floor((bottom + y) / 2);
        c.b = {pt(l, bottom), pt(r, bottom), pt(r, top), pt(slotR, top), pt(slotR, slotB), pt(slotL, slotB), pt(slotL, top), pt(l, top)};
    }
    for (int k = 0; k < turn; ++k)
        for (Ring* r : {&c.a, &c.b})
            for (POINT& p : *r) {
                const LONG dx = p.x - static_cast<LONG>(x), dy = p.y - static_cast<LONG>(y);
                p = {static_cast<LONG>(x) + static_cast<LONG>(s) - dy, static_cast<LONG>(y) + dx};
            }
    return c;
}

// The intersection of two single rings (either may be bridged) both ways round against GEOS's of the
// same rings made valid: the library's answer must be GEOS's largest part up to rounding, in area and
// in shape (every point of it within a unit and a half of that part: no bridge left running out of it).
void CheckAgainstLargestPart(const Geos& g, const std::string& name, const Ring& a, const Ring& b) {
    GEOSGeometry* ga = g.ValidPolygon(a);
    GEOSGeometry* gb = g.ValidPolygon(b);
    GEOSGeometry* gx = ga && gb ? GEOSIntersection_r(g.h(), ga, gb) : nullptr;
    ASSERT_TRUE(gx) << name << ": GEOS failed";
    const GEOSGeometry* part = g.LargestPart(gx);
    ASSERT_TRUE(part) << name << ": GEOS finds no area";
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(name + (order ? ", b with a" : ", a with b"));
        CGeoPolygonLine la(static_cast<int>(a.size()), a.data(), FALSE), lb(static_cast<int>(b.size()), b.data(), FALSE);
        CPolygonXPolygon x;
        std::unique_ptr<CGeoPolygonLine> ours(order ? x.PolygonLineXPolygonLine(&lb, &la) : x.PolygonLineXPolygonLine(&la, &lb));
        ASSERT_TRUE(ours);
        Ring got;
        for (int i = 0; i < ours->GetPoints(); ++i) got.push_back(ours->GetPoint(i));
        EXPECT_FALSE(SameRing(got, a)) << "the bridged input came back whole";
        GEOSGeometry* mine = g.ValidPolygon(got);
        const double allowed = Allowance(Perimeter(got) + g.Length(part));
        EXPECT_NEAR(std::fabs(SignedArea(got)), g.Area(part), allowed) << Describe(got);
        EXPECT_LE(g.DifferenceArea(mine, part), allowed) << Describe(got);
        for (const POINT& p : got) {
            GEOSGeometry* at = GEOSGeom_createPointFromXY_r(g.h(), p.x, p.y);
            double d = 0;
            GEOSDistance_r(g.h(), at, part, &d);
            EXPECT_LE(d, 1.5) << "(" << p.x << "," << p.y << ") lies off GEOS's answer; " << Describe(got);
            g.Destroy(at);
        }
        g.Destroy(mine);
    }
    g.Destroy(gx);
    g.Destroy(ga);
    g.Destroy(gb);
}

}  // namespace

// An outline that crosses the other only along a bridge: a square inside a box, bridged out to a
// triangle beyond it. The bridge is left out of the network and the outlines never meet, yet the input
// is not whole inside the other; the answer is the square. Generated at sides from 2 to 1e8 units,
// anywhere in the range, turned every way, also with the bridge crossing a slot in the other to a
// triangle inside it, or to nothing (a spike out across the slot and back).
TEST(IntersectionAgainstGeos, BridgedPartsOutsideTheOther) {
    Geos g;
    const Ring a = {{0, 0}, {20, 0}, {24, 8}, {28, 10}, {24, 12}, {24, 8}, {20, 0}, {20, 20}, {0, 20}};
    CheckAgainstLargestPart(g, "the reported square bridged to a triangle", a, Rect(-2, -2, 22, 22));

    std::mt19937 rng(7575);
    std::uniform_real_distribution<double> unit(0, 1);
    const double sides[] = {2, 20, 1000, 1e5, 1e8};
    for (int k = 0; k < 200; ++k) {
        const double s = sides[k % 5];
        const bool across = k % 4 == 3 && s >= 20, spike = across && k % 8 == 7;
        // Room for the layout (under 4 s each way from the corner) anywhere in the range.
        const double x = std::floor((unit(rng) - 0.5) * (4.2e9 - 8 * s)), y = std::floor((unit(rng) - 0.5) * (4.2e9 - 8 * s));
        BridgedPair c = Bridged(rng, s, x, y, across, spike, k / 5 % 4);
        if (k % 3 == 1) c.a = Reversed(c.a);
        const std::string kind = spike ? " (a spike across a slot)" : across ? " (across a slot)" : "";
        CheckAgainstLargestPart(g, "case " + std::to_string(k) + kind + ": " + Describe(c.a) + " and " + Describe(c.b), c.a, c.b);
    }
}

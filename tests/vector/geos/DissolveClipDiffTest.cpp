// Dissolve and layer clip against GEOS: a dissolve must cover what GEOS's union of the same cells
// covers (net area, and inside/outside at every cell's middle); a clip must keep the length GEOS's
// intersection of each line with the clip polygon keeps, up to the rounding of its crossings.
#include "GeosPeer.h"

#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"
#include "vector/GeoProcPoly.h"
#include "vector/LayerMergeClip.h"

#include <climits>
#include <memory>

using namespace geospeer;

namespace {

const LONG kBig = 2147483000;

// ---- dissolve ----

// An nx x ny partition into cells whose corners are moved at random and whose sides bend at a
// middle vertex, so arcs run at any angle and have several points. Every cell walks its outline
// counterclockwise (bottom, right, -top, -left), at an offset anywhere in the coordinate range.
// Folds and copies can be added afterwards: arcs that the cells around a corner walk out and
// straight back, and polygons repeated at further positions (cellOf tells every position's cell).
struct Partition {
    int nx, ny;
    LONG c;
    CGeoVectorLayer layer{CRect(0, 0, 0, 0)};
    std::vector<std::vector<POINT>> arcs;  // by arc ID - 1 order of creation
    std::vector<LONG> h, v;                // arc IDs of the sides
    std::vector<POINT> corner;
    std::vector<std::unique_ptr<CGeoKeyString>> keys;
    CGeoKeyStringArray array;
    std::vector<Ring> cells;
    std::vector<POINT> middles;
    std::vector<int> cellOf;                     // position -> cell
    std::vector<std::vector<LONG>> foldsBefore;  // cell * 4 + side -> fold keys walked before it

    LONG AddArc(const std::vector<POINT>& pts) {
        CGeoPLine* line = new CGeoPLine(static_cast<int>(pts.size()), const_cast<POINT*>(pts.data()), FALSE);
        EXPECT_TRUE(layer.Add(line));
        arcs.push_back(pts);
        return static_cast<LONG>(line->GetID());
    }

    Partition(std::mt19937& rng, int nx_, int ny_, LONG c_, LONG ox, LONG oy) : nx(nx_), ny(ny_), c(c_) {
        std::uniform_int_distribution<LONG> jitter(-c / 5, c / 5), bend(-c / 10, c / 10);
        corner.resize((nx + 1) * (ny + 1));
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const bool edge = i == 0 || j == 0 || i == nx || j == ny;
                corner[j * (nx + 1) + i] = {ox + i * c + (edge ? 0 : jitter(rng)), oy + j * c + (edge ? 0 : jitter(rng))};
            }
        auto arc = [&](POINT a, POINT b, bool horizontal, bool frame) {
            POINT m = {static_cast<LONG>((static_cast<int64_t>(a.x) + b.x) / 2), static_cast<LONG>((static_cast<int64_t>(a.y) + b.y) / 2)};
            if (!frame) (horizontal ? m.y : m.x) += bend(rng);  // the frame stays straight
            return AddArc({a, m, b});
        };
        std::vector<std::vector<POINT>> hp, vp;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i < nx; ++i) {
                h.push_back(arc(corner[j * (nx + 1) + i], corner[j * (nx + 1) + i + 1], true, j == 0 || j == ny));
                hp.push_back(arcs.back());
            }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                v.push_back(arc(corner[j * (nx + 1) + i], corner[(j + 1) * (nx + 1) + i], false, i == 0 || i == nx));
                vp.push_back(arcs.back());
            }
        foldsBefore.resize(static_cast<size_t>(nx * ny * 4));
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                keys.emplace_back(new CGeoKeyString);
                array.Add(keys.back().get());
                const int b = j * nx + i, t = (j + 1) * nx + i, l = j * (nx + 1) + i, r = l + 1;
                Ring cell = {hp[b][0], hp[b][1], vp[r][0], vp[r][1], hp[t][2], hp[t][1], vp[l][2], vp[l][1]};
                cells.push_back(cell);
                middles.push_back({ox + i * c + c / 2, oy + j * c + c / 2});
                cellOf.push_back(j * nx + i);
                Rewrite(j * nx + i, false);
            }
    }

    // The key string of cell k from its sides and the folds at its corners; across its start puts
    // the folds at the first corner half at the end, half at the start.
    void Rewrite(int k, bool acrossStart) {
        const int i = k % nx, j = k / nx;
        const int b = j * nx + i, t = (j + 1) * nx + i, l = j * (nx + 1) + i, r = l + 1;
        const LONG sides[4] = {h[b], v[r], -h[t], -v[l]};
        std::vector<LONG> out;
        const std::vector<LONG>& first = foldsBefore[k * 4];
        const size_t half = acrossStart ? first.size() / 2 : first.size();
        for (int s = 0; s < 4; ++s) {
            const std::vector<LONG>& f = foldsBefore[k * 4 + s];
            out.insert(out.end(), s == 0 ? f.begin() + (f.size() - half) : f.begin(), f.end());
            out.push_back(sides[s]);
        }
        out.insert(out.end(), first.begin(), first.begin() + (first.size() - half));
        out.push_back(POLYGON_RING_END);
        keys[k]->RemoveAll();
        for (LONG key : out) keys[k]->Add(key);
    }

    // At some inner corners, a boundary folded onto itself: one or two arcs out from the corner and
    // the same way back, walked by some or all of the cells around it.
    void AddFolds(std::mt19937& rng, int percent) {
        std::uniform_int_distribution<LONG> reach(-c / 8, c / 8);
        for (int cj = 1; cj < ny; ++cj)
            for (int ci = 1; ci < nx; ++ci) {
                if (static_cast<int>(rng() % 100) >= percent) continue;
                const POINT at = corner[cj * (nx + 1) + ci], tip = {at.x + reach(rng), at.y + reach(rng)};
                std::vector<LONG> fold = {AddArc({at, tip})};
                if (rng() % 3 == 0) fold.push_back(AddArc({tip, {tip.x + reach(rng), tip.y + reach(rng)}}));
                for (size_t n = fold.size(); n-- > 0;) fold.push_back(-fold[n]);
                // the cells around the corner: (ci, cj) at its first corner, then counterclockwise
                const int around[4][3] = {{ci, cj, 0}, {ci - 1, cj, 1}, {ci - 1, cj - 1, 2}, {ci, cj - 1, 3}};
                const int who = static_cast<int>(rng() % 16) | 1;  // always the first one, others at random
                for (int w = 0; w < 4; ++w)
                    if (who >> w & 1) {
                        std::vector<LONG>& f = foldsBefore[(around[w][1] * nx + around[w][0]) * 4 + around[w][2]];
                        f.insert(f.end(), fold.begin(), fold.end());
                    }
            }
        for (int k = 0; k < nx * ny; ++k) Rewrite(k, rng() % 2 == 0);
    }

    // Copies of random cells at further positions: the same key string, or it from another side,
    // or walked the other way.
    void AddCopies(std::mt19937& rng, int count) {
        for (int n = 0; n < count; ++n) {
            const int k = static_cast<int>(rng() % cells.size());
            std::vector<LONG> ring(keys[k]->GetData(), keys[k]->GetData() + keys[k]->GetSize() - 1);
            if (n % 3 == 1) std::rotate(ring.begin(), ring.begin() + 1 + rng() % (ring.size() - 1), ring.end());
            if (n % 3 == 2) {
                std::reverse(ring.begin(), ring.end());
                for (LONG& key : ring) key = -key;
            }
            keys.emplace_back(new CGeoKeyString);
            for (LONG key : ring) keys.back()->Add(key);
            keys.back()->Add(POLYGON_RING_END);
            array.Add(keys.back().get());
            cellOf.push_back(k);
        }
    }
};

void CheckDissolve(const Geos& g, Partition& part, const std::vector<LONG>& selection, const std::string& name) {
    SCOPED_TRACE(name);
    std::vector<Ring> rings;
    const int rc = Dissolve(part.layer, part.array, selection, rings);

    // What GEOS unites: the selected cells that share a side with another selected one, or that
    // are selected at two positions (a polygon and its copy).
    std::vector<char> selected(part.cells.size(), 0);
    std::vector<char> joined(part.cells.size(), 0);
    std::vector<char> positionSeen(part.cellOf.size(), 0);
    for (LONG p : selection) {
        if (positionSeen[p]) continue;
        positionSeen[p] = 1;
        if (selected[part.cellOf[p]]) joined[part.cellOf[p]] = 1;
        selected[part.cellOf[p]] = 1;
    }
    for (int j = 0; j < part.ny; ++j)
        for (int i = 0; i < part.nx; ++i) {
            const int k = j * part.nx + i;
            if (!selected[k]) continue;
            if ((i > 0 && selected[k - 1]) || (i + 1 < part.nx && selected[k + 1]) || (j > 0 && selected[k - part.nx]) ||
                (j + 1 < part.ny && selected[k + part.nx]))
                joined[k] = 1;
        }
    std::vector<GEOSGeometry*> polys;
    for (size_t k = 0; k < part.cells.size(); ++k)
        if (joined[k]) polys.push_back(g.Polygon(Shape{part.cells[k], {}}));
    ASSERT_EQ(rc, polys.empty() ? 0 : 1);
    if (polys.empty()) return;
    GEOSGeometry* u = g.UnionOf(polys);
    ASSERT_TRUE(u);
    // A group's rings turn the way its first polygon does: with the cells all counterclockwise the
    // signed areas add up; a copy may be walked the other way, and then every ring toggles what it
    // encloses instead.
    double area = 0;
    if (part.cellOf.size() == part.cells.size()) {
        for (const Ring& r : rings) area += SignedArea(r);
    } else {
        GEOSGeometry* ours = GEOSGeom_createEmptyPolygon_r(g.h());
        for (const Ring& r : rings) {
            GEOSGeometry* p = g.ValidPolygon(r);
            GEOSGeometry* x = GEOSSymDifference_r(g.h(), ours, p);
            g.Destroy(p);
            g.Destroy(ours);
            ours = x;
        }
        area = g.Area(ours);
        g.Destroy(ours);
    }
    const double peer = g.Area(u);
    EXPECT_NEAR(area, peer, 1e-9 * peer + 1);
    for (size_t k = 0; k < part.cells.size(); ++k)
        EXPECT_EQ(Covers(rings, part.middles[k].x, part.middles[k].y), joined[k] != 0) << "cell " << k;
    g.Destroy(u);
}

// ---- clip ----

// The clip polygon's DPoints that convert back to exactly these layer points (target bounds 0,
// origin 0: the conversion adds half a unit and truncates toward zero).
std::vector<DPoint> ClipOf(const Ring& ring) {
    std::vector<DPoint> out;
    for (POINT p : ring) out.push_back({p.x * 1000.0 - (p.x < 0 ? 0.75 : 0), p.y * 1000.0 - (p.y < 0 ? 0.75 : 0)});
    out.push_back(out.front());
    return out;
}

struct Clip {
    std::string name;
    Shape shape;
    std::vector<Ring> lines;  // open polylines
};

double LineLength(const CGeoVectorObject* obj) {
    double s = 0;
    for (int i = 0; i + 1 < obj->GetPoints(); ++i) {
        POINT a = obj->GetPoint(i), b = obj->GetPoint(i + 1);
        s += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    return s;
}

void CheckClip(const Geos& g, const Clip& c) {
    SCOPED_TRACE(c.name);
    const Ring ring = Keyhole(c.shape);
    GEOSGeometry* poly = g.Polygon(c.shape);
    ASSERT_EQ(GEOSisValid_r(g.h(), poly), 1);
    for (size_t k = 0; k < c.lines.size(); ++k) {
        const Ring& line = c.lines[k];
        CGeoVectorLayer source, target;
        source.Add(new CGeoPLine(static_cast<int>(line.size()), const_cast<POINT*>(line.data()), FALSE));
        CGeoVectorLayerList list;
        list.AddTail(&source);
        std::vector<DPoint> clip = ClipOf(ring);
        ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1);
        double length = 0;
        int pieces = 0;
        for (POSITION p = target.m_ObjList.GetHeadPosition(); p; ++pieces) {
            const CGeoVectorObject* obj = static_cast<CGeoVectorObject*>(target.m_ObjList.GetNext(p));
            EXPECT_GT(LineLength(obj), 0) << "an empty piece of line " << k;
            length += LineLength(obj);
        }
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g.h(), static_cast<unsigned>(line.size()), 2);
        for (size_t i = 0; i < line.size(); ++i) GEOSCoordSeq_setXY_r(g.h(), seq, static_cast<unsigned>(i), line[i].x, line[i].y);
        GEOSGeometry* gl = GEOSGeom_createLineString_r(g.h(), seq);
        GEOSGeometry* x = GEOSIntersection_r(g.h(), gl, poly);
        ASSERT_TRUE(x);
        const double peer = g.Length(x);
        // every piece end is a crossing rounded to whole units
        EXPECT_NEAR(length, peer, 2.0 * pieces + 1e-9 * peer + 1e-6) << "line " << k << ": " << Describe(line);
        g.Destroy(x);
        g.Destroy(gl);
    }
    g.Destroy(poly);
}

Ring Line(std::initializer_list<POINT> pts) { return Ring(pts); }

// Lines wandering over a box around the ring, some of them along its edges or through its vertices.
std::vector<Ring> LinesAround(std::mt19937& rng, const Ring& ring, int count) {
    int64_t l = ring[0].x, r = l, b = ring[0].y, t = b;
    for (POINT p : ring) {
        l = std::min<int64_t>(l, p.x);
        r = std::max<int64_t>(r, p.x);
        b = std::min<int64_t>(b, p.y);
        t = std::max<int64_t>(t, p.y);
    }
    const int64_t w = std::max<int64_t>(r - l, 10), hgt = std::max<int64_t>(t - b, 10);
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    std::uniform_int_distribution<size_t> vertex(0, ring.size() - 1);
    auto clamp = [](double v) { return static_cast<LONG>(std::min(2147483647.0, std::max(-2147483648.0, std::round(v)))); };
    auto any = [&] { return POINT{clamp(l + u(rng) * w), clamp(b + u(rng) * hgt)}; };
    std::vector<Ring> out;
    for (int k = 0; k < count; ++k) {
        Ring line;
        switch (k % 4) {
            case 0:  // anywhere
                for (int i = 0; i < 6; ++i) line.push_back(any());
                break;
            case 1: {  // along a stretch of the ring and off again
                const size_t s = vertex(rng);
                line.push_back(any());
                for (size_t i = 0; i < 3; ++i) line.push_back(ring[(s + i) % ring.size()]);
                line.push_back(any());
                break;
            }
            case 2: {  // through two vertices of the ring (never back over itself)
                const size_t a = vertex(rng), b = (a + 1 + vertex(rng) % (ring.size() - 1)) % ring.size();
                line = {any(), ring[a], any(), ring[b]};
                break;
            }
            case 3: {  // a sliver: beside an edge, less than a unit off, slightly turned
                const size_t s = vertex(rng);
                const POINT a = ring[s], q = ring[(s + 1) % ring.size()];
                line = {{a.x, a.y + 1}, {q.x, q.y}, any()};
                break;
            }
        }
        Ring clean;
        for (POINT p : line)
            if (clean.empty() || p.x != clean.back().x || p.y != clean.back().y) clean.push_back(p);
        if (clean.size() >= 2) out.push_back(clean);
    }
    return out;
}

}  // namespace

TEST(DissolveAgainstGeos, RandomPartitions) {
    Geos g;
    std::mt19937 rng(45);
    const struct {
        const char* name;
        LONG ox, oy;
    } places[] = {
        {"at the origin", 0, 0},
        {"below and left of the origin", -600000, -400000},
        {"near the lowest coordinates", -kBig, -kBig},
        {"near the highest coordinates", kBig - 12 * 50000, kBig - 12 * 50000},
    };
    const struct {
        const char* name;
        int foldPercent, copies;
    } kinds[] = {
        {"", 0, 0},
        {", folded", 40, 0},
        {", repeated", 0, 30},
        {", folded and repeated", 60, 40},
    };
    for (const auto& at : places)
        for (const auto& kind : kinds) {
            Partition part(rng, 12, 9, 50000, at.ox, at.oy);
            if (kind.foldPercent) part.AddFolds(rng, kind.foldPercent);
            if (kind.copies) part.AddCopies(rng, kind.copies);
            const std::string name = std::string(at.name) + kind.name;
            const int n = part.nx * part.ny, positions = static_cast<int>(part.cellOf.size());
            std::vector<LONG> all, checker, holes, repeated;
            for (LONG k = 0; k < positions; ++k) {
                all.push_back(k);
                const int i = part.cellOf[k] % part.nx, j = part.cellOf[k] / part.nx;
                if ((i + j) % 2 == 0) checker.push_back(k);  // cells meet at corners only
                if (!(i % 3 == 1 && j % 3 == 1)) holes.push_back(k);
            }
            repeated = {0, 1, 1, static_cast<LONG>(part.nx), 0, static_cast<LONG>(part.nx) + 1};
            CheckDissolve(g, part, all, name + ": every cell");
            CheckDissolve(g, part, checker, name + ": a checkerboard");
            CheckDissolve(g, part, holes, name + ": around holes");
            CheckDissolve(g, part, repeated, name + ": positions repeated");
            std::uniform_int_distribution<int> pct(20, 90);
            const int randoms = kind.foldPercent || kind.copies ? 4 : 6;
            for (int r = 0; r < randoms; ++r) {
                std::vector<LONG> sel;
                const int p = pct(rng);
                for (LONG k = 0; k < positions; ++k)
                    if (static_cast<int>(rng() % 100) < p) sel.push_back(k);
                // copies alone, beside their cells' neighbours
                if (r == randoms - 1 && positions > n) sel.assign(all.begin() + n, all.end());
                std::shuffle(sel.begin(), sel.end(), rng);
                CheckDissolve(g, part, sel, name + ": random " + std::to_string(r));
            }
        }
}

TEST(ClipAgainstGeos, AwkwardLinesAndPolygons) {
    Geos g;
    std::mt19937 rng(46);
    const Ring square = Rect(0, 0, 10000, 10000);
    const Shape framed{Rect(0, 0, 10000, 10000), {Rect(3000, 3000, 6000, 7000)}};
    std::vector<Clip> clips = {
        {"a square and lines on its edges",
         Shape{square, {}},
         {Line({{0, 2000}, {0, 8000}}), Line({{-5000, 0}, {15000, 0}}), Line({{5000, 5000}, {10000, 5000}}),
          Line({{10000, 5000}, {15000, 5000}}), Line({{2000, 5000}, {10000, 6000}, {2000, 7000}}),
          Line({{-1000, -1000}, {11000, 11000}}), Line({{10000, 10000}, {12000, 12000}})}},
        {"a frame with a hole", framed,
         {Line({{-1000, 5000}, {11000, 5000}}), Line({{4000, 4000}, {5000, 6000}}), Line({{3000, 2000}, {3000, 8000}}),
          Line({{0, 0}, {3000, 3000}})}},
        {"a square left of and below the origin", Shape{Rect(-15000, -15000, -5000, -5000), {}},
         {Line({{-20000, -10000}, {0, -9000}}), Line({{-15000, -20000}, {-15000, 0}})}},
        {"a square near the highest coordinates", Shape{Rect(kBig - 10000, kBig - 10000, kBig, kBig), {}},
         {Line({{kBig - 20000, kBig - 5000}, {INT32_MAX, kBig - 4000}}), Line({{kBig, kBig - 20000}, {kBig, INT32_MAX}})}},
        {"a square near the lowest coordinates", Shape{Rect(-kBig, -kBig, -kBig + 10000, -kBig + 10000), {}},
         {Line({{INT32_MIN, -kBig + 5000}, {-kBig + 20000, -kBig + 4000}})}},
        {"a needle", Shape{{{0, 0}, {1000000, 1}, {1000000, 3}, {0, 2}}, {}},
         {Line({{-10, 1}, {1000010, 2}}), Line({{500000, -5}, {500001, 10}})}},
    };
    for (const Clip& c : clips) CheckClip(g, c);

    // Random stars and circles anywhere in the coordinate range, with lines of every kind.
    const double shifts[] = {0, -1e6, 2.1e9, -2.1e9};
    for (int k = 0; k < 24; ++k) {
        const double sx = shifts[k % 4], sy = shifts[(k / 4) % 4], r = 1000 + 1e6 * (k % 5) / 4;
        Ring ring = k % 3 == 0 ? Circle(500, sx, sy, r) : k % 3 == 1 ? ArmStar(200, 7, sx, sy, r, 0.4) : RandomStar(rng, 40, sx, sy, 0.2 * r, r);
        if (ring.size() < 3) continue;
        Shape shape{ring, {}};
        GEOSGeometry* poly = g.Polygon(shape);
        const bool valid = GEOSisValid_r(g.h(), poly) == 1;
        g.Destroy(poly);
        if (!valid) continue;
        CheckClip(g, {"random " + std::to_string(k), shape, LinesAround(rng, ring, 24)});
    }
}

// Clip polygons with V notches, and lines that touch them only where they run into a notch: across a
// notch's mouth from one of its ends to the other (outside everywhere between), from an end to a point
// on the notch's far side, through a point inside the notch, along the notch's sides, and past the
// mouth on either side. The points of such a line all lie on the outline; GEOS keeps nothing of the
// ones running across the notch.
TEST(ClipAgainstGeos, NotchesAndLinesTouchingThemOnlyAtTheirEnds) {
    Geos g;
    const Ring notched = {{0, 0}, {10000, 0}, {10000, 10000}, {5000, 4000}, {0, 10000}};
    CheckClip(g, {"the reported notch", Shape{notched, {}},
                  {Line({{10000, 10000}, {0, 10000}}), Line({{0, 10000}, {10000, 10000}}), Line({{10000, 10000}, {2500, 7000}}),
                   Line({{10000, 10000}, {2500, 7000}, {7500, 7000}}), Line({{10000, 10000}, {5000, 4000}, {0, 10000}}),
                   Line({{0, 2000}, {10000, 2000}}), Line({{-5000, 10000}, {15000, 10000}})}});

    // Random star-shaped rings (each edge's triangle with the centre lies inside) with notches cut into
    // some of their edges towards the centre, anywhere in the range.
    std::mt19937 rng(5758);
    std::uniform_real_distribution<double> unit(0, 1);
    const double shifts[] = {0, -1e6, 2.1e9, -2.1e9};
    for (int k = 0; k < 24; ++k) {
        const double cx = shifts[k % 4], cy = shifts[(k / 4) % 4], r = 2000 + 1e6 * unit(rng);
        const Ring star = k % 2 ? Circle(12 + k, cx, cy, r) : RandomStar(rng, 12 + k, cx, cy, 0.5 * r, r);
        if (star.size() < 6) continue;
        Ring ring;
        std::vector<Ring> lines;
        for (size_t i = 0; i < star.size(); ++i) {
            const POINT p = star[i], q = star[(i + 1) % star.size()];
            ring.push_back(p);
            if (i % 3 != 1) continue;
            // The apex on the way from the edge's middle to the centre, at even offsets from q, so
            // that the middle of the apex and q is a whole point of the notch's side.
            const double f = 0.1 + 0.8 * unit(rng), mx = (static_cast<double>(p.x) + q.x) / 2, my = (static_cast<double>(p.y) + q.y) / 2;
            const LONG ax = q.x + 2 * static_cast<LONG>(std::lround((mx + f * (cx - mx) - q.x) / 2));
            const LONG ay = q.y + 2 * static_cast<LONG>(std::lround((my + f * (cy - my) - q.y) / 2));
            // (in 64 bits, the points lying anywhere in the range)
            auto at = [](int64_t x, int64_t y) {
                auto clamp = [](int64_t v) { return static_cast<LONG>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, v))); };
                return POINT{clamp(x), clamp(y)};
            };
            const int64_t px = p.x, py = p.y, qx = q.x, qy = q.y;
            const POINT apex = {ax, ay}, side = at((ax + qx) / 2, (ay + qy) / 2), within = at((px + qx + ax) / 3, (py + qy + ay) / 3);
            ring.push_back(apex);
            const POINT beyondP = at(2 * px - qx, 2 * py - qy), beyondQ = at(2 * qx - px, 2 * qy - py);
            for (const Ring& l : {Line({p, q}), Line({q, p}), Line({p, side}), Line({p, within, q}), Line({p, apex, q}),
                                  Line({q, apex, p, beyondP}), Line({beyondP, p, q, beyondQ})})
                lines.push_back(l);
        }
        Shape shape{ring, {}};
        GEOSGeometry* poly = g.Polygon(shape);
        const bool valid = GEOSisValid_r(g.h(), poly) == 1;
        g.Destroy(poly);
        if (!valid) continue;
        CheckClip(g, {"notched " + std::to_string(k), shape, lines});
    }
}

TEST(ClipAgainstGeos, LayersWhoseBoundsStartAnywhere) {
    // The same stars and circles and lines in world coordinates (a layer's top-left corner plus its
    // own coordinates), with the source and the target starting anywhere, the source compacted or
    // not: every piece must lie where GEOS's intersection lies, and be as long.
    Geos g;
    std::mt19937 rng(47);
    std::uniform_int_distribution<LONG> anywhere(-1000000000, 1000000000);
    for (int k = 0; k < 16; ++k) {
        const double r = 2000 + 4e5 * (k % 4);
        const Ring ring = k % 2 ? Circle(300, 0, 0, r) : RandomStar(rng, 30, 1e5, -1e5, 0.3 * r, r);
        GEOSGeometry* poly = g.Polygon(Shape{ring, {}});
        if (GEOSisValid_r(g.h(), poly) != 1) {
            g.Destroy(poly);
            continue;
        }
        const std::vector<Ring> lines = LinesAround(rng, ring, 16);
        const CPoint corners[] = {{0, 0}, {500000000, -300000000}, {500001000, -299998000}, {anywhere(rng), anywhere(rng)}};
        const CPoint from = corners[k % 4], to = corners[(k / 4 + 1 + k) % 4];
        const bool compact = k % 3 == 1;
        SCOPED_TRACE("case " + std::to_string(k) + ": source at (" + std::to_string(from.x) + ", " + std::to_string(from.y) +
                     "), target at (" + std::to_string(to.x) + ", " + std::to_string(to.y) + ")" + (compact ? ", compacted" : ""));

        CGeoVectorLayer source(CRect(from.x, from.y, from.x + 1000, from.y + 1000));
        CGeoVectorLayer target(CRect(to.x, to.y, to.x + 5000, to.y + 7000));
        for (const Ring& line : lines) {
            Ring own;
            for (POINT p : line) own.push_back({p.x - from.x, p.y - from.y});
            source.Add(new CGeoPLine(static_cast<int>(own.size()), own.data(), FALSE));
        }
        if (compact) source.AutoCompactBounds();
        std::vector<DPoint> clip;
        for (size_t i = 0; i <= ring.size(); ++i) {
            const double x = ring[i % ring.size()].x - static_cast<double>(to.x), y = ring[i % ring.size()].y - static_cast<double>(to.y);
            clip.push_back({x * 1000 + (to.x + 5000) - (x < 0 ? 0.75 : 0), y * 1000 + to.y - (y < 0 ? 0.75 : 0)});
        }
        CGeoVectorLayerList list;
        list.AddTail(&source);
        ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1);

        const CRect at = target.GetBoundsInMillimeter();
        double length = 0;
        int pieces = 0;
        for (POSITION p = target.m_ObjList.GetHeadPosition(); p; ++pieces) {
            const CGeoVectorObject* obj = static_cast<CGeoVectorObject*>(target.m_ObjList.GetNext(p));
            length += LineLength(obj);
            for (int i = 0; i < obj->GetPoints(); ++i) {
                const POINT q = obj->GetPoint(i);
                GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(g.h(), static_cast<double>(q.x) + at.left, static_cast<double>(q.y) + at.top);
                double d = 0;
                GEOSDistance_r(g.h(), pt, poly, &d);
                EXPECT_LE(d, 1.0) << "piece " << pieces << " vertex " << i;
                g.Destroy(pt);
            }
        }
        double peer = 0;
        for (const Ring& line : lines) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g.h(), static_cast<unsigned>(line.size()), 2);
            for (size_t i = 0; i < line.size(); ++i) GEOSCoordSeq_setXY_r(g.h(), seq, static_cast<unsigned>(i), line[i].x, line[i].y);
            GEOSGeometry* gl = GEOSGeom_createLineString_r(g.h(), seq);
            GEOSGeometry* x = GEOSIntersection_r(g.h(), gl, poly);
            peer += g.Length(x);
            g.Destroy(x);
            g.Destroy(gl);
        }
        EXPECT_GT(peer, 0);
        EXPECT_NEAR(length, peer, 2.0 * pieces + 1e-9 * peer + 1e-6);
        g.Destroy(poly);
    }
}

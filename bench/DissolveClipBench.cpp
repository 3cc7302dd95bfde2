// Polygon dissolve and layer clip against GEOS (built only with GEOS: scripts/install-deps bench).
#ifndef BENCH_HAVE_GEOS
#include <cstdio>
int main() {
    std::puts("built without GEOS: scripts/install-deps bench installs it");
    return 0;
}
#else
// Dissolve and clip against GEOS in the same process, each row at a small and a large size (about
// 10^3 and 10^5 vertices in all) and checked against GEOS's answer:
//
//   dissolve, one group          every cell of an n x n grid of topological squares merged into one
//                                area by CGeoProcPoly::ReunitePoly; GEOSUnaryUnion of the squares;
//   dissolve, one group, holes   the same without every fourth cell of every fourth row (one area
//                                with many holes);
//   dissolve, small groups       the cells of every other 4 x 4 block (many groups of 16);
//   dissolve, one group of a coverage
//                                about 10^4 / 4 x 10^4 cells of a grid with moved corners and bent
//                                arcs of 24 points, all but one cell in nine (one group, a hole at
//                                each), with folded boundaries and repeated polygons: the output
//                                grows with the holes; GEOSUnaryUnion of the cells;
//   dissolve, Voronoi coverage   10^4 / 4 x 10^4 Voronoi cells rounded to whole units, their shared
//                                edges made arcs, with folded boundaries and repeated polygons,
//                                dissolved region by region (about 100 cells each) and whole;
//                                GEOSUnaryUnion of each region's cells and of all;
//   clip, crossing               polylines of 20 vertices wandering across a star-shaped clip polygon
//                                with many vertices, cut by LayerCut; the peer clips every line with
//                                GEOSIntersection, or with a prepared polygon (contains / intersects
//                                first), whichever is faster;
//   clip, inside                 the same lines kept within the polygon's middle (every line kept whole);
//   clip, outside                the same lines moved off the clip polygon (nothing is kept);
//   clip, compacted source, crossing / outside
//                                the crossing and outside lines in a source layer whose bounds were
//                                fitted to its objects (AutoCompactBounds), so its top-left corner is
//                                not the target's.
// Both sides start from the clip polygon's coordinates and from lines already held (the layer's
// objects, GEOS's line strings), and make, measure and free their answers within the timing (a
// target layer with its pieces; GEOS's geometries).
//
// Every row prints wall time and the thread's processor time, each the best of its rounds, and the
// median of the rounds' own processor-time ratios (each round runs the library and then the peer).
//
// A dissolve must give GEOS's area and ring count exactly (the grid is integer); a clip must give
// GEOS's total length within the rounding of its crossings (one unit per piece end). A wrong row is
// marked WRONG and the program exits 1. For each row the growth of the library's processor time from
// the small to the large size is printed against n log n (1.00 = n log n; above 1 = faster than that).
//
// Usage: bench_DissolveClipBench ["row name"]   (one row, both sizes; all rows without it)
#include "BenchUtil.h"

#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"
#include "vector/GeoProcPoly.h"
#include "vector/LayerMergeClip.h"

#include <geos_c.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void Notice(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

void Check(const std::string& what, bool ok, const char* fmt, double ours, double peer, double allowed) {
    std::printf("  %s: ", what.c_str());
    std::printf(fmt, ours, peer, allowed);
    std::printf("%s\n", ok ? "" : "  WRONG");
    if (!ok) {
        std::fprintf(stderr, "%s: the answer differs from GEOS's\n", what.c_str());
        ++g_failures;
    }
}

double SignedArea(const POINT* p, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const POINT& a = p[i];
        const POINT& b = p[(i + 1) % n];
        s += (static_cast<double>(a.x) - p[0].x) * (static_cast<double>(b.y) - p[0].y) -
             (static_cast<double>(b.x) - p[0].x) * (static_cast<double>(a.y) - p[0].y);
    }
    return s / 2;
}

GEOSGeometry* Polygon(GEOSContextHandle_t h, const std::vector<POINT>& pts) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); ++i) {
        const POINT& p = pts[i % pts.size()];
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

GEOSGeometry* Line(GEOSContextHandle_t h, const std::vector<POINT>& pts) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), pts[i].x, pts[i].y);
    return GEOSGeom_createLineString_r(h, seq);
}

int RingCount(GEOSContextHandle_t h, const GEOSGeometry* g) {
    int rings = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
        rings += 1 + GEOSGetNumInteriorRings_r(h, GEOSGetGeometryN_r(h, g, i));
    return rings;
}

// One dissolve by the library: its rings' signed areas summed and their count (0 and 0 when it fails).
void Dissolve(CGeoProcPoly& proc, CArray<LONG, LONG>& selection, double& area, int& rings) {
    POINT* pts = nullptr;
    int* sizes = nullptr;
    int count = 0;
    area = 0;
    rings = 0;
    if (!proc.ReunitePoly(selection, &pts, &sizes, count)) return;
    for (int i = 0, at = 0; i < count; at += sizes[i], ++i) area += SignedArea(pts + at, sizes[i]);
    rings = count;
    delete[] pts;
    delete[] sizes;
}

// GEOS's union of a collection: its area and its rings' count.
void Union(GEOSContextHandle_t h, const GEOSGeometry* collection, double& area, int& rings) {
    GEOSGeometry* u = GEOSUnaryUnion_r(h, collection);
    GEOSArea_r(h, u, &area);
    rings = RingCount(h, u);
    GEOSGeom_destroy_r(h, u);
}

// n log n growth between two sizes against the time's growth (1 = n log n).
double Growth(double n0, double t0, double n1, double t1) {
    return (n1 * std::log(n1)) / (n0 * std::log(n0)) / (t1 / t0);
}

struct Row {
    double vertices = 0, ours = 0, peer = 0;  // wall seconds of one run, each side's best round
    double oursCpu = 0, peerCpu = 0;           // the thread's processor seconds, each side's best round
    double cpuRatio = 0;                       // the median of the rounds' own processor-time ratios
    std::vector<double> peers;                 // each peer's best wall seconds
};

void Print(const std::string& what, const Row& r) {
    const std::string row = what + " (" + std::to_string(static_cast<long>(r.vertices)) + " vertices)";
    std::printf("%-58s %12.8f %12.8f %8.2f\n", row.c_str(), r.ours, r.peer, r.peer > 0 ? r.ours / r.peer : 0.0);
    std::printf("    processor time: %.8f s against %.8f s, ratio %.2f, median of the rounds' ratios %.2f\n", r.oursCpu,
                r.peerCpu, r.peerCpu > 0 ? r.oursCpu / r.peerCpu : 0.0, r.cpuRatio);
}

// Times ours against its peers in `rounds` rounds, each running ours and then every peer, each run
// doing its work `reps` times (a small workload is repeated within each timing); a round's peer time is
// its fastest peer's. Prints the row (per run of the work) and returns it.
Row TimeRow(const std::string& what, double vertices, int rounds, int reps, const std::function<void()>& ours,
            const std::vector<std::function<void()>>& peers) {
    Row r;
    r.vertices = vertices;
    r.ours = r.peer = r.oursCpu = r.peerCpu = 1e300;
    r.peers.assign(peers.size(), 1e300);
    auto run = [reps](const std::function<void()>& f, double& wall, double& cpu) {
        const double w0 = bench::Now(), c0 = bench::ThreadCpuNow();
        for (int rep = 0; rep < reps; ++rep) f();
        cpu = (bench::ThreadCpuNow() - c0) / reps;
        wall = (bench::Now() - w0) / reps;
    };
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double wall = 0, cpu = 0, peerWall = 1e300, peerCpu = 1e300;
        run(ours, wall, cpu);
        r.ours = std::min(r.ours, wall);
        r.oursCpu = std::min(r.oursCpu, cpu);
        for (size_t i = 0; i < peers.size(); ++i) {
            double w = 0, c = 0;
            run(peers[i], w, c);
            r.peers[i] = std::min(r.peers[i], w);
            peerWall = std::min(peerWall, w);
            peerCpu = std::min(peerCpu, c);
        }
        r.peer = std::min(r.peer, peerWall);
        r.peerCpu = std::min(r.peerCpu, peerCpu);
        ratios.push_back(peerCpu > 0 ? cpu / peerCpu : 0.0);
    }
    r.cpuRatio = bench::Median(ratios);
    Print(what, r);
    return r;
}

// ---- dissolve ----

enum class Pick { All, Holes, Blocks };

Row Dissolve(GEOSContextHandle_t h, int n, Pick pick, const std::string& what) {
    const int c = 1000;
    CGeoVectorLayer layer(CRect(0, 0, n * c, n * c));
    std::vector<LONG> hz, vt;
    auto arc = [&](POINT a, POINT b) {
        CGeoPLine* line = new CGeoPLine(2, std::vector<POINT>{a, b}.data(), FALSE);
        layer.Add(line);
        return static_cast<LONG>(line->GetID());
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) hz.push_back(arc({i * c, j * c}, {(i + 1) * c, j * c}));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= n; ++i) vt.push_back(arc({i * c, j * c}, {i * c, (j + 1) * c}));
    std::vector<std::unique_ptr<CGeoKeyString>> keys;
    CGeoKeyStringArray array;
    CGeoKeyString selection;
    std::vector<GEOSGeometry*> squares;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            keys.emplace_back(new CGeoKeyString);
            for (LONG k : {hz[j * n + i], vt[j * (n + 1) + i + 1], -hz[(j + 1) * n + i], -vt[j * (n + 1) + i],
                           static_cast<LONG>(POLYGON_RING_END)})
                keys.back()->Add(k);
            array.Add(keys.back().get());
            bool take = true;
            if (pick == Pick::Holes) take = !(i % 4 == 2 && j % 4 == 2);
            if (pick == Pick::Blocks) take = (i / 4 + j / 4) % 2 == 0;
            if (take) {
                selection.Add(j * n + i);
                squares.push_back(Polygon(h, {{i * c, j * c}, {(i + 1) * c, j * c}, {(i + 1) * c, (j + 1) * c}, {i * c, (j + 1) * c}}));
            }
        }
    layer.FindObj(1);  // the layer's index is built outside the timing
    GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, squares.data(),
                                                           static_cast<unsigned>(squares.size()));

    double area = 0;
    int rings = 0;
    double peerArea = 0;
    int peerRings = 0;
    const Row r = TimeRow(
        what, 2.0 * (hz.size() + vt.size()), 3, n < 100 ? 20 : 1,
        [&] {
            CGeoProcPoly proc(&layer, array);
            Dissolve(proc, selection, area, rings);
        },
        {[&] { Union(h, collection, peerArea, peerRings); }});
    GEOSGeom_destroy_r(h, collection);
    Check(what, std::fabs(std::fabs(area) - peerArea) < 0.5 && rings == peerRings,
          "area %.0f against %.0f (allowed difference %.0f)", std::fabs(area), peerArea, 0.0);
    std::printf("    rings %d against %d\n", rings, peerRings);
    return r;
}

// One group of about n^2 polygons of a coverage as real data brings it: an n x n grid whose inner
// corners are moved at random and whose sides are arcs of `arcPoints` points bending to either side,
// every ninth cell (one in the middle of each 3 x 3 block) left out, so the one area has a hole at
// each; at one inner corner in ten a boundary folded back on itself (an arc walked out and straight
// back by every cell around the corner), and one polygon in a hundred given twice. The output grows
// with the holes: every ring appended must not copy those before it.
Row DissolveCoverage(GEOSContextHandle_t h, int n, int arcPoints, const std::string& what) {
    const LONG c = 10000;
    std::mt19937 rng(7);
    std::uniform_int_distribution<LONG> jitter(-c / 5, c / 5), bend(-c / 40, c / 40), fold(-c / 8, c / 8);
    CGeoVectorLayer layer(CRect(0, 0, n * c, n * c));
    std::vector<POINT> corner((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const bool edge = i == 0 || j == 0 || i == n || j == n;
            corner[j * (n + 1) + i] = {i * c + (edge ? 0 : jitter(rng)), j * c + (edge ? 0 : jitter(rng))};
        }
    std::vector<std::vector<POINT>> arcPts;
    auto add = [&](const std::vector<POINT>& pts) {
        CGeoPLine* line = new CGeoPLine(static_cast<int>(pts.size()), const_cast<POINT*>(pts.data()), FALSE);
        layer.Add(line);
        arcPts.push_back(pts);
        return static_cast<LONG>(line->GetID());
    };
    auto side = [&](POINT a, POINT b, bool frame) {
        std::vector<POINT> pts;
        const LONG amp = frame ? 0 : bend(rng);
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        for (int k = 0; k < arcPoints; ++k) {
            const double t = static_cast<double>(k) / (arcPoints - 1), off = amp * std::sin(M_PI * t * 3);
            pts.push_back({static_cast<LONG>(std::lround(a.x + t * dx - off * dy / len)),
                           static_cast<LONG>(std::lround(a.y + t * dy + off * dx / len))});
        }
        pts.front() = a;
        pts.back() = b;
        return add(pts);
    };
    std::vector<LONG> hz, vt;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) hz.push_back(side(corner[j * (n + 1) + i], corner[j * (n + 1) + i + 1], j == 0 || j == n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= n; ++i) vt.push_back(side(corner[j * (n + 1) + i], corner[(j + 1) * (n + 1) + i], i == 0 || i == n));
    const size_t arcCount = arcPts.size();
    // folds: before[cell * 4 + corner] are walked before the side that starts at that corner
    std::vector<std::vector<LONG>> before(static_cast<size_t>(n * n * 4));
    for (int cj = 1; cj < n; ++cj)
        for (int ci = 1; ci < n; ++ci) {
            if (rng() % 10) continue;
            const POINT at = corner[cj * (n + 1) + ci];
            const LONG id = add({at, {at.x + fold(rng), at.y + fold(rng)}});
            const int around[4][3] = {{ci, cj, 0}, {ci - 1, cj, 1}, {ci - 1, cj - 1, 2}, {ci, cj - 1, 3}};
            for (const auto& a : around) {
                std::vector<LONG>& f = before[(a[1] * n + a[0]) * 4 + a[2]];
                f.push_back(id);
                f.push_back(-id);
            }
        }
    std::vector<std::unique_ptr<CGeoKeyString>> keys;
    CGeoKeyStringArray array;
    CGeoKeyString selection;
    std::vector<GEOSGeometry*> cells;
    double vertices = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int k = j * n + i;
            const LONG sides[4] = {hz[j * n + i], vt[j * (n + 1) + i + 1], -hz[(j + 1) * n + i], -vt[j * (n + 1) + i]};
            keys.emplace_back(new CGeoKeyString);
            std::vector<POINT> ring;
            for (int s = 0; s < 4; ++s) {
                for (LONG f : before[k * 4 + s]) keys.back()->Add(f);
                keys.back()->Add(sides[s]);
                const std::vector<POINT>& pts = arcPts[std::labs(sides[s]) - 1];
                if (sides[s] > 0)
                    ring.insert(ring.end(), pts.begin(), pts.end() - 1);
                else
                    ring.insert(ring.end(), pts.rbegin(), pts.rend() - 1);
            }
            keys.back()->Add(POLYGON_RING_END);
            array.Add(keys.back().get());
            if (i % 3 == 1 && j % 3 == 1) continue;  // a hole
            selection.Add(k);
            cells.push_back(Polygon(h, ring));
            vertices += static_cast<double>(ring.size());
        }
    // a polygon in a hundred repeated at a further position
    for (int k = 0; k < n * n; k += 100) {
        if ((k % n) % 3 == 1 && (k / n) % 3 == 1) continue;
        keys.emplace_back(new CGeoKeyString);
        keys.back()->Copy(*keys[k]);
        array.Add(keys.back().get());
        selection.Add(static_cast<LONG>(keys.size() - 1));
    }
    layer.FindObj(1);  // the layer's index is built outside the timing
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, cells.data(), static_cast<unsigned>(cells.size()));

    double area = 0, peerArea = 0;
    int rings = 0, peerRings = 0;
    const Row r = TimeRow(
        what, vertices, n > 150 ? 2 : 3, 1,
        [&] {
            CGeoProcPoly proc(&layer, array);
            Dissolve(proc, selection, area, rings);
        },
        {[&] { Union(h, collection, peerArea, peerRings); }});
    GEOSGeom_destroy_r(h, collection);
    // |ring areas| summed with the holes' taken off: the outer ring and the holes turn opposite ways
    const double allowed = 1e-9 * peerArea;
    Check(what, std::fabs(std::fabs(area) - peerArea) <= allowed && rings == peerRings,
          "area %.0f against %.0f (allowed difference %.0f)", std::fabs(area), peerArea, allowed);
    std::printf("    %d polygons, %zu arcs of %d points, rings %d against %d\n", selection.GetSize(), arcCount, arcPoints,
                rings, peerRings);
    return r;
}

// A coverage as a user brings it: the Voronoi cells of n random sites (GEOS's diagram), their
// vertices rounded to whole units (so neighbours share jittered vertices, and very short edges
// collapse), the shared edges gathered into arcs between nodes, every cell a key string over them;
// at one node in twenty a boundary folded back on itself, walked by every cell at that node, and one
// cell in a hundred given twice. The cells fall into regions by their sites (about 100 cells each):
// every region is dissolved on its own (ReunitePoly once per region), then the whole coverage at
// once. The peer unites the same rounded cells region by region, then all of them.
struct VoronoiCoverage {
    CGeoVectorLayer layer{CRect(0, 0, 0, 0)};
    std::vector<std::vector<POINT>> rings;  // cells, not closed
    std::vector<std::unique_ptr<CGeoKeyString>> keys;
    CGeoKeyStringArray array;
    std::vector<int> region;  // by position
    int regions = 0;
    std::vector<std::vector<int>> neighbours;  // by cell: the cells it shares an arc with
};

uint64_t PointKey(POINT p) { return (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y); }

void BuildVoronoi(GEOSContextHandle_t h, int n, VoronoiCoverage& cov) {
    const double side = 1e5 * std::sqrt(static_cast<double>(n));  // cells about 10^5 units across
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0, side);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
    std::vector<std::pair<double, double>> sites;
    for (int i = 0; i < n; ++i) {
        sites.push_back({at(rng), at(rng)});
        GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), sites.back().first, sites.back().second);
    }
    GEOSGeometry* mp = GEOSGeom_createLineString_r(h, seq);
    GEOSGeometry* box = GEOSGeom_createRectangle_r(h, 0, 0, side, side);
    GEOSGeometry* diagram = GEOSVoronoiDiagram_r(h, mp, box, 0, 0);
    const int per = std::max(1, static_cast<int>(std::lround(std::sqrt(n / 100.0))));  // regions per side
    for (int i = 0; i < GEOSGetNumGeometries_r(h, diagram); ++i) {
        GEOSGeometry* cell = GEOSClipByRect_r(h, GEOSGetGeometryN_r(h, diagram, i), 0, 0, side, side);
        if (!cell || GEOSGeomTypeId_r(h, cell) != GEOS_POLYGON) {
            if (cell) GEOSGeom_destroy_r(h, cell);
            continue;
        }
        const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, cell));
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(h, cs, &size);
        std::vector<POINT> ring;
        double cx = 0, cy = 0;
        for (unsigned k = 0; k + 1 < size; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, cs, k, &x, &y);
            cx += x;
            cy += y;
            const POINT p = {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
        }
        while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
        GEOSGeom_destroy_r(h, cell);
        if (ring.size() < 3) continue;
        cx /= size - 1;
        cy /= size - 1;
        cov.rings.push_back(ring);
        cov.region.push_back(std::min(per - 1, static_cast<int>(cx / side * per)) * per +
                             std::min(per - 1, static_cast<int>(cy / side * per)));
    }
    cov.regions = per * per;
    GEOSGeom_destroy_r(h, diagram);
    GEOSGeom_destroy_r(h, box);
    GEOSGeom_destroy_r(h, mp);

    // The edges' cells, and the vertices' neighbours.
    std::unordered_map<uint64_t, std::vector<uint64_t>> next;  // vertex -> distinct neighbours
    auto link = [&](POINT a, POINT b) {
        std::vector<uint64_t>& l = next[PointKey(a)];
        if (std::find(l.begin(), l.end(), PointKey(b)) == l.end()) l.push_back(PointKey(b));
    };
    for (const auto& r : cov.rings)
        for (size_t i = 0; i < r.size(); ++i) {
            link(r[i], r[(i + 1) % r.size()]);
            link(r[(i + 1) % r.size()], r[i]);
        }
    auto isNode = [&](POINT p) { return next[PointKey(p)].size() != 2; };
    // Arcs: maximal runs of edges through vertices of two neighbours. edgeArc[(a, b)] = signed arc
    // ID for walking a -> b, and whether the arc starts at a.
    std::map<std::pair<uint64_t, uint64_t>, LONG> edgeArc;
    std::unordered_map<uint64_t, POINT> pointOf;
    for (const auto& r : cov.rings)
        for (POINT p : r) pointOf[PointKey(p)] = p;
    std::vector<std::pair<LONG, POINT>> arcStarts;  // arc ID, its first point
    for (const auto& r : cov.rings)
        for (size_t i = 0; i < r.size(); ++i) {
            const uint64_t a = PointKey(r[i]), b = PointKey(r[(i + 1) % r.size()]);
            if (edgeArc.count({a, b})) continue;
            // back to the run's start, then forward to its end
            std::vector<uint64_t> run = {a, b};
            while (!isNode(pointOf[run.front()]) && run.front() != run.back()) {
                const std::vector<uint64_t>& l = next[run.front()];
                run.insert(run.begin(), l[0] == run[1] ? l[1] : l[0]);
            }
            while (!isNode(pointOf[run.back()]) && run.front() != run.back()) {
                const std::vector<uint64_t>& l = next[run.back()];
                run.push_back(l[0] == run[run.size() - 2] ? l[1] : l[0]);
            }
            std::vector<POINT> pts;
            for (uint64_t k : run) pts.push_back(pointOf[k]);
            CGeoPLine* line = new CGeoPLine(static_cast<int>(pts.size()), pts.data(), FALSE);
            cov.layer.Add(line);
            const LONG id = static_cast<LONG>(line->GetID());
            arcStarts.push_back({id, pts.front()});
            for (size_t k = 0; k + 1 < run.size(); ++k) {
                edgeArc[{run[k], run[k + 1]}] = id;
                edgeArc[{run[k + 1], run[k]}] = -id;
            }
        }
    // Key strings: each ring from a node on (a ring without one is a single closed arc), one key per
    // run of edges on one arc.
    std::vector<std::vector<LONG>> cellKeys;
    for (const auto& r0 : cov.rings) {
        std::vector<POINT> r = r0;
        for (size_t k = 0; k < r.size(); ++k)
            if (isNode(r[k])) {
                std::rotate(r.begin(), r.begin() + k, r.end());
                break;
            }
        std::vector<LONG> k;
        for (size_t i = 0; i < r.size(); ++i) {
            const LONG id = edgeArc[{PointKey(r[i]), PointKey(r[(i + 1) % r.size()])}];
            if (k.empty() || k.back() != id || isNode(r[i])) k.push_back(id);
        }
        cellKeys.push_back(k);
    }
    std::unordered_map<LONG, std::vector<int>> cellsOf;
    for (size_t c = 0; c < cellKeys.size(); ++c)
        for (LONG id : cellKeys[c]) cellsOf[std::labs(id)].push_back(static_cast<int>(c));
    cov.neighbours.resize(cellKeys.size());
    for (const auto& e : cellsOf)
        for (int a : e.second)
            for (int b : e.second)
                if (a != b) cov.neighbours[a].push_back(b);
    // Folds at one node in twenty: before every arc that starts there.
    std::unordered_map<uint64_t, LONG> foldAt;
    std::uniform_int_distribution<LONG> reach(-300, 300);
    for (auto& k : cellKeys) {
        std::vector<LONG> out;
        for (LONG id : k) {
            const auto& start = arcStarts[std::labs(id) - 1];
            const auto* line = static_cast<CGeoPLine*>(cov.layer.FindObj(static_cast<UINT>(std::labs(id))));
            const POINT from = id > 0 ? start.second : line->GetPoint(line->GetPoints() - 1);
            const uint64_t key = PointKey(from);
            auto it = foldAt.find(key);
            if (it == foldAt.end()) {
                LONG fid = 0;
                if (rng() % 20 == 0) {
                    std::vector<POINT> pts = {from, {from.x + reach(rng), from.y + reach(rng)}};
                    CGeoPLine* fl = new CGeoPLine(2, pts.data(), FALSE);
                    cov.layer.Add(fl);
                    fid = static_cast<LONG>(fl->GetID());
                    arcStarts.push_back({fid, from});
                }
                it = foldAt.emplace(key, fid).first;
            }
            if (it->second) {
                out.push_back(it->second);
                out.push_back(-it->second);
            }
            out.push_back(id);
        }
        k = out;
    }
    for (const auto& k : cellKeys) {
        cov.keys.emplace_back(new CGeoKeyString);
        for (LONG v : k) cov.keys.back()->Add(v);
        cov.keys.back()->Add(POLYGON_RING_END);
        cov.array.Add(cov.keys.back().get());
    }
    for (size_t c = 0; c < cellKeys.size(); c += 100) {  // repeated cells
        cov.keys.emplace_back(new CGeoKeyString);
        cov.keys.back()->Copy(*cov.keys[c]);
        cov.array.Add(cov.keys.back().get());
        cov.region.push_back(cov.region[c]);
    }
    cov.layer.FindObj(1);  // the layer's index is built outside the timing
}

Row DissolveVoronoi(GEOSContextHandle_t h, int n, const std::string& what) {
    VoronoiCoverage cov;
    BuildVoronoi(h, n, cov);
    std::vector<std::vector<GEOSGeometry*>> byRegion(static_cast<size_t>(cov.regions));
    std::vector<GEOSGeometry*> collections, all;
    std::vector<CGeoKeyString> selections(static_cast<size_t>(cov.regions) + 1);
    int invalid = 0;
    double vertices = 0;
    for (size_t p = 0; p < cov.region.size(); ++p) {
        const size_t cell = p < cov.rings.size() ? p : (p - cov.rings.size()) * 100;
        selections[cov.region[p]].Add(static_cast<LONG>(p));
        selections.back().Add(static_cast<LONG>(p));
        if (p >= cov.rings.size()) continue;  // GEOS gets each cell once
        // A cell that shares no side with another of its region is not dissolved: the peer leaves it
        // out as well (the whole coverage has none).
        bool joined = false;
        for (int q : cov.neighbours[cell]) joined = joined || cov.region[q] == cov.region[p];
        GEOSGeometry* g = Polygon(h, cov.rings[cell]);
        if (!joined) all.push_back(GEOSGeom_clone_r(h, g));
        if (!joined) {
            GEOSGeom_destroy_r(h, g);
            continue;
        }
        invalid += GEOSisValid_r(h, g) != 1;
        byRegion[cov.region[p]].push_back(g);
        vertices += static_cast<double>(cov.rings[cell].size());
    }
    for (auto& cells : byRegion) {
        for (GEOSGeometry* g : cells) all.push_back(GEOSGeom_clone_r(h, g));
        collections.push_back(
            GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, cells.data(), static_cast<unsigned>(cells.size())));
    }
    collections.push_back(GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, all.data(), static_cast<unsigned>(all.size())));

    std::vector<double> areas(collections.size()), peerAreas(collections.size());
    std::vector<int> rings(collections.size()), peerRings(collections.size());
    const Row r = TimeRow(
        what, vertices, 3, 1,
        [&] {
            CGeoProcPoly proc(&cov.layer, cov.array);
            for (size_t s = 0; s < selections.size(); ++s) Dissolve(proc, selections[s], areas[s], rings[s]);
        },
        {[&] {
            for (size_t s = 0; s < collections.size(); ++s) Union(h, collections[s], peerAreas[s], peerRings[s]);
        }});
    for (GEOSGeometry* c : collections) GEOSGeom_destroy_r(h, c);
    int wrong = 0;
    double worst = 0;
    for (size_t s = 0; s < collections.size(); ++s) {
        const double d = std::fabs(std::fabs(areas[s]) - peerAreas[s]);
        worst = std::max(worst, d / std::max(1.0, peerAreas[s]));
        if ((d > 1e-9 * peerAreas[s] + 0.5 || rings[s] != peerRings[s]) && ++wrong <= 5) {
            std::printf("    selection %zu: area %.1f against %.1f, rings %d against %d\n", s, areas[s], peerAreas[s], rings[s], peerRings[s]);
        }
    }
    Check(what, wrong == 0, "%.0f of %.0f dissolves differ (largest area difference %.2g of the area)",
          static_cast<double>(wrong), static_cast<double>(collections.size()), worst);
    std::printf("    %zu cells (%d not valid once rounded), %d regions and the whole; whole: rings %d against %d\n",
                cov.rings.size(), invalid, cov.regions, rings.back(), peerRings.back());
    return r;
}

// ---- clip ----

std::vector<POINT> Star(int n, double cx, double cy, double r, double depth) {
    std::vector<POINT> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, d = r * (1 + depth * std::cos(9 * a));
        out.push_back({static_cast<LONG>(std::lround(cx + d * std::cos(a))), static_cast<LONG>(std::lround(cy + d * std::sin(a)))});
    }
    return out;
}

// Lines of `vertices` points wandering over a square of side `side` from (x0, y0).
std::vector<std::vector<POINT>> Wanderers(std::mt19937& rng, int lines, int vertices, double x0, double y0, double side) {
    std::uniform_real_distribution<double> at(0, side), step(-side / 12, side / 12);
    std::vector<std::vector<POINT>> out;
    for (int k = 0; k < lines; ++k) {
        double x = at(rng), y = at(rng);
        std::vector<POINT> line;
        for (int i = 0; i < vertices; ++i) {
            line.push_back({static_cast<LONG>(std::lround(x0 + x)), static_cast<LONG>(std::lround(y0 + y))});
            // turned back at the square's sides (a line never runs back over itself)
            x += step(rng);
            y += step(rng);
            x = x < 0 ? -x : (x > side ? 2 * side - x : x);
            y = y < 0 ? -y : (y > side ? 2 * side - y : y);
        }
        out.push_back(line);
    }
    return out;
}

double Length(const CGeoVectorObject* obj) {
    double s = 0;
    for (int i = 0; i + 1 < obj->GetPoints(); ++i) {
        POINT a = obj->GetPoint(i), b = obj->GetPoint(i + 1);
        s += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    return s;
}

enum class Where { Crossing, Inside, Outside };

Row Clip(GEOSContextHandle_t h, int lines, int clipVertices, Where where, const std::string& what, bool compact = false) {
    const double side = 1e6;
    std::mt19937 rng(42);
    std::vector<POINT> ring = Star(clipVertices, 1.5 * side, 1.5 * side, 0.35 * side, 0.3);
    std::vector<std::vector<POINT>> paths =
        where == Where::Crossing  ? Wanderers(rng, lines, 20, side, side, side)
        : where == Where::Inside ? Wanderers(rng, lines, 20, 1.35 * side, 1.35 * side, 0.3 * side)
                                 : Wanderers(rng, lines, 20, 3 * side, side, side);

    CGeoVectorLayer source;
    for (const auto& p : paths) source.Add(new CGeoPLine(static_cast<int>(p.size()), p.data(), FALSE));
    // A compacted source starts at its objects' corner: its copies move on their way to the target,
    // and the objects far from the clip polygon must still be passed over.
    if (compact) source.AutoCompactBounds();
    std::vector<DPoint> clip;
    for (POINT p : ring) clip.push_back({p.x * 1000.0, p.y * 1000.0});
    clip.push_back(clip.front());
    CGeoVectorLayerList list;
    list.AddTail(&source);

    std::vector<GEOSGeometry*> glines;
    for (const auto& p : paths) glines.push_back(Line(h, p));

    // Both sides start from the clip polygon's coordinates and lines already held: the layer's
    // objects, GEOS's line strings.
    double length = 0, peerLength = 0;
    int pieces = 0;
    // a small or quick run is repeated within each timing, in more rounds
    const int reps = lines < 1000 ? 50 : where == Where::Outside ? 20 : 1, rounds = lines < 1000 ? 9 : 5;
    // Each side makes its whole answer, measures it and frees it within the timing: a target layer
    // with its pieces, GEOS's geometries for all the lines (once freed line by line as they were
    // measured, while the library's targets were kept past the timing: only the library's side then
    // took fresh memory from the system for its answer, which on a busy machine cost more than the
    // cut itself).
    double preparedLength = 0;
    std::vector<GEOSGeometry*> answer;
    const Row r = TimeRow(
        what, 20.0 * lines + clipVertices, rounds, reps,
        [&] {
            CGeoVectorLayer target;
            LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0);
            length = 0;
            pieces = 0;
            for (POSITION p = target.m_ObjList.GetHeadPosition(); p; ++pieces)
                length += Length(static_cast<CGeoVectorObject*>(target.m_ObjList.GetNext(p)));
        },
        {[&] {
             GEOSGeometry* gclip = Polygon(h, ring);
             peerLength = 0;
             answer.clear();
             for (GEOSGeometry* l : glines) {
                 GEOSGeometry* x = GEOSIntersection_r(h, l, gclip);
                 double len = 0;
                 GEOSLength_r(h, x, &len);
                 peerLength += len;
                 answer.push_back(x);
             }
             for (GEOSGeometry* x : answer) GEOSGeom_destroy_r(h, x);
             GEOSGeom_destroy_r(h, gclip);
         },
         [&] {
             GEOSGeometry* gclip = Polygon(h, ring);
             const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, gclip);
             preparedLength = 0;
             answer.clear();
             for (GEOSGeometry* l : glines) {
                 double len = 0;
                 GEOSGeometry* x = nullptr;
                 if (GEOSPreparedContainsProperly_r(h, prepared, l))
                     x = GEOSGeom_clone_r(h, l);  // the clip's answer is a geometry of its own
                 else if (GEOSPreparedIntersects_r(h, prepared, l))
                     x = GEOSIntersection_r(h, l, gclip);
                 if (!x) continue;
                 GEOSLength_r(h, x, &len);
                 preparedLength += len;
                 answer.push_back(x);
             }
             for (GEOSGeometry* x : answer) GEOSGeom_destroy_r(h, x);
             GEOSPreparedGeom_destroy_r(h, prepared);
             GEOSGeom_destroy_r(h, gclip);
         }});
    if (compact && source.GetBoundsInMillimeter().TopLeft() == CPoint(0, 0)) {
        std::fprintf(stderr, "%s: the source was not moved by compacting\n", what.c_str());
        ++g_failures;
    }
    for (GEOSGeometry* l : glines) GEOSGeom_destroy_r(h, l);

    std::printf("    GEOS: intersection %.6f s, prepared %.6f s\n", r.peers[0], r.peers[1]);
    const double allowed = 2.0 * pieces + 1e-9 * peerLength + 1;
    Check(what, std::fabs(length - peerLength) <= allowed && std::fabs(preparedLength - peerLength) < 1e-6 * peerLength + 1,
          "length %.0f against %.0f (allowed difference %.0f)", length, peerLength, allowed);
    std::printf("    %d pieces\n", pieces);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";  // a row's name runs that row alone
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, Notice);
    GEOSContext_setErrorHandler_r(h, Notice);
    bench::Header();

    struct Shape {
        std::string name;
        std::function<Row(bool large)> run;
    };
    const Shape shapes[] = {
        {"dissolve, one group", [&](bool large) { return Dissolve(h, large ? 160 : 16, Pick::All, "dissolve, one group"); }},
        {"dissolve, one group, holes",
         [&](bool large) { return Dissolve(h, large ? 160 : 16, Pick::Holes, "dissolve, one group, holes"); }},
        {"dissolve, small groups",
         [&](bool large) { return Dissolve(h, large ? 160 : 16, Pick::Blocks, "dissolve, small groups"); }},
        {"dissolve, one group of a coverage",
         [&](bool large) { return DissolveCoverage(h, large ? 212 : 106, 24, "dissolve, one group of a coverage"); }},
        {"dissolve, Voronoi coverage",
         [&](bool large) { return DissolveVoronoi(h, large ? 40000 : 10000, "dissolve, Voronoi coverage"); }},
        {"clip, crossing",
         [&](bool large) { return Clip(h, large ? 4000 : 40, large ? 20000 : 200, Where::Crossing, "clip, crossing"); }},
        {"clip, inside",
         [&](bool large) { return Clip(h, large ? 4000 : 40, large ? 20000 : 200, Where::Inside, "clip, inside"); }},
        {"clip, outside",
         [&](bool large) { return Clip(h, large ? 4000 : 40, large ? 20000 : 200, Where::Outside, "clip, outside"); }},
        {"clip, compacted source, crossing",
         [&](bool large) {
             return Clip(h, large ? 4000 : 40, large ? 20000 : 200, Where::Crossing, "clip, compacted source, crossing", true);
         }},
        {"clip, compacted source, outside",
         [&](bool large) {
             return Clip(h, large ? 4000 : 40, large ? 20000 : 200, Where::Outside, "clip, compacted source, outside", true);
         }},
    };
    for (const Shape& s : shapes) {
        if (!only.empty() && s.name != only) continue;
        const Row small = s.run(false), large = s.run(true);
        std::printf("  %s: growth against n log n %.2f\n", s.name.c_str(),
                    Growth(small.vertices, small.oursCpu, large.vertices, large.oursCpu));
    }
    GEOS_finish_r(h);
    if (g_failures) std::fprintf(stderr, "%d rows differ from GEOS\n", g_failures);
    return g_failures ? 1 : 0;
}
#endif

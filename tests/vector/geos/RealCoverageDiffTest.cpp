// The overlay on real public boundaries against GEOS: North Carolina's counties, census tracts of
// upstate New York, of Boston and of Olinda, as Debian ships them in its R example-data packages
// (scripts/install-deps unpacks them; the tests skip, saying so, only when the folder is absent).
//
// Each coverage is brought in as a user brings one: its coordinates scaled to whole layer units (about
// 0.1 m to 1 cm) around the origin, around (1e9, 1e9) and around (-1e9, -1e9); every ring's shared
// stretches made arcs between nodes (where three or more boundaries meet, or two rings touch), each arc
// a polyline of the layer once; every part of a feature a topological polygon over those arcs, its
// outline counterclockwise and its holes clockwise. Then:
//   - dissolve (ReunitePoly) by a grouping attribute (county, town, neighbourhood) and whole: the
//     rings' area and count against GEOSUnaryUnion of the polygons that share an arc with another of
//     the selection, and inside/outside at a point inside every selected polygon;
//   - intersection (CPolygonXPolygon) of neighbours as they lie, touching along their shared arcs,
//     and with one moved a quarter of the way towards the other, against GEOSIntersection;
//   - clip (LayerCut) of the coverage layer's arcs by a county's or tract's own outline (arcs lying
//     along the clip's edges), by the whole coverage's outline and by a circle: the pieces' length
//     against GEOSIntersection of every arc with the clip polygon, every piece within a unit of it.
#include "GeosPeer.h"

#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"
#include "vector/GeoProcPoly.h"
#include "vector/LayerMergeClip.h"

#include <gdal.h>
#include <ogr_api.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <unordered_map>

using namespace geospeer;

namespace {

std::string DataFolder() {
    const char* env = std::getenv("CORVANE_BOUNDARY_DATA");
    return env && *env ? env : CORVANE_BOUNDARY_DATA;
}

// A boundary file and how its features fall into groups: by an attribute, or by its first `prefix`
// characters (a tract's key starts with its county's code).
struct Source {
    const char* file;
    const char* groupField;
    size_t prefix;
    double unitsPerCoordinate;  // layer units per unit of the file's coordinates
};

const Source kSources[] = {
    {"nc.shp", "FIPS", 4, 1e6},               // 100 counties in degrees; groups of counties by code
    {"NY8_utm18.shp", "AREAKEY", 5, 100},      // 281 tracts in metres; by county
    {"boston_tracts.shp", "TOWN", 0, 1e7},     // 506 tracts in degrees; by town
    {"olinda1.shp", "NM_BAIR", 0, 1e7},        // 470 census sectors in degrees; by neighbourhood
};

const LONG kFar = 1000000000;
const POINT kPlaces[] = {{0, 0}, {kFar, kFar}, {-kFar, -kFar}};

struct RawFeature {
    std::string group;
    std::vector<std::vector<std::vector<std::pair<double, double>>>> parts;  // part -> rings -> points
};

// Reads every polygon feature of the file; an empty result with `why` set when it cannot.
std::vector<RawFeature> Read(const std::string& path, const Source& s, std::string& why) {
    std::vector<RawFeature> out;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) {
        why = "GDAL cannot open " + path;
        return out;
    }
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        RawFeature feature;
        const int field = OGR_F_GetFieldIndex(f, s.groupField);
        feature.group = field >= 0 ? OGR_F_GetFieldAsString(f, field) : "";
        if (s.prefix) feature.group = feature.group.substr(0, s.prefix);
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        const OGRwkbGeometryType type = g ? wkbFlatten(OGR_G_GetGeometryType(g)) : wkbUnknown;
        std::vector<OGRGeometryH> polygons;
        if (type == wkbPolygon) polygons.push_back(g);
        if (type == wkbMultiPolygon)
            for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) polygons.push_back(OGR_G_GetGeometryRef(g, i));
        for (OGRGeometryH poly : polygons) {
            std::vector<std::vector<std::pair<double, double>>> rings;
            for (int r = 0; r < OGR_G_GetGeometryCount(poly); ++r) {
                OGRGeometryH ring = OGR_G_GetGeometryRef(poly, r);
                std::vector<std::pair<double, double>> pts;
                for (int i = 0; i < OGR_G_GetPointCount(ring); ++i) pts.push_back({OGR_G_GetX(ring, i), OGR_G_GetY(ring, i)});
                rings.push_back(pts);
            }
            feature.parts.push_back(rings);
        }
        OGR_F_Destroy(f);
        out.push_back(feature);
    }
    GDALClose(ds);
    if (out.empty()) why = path + " holds no features";
    return out;
}

uint64_t KeyOf(POINT p) { return (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y); }

struct SegmentHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& s) const { return std::hash<uint64_t>()(s.first * 0x9E3779B97F4A7C15ull ^ s.second); }
};

// A coverage in a layer: arcs (polylines) and topological polygons over them.
struct Coverage {
    std::string name;
    CGeoVectorLayer layer{CRect(0, 0, 0, 0)};
    std::vector<Ring> arcs;                       // by arc ID - 1
    std::vector<std::vector<int>> arcOwners;      // by arc ID - 1: the polygons that walk it
    std::vector<Shape> shapes;                    // by polygon: outline counterclockwise, holes clockwise
    std::vector<int> group;                       // by polygon
    std::vector<std::string> groupNames;
    std::vector<std::unique_ptr<CGeoKeyString>> keys;  // by polygon, as its topological polygon holds them
    CGeoKeyStringArray array;
    int64_t left = INT64_MAX, bottom = INT64_MAX, right = INT64_MIN, top = INT64_MIN;
    int invalid = 0;  // parts left out
};

// The ring in whole units, repeated points and the closing point dropped, turned the way asked.
Ring Scaled(const std::vector<std::pair<double, double>>& pts, double cx, double cy, double scale, POINT at, bool ccw) {
    Ring r;
    for (const auto& p : pts) {
        const POINT q = {static_cast<LONG>(std::llround((p.first - cx) * scale) + at.x),
                         static_cast<LONG>(std::llround((p.second - cy) * scale) + at.y)};
        if (r.empty() || q.x != r.back().x || q.y != r.back().y) r.push_back(q);
    }
    while (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
    if (r.size() >= 3 && (SignedArea(r) > 0) != ccw) std::reverse(r.begin(), r.end());
    return r;
}

void Build(const Geos& g, const std::vector<RawFeature>& features, const Source& s, POINT at, Coverage& cov) {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const RawFeature& f : features)
        for (const auto& part : f.parts)
            for (const auto& ring : part)
                for (const auto& p : ring) {
                    minX = std::min(minX, p.first);
                    maxX = std::max(maxX, p.first);
                    minY = std::min(minY, p.second);
                    maxY = std::max(maxY, p.second);
                }
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    std::map<std::string, int> groups;
    for (const RawFeature& f : features)
        for (const auto& part : f.parts) {
            Shape shape;
            for (size_t r = 0; r < part.size(); ++r) {
                Ring ring = Scaled(part[r], cx, cy, s.unitsPerCoordinate, at, r == 0);
                if (ring.size() < 3) continue;
                if (r == 0)
                    shape.outer = ring;
                else
                    shape.holes.push_back(ring);
            }
            if (shape.outer.size() < 3) continue;
            // GEOS answers nothing for a polygon whose rings cross or touch themselves (five tracts of
            // upstate New York come so): the coverage goes on without it, a gap in its place.
            GEOSGeometry* peer = g.Polygon(shape);
            const bool valid = GEOSisValid_r(g.h(), peer) == 1;
            g.Destroy(peer);
            if (!valid) {
                ++cov.invalid;
                continue;
            }
            cov.shapes.push_back(shape);
            auto g = groups.emplace(f.group, static_cast<int>(groups.size())).first;
            cov.group.push_back(g->second);
        }
    cov.groupNames.resize(groups.size());
    for (const auto& g : groups) cov.groupNames[g.second] = g.first;

    // Nodes: points with other than two distinct neighbours over all rings.
    std::unordered_map<uint64_t, std::vector<uint64_t>> neighbours;
    auto rings = [&](const Shape& sh) {
        std::vector<const Ring*> out = {&sh.outer};
        for (const Ring& h : sh.holes) out.push_back(&h);
        return out;
    };
    for (const Shape& sh : cov.shapes)
        for (const Ring* r : rings(sh))
            for (size_t i = 0; i < r->size(); ++i) {
                const POINT p = (*r)[i];
                cov.left = std::min<int64_t>(cov.left, p.x);
                cov.right = std::max<int64_t>(cov.right, p.x);
                cov.bottom = std::min<int64_t>(cov.bottom, p.y);
                cov.top = std::max<int64_t>(cov.top, p.y);
                std::vector<uint64_t>& n = neighbours[KeyOf(p)];
                for (const POINT q : {(*r)[(i + 1) % r->size()], (*r)[(i + r->size() - 1) % r->size()]})
                    if (std::find(n.begin(), n.end(), KeyOf(q)) == n.end()) n.push_back(KeyOf(q));
            }
    auto isNode = [&](POINT p) { return neighbours[KeyOf(p)].size() != 2; };

    // Arcs: the stretches of every ring between nodes, each made once; a directed first segment
    // names the arc that starts with it (the stretch goes on through points of two neighbours only).
    std::unordered_map<std::pair<uint64_t, uint64_t>, LONG, SegmentHash> arcStarting;
    for (size_t k = 0; k < cov.shapes.size(); ++k) {
        cov.keys.emplace_back(new CGeoKeyString);
        CGeoKeyString& keys = *cov.keys.back();
        for (const Ring* r0 : rings(cov.shapes[k])) {
            Ring r = *r0;
            // start at a node; a ring without one (an island, or a hole filled by one polygon) starts
            // at its lowest point, which the ring on its other side picks as well
            size_t start = r.size();
            for (size_t i = 0; i < r.size() && start == r.size(); ++i)
                if (isNode(r[i])) start = i;
            if (start == r.size())
                start = static_cast<size_t>(std::min_element(r.begin(), r.end(), [](POINT a, POINT b) {
                                                return a.x != b.x ? a.x < b.x : a.y < b.y;
                                            }) - r.begin());
            std::rotate(r.begin(), r.begin() + start, r.end());
            r.push_back(r.front());
            for (size_t i = 0; i + 1 < r.size();) {
                size_t j = i + 1;
                while (j + 1 < r.size() && !isNode(r[j])) ++j;
                const Ring stretch(r.begin() + i, r.begin() + j + 1);
                const auto first = std::make_pair(KeyOf(stretch[0]), KeyOf(stretch[1]));
                auto found = arcStarting.find(first);
                LONG key;
                if (found != arcStarting.end()) {
                    key = found->second;
                } else {
                    CGeoPLine* arc = new CGeoPLine(static_cast<int>(stretch.size()), const_cast<POINT*>(stretch.data()), FALSE);
                    EXPECT_TRUE(cov.layer.Add(arc));
                    key = static_cast<LONG>(arc->GetID());
                    EXPECT_EQ(static_cast<size_t>(key), cov.arcs.size() + 1);
                    cov.arcs.push_back(stretch);
                    cov.arcOwners.emplace_back();
                    arcStarting[first] = key;
                    arcStarting[{KeyOf(stretch.back()), KeyOf(stretch[stretch.size() - 2])}] = -key;
                }
                keys.Add(key);
                std::vector<int>& owners = cov.arcOwners[std::labs(key) - 1];
                if (owners.empty() || owners.back() != static_cast<int>(k)) owners.push_back(static_cast<int>(k));
                i = j;
            }
            keys.Add(POLYGON_RING_END);
        }
    }
    // The topological polygons a user's layer holds (after the arcs); the dissolve reads their key
    // strings back.
    for (auto& keys : cov.keys) {
        CGeoPolygon* polygon = new CGeoPolygon;
        EXPECT_TRUE(cov.layer.Add(polygon));
        polygon->SetKeyString(*keys);
        keys->RemoveAll();
        polygon->GetKeyString(*keys, 0);
        cov.array.Add(keys.get());
    }
}

// Loads every source at every place; a message in `skip` when the data folder is absent.
std::vector<std::unique_ptr<Coverage>> LoadAll(const Geos& g, std::string& skip) {
    std::vector<std::unique_ptr<Coverage>> out;
    const std::string folder = DataFolder();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        skip = "no public boundary data in " + folder + " (scripts/install-deps unpacks it)";
        return out;
    }
    for (const Source& s : kSources) {
        std::string why;
        const std::vector<RawFeature> features = Read(folder + "/" + s.file, s, why);
        EXPECT_TRUE(why.empty()) << why;
        if (features.empty()) continue;
        for (const POINT& at : kPlaces) {
            out.emplace_back(new Coverage);
            out.back()->name = std::string(s.file) + " around (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
            Build(g, features, s, at, *out.back());
            // only the tracts that come invalid from the file are left out
            EXPECT_LE(out.back()->invalid, 5) << out.back()->name;
        }
    }
    return out;
}

int RingCount(const Geos& g, const GEOSGeometry* x) {
    int rings = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(g.h(), x); ++i) rings += 1 + GEOSGetNumInteriorRings_r(g.h(), GEOSGetGeometryN_r(g.h(), x, i));
    return rings;
}

void CheckDissolve(const Geos& g, Coverage& cov, const std::vector<int>& selection, const std::string& name) {
    SCOPED_TRACE(cov.name + ": " + name);
    std::vector<Ring> rings;
    const int rc = Dissolve(cov.layer, cov.array, selection, rings);

    // What is dissolved: the selected polygons that share an arc with another selected one.
    std::vector<char> selected(cov.shapes.size(), 0), joined(cov.shapes.size(), 0);
    for (int p : selection) selected[p] = 1;
    for (const std::vector<int>& owners : cov.arcOwners) {
        int n = 0;
        for (int p : owners) n += selected[p];
        if (n >= 2)
            for (int p : owners) joined[p] = joined[p] || selected[p];
    }
    std::vector<GEOSGeometry*> polys;
    for (size_t p = 0; p < cov.shapes.size(); ++p)
        if (joined[p]) polys.push_back(g.Polygon(cov.shapes[p]));
    ASSERT_EQ(rc, polys.empty() ? 0 : 1);
    if (polys.empty()) return;
    GEOSGeometry* u = g.UnionOf(polys);
    ASSERT_TRUE(u);
    // Outlines counterclockwise and holes clockwise: the rings' signed areas add up to the area.
    double area = 0;
    for (const Ring& r : rings) area += SignedArea(r);
    const double peer = g.Area(u);
    EXPECT_NEAR(area, peer, 1e-9 * peer + 1);
    EXPECT_EQ(static_cast<int>(rings.size()), RingCount(g, u)) << "rings";
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(g.h(), u);
    for (int p : selection) {
        GEOSGeometry* shape = g.Polygon(cov.shapes[p]);
        GEOSGeometry* inside = GEOSPointOnSurface_r(g.h(), shape);
        double x = 0, y = 0;
        GEOSGeomGetX_r(g.h(), inside, &x);
        GEOSGeomGetY_r(g.h(), inside, &y);
        EXPECT_EQ(Covers(rings, x, y), GEOSPreparedContains_r(g.h(), prepared, inside) == 1) << "polygon " << p;
        g.Destroy(inside);
        g.Destroy(shape);
    }
    GEOSPreparedGeom_destroy_r(g.h(), prepared);
    g.Destroy(u);
}

double LineLength(const CGeoVectorObject* obj) {
    double s = 0;
    for (int i = 0; i + 1 < obj->GetPoints(); ++i) {
        POINT a = obj->GetPoint(i), b = obj->GetPoint(i + 1);
        s += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    return s;
}

// Clips the coverage layer by the ring (LayerCut: its arcs are cut, its topological polygons are not
// copied) and compares with GEOS's intersection of every arc with the ring's polygon.
void CheckClip(const Geos& g, Coverage& cov, const Ring& ring, const std::string& name) {
    SCOPED_TRACE(cov.name + ": " + name);
    GEOSGeometry* poly = g.Polygon(Shape{ring, {}});
    ASSERT_EQ(GEOSisValid_r(g.h(), poly), 1);
    // The clip polygon's DPoints that convert back to exactly these layer points (target bounds 0,
    // origin 0: the conversion adds half a unit and truncates toward zero).
    std::vector<DPoint> clip;
    for (POINT p : ring) clip.push_back({p.x * 1000.0 - (p.x < 0 ? 0.75 : 0), p.y * 1000.0 - (p.y < 0 ? 0.75 : 0)});
    clip.push_back(clip.front());
    CGeoVectorLayer target;
    CGeoVectorLayerList list;
    list.AddTail(&cov.layer);
    ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1);

    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(g.h(), poly);
    double length = 0;
    int pieces = 0, away = 0;
    for (POSITION p = target.m_ObjList.GetHeadPosition(); p; ++pieces) {
        const CGeoVectorObject* obj = static_cast<CGeoVectorObject*>(target.m_ObjList.GetNext(p));
        EXPECT_GT(LineLength(obj), 0) << "an empty piece";
        length += LineLength(obj);
        for (int i = 0; i < obj->GetPoints(); ++i) {
            const POINT q = obj->GetPoint(i);
            GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(g.h(), q.x, q.y);
            double d = 0;
            if (GEOSPreparedIntersects_r(g.h(), prepared, pt) != 1) GEOSDistance_r(g.h(), pt, poly, &d);
            if (d > 1.0 && ++away <= 5) ADD_FAILURE() << "piece " << pieces << " vertex " << i << " lies " << d << " outside";
            g.Destroy(pt);
        }
    }
    EXPECT_EQ(away, 0) << "vertices farther than a unit outside the clip polygon";
    // GEOS's intersection of every arc with the polygon; an arc wholly inside or away from it is
    // told by the prepared polygon (its length, or nothing) without overlaying it.
    double peer = 0;
    for (const Ring& arc : cov.arcs) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g.h(), static_cast<unsigned>(arc.size()), 2);
        for (size_t i = 0; i < arc.size(); ++i) GEOSCoordSeq_setXY_r(g.h(), seq, static_cast<unsigned>(i), arc[i].x, arc[i].y);
        GEOSGeometry* gl = GEOSGeom_createLineString_r(g.h(), seq);
        if (GEOSPreparedContainsProperly_r(g.h(), prepared, gl) == 1) {
            peer += g.Length(gl);
        } else if (GEOSPreparedIntersects_r(g.h(), prepared, gl) == 1) {
            GEOSGeometry* x = GEOSIntersection_r(g.h(), gl, poly);
            EXPECT_TRUE(x);
            if (x) peer += g.Length(x);
            g.Destroy(x);
        }
        g.Destroy(gl);
    }
    GEOSPreparedGeom_destroy_r(g.h(), prepared);
    EXPECT_GT(peer, 0);
    // every piece end is a crossing rounded to whole units
    EXPECT_NEAR(length, peer, 2.0 * pieces + 1e-9 * peer + 1e-6) << pieces << " pieces";
    g.Destroy(poly);
}

}  // namespace

TEST(RealCoverages, DissolveByGroupAndWhole) {
    Geos g;
    std::string skip;
    std::vector<std::unique_ptr<Coverage>> coverages = LoadAll(g, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    for (auto& cov : coverages) {
        std::vector<std::vector<int>> members(cov->groupNames.size());
        std::vector<int> all;
        for (size_t p = 0; p < cov->shapes.size(); ++p) {
            members[cov->group[p]].push_back(static_cast<int>(p));
            all.push_back(static_cast<int>(p));
        }
        for (size_t k = 0; k < members.size(); ++k)
            if (members[k].size() > 1) CheckDissolve(g, *cov, members[k], "group " + cov->groupNames[k]);
        CheckDissolve(g, *cov, all, "whole");
    }
}

TEST(RealCoverages, NeighbourIntersections) {
    Geos g;
    std::string skip;
    std::vector<std::unique_ptr<Coverage>> coverages = LoadAll(g, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    for (auto& cov : coverages) {
        std::set<std::pair<int, int>> pairs;
        for (const std::vector<int>& owners : cov->arcOwners)
            for (size_t i = 0; i < owners.size(); ++i)
                for (size_t j = i + 1; j < owners.size(); ++j) pairs.insert({std::min(owners[i], owners[j]), std::max(owners[i], owners[j])});
        // about 60 pairs of each coverage
        const size_t every = std::max<size_t>(1, pairs.size() / 60);
        size_t n = 0;
        for (const auto& pr : pairs) {
            if (n++ % every) continue;
            const Shape& a = cov->shapes[pr.first];
            const Shape& b = cov->shapes[pr.second];
            const std::string name = cov->name + ": polygons " + std::to_string(pr.first) + " and " + std::to_string(pr.second);
            CheckIntersection(g, name + " as they lie", a, b);
            auto middle = [](const Ring& r, bool y) {
                int64_t lo = INT64_MAX, hi = INT64_MIN;
                for (POINT p : r) {
                    lo = std::min<int64_t>(lo, y ? p.y : p.x);
                    hi = std::max<int64_t>(hi, y ? p.y : p.x);
                }
                return (lo + hi) / 2;
            };
            const LONG dx = static_cast<LONG>((middle(a.outer, false) - middle(b.outer, false)) / 4);
            const LONG dy = static_cast<LONG>((middle(a.outer, true) - middle(b.outer, true)) / 4);
            Shape moved{Moved(b.outer, dx, dy), {}};
            for (const Ring& h : b.holes) moved.holes.push_back(Moved(h, dx, dy));
            CheckIntersection(g, name + ", the second moved towards the first", a, moved);
        }
    }
}

TEST(RealCoverages, ClipArcs) {
    Geos g;
    std::string skip;
    std::vector<std::unique_ptr<Coverage>> coverages = LoadAll(g, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    for (auto& cov : coverages) {
        // the polygon with the most neighbours: every one of its arcs lies along the clip's outline
        std::vector<int> neighbours(cov->shapes.size(), 0);
        for (const std::vector<int>& owners : cov->arcOwners)
            if (owners.size() > 1)
                for (int p : owners) ++neighbours[p];
        const int busiest = static_cast<int>(std::max_element(neighbours.begin(), neighbours.end()) - neighbours.begin());
        CheckClip(g, *cov, cov->shapes[busiest].outer, "clipped by polygon " + std::to_string(busiest));

        // the coverage's outline: the outer ring of the largest part of the whole dissolve
        {
            CGeoKeyString sel;
            for (size_t p = 0; p < cov->shapes.size(); ++p) sel.Add(static_cast<LONG>(p));
            CGeoProcPoly proc(&cov->layer, cov->array);
            POINT* pts = nullptr;
            int* sizes = nullptr;
            int count = 0;
            ASSERT_EQ(proc.ReunitePoly(sel, &pts, &sizes, count), 1);
            Ring outline;
            for (int i = 0, at = 0; i < count; at += sizes[i], ++i) {
                Ring r(pts + at, pts + at + sizes[i]);
                while (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
                if (outline.empty() || SignedArea(r) > SignedArea(outline)) outline = r;
            }
            delete[] pts;
            delete[] sizes;
            Ring clean;  // junction points come twice
            for (POINT p : outline)
                if (clean.empty() || p.x != clean.back().x || p.y != clean.back().y) clean.push_back(p);
            CheckClip(g, *cov, clean, "clipped by the coverage's outline");
        }

        // a circle over the middle, crossing arcs anywhere
        const double cx = (static_cast<double>(cov->left) + cov->right) / 2, cy = (static_cast<double>(cov->bottom) + cov->top) / 2;
        CheckClip(g, *cov, Circle(720, cx, cy, 0.3 * std::min(cov->right - cov->left, cov->top - cov->bottom)), "clipped by a circle");
    }
}
